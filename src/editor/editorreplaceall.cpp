/*
 * Replaces text in one or more open editors from a dialog with settings, progress bars and a log.
 * doReplace clears Stopped and picks one of three runs, which pass their editors through
 * replaceInEditor to ReplaceInDocument and end in finishRun. Stopped is the shared state: the runs
 * let events through so that doStop can set it, and the loops test it and leave. The same event
 * handling lets windows close in the middle of a run, so editors are held in QPointers and tested
 * again afterwards. Log rows live in m_log, and the items of lvlog point to them by index.
 */
#include "editorreplaceall.h"

#include "mdieditor.h"
#include "searchtarget.h"

#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/appdirs.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"
#include "shared/radiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TEditorReplaceAll> EditorReplaceAll;

namespace {

// Role under which column 0 of a log item keeps the index of its row in m_log, so that the row can
// still be found after the list was sorted.
constexpr int RowIndexRole = Qt::UserRole + 1;
// At most this many warnings are listed in the one box; the rest are counted.
constexpr qsizetype WarningsShown = 40;

} // namespace

// Builds the window in the idle state: Stopped starts as true, so the UpdateReplaceControls call
// near the end enables the settings and disables btnSTOP. The two pages are made without a parent
// because addTab hands them to the tab widget, which then owns them.
TEditorReplaceAll::TEditorReplaceAll(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("EditorReplaceAll"));
    setWindowTitle(QStringLiteral("Csere"));
    setMinimumHeight(372);
    setSizeGripEnabled(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("TabSheet1"));
    auto *logPage = new QWidget;
    logPage->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(settings, QStringLiteral("Beállítások"));
    PageControl1->addTab(logPage, QStringLiteral("Napló"));

    auto label = [settings](const char *name, const QString &text) {
        auto *l = new QLabel(text, settings);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [settings](const char *name) {
        auto *box = new QComboBox(settings);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        // Enter in the edit field must not add an item by itself: the runs fill the list through
        // AddToHistory.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(280);
        return box;
    };
    auto bar = [settings](const char *name) {
        auto *p = new QProgressBar(settings);
        p->setObjectName(QString::fromLatin1(name));
        p->setTextVisible(false);
        p->setMaximumHeight(14);
        p->setValue(0);
        return p;
    };
    auto check = [settings](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, settings);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    mit = combo("mit");
    mire = combo("mire");
    allnev = label("allnev", QStringLiteral("Állomány"));
    allnev->setAlignment(Qt::AlignCenter);
    // Window titles are shown here; as plain text, a title with angle brackets is not taken for
    // markup.
    allnev->setTextFormat(Qt::PlainText);
    pb = bar("pb");
    pb2 = bar("pb2");
    pb1 = bar("pb1");
    cbCase = check("cbCase", QStringLiteral("Kisbetű, nagybetű egyforma"));
    cbOrig = check("cbOrig", QStringLiteral("Eredeti betűméret megtart."));
    cbAsk = check("cbAsk", QStringLiteral("Kérdés a csere előtt"));
    cblog = check("cblog", QStringLiteral("Naplózás"));
    sep = new QLineEdit(QStringLiteral("|"), settings);
    sep->setObjectName(QStringLiteral("sep"));
    // One character at most, which is why separator() needs to look only at position 0.
    sep->setMaxLength(1);
    sep->setMaximumWidth(40);
    filename = new QLineEdit(settings);
    filename->setObjectName(QStringLiteral("filename"));
    filename->setReadOnly(true);
    btnLoad = new QToolButton(settings);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setText(QStringLiteral("..."));
    rgReplaceKind = new RadioGroup(settings);
    rgReplaceKind->setObjectName(QStringLiteral("rgReplaceKind"));
    rgReplaceKind->setTitle(QStringLiteral(" Csere típusa "));
    rgReplaceKind->setItems({QStringLiteral("Csere az aktuális dokumentumban"),
                             QStringLiteral("Csere minden dokumentumban"),
                             QStringLiteral("Csere állományból, minden dokumentumban")});
    // Index 0 is the current document, the case that the default branch of doReplace handles.
    rgReplaceKind->setItemIndex(0);

    auto *form = new QFormLayout;
    form->addRow(label("Label1", QStringLiteral("Mit:")), mit);
    form->addRow(label("Label2", QStringLiteral("Mire:")), mire);
    form->addRow(allnev);
    form->addRow(label("Label3", QStringLiteral("Sorok:")), pb);
    form->addRow(label("Label4", QStringLiteral("Cserelista:")), pb2);
    form->addRow(label("Label5", QStringLiteral("Ablakok:")), pb1);
    auto *checks = new QHBoxLayout;
    auto *checksLeft = new QVBoxLayout;
    checksLeft->addWidget(cbCase);
    checksLeft->addWidget(cbOrig);
    auto *checksRight = new QVBoxLayout;
    checksRight->addWidget(cbAsk);
    checksRight->addWidget(cblog);
    checks->addLayout(checksLeft);
    checks->addLayout(checksRight);
    form->addRow(checks);
    form->addRow(label("Label6", QStringLiteral("Elválasztó karakter:")), sep);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(filename);
    fileRow->addWidget(btnLoad);
    form->addRow(label("Label7", QStringLiteral("Állomány:")), fileRow);
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addLayout(form);
    settingsLayout->addWidget(rgReplaceKind);
    settingsLayout->addStretch();

    lvlog = new QTreeWidget(logPage);
    lvlog->setObjectName(QStringLiteral("lvlog"));
    lvlog->setRootIsDecorated(false);
    lvlog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvlog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvlog->setHeaderLabels({QStringLiteral("Állomány"), QStringLiteral("Sor"),
                            QStringLiteral("Eredeti"), QStringLiteral("Cserélt"),
                            QStringLiteral("Mit"), QStringLiteral("Mire")});
    lvlog->header()->setSectionsClickable(true);
    lvlog->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ments1 = PopupMenu1->addAction(QStringLiteral("Mentés"));
    Ments1->setObjectName(QStringLiteral("Ments1"));
    auto *logLayout = new QVBoxLayout(logPage);
    logLayout->addWidget(lvlog);

    btnReplace = new QPushButton(QStringLiteral("&Csere"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplace->setDefault(true);
    btnSTOP = new QPushButton(QStringLiteral("&Megállítás"), this);
    btnSTOP->setObjectName(QStringLiteral("btnSTOP"));
    CancelBtn = new QPushButton(QStringLiteral("&Bezárás"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnSTOP);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(btnReplace, &QPushButton::clicked, this, &TEditorReplaceAll::doReplace);
    connect(btnSTOP, &QPushButton::clicked, this, &TEditorReplaceAll::doStop);
    // close() goes through closeEvent, so the button obeys the same rule as the window frame: no
    // closing during a run.
    connect(CancelBtn, &QPushButton::clicked, this, &TEditorReplaceAll::close);
    connect(btnLoad, &QToolButton::clicked, this, &TEditorReplaceAll::doLoadReplaceFile);
    // A new separator changes how the list file splits into rules, so a chosen file that still
    // exists is checked again. While the field is empty, as between deleting one character and
    // typing the next, no check is made.
    connect(sep, &QLineEdit::textChanged, this, [this] {
        if (!sep->text().isEmpty() && !filename->text().isEmpty() &&
            QFileInfo::exists(filename->text()))
            checkReplaceList();
    });
    connect(lvlog->header(), &QHeaderView::sectionClicked, this,
            &TEditorReplaceAll::lvlogColumnClick);
    // For a scrolling view the position comes in viewport coordinates, so it is the viewport and
    // not lvlog itself that maps it to the screen.
    connect(lvlog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(lvlog->viewport()->mapToGlobal(pos)); });
    connect(Ments1, &QAction::triggered, this, &TEditorReplaceAll::Ments1Click);

    UpdateReplaceControls();
    // Comes after the widgets are built, since it works on the component tree as it finds it.
    TranslateComponentTexts(this, true);
}

// Gives a null QChar when the field is empty; the list run then treats each line as having no
// separator.
QChar TEditorReplaceAll::separator() const
{
    return sep->text().isEmpty() ? QChar() : sep->text().at(0);
}

void TEditorReplaceAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Stopped = true;
    UpdateReplaceControls();
}

// A run works with the widgets of this window and returns into its code after each round of
// events, so closing is refused until Stopped is true again.
void TEditorReplaceAll::closeEvent(QCloseEvent *event)
{
    if (!Stopped) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here and not as a close request, so the rule of closeEvent has to be kept a
// second time.
void TEditorReplaceAll::reject()
{
    if (Stopped)
        QDialog::reject();
}

// Makes the controls follow Stopped, so it has to be called after each change of that flag. cbAsk,
// cblog and the log page are left out and stay usable during a run.
void TEditorReplaceAll::UpdateReplaceControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{cbCase, cbOrig, btnLoad, sep, rgReplaceKind,
                                                       CancelBtn, btnReplace, mit, mire})
        w->setEnabled(Stopped);
    btnSTOP->setEnabled(!Stopped);
}

