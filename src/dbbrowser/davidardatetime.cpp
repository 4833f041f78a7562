/*
 * Lets the user pick a date, a time or both in one modal dialog whose panels are shown or hidden
 * to suit the type. edit() runs the whole exchange: prepare() lays out the panels and loads the
 * starting value, exec() waits for the user, and result() turns the widgets back into a QVariant.
 * The type given to prepare() is kept in m_type and decides what result() returns, so prepare()
 * has to come first. Stored values may be real date and time variants or text, and
 * storedDateTime() brings both to one QDateTime.
 */
#include "davidardatetime.h"

#include "dbformparts.h"

#include "frame/translate.h"
#include "shared/windowplacement.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TDAVidarDateTime *DAVidarDateTime = nullptr;

namespace {

constexpr int kDateTimeWidth = 260;
constexpr int kDateTimeButtonsHeight = 32;
constexpr int kDateTimeCalendarHeight = 162;
constexpr int kDateTimeTimeHeight = 50;

QSpinBox *dateTimeSpin(QWidget *parent, const char *name, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The spin box clamps to this range, so with maxima of 23, 59 and 59 the three values form a
    // valid QTime in result().
    box->setRange(0, maximum);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// A cell's value as a date and time; invalid when it is empty or unreadable.
QDateTime storedDateTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Typed values are taken as they are, with the half they lack filled in: a plain date gets
    // midnight, a plain time gets today's date. Other types go on to be read as text.
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate::currentDate(), value.toTime());
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // The formats are tried in turn, a later one only when those before it failed: date and time,
    // then a date alone, then a time alone. "07:08:09" thus ends as today at 07:08:09, and text
    // that fits none leaves dt invalid.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            dt = QDateTime(date, QTime(0, 0));
    }
    if (!dt.isValid()) {
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (time.isValid())
            dt = QDateTime(QDate::currentDate(), time);
    }
    return dt;
}

} // namespace

TDAVidarDateTime::TDAVidarDateTime(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    // The first dialog made takes the global pointer; a later one leaves it alone, and the
    // destructor clears it only for the dialog that holds it.
    if (!DAVidarDateTime)
        DAVidarDateTime = this;
    setObjectName(QStringLiteral("DAVidarDateTime"));
    setWindowTitle(QStringLiteral("Dátum, idő megadása"));
    setModal(true);

    pnlDatum = new QWidget(this);
    pnlDatum->setObjectName(QStringLiteral("pnlDatum"));
    datum = new QCalendarWidget(pnlDatum);
    datum->setObjectName(QStringLiteral("datum"));
    datum->setLocale(QLocale(QLocale::Hungarian, QLocale::Hungary));
    datum->setFirstDayOfWeek(Qt::Monday);
    datum->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    datum->setGridVisible(true);
    auto *dateLayout = new QVBoxLayout(pnlDatum);
    dateLayout->setContentsMargins(4, 4, 4, 0);
    dateLayout->addWidget(datum);
    pnlDatum->setFixedHeight(kDateTimeCalendarHeight);

    pnlIdo = new QWidget(this);
    pnlIdo->setObjectName(QStringLiteral("pnlIdo"));
    seOra = dateTimeSpin(pnlIdo, "seOra", 23);
    sePerc = dateTimeSpin(pnlIdo, "sePerc", 59);
    seMperc = dateTimeSpin(pnlIdo, "seMperc", 59);
    auto *timeLayout = new QGridLayout(pnlIdo);
    timeLayout->setContentsMargins(8, 2, 8, 2);
    timeLayout->setVerticalSpacing(1);
    timeLayout->addWidget(DbForm::label(pnlIdo, "Label1", "Óra", seOra), 0, 0);
    timeLayout->addWidget(DbForm::label(pnlIdo, "Label2", "Perc", sePerc), 0, 1);
    timeLayout->addWidget(DbForm::label(pnlIdo, "Label3", "Másodperc", seMperc), 0, 2);
    timeLayout->addWidget(seOra, 1, 0);
    timeLayout->addWidget(sePerc, 1, 1);
    timeLayout->addWidget(seMperc, 1, 2);
    pnlIdo->setFixedHeight(kDateTimeTimeHeight);

    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttonLayout = DbForm::buttonRow({btnOK, btnCancel});
    buttonLayout->setContentsMargins(8, 2, 8, 4);
    buttons->setLayout(buttonLayout);
    buttons->setFixedHeight(kDateTimeButtonsHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlDatum);
    layout->addWidget(pnlIdo);
    layout->addWidget(buttons);
    // Room for both panels and the buttons: 32 + 162 + 50 = 244 pixels. prepare() works the height
    // out again for each type.
    setFixedSize(kDateTimeWidth,
                 kDateTimeButtonsHeight + kDateTimeCalendarHeight + kDateTimeTimeHeight);

    TranslateComponentTexts(this, true);
    WindowPlacement::CentreOnParentAtFirstShow(this);
}

TDAVidarDateTime::~TDAVidarDateTime()
{
    if (DAVidarDateTime == this)
        DAVidarDateTime = nullptr;
}

bool TDAVidarDateTime::handles(DbFieldType type)
{
    return type == DbFieldType::Date || type == DbFieldType::Time || type == DbFieldType::DateTime;
}

void TDAVidarDateTime::prepare(DbFieldType type, const QVariant &value, const QDateTime &now)
{
    m_type = type;
    // Each panel is dropped only for the opposite type, so any type other than Date and Time shows
    // both.
    const bool date = type != DbFieldType::Time;
    const bool time = type != DbFieldType::Date;
    pnlDatum->setVisible(date);
    pnlIdo->setVisible(time);
    // The height follows the visible panels: 194 for a date, 82 for a time, 244 for both.
    setFixedSize(kDateTimeWidth, kDateTimeButtonsHeight + (date ? kDateTimeCalendarHeight : 0) +
                                     (time ? kDateTimeTimeHeight : 0));
    const QDateTime stored = storedDateTime(value);
    // An empty or unreadable value starts at now, so the widgets never keep what an earlier use
    // left in them.
    const QDateTime start = stored.isValid() ? stored : now;
    datum->setSelectedDate(start.date());
    datum->setCurrentPage(start.date().year(), start.date().month());
    seOra->setValue(start.time().hour());
    sePerc->setValue(start.time().minute());
    seMperc->setValue(start.time().second());
}

QVariant TDAVidarDateTime::result() const
{
    // Built from whole seconds, so a stored 12:34:56.789 comes back as 12:34:56 on OK.
    const QTime time(seOra->value(), sePerc->value(), seMperc->value());
    switch (m_type) {
    case DbFieldType::Date:
        return datum->selectedDate();
    case DbFieldType::Time:
        return time;
    default:
        return QDateTime(datum->selectedDate(), time);
    }
}

bool TDAVidarDateTime::edit(DbFieldType type, QVariant *value)
{
    prepare(type, *value, QDateTime::currentDateTime());
    // value is written only on OK; a cancelled dialog leaves the caller's variant untouched. The
    // pointer must not be null, as prepare() has already read through it.
    if (exec() != QDialog::Accepted)
        return false;
    *value = result();
    return true;
}
