#pragma once

#include "tablesync.h"

#include "frame/mdichild.h"

#include <QPointer>
#include <memory>

class DbDatabase;
class DbSession;
class LazyQueryModel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
class TTableSyncValue;
class PairLines;

// "Tábla szinkronizálás": copies the rows of a table of one alias into a
// table of another (or the same), through pairs of fields made by hand or by
// name, or writes the INSERT ... SELECT script that does it on the server.
// The window has an engine session of its own.
class TmdiTableSync : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiTableSync(QWidget *parent = nullptr);
    ~TmdiTableSync() override;

    int formTag() const override { return 5; }
    // A copy that is still running is stopped first; the window closes when
    // it has stopped.
    bool queryClose() override;

    void saliasChange();
    void daliasChange();
    void stableChange();
    void dtableChange();
    void doConnectDots();
    void doAutoConnectDots();
    void doDelConnects();
    void doSynchronize();
    void doDelTable();
    void doPrepareSQL();
    void doSQLRun();
    void SpeedButton9Click();

    QComboBox *salias = nullptr;
    QComboBox *stable = nullptr;
    QLineEdit *SFilter = nullptr;
    QComboBox *dalias = nullptr;
    QComboBox *dtable = nullptr;
    QLineEdit *DFilter = nullptr;
    QListWidget *sfields = nullptr;
    QListWidget *dfields = nullptr;
    PairLines *pb = nullptr;
    QTabWidget *pc1 = nullptr;
    QTableView *DBGrid2 = nullptr;
    QTableView *ddbg = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QStatusBar *sb = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *SpeedButton9 = nullptr;
    // Asks the default values; created on first use.
    TTableSyncValue *TableSyncValue();

    const TableSyncPairs &pairs() const { return m_pairs; }
    DbSession *session() const { return m_session.get(); }
    bool isBusy() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void chooseAlias(bool source);
    void chooseTable(bool source);
    void fillTables(bool source);
    void renewCaption();
    void showContents(bool source);
    void showChecks();
    void updateButtons();
    void setWorking(bool working);
    TableSyncSide side(bool source) const;
    std::unique_ptr<TableSync> newSync();

    std::unique_ptr<DbSession> m_session;
    DbDatabase *m_sdb = nullptr;
    DbDatabase *m_ddb = nullptr;
    QList<DbField> m_sfields;
    QList<DbField> m_dfields;
    TableSyncPairs m_pairs;
    LazyQueryModel *m_sds = nullptr;
    LazyQueryModel *m_dds = nullptr;
    LazyQueryModel *m_qds = nullptr;
    QPointer<TTableSyncValue> m_value;
    TableSync *m_running = nullptr;
    bool m_busy = false;
    bool m_closeWanted = false;
    bool m_shown = false;
};