// Stopped is cleared before the run starts, because the runs call UpdateReplaceControls first and
// their loops would otherwise end at once. The test at the top keeps a second call, made while the
// first lets events through, from starting a nested run.
void TEditorReplaceAll::doReplace()
{
    if (!Stopped)
        return; // a run is in progress
    Stopped = false;
    switch (rgReplaceKind->itemIndex()) {
    case 1:
        ReplaceInAllDocuments();
        break;
    case 2:
        ReplaceFromListInAllDocuments();
        break;
    default:
        ReplaceInCurrentDocument();
        break;
    }
}

// Only raises the flag. The controls stay locked until the run has noticed it and finishRun
// unlocks them.
void TEditorReplaceAll::doStop()
{
    Stopped = true;
}

// Both halves are emptied together: an item left in lvlog would carry an index that no longer fits
// m_log.
void TEditorReplaceAll::clearLog()
{
    m_log.clear();
    lvlog->clear();
}

void TEditorReplaceAll::addLogRow(const ReplaceLogRow &row)
{
    auto *item = new QTreeWidgetItem(lvlog, row.fields());
    // The size before the append is the index the row is about to get: the first row stores 0, the
    // second 1.
    item->setData(0, RowIndexRole, int(m_log.size()));
    m_log.append(row);
}

