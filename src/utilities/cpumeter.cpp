/*
 * Shows processor load as a strip with a draggable splitter under it. A timer feeds samples into
 * the history and requests a repaint; painting then draws from that history, so sampling and
 * drawing meet only there. The strip and the splitter are plain widgets whose events the meter
 * handles through one event filter. The constructor leaves the timer stopped; ApplySettings starts
 * or stops it from the settings dialog.
 */
#include "cpumeter.h"

#include "frame/options.h"
#include "shared/colorpanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

// The colours the settings start with, for a meter living without the
// settings dialog.
constexpr int DefaultBorder = 20736;
constexpr int DefaultGraph = 65280;
constexpr int SplitterHeight = 3;
constexpr int MaximumHeight = 600;

} // namespace

TCpuMeter::TCpuMeter(QWidget *parent, const QString &procRoot)
    : QWidget(parent), m_cpu(procRoot), m_history(CpuHistory::DefaultLength)
{
    setObjectName(QStringLiteral("CpuMeter"));

    cbCPU = new QFrame(this);
    cbCPU->setObjectName(QStringLiteral("cbCPU"));
    cbCPU->setFrameShape(QFrame::NoFrame);
    cbCPU->setAutoFillBackground(true);
    cbCPU->setFixedHeight(DefaultHeight);

    pbCPU = new QWidget(cbCPU);
    pbCPU->setObjectName(QStringLiteral("pbCPU"));
    // Every pixel is painted by the meter itself.
    pbCPU->setAttribute(Qt::WA_OpaquePaintEvent);
    pbCPU->installEventFilter(this);
    auto *inner = new QVBoxLayout(cbCPU);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(pbCPU);

    splCPU = new QWidget(this);
    splCPU->setObjectName(QStringLiteral("splCPU"));
    splCPU->setFixedHeight(SplitterHeight);
    splCPU->setCursor(Qt::SizeVerCursor);
    splCPU->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(cbCPU);
    column->addWidget(splCPU);

    tmrCPU = new QTimer(this);
    tmrCPU->setObjectName(QStringLiteral("tmrCPU"));
    tmrCPU->setInterval(DefaultInterval);
    connect(tmrCPU, &QTimer::timeout, this, &TCpuMeter::tmrCPUTimer);

    QPalette palette = cbCPU->palette();
    palette.setColor(QPalette::Window, m_background);
    cbCPU->setPalette(palette);
    // The height is fixed by the strip and the splitter, so a surrounding layout gives the meter
    // no spare height, and a drag resizes it through the strip alone.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TCpuMeter::~TCpuMeter() = default;

// Takes over the dialog's values and can be called again after each change. Without a dialog it
// returns at once, keeping the constructor's defaults and the timer's state.
void TCpuMeter::ApplySettings()
{
    if (!Options)
        return;
    m_background = Options->ProcBG->color();
    QPalette palette = cbCPU->palette();
    palette.setColor(QPalette::Window, m_background);
    cbCPU->setPalette(palette);

    m_history.setLength(Options->seCPUT->value());
    tmrCPU->setInterval(Options->seCPU->value());
    const bool on = Options->cbCPU->isChecked();
    cbCPU->setVisible(on);
    splCPU->setVisible(on);
    setVisible(on);
    // Starting a running timer restarts it, so the next sample comes one full interval after the
    // settings are applied.
    if (on)
        tmrCPU->start();
    else
        tmrCPU->stop();
    pbCPU->update();
}

void TCpuMeter::tmrCPUTimer()
{
    // A sampling failure must not stop the meter: the history moves on with
    // the values it had.
    try {
        cpuMeterTick(m_history, m_cpu);
        // Reached only when the tick succeeded; after an exception the previous count stays for
        // painting.
        m_processors = m_cpu.processorCount();
    } catch (const std::exception &) {
    }
    pbCPU->update();
}

// The background is the copy taken by ApplySettings, because the strip's palette uses it too.
// Border and graph colours are read from the dialog at each paint.
CpuMeterColors TCpuMeter::colors() const
{
    CpuMeterColors c;
    c.background = m_background;
    if (Options) {
        c.border = Options->ProcBorder->color();
        c.graph = Options->ProcGraf->color();
    } else {
        c.border = ColorPanel::fromColorRef(DefaultBorder);
        c.graph = ColorPanel::fromColorRef(DefaultGraph);
    }
    return c;
}

int TCpuMeter::processorCount()
{
    // A negative count means none has been read yet, which lets a paint before the first tick
    // work. Later calls use the stored value that the ticks refresh.
    if (m_processors < 0)
        m_processors = m_cpu.processorCount();
    return m_processors;
}

void TCpuMeter::setStripHeight(int height)
{
    // Limits dragging as well as direct calls; the clamp needs MinimumHeight to stay at or below
    // MaximumHeight.
    cbCPU->setFixedHeight(std::clamp(height, MinimumHeight, MaximumHeight));
}

int TCpuMeter::stripHeight() const
{
    return cbCPU->height();
}

// Must run inside a paint event of pbCPU, since Qt allows a QPainter on a widget only there;
// eventFilter makes the call.
void TCpuMeter::paintMeter()
{
    QPainter painter(pbCPU);
    paintCpuMeter(painter, pbCPU->size(), m_history, processorCount(), colors(),
                  cpuMeterFont(pbCPU->font()));
}

void TCpuMeter::dragSplitter(QEvent *event)
{
    // The cast holds because eventFilter passes on only mouse press, move and release events.
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Screen coordinates are needed because the splitter moves along with the strip's edge during
    // the drag, which would shift positions relative to itself.
    const int y = int(mouse->globalPosition().y());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragStartY = y;
            m_dragStartHeight = cbCPU->height();
        }
        break;
    case QEvent::MouseMove:
        // Measured from the start of the drag rather than from the last move, so clamping adds no
        // drift: pressed at 500 with height 60, a move to 530 asks for 90.
        if (m_dragging)
            setStripHeight(m_dragStartHeight + y - m_dragStartY);
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
}

bool TCpuMeter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pbCPU && event->type() == QEvent::Paint) {
        paintMeter();
        // Returning true ends the handling here, so the widget's own paint code does not run after
        // the meter has drawn.
        return true;
    }
    if (watched == splCPU &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease)) {
        dragSplitter(event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
