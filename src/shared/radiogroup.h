#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

// A framed group of radio buttons with one chosen item, addressed by index.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;
    int count() const;
    // -1 when no item is chosen.
    int itemIndex() const;
    void setItemIndex(int index);
    QVBoxLayout *itemLayout() const { return m_layout; }

Q_SIGNALS:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    QVBoxLayout *m_layout;
};
