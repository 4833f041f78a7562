/*
 * Paints a one-row, sideways-scrolling button bar and runs the main window's menu actions when its
 * buttons are clicked. Loading fills a tab list and a button list tied together by TabIndex, and
 * the active kind decides which tabs show. Painting is also the layout step: it records each
 * visible button's X and the total width, which hit testing and scrolling then use. The hovered
 * index links mouse moves, clicks and hints, and is reset whenever the visible tabs change.
 */
#include "toolbarstrip.h"

#include "toolbarlayout.h"

#include "messagetable.h"
#include "options.h"
#include "quibmain.h"

#include "platform/registry.h"
#include "shared/colorpanel.h"
#include "shared/messagedialog.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const QString kToolBarsKey = QStringLiteral("Software\\Quib\\ToolBars");

// Line breaks count as separators and empty parts vanish, so "a\r\nb;;c;" gives a, b and c.
QStringList splitList(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(';')).replace(QLatin1Char('\n'), QLatin1Char(';'));
    return t.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The fallbacks passed in by painting equal the defaults in the settings table, so the bar looks
// the same without an options dialog.
QColor settingColor(ColorPanel *panel, int fallback)
{
    return panel ? panel->color() : ColorPanel::fromColorRef(fallback);
}

} // namespace

ToolbarStrip::ToolbarStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbMenu"));
    // Without tracking, moves would arrive only while a mouse button is held and hovering would
    // not work.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    // A top-level window, so that it can reach beyond the strip. Having no parent to delete it, it
    // is tied to the strip's destruction below.
    HintWindow = new QLabel(nullptr, Qt::ToolTip);
    HintWindow->setObjectName(QStringLiteral("HintWindow"));
    HintWindow->setTextFormat(Qt::PlainText);
    HintWindow->setMargin(2);
    HintWindow->setFrameShape(QFrame::Box);
    HintWindow->setAutoFillBackground(true);
    QPalette pal = HintWindow->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    HintWindow->setPalette(pal);
    connect(this, &QObject::destroyed, HintWindow, &QObject::deleteLater);

    HintTimer = new QTimer(this);
    HintTimer->setObjectName(QStringLiteral("HintTimer"));
    HintTimer->setInterval(3000);
    connect(HintTimer, &QTimer::timeout, this, &ToolbarStrip::HintTimerTimer);
}

void ToolbarStrip::doLoadToolBar()
{
    ToolbarTabs.clear();
    ToolbarButtons.clear();
    Registry reg;
    if (!reg.openKey(kToolBarsKey, true))
        return;
    // Defaults are stored first and then read back, so a first start takes the same path as later
    // ones.
    if (reg.readString(QStringLiteral("Captions")).value_or(QString()).isEmpty()) {
        reg.writeString(QStringLiteral("Captions"),
                        ToolbarLayout::defaultCaptions().join(QLatin1Char(';')));
        reg.writeString(QStringLiteral("Tags"), ToolbarLayout::defaultTags());
        for (const auto &[caption, names] : ToolbarLayout::defaultLayout())
            reg.writeString(caption, names);
        reg.flush();
    }
    const QStringList captions =
        splitList(reg.readString(QStringLiteral("Captions")).value_or(QString()));
    const QStringList tags = splitList(reg.readString(QStringLiteral("Tags")).value_or(QString()));
    // Tags are matched to captions by position, so unequal counts leave the bar empty rather than
    // give tabs wrong kinds.
    if (captions.isEmpty() || captions.size() != tags.size())
        return;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        bool ok = false;
        const int kind = tags[i].toInt(&ok);
        // One unreadable kind also discards the tabs already read, so the bar is never half
        // loaded.
        if (!ok) {
            ToolbarTabs.clear();
            ToolbarButtons.clear();
            ShowMessageDialog(MessageTable::instance().text(27), MsgDlgType::Error, mbOK);
            return;
        }
        ToolbarTabs.append({captions[i], true, kind});
        const QStringList names = splitList(reg.readString(captions[i]).value_or(QString()));
        for (qsizetype j = 0; j < names.size(); ++j) {
            // Names without a menu action are dropped, so the main window's menu must exist before
            // loading. The second field keeps the stored position: in "a;x;b" with x unknown, b
            // still gets 2.
            if (names[j] == QLatin1String(".") || (QuibMain && QuibMain->menuAction(names[j])))
                ToolbarButtons.append({int(i), int(j), names[j], 0});
        }
    }
    update();
}

