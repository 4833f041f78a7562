#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DbGrid;
class DbMemoPanel;
class QSplitter;
class QWidget;

// The memo panel beside a database grid, as the database window and the
// detail windows share it: it follows the grid's current column and record,
// opens beside the grid (or editor) at its share of the splitter, and hands
// the bound text to an editor window.
class GridMemo : public QObject
{
public:
    // shareOf / shareIn: the part of the splitter that stays left of the panel
    // when the panel first shows (for example 3 of 5).
    GridMemo(DbGrid *grid, DbMemoPanel *memo, QSplitter *splitter, int shareOf, int shareIn,
             QObject *parent);

    // Whether the grid shows rows the panel may bind to (true when not set).
    std::function<bool()> showsRows;
    // Whether the memo may go to an editor window (true when not set).
    std::function<bool()> mayEditInEditor;
    // The editor window's caption for the bound field's name.
    std::function<QString(const QString &field)> editorCaption;

    // dbgColEnter: the panel follows the current column.
    void columnEntered();
    // btnMemoEditClick: the memo in an editor window; source is disabled while
    // the editor is open.
    void editInEditor(QWidget *source);

private:
    DbGrid *m_grid;
    DbMemoPanel *m_memo;
    QSplitter *m_splitter;
    int m_shareOf;
    int m_shareIn;
};
