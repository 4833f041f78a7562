#pragma once

#include <QWidget>

class QListWidget;
class QSplitter;

// Tool window showing, for the caret line of the active editor, the opening
// tags that enclose it (left, outermost first) and the closing tags below it
// (right), each item "line [n]".
class TEditorHTMLStructure : public QWidget
{
    Q_OBJECT

public:
    explicit TEditorHTMLStructure(QWidget *parent = nullptr);

    void setItems(const QStringList &opening, const QStringList &closing);
    // True when the closing item at the same depth as opening does not close it.
    static bool closingMismatch(const QString &opening, const QString &closing);

    QListWidget *nt = nullptr;
    QListWidget *nt2 = nullptr;
    QSplitter *Splitter1 = nullptr;

Q_SIGNALS:
    // An item was chosen: the status text for it.
    void describe(const QString &itemText, bool closing);
    // An item was double-clicked: go to this 1-based line.
    void goToLine(int line);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ntClick();
    void nt2Click();
    void itemDoubleClicked(QListWidget *list);
};
