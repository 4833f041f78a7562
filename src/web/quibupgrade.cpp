/*
 * Looks for a newer program version on a configured server and shows a dialog with its number,
 * date and news. A one-second timer or the menu command calls CheckForUpgrade, which fetches a
 * small list file; replyFinished checks the answer and NMHTTP1Success fills the dialog, opening it
 * only when the listed version is newer. The server address comes from the settings each time it
 * is needed, and an empty address stands for no server throughout. The dialog exists hidden from
 * the start, because it owns the timer and the request.
 */
#include "quibupgrade.h"

#include "mdiie.h"
#include "quibupgradelist.h"

#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibinfo.h"
#include "frame/quibmain.h"
#include "frame/settingsstore.h"
#include "frame/translate.h"
#include "shared/inetdetector.h"
#include "shared/messagedialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <qdrawutil.h>

// Set by the first dialog constructed and reset by that dialog's destructor, so users must test it
// for null.
TQuibUpgrade *QuibUpgrade = nullptr;

namespace {

// A check that gets no answer in this time has failed.
constexpr int TransferTimeoutMs = 30000;

// Used for both measuring and painting, so a bold item gets the height its bold text needs.
QFont itemFont(const QFont &base, const QString &item)
{
    QFont font = base;
    font.setBold(UpgradeList::isBold(item));
    return font;
}

// The news: each item on a raised panel as high as its text wrapped into the
// list's width, the flag character left out, bold for "!"; a text that does
// not fit ends in an ellipsis.
class NewsDelegate : public QStyledItemDelegate
{
public:
    explicit NewsDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString item = index.data().toString();
        // The 4 pixels match the 2 that paint() leaves free on the left and on the right.
        const int width = qMax(1, m_list->viewport()->width() - 4);
        const QFontMetrics metrics(itemFont(option.font, item));
        const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                                Qt::TextWordWrap | Qt::TextWrapAnywhere, item);
        // An item never grows beyond the list: its end is cut off instead.
        const int height = qMin(text.height() + 6, qMax(m_list->viewport()->height(), 24));
        return {m_list->viewport()->width(), height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString item = index.data().toString();
        const QPalette &palette = option.palette;
        // The view uses one painter for all rows, so the font and pen set here must not reach the
        // next one.
        painter->save();
        painter->fillRect(option.rect, palette.button());
        qDrawShadePanel(painter, option.rect, palette, false, 1);
        const QFont font = itemFont(option.font, item);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::WindowText));
        drawWrapped(painter, option.rect.adjusted(2, 3, -2, 0), font, UpgradeList::shownText(item));
        painter->restore();
    }

private:
    // Wraps the whole text first, then draws line by line for as long as the following line fits
    // too. The first line is drawn even when the area is too low for it.
    static void drawWrapped(QPainter *painter, const QRect &area, const QFont &font,
                            const QString &text)
    {
        const QFontMetrics metrics(font);
        QTextLayout layout(text, font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(area.width());
        layout.endLayout();

        qreal y = area.top();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const bool last = i + 1 == layout.lineCount();
            // QRect::bottom() is one less than top plus height, hence the 1. With a top of 0, a
            // height of 40 and lines of 16, the first line sees 32 and is drawn whole; the second
            // sees 48 and becomes the last, with an ellipsis.
            const bool nextFits =
                !last && y + line.height() + layout.lineAt(i + 1).height() <= area.bottom() + 1;
            if (!last && !nextFits) {
                // Everything from this line on is put into one string, with line breaks turned
                // into blanks, so the ellipsis stands for all the text left out.
                const QString rest = text.mid(line.textStart());
                painter->drawText(
                    QPointF(area.left(), y + metrics.ascent()),
                    metrics.elidedText(rest.simplified(), Qt::ElideRight, area.width()));
                return;
            }
            line.draw(painter, QPointF(area.left(), y));
            y += line.height();
        }
    }

    QListWidget *m_list;
};

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text, because the version and date labels later show text received from the server,
    // which must not be read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString noServerText()
{
    return TranslateKey(QStringLiteral("QuibUpgrade.NoServer"),
                        QStringLiteral("Nincs beállítva frissítési kiszolgáló (UpgradeURL), "
                                       "ezért új verzió nem kereshető."));
}

} // namespace

