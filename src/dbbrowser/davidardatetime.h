#pragma once

#include "platform/dbtypes.h"

#include <QDateTime>
#include <QDialog>
#include <QVariant>

class QCalendarWidget;
class QPushButton;
class QSpinBox;
class QWidget;

// "Dátum, idő megadása": a date on a calendar, a time in hours, minutes and
// seconds, or both, for a grid cell of a date, time or date and time column.
class TDAVidarDateTime : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarDateTime(QWidget *parent = nullptr);
    ~TDAVidarDateTime() override;

    // Whether the dialog has something to offer for the type.
    static bool handles(DbFieldType type);

    // Sets the panels up for the type and starts them at value (a date, time
    // or date and time, or text in ISO form), or at now when it is empty.
    void prepare(DbFieldType type, const QVariant &value, const QDateTime &now);
    // The value the dialog holds for the type: a QDate, a QTime (no
    // milliseconds) or a QDateTime.
    QVariant result() const;
    // prepare(), then shows the dialog; true with *value on OK.
    bool edit(DbFieldType type, QVariant *value);

    QWidget *pnlDatum = nullptr;
    QCalendarWidget *datum = nullptr;
    QWidget *pnlIdo = nullptr;
    QSpinBox *seOra = nullptr;
    QSpinBox *sePerc = nullptr;
    QSpinBox *seMperc = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    DbFieldType m_type = DbFieldType::DateTime;
};

// The one date and time dialog of the program (set by the first one made).
extern TDAVidarDateTime *DAVidarDateTime;