// Collects the child windows that are editors and skips other kinds. A QPointer turns null when
// its editor is destroyed, so the list stays usable while windows close.
QList<QPointer<TmdiEditor>> TEditorReplaceAll::editorSnapshot() const
{
    QList<QPointer<TmdiEditor>> editors;
    if (!QuibMain)
        return editors;
    for (MdiChild *child : QuibMain->childWindows()) {
        if (auto *editor = qobject_cast<TmdiEditor *>(child))
            editors.append(editor);
    }
    return editors;
}

// Runs one find/replace pair over one document and moves the changed rows to the log afterwards.
// The caller passes a live editor and the lines of that editor's document. Once ReplaceInDocument
// has returned, only this window's own members and the local rows are used, so an editor closed in
// the meantime does no harm here.
void TEditorReplaceAll::replaceInEditor(TmdiEditor *editor, DocumentLines &lines,
                                        const QString &find, const QString &repl, bool fromList,
                                        bool stopCheck)
{
    QPointer<TmdiEditor> guard(editor);
    QTextDocument *doc = editor->re->document();
    const QString caption = editor->windowTitle();
    pb->setMaximum(doc->blockCount());
    const LineReplaceOptions options{cbCase->isChecked(), cbOrig->isChecked()};
    // Called with the line before and after the change; returning false keeps the line as it was.
    // cbAsk is read on each call, so unticking it during a run ends the questions from the next
    // match on. Any result other than mrNo counts as consent.
    auto confirm = [this](const QString &before, const QString &after) {
        if (!cbAsk->isChecked())
            return true;
        const QString text = MessageTable::instance().format(
            30, {QString(QStringLiteral("\n\r") + before + QStringLiteral("\n\r") + after)});
        return ShowMessageDialog(text, MsgDlgType::Confirmation, mbYes | mbNo) != mrNo;
    };
    QList<ReplaceLogRow> rows;
    // A list run steps through its rules, not its lines: only the rule bar
    // moves, and a rule over a long document costs no repaint per line.
    const std::function<bool(int)> afterLine = [&](int line) {
        pb->setValue(line);
        QApplication::processEvents();
        return Stopped || !guard;
    };
    // A null row list means that nothing is logged, and an empty function means no progress and no
    // stop inside the pass. cblog is read once per pass, so ticking it halfway counts from the
    // next pass.
    ReplaceInDocument(lines, find, repl, options, caption, confirm,
                      cblog->isChecked() ? &rows : nullptr, fromList,
                      stopCheck ? afterLine : std::function<bool(int)>());
    for (const ReplaceLogRow &row : rows)
        addLogRow(row);
    pb->setValue(0);
}

