/*
 * Keeps a list of texts with check marks and serves it to Qt item views. A toggle in a view
 * arrives through setData(), which hands it to setChecked() and then emits checkToggled(); code
 * calling setChecked() directly gets the repaint without that signal. Changes to m_items are
 * framed by the model's begin and end calls or followed by dataChanged(), which keeps attached
 * views in step.
 */
#include "checklistmodel.h"

int CheckListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : count();
}

QVariant CheckListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.text;
    case Qt::CheckStateRole:
        return item.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool CheckListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The check mark is the one thing a view may edit; an attempt to change the text returns
    // false.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= count())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // Setting the mark an item already has counts as success but emits nothing.
    if (m_items[index.row()].checked == checked)
        return true;
    setChecked(index.row(), checked);
    Q_EMIT checkToggled(index.row(), checked);
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QString CheckListModel::text(int row) const
{
    return row >= 0 && row < count() ? m_items.at(row).text : QString();
}

bool CheckListModel::isChecked(int row) const
{
    return row >= 0 && row < count() && m_items.at(row).checked;
}

QStringList CheckListModel::texts() const
{
    QStringList out;
    for (const Item &item : m_items)
        out << item.text;
    return out;
}

QStringList CheckListModel::checkedTexts() const
{
    QStringList out;
    for (const Item &item : m_items)
        if (item.checked)
            out << item.text;
    return out;
}

bool CheckListModel::anyChecked() const
{
    for (const Item &item : m_items)
        if (item.checked)
            return true;
    return false;
}

int CheckListModel::indexOf(const QString &text, Qt::CaseSensitivity cs) const
{
    // With equal texts the lowest row wins.
    for (int row = 0; row < count(); ++row)
        if (m_items.at(row).text.compare(text, cs) == 0)
            return row;
    return -1;
}

void CheckListModel::setTexts(const QStringList &texts)
{
    beginResetModel();
    m_items.clear();
    for (const QString &text : texts)
        m_items.append({text, false});
    endResetModel();
}

void CheckListModel::append(const QString &text, bool checked)
{
    // The new row's number is the count before the append, so this must run before m_items grows.
    beginInsertRows(QModelIndex(), count(), count());
    m_items.append({text, checked});
    endInsertRows();
}

void CheckListModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

void CheckListModel::setChecked(int row, bool checked)
{
    // An unchanged mark returns early, which spares the views a needless repaint.
    if (row < 0 || row >= count() || m_items[row].checked == checked)
        return;
    m_items[row].checked = checked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

void CheckListModel::exchange(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= count() || b >= count())
        return;
    m_items.swapItemsAt(a, b);
    // The range must run from the lower row to the higher, whatever order a and b came in. No
    // roles are named, so both text and mark are refreshed.
    Q_EMIT dataChanged(index(qMin(a, b)), index(qMax(a, b)));
}
