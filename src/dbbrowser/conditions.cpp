/*
 * Holds the groups and conditions of a query builder and turns them into a WHERE expression. Both
 * kinds of record share the list m_items, and a condition refers to groups by number, never by
 * list index, so removing records does not upset the references. Dialog input is meant to pass
 * check() and then makeCondition(); both use build(), so the checks see the same record that the
 * caller then appends or puts in place of another. BuildWhereExpression() starts at one group and
 * follows the operand groups of its conditions recursively.
 */
#include "conditions.h"

#include "querytext.h"

#include "frame/messagetable.h"

#include <QHash>
#include <algorithm>

namespace {

const QString Between = QStringLiteral("between");

// How a second or third operand goes into the statement.
struct Operand
{
    QString text;
    // The text is then a plain table.column, which gets its quotes only when the expression is
    // written.
    bool isColumn = false;
    // Kept as the user typed it (an expression of the user's own).
    bool asTyped = false;
};

// Tries the readings in a fixed order: a known column, null, a string literal if one is wanted,
// and last the text as typed. A text that names a column is therefore taken as that column even
// where a literal is wanted. The trimmed text serves for the lookups, but a literal is made from
// the untrimmed one.
Operand operandOf(const QString &typed, bool literalWanted, const ColumnTypeLookup &lookup)
{
    Operand out;
    ColumnTypeInfo info;
    if (lookup && lookup(typed.trimmed(), &info)) {
        // The names come from the lookup, so the user's own spelling of the column is not kept.
        out.text = info.TableName + QLatin1Char('.') + info.ColumnName;
        out.isColumn = true;
    } else if (QueryText::isNullValue(typed.trimmed())) {
        out.text = QStringLiteral("null");
    } else if (literalWanted) {
        out.text = QueryText::stringLiteral(typed);
    } else {
        out.text = typed;
        out.asTyped = true;
    }
    return out;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A group's expression as an operand: " (x) ", or " not(x) " when negated.
QString grouped(bool negated, const QString &expression)
{
    return (negated ? QStringLiteral(" not(") : QStringLiteral(" (")) + expression +
           QStringLiteral(") ");
}

// A column or value operand: " x ", or " not(x) " when negated.
QString operand(bool negated, const QString &text)
{
    if (negated)
        return QStringLiteral(" not(") + text + QStringLiteral(") ");
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

// Group numbers start at 0, so -1 for unreadable text matches no group and the operand adds
// nothing to the expression.
int groupNumber(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : -1;
}

} // namespace

bool IsTextColumnType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::Unknown:
    case DbFieldType::String:
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
    case DbFieldType::Memo:
    case DbFieldType::FmtMemo:
    case DbFieldType::FixedChar:
    case DbFieldType::WideString:
        return true;
    default:
        // Depends on the order of the enum: types numbered after DataSet count as text, and those
        // up to it that are not listed above do not.
        return int(type) > int(DbFieldType::DataSet);
    }
}

