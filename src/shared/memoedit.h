#pragma once

#include <QPlainTextEdit>

// A memo that wraps long text but holds no line breaks: Enter is ignored and
// pasted line breaks become blanks.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};