TQuibUpgrade::TQuibUpgrade(QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // A further dialog leaves the registered one in place.
    if (!QuibUpgrade)
        QuibUpgrade = this;
    setObjectName(QStringLiteral("QuibUpgrade"));
    setWindowTitle(QStringLiteral("Quib Upgrade"));

    Label1 = label(this, "Label1",
                   QStringLiteral("A Quib legújabb verziója letölthető a készítő honlapjáról:"));
    Label1->setWordWrap(true);
    lblSite = label(this, "lblSite", QString());
    lblSite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *Label2 = label(this, "Label2", QStringLiteral("verzió:"));
    lblVersion = label(this, "lblVersion", QStringLiteral("0.0.0.0"));
    auto *Label3 = label(this, "Label3", QStringLiteral("dátum:"));
    lblDate = label(this, "lblDate", QStringLiteral("2001.01.01."));
    QFont bold = lblVersion->font();
    bold.setBold(true);
    lblVersion->setFont(bold);
    lblDate->setFont(bold);

    lbNews = new QListWidget(this);
    lbNews->setObjectName(QStringLiteral("lbNews"));
    QPalette palette = lbNews->palette();
    // Gives the space below the last item the colour of the item panels.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    lbNews->setPalette(palette);
    lbNews->setItemDelegate(new NewsDelegate(lbNews));
    // Rows differ in height with their wrapped text, so the view must ask the delegate for each
    // one.
    lbNews->setUniformItemSizes(false);
    // Lays the items out again when the list is resized, since a new width changes the wrapping
    // and thereby the heights.
    lbNews->setResizeMode(QListView::Adjust);
    lbNews->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbNews->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the row heights that
    // decide whether the bar is needed.
    lbNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Button1 = new QPushButton(QStringLiteral("Bezárás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TQuibUpgrade::Button1Click);
    Button2 = new QPushButton(QStringLiteral("Letöltés"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &TQuibUpgrade::Button2Click);

    auto *facts = new QGridLayout;
    facts->addWidget(Label2, 0, 0);
    facts->addWidget(lblVersion, 0, 1);
    facts->addWidget(Label3, 1, 0);
    facts->addWidget(lblDate, 1, 1);
    facts->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lblSite);
    layout->addLayout(facts);
    layout->addWidget(lbNews, 1);
    layout->addLayout(buttons);
    resize(380, 340);

    tmrUpgrade = new QTimer(this);
    tmrUpgrade->setObjectName(QStringLiteral("tmrUpgrade"));
    tmrUpgrade->setInterval(1000);
    connect(tmrUpgrade, &QTimer::timeout, this, &TQuibUpgrade::tmrUpgradeTimer);

    TranslateComponentTexts(this, false);
    tmrUpgrade->start();
}

TQuibUpgrade::~TQuibUpgrade()
{
    // Ended here, while the members that the reply's handlers write to still exist.
    if (m_reply)
        m_reply->abort();
    // Another instance may be the registered one, and its pointer must stay.
    if (QuibUpgrade == this)
        QuibUpgrade = nullptr;
}

// Returns the address under which the list and the download lie, or an empty one when the setting
// is blank, malformed, without a host or not http or https.
QUrl TQuibUpgrade::serverRoot()
{
    SettingsStore store;
    const QString text =
        store.ReadSetting(QStringLiteral("Common"), QStringLiteral("UpgradeURL"), QString())
            .trimmed();
    if (text.isEmpty())
        return {};
    QUrl root(text, QUrl::StrictMode);
    const QString scheme = root.scheme().toLower();
    if (!root.isValid() || root.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // resolved() replaces whatever follows the last slash. From a path "/quib" the list would be
    // sought at "/upgrade.dat"; from "/quib/" it is "/quib/upgrade.dat".
    if (!root.path().endsWith(u'/'))
        root.setPath(root.path() + u'/');
    return root;
}

QUrl TQuibUpgrade::listAddress(const QUrl &root)
{
    return root.resolved(QUrl(QStringLiteral("upgrade.dat")));
}

// Like listAddress, this needs a root whose path ends in a slash, as serverRoot() returns it.
QUrl TQuibUpgrade::downloadAddress(const QUrl &root)
{
    return root.resolved(QUrl(QStringLiteral("downloads/Quib.zip")));
}

// Starts a check and returns before the answer is there; checkFinished tells when it is over. A
// check still running is replaced, and being disconnected first, it emits no checkFinished of its
// own.
void TQuibUpgrade::CheckForUpgrade()
{
    if (m_reply) {
        QNetworkReply *old = m_reply;
        m_reply = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    const QUrl root = serverRoot();
    if (root.isEmpty()) {
        // Callers waiting for the signal get it without a server as well, here before the call
        // returns.
        Q_EMIT checkFinished();
        return;
    }
    if (!NMHTTP1)
        NMHTTP1 = new QNetworkAccessManager(this);
    // Without an options window, or with a blank field, the request goes out directly.
    const QString proxy = Options ? Options->edProxy->text().trimmed() : QString();
    if (!proxy.isEmpty())
        NMHTTP1->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, proxy, quint16(Options->portProxy->value())));
    else
        NMHTTP1->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(listAddress(root));
    request.setTransferTimeout(TransferTimeoutMs);
    // Follows redirects but refuses one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_body.clear();
    m_reply = NMHTTP1->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Data of a reply that is no longer the current one must not get into m_body.
        if (reply != m_reply)
            return;
        // One byte more than allowed is enough to see that the list is too long.
        m_body += reply->read(UpgradeList::MaxBytes + 1 - m_body.size());
        // Far too long for an update list: it is not one.
        if (m_body.size() > UpgradeList::MaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &TQuibUpgrade::replyFinished);
}

// Ends a check in every outcome: the list is used only after a complete answer with a 2xx status
// and an allowed size, and checkFinished follows in any case.
void TQuibUpgrade::replyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before the body is handled, so a check started from here on does not try to cancel
    // this finished reply.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Takes what came after the last readyRead, under the same limit.
        m_body += reply->read(UpgradeList::MaxBytes + 1 - m_body.size());
        if (m_body.size() <= UpgradeList::MaxBytes)
            NMHTTP1Success(m_body);
    }
    m_body.clear();
    Q_EMIT checkFinished();
}

