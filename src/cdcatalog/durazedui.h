#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

class QLabel;
class QWidget;

// What the catalogue's forms share for their texts: their own texts through
// the translation engine, and labels that show what they are given as plain
// text.
namespace DURazedUi {

// The translation of "<form>.<key>", else builtIn (UTF-8).
QString text(const char *form, const char *key, const char *builtIn);
// Where dates are shown in the system's short form: the system's locale; a
// system without a language of its own gets the program's Hungarian one.
QLocale dateLocale();
QLabel *namedLabel(QWidget *parent, const char *name, const QString &caption);

} // namespace DURazedUi