bool ColumnTypeOf(const QString &table, const QList<DbField> &fields, const QString &column,
                  ColumnTypeInfo *info)
{
    for (const DbField &field : fields) {
        if (field.name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // info may be null when the caller just wants to know whether the column exists.
        if (info) {
            info->TableName = table;
            info->ColumnName = field.name;
            info->TypeName = DbTypes::columnTypeName(field.type);
            if (info->TypeName.isEmpty())
                info->TypeName = Message(368);
            info->IsText = IsTextColumnType(field.type);
        }
        return true;
    }
    return false;
}

// The criteria are alternatives, so one match is enough and the first group in the list wins.
// ExcludeGroupNo lets a group be compared with the others without finding itself; -1 excludes
// none, as groups are numbered from 0.
int ConditionList::FindGroup(const QString &Name, int GroupNo, int ExcludeGroupNo, int Color) const
{
    for (int i = 0; i < count(); ++i) {
        const tkikot &item = m_items.at(i);
        if (!item.isGroup() || item.GroupNo == ExcludeGroupNo)
            continue;
        if ((!Name.isEmpty() && item.GroupName == Name) ||
            (GroupNo != -1 && item.GroupNo == GroupNo) || (Color != 0 && item.Color == Color))
            return i;
    }
    return -1;
}

int ConditionList::groupIndex(int groupNo) const
{
    return groupNo < 0 ? -1 : FindGroup(QString(), groupNo, -1, 0);
}

// The pointer leads into m_items and must not be kept across a change to the list.
const tkikot *ConditionList::group(int groupNo) const
{
    const int index = groupIndex(groupNo);
    return index < 0 ? nullptr : &m_items.at(index);
}

QList<int> ConditionList::groupNumbers() const
{
    QList<int> out;
    for (const tkikot &item : m_items)
        if (item.isGroup())
            out << item.GroupNo;
    return out;
}

int ConditionList::nextGroupNumber() const
{
    // Starting from -1 gives 0 for a list without groups. Gaps are not filled: groups 0 and 2 give
    // 3.
    int highest = -1;
    for (const tkikot &item : m_items)
        if (item.isGroup())
            highest = qMax(highest, item.GroupNo);
    return highest + 1;
}

int ConditionList::NewGroup(const QString &Name, int Color, const QString &Connective)
{
    // Duplicate names and colours are not refused here; FindGroup() can tell beforehand whether
    // one is taken.
    if (Name.isEmpty() || Color == 0)
        return -1;
    tkikot group;
    group.GroupName = Name;
    group.GroupNo = nextGroupNumber();
    group.Color = Color;
    group.Operation = Connective;
    group.ParentGroup = -1;
    group.Enabled = true;
    m_items.append(group);
    return count() - 1;
}

// The number stays the same, so the group's conditions and those that use it as an operand still
// find it.
void ConditionList::updateGroup(int groupNo, const QString &name, int color,
                                const QString &connective)
{
    const int index = groupIndex(groupNo);
    if (index < 0)
        return;
    tkikot &group = m_items[index];
    group.GroupName = name;
    group.Color = color;
    group.Operation = connective;
}

void ConditionList::deleteGroup(int groupNo)
{
    // Runs backwards because a removal shifts the items after it. groupNo must be 0 or more, since
    // -1 would match the conditions, whose GroupNo is -1. Conditions of other groups that name
    // this one as an operand remain, and that operand then gives no text.
    for (int i = count() - 1; i >= 0; --i)
        if (m_items.at(i).ParentGroup == groupNo || m_items.at(i).GroupNo == groupNo)
            m_items.removeAt(i);
}

void ConditionList::replace(int index, const tkikot &record)
{
    if (index >= 0 && index < count())
        m_items[index] = record;
}

void ConditionList::removeAt(int index)
{
    if (index >= 0 && index < count())
        m_items.removeAt(index);
}

ConditionProblem ConditionList::check(const ConditionInput &input, const ColumnTypeLookup &lookup,
                                      int replacing) const
{
    if (isBlank(input.operand1))
        return ConditionProblem::FirstMissing;
    // The second operand is optional in group mode and for a negated first operand, which can
    // stand alone as not(x).
    if (!input.groupMode && !input.not1 && isBlank(input.operand2))
        return ConditionProblem::SecondMissing;
    // In group mode an operation is asked for even when there is only one operand, unless that
    // operand is negated.
    if (input.operation.isEmpty() && !input.not1)
        return ConditionProblem::OperationMissing;
    if (input.operation == Between && isBlank(input.operand3))
        return ConditionProblem::ThirdMissing;
    ColumnTypeInfo first;
    // Without a lookup function no operand counts as a column, so a condition outside group mode
    // is refused.
    if (!input.groupMode && !(lookup && lookup(input.operand1.trimmed(), &first)))
        return ConditionProblem::NotAColumn;

    bool unsafeOperand = false;
    // A trial build: the null argument keeps it from collecting query columns, and the record is
    // used for the checks alone.
    const tkikot record = build(input, lookup, nullptr, &unsafeOperand);
    if (input.groupMode && wouldCycle(record, replacing))
        return ConditionProblem::Cycle;
    if (unsafeOperand)
        return ConditionProblem::NotOneExpression;
    return ConditionProblem::None;
}

tkikot ConditionList::makeCondition(const ConditionInput &input, const ColumnTypeLookup &lookup,
                                    QStringList *queryColumns) const
{
    return build(input, lookup, queryColumns, nullptr);
}

tkikot ConditionList::build(const ConditionInput &input, const ColumnTypeLookup &lookup,
                            QStringList *queryColumns, bool *unsafeOperand) const
{
    // An operand kept as typed must stay one expression.
    auto keep = [unsafeOperand](const Operand &operand) {
        // The flag is set but never cleared, so one bad operand is enough. Columns, null and
        // literals are not tested.
        if (unsafeOperand && operand.asTyped && !QueryText::isSingleExpression(operand.text))
            *unsafeOperand = true;
    };
    tkikot record;
    const bool hasSecond = !isBlank(input.operand2);
    if (input.groupMode) {
        record.Param1Group = input.operand1.trimmed();
        record.Param2Group = input.operand2.trimmed();
    } else {
        // Without a lookup this keeps its defaults; IsText is then true and the operands are
        // treated as text.
        ColumnTypeInfo first;
        if (lookup && lookup(input.operand1.trimmed(), &first))
            record.Param1 = first.TableName + QLatin1Char('.') + first.ColumnName;
        else
            record.Param1 = input.operand1.trimmed();
        // No test for duplicates, so a column compared with itself is added twice.
        if (queryColumns)
            queryColumns->append(record.Param1);
        if (hasSecond) {
            // With not2 an operand that is neither a column nor null stays as typed even against a
            // text column, and must then be a single expression. The third operand has no such
            // exception.
            const Operand second = operandOf(input.operand2, first.IsText && !input.not2, lookup);
            keep(second);
            record.Param2 = second.text;
            record.Param2IsColumn = second.isColumn;
            if (second.isColumn && queryColumns)
                queryColumns->append(second.text);
        }
        // The third operand only counts for "between" (its combo is disabled
        // otherwise, though it keeps its text).
        if (input.operation == Between && !isBlank(input.operand3)) {
            const Operand third = operandOf(input.operand3, first.IsText, lookup);
            keep(third);
            record.Param3 = third.text;
            record.Param3IsColumn = third.isColumn;
            if (third.isColumn && queryColumns)
                queryColumns->append(third.text);
        }
    }
    record.ParentGroup = input.group;
    record.GroupNo = -1;
    record.Not1 = input.not1;
    // Without a second operand its negation and the operation are dropped, so choices left over in
    // the dialog do not reach the SQL.
    record.Not2 = hasSecond && input.not2;
    record.Operation = hasSecond ? input.operation : QString();
    record.Enabled = input.enabled;
    return record;
}

// Maps each group to the groups its conditions read, then follows that map from the record's group
// to see whether it leads back there. If group 0 reads group 1 and the record makes group 1 read
// group 0, the search goes from 1 to 0 and back to 1, and the answer is true.
bool ConditionList::wouldCycle(const tkikot &record, int replacing) const
{
    // Which groups each group's expression reads.
    QHash<int, QList<int>> reads;
    auto note = [&reads](const tkikot &item) {
        if (item.isGroup())
            return;
        for (const QString &operand : {item.Param1Group, item.Param2Group}) {
            const int number = groupNumber(operand);
            if (number >= 0)
                reads[item.ParentGroup].append(number);
        }
    };
    // The record being edited is left out, as its old operands are about to go. Disabled
    // conditions do count, so switching one on later cannot close a loop.
    for (int i = 0; i < count(); ++i)
        if (i != replacing)
            note(m_items.at(i));
    note(record);

    const int target = record.ParentGroup;
    QList<int> pending = reads.value(target);
    QSet<int> seen;
    while (!pending.isEmpty()) {
        const int next = pending.takeLast();
        if (next == target)
            return true;
        // A group reached twice is followed once; otherwise a loop that does not include the
        // target would never end.
        if (seen.contains(next))
            continue;
        seen.insert(next);
        pending.append(reads.value(next));
    }
    return false;
}

QList<int> ConditionList::shownConditions(int currentGroupNo) const
{
    QList<int> out;
    auto conditionsOf = [this, &out](int groupNo) {
        for (int i = 0; i < count(); ++i)
            if (!m_items.at(i).isGroup() && m_items.at(i).ParentGroup == groupNo)
                out << i;
    };
    if (currentGroupNo >= 0) {
        conditionsOf(currentGroupNo);
        return out;
    }
    QList<int> numbers = groupNumbers();
    // Groups are listed in creation order, so the numbers are sorted to get the order by group.
    std::sort(numbers.begin(), numbers.end());
    for (int number : std::as_const(numbers))
        conditionsOf(number);
    return out;
}

QString ConditionList::operandText(const QString &text, bool isColumn) const
{
    // Values were already written as SQL when the record was built; columns are quoted here, for
    // the dialect set now.
    return isColumn ? QueryText::columnReference(text, m_dialect) : text;
}

// Takes a list index, whereas the recursion works with group numbers. Text is emptied first, so a
// bad index or a condition's index gives an empty result.
void ConditionList::BuildWhereExpression(int GroupIndex, QString &Text) const
{
    Text.clear();
    if (GroupIndex < 0 || GroupIndex >= count() || !m_items.at(GroupIndex).isGroup())
        return;
    QSet<int> path;
    Text = expressionOf(m_items.at(GroupIndex).GroupNo, path);
}

// Joins the conditions of one group, calling itself for operand groups. path holds the groups
// being written at this moment, from the starting group down to this one.
QString ConditionList::expressionOf(int groupNo, QSet<int> &path) const
{
    const tkikot *owner = group(groupNo);
    // An unknown group, or one already being written further up, gives an empty text, which is
    // also what ends the recursion on a loop.
    if (!owner || path.contains(groupNo))
        return {};
    path.insert(groupNo);
    QString text;
    for (const tkikot &r : m_items) {
        if (r.isGroup() || r.ParentGroup != groupNo || !r.Enabled)
            continue;
        QString piece;
        if (!r.Param1Group.isEmpty()) {
            const QString x1 = expressionOf(groupNumber(r.Param1Group), path);
            const QString x2 = r.Param2Group.isEmpty()
                                   ? QString()
                                   : expressionOf(groupNumber(r.Param2Group), path);
            if (!x1.isEmpty()) {
                // With operation "or", Not1 set and operands A and B the piece is " not(A) or (B)
                // ".
                piece = grouped(r.Not1, x1);
                if (!x2.isEmpty())
                    piece += r.Operation + grouped(r.Not2, x2);
            } else if (!x2.isEmpty()) {
                // Without its first group the second stands alone, keeping the
                // negation its operation carries ("and not").
                if (r.Operation.endsWith(QLatin1String(" not")))
                    piece = QStringLiteral(" not");
                piece += grouped(r.Not2, x2);
            }
        } else if (!r.Param1.isEmpty()) {
            // For T.A between 1 and 5 the parts are the column, the operation, 1, " and " and 5.
            // The blanks around each part keep the words from running together.
            piece = operand(r.Not1, QueryText::columnReference(r.Param1, m_dialect));
            if (!r.Param2.isEmpty())
                piece += r.Operation + operand(r.Not2, operandText(r.Param2, r.Param2IsColumn));
            if (!r.Param3.isEmpty() && r.Operation == Between)
                piece += QStringLiteral(" and ") + operandText(r.Param3, r.Param3IsColumn) +
                         QLatin1Char(' ');
        }
        if (piece.isEmpty())
            continue;
        // The connective is added only between two pieces, so skipped or empty conditions leave no
        // stray "and" or "or" at either end.
        if (!text.isEmpty())
            text += QLatin1Char(' ') + owner->Operation + QLatin1Char(' ');
        text += piece;
    }
    // Taken off again so that another condition may use the same group; just the groups further up
    // are barred.
    path.remove(groupNo);
    return text;
}

namespace ConditionHistory {

void add(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    // The first spelling stays: adding "ABC" after "abc" changes nothing.
    for (const QString &entry : std::as_const(history))
        if (entry.compare(text, Qt::CaseInsensitive) == 0)
            return;
    history.append(text);
}

} // namespace ConditionHistory
