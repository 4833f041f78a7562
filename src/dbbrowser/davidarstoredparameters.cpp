/*
 * Shows the parameters of a stored procedure in a four-column grid. The constructor builds the
 * grid with its titles and one empty row, and fill then sets one row per parameter, writing name,
 * direction and type as read-only cells. The fourth column is left to whoever uses the dialog. The
 * first instance registers itself in a global pointer and clears it when destroyed.
 */
#include "davidarstoredparameters.h"

#include "dbformparts.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/windowplacement.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDAVidarStoredParameters *DAVidarStoredParameters = nullptr;

namespace {

constexpr int kParameterColumnWidths[] = {114, 80, 80, 132};
constexpr int kParameterRowHeight = 16;

} // namespace

TDAVidarStoredParameters::TDAVidarStoredParameters(QWidget *parent)
    : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarStoredParameters)
        DAVidarStoredParameters = this;
    setObjectName(QStringLiteral("DAVidarStoredParameters"));
    setWindowTitle(QStringLiteral("Tárolt elljárás paraméterei"));
    setModal(true);

    // The titles and one empty row.
    sg = new QTableWidget(1, 4, this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setHorizontalHeaderLabels({Message(355), Message(356), Message(357), Message(358)});
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font when that needs more than 16 pixels, so larger fonts are not
    // clipped: a font height of 20 gives rows of 22.
    sg->verticalHeader()->setDefaultSectionSize(
        qMax(kParameterRowHeight, fontMetrics().height() + 2));
    sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 4; ++c)
        sg->setColumnWidth(c, kParameterColumnWidths[c]);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setSelectionBehavior(QAbstractItemView::SelectItems);

    btnRun = DbForm::okButton(this, "btnRun");
    btnRun->setText(QStringLiteral("Futtatás"));
    btnCancel = DbForm::cancelButton(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sg, 1);
    layout->addLayout(DbForm::buttonRow({btnRun, btnCancel}));
    // The width is the sum of the four column widths plus the frame and 24 spare pixels; it must
    // be changed together with kParameterColumnWidths.
    resize(114 + 80 + 80 + 132 + 2 * sg->frameWidth() + 24, 220);

    TranslateComponentTexts(this, true);
    WindowPlacement::CentreOnParentAtFirstShow(this);
}

TDAVidarStoredParameters::~TDAVidarStoredParameters()
{
    if (DAVidarStoredParameters == this)
        DAVidarStoredParameters = nullptr;
}

QString TDAVidarStoredParameters::directionText(DbProcParam::Direction direction)
{
    switch (direction) {
    case DbProcParam::Input:
        return QStringLiteral("Input");
    case DbProcParam::Output:
        return QStringLiteral("Output");
    case DbProcParam::InputOutput:
        return QStringLiteral("I/O");
    case DbProcParam::Result:
        return Message(412);
    case DbProcParam::Unknown:
        break;
    }
    // Reached for Unknown and for a value outside the enumeration, so the column never stays blank
    // for a used row.
    return Message(368);
}

void TDAVidarStoredParameters::fill(const QList<DbProcParam> &params)
{
    // The value column keeps what it holds; the others are written afresh.
    sg->setRowCount(qMax<qsizetype>(1, params.size()));
    for (int row = 0; row < sg->rowCount(); ++row) {
        const bool used = row < params.size();
        const DbProcParam param = used ? params.at(row) : DbProcParam{};
        const QString texts[] = {used ? param.name : QString(),
                                 used ? directionText(param.direction) : QString(),
                                 used ? DbTypes::parameterTypeName(param.type) : QString()};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table owns the item and deletes the one it replaces, so repeated fills do not
            // pile up cells.
            sg->setItem(row, c, item);
        }
    }
}
