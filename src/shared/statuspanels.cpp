/*
 * Shows either a row of text panels or one single label in the same place, through a stacked
 * layout with the row as page 0 and the label as page 1. Panels are addressed by the index handed
 * out when they are added; an index out of range is ignored by the setters and gives an empty
 * string, 0 or null from the getters.
 */
#include "statuspanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

StatusPanels::StatusPanels(QWidget *parent)
    : QFrame(parent), m_simpleLabel(new QLabel(this)), m_panelRow(new QWidget(this))
{
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_rowLayout = new QHBoxLayout(m_panelRow);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    stack->addWidget(m_panelRow);
    stack->addWidget(m_simpleLabel);
    m_simpleLabel->setObjectName(QStringLiteral("SimplePanel"));
    m_simpleLabel->setTextFormat(Qt::PlainText);
    m_simpleLabel->setFrameShape(QFrame::StyledPanel);
    m_simpleLabel->setFrameShadow(QFrame::Sunken);
    // An explicit minimum replaces the one derived from the text, so a long text does not force
    // the width.
    m_simpleLabel->setMinimumWidth(1);
}

int StatusPanels::addPanel(int width, Qt::Alignment alignment)
{
    auto *label = new QLabel(m_panelRow);
    label->setObjectName(QStringLiteral("Panel%1").arg(m_panels.size()));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    // Must come before setPanelWidth, which looks the label up by its index.
    m_panels.append(label);
    m_rowLayout->addWidget(label, width < 0 ? 1 : 0);
    setPanelWidth(int(m_panels.size()) - 1, width);
    return int(m_panels.size()) - 1;
}

QString StatusPanels::panelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void StatusPanels::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

void StatusPanels::setPanelWidth(int index, int width)
{
    if (index < 0 || index >= m_panels.size())
        return;
    QLabel *label = m_panels[index];
    // A negative width marks a panel that shares the leftover space. The limits are reset because
    // an earlier setFixedWidth would still hold it.
    if (width < 0) {
        // A long text must not widen the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(1);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        m_rowLayout->setStretchFactor(label, 1);
    } else {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setFixedWidth(width);
        m_rowLayout->setStretchFactor(label, 0);
    }
}

int StatusPanels::panelWidth(int index) const
{
    // The width as laid out now, which for a stretching panel is not the negative value it was
    // given.
    return index >= 0 && index < m_panels.size() ? m_panels[index]->width() : 0;
}

void StatusPanels::setPanelBevel(int index, bool sunken)
{
    // Only the shape changes; the sunken shadow from addPanel stays and shows again with the
    // frame.
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setFrameShape(sunken ? QFrame::StyledPanel : QFrame::NoFrame);
}

QWidget *StatusPanels::panelWidget(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr;
}

void StatusPanels::setSimplePanel(bool simple)
{
    m_simple = simple;
    // The cast relies on the constructor having installed a QStackedLayout, and the numbers on the
    // order in which it added the pages.
    static_cast<QStackedLayout *>(layout())->setCurrentIndex(simple ? 1 : 0);
}

QString StatusPanels::simpleText() const
{
    return m_simpleLabel->text();
}

void StatusPanels::setSimpleText(const QString &text)
{
    m_simpleLabel->setText(text);
}
