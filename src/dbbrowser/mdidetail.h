#pragma once

#include "sessionfile.h"

#include "frame/mdichild.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class DbDatabase;
class DbGrid;
class DbMemoPanel;
class DbRowModel;
class DbSearchBar;
class DbTablePanel;
class GridMemo;
class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class TPanelOC;
class TmdiDAVidar;

// A table of a database window in a child window of its own: a detail
// table that shows only the rows belonging to the current row of its master
// (the window's grid, or another detail window's), or a detached table
// window that shows the whole table. The link to the master is a condition
// on the link column with the master's value bound, never pasted. It has
// its own filter, index choice, search, bookmarks and memo panel.
class TmdiDetail : public MdiChild
{
    Q_OBJECT

public:
    // masterWindow: the database window it belongs to; parentDetail: the
    // detail window whose table is its master (a detail of a detail).
    explicit TmdiDetail(TmdiDAVidar *masterWindow, TmdiDetail *parentDetail = nullptr,
                        QWidget *parent = nullptr);
    ~TmdiDetail() override;

    int formTag() const override { return 3; }
    bool queryClose() override;

    // Opens the table (ordered by indexFields when given); false with
    // errorString().
    bool openTable(DbDatabase *db, const QString &table, const QStringList &indexFields = {});
    // Links the table to the current row of master: only rows whose
    // linkColumn equals the master's value of its column of the same name.
    // False with errorString() when the master has no such column.
    bool linkTo(DbGrid *master, const QString &linkColumn);
    // Drops the link (the master closed): the window becomes a detached
    // table window with the caption "Tábla mód: database:table".
    void unlink();
    bool hasMaster() const { return m_master != nullptr; }
    DbGrid *masterGrid() const { return m_master; }
    // The master fields: the link column; empty without a master.
    QString linkColumn() const { return m_linkColumn; }
    // The value the rows are linked to now.
    QVariant masterValue() const { return m_masterValue; }

    TmdiDAVidar *masterWindow() const { return FMasterWindow; }
    TmdiDetail *parentDetail() const { return FParentDetail; }
    DbDatabase *database() const;
    QString tableName() const { return m_tableName; }
    DbRowModel *table() const { return tblDetail; }
    QString errorString() const { return m_error; }

    // "Tábla mód: database:table".
    void setDetachedCaption();

    // SpeedButton1: a detail of this window's table.
    void doMasterDetail();
    // The memo panel follows the current column.
    void dbgColEnter();
    // SpeedButton2: the memo in an editor window.
    void btnMemoEditClick();
    void mnuSetFontClick();
    void mnuWordWrapClick();

    // The block of this window and of the details opened from it.
    SessionFile::Detail sessionBlock() const;
    // The detail windows opened from this one, in window order.
    QList<TmdiDetail *> childDetails() const;
    // Every detail window, in the order they were made.
    static QList<TmdiDetail *> all();

    // The database window's doColumnComments: the columns' comments in this
    // grid's titles when its table opens.
    std::function<void(DbGrid *)> FOnColumnComments;

    // The window's grid and the index its rows are ordered by.
    DbGrid *grid() const { return dbg; }
    QStringList indexFields() const;

private:
    TPanelOC *PanelOC1 = nullptr;
    DbTablePanel *tblPanel = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QWidget *DBNavigator1 = nullptr;
    DbSearchBar *searchBar = nullptr;
    DbGrid *dbg = nullptr;
    QSplitter *memspl = nullptr;
    DbMemoPanel *pnldbm = nullptr;
    QMenu *dbmMenu = nullptr;
    QAction *mnuWordWrap = nullptr;

    void createControls();
    QWidget *createNavigator(QWidget *parent);
    // The navigator's buttons as a record navigator shows them: first and
    // prior only past the first row, post and cancel only while editing.
    void updateNavigator();
    void masterMoved();
    void tblDetailAfterOpen();

    QPointer<TmdiDAVidar> FMasterWindow;
    QPointer<TmdiDetail> FParentDetail;
    DbRowModel *tblDetail = nullptr;
    QPointer<DbGrid> m_master;
    QMetaObject::Connection m_masterMoved;
    QMetaObject::Connection m_masterReset;
    QString m_linkColumn;
    QVariant m_masterValue;
    QString m_tableName;
    QString m_error;
    QHash<QString, QToolButton *> m_navButtons;
    GridMemo *m_memo = nullptr;
};
