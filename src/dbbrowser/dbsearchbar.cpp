#include "dbsearchbar.h"

#include "dbgrid.h"
#include "gridwindowmodel.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/messagedialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

void showSearchStatus(const QString &text)
{
    if (QuibMain)
        QuibMain->setStatusText(text);
}

QString searchText(int id, const QVariantList &args = {})
{
    return MessageTable::instance().format(id, args);
}

} // namespace

DbSearchBar::DbSearchBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSearch"));
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setToolTip(QStringLiteral("Keresés a kiválasztott oszlopban (Enter)"));
    edSearch->installEventFilter(this);
    auto *label = new QLabel(QStringLiteral("Keresés:"), this);
    label->setObjectName(QStringLiteral("lblSearch"));
    label->setBuddy(edSearch);
    cbCase = new QComboBox(this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbCase->addItems(
        {QStringLiteral("Kisb./nagyb. egyforma"), QStringLiteral("Kisb./nagyb. különböző")});
    cbCase->setCurrentIndex(0);
    cbPos = new QComboBox(this);
    cbPos->setObjectName(QStringLiteral("cbPos"));
    cbPos->addItems({QStringLiteral("Az elején"), QStringLiteral("Bárhol a szövegben")});
    cbPos->setCurrentIndex(0);
    btnSearchFilter = new QToolButton(this);
    btnSearchFilter->setObjectName(QStringLiteral("btnSearchFilter"));
    btnSearchFilter->setIcon(fullimage(ImgFind));
    btnSearchFilter->setCheckable(true);
    btnSearchFilter->setAutoRaise(true);
    btnSearchFilter->setFocusPolicy(Qt::NoFocus);
    btnSearchFilter->setToolTip(QStringLiteral("Filterezés a keresés eredményére"));
    connect(btnSearchFilter, &QToolButton::clicked, this, &DbSearchBar::btnSearchFilterClick);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(3);
    row->addWidget(label);
    row->addWidget(edSearch, 1);
    row->addWidget(cbCase);
    row->addWidget(cbPos);
    row->addWidget(btnSearchFilter);
}

void DbSearchBar::setGrid(DbGrid *grid)
{
    if (m_grid)
        m_grid->removeEventFilter(this);
    m_grid = grid;
    if (m_grid)
        m_grid->installEventFilter(this);
}

void DbSearchBar::reset()
{
    btnSearchFilter->setChecked(false);
    FSearchField.clear();
    m_searchColumn = -1;
    m_bookmarks.clear();
    m_bookmarkRows.clear();
}

bool DbSearchBar::isFilterOn() const
{
    return btnSearchFilter->isChecked();
}

qint64 DbSearchBar::allRows(QAbstractItemModel *model)
{
    if (auto *rows = qobject_cast<DbRowModel *>(model)) {
        if (!rows->isCountKnown()) {
            // The count runs in the background; the search waits for it.
            QEventLoop wait;
            QPointer<DbRowModel> guard(rows);
            connect(rows, &DbRowModel::rowCountKnown, &wait, &QEventLoop::quit);
            connect(rows, &DbRowModel::fetchFailed, &wait, &QEventLoop::quit);
            connect(rows, &QObject::destroyed, &wait, &QEventLoop::quit);
            if (!rows->isCountKnown())
                wait.exec(QEventLoop::ExcludeUserInputEvents);
            if (!guard || !rows->isCountKnown())
                return -1;
        }
        return rows->totalRows();
    }
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model->rowCount();
}

QString DbSearchBar::valueText(QAbstractItemModel *model, qint64 row, int column) const
{
    if (auto *rows = qobject_cast<DbRowModel *>(model))
        return rows->value(row, column).toString();
    return model->index(int(row), column).data(Qt::DisplayRole).toString();
}

