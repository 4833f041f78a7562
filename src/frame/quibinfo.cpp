#include "quibinfo.h"

#include "messagetable.h"
#include "translate.h"

#include "shared/messagedialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QSqlDatabase>
#include <QSysInfo>
#include <QTimer>
#include <QVersionNumber>

TQuibInfo *QuibInfo = nullptr;

namespace {

// The picture behind the labels: a deep blue gradient with the program's mark
// and name in the upper part, the lower part left calm for the texts.
class AboutPicture : public QWidget
{
public:
    explicit AboutPicture(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();

        QLinearGradient background(area.topLeft(), area.bottomRight());
        background.setColorAt(0.0, QColor(18, 46, 74));
        background.setColorAt(0.55, QColor(35, 80, 116));
        background.setColorAt(1.0, QColor(22, 58, 90));
        p.fillRect(area, background);

        QRadialGradient glow(QPointF(area.width() * 0.85, area.height() * 0.1), area.width() * 0.6);
        glow.setColorAt(0.0, QColor(120, 180, 230, 90));
        glow.setColorAt(1.0, QColor(120, 180, 230, 0));
        p.fillRect(area, glow);

        // The mark: a ring with a tail, the "Q" of the name.
        const QRectF ring(20, 16, 50, 50);
        QLinearGradient ringFill(ring.topLeft(), ring.bottomRight());
        ringFill.setColorAt(0.0, QColor(255, 196, 84));
        ringFill.setColorAt(1.0, QColor(232, 120, 40));
        p.setPen(QPen(QBrush(ringFill), 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(4, 4, -4, -4));
        p.drawLine(QPointF(ring.center().x() + 8, ring.center().y() + 8),
                   QPointF(ring.right() + 2, ring.bottom() + 2));

        QFont title(font());
        title.setPixelSize(40);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(245, 248, 252));
        p.drawText(QPointF(86, 56), QStringLiteral("Quib"));

        QFont subtitle(font());
        subtitle.setPixelSize(12);
        subtitle.setItalic(true);
        p.setFont(subtitle);
        p.setPen(QColor(175, 206, 231));
        p.drawText(QPointF(190, 56), QStringLiteral("by Orvalink"));

        QLinearGradient rule(QPointF(20, 0), QPointF(area.width() - 20, 0));
        rule.setColorAt(0.0, QColor(175, 206, 231, 200));
        rule.setColorAt(1.0, QColor(175, 206, 231, 0));
        p.setPen(QPen(QBrush(rule), 1));
        p.drawLine(QPointF(20, 78.5), QPointF(area.width() - 20, 78.5));
    }
};

QLabel *infoLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(240, 244, 250));
    label->setPalette(palette);
    return label;
}

QString lineBreak()
{
    return QStringLiteral("\n\r");
}

} // namespace

TQuibInfo::TQuibInfo(const QStringList &arguments, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    QuibInfo = this;
    setObjectName(QStringLiteral("QuibInfo"));
    // Borderless, but a window manager that frames it anyway shows the name.
    setWindowTitle(QStringLiteral("Quib by Orvalink"));
    setFixedSize(383, 200);

    auto *Image1 = new AboutPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Image1, 0, 0);

    auto *grid = new QGridLayout(Image1);
    grid->setContentsMargins(20, 86, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    const QString unknown = QStringLiteral("ismeretlen");
    auto addRow = [&](int row, const QString &captionName, const QString &caption,
                      const QString &valueName) {
        QLabel *captionLabel = infoLabel(Image1, captionName, caption);
        captionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(captionLabel, row, 0);
        QLabel *value = infoLabel(Image1, valueName, unknown);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1);
        return value;
    };
    lblVer = addRow(0, QStringLiteral("Label1"), QStringLiteral("Verziószám:"),
                    QStringLiteral("lblVer"));
    QFont bold = lblVer->font();
    bold.setBold(true);
    lblVer->setFont(bold);
    lblOpr = addRow(1, QStringLiteral("Label2"), QStringLiteral("Operációs rendszer:"),
                    QStringLiteral("lblOpr"));
    // The value lists the Qt SQL drivers, not one engine and its version.
    lblBDE = addRow(2, QStringLiteral("Label3"), QStringLiteral("Adatbázis-meghajtók (Qt SQL):"),
                    QStringLiteral("lblBDE"));
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    QLabel *credits =
        infoLabel(Image1, QStringLiteral("Label4"),
                  QStringLiteral("Quib™ by Orvalink® · Qt ") + QString::fromLatin1(qVersion()));
    QFont small = credits->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    credits->setFont(small);
    QPalette creditsPalette = credits->palette();
    creditsPalette.setColor(QPalette::WindowText, QColor(175, 206, 231));
    credits->setPalette(creditsPalette);
    credits->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(credits, 4, 0, 1, 2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TQuibInfo::Timer1Timer);

    TranslateComponentTexts(this, false);
    IsSplash = true;

    if (arguments.size() == 1 && arguments.first() == QLatin1String("/test"))
        ShowMessageDialog(OperatingSystemVersionText(), MsgDlgType::Information, mbOK);
}

