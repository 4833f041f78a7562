/*
 * Keeps line breaks out of a plain text editor by filtering setText(), the Enter keys and pasted
 * or dropped text.
 */
#include "memoedit.h"

#include <QKeyEvent>
#include <QMimeData>

namespace {
QString withoutLineBreaks(QString text)
{
    // Pairs go first, so "\r\n" becomes one blank rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

MemoEdit::MemoEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
}

void MemoEdit::setText(const QString &text)
{
    setPlainText(withoutLineBreaks(text));
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Ignored rather than swallowed, so the parent, such as a dialog with a default button,
        // can still act on Enter.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertPlainText(withoutLineBreaks(source->text()));
}