// The caller must have opened the toolbar key. Just the command lists are written, not the
// captions or kinds. The trailing ";" is harmless because splitList skips empty parts.
void ToolbarStrip::writeLayout(Registry &toolbarsKey) const
{
    for (qsizetype i = 0; i < ToolbarTabs.size(); ++i) {
        QString names;
        for (const ToolbarButton &b : ToolbarButtons) {
            if (b.TabIndex == i)
                names += b.Name + QLatin1Char(';');
        }
        toolbarsKey.writeString(ToolbarTabs[i].Caption, names);
    }
}

void ToolbarStrip::enableTabsForKind(int kind)
{
    // Kind 0 tabs are always shown. With the default layout, kind 4 shows "Általános" and
    // "DAVidar".
    for (ToolbarTab &tab : ToolbarTabs)
        tab.Enabled = tab.Kind == 0 || tab.Kind == kind;
    ToolbarHover = -1;
    ToolbarOffset = 0;
    update();
}

int ToolbarStrip::hitTest(int x) const
{
    for (qsizetype i = 0; i < ToolbarButtons.size(); ++i) {
        const ToolbarButton &b = ToolbarButtons[i];
        // X is what the last paint recorded. Buttons of disabled tabs keep an old X, hence the
        // Enabled test. Both bounds are exclusive: an X of 14 is hit from 15 to 39.
        if (b.TabIndex < ToolbarTabs.size() && ToolbarTabs[b.TabIndex].Enabled && b.X < x &&
            b.X + 26 > x)
            return int(i);
    }
    return -1;
}

// Works without a prior paint, but its 15, 26 and 11 must match the steps in paintEvent. A tab
// with three buttons and one separator takes 15 + 78 + 11 = 104.
int ToolbarStrip::contentWidth() const
{
    // As painting lays them out: a grip, then buttons and separators.
    int x = 0;
    for (qsizetype t = 0; t < ToolbarTabs.size(); ++t) {
        if (!ToolbarTabs[t].Enabled)
            continue;
        x += 15;
        for (const ToolbarButton &b : ToolbarButtons) {
            if (b.TabIndex == t)
                x += b.Name == QLatin1String(".") ? 11 : 26;
        }
    }
    return x;
}

void ToolbarStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TOptions *o = Options;
    p.fillRect(rect(), settingColor(o ? o->ColorMenuBG : nullptr, 16777215));
    const QColor face = settingColor(o ? o->ColorMenuItem : nullptr, 15790320);
    const QColor marked = settingColor(o ? o->ColorMenuMarked : nullptr, 15191727);
    const QColor border = settingColor(o ? o->ColorMenuBorder : nullptr, 13158600);

    int x = 0;
    for (qsizetype t = 0; t < ToolbarTabs.size(); ++t) {
        if (!ToolbarTabs[t].Enabled)
            continue;
        // The grip: a black zig-zag.
        const int g = ToolbarOffset + x;
        p.setPen(Qt::black);
        const QPoint zig[] = {{g + 5, 2},  {g + 9, 6},  {g + 5, 10},
                              {g + 9, 14}, {g + 5, 18}, {g + 9, 22}};
        p.drawPolyline(zig, 6);
        x += 15;
        for (qsizetype i = 0; i < ToolbarButtons.size(); ++i) {
            ToolbarButton &b = ToolbarButtons[i];
            if (b.TabIndex != t)
                continue;
            if (b.Name == QLatin1String(".")) {
                p.setPen(QColor(200, 200, 200));
                p.drawLine(ToolbarOffset + x + 4, 3, ToolbarOffset + x + 4, 21);
                // Parks the separator far to the right, where hitTest will not find it.
                b.X = 65000;
                x += 11;
                continue;
            }
            const int px = ToolbarOffset + x;
            // Buttons wholly outside the strip are not drawn, yet their X and the running width
            // below are still updated.
            if (px > -24 && px < width()) {
                const QColor fill = i == ToolbarHover ? marked : face;
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(border);
                p.setBrush(fill);
                p.drawRoundedRect(QRect(QPoint(px - 1, 1), QPoint(px + 23, height() - 2)), 2.5,
                                  2.5);
                QAction *action = QuibMain ? QuibMain->menuAction(b.Name) : nullptr;
                if (action) {
                    p.drawPixmap(px + 4, 4, action->icon().pixmap(16, 16));
                    if (!action->isEnabled()) {
                        // Every other pixel in the fill colour: a checkered, disabled look.
                        p.setPen(fill);
                        for (int ci = 0; ci <= 7; ++ci) {
                            for (int j = 1; j <= 16; ++j)
                                p.drawPoint(px + 4 + 2 * ci + (j % 2), j + 4);
                        }
                    }
                }
                p.setBrush(Qt::NoBrush);
            }
            b.X = px - 1;
            x += 26;
        }
    }
    ToolbarWidth = x;
}

