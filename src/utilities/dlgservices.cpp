/*
 * Shows a modal list of checkable rows and hands the same list back with the check states the user
 * chose. setEntries() turns entries into list items and entries() rebuilds them from those items,
 * so the widget itself holds the data and no second copy has to be kept in step. The caller fills
 * the list, runs the dialog and reads it afterwards; accepting or cancelling changes nothing in
 * the list, so the dialog result decides whether to use what entries() returns.
 */
#include "dlgservices.h"

#include "frame/translate.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Item data slot for the service name, because the visible text holds the display name instead.
constexpr int ServiceNameRole = Qt::UserRole;
}

TdlgServices::TdlgServices(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgServices"));
    setWindowTitle(QStringLiteral("Szervizek"));
    setModal(true);

    lvs = new QListWidget(this);
    lvs->setObjectName(QStringLiteral("lvs"));
    lvs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvs->setUniformItemSizes(true);

    btnOK = new QPushButton(QStringLiteral("Rendben"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(lvs, 1);
    column->addLayout(buttons);
    resize(360, 420);

    TranslateComponentTexts(this, true);
}

TdlgServices::~TdlgServices() = default;

void TdlgServices::setEntries(const QList<ServicePickerEntry> &entries)
{
    lvs->clear();
    for (const ServicePickerEntry &entry : entries) {
        // Passing lvs as parent appends the item and gives the list ownership, so clear() above
        // deletes the items of an earlier call.
        auto *item = new QListWidgetItem(entry.displayName, lvs);
        item->setData(ServiceNameRole, entry.serviceName);
        item->setToolTip(entry.serviceName);
        // The flags are replaced as a whole, so leaving out ItemIsEditable keeps the texts
        // read-only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
}

QList<ServicePickerEntry> TdlgServices::entries() const
{
    QList<ServicePickerEntry> result;
    result.reserve(lvs->count());
    for (int i = 0; i < lvs->count(); ++i) {
        const QListWidgetItem *item = lvs->item(i);
        ServicePickerEntry entry;
        entry.displayName = item->text();
        entry.serviceName = item->data(ServiceNameRole).toString();
        entry.checked = item->checkState() == Qt::Checked;
        result.append(entry);
    }
    return result;
}

void TdlgServices::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the window it belongs to.
    if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - rect().center());
}
