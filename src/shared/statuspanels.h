#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QHBoxLayout;

// A status bar row of text panels with fixed widths (a width of -1
// stretches). It can switch to one simple panel that shows a single text,
// as the menu hints do, and back.
class StatusPanels : public QFrame
{
    Q_OBJECT

public:
    explicit StatusPanels(QWidget *parent = nullptr);

    // Adds a panel; returns its index.
    int addPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    void setPanelWidth(int index, int width);
    int panelWidth(int index) const;
    // A panel is sunk into the bar unless it is told to lie flat.
    void setPanelBevel(int index, bool sunken);
    // A container for widgets placed over a panel (progress bars, the drive box).
    QWidget *panelWidget(int index) const;

    bool simplePanel() const { return m_simple; }
    void setSimplePanel(bool simple);
    QString simpleText() const;
    void setSimpleText(const QString &text);

private:
    QList<QLabel *> m_panels;
    QLabel *m_simpleLabel;
    QWidget *m_panelRow;
    QHBoxLayout *m_rowLayout;
    bool m_simple = false;
};