void ToolbarStrip::clampOffset()
{
    // With a width of 300 and content of 500 the offset stays within -200 and 0. When everything
    // fits, min() makes both limits 0, which also keeps them in the order std::clamp requires.
    ToolbarOffset = std::clamp(ToolbarOffset, std::min(0, width() - ToolbarWidth), 0);
}

void ToolbarStrip::mousePressEvent(QMouseEvent *event)
{
    // The right button scrolls the bar, leaving the left one for clicks.
    if (event->button() == Qt::RightButton) {
        ToolbarDragX = int(event->position().x());
        ToolbarDragging = true;
    }
}

void ToolbarStrip::mouseMoveEvent(QMouseEvent *event)
{
    const int mx = int(event->position().x());
    if (ToolbarDragging) {
        if (width() >= ToolbarWidth)
            return;
        // Moves by the distance since the previous event, so the reference point must be updated
        // each time.
        ToolbarOffset += mx - ToolbarDragX;
        ToolbarDragX = mx;
        clampOffset();
        update();
        return;
    }
    const int h = hitTest(mx);
    // Repainting and hints happen only when the hovered button changes.
    if (h == ToolbarHover)
        return;
    ToolbarHover = h;
    update();
    if (h < 0) {
        HintWindow->hide();
        return;
    }
    QAction *action = QuibMain ? QuibMain->menuAction(ToolbarButtons[h].Name) : nullptr;
    const QString hint = action ? action->statusTip() : QString();
    if (!hint.isEmpty() && Options && Options->enShowToolTips->isChecked()) {
        HintWindow->setFont(window()->font());
        const QPoint at = mapToGlobal(event->position().toPoint());
        const QSize text = HintWindow->fontMetrics().size(0, hint);
        // The box starts 10 pixels right of and below the pointer. Both corners are inclusive, so
        // a 100 by 14 text gets 106 by 17.
        showHint(hint,
                 QRect(at + QPoint(10, 10), at + QPoint(15 + text.width(), 12 + text.height())),
                 3000);
    }
}

void ToolbarStrip::mouseReleaseEvent(QMouseEvent *event)
{
    ToolbarDragging = false;
    const int h = hitTest(int(event->position().x()));
    // Equality with a hover index of 0 or more also proves that h is a valid index.
    if (ToolbarHover >= 0 && ToolbarHover == h && event->button() == Qt::LeftButton) {
        if (QAction *action = QuibMain ? QuibMain->menuAction(ToolbarButtons[h].Name) : nullptr)
            action->trigger(); // a disabled action does nothing
    }
}

void ToolbarStrip::enterEvent(QEnterEvent *event)
{
    MouseInControl = true;
    QWidget::enterEvent(event);
}

void ToolbarStrip::leaveEvent(QEvent *event)
{
    MouseInControl = false;
    ToolbarDragging = false;
    if (ToolbarHover >= 0) {
        ToolbarHover = -1;
        update();
    }
    HintWindow->hide();
    QWidget::leaveEvent(event);
}

void ToolbarStrip::mouseLeft()
{
    // Does nothing between enterEvent and leaveEvent, or when no button is marked.
    if (MouseInControl || ToolbarHover < 0)
        return;
    ToolbarDragging = false;
    ToolbarHover = -1;
    update();
    HintWindow->hide();
}

void ToolbarStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width is 0 until the first paint, when there is nothing to clamp against. Widening from
    // 300 to 400 with content of 500 pulls an offset of -200 to -100, closing the gap on the
    // right.
    if (ToolbarWidth > 0 && ToolbarOffset <= 0)
        clampOffset();
}

void ToolbarStrip::showHint(const QString &text, const QRect &screenRect, int interval)
{
    HintWindow->setText(text);
    HintWindow->setGeometry(screenRect);
    HintWindow->show();
    // Restarts a running timer, so a new hint gets its full time.
    HintTimer->start(interval);
}

void ToolbarStrip::HintTimerTimer()
{
    // Clears a mark left behind after the pointer has gone. If it is still inside, the mark stays,
    // so the hint does not return until another button is hovered.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        ToolbarHover = -1;
        update();
    }
    HintWindow->hide();
    // The timer repeats by default and would otherwise keep firing.
    HintTimer->stop();
}
