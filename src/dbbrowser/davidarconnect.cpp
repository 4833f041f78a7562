/*
 * Runs the modal dialog that opens a database through an alias or through a driver with its
 * parameters, and that also maintains aliases and exports the settings to an INI file. ShowConnect
 * must come first, because it sets the session and the caller's database pointer that the handlers
 * work on. Choosing an alias sets the driver and fills the parameter grid, and gridLines turns the
 * grid back into name=value lines for alias changes and driver connections. doConnect opens the
 * database through connectDatabase, which may replace the object behind the caller's pointer. A
 * failed attempt leaves the dialog open and its text in m_lastError, from which ShowConnect
 * derives its outcome.
 */
#include "davidarconnect.h"

#include "connectparams.h"
#include "dbformparts.h"
#include "dbimages.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/dbconfig.h"
#include "platform/dbdatabase.h"
#include "platform/dbengine.h"
#include "platform/dbsession.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"
#include "shared/stringutils.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TDAVidarConnect *DAVidarConnect = nullptr;

namespace {

const QString kBreak = QStringLiteral("\n\r\n\r");
const QString kStandard = QStringLiteral("STANDARD");
constexpr int kPanelWidth = 300;
constexpr int kTreeWidth = 190;

void errorBox(int id, const QString &detail)
{
    ShowMessageDialog(Message(id, {QString(kBreak + detail)}), MsgDlgType::Error, mbOK);
}

void infoBox(int id)
{
    ShowMessageDialog(Message(id), MsgDlgType::Information, mbOK);
}

QWidget *panel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setFixedWidth(kPanelWidth);
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    QPushButton *b = DbForm::button(parent, name, text);
    // Enter connects, whichever button has the focus.
    b->setAutoDefault(false);
    return b;
}

using DbForm::label;

bool allUpperCase(const QString &text)
{
    // A text without letters, even an empty one, also counts as upper case.
    return text == text.toUpper();
}

DbConfig &config()
{
    // Returns a reference to the engine's own configuration, so assigning a saved copy to it
    // undoes changes in place.
    return DbEngine::instance().config();
}

} // namespace

