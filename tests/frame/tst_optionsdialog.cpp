/*
 * Drives the settings dialog with clicks, key presses and a few direct slot calls, then compares
 * the widgets, the settings store and the main window's toolbar strip with what is expected. Each
 * test builds its own Frame after init() has reset the sandbox, so anything the dialog has to find
 * in the store is written before the Frame. Message boxes take answers queued beforehand, and
 * modal pickers are answered by zero-delay timers started before the click that opens them. The
 * toolbar tests look at the strip that the dialog edits directly, so changes are expected there
 * without a save.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/toolbarstrip.h"
#include "frame/translate.h"
#include "messageanswers.h"
#include "optionsfixture.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "platform/passwordhash.h"
#include "quibtest.h"
#include "shared/colorpanel.h"
#include "shared/pathdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace OptionsFixture;

namespace {
using Buttons = QList<ToolbarStrip::ToolbarButton>;

// The strip keeps the buttons of all toolbars in one flat list, so a toolbar's order is the order
// in which its entries occur there, whatever lies between them. With (0, a), (5, b), (0, c), tab 0
// gives a, c. A separator appears as ".".
QStringList tabNames(const ToolbarStrip *strip, int tab)
{
    QStringList names;
    for (const auto &b : strip->ToolbarButtons) {
        if (b.TabIndex == tab)
            names.append(b.Name);
    }
    return names;
}

// Gives the captions a user sees, top to bottom, while tabNames() gives the stored action names;
// comparing both shows that list and strip agree.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Searches every level of the tree for the exact text and takes the first hit if a caption occurs
// more than once. Null means no such node, which toolbarPageIsFilledWhenShown uses to prove that a
// menu is left out.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The dialog's buttons act on the tree's current item, so this stands for the user's click on a
// node. By default a failed check returns from this helper alone: the failure is recorded and the
// caller goes on with the earlier selection.
void selectNode(QTreeWidget *tree, const QString &text)
{
    QTreeWidgetItem *node = findNode(tree, text);
    QVERIFY2(node, qPrintable(text));
    tree->setCurrentItem(node);
}
} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT

private:
    // A main window and its settings dialog, shown.
    struct Frame
    {
        // Members are built in this order and destroyed in reverse: the answers are ready before
        // the main window is constructed and last until it is gone, and the dialog, which takes
        // the address of main, goes before it.
        MessageAnswers answers;
        TQuibMain main;
        TOptions options{&main};
        // Index of the emptied toolbar. A strip without any tabs would leave -1 here, which
        // addingCommands rules out first.
        int tab = -1;

        Frame()
        {
            // The last toolbar ("Böngészô") is emptied to work on.
            ToolbarStrip *strip = main.pbMenu;
            tab = int(strip->ToolbarTabs.size()) - 1;
            strip->ToolbarButtons.removeIf([this](const auto &b) { return b.TabIndex == tab; });
            // Shown only after the strip is emptied, because the toolbar page is built from the
            // strip on showing.
            options.show();
        }
        // Goes through the combo box so that the dialog itself fills the button list, as when a
        // user picks a toolbar. Setting the index that is already current emits no change and so
        // refills nothing.
        void chooseTab(int index) { options.cbTB->setCurrentIndex(index); }
    };

private Q_SLOTS:
    // Runs before each test and before each data row. The tag file is written after the reset so
    // that it ends up in the fresh sandbox, and the global HTMLTags is cleared so that nothing
    // loaded by an earlier test is carried over.
    void init()
    {
        QuibTest::resetSandbox();
        writeFile(AppDirs::dataDir() + QStringLiteral("/htmltags.zel"),
                  tagRecord("Bekezdés", "P", true));
        HTMLTags.reset();
    }

    void everyControlIsOnItsPage()
    {
        Frame f;
        // 484 x 437, or wider where the fonts need it to show all five tabs whole.
        QCOMPARE(f.options.height(), 437);
        // If the layout needs 510 pixels, 510 is expected; if it needs 450, the width stays 484.
        QCOMPARE(f.options.width(), std::max(484, f.options.minimumSizeHint().width()));
        // A tab bar narrower than its size hint would have to scroll or shorten its captions.
        QVERIFY(f.options.pc->tabBar()->width() >= f.options.pc->tabBar()->sizeHint().width());
        QCOMPARE(f.options.windowTitle(), QStringLiteral("Beállítások"));
        const QStringList pages = {"tsQuib", "tsDAVidar", "tsDURazed", "tsmdiNWS", "TabSheet1"};
        QCOMPARE(f.options.pc->count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.options.pc->widget(i)->objectName(), pages[i]);
        QCOMPARE(f.options.pc->tabText(0), QStringLiteral("Általános beállítások"));
        QCOMPARE(f.options.pc->tabText(3), QStringLiteral("Hírcsoportok"));
        QCOMPARE(f.options.pc->tabText(4), QStringLiteral("Eszközsávok"));

        // Climbs from the widget through its parents to the first one that bears a page's name, so
        // nesting in group or scroll boxes doesn't matter. The result is empty for a widget that
        // lies on no page.
        auto pageOf = [&](QWidget *w) -> QString {
            for (QWidget *p = w; p; p = p->parentWidget()) {
                if (pages.contains(p->objectName()))
                    return p->objectName();
            }
            return {};
        };
        for (const SettingDef &def : settingsTable()) {
            QWidget *w = f.options.control(def);
            QVERIFY2(w, def.control);
            const QString page = pageOf(w);
            QVERIFY2(!page.isEmpty(), def.control);
            // isVisibleTo() asks whether the control would show if its page did, so controls on
            // pages that aren't current pass too, and one that is hidden itself fails.
            QVERIFY2(w->isVisibleTo(f.options.findChild<QWidget *>(page)), def.control);
        }
        // The loop above accepts any page; these lines pin down which one it has to be.
        QCOMPARE(pageOf(f.options.cbMDLOV), QStringLiteral("tsDAVidar"));
        QCOMPARE(pageOf(f.options.edLock2), QStringLiteral("tsQuib"));
        QCOMPARE(pageOf(f.options.edLock1), QStringLiteral("tsQuib"));
        QCOMPARE(pageOf(f.options.pnlTrans), QStringLiteral("tsDAVidar"));
        QCOMPARE(pageOf(f.options.edNwsAlias), QStringLiteral("tsmdiNWS"));
        QCOMPARE(pageOf(f.options.enCDListener), QStringLiteral("tsDURazed"));
        QCOMPARE(pageOf(f.options.tvMENUS), QStringLiteral("TabSheet1"));
        // The general page scrolls.
        QVERIFY(f.options.ScrollBox1->isAncestorOf(f.options.ProcGraf));

        // The check boxes read as the program names them.
        QCOMPARE(f.options.cbOneInstance->text(),
                 QStringLiteral("A Quib futtatása egy példányban"));
        QCOMPARE(f.options.cbSelectCols->text(), QStringLiteral("Oszlopok a select mondatba"));
        QCOMPARE(f.options.btnSave->text(), QStringLiteral("Mentés"));
        QVERIFY(f.options.btnSave->isDefault());
        QVERIFY(!f.options.btnImport->isEnabled());
        // text() returns the ampersand as well, so the shortcut letter is part of the comparison.
        QCOMPARE(f.options.Button3->text(), QStringLiteral("El&választó"));
    }

    void spinEditsTakeOnlyArrowsExceptPorts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("typing");
        QTest::newRow("refresh") << "seCPU" << false;
        QTest::newRow("wait") << "seWaitWindow" << false;
        QTest::newRow("port") << "sePORT" << true;
        QTest::newRow("proxy port") << "portProxy" << true;
        QTest::newRow("font size") << "semdiNWSFontSize" << true;
    }

    // Types 12 over the old value and looks whether the value changed, then presses the Up arrow,
    // which has to work in both kinds of box.
    void spinEditsTakeOnlyArrowsExceptPorts()
    {
        QFETCH(QString, name);
        QFETCH(bool, typing);
        Frame f;
        auto *spin = f.options.findChild<QSpinBox *>(name);
        QVERIFY(spin);
        // The box's own page is brought up first: setFocus() on a widget of a hidden page takes
        // effect only once that page is shown. The news font size is the one row that isn't on
        // tsQuib.
        f.options.pc->setCurrentWidget(f.options.findChild<QWidget *>(
            name == QLatin1String("semdiNWSFontSize") ? "tsmdiNWS" : "tsQuib"));
        const int before = spin->value();
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("12"));
        // Turns the typed text into the value at once, so the comparison doesn't depend on when
        // the box would do so by itself.
        spin->interpretText();
        // The rows that allow typing need a starting value other than 12, or an accepted entry
        // would look like a refused one.
        QCOMPARE(spin->value() != before, typing);
        // The arrows always work.
        const int now = spin->value();
        QTest::keyClick(spin, Qt::Key_Up);
        // At its maximum the box can't go higher, so an unchanged value passes there.
        QVERIFY(spin->value() > now || now == spin->maximum());
    }

    // A setting on page 2 is changed together with a bad password pair on page 0. The refused save
    // must leave both unwritten, which shows that the passwords are compared before anything is
    // stored; the second half corrects the pair and saves the same dialog.
    void passwordsThatDifferKeepTheDialogOpen()
    {
        Frame f;
        // Kept as an optional, so that a missing entry has to stay missing and isn't mistaken for
        // an empty one.
        const std::optional<QString> stored0 = stored("DAVidar", "Thread");
        // Starts away from the password page, so that ending on page 0 proves the dialog went
        // there by itself.
        f.options.pc->setCurrentIndex(2);
        f.options.cbThread->setChecked(true);
        f.options.edLock1->setText(QStringLiteral("titok"));
        f.options.edLock2->setText(QStringLiteral("titko"));
        f.answers.clear();
        f.answers.press(QStringLiteral("OK"));
        QTest::mouseClick(f.options.btnSave, Qt::LeftButton);

        QCOMPARE(f.answers.count(), 1);
        QCOMPARE(f.answers.last().text,
                 QStringLiteral("A megadott billentyűzár jelszavak nem azonosak!"));
        QCOMPARE(f.answers.last().names, QStringList({"OK"}));
        QVERIFY(f.options.isVisible());
        // 0 is the result of a dialog that hasn't been finished; accepting would make it 1.
        QCOMPARE(f.options.result(), 0);
        QCOMPARE(f.options.pc->currentIndex(), 0);
        QCOMPARE(stored("DAVidar", "Thread"), stored0);
        QCOMPARE(*stored("Common", "LockPsw"), QString());
        // The edits keep what was typed, to be corrected.
        QCOMPARE(f.options.edLock2->text(), QStringLiteral("titko"));

        f.options.edLock2->setText(QStringLiteral("titok"));
        QTest::mouseClick(f.options.btnSave, Qt::LeftButton);
        // Still the one message from the first attempt: a matching pair is saved without a word.
        QCOMPARE(f.answers.count(), 1);
        QVERIFY(!f.options.isVisible());
        QCOMPARE(f.options.result(), int(QDialog::Accepted));
        // A ticked box is stored as -1, not as 1.
        QCOMPARE(*stored("DAVidar", "Thread"), QStringLiteral("-1"));
        QVERIFY(!stored("Common", "LockPsw")->isEmpty());
    }

    void storedLockPasswordCanBeKeptRemovedOrReplaced_data()
    {
        QTest::addColumn<QString>("first");  // what is typed over the placeholder;
        QTest::addColumn<QString>("second"); // "-" leaves the edit, "" empties it
        QTest::addColumn<QString>("lock");   // the password afterwards, "" for none
        QTest::newRow("left alone") << "-"
                                    << "-"
                                    << "régi";
        QTest::newRow("both emptied") << ""
                                      << ""
                                      << "";
        QTest::newRow("new pair") << "masik"
                                  << "masik"
                                  << "masik";
        // Emptying one edit while the other keeps the placeholder counts as a mismatch, so the
        // save is refused and the old password stays in force.
        QTest::newRow("only one emptied") << ""
                                          << "-"
                                          << "régi";
    }

    void storedLockPasswordCanBeKeptRemovedOrReplaced()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, lock);
        // Stored before the Frame exists, because the dialog decides from the store whether its
        // edits show the placeholder. Only the hash is kept, so the password itself can't be put
        // back into them.
        store(QStringLiteral("Common"), QStringLiteral("LockPsw"),
              PasswordHash::make(QStringLiteral("régi")));
        Frame f;
        const QString placeholder = TOptions::storedPasswordPlaceholder();
        QCOMPARE(f.options.edLock1->text(), placeholder);
        QCOMPARE(f.options.edLock2->text(), placeholder);
        QVERIFY(!f.options.edLock1->displayText().contains(QStringLiteral("régi")));

        // As a user does: select what the edit holds and type over it.
        const auto retype = [](QLineEdit *edit, const QString &text) {
            // Leaves the edit without focus or key press, so that the placeholder reaches the save
            // exactly as the dialog put it there.
            if (text == QLatin1String("-"))
                return;
            edit->setFocus();
            edit->selectAll();
            // Needed for the rows that empty an edit: keyClicks() with an empty text sends no key
            // at all. Keys are used instead of setText() so that the edit's own handling of the
            // placeholder is exercised.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
            QCOMPARE(edit->text(), text);
        };
        retype(f.options.edLock1, first);
        retype(f.options.edLock2, second);
        f.answers.clear();
        f.answers.press(QStringLiteral("OK"));
        QTest::mouseClick(f.options.btnSave, Qt::LeftButton);

        // Both edits start with the same placeholder, so comparing the two instructions is enough:
        // "-" with "-" leaves them equal, "" with "-" makes them differ.
        const bool mismatch = first != second;
        QCOMPARE(f.answers.count(), mismatch ? 1 : 0);
        // Treats a removed entry and an empty one alike; either means that no password is set.
        const QString hash = stored("Common", "LockPsw").value_or(QString());
        QCOMPARE(hash.isEmpty(), lock.isEmpty());
        // In the row "left alone" this also proves that the placeholder text wasn't itself hashed
        // as a new password.
        if (!lock.isEmpty())
            QVERIFY(PasswordHash::verify(lock, hash));
        // After a refused save the edits hold what was typed, so they are looked at only when the
        // save went through. With a new pair, "masik" must have given way to the placeholder.
        if (!mismatch) {
            // Saved: the edits show again whether a password is stored.
            QCOMPARE(f.options.edLock1->text(), lock.isEmpty() ? QString() : placeholder);
            QCOMPARE(f.options.edLock2->text(), f.options.edLock1->text());
        }
    }

    // The placeholder stands for a password that can't be edited in part, so the first key has to
    // replace it as a whole: neither typed letters appended to it nor a placeholder one character
    // shorter may remain.
    void typingIntoThePlaceholderStartsANewPassword()
    {
        store(QStringLiteral("Common"), QStringLiteral("LockPsw"),
              PasswordHash::make(QStringLiteral("régi")));
        Frame f;
        QLineEdit *edit = f.options.edLock1;
        edit->setFocus();
        // Puts the cursor behind the text with nothing selected. With a selection the letters
        // would replace it anyway and the test would prove nothing.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("uj"));
        QCOMPARE(edit->text(), QStringLiteral("uj"));
        // The key is sent straight to the second edit, and a single Backspace must clear it
        // completely.
        QTest::keyClick(f.options.edLock2, Qt::Key_Backspace);
        QCOMPARE(f.options.edLock2->text(), QString());
    }

    // Cancelling neither writes nor reloads: the box stays ticked while the store still says 0.
    void cancelKeepsTheControlsWithoutSaving()
    {
        Frame f;
        f.options.cbThread->setChecked(true);
        QTest::mouseClick(f.options.btnCancel, Qt::LeftButton);
        QVERIFY(!f.options.isVisible());
        QCOMPARE(f.options.result(), int(QDialog::Rejected));
        QCOMPARE(*stored("DAVidar", "Thread"), QStringLiteral("0"));
        QVERIFY(f.options.cbThread->isChecked()); // the live setting
    }

    void colourPanels()
    {
        Frame f;
        ColorPanel *panel = f.options.ProcGraf;
        f.options.pc->setCurrentIndex(0);
        // mouseClick() aims at the middle of the panel, so the panel is scrolled into view first.
        f.options.ScrollBox1->ensureWidgetVisible(panel);
        panel->setColor(QColor(1, 2, 3));
        QTest::mouseClick(panel, Qt::RightButton);
        QCOMPARE(panel->color(), QColor(0, 255, 0));
        // Green is the second byte of the number, so full green alone is 255 * 256 = 65280.
        QCOMPARE(ColorPanel::toColorRef(panel->color()), 65280);

        // A click opens the colour dialog; cancelling it changes nothing.
        panel->setColor(QColor(1, 2, 3));
        // The colour dialog runs its own event loop inside the click, so the answer must be queued
        // beforehand; the timer fires in that loop, when the dialog is the active modal widget.
        // The flag tells a cancelled dialog from one that never opened, since the colour is the
        // same in both cases.
        bool asked = false;
        QTimer::singleShot(0, qApp, [&asked] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            asked = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        QTest::mouseClick(panel, Qt::LeftButton);
        QVERIFY(asked);
        QCOMPARE(panel->color(), QColor(1, 2, 3));

        // Choosing in it takes the colour.
        QTimer::singleShot(0, qApp, [] {
            if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                // Only sets the colour inside the dialog; the panel takes it over once the dialog
                // is accepted.
                dialog->setCurrentColor(QColor(9, 8, 7));
                dialog->accept();
            }
        });
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(panel->color(), QColor(9, 8, 7));
    }

    void folderButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        // Whether the edit shows the chosen folder with a closing slash: /tmp/x becomes /tmp/x/
        // where this is true and stays /tmp/x where it is false.
        QTest::addColumn<bool>("trailing");
        QTest::newRow("tag folder") << "SpeedButton5"
                                    << "edhtmltagsdir" << true;
        QTest::newRow("session temp") << "SpeedButton1"
                                      << "edSessionTempDir" << false;
        QTest::newRow("catalogues") << "SpeedButton4"
                                    << "edDUrazedPath" << false;
        QTest::newRow("news tables") << "SpeedButton2"
                                     << "edmdiNWSDB" << true;
        QTest::newRow("news files") << "SpeedButton3"
                                    << "edNwsPath" << false;
    }

    void folderButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(bool, trailing);
        QTemporaryDir dir;
        Frame f;
        auto *line = f.options.findChild<QLineEdit *>(edit);
        QVERIFY(line && line->isReadOnly());
        // The picker opens at the folder in the edit, so accepting it untouched returns this path.
        // The edit is read-only for the user but can still be set from code.
        line->setText(dir.path());
        QTimer::singleShot(0, qApp, [] {
            if (auto *picker = qobject_cast<TPathDialog *>(QApplication::activeModalWidget()))
                picker->accept();
        });
        f.options.findChild<QToolButton *>(button)->click();
        QCOMPARE(line->text(), trailing ? dir.path() + QLatin1Char('/') : dir.path());

        // Cancelled, the edit stays.
        line->setText(QStringLiteral("/"));
        QTimer::singleShot(0, qApp, [] {
            if (auto *picker = qobject_cast<TPathDialog *>(QApplication::activeModalWidget()))
                picker->reject();
        });
        f.options.findChild<QToolButton *>(button)->click();
        QCOMPARE(line->text(), QStringLiteral("/"));
    }

    void toolbarPageIsFilledWhenShown()
    {
        Frame f;
        const ToolbarStrip *strip = f.main.pbMenu;
        QCOMPARE(f.options.cbTB->count(), strip->ToolbarTabs.size());
        QCOMPARE(f.options.cbTB->itemText(0), QStringLiteral("Általános"));
        // The browser's tab keeps its stored name but shows the real letter.
        QCOMPARE(strip->ToolbarTabs.last().Caption, QStringLiteral("Böngészô"));
        QCOMPARE(f.options.cbTB->itemText(f.options.cbTB->count() - 1), QStringLiteral("Böngésző"));
        // No toolbar is chosen to begin with, which is why the button list is empty too.
        QCOMPARE(f.options.cbTB->currentIndex(), -1);
        QCOMPARE(f.options.lbTBI->count(), 0);
        // One top-level node for each entry of the menu bar, with the commands below them.
        QCOMPARE(f.options.tvMENUS->topLevelItemCount(), f.main.menuBar()->actions().size());
        QVERIFY(findNode(f.options.tvMENUS, QStringLiteral("Rendszer")));
        QVERIFY(findNode(f.options.tvMENUS, QStringLiteral("Kilépés")));
        // The recent-file lists are left out.
        QVERIFY(!findNode(f.options.tvMENUS, QStringLiteral("Gyorslista")));
        QVERIFY(!findNode(f.options.tvMENUS, QStringLiteral("Szöveges állományok")));

        f.chooseTab(0);
        QCOMPARE(f.options.lbTBI->count(), tabNames(strip, 0).size());
        QCOMPARE(f.options.lbTBI->item(0)->text(), QStringLiteral("Kilépés"));
        QCOMPARE(f.options.lbTBI->item(2)->text(), QStringLiteral("Elválasztó"));
        QVERIFY(f.options.lbTBI->item(2)->font().bold());
        QVERIFY(!f.options.lbTBI->item(0)->icon().isNull());

        // Shown again: rebuilt, no toolbar chosen.
        f.options.hide();
        f.options.show();
        QCOMPARE(f.options.cbTB->currentIndex(), -1);
        QCOMPARE(f.options.lbTBI->count(), 0);
        // A page filled again without being cleared would show twice as many nodes.
        QCOMPARE(f.options.tvMENUS->topLevelItemCount(), f.main.menuBar()->actions().size());
    }

    void addingCommands()
    {
        Frame f;
        ToolbarStrip *strip = f.main.pbMenu;
        QVERIFY(f.tab >= 0);
        // Nothing without a chosen toolbar.
        selectNode(f.options.tvMENUS, QStringLiteral("Kilépés"));
        // A copy of the list, so later changes to the strip don't reach it.
        const Buttons before = strip->ToolbarButtons;
        f.options.Button1->click();
        QCOMPARE(strip->ToolbarButtons.size(), before.size());

        f.chooseTab(f.tab);
        // A menu of commands is no command.
        selectNode(f.options.tvMENUS, QStringLiteral("Rendszer"));
        f.options.Button1->click();
        selectNode(f.options.tvMENUS, QStringLiteral("Mentés"));
        f.options.Button1->click();
        // Both attempts were refused, so the emptied toolbar still has nothing on it.
        QCOMPARE(tabNames(strip, f.tab), QStringList());

        selectNode(f.options.tvMENUS, QStringLiteral("Kilépés"));
        f.options.Button1->click();
        selectNode(f.options.tvMENUS, QStringLiteral("Megnyitás"));
        f.options.Button1->click();
        selectNode(f.options.tvMENUS, QStringLiteral("Kilépés"));
        f.options.Button1->click(); // once per toolbar
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", "m1Open"}));
        QCOMPARE(rows(f.options.lbTBI), QStringList({"Kilépés", "Megnyitás"}));
        // The refused second "Kilépés" leaves the selection on the row added last.
        QCOMPARE(f.options.lbTBI->currentRow(), 1);
        const auto &last = strip->ToolbarButtons.last();
        QCOMPARE(last.TabIndex, f.tab);
        QCOMPARE(last.Name, QStringLiteral("m1Open"));
        // The position counts over the whole flat list, not within the toolbar: with 22 entries in
        // all, the last one has 21, although it is the second button of its tab.
        QCOMPARE(last.Position, int(strip->ToolbarButtons.size()) - 1);
        // The same command on another toolbar as well ("Általános" has it already).
        QCOMPARE(tabNames(strip, 0).count(QStringLiteral("m1Quit")), 1);
    }

    // Separators all share the name ".", so they are exempt from the rule of one per toolbar and
    // have to be removed by row instead of by name.
    void separatorsGoOneAtATime()
    {
        Frame f;
        ToolbarStrip *strip = f.main.pbMenu;
        f.options.Button3->click(); // no toolbar chosen
        QCOMPARE(tabNames(strip, f.tab), QStringList());
        f.chooseTab(f.tab);
        selectNode(f.options.tvMENUS, QStringLiteral("Kilépés"));
        f.options.Button3->click();
        f.options.Button1->click();
        f.options.Button3->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({".", "m1Quit", "."}));
        QCOMPARE(rows(f.options.lbTBI), QStringList({"Elválasztó", "Kilépés", "Elválasztó"}));
        // A new entry goes to the end, wherever the selection was, and becomes the current row.
        QCOMPARE(f.options.lbTBI->currentRow(), 2);

        // Nothing without a selected row.
        f.options.lbTBI->setCurrentRow(-1);
        f.options.Button2->click();
        QCOMPARE(tabNames(strip, f.tab).size(), 3);

        // Of the two separators the first is removed and the last must survive; removing by name
        // would take the wrong one or both.
        f.options.lbTBI->setCurrentRow(0);
        f.options.Button2->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", "."}));
        // Removing clears the selection, so a row has to be chosen again before each further
        // removal.
        QCOMPARE(f.options.lbTBI->currentRow(), -1);
        f.options.lbTBI->setCurrentRow(1);
        f.options.Button2->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit"}));
        f.options.lbTBI->setCurrentRow(0);
        f.options.Button2->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList());
        // The other toolbars are untouched.
        QCOMPARE(tabNames(strip, 0).mid(0, 3), QStringList({"m1Quit", "m1Options", "."}));
    }

    void movingUpAndDown()
    {
        Frame f;
        ToolbarStrip *strip = f.main.pbMenu;
        f.chooseTab(f.tab);
        for (const char *name : {"Kilépés", "Megnyitás"}) {
            selectNode(f.options.tvMENUS, QString::fromUtf8(name));
            f.options.Button1->click();
        }
        f.options.Button3->click();
        // Interleave another toolbar's buttons, which moving must skip.
        strip->ToolbarButtons.insert(
            strip->ToolbarButtons.size() - 1,
            ToolbarStrip::ToolbarButton{0, 99, QStringLiteral("m1Options"), 0});
        // The insertion went past the dialog, so its list is refreshed by calling the handler
        // directly; choosing the same toolbar again would emit no change.
        f.options.cbTBChange();
        // The flat list now ends with m1Quit, m1Open, m1Options of tab 0 and the separator, so the
        // neighbour of the separator belongs to another toolbar.
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", "m1Open", "."}));
        // Taken after the insertion, so that the added button is part of the order that has to
        // survive the moves.
        const QStringList general = tabNames(strip, 0);

        // The first row up and the last row down change nothing.
        f.options.lbTBI->setCurrentRow(0);
        f.options.Button4->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", "m1Open", "."}));
        f.options.lbTBI->setCurrentRow(2);
        f.options.Button5->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", "m1Open", "."}));

        // The separator up: past the other toolbar's button.
        f.options.lbTBI->setCurrentRow(2);
        // Swapping with the direct neighbour in the flat list would only pass m1Options and leave
        // this toolbar's order as it was. The separator has to change places with m1Open, the
        // nearest entry of the same tab.
        f.options.Button4->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"m1Quit", ".", "m1Open"}));
        // The selection follows the moved entry, so repeated clicks carry the same one further.
        QCOMPARE(f.options.lbTBI->currentRow(), 1);
        QCOMPARE(tabNames(strip, 0), general);

        f.options.lbTBI->setCurrentRow(0);
        f.options.Button5->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({".", "m1Quit", "m1Open"}));
        QCOMPARE(f.options.lbTBI->currentRow(), 1);
        QCOMPARE(rows(f.options.lbTBI), QStringList({"Elválasztó", "Kilépés", "Megnyitás"}));

        // OK writes the lists; the strip has them at once.
        f.options.btnSaveClick();
        // The entry is found by the caption as stored in the strip, not by the corrected spelling
        // in the combo box. Each name is followed by a semicolon, the last one included, and a
        // separator is written as ".".
        QCOMPARE(*stored("ToolBars", f.main.pbMenu->ToolbarTabs[f.tab].Caption),
                 QStringLiteral(".;m1Quit;m1Open;"));
    }

    // The buttons change the strip at once, so Cancel has nothing left to hold back.
    void cancelDoesNotUndoToolbarEdits()
    {
        Frame f;
        ToolbarStrip *strip = f.main.pbMenu;
        f.chooseTab(f.tab);
        f.options.Button3->click();
        f.options.btnCancel->click();
        QCOMPARE(tabNames(strip, f.tab), QStringList({"."}));
    }

    void textsFollowTheLanguageFile()
    {
        QTemporaryDir dir;
        // A key is made of the form, the control's object name and the property; the form's own
        // caption has no control part. The text is encoded as Windows-1250 before it is written.
        writeFile(dir.filePath(QStringLiteral("ENGLISH.olLang")),
                  CodePage::toWin1250(
                      QStringLiteral("Options.Caption=Settings\n"
                                     "Options.tsQuib.Caption=General\n"
                                     "Options.lblHTMLTagsDir.Caption=Folder of HTMLTags.zel:\n"
                                     "Options.enQuickList.Caption=Recent files\n"
                                     "Options.ProcGraf.Caption=CPU graph\n"
                                     "Options.btnSave.Caption=Save\n"
                                     "Options.Button1.Caption=&Add\n"
                                     "Options.rgNwsType.Item1.Caption=Database - alias:\n"
                                     "Options.cbAutoOpen.Hint=Ask first\n")));
        QVERIFY(SelectLanguage(QStringLiteral("ENGLISH"), dir.path()));
        {
            // The block ends the life of both windows before the language is switched back below.
            Frame f;
            QCOMPARE(f.options.windowTitle(), QStringLiteral("Settings"));
            QCOMPARE(f.options.pc->tabText(0), QStringLiteral("General"));
            QCOMPARE(f.options.findChild<QLabel *>("lblHTMLTagsDir")->text(),
                     QStringLiteral("Folder of HTMLTags.zel:"));
            QCOMPARE(f.options.enQuickList->text(), QStringLiteral("Recent files"));
            QCOMPARE(f.options.ProcGraf->caption(), QStringLiteral("CPU graph"));
            QCOMPARE(f.options.btnSave->text(), QStringLiteral("Save"));
            QCOMPARE(f.options.Button1->text(), QStringLiteral("&Add"));
            QCOMPARE(f.options.cbAutoOpen->toolTip(), QStringLiteral("Ask first"));
            // Makes sure that the second radio button exists before it is read.
            QVERIFY(f.options.findChildren<QRadioButton *>().size() == 2);
            // Items are counted from 0, so Item1 is the second button.
            QCOMPARE(f.options.findChildren<QRadioButton *>().at(1)->text(),
                     QStringLiteral("Database - alias:"));
        }
        ClearTranslations(true);
        // The chosen language outlives the Frame, so it is put back here. Selecting MAGYAR
        // succeeds although the folder holds only the ENGLISH file.
        QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir.path()));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file, not in
// a header.
QUIB_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
