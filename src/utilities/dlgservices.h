#pragma once

#include "platform/servicemanager.h"

#include <QDialog>
#include <QList>

class QListWidget;
class QPushButton;

// "Szervizek": the services of the system with check boxes; the checked
// ones are the services the services panel watches.
class TdlgServices : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgServices(QWidget *parent = nullptr);
    ~TdlgServices() override;

    // Fills the list in the given order, checking the checked entries.
    void setEntries(const QList<ServicePickerEntry> &entries);
    // The entries with their check state as the user left them.
    QList<ServicePickerEntry> entries() const;

    QListWidget *lvs = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