// The common end of the three runs, also when there was no editor or the list file could not be
// read. Stopped has to be set before UpdateReplaceControls, which reads it; without this call the
// window would stay locked and refuse to close.
void TEditorReplaceAll::finishRun()
{
    pb->setValue(0);
    allnev->setText(MessageTable::instance().text(362));
    Stopped = true;
    UpdateReplaceControls();
}

void TEditorReplaceAll::ReplaceInCurrentDocument()
{
    UpdateReplaceControls();
    clearLog();
    if (TmdiEditor *editor = ActiveSearchEditor()) {
        AddToHistory(mit, mit->currentText());
        AddToHistory(mire, mire->currentText());
        MinimizedWhileBusy minimized(editor);
        allnev->setText(editor->windowTitle());
        // The events handled next may close the editor or stop the run, hence the guard and the
        // second look at Stopped. The lines are read only after that, so they reflect the text as
        // the events left it.
        QPointer<TmdiEditor> guard(editor);
        QApplication::processEvents();
        const EditorBusyScope busy;
        if (guard && !Stopped) {
            DocumentLines lines(editor->re->document());
            replaceInEditor(editor, lines, mit->currentText(), mire->currentText(), false, true);
        }
        minimized.restore();
        allnev->setText(MessageTable::instance().text(362));
    }
    finishRun();
}

// Takes the editors of the snapshot one after the other with the same texts; mit and mire are
// disabled meanwhile, so reading them again for each editor gives the same pair.
void TEditorReplaceAll::ReplaceInAllDocuments()
{
    UpdateReplaceControls();
    clearLog();
    AddToHistory(mit, mit->currentText());
    AddToHistory(mire, mire->currentText());
    // The window list may change while the run lets events through: work on
    // the editors that were there when it started, skipping any that closed.
    const QList<QPointer<TmdiEditor>> editors = editorSnapshot();
    const EditorBusyScope busy;
    pb1->setMaximum(int(editors.size()));
    pb1->setValue(0);
    for (const QPointer<TmdiEditor> &editor : editors) {
        if (Stopped)
            break;
        // Counted before the test for a closed editor, so that the bar still reaches its maximum:
        // with three editors and the second one closed it shows 1, 2, 3.
        pb1->setValue(pb1->value() + 1);
        if (!editor)
            continue;
        {
            MinimizedWhileBusy minimized(editor);
            allnev->setText(editor->windowTitle());
            QApplication::processEvents();
            if (editor && !Stopped) {
                DocumentLines lines(editor->re->document());
                replaceInEditor(editor, lines, mit->currentText(), mire->currentText(), false,
                                true);
            }
        }
        // Sent after the inner block, when the lines object and the minimized state object are
        // gone, so a receiver may close or change windows. The editor is tested again because it
        // may have closed during the pass.
        if (editor)
            Q_EMIT documentDone(editor);
        QApplication::processEvents();
    }
    pb1->setValue(0);
    finishRun();
}

// Applies the rules in file order to one editor, then to the next. The file is read again at the
// start of each run, so edits made since it was chosen count. The passes run without a stop check,
// so a stop takes effect between two rules, not inside one.
void TEditorReplaceAll::ReplaceFromListInAllDocuments()
{
    UpdateReplaceControls();
    clearLog();
    QStringList rules;
    QString error;
    if (!ReadReplaceListLines(filename->text(), &rules, &error)) {
        ShowMessageDialog(filename->text() + QStringLiteral("\n") + error, MsgDlgType::Error, mbOK);
        // Stopped is already false at this point, so the early exit must go through finishRun as
        // well.
        finishRun();
        return;
    }
    const QChar separator = this->separator();
    const QList<QPointer<TmdiEditor>> editors = editorSnapshot();
    const EditorBusyScope busy;
    pb1->setMaximum(QuibMain ? int(QuibMain->childWindows().size()) : 0);
    pb1->setValue(0);
    pb2->setMaximum(int(rules.size()));
    for (const QPointer<TmdiEditor> &editor : editors) {
        if (!editor)
            continue;
        pb1->setValue(pb1->value() + 1);
        {
            MinimizedWhileBusy minimized(editor);
            allnev->setText(editor->windowTitle());
            QApplication::processEvents();
            pb2->setValue(0);
            // Read once for the whole list.
            DocumentLines lines(editor ? editor->re->document() : nullptr);
            for (const QString &line : std::as_const(rules)) {
                if (Stopped || !editor)
                    break;
                pb2->setValue(pb2->value() + 1);
                // With "|" as separator, the line "abc" shows "abc" in mire, while "a|b" shows the
                // replacement part of the split rule. Only the display differs: the pass itself
                // takes both texts from the rule.
                const ReplaceRule rule = SplitReplaceRule(line, separator);
                // A line without a separator shows its whole text in "Mire".
                const QString shownRepl =
                    separator.isNull() || !line.contains(separator) ? line : rule.replacement;
                mit->setEditText(rule.find);
                mire->setEditText(shownRepl);
                AddToHistory(mit, rule.find);
                AddToHistory(mire, shownRepl);
                // A rule without a search text is shown and counted on the bar, but no pass is
                // made for it.
                if (!rule.find.isEmpty())
                    replaceInEditor(editor, lines, rule.find, rule.replacement, true, false);
                // The chance for btnSTOP to be heard in a list run; the test at the top of the
                // loop then acts on it.
                QApplication::processEvents();
            }
        }
        if (editor)
            Q_EMIT documentDone(editor);
        QApplication::processEvents();
        if (Stopped)
            break;
    }
    pb1->setValue(0);
    pb2->setValue(0);
    finishRun();
}