TDAVidarConnect::TDAVidarConnect(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarConnect)
        DAVidarConnect = this;
    setObjectName(QStringLiteral("DAVidarConnect"));
    setWindowTitle(QStringLiteral("Kapcsolódás"));
    setModal(true);

    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree sorts its nodes itself, so rebuildTree can insert them in any order.
    tv->setSortingEnabled(true);
    tv->sortByColumn(0, Qt::AscendingOrder);
    tv->setIconSize(QSize(16, 16));
    tv->setFixedWidth(kTreeWidth);
    // With its height hint ignored, the tree takes the height of the visible panels instead of
    // stretching the dialog.
    tv->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    connect(tv, &QTreeWidget::itemDoubleClicked, this, &TDAVidarConnect::tvDblClick);

    // pnl0: alias or driver.
    pnl0 = panel(this, "pnl0");
    cbAlias = new QComboBox(pnl0);
    cbAlias->setObjectName(QStringLiteral("cbAlias"));
    // The filter catches the right click on the combo, which clears the alias.
    cbAlias->installEventFilter(this);
    // activated fires only when the user chooses an item. Code that sets the index itself must
    // call cbAliasChange afterwards.
    connect(cbAlias, &QComboBox::activated, this, &TDAVidarConnect::cbAliasChange);
    cbDriver = new QComboBox(pnl0);
    cbDriver->setObjectName(QStringLiteral("cbDriver"));
    connect(cbDriver, &QComboBox::activated, this, &TDAVidarConnect::cbDriverChange);
    btnConnetParams = button(pnl0, "btnConnetParams", "Kapcsolódási &paraméterek >>");
    connect(btnConnetParams, &QPushButton::clicked, this, &TDAVidarConnect::btnConnetParamsClick);
    btnDeleteAlias = button(pnl0, "btnDeleteAlias", "Alias &törlése");
    connect(btnDeleteAlias, &QPushButton::clicked, this, &TDAVidarConnect::btnDeleteAliasClick);
    auto *grid0 = new QGridLayout(pnl0);
    grid0->addWidget(label(pnl0, "Label1", "&Alias:", cbAlias), 0, 0);
    grid0->addWidget(cbAlias, 0, 1, 1, 2);
    grid0->addWidget(label(pnl0, "Label2", "&Driver:", cbDriver), 1, 0);
    grid0->addWidget(cbDriver, 1, 1, 1, 2);
    grid0->addWidget(btnConnetParams, 2, 0, 1, 2);
    grid0->addWidget(btnDeleteAlias, 2, 2);
    grid0->setColumnStretch(1, 1);

    // pnl2: the parameter grid.
    pnl2 = panel(this, "pnl2");
    Params = new QTableWidget(pnl2);
    Params->setObjectName(QStringLiteral("Params"));
    Params->setColumnCount(2);
    Params->setColumnWidth(0, 140);
    Params->horizontalHeader()->setStretchLastSection(true);
    Params->verticalHeader()->setVisible(false);
    // Rows are at least 16 pixels high: a font height of 15 gives 19, one of 10 gives 16.
    Params->verticalHeader()->setDefaultSectionSize(qMax(16, fontMetrics().height() + 4));
    Params->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger starts editing, but only in the value column, because the name cells never get
    // the editable flag.
    Params->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Params->setFixedHeight(160);
    btnALiasCreate = button(pnl2, "btnALiasCreate", "BDE Alias &létrehozása >>");
    connect(btnALiasCreate, &QPushButton::clicked, this, &TDAVidarConnect::btnALiasCreateClick);
    Button1 = button(pnl2, "Button1", "INI-file készítése");
    connect(Button1, &QPushButton::clicked, this, &TDAVidarConnect::Button1Click);
    auto *grid2 = new QGridLayout(pnl2);
    grid2->addWidget(Params, 0, 0, 1, 2);
    grid2->addWidget(btnALiasCreate, 1, 0);
    grid2->addWidget(Button1, 1, 1);

    // pnl3: creating or changing an alias.
    pnl3 = panel(this, "pnl3");
    cbNewAlias = new QComboBox(pnl3);
    cbNewAlias->setObjectName(QStringLiteral("cbNewAlias"));
    cbNewAlias->setEditable(true);
    // A typed name stays out of the list until the alias exists and refillAliases reads it from
    // the session.
    cbNewAlias->setInsertPolicy(QComboBox::NoInsert);
    btnDoAliasCreate = button(pnl3, "btnDoAliasCreate", "Létre&hozás/módosítás");
    connect(btnDoAliasCreate, &QPushButton::clicked, this, &TDAVidarConnect::btnDoAliasCreateClick);
    auto *grid3 = new QGridLayout(pnl3);
    grid3->addWidget(label(pnl3, "Label3", "Alias &neve:", cbNewAlias), 0, 0);
    grid3->addWidget(cbNewAlias, 0, 1);
    grid3->addWidget(btnDoAliasCreate, 1, 1);
    grid3->setColumnStretch(1, 1);

    // pnl4: the login.
    pnl4 = panel(this, "pnl4");
    edUserName = new QLineEdit(pnl4);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = DbForm::passwordEdit(pnl4, "edPassword");
    auto *grid4 = new QGridLayout(pnl4);
    grid4->addWidget(label(pnl4, "Label4", "&Felhasználó:", edUserName), 0, 0);
    grid4->addWidget(edUserName, 0, 1);
    grid4->addWidget(label(pnl4, "Label5", "&Jelszó:", edPassword), 1, 0);
    grid4->addWidget(edPassword, 1, 1);
    grid4->setColumnStretch(1, 1);

    // pnl5: the buttons.
    pnl5 = panel(this, "pnl5");
    btnConnect = button(pnl5, "btnConnect", "&Kapcsolódás");
    btnConnect->setDefault(true);
    connect(btnConnect, &QPushButton::clicked, this, &TDAVidarConnect::doConnect);
    btnCancel = button(pnl5, "btnCancel", "&Mégsem");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *row5 = new QHBoxLayout(pnl5);
    row5->addStretch(1);
    row5->addWidget(btnConnect);
    row5->addWidget(btnCancel);

    auto *panels = new QVBoxLayout;
    panels->setSpacing(0);
    for (QWidget *p : {pnl0, pnl2, pnl3, pnl4, pnl5})
        panels->addWidget(p);
    panels->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tv);
    layout->addLayout(panels);
    // The dialog is as high as its visible panels.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    pnl2->hide();
    pnl3->hide();

    // An empty result means cancelled, and Button1Click stops on it. A name typed without a suffix
    // gets one, so "base" becomes "base.ini".
    iniFileDialog = [this] {
        QFileDialog dialog(this, QStringLiteral("INI-file készítése"), QDir::currentPath());
        FileDialogs::prepare(&dialog);
        dialog.setObjectName(QStringLiteral("sd"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        dialog.setNameFilters(
            {QStringLiteral("INI állományok (*.ini)"), QStringLiteral("Minden állomány (*)")});
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };

    TranslateComponentTexts(this, true);
}

TDAVidarConnect::~TDAVidarConnect()
{
    if (DAVidarConnect == this)
        DAVidarConnect = nullptr;
}

bool TDAVidarConnect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbAlias && event->type() == QEvent::ContextMenu) {
        cbAliasContextPopup();
        // Returning true ends the event here, so the combo does not handle the right click as
        // well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- the grid ------------------------------------------------------------------

void TDAVidarConnect::clearGrid()
{
    Params->clearContents();
    // The empty grid still has one blank row, which gives togglePanel a cell to focus. gridLines
    // skips it, since its name is empty.
    Params->setRowCount(1);
    Params->setHorizontalHeaderLabels({Message(351), Message(352)});
    for (int column = 0; column < 2; ++column) {
        auto *item = new QTableWidgetItem;
        item->setFlags(column == 0 ? Qt::ItemIsEnabled
                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        Params->setItem(0, column, item);
    }
}

void TDAVidarConnect::fillGrid(const QStringList &lines)
{
    Params->clearContents();
    // An empty list still gives one row: value(0) then returns an empty string, and the row comes
    // out blank as in clearGrid.
    Params->setRowCount(qMax(1, int(lines.size())));
    Params->setHorizontalHeaderLabels({Message(351), Message(352)});
    for (int row = 0; row < Params->rowCount(); ++row) {
        const QString line = lines.value(row);
        auto *name = new QTableWidgetItem(ConnectParams::name(line));
        name->setFlags(Qt::ItemIsEnabled);
        Params->setItem(row, 0, name);
        auto *value = new QTableWidgetItem(ConnectParams::value(line));
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        Params->setItem(row, 1, value);
    }
}

QStringList TDAVidarConnect::gridLines() const
{
    QStringList lines;
    for (int row = 0; row < Params->rowCount(); ++row) {
        const QTableWidgetItem *name = Params->item(row, 0);
        const QTableWidgetItem *value = Params->item(row, 1);
        // Rows without a name are dropped, while a name without a value is kept as "name=".
        if (!name || name->text().isEmpty())
            continue;
        lines << name->text() + QLatin1Char('=') + (value ? value->text() : QString());
    }
    return lines;
}

// --- showing -------------------------------------------------------------------

void TDAVidarConnect::refillAliases()
{
    const QStringList aliases = m_session->aliasNames();
    // Sorted without regard to case, so "alpha" comes before "Beta".
    QStringList sorted = aliases;
    sorted.sort(Qt::CaseInsensitive);
    cbAlias->clear();
    cbAlias->addItems(sorted);
    // Filling an empty combo selects its first item; the reset makes sure no alias appears chosen
    // that the user did not pick.
    cbAlias->setCurrentIndex(-1);
    cbNewAlias->clear();
    cbNewAlias->addItems(sorted);
    cbNewAlias->setCurrentIndex(-1);
    cbNewAlias->setEditText(QString());
}

void TDAVidarConnect::rebuildTree()
{
    tv->clear();
    // Maps each driver name to its node, so aliases of the same driver share one. The tree has
    // three levels, driver, alias and parameter, and tvDblClick depends on that depth. A driver
    // without aliases gets no node.
    QHash<QString, QTreeWidgetItem *> drivers;
    for (const QString &alias : m_session->aliasNames()) {
        const QString driver = m_session->aliasDriver(alias);
        QTreeWidgetItem *driverNode = drivers.value(driver);
        if (!driverNode) {
            // The name is tested first: a driver written all in capitals gets image 2 whatever its
            // parameters hold. Otherwise "ODBC DRIVER" in the parameters, in any case, gives image
            // 0, and the rest keep image 1.
            int image = 1;
            if (allUpperCase(driver))
                image = 2;
            else if (m_session->driverParams(driver)
                         .join(QLatin1Char('\n'))
                         .contains(QLatin1String("ODBC DRIVER"), Qt::CaseInsensitive))
                image = 0;
            driverNode = new QTreeWidgetItem(tv, {driver});
            driverNode->setIcon(0, DbImages::connectImage(image));
            drivers.insert(driver, driverNode);
        }
        auto *aliasNode = new QTreeWidgetItem(driverNode, {alias});
        aliasNode->setIcon(0, DbImages::connectImage(3));
        for (const QString &param : ConnectParams::shown(m_session->aliasParams(alias))) {
            auto *paramNode = new QTreeWidgetItem(aliasNode, {param});
            paramNode->setIcon(0, DbImages::connectImage(4));
        }
    }
}

void TDAVidarConnect::layoutPanels()
{
    // The size must be settled before centring, which uses the new width and height. With the
    // parent's centre at (500, 400) and a dialog of 520 by 300, the top left corner goes to (240,
    // 250). Without a parent the dialog is only resized.
    adjustSize();
    if (const QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = anchor->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TDAVidarConnect::Outcome TDAVidarConnect::ShowConnect(DbSession *session, DbDatabase **database,
                                                      QString *error)
{
    // A null session stands for the engine's default one. The database pointer's address must not
    // be null, as it is read and written through; the database it points to may be.
    m_session = session ? session : DbEngine::instance().defaultSession();
    m_database = database;
    // An error left from an earlier showing would turn a plain cancel into Failed.
    m_lastError.clear();

    cbAlias->setEnabled(true);
    cbDriver->setEnabled(true);
    // The same dialog can be shown again, so the grid, the login and the choices of the previous
    // showing are cleared.
    clearGrid();
    edUserName->clear();
    edPassword->clear();
    refillAliases();
    cbDriver->clear();
    cbDriver->addItems(m_session->driverNames());
    cbDriver->setCurrentIndex(-1);
    rebuildTree();

    // togglePanel takes a panel's state from the arrows in its button's caption, so the captions
    // are reset together with hiding the panels.
    btnConnetParams->setText(Message(353) + QStringLiteral(" >>"));
    btnALiasCreate->setText(Message(354) + QStringLiteral(" >>"));
    pnl2->hide();
    pnl3->hide();

    // Preselects what the caller's database uses, with an alias taking precedence over a driver.
    // If the alias no longer exists, nothing is selected and the driver stays free to choose.
    if (DbDatabase *db = *m_database) {
        if (!db->aliasName().isEmpty()) {
            cbAlias->setCurrentIndex(cbAlias->findText(db->aliasName(), Qt::MatchFixedString));
            cbAliasChange();
        } else if (!db->driverName().isEmpty()) {
            cbDriver->setCurrentIndex(cbDriver->findText(db->driverName(), Qt::MatchFixedString));
            // The grid shows the database's own parameters here, not the driver's defaults that
            // cbDriverChange would load.
            fillGrid(ConnectParams::shown(db->params()));
        }
    }
    layoutPanels();
    cbAlias->setFocus();
    // The dialog's result is not used, because the state of the database decides. Cancelling while
    // the caller's database is still open therefore gives Connected.
    exec();
    // The dialog object outlives this call, so the password must not stay in its field.
    edPassword->clear();
    const bool connected = *m_database && (*m_database)->isOpen();
    if (connected)
        return Outcome::Connected;
    // The error is that of the latest attempt, as a successful one clears it. The caller's error
    // text is written only for Failed.
    if (m_lastError.isEmpty())
        return Outcome::Cancelled;
    if (error)
        *error = m_lastError;
    return Outcome::Failed;
}

// --- handlers ------------------------------------------------------------------

void TDAVidarConnect::cbAliasChange()
{
    const QString alias = cbAlias->currentIndex() >= 0 ? cbAlias->currentText() : QString();
    // An alias fixes its driver, so the driver can be chosen only while no alias is. Clearing the
    // alias leaves the driver and the grid as they were, a starting point for a driver connection.
    cbDriver->setEnabled(alias.isEmpty());
    if (alias.isEmpty())
        return;
    cbDriver->setCurrentIndex(
        cbDriver->findText(m_session->aliasDriver(alias), Qt::MatchFixedString));
    fillGrid(ConnectParams::shown(m_session->aliasParams(alias)));
}

void TDAVidarConnect::cbAliasContextPopup()
{
    // Setting the index from code does not fire activated, so the handler is called by hand to
    // enable the driver combo again.
    cbAlias->setCurrentIndex(-1);
    cbAliasChange();
}

void TDAVidarConnect::cbDriverChange()
{
    // Replaces the whole grid, so values edited for the previous driver are lost.
    fillGrid(m_session->driverParams(cbDriver->currentText()));
}

void TDAVidarConnect::tvDblClick(QTreeWidgetItem *item)
{
    // Only the middle level holds aliases: a driver node has no parent, and a parameter node has a
    // grandparent.
    if (!item || !item->parent() || item->parent()->parent())
        return;
    cbAlias->setCurrentIndex(cbAlias->findText(item->text(0), Qt::MatchFixedString));
    cbAliasChange();
}

void TDAVidarConnect::togglePanel(QPushButton *toggle, QWidget *target, bool focusGrid)
{
    QString caption = toggle->text();
    // The caption itself is the state. ">>" means closed, so the panel opens and the arrows become
    // "<<"; the next click goes the other way. A caption without arrows would only ever close its
    // panel.
    const bool open = caption.contains(QLatin1String(">>"));
    target->setVisible(open);
    caption = open ? ReplaceAll(caption, QStringLiteral(">>"), QStringLiteral("<<"))
                   : ReplaceAll(caption, QStringLiteral("<<"), QStringLiteral(">>"));
    toggle->setText(caption);
    layoutPanels();
    if (open && focusGrid) {
        Params->setFocus();
        // currentRow is -1 while no cell is current, which becomes row 0. Column 1 is the one that
        // can be edited.
        Params->setCurrentCell(qMax(0, Params->currentRow()), 1);
    }
}

void TDAVidarConnect::btnConnetParamsClick()
{
    togglePanel(btnConnetParams, pnl2, true);
}

void TDAVidarConnect::btnALiasCreateClick()
{
    togglePanel(btnALiasCreate, pnl3, false);
}

void TDAVidarConnect::btnDoAliasCreateClick()
{
    const QString name = cbNewAlias->currentText().trimmed();
    // An alias change the file did not take is no change: the aliases stay
    // as the file has them.
    const DbConfig before = config();
    // Whether the name exists decides between creating and changing. Only a new alias needs a
    // driver; a change passes just the grid's lines and ignores the driver combo.
    if (!config().hasAlias(name)) {
        const QString driver = cbDriver->currentIndex() >= 0 ? cbDriver->currentText() : QString();
        // Nothing has been changed yet at this point, so there is nothing to restore.
        if (driver.isEmpty()) {
            ShowMessageDialog(Message(119), MsgDlgType::Error, mbOK);
            return;
        }
        // save runs only if the alias was added. When either step fails, the configuration in
        // memory goes back to the copy taken above.
        if (!config().addAlias(name, driver, gridLines()) || !config().save()) {
            // The text is read before the restore, because the assignment overwrites the object it
            // comes from.
            const QString error = config().errorString();
            config() = before;
            errorBox(118, error);
            return;
        }
        infoBox(117);
    } else {
        if (!config().modifyAlias(name, gridLines()) || !config().save()) {
            const QString error = config().errorString();
            config() = before;
            errorBox(116, error);
            return;
        }
        infoBox(115);
    }
    // Both the combos and the tree are read again from the session, which also drops the alias
    // selection.
    refillAliases();
    rebuildTree();
}

void TDAVidarConnect::btnDeleteAliasClick()
{
    const QString alias = cbAlias->currentIndex() >= 0 ? cbAlias->currentText() : QString();
    if (alias.isEmpty())
        return;
    // Only an explicit yes goes on; closing the question in another way keeps the alias.
    if (ShowMessageDialog(Message(120), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    // Kept for the case that the file cannot be saved: the alias is then put back in memory, so
    // memory and file still agree.
    const DbConfig before = config();
    if (!config().deleteAlias(alias) || !config().save()) {
        const QString error = config().errorString();
        config() = before;
        errorBox(122, error);
        return;
    }
    infoBox(121);
    refillAliases();
    rebuildTree();
    // refillAliases has cleared the selection, so this call enables the driver combo that the
    // deleted alias had locked.
    cbAliasChange();
}

void TDAVidarConnect::Button1Click()
{
    // A missing dialog function counts as a cancelled one.
    const QString fileName = iniFileDialog ? iniFileDialog() : QString();
    if (fileName.isEmpty())
        return;
    ConnectParams::IniExport data;
    data.created = QDateTime::currentDateTime();
    const QString alias = cbAlias->currentIndex() >= 0 ? cbAlias->currentText() : QString();
    // The alias goes into the export only with the user's consent, while the driver and the grid's
    // rows are passed on in any case.
    if (!alias.isEmpty() &&
        ShowMessageDialog(Message(123), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        data.aliasName = alias;
    data.driverName = cbDriver->currentText();
    // Takes the rows as they stand, including those without a name, which gridLines would leave
    // out.
    for (int row = 0; row < Params->rowCount(); ++row) {
        const QTableWidgetItem *name = Params->item(row, 0);
        const QTableWidgetItem *value = Params->item(row, 1);
        data.rows.append({name ? name->text() : QString(), value ? value->text() : QString()});
    }
    data.userName = edUserName->text();
    // The question about the login comes up only when a user name was entered. The password is
    // copied only after a yes, which withLogin records.
    if (!data.userName.isEmpty() &&
        ShowMessageDialog(Message(124), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
        data.withLogin = true;
        data.password = edPassword->text();
    }
    QString error;
    if (!ConnectParams::writeIni(fileName, data, &error))
        ShowMessageDialog(Message(0, {error}), MsgDlgType::Error, mbOK);
}

DbDatabase *TDAVidarConnect::databaseNamed(const QString &name)
{
    DbDatabase *current = *m_database;
    // Names are compared without regard to case, so a reconnect under the same name keeps the same
    // object and the caller's pointer stays valid.
    if (current && current->databaseName().compare(name, Qt::CaseInsensitive) == 0)
        return current;
    // The caller's pointer is cleared before the database is removed, so it never refers to a
    // removed one. If creating the new one fails, it stays null and the session holds the error.
    if (current) {
        *m_database = nullptr;
        m_session->removeDatabase(current);
    }
    DbDatabase *made = m_session->createDatabase(name);
    *m_database = made;
    return made;
}

bool TDAVidarConnect::connectDatabase(QString *error)
{
    DbDatabase *current = *m_database;
    // Closed before its settings change. A failed attempt therefore leaves the previous connection
    // closed.
    if (current && current->isOpen())
        current->close();
    const QString alias = cbAlias->currentIndex() >= 0 ? cbAlias->currentText() : QString();
    const QString user = edUserName->text();
    const QString password = edPassword->text();
    DbDatabase *db = nullptr;
    if (!alias.isEmpty()) {
        // This call may remove the current database from the session, so current must not be used
        // after it.
        db = databaseNamed(alias);
        if (!db) {
            *error = m_session->errorString();
            return false;
        }
        // Each branch clears the setting of the other, since ShowConnect tells the two kinds of
        // connection apart by a filled alias name.
        db->setDriverName(QString());
        db->setAliasName(alias);
        // Built from the alias's driver and the login alone; edits in the grid do not reach an
        // alias connection.
        db->setParams(ConnectParams::forAlias(m_session->aliasDriver(alias), user, password));
    } else {
        if (!cbDriver->isEnabled())
            return false;
        const QString driver = cbDriver->currentText();
        // The connection's name starts with its driver: a session file keeps
        // only the name and the parameters of such a connection.
        QString name = current ? current->databaseName() : QString();
        // A name that already belongs to the chosen driver is kept, so databaseNamed finds the
        // current object and reuses it. Another driver needs a new name, made with the names in
        // the session at hand to avoid a clash.
        if (ConnectParams::driverOfDatabaseName(name, m_session->driverNames()) != driver) {
            QStringList taken;
            for (const DbDatabase *other : m_session->databases())
                taken << other->databaseName();
            name = ConnectParams::databaseNameFor(driver, taken);
        }
        db = databaseNamed(name);
        if (!db) {
            *error = m_session->errorString();
            return false;
        }
        db->setAliasName(QString());
        db->setDriverName(driver);
        db->setParams(ConnectParams::forDriver(driver, gridLines(), user, password));
    }
    // Without a user name in the dialog, the database is left to ask for the login itself.
    db->setLoginPrompt(user.isEmpty());
    // The result is kept in a variable because the parameters have to be emptied after success and
    // failure alike.
    const bool ok = db->open();
    // The password stays in the open connection only.
    db->setParams(ConnectParams::emptied(db->params()));
    if (!ok)
        *error = db->errorString();
    return ok;
}

void TDAVidarConnect::doConnect()
{
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = connectDatabase(&error);
    // Restored before any message box appears, so the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (ok) {
        m_lastError.clear();
        // sender is null when the method is called directly, so only a click on the button closes
        // the dialog; a direct call just opens the database.
        if (sender() == btnConnect)
            accept();
        return;
    }
    // Kept in case the user gives up after this: ShowConnect then returns Failed with this text
    // instead of Cancelled. The dialog stays open for another try.
    m_lastError = error;
    errorBox(114, error);
}
