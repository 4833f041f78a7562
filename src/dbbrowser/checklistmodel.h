#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

// The items of a check list box: texts with a check mark each. A mark the
// user toggles in a view is announced by checkToggled(); marks set by code
// (setChecked) are not, so the builder's own changes never call it back.
class CheckListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int count() const { return int(m_items.size()); }
    QString text(int row) const;
    bool isChecked(int row) const;
    QStringList texts() const;
    // The checked texts in list order.
    QStringList checkedTexts() const;
    bool anyChecked() const;
    // The row of the first item whose text equals text; -1 when there is none.
    int indexOf(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // Replaces every item; all unchecked.
    void setTexts(const QStringList &texts);
    void clear() { setTexts({}); }
    void append(const QString &text, bool checked);
    void removeAt(int row);
    void setChecked(int row, bool checked);
    // Swaps two items, check marks included.
    void exchange(int a, int b);

Q_SIGNALS:
    // The user toggled the mark of row in a view.
    void checkToggled(int row, bool checked);

private:
    struct Item
    {
        QString text;
        bool checked = false;
    };
    QList<Item> m_items;
};