void TQuibUpgrade::NMHTTP1Success(const QByteArray &body)
{
    const std::optional<UpgradeList::List> list = UpgradeList::parse(UpgradeList::decode(body));
    // A body that is no update list leaves the dialog's last contents as they were.
    if (!list)
        return;
    lblVersion->setText(list->version);
    lblDate->setText(list->date);
    lbNews->clear();
    lbNews->addItems(list->news);
    // The dialog is filled even when the version is not newer, but it does not open. Versions that
    // cannot be compared count as not newer.
    if (!UpgradeList::isNewer(TQuibInfo::ProgramVersionText(), list->version).value_or(false))
        return;
    if (isVisible()) {
        raise();
        return;
    }
    // Set before show(), because Qt does not apply a new modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

// Reads the address at each showing, so the label and the button follow a setting changed since
// the last one.
void TQuibUpgrade::showEvent(QShowEvent *event)
{
    // Without an update server there is nothing to download.
    const QUrl root = serverRoot();
    lblSite->setText(root.toDisplayString());
    Button2->setEnabled(!root.isEmpty());
    QDialog::showEvent(event);
}

void TQuibUpgrade::tmrUpgradeTimer()
{
    if (++m_ticks < CheckTicks)
        return;
    // Reset before the tests below, so when the program is offline the next try comes after
    // another full round, not a second later.
    m_ticks = 0;
    const bool online = QuibMain && QuibMain->INetDetector1 && QuibMain->INetDetector1->online();
    // Once the user has closed the dialog, timed checks end; the menu command calls
    // CheckForUpgrade directly and still works.
    if (!online || m_userClosed)
        return;
    tmrUpgrade->stop();
    CheckForUpgrade();
    tmrUpgrade->start();
}

void TQuibUpgrade::Button1Click()
{
    reject();
}

// Button1, the Escape key and the window's close button all come through here, so each of them
// ends the timed checks. accept() does not, so they go on after a download.
void TQuibUpgrade::reject()
{
    m_userClosed = true;
    QDialog::reject();
}

void TQuibUpgrade::Button2Click()
{
    const QUrl root = serverRoot();
    // The button is disabled without a server, but the setting may have changed while the dialog
    // was open.
    if (root.isEmpty())
        return;
    // Two browser windows are asked for, one for the archive and one for the site, so the download
    // does not take the place of the page.
    NewBrowserWindow()->NavigateTo(downloadAddress(root));
    NewBrowserWindow()->NavigateTo(root);
    accept();
}

// Creates the dialog if there is none yet, with the main window as its owner, and connects the
// menu command. Creating it also starts the timed checks.
void RegisterUpgradeCommands(TQuibMain *main)
{
    if (!QuibUpgrade)
        new TQuibUpgrade(main); // registers itself
    if (QAction *action = main->connectCommand(QStringLiteral("Quibupgradekeresse1")))
        QObject::connect(action, &QAction::triggered, main, [] {
            // Tested at each trigger, because the dialog may have been destroyed since the command
            // was connected.
            if (!QuibUpgrade)
                return;
            // Only the menu command tells the user that no server is set; a timed check ends
            // silently in that case.
            if (TQuibUpgrade::serverRoot().isEmpty())
                ShowMessageDialog(noServerText(), MsgDlgType::Information, mbOK);
            else
                QuibUpgrade->CheckForUpgrade();
        });
}
