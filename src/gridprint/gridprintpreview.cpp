/*
 * Shows a print preview under a row of tools and passes each tool's action on to the preview
 * control pp. Choices in the two combo boxes go to small handlers, while a typed zoom is caught by
 * an event filter on the edit field. Printing starts from its button and reports back through a
 * callback that writes the percentage on that button. While pp is in state 2, requests to close
 * the window are refused.
 */
#include "gridprintpreview.h"

#include "olkprintpreview.h"

#include "frame/translate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TGridPrintPreview *GridPrintPreview = nullptr;

TGridPrintPreview::TGridPrintPreview(QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    GridPrintPreview = this;
    setObjectName(QStringLiteral("GridPrintPreview"));
    setWindowTitle(QStringLiteral("Előnézet"));
    setModal(true);
    setSizeGripEnabled(true);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(42);
    Label1 = new QLabel(QStringLiteral("Nagyítás"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbZoom = new QComboBox(Panel1);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(true);
    // Typed text does not join the list, so entry 0 stays the fit choice and the rest stay
    // numbers, as cbZoomChange expects.
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->setMinimumContentsLength(8);
    cbZoom->addItems({QStringLiteral("Teljes oldal"), QStringLiteral("50"), QStringLiteral("100"),
                      QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400"),
                      QStringLiteral("600")});
    // Choosing no entry also empties the edit field, so the starting text is set after it.
    cbZoom->setCurrentIndex(-1);
    cbZoom->setEditText(QStringLiteral("100"));
    cbZoom->lineEdit()->installEventFilter(this);
    Label1->setBuddy(cbZoom);
    Label2 = new QLabel(QStringLiteral("Oldal:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbPage = new QComboBox(Panel1);
    cbPage->setObjectName(QStringLiteral("cbPage"));
    cbPage->setMinimumContentsLength(4);
    Label2->setBuddy(cbPage);
    btnPrint = new QPushButton(QStringLiteral("Nyomtatás"), Panel1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("Bezárás"), Panel1);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter belongs to the zoom box; no button takes it.
    for (QPushButton *button : {btnPrint, btnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(Label1);
    top->addWidget(cbZoom);
    top->addSpacing(6);
    top->addWidget(Label2);
    top->addWidget(cbPage);
    top->addSpacing(6);
    top->addWidget(btnPrint);
    top->addStretch(1);
    top->addWidget(btnClose);

    pp = new TOlkPrintPreview(this);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(27);
    pp->setFont(arial);
    pp->OnPrintProgress = [this](int page, int progress, bool &abortIt) {
        ppPrintProgress(page, progress, abortIt);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(pp, 1);

    // activated comes only from the user's choice, so code that sets an index does not start these
    // handlers.
    connect(cbZoom, &QComboBox::activated, this, &TGridPrintPreview::cbZoomChange);
    connect(cbPage, &QComboBox::activated, this, &TGridPrintPreview::cbPageChange);
    connect(btnPrint, &QPushButton::clicked, this, &TGridPrintPreview::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TGridPrintPreview::reject);

    // Comes before the panel's width hint is read, because the texts decide how wide the tools
    // are.
    TranslateComponentTexts(this, true);
    // 399 x 574 at 96 pixels per inch (wider when the tools need it), never
    // larger than the screen's free area; shown over the middle of its
    // parent.
    QSize size(qMax(399, Panel1->sizeHint().width()), 574);
    // With tools 520 wide and a free area of 1280 x 600, the limit is 1260 x 540 and the window
    // becomes 520 x 540.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(20, 60));
    resize(size);
}

TGridPrintPreview::~TGridPrintPreview()
{
    // A newer window may have taken over the pointer in its constructor; destroying the older one
    // must not clear it.
    if (GridPrintPreview == this)
        GridPrintPreview = nullptr;
}

bool TGridPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbZoom->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bool isNumber = false;
            // " 150 " gives 150; "150 %", "0" and "-5" fall through to the usual handling.
            const int zoom = cbZoom->currentText().trimmed().toInt(&isNumber);
            // Text that is no number is left as it is.
            if (isNumber && zoom > 0) {
                pp->setZoom(zoom);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGridPrintPreview::cbZoomChange(int index)
{
    if (index == 0)
        pp->setZoomState(zsZoomToFit);
    else if (index > 0)
        pp->setZoom(cbZoom->itemText(index).toInt());
}

void TGridPrintPreview::cbPageChange(int index)
{
    // List entries count from 0, pages from 1: entry 2 shows page 3.
    pp->SetCurrentPage(index + 1);
}

void TGridPrintPreview::btnPrintClick()
{
    // Both buttons go off first, so a click handled while Print runs cannot start a second run.
    btnPrint->setEnabled(false);
    btnClose->setEnabled(false);
    pp->Print();
    btnClose->setEnabled(true);
    btnPrint->setEnabled(true);
    accept();
}

void TGridPrintPreview::ppPrintProgress(int pageNum, int progress, bool &abortIt)
{
    Q_UNUSED(pageNum)
    Q_UNUSED(abortIt)
    btnPrint->setText(TranslateText(QStringLiteral("GridPrintPreview.PrintProgress"),
                                    QStringLiteral("Nyomtatás (%1 %)"))
                          .arg(progress));
    // Paints at once instead of waiting for the event loop, which may not turn while Print is
    // running.
    btnPrint->repaint();
}

void TGridPrintPreview::reject()
{
    // The Close button and the Escape key both end up here.
    if (pp->state() == 2)
        return;
    QDialog::reject();
}

void TGridPrintPreview::closeEvent(QCloseEvent *event)
{
    // The title bar's close button sends this event; ignoring it keeps the window open.
    if (pp->state() == 2) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