// Opens at the present file, or in the data folder when none is chosen. Cancelling keeps the old
// choice. Setting the name triggers no check by itself, so it is called here.
void TEditorReplaceAll::doLoadReplaceFile()
{
    const QString name = FileDialogs::openFileName(
        this, QString(), filename->text().isEmpty() ? AppDirs::dataDir() : filename->text(),
        QStringLiteral("Minden állomány (*)"));
    if (name.isEmpty())
        return;
    filename->setText(name);
    checkReplaceList();
}

// Only checks: the lines read here serve to size the rule bar and are then dropped, as the run
// reads the file itself.
void TEditorReplaceAll::checkReplaceList()
{
    QStringList lines;
    ReplaceListWarningList warnings;
    QString error;
    if (!LoadReplaceList(filename->text(), separator(), &lines, &warnings, &error)) {
        ShowMessageDialog(filename->text() + QStringLiteral("\n") + error, MsgDlgType::Error, mbOK);
        return;
    }
    pb2->setMaximum(int(lines.size()));
    if (warnings.isEmpty())
        return;
    QStringList shown = warnings.stored.mid(0, WarningsShown);
    // The rest is counted from the total, not from the stored warnings: with 45 in total and 40
    // shown, the last line speaks of 5 more.
    if (warnings.total() > shown.size())
        shown.append(TranslateKey(QStringLiteral("EditorReplaceAll.MoreWarnings"),
                                  QStringLiteral("... és még %1 figyelmeztetés."))
                         .arg(warnings.total() - shown.size()));
    ShowMessageDialog(shown.join(QStringLiteral("\n")), MsgDlgType::Information, mbOK);
}

// Takes the items out, sorts the pointers and puts them back; between the two steps the local list
// alone holds them. The sort is stable, so sorting by one column and then by another keeps the
// first order among equal texts. m_log is not reordered.
void TEditorReplaceAll::lvlogColumnClick(int column)
{
    LogSortColumn = column;
    QList<QTreeWidgetItem *> items;
    while (lvlog->topLevelItemCount() > 0)
        items.append(lvlog->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [column](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return QString::compare(a->text(column), b->text(column), Qt::CaseInsensitive) < 0;
    });
    lvlog->addTopLevelItems(items);
}

void TEditorReplaceAll::Ments1Click()
{
    const QString name = FileDialogs::saveFileName(
        this, QString(), QDir(AppDirs::dataDir()).filePath(QStringLiteral("QuibReplace.log")),
        QStringLiteral("Napló (*.log *.csv);;Minden állomány (*)"));
    if (!name.isEmpty())
        saveLogTo(name);
}

// Sorting moves the items but not m_log, so each item's stored index leads back to its full row.
bool TEditorReplaceAll::saveLogTo(const QString &fileName)
{
    // The rows in the order the list shows them.
    QList<ReplaceLogRow> rows;
    for (int i = 0; i < lvlog->topLevelItemCount(); ++i)
        rows.append(m_log.value(lvlog->topLevelItem(i)->data(0, RowIndexRole).toInt()));
    QString error;
    if (!SaveReplaceLog(fileName, rows, &error)) {
        ShowMessageDialog(fileName + QStringLiteral("\n") + error, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}
