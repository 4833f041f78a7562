#pragma once

#include "conditions.h"
#include "querybuilder.h"

#include <QWidget>

#include <functional>
#include <optional>

class CheckListModel;
class DrawnComboBox;
class QComboBox;
class TDAVidarCondition;
class QListView;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

// "SQL készítése": the visual query builder page of a database window. The
// user ticks tables and columns, orders the chosen columns, keeps conditions
// in coloured groups and ticks the groups that make the WHERE clause; the
// page writes the SELECT statement into the window's SQL editor. What it
// needs of the window it reaches through Host.
class TQueryBuilderPage : public QWidget
{
    Q_OBJECT

public:
    struct Host
    {
        // The column names of a table; nullopt when it cannot be read.
        QueryBuilder::FieldNames fieldNames;
        // GetColumnType: whether "table.column" names a column, and its type.
        ColumnTypeLookup columnType;
        // The tables and the column entries ("name|type|length") the table
        // and column picker offers.
        std::function<QStringList()> pickerTables;
        std::function<QStringList(const QString &table)> columnEntries;
        // Writes the statement's lines into the SQL editor and shows it.
        std::function<void(const QStringList &lines)> writeStatement;
        // Runs the SQL editor's text.
        std::function<void()> run;
    };

    explicit TQueryBuilderPage(QWidget *parent = nullptr);

    void setHost(Host host);
    // A freshly connected database: its tables and how its SQL writes names.
    void setTableNames(const QStringList &names);
    void setDialect(SqlDialect dialect);

    QueryBuilder *builder() { return &m_builder; }
    const ConditionList &conditions() const { return FConditions; }
    // The current group's number; -1 when all groups are shown.
    int currentGroup() const;
    // The list indexes of the conditions the condition list shows.
    const QList<int> &shownConditions() const { return m_shown; }

    // The statement's lines as "Generálás" writes them.
    QStringList prepareLines();
    void doPrepare();
    void doPrepareAndRun();
    void AddColumnToQuery(const QString &Name);

    void doAddGroup();
    void doEditGroup();
    void doDeleteGroup();
    void doAddWhere();
    void doEditWhere();
    void doDeleteWhere();
    void doShowAllGroup();
    void kcsChange();
    void RefreshConditionList();
    void SpeedButton1Click();
    void SpeedButton2Click();

    QListView *clbtables = nullptr;
    QListView *clbcols = nullptr;
    QTabWidget *wherek = nullptr;
    QWidget *ws0 = nullptr;
    QWidget *ws1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QPushButton *btnPrepare = nullptr;
    QPushButton *btnPrepareAndRun = nullptr;
    QListView *clbsor = nullptr;
    QComboBox *muv2 = nullptr;
    QListView *clbk = nullptr;
    QToolButton *btnEditWhere = nullptr;
    QToolButton *btnAddWhere = nullptr;
    QToolButton *btnDeleteWhere = nullptr;
    QToolButton *btnShowAllGroup = nullptr;
    DrawnComboBox *kcs = nullptr;
    QToolButton *btnEditGroup = nullptr;
    QToolButton *btnAddGroup = nullptr;
    QToolButton *btnDeleteGroup = nullptr;
    QListWidget *wh = nullptr;

private:
    QWidget *createOrderPage();
    QWidget *createConditionPage();
    void refillGroupChecks();
    // Checks the condition input; false (and the reason shown) when refused.
    bool accepted(const ConditionInput &input, int replacing);
    void store(const ConditionInput &input, int replacing);
    QString pickColumn();
    // The condition dialog, made ready for this page's groups.
    TDAVidarCondition *conditionDialog();
    void paintCondition(QPainter *painter, const QRect &rect, int row, bool selected) const;

    QueryBuilder m_builder;
    ConditionList FConditions;
    CheckListModel m_groupChecks;
    QList<int> m_shown;
    Host m_host;
};
