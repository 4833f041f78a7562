#pragma once

#include "platform/dbtypes.h"

#include <QDialog>
#include <QList>
#include <optional>

class QPushButton;
class QTableWidget;

// "Tárolt elljárás paraméterei": the parameters of one stored procedure with
// their direction and data type. Made once and kept for the whole run; the
// procedure is only described, never run.
class TDAVidarStoredParameters : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarStoredParameters(QWidget *parent = nullptr);
    ~TDAVidarStoredParameters() override;

    // The grid back at one empty row under the titles, then a row per
    // parameter (name, direction, type); the value column stays as it is.
    void fill(const QList<DbProcParam> &params);
    // The text the direction column shows.
    static QString directionText(DbProcParam::Direction direction);

    QTableWidget *sg = nullptr;
    QPushButton *btnRun = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The one parameter dialog of the program (set by the first one made).
extern TDAVidarStoredParameters *DAVidarStoredParameters;
