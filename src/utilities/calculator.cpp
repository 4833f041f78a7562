/*
 * Shows the calculator window and turns clicks and typed keys into single characters for m_engine,
 * which does the calculating. Both routes meet in TCalculator::KeyPress, which passes the
 * character on, focuses the button the engine names, refreshes the three labels and reports an
 * error if there is one. An event filter on the buttons lets typing work whichever of them has the
 * focus.
 */
#include "calculator.h"

#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/windowplacement.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Set by the constructor, so it points to the instance made last.
TCalculator *Calculator = nullptr;

namespace {
// Pixel sizes of a key filling one grid cell. A spanning key also covers the gaps: b0 over two
// columns is 40 * 2 + 3 = 83 wide, and bm over two rows is 28 * 2 + 3 = 59 high.
constexpr int kKeyWidth = 40;
constexpr int kKeyHeight = 28;
constexpr int kSpacing = 3;
} // namespace

TCalculator::TCalculator(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    Calculator = this;
    setObjectName(QStringLiteral("Calculator"));
    setWindowTitle(QStringLiteral("Számológép"));

    auto display = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    l2 = display("l2", QStringLiteral("0"));
    mn = display("mn", QString());
    l1 = display("l1", QStringLiteral("0"));
    QFont big = l1->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    l1->setFont(big);
    for (QLabel *l : {l1, l2}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Without this the label would not paint the white Window colour set below.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        l->setMargin(2);
    }
    // Reserves room while no operator is shown, so l2 keeps its width when one appears.
    mn->setMinimumWidth(20);

    auto *grid = new QGridLayout;
    grid->setSpacing(kSpacing);
    // A click does what the button's key does.
    auto button = [&](const char *name, const QString &caption, QChar key, int row, int col,
                      int rowSpan = 1, int colSpan = 1) {
        auto *b = new QPushButton(caption, this);
        // KeyPress finds the button by this name, so it must equal the one the engine reports.
        b->setObjectName(QString::fromLatin1(name));
        // A mouse click does not take the focus by itself; KeyPress moves it to the button the
        // engine names.
        b->setFocusPolicy(Qt::TabFocus);
        // Small keys: the captions are one or two characters.
        b->setFixedSize(kKeyWidth * colSpan + kSpacing * (colSpan - 1),
                        kKeyHeight * rowSpan + kSpacing * (rowSpan - 1));
        b->installEventFilter(this);
        grid->addWidget(b, row, col, rowSpan, colSpan);
        connect(b, &QPushButton::clicked, this, [this, key] { KeyPress(key); });
        return b;
    };
    button("b7", QStringLiteral("7"), u'7', 0, 0);
    button("b8", QStringLiteral("8"), u'8', 0, 1);
    button("b9", QStringLiteral("9"), u'9', 0, 2);
    button("bp", QStringLiteral("/"), u'/', 0, 3);
    // Sends the same character as the keyboard's Backspace.
    button("bc", QStringLiteral("CE"), CalculatorEngine::BackspaceKey, 0, 4);
    button("b4", QStringLiteral("4"), u'4', 1, 0);
    button("b5", QStringLiteral("5"), u'5', 1, 1);
    button("b6", QStringLiteral("6"), u'6', 1, 2);
    // The caption differs from the character sent, which is the one a keyboard types.
    button("bs", QStringLiteral("×"), u'*', 1, 3);
    button("bb", QStringLiteral("-"), u'-', 1, 4);
    button("b1", QStringLiteral("1"), u'1', 2, 0);
    button("b2", QStringLiteral("2"), u'2', 2, 1);
    button("b3", QStringLiteral("3"), u'3', 2, 2);
    button("bm", QStringLiteral("+"), u'+', 2, 3, 2, 1);
    button("be", QStringLiteral("="), u'=', 2, 4, 2, 1);
    button("b0", QStringLiteral("0"), u'0', 3, 0, 1, 2);
    button("bv", QStringLiteral(","), u',', 3, 2);

    auto *top = new QGridLayout;
    top->setSpacing(3);
    top->addWidget(l2, 0, 0);
    top->addWidget(mn, 0, 1);
    top->addWidget(l1, 1, 0, 1, 2);
    top->setColumnStretch(0, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    column->addLayout(top);
    column->addLayout(grid);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Lets the form itself receive keys when no button has the focus.
    setFocusPolicy(Qt::StrongFocus);
    WindowPlacement::CentreOnParentAtFirstShow(this);

    TranslateComponentTexts(this, true);
}

void TCalculator::KeyPress(QChar key)
{
    const CalculatorEngine::KeyResult result = m_engine.KeyPress(key);
    // With no name, or one that matches no button, the focus stays where it was.
    if (!result.button.isEmpty()) {
        if (auto *b = findChild<QPushButton *>(result.button))
            b->setFocus(Qt::OtherFocusReason);
    }
    // Refreshed before the message, so the labels already show the engine's new state when the
    // error appears.
    showState();
    if (!result.error.isEmpty())
        ShowMessageDialog(result.error, MsgDlgType::Error, mbOK);
}

void TCalculator::showState()
{
    l1->setText(m_engine.Entry());
    l2->setText(m_engine.Accumulator());
    mn->setText(m_engine.OperatorText());
}

// Returns true when the key went to the engine and must go no further, false when normal handling
// should continue.
bool TCalculator::FormKeyPress(QKeyEvent *event)
{
    QChar key;
    switch (event->key()) {
    // These keys carry control characters as text, which the printable test below would reject, so
    // they are mapped by key code.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = QChar(CalculatorEngine::EnterKey);
        break;
    case Qt::Key_Backspace:
        key = QChar(CalculatorEngine::BackspaceKey);
        break;
    default:
        // Tab, arrows and Escape leave here, so moving between buttons still works. Space is
        // printable and goes to the engine, so it does not press the focused button.
        if (event->text().size() != 1 || !event->text().at(0).isPrint())
            return false;
        key = event->text().at(0);
        break;
    }
    KeyPress(key);
    return true;
}

bool TCalculator::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees every key first, whichever button has the focus.
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    // Releases, paints and refused keys go on to the button as usual.
    return QWidget::eventFilter(watched, event);
}

void TCalculator::keyPressEvent(QKeyEvent *event)
{
    // Reached when the form has the focus or a button passes a key up. A key the filter already
    // took does not arrive here, so no character is entered twice.
    if (!FormKeyPress(event))
        QWidget::keyPressEvent(event);
}
