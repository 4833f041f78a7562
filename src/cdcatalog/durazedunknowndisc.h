#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Lemez ismeretlen": a disc whose serial the catalogue does not know is in
// a drive. The answers: archive it now (OK), do not archive it (Cancel), or
// it was archived already and its catalogue is picked (Ignore).
class TDURazedUnknownDisc : public QDialog
{
    Q_OBJECT

public:
    explicit TDURazedUnknownDisc(QWidget *parent = nullptr);

    // Asks about the disc with this serial; returns mrOk, mrCancel or
    // mrIgnore (closing the box counts as "Nem archiválom").
    static int ask(const QString &serial);

    void reject() override;

    QLabel *Label2 = nullptr;
    QPushButton *archiveButton = nullptr;
    QPushButton *skipButton = nullptr;
    QPushButton *pickButton = nullptr;
};
