#pragma once

#include "platform/dbtypes.h"
#include "platform/sqltext.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One condition group or one condition of the query builder. A group has a
// number (GroupNo 0 or more); a condition has GroupNo -1 and belongs to the
// group ParentGroup.
struct tkikot
{
    // Group mode: the numbers of the groups that are the operands.
    QString Param1Group;
    QString Param2Group;
    // Column or value mode: the first operand (a "table.column"), the second
    // (a "table.column" or a value as written into SQL) and the third (the
    // upper bound of "between").
    QString Param1;
    QString Param2;
    QString Param3;
    bool Not1 = false;
    bool Not2 = false;
    // A condition's operator ("=", "like", "between"; "and", "or not" in group
    // mode), empty without a second operand; a group's connective.
    QString Operation;
    QString GroupName;
    int GroupNo = -1;
    int ParentGroup = -1;
    // The group's colour as the colour lists store it (0x00BBGGRR, or a
    // negative system colour).
    int Color = 0;
    bool Enabled = true;
    // Whether the second and third operands name columns (written as quoted
    // names) rather than values.
    bool Param2IsColumn = false;
    bool Param3IsColumn = false;

    bool isGroup() const { return GroupNo >= 0; }
};

// What the condition dialog hands over when it is confirmed.
struct ConditionInput
{
    bool groupMode = false;
    // The operand combos' texts (group numbers in group mode).
    QString operand1;
    QString operand2;
    QString operand3;
    bool not1 = false;
    bool not2 = false;
    QString operation;
    bool enabled = true;
    // The group chosen in the dialog.
    int group = -1;
};

// A column as GetColumnType finds it.
struct ColumnTypeInfo
{
    QString TableName;
    QString ColumnName;
    QString TypeName;
    bool IsText = true;
};
// Looks a "table.column" up; false when it names no column.
using ColumnTypeLookup = std::function<bool(const QString &text, ColumnTypeInfo *info)>;

// Whether values of the type are written as string literals (text, dates,
// times, memos and types the layer does not know).
bool IsTextColumnType(DbFieldType type);
// The column of fields (a table's columns) named column, compared without
// regard to case; false when there is none. The names are as the table
// gives them.
bool ColumnTypeOf(const QString &table, const QList<DbField> &fields, const QString &column,
                  ColumnTypeInfo *info);

// The outcome of checking a condition: a message number of the condition
// checks (55 to 59), or one of the checks the builder adds.
enum class ConditionProblem {
    None = 0,
    FirstMissing = 55,
    SecondMissing = 56,
    OperationMissing = 57,
    ThirdMissing = 58,
    NotAColumn = 59,
    // An operand kept as typed is more than one expression.
    NotOneExpression = 1000,
    // The condition would make a group part of its own expression.
    Cycle = 1001,
};

// The groups and conditions of one database window (`FConditions`), in
// creation order, which is also the order of the conditions inside a group's
// expression.
class ConditionList
{
public:
    const QList<tkikot> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    const tkikot &at(int index) const { return m_items.at(index); }

    // Names and literals are written for this SQL dialect.
    void setDialect(SqlDialect dialect) { m_dialect = dialect; }
    SqlDialect dialect() const { return m_dialect; }

    // The list index of the first group (other than ExcludeGroupNo) whose name
    // equals Name, whose number equals GroupNo or whose colour equals Color;
    // an empty Name, a GroupNo of -1 and a Color of 0 take no part. -1 when
    // there is none.
    int FindGroup(const QString &Name, int GroupNo, int ExcludeGroupNo, int Color) const;
    // The list index of the group with that number; -1 when there is none.
    int groupIndex(int groupNo) const;
    const tkikot *group(int groupNo) const;
    // The group numbers in list order.
    QList<int> groupNumbers() const;
    // One more than the highest group number (0 for the first group).
    int nextGroupNumber() const;

    // Appends a group; -1 (and nothing made) when Name is empty or Color is 0,
    // else its list index.
    int NewGroup(const QString &Name, int Color, const QString &Connective);
    void updateGroup(int groupNo, const QString &name, int color, const QString &connective);
    // Removes the group and every condition of it.
    void deleteGroup(int groupNo);

    // The condition checks in their order; the first that fails. replacing
    // is the list index of the condition being edited, -1 for a new one.
    ConditionProblem check(const ConditionInput &input, const ColumnTypeLookup &lookup,
                           int replacing = -1) const;
    // The record a checked input gives. queryColumns receives the
    // "table.column" texts of the operands that name columns, for the
    // query's column list.
    tkikot makeCondition(const ConditionInput &input, const ColumnTypeLookup &lookup,
                         QStringList *queryColumns = nullptr) const;
    // Whether the record, placed in its group (replacing the record at
    // replacing, -1 for a new one), would make a group reach itself.
    bool wouldCycle(const tkikot &record, int replacing) const;
    void append(const tkikot &record) { m_items.append(record); }
    void replace(int index, const tkikot &record);
    void removeAt(int index);

    // The list indexes of the conditions shown for a current group: those of
    // that group in list order; with no current group (-1) every condition,
    // by group number and within a group in list order.
    QList<int> shownConditions(int currentGroupNo) const;

    // The WHERE expression of the group at that list index. Disabled
    // conditions are left out; an operand group that does not exist (or
    // would lead back to a group already being written) contributes nothing.
    void BuildWhereExpression(int GroupIndex, QString &Text) const;

private:
    tkikot build(const ConditionInput &input, const ColumnTypeLookup &lookup,
                 QStringList *queryColumns, bool *unsafeOperand) const;
    QString expressionOf(int groupNo, QSet<int> &path) const;
    QString operandText(const QString &text, bool isColumn) const;

    QList<tkikot> m_items;
    SqlDialect m_dialect = SqlDialect::Generic;
};

namespace ConditionHistory {
// Appends text unless the list holds it already (compared without regard to
// case) or it is empty.
void add(QStringList &history, const QString &text);
} // namespace ConditionHistory
