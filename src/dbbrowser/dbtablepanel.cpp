/*
 * Orders, filters and rereads the rows of the open table and tells the grid which columns to mark.
 * Opening a table first resets the panel as closing does; its index list is read later, when the
 * combo is opened. User actions go to m_rows, and once it accepts a new order or filter,
 * setupGridColumns rebuilds the marks. m_indexFields holds the last accepted order, to which a
 * refused one falls back. m_indexName is empty while no index is chosen, also after ordering by a
 * clicked column.
 */
#include "dbtablepanel.h"

#include "dbgrid.h"
#include "dbimages.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbrowmodel.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <functional>

namespace {

// A unique index's columns ($FFDFDF) and a primary one's ($DFDFFF).
const QColor kUniqueColor(0xDF, 0xDF, 0xFF);
// The dollar values above read blue, green, red, while QColor takes red first: $DFDFFF becomes
// 0xFF, 0xDF, 0xDF.
const QColor kPrimaryColor(0xFF, 0xDF, 0xDF);

// The key gets the panel's prefix, so "lblIndex" is looked up as "tblPanel.lblIndex". The built-in
// text is decoded as UTF-8 because it can hold accented letters.
QString panelText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("tblPanel.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

// Reads a setting straight from its check box, named by a member pointer; fallback counts while
// Options does not exist.
bool panelOption(QCheckBox *TOptions::*box, bool fallback)
{
    return Options ? (Options->*box)->isChecked() : fallback;
}

// The name serves twice, as the object name and as the translation key of the hint.
QToolButton *panelTool(QWidget *parent, const char *name, int image, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(fullimage(image));
    button->setAutoRaise(true);
    button->setToolTip(panelText(name, hint));
    return button;
}

// QComboBox has no signal that comes before its list opens, so the virtual showPopup is overridden
// to let the items be filled in time.
class IndexCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace

DbTablePanel::DbTablePanel(DbGrid *grid, DbRowModel *rows, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_rows(rows)
{
    setObjectName(QStringLiteral("tblPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    auto *indexLabel = new QLabel(panelText("lblIndex", "Index:"), this);
    indexLabel->setObjectName(QStringLiteral("lblIndex"));
    auto *indexes = new IndexCombo(this);
    // Filled when it is first opened: reading the indexes costs a query.
    indexes->beforePopup = [this] { cbindDropDown(); };
    cbind = indexes;
    cbind->setObjectName(QStringLiteral("cbind"));
    cbind->setMinimumWidth(120);
    cbind->setToolTip(panelText("cbind", "A tábla indexei"));
    indexLabel->setBuddy(cbind);
    // activated comes from a user's choice only, so the setCurrentIndex calls in this class do not
    // lead back into cbindChange.
    connect(cbind, &QComboBox::activated, this, &DbTablePanel::cbindChange);
    auto *filterLabel = new QLabel(panelText("lblFilter", "Szűrés:"), this);
    filterLabel->setObjectName(QStringLiteral("lblFilter"));
    tblFilter = new QLineEdit(this);
    tblFilter->setObjectName(QStringLiteral("tblFilter"));
    tblFilter->setToolTip(
        panelText("tblFilter", "Feltétel a tábla rekordjaira, például: AR > 1000"));
    filterLabel->setBuddy(tblFilter);
    connect(tblFilter, &QLineEdit::returnPressed, this, &DbTablePanel::doRefreshFilter);
    SpeedButton9 = panelTool(this, "SpeedButton9", ImgRefresh, "A szűrés érvényesítése");
    connect(SpeedButton9, &QToolButton::clicked, this, &DbTablePanel::doRefreshFilter);
    btnAutoRefresh = panelTool(this, "btnAutoRefresh", ImgUpdate,
                               "Automatikus frissítés: a tábla újraolvasása minden mentés után");
    btnAutoRefresh->setCheckable(true);
    connect(btnAutoRefresh, &QToolButton::clicked, this, &DbTablePanel::btnAutoRefreshClick);
    row->addWidget(indexLabel);
    row->addWidget(cbind);
    row->addSpacing(8);
    row->addWidget(filterLabel);
    row->addWidget(tblFilter, 1);
    row->addWidget(SpeedButton9);
    row->addWidget(btnAutoRefresh);
    connect(m_rows, &DbRowModel::editStateChanged, this, &DbTablePanel::rowsWritten);
    // Comes last because it clears and disables widgets that must exist by now; the panel stays
    // disabled until tableOpened.
    tableClosed();
}

void DbTablePanel::tableOpened()
{
    // Drops the filter text, indexes and order of the table before, so that none of them is
    // applied to the new one.
    tableClosed();
    setEnabled(true);
    if (DbDatabase *db = m_rows->database())
        m_tableFields = db->metadata().fields(m_rows->tableName());
    setupGridColumns();
}

void DbTablePanel::tableClosed()
{
    tblFilter->clear();
    cbind->clear();
    m_indexes.clear();
    // Without this the next table would keep an empty combo, since cbindDropDown reads the indexes
    // once per opened table.
    m_indexesRead = false;
    m_indexName.clear();
    m_indexFields.clear();
    m_tableFields.clear();
    btnAutoRefresh->setChecked(false);
    setEnabled(false);
}

void DbTablePanel::cbindDropDown()
{
    if (m_indexesRead || !m_rows->database())
        return;
    if (QuibMain)
        QuibMain->setStatusText(Message(414));
    if (log)
        log(Message(414));
    // Lets the status text be painted before the query blocks the window. User input is held back,
    // so no click or key is handled in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const DbMetadata metadata = m_rows->database()->metadata();
    m_indexes = metadata.indexes(m_rows->tableName());
    m_indexesRead = true;
    if (QuibMain)
        QuibMain->setStatusText(QString());
    // Clearing and filling move the combo's current index; its signals stay silent until the
    // function ends.
    const QSignalBlocker blocker(cbind);
    cbind->clear();
    for (const DbIndex &index : std::as_const(m_indexes))
        cbind->addItem(index.name);
    // Shows the chosen index again after the refill; findText gives -1 when none matches, which
    // leaves the combo without a choice.
    cbind->setCurrentIndex(cbind->findText(m_indexName));
}

void DbTablePanel::cbindChange()
{
    const int chosen = cbind->currentIndex();
    // An edit in progress must be finished before the order changes; when finishEdit refuses, the
    // order stays as it is.
    if (chosen < 0 || chosen >= m_indexes.size() || !m_grid->finishEdit())
        return;
    const DbIndex &index = m_indexes.at(chosen);
    QStringList order = index.fields;
    // In SQL, DESC belongs to a single column, so each field needs its own: A, B becomes A DESC, B
    // DESC.
    if (index.descending) {
        for (QString &field : order)
            field += QStringLiteral(" DESC");
    }
    // An expression index is turned away before setOrderBy is tried, so there is no error text to
    // show for it; the message is for an order the rows refused.
    if (index.expression || !m_rows->setOrderBy(order)) {
        if (!index.expression)
            ShowMessageDialog(Message(0, {m_rows->errorString()}), MsgDlgType::Error, mbOK);
        // An expression key cannot order the rows here; the old order stays.
        m_rows->setOrderBy(m_indexFields);
        cbind->setCurrentIndex(cbind->findText(m_indexName));
        return;
    }
    m_indexName = index.name;
    m_indexFields = order;
    setupGridColumns();
}

// Applies the text of tblFilter. False means that the panel is disabled, an edit is under way, or
// the rows could not be read with the filter.
bool DbTablePanel::doRefreshFilter()
{
    // Only while browsing: a filter read again would drop the edit.
    if (!isEnabled() || m_rows->isEditing())
        return false;
    const QString previous = m_rows->filter();
    const QString wanted = tblFilter->text().trimmed();
    // Pressing Enter twice on AR > 1000 sets the filter the first time and only rereads the rows
    // the second time. An empty text goes through setFilter even when no filter was set.
    if (wanted == previous && !previous.isEmpty())
        return m_rows->refresh();
    if (m_rows->setFilter(wanted)) {
        setupGridColumns();
        return true;
    }
    // The server's reason with it: the user must see what to mend.
    const QString reason = m_rows->errorString();
    const QString refused = Message(m_refusedFilterMessage);
    ShowMessageDialog(reason.isEmpty() ? refused : refused + QStringLiteral("\n\r\n\r") + reason,
                      MsgDlgType::Error, mbOK);
    // Puts the last working filter back. The reason was copied beforehand, as this call can change
    // the model's error text. The refused text stays in tblFilter for the user to correct.
    m_rows->setFilter(previous);
    setupGridColumns();
    return false;
}

void DbTablePanel::btnAutoRefreshClick()
{
    // The rows are read again at once, and after every write while it is on.
    if (m_grid->finishEdit())
        m_rows->refresh();
}

// Column counts in the order of m_rows->fields(). On refusal the earlier order is set again and
// the chosen index remains.
bool DbTablePanel::orderByColumn(int column)
{
    const QList<DbField> fields = m_rows->fields();
    if (column < 0 || column >= fields.size() || !m_grid->finishEdit())
        return false;
    const QStringList order{fields.at(column).name};
    if (!m_rows->setOrderBy(order)) {
        ShowMessageDialog(Message(0, {m_rows->errorString()}), MsgDlgType::Error, mbOK);
        m_rows->setOrderBy(m_indexFields);
        return false;
    }
    // The order no longer comes from an index, so the name and the combo's choice go; the column
    // is then marked in the general index colour.
    m_indexName.clear();
    cbind->setCurrentIndex(-1);
    m_indexFields = order;
    // The clicked column stays marked after the rows were read again.
    m_grid->setTitleColumn(column);
    setupGridColumns();
    return true;
}

// Builds the marks from nothing each time, so it has to run after a change of order, index or
// fields.
void DbTablePanel::setupGridColumns()
{
    DbGrid::Marks marks;
    const QList<DbField> fields = m_rows->fields();
    // Finds a column by an order entry: "AR DESC" loses its last five characters and matches a
    // field AR or ar. It gives -1 for a field the rows do not have.
    auto columnOf = [&fields](QString name) {
        if (name.endsWith(QLatin1String(" DESC")))
            name.chop(5);
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    if (panelOption(&TOptions::cbIndexColor, true)) {
        marks.indexColor = palette().color(QPalette::ToolTipBase);
        for (const DbIndex &index : std::as_const(m_indexes)) {
            if (index.name != m_indexName || m_indexName.isEmpty())
                continue;
            if (index.unique)
                marks.indexColor = kUniqueColor;
            // Tested after unique, so that a primary index that is also unique gets the primary
            // colour.
            if (index.primary)
                marks.indexColor = kPrimaryColor;
        }
        for (const QString &field : std::as_const(m_indexFields)) {
            const int column = columnOf(field);
            if (column >= 0)
                marks.indexColumns.insert(column);
        }
    }
    // The required flags come from the table's metadata read in tableOpened; columnOf turns each
    // field name into a column of the rows.
    if (panelOption(&TOptions::cbRequired, true)) {
        for (const DbField &field : std::as_const(m_tableFields)) {
            const int column = columnOf(field.name);
            if (field.required && column >= 0)
                marks.requiredColumns.insert(column);
        }
    }
    m_grid->setupColumns(marks);
}

// The signal also comes when an edit begins; isEditing keeps the refresh from running until the
// edit is over.
void DbTablePanel::rowsWritten()
{
    if (btnAutoRefresh->isChecked() && !m_rows->isEditing())
        m_rows->refresh();
}