void DbSearchBar::goToRow(QAbstractItemModel *model, qint64 row, int column)
{
    while (model->rowCount() <= row && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    m_grid->goToSourceRow(int(row), column);
}

bool DbSearchBar::isRowFiltered(qint64 row) const
{
    const int shown = m_grid->window()->fromSource(int(row));
    return shown >= 0 && m_grid->isRowHidden(shown);
}

bool DbSearchBar::edSearchKeyPress()
{
    if (m_searching || !m_grid)
        return false;
    QAbstractItemModel *model = m_grid->result();
    const int currentRow = m_grid->currentSourceRow();
    // Without a current cell (the filter read the rows again) the searched
    // column stays the one searched before.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column()
                                                        : qMax(0, m_searchColumn);
    if (!model || model->columnCount() == 0 || (currentRow < 0 && m_searchColumn < 0))
        return false;
    m_searching = true;
    QElapsedTimer started;
    started.start();
    const QString text = edSearch->text();
    const int caseMode = cbCase->currentIndex();
    const int position = cbPos->currentIndex();
    // The filter of a table follows the text too, so the search runs among
    // the records it leaves.
    if (isFilterOn() && qobject_cast<DbRowModel *>(model))
        applyFilter();
    else if (isFilterOn())
        hideRows(true);
    QPointer<DbSearchBar> self(this);
    QPointer<QAbstractItemModel> guard(model);
    const qint64 rows = allRows(model);
    std::optional<qint64> found;
    if (self && guard && rows > 0) {
        m_grid->setUpdatesEnabled(false);
        const qint64 from = qMin<qint64>(m_grid->currentSourceRow(), rows - 1);
        found = GridSearch::findNext(
            rows, from,
            [&](qint64 row) {
                if (isRowFiltered(row))
                    return false;
                return GridSearch::matches(valueText(model, row, column), text, caseMode, position);
            },
            [&] { return !self || !guard; });
        if (self && m_grid)
            m_grid->setUpdatesEnabled(true);
    }
    if (!self)
        return false;
    const QString elapsed = GridSearch::elapsedText(started.elapsed());
    if (found && guard) {
        goToRow(model, *found, column);
        showSearchStatus(searchText(420, {elapsed}));
    } else {
        showSearchStatus(searchText(419, {elapsed}));
        // The record the search started from stays the current one.
        if (guard && m_grid && currentRow >= 0 && m_grid->currentSourceRow() != currentRow)
            m_grid->goToSourceRow(currentRow, column);
        ShowMessageDialog(searchText(79), MsgDlgType::Error, mbOK);
    }
    m_searching = false;
    if (self) {
        edSearch->selectAll();
    }
    return found.has_value();
}

void DbSearchBar::btnSearchFilterClick()
{
    if (!m_grid || !m_grid->result()) {
        btnSearchFilter->setChecked(false);
        return;
    }
    QAbstractItemModel *model = m_grid->result();
    const QModelIndex current = m_grid->currentIndex();
    if (isFilterOn()) {
        m_searchColumn = current.isValid() ? current.column() : 0;
        FSearchField = model->headerData(m_searchColumn, Qt::Horizontal).toString();
        if (auto *rows = qobject_cast<DbRowModel *>(model)) {
            if (rows->fields().size() > m_searchColumn)
                FSearchField = rows->fields().at(m_searchColumn).name;
            if (!applyFilter())
                btnSearchFilter->setChecked(false);
            else if (rows->rowCount() > 0)
                m_grid->goToSourceRow(0, m_searchColumn);
        } else {
            hideRows(true);
        }
    } else {
        dropFilter();
    }
}

bool DbSearchBar::applyFilter()
{
    auto *rows = qobject_cast<DbRowModel *>(m_grid->result());
    if (!rows || FSearchField.isEmpty())
        return false;
    const SqlDialect dialect = rows->database() ? rows->database()->dialect() : SqlDialect::Generic;
    QVariantList params;
    const QString condition = GridSearch::filterCondition(
        SqlText::quoteIdentifier(FSearchField, dialect), edSearch->text(), cbCase->currentIndex(),
        cbPos->currentIndex(), dialect == SqlDialect::PostgreSQL, &params);
    if (rows->setBoundCondition(QStringLiteral("search"), condition, params))
        return true;
    const QString error = rows->errorString();
    showSearchStatus(searchText(0, {error}));
    rows->setBoundCondition(QStringLiteral("search"), QString(), {});
    return false;
}

void DbSearchBar::dropFilter()
{
    if (!m_grid)
        return;
    if (auto *rows = qobject_cast<DbRowModel *>(m_grid->result())) {
        if (!rows->boundCondition(QStringLiteral("search")).isEmpty())
            rows->setBoundCondition(QStringLiteral("search"), QString(), {});
    } else {
        hideRows(false);
    }
}

void DbSearchBar::hideRows(bool filterOn)
{
    QAbstractItemModel *model = m_grid ? m_grid->result() : nullptr;
    if (!model)
        return;
    const qint64 rows = filterOn ? allRows(model) : model->rowCount();
    const QString text = edSearch->text();
    for (int row = 0; row < rows; ++row) {
        const bool keep = !filterOn || m_searchColumn < 0 ||
                          GridSearch::matches(valueText(model, row, m_searchColumn), text,
                                              cbCase->currentIndex(), cbPos->currentIndex());
        const int shown = m_grid->window()->fromSource(row);
        if (shown >= 0)
            m_grid->setRowHidden(shown, !keep);
    }
}

QVariantList DbSearchBar::rowIdentity(QAbstractItemModel *model, qint64 row) const
{
    if (auto *rows = qobject_cast<DbRowModel *>(model)) {
        const QVariantList identity = rows->identity(row);
        if (!identity.isEmpty())
            return identity;
    }
    // A result without identity is known by its place.
    return {QVariant(row)};
}

int DbSearchBar::bookmarkDigit(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_3 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // With Shift held the layout gives another sign; the key's place on the
    // digit row still names it (X keycodes 12..18 are the keys 3..9).
    const quint32 code = event->nativeScanCode();
    if (code >= 12 && code <= 18)
        return int(code) - 9;
    return 0;
}

bool DbSearchBar::dbgKeyUp(QKeyEvent *event)
{
    if (!m_grid || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const int digit = bookmarkDigit(event);
    if (!digit)
        return false;
    QAbstractItemModel *model = m_grid->result();
    if (!model)
        return true;
    if (event->modifiers() & Qt::ShiftModifier) {
        const int current = m_grid->currentSourceRow();
        if (current >= 0 && m_bookmarks.store(digit, rowIdentity(model, current)))
            m_bookmarkRows.insert(digit, current);
        return true;
    }
    const std::optional<QVariantList> stored = m_bookmarks.recall(digit);
    if (!stored)
        return true;
    const int column = qMax(0, m_grid->currentIndex().column());
    const qint64 at = m_bookmarkRows.value(digit, -1);
    if (at >= 0 && rowIdentity(model, at) == *stored) {
        goToRow(model, at, column);
        return true;
    }
    // Rows came or went before it: looked for by its identity; gone, nothing happens.
    const qint64 rows = qobject_cast<DbRowModel *>(model) ? allRows(model) : model->rowCount();
    for (qint64 row = 0; row < rows; ++row) {
        if (rowIdentity(model, row) == *stored) {
            m_bookmarkRows.insert(digit, row);
            goToRow(model, row, column);
            break;
        }
    }
    return true;
}

bool DbSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == edSearch && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            edSearchKeyPress();
            return true;
        }
        if (watched == m_grid && dbgKeyUp(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
