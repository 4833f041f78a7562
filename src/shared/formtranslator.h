#pragma once

#include <QString>
#include <QVariantList>

class QWidget;

// The shared forms cannot reach the translation engine and the message table,
// which live above them in the frame. The frame installs both at start-up;
// until then (and in tests that install nothing) the forms keep their built-in
// Hungarian texts.

// Translates a form's texts as the frame's engine does (window title only
// when withCaption).
using FormTranslatorFunction = void (*)(QWidget *form, bool withCaption);
void SetFormTranslator(FormTranslatorFunction translator);
// Runs the installed translator; does nothing when none is installed.
void TranslateSharedForm(QWidget *form, bool withCaption);

// The numbered message id formatted with args: its translation when one is in
// force, else builtIn (the message's Hungarian text).
using MessageFormatterFunction = QString (*)(int id, const QString &builtIn,
                                             const QVariantList &args);
void SetMessageFormatter(MessageFormatterFunction formatter);
// The installed formatter's text, or builtIn formatted with args.
QString SharedMessage(int id, const QString &builtIn, const QVariantList &args = {});
