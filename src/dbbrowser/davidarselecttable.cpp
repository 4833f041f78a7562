/*
 * Lets the user pick a table and one of its columns and gives them back as one dotted name.
 * setSource has to supply the tables and a function for the columns first; a change of table then
 * calls that function and refills the column combo. The column combo keeps the full entries with
 * type and length, so both the painting and chosenColumn cut them at the bars.
 */
#include "davidarselecttable.h"

#include "dbformparts.h"
#include "shared/drawnlist.h"

#include "frame/translate.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TDAVidarSelectTable *DAVidarSelectTable = nullptr;

TDAVidarSelectTable::TDAVidarSelectTable(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarSelectTable)
        DAVidarSelectTable = this;
    setObjectName(QStringLiteral("DAVidarSelectTable"));
    setWindowTitle(QStringLiteral("Tábla és oszlop kiválasztása"));
    setModal(true);

    // The returned painter holds the combo's pointer by value, so it stays usable after the
    // constructor ends. It reads the row's text at paint time, so refilling the combo needs no new
    // painter.
    auto textPainter = [](DrawnComboBox *combo) {
        return [combo](QPainter *painter, const QRect &rect, int row, bool selected) {
            DrawnList::fillItem(painter, rect, selected);
            painter->setPen(Qt::black);
            painter->drawText(rect.left() + 4, rect.top() + 2 + painter->fontMetrics().ascent(),
                              combo->itemText(row).section(QLatin1Char('|'), 0, 0));
        };
    };
    cbtables = new DrawnComboBox(this);
    cbtables->setObjectName(QStringLiteral("cbtables"));
    cbtables->setPainter(18, textPainter(cbtables));
    cbtables->setMaxVisibleItems(16);
    connect(cbtables, &QComboBox::currentIndexChanged, this, &TDAVidarSelectTable::cbtablesChange);
    cbcols = new DrawnComboBox(this);
    cbcols->setObjectName(QStringLiteral("cbcols"));
    // A column shows its name and, in grey, its type and length.
    cbcols->setPainter(18, [this](QPainter *painter, const QRect &rect, int row, bool selected) {
        DrawnList::fillItem(painter, rect, selected);
        const QStringList parts = cbcols->itemText(row).split(QLatin1Char('|'));
        const int baseline = rect.top() + 2 + painter->fontMetrics().ascent();
        painter->setPen(Qt::black);
        painter->drawText(rect.left() + 4, baseline, parts.value(0));
        if (parts.size() > 1) {
            painter->setPen(QColor(0x80, 0x80, 0x80));
            // The entry NAME|CHAR|30 is drawn as NAME and CHAR(30), while DAY|DATE|0 shows DATE
            // alone, since an empty or zero length is left out.
            QString type = parts.value(1);
            if (!parts.value(2).isEmpty() && parts.value(2) != QLatin1String("0"))
                type += QLatin1Char('(') + parts.value(2) + QLatin1Char(')');
            painter->drawText(rect.left() + rect.width() / 2, baseline, type);
        }
    });
    cbcols->setMaxVisibleItems(16);

    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto *form = new QFormLayout;
    form->addRow(DbForm::label(this, "Label1", "Tábla:", cbtables), cbtables);
    form->addRow(DbForm::label(this, "Label2", "Oszlop:", cbcols), cbcols);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    setFixedSize(360, 130);

    TranslateComponentTexts(this, true);
}

TDAVidarSelectTable::~TDAVidarSelectTable()
{
    if (DAVidarSelectTable == this)
        DAVidarSelectTable = nullptr;
}

void TDAVidarSelectTable::setSource(const QStringList &tables, ColumnEntries columns)
{
    m_columns = std::move(columns);
    QStringList sorted = tables;
    sorted.sort(Qt::CaseInsensitive);
    // Adding to the empty combo selects its first table; unblocked, that would fetch the columns
    // of a table nobody chose. As cbtablesChange does not run, cbcols is cleared here too.
    const QSignalBlocker blocker(cbtables);
    cbtables->clear();
    cbcols->clear();
    cbtables->addItems(sorted);
    cbtables->setCurrentIndex(-1);
}

void TDAVidarSelectTable::cbtablesChange()
{
    cbcols->clear();
    if (cbtables->currentIndex() < 0 || !m_columns)
        return;
    cbcols->addItems(m_columns(cbtables->currentText()));
    // A table without columns leaves -1, which makes chosenColumn return an empty string.
    cbcols->setCurrentIndex(cbcols->count() > 0 ? 0 : -1);
}

QString TDAVidarSelectTable::chosenColumn() const
{
    if (cbtables->currentIndex() < 0 || cbcols->currentIndex() < 0)
        return {};
    // CUSTOMER with the entry NAME|CHAR|30 gives CUSTOMER.NAME. An entry that starts with a bar
    // has no name and counts as no choice.
    const QString column = cbcols->currentText().section(QLatin1Char('|'), 0, 0);
    if (column.isEmpty())
        return {};
    return cbtables->currentText() + QLatin1Char('.') + column;
}

QString TDAVidarSelectTable::choose()
{
    if (exec() != QDialog::Accepted)
        return {};
    return chosenColumn();
}
