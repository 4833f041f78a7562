/*
 * Builds one progress display inside the status bar's panel 0 and lets one owner at a time drive
 * it. begin makes its caller the owner and resets the bars, setStep and setZipProgress update
 * them, and end hides everything. A new begin takes the display over without waiting for the
 * previous owner's end; that owner's late calls no longer match and change nothing.
 */
#include "archivestatus.h"

#include "frame/quibmain.h"
#include "shared/statuspanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ArchiveStatus *ArchiveStatus::instance()
{
    if (!QuibMain || !QuibMain->Status)
        return nullptr;
    QWidget *panel = QuibMain->Status->panelWidget(0);
    if (!panel)
        return nullptr;
    // The panel's children are searched instead of keeping a static pointer, so the display lives
    // and dies with its panel. The name must match the one set in the constructor.
    if (auto *status = panel->findChild<ArchiveStatus *>(QStringLiteral("ArchiveStatus")))
        return status;
    return new ArchiveStatus(panel);
}

ArchiveStatus::ArchiveStatus(QWidget *panel) : QWidget(panel)
{
    setObjectName(QStringLiteral("ArchiveStatus"));
    // A box layout already in the panel is reused, so its other contents stay.
    auto *panelLayout = qobject_cast<QBoxLayout *>(panel->layout());
    if (!panelLayout) {
        panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(1, 1, 1, 1);
    }
    panelLayout->addWidget(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // Panel 0 is narrow: the label takes the room, the two bars stand one
    // above the other at its right.
    ExtractPanel = new QWidget(this);
    ExtractPanel->setObjectName(QStringLiteral("ExtractPanel"));
    ExtractLabel = new QLabel(ExtractPanel);
    ExtractLabel->setObjectName(QStringLiteral("ExtractLabel"));
    ExtractLabel->setTextFormat(Qt::PlainText);
    // The file names are long: the text must not widen the panel.
    ExtractLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ExtractLabel->setMinimumWidth(1);
    auto *extractRow = new QHBoxLayout(ExtractPanel);
    extractRow->setContentsMargins(0, 0, 0, 0);
    extractRow->addWidget(ExtractLabel);
    row->addWidget(ExtractPanel, 1);

    auto *bars = new QVBoxLayout;
    bars->setContentsMargins(0, 1, 0, 1);
    bars->setSpacing(1);
    ExtractProgress = new QProgressBar(this);
    ExtractProgress->setObjectName(QStringLiteral("ExtractProgress"));
    ZIPProgress = new QProgressBar(this);
    ZIPProgress->setObjectName(QStringLiteral("ZIPProgress"));
    ZIPProgress->setRange(0, 100);
    for (QProgressBar *bar : {ExtractProgress, ZIPProgress}) {
        bar->setTextVisible(false);
        bar->setFixedWidth(46);
        // Ignoring the bars' own height hint lets both share the low panel; the minimum below
        // keeps them visible.
        bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        bar->setMinimumHeight(2);
        bars->addWidget(bar, 1);
    }
    row->addLayout(bars);

    ExtractPanel->hide();
    // Hidden explicitly, so showing the parent does not reveal it before begin does.
    hide();
}

void ArchiveStatus::begin(QObject *owner, bool withPanel, int maximum)
{
    // Held in a QPointer, so it becomes null if the owner is destroyed.
    m_owner = owner;
    ZIPProgress->setValue(0);
    // A maximum of 0 makes the range 0 to 0, which QProgressBar draws as a busy indicator.
    // Negative values are treated as 0.
    ExtractProgress->setRange(0, qMax(0, maximum));
    ExtractProgress->setValue(0);
    ExtractLabel->clear();
    ExtractLabel->setToolTip(QString());
    m_withPanel = withPanel;
    ExtractPanel->setVisible(withPanel);
    ExtractProgress->setVisible(withPanel);
    show();
}

void ArchiveStatus::setStep(QObject *owner, int step, int total, const QString &text)
{
    // Between operations m_owner is null, so a null owner has to be refused separately or it would
    // match.
    if (!owner || owner != m_owner)
        return;
    // The range only grows during an operation: after begin with 5, step 6 of 6 raises the maximum
    // to 6 instead of stopping the bar at 5.
    if (total > ExtractProgress->maximum())
        ExtractProgress->setMaximum(total);
    ExtractProgress->setValue(qMin(step, ExtractProgress->maximum()));
    if (!m_withPanel)
        return;
    // Cutting in the middle keeps both the start and the end of a path readable. The cut fits the
    // label's width at this moment; the tooltip has the full text.
    const QString shown =
        ExtractLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, ExtractLabel->width());
    ExtractLabel->setText(shown);
    ExtractLabel->setToolTip(text);
    // The panel is too narrow for a file name; the wide status panel carries
    // the whole text as every tool's progress texts do.
    m_statusText = text;
    if (QuibMain)
        QuibMain->setStatusText(text);
}

void ArchiveStatus::setZipProgress(QObject *owner, int percent)
{
    if (owner && owner == m_owner)
        ZIPProgress->setValue(qBound(0, percent, 100));
}

void ArchiveStatus::end(QObject *owner)
{
    if (owner != m_owner)
        return;
    m_owner = nullptr;
    ExtractPanel->hide();
    ExtractProgress->hide();
    hide();
    // Cleared only if the status bar still shows the text set by setStep, so a message another
    // tool has put there since survives.
    if (QuibMain && !m_statusText.isEmpty() && QuibMain->statusText() == m_statusText)
        QuibMain->setStatusText(QString());
    m_statusText.clear();
}