TQuibInfo::~TQuibInfo()
{
    if (QuibInfo == this)
        QuibInfo = nullptr;
}

QString TQuibInfo::ProgramVersionText()
{
    return QCoreApplication::applicationVersion();
}

QString TQuibInfo::OperatingSystemText()
{
    QString text = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    if (!kernel.isEmpty())
        text += QStringLiteral("  ") + QSysInfo::kernelType() + QLatin1Char(' ') + kernel;
    return text;
}

QString TQuibInfo::DatabaseDriversText()
{
    const QStringList drivers = QSqlDatabase::drivers();
    if (drivers.isEmpty())
        return MessageTable::instance().text(364);
    return drivers.join(QStringLiteral(", "));
}

QString TQuibInfo::OperatingSystemVersionText()
{
    // Systems that Qt numbers itself (Windows, macOS) give their own version;
    // elsewhere the kernel's version stands for it.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    int major = os.majorVersion();
    int minor = os.minorVersion();
    int build = os.microVersion();
    if (major < 0) {
        const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
        major = kernel.majorVersion();
        minor = kernel.minorVersion();
        build = kernel.microVersion();
    }
    const QString platform =
        os.type() == QOperatingSystemVersion::Unknown ? QSysInfo::kernelType() : os.name();
    const QString servicePack =
        QString(QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion()).trimmed();
    return QStringLiteral("MajorVersion: ") + QString::number(qMax(major, 0)) + lineBreak() +
           QStringLiteral("MinorVersion: ") + QString::number(qMax(minor, 0)) + lineBreak() +
           QStringLiteral("PlatformID: ") + platform + lineBreak() +
           QStringLiteral("BuildVersion: ") + QString::number(qMax(build, 0)) + lineBreak() +
           QStringLiteral("CSDVersion: ") + servicePack;
}

void TQuibInfo::fillInformation()
{
    // Filled on the first showing, so creating the box at start-up reads
    // nothing from the system.
    if (m_filled)
        return;
    m_filled = true;
    lblOpr->setText(OperatingSystemText());
    lblBDE->setText(DatabaseDriversText());
    lblVer->setText(ProgramVersionText());
    // Longer texts take more lines: lay out before the box is painted.
    if (QLayout *rows = lblVer->parentWidget()->layout())
        rows->activate();
}

void TQuibInfo::showEvent(QShowEvent *event)
{
    fillInformation();
    const QScreen *where = parentWidget() ? parentWidget()->screen() : screen();
    if (where) {
        QRect box = frameGeometry();
        box.moveCenter(where->availableGeometry().center());
        move(box.topLeft());
    }
    QDialog::showEvent(event);
}

void TQuibInfo::StartSplashTimer()
{
    Timer1->start();
}

void TQuibInfo::Timer1Timer()
{
    // The timer's one task is ending the splash; it has no work after that.
    Timer1->stop();
    if (IsSplash)
        closeBox();
}

void TQuibInfo::Image1Click()
{
    if (!IsSplash)
        closeBox();
}

void TQuibInfo::showAbout()
{
    IsSplash = false;
    // A splash still up is shown anew, so that it becomes modal.
    if (isVisible())
        hide();
    exec();
}

void TQuibInfo::reject()
{
    // Escape: the splash stays for its time.
    if (!IsSplash)
        closeBox();
}

void TQuibInfo::closeEvent(QCloseEvent *event)
{
    // A close asked of the window itself (the window manager, the session
    // ending, the program quitting) ends the splash too. Quitting closes the
    // windows one by one and gives up at the first that stays, in no fixed
    // order: a splash that stayed would keep the program running.
    if (IsSplash) {
        closeBox();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void TQuibInfo::closeBox()
{
    QDialog::done(QDialog::Rejected);
}

void TQuibInfo::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TQuibInfo::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (rect().contains(event->position().toPoint()))
        Image1Click();
}
