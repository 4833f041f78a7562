/*
 * Tests the debug log window: its texts and layout, its row limit, and how its dock floats, stays
 * on top, docks and comes back. The tests share one main window and one log, made in
 * initTestCase() and destroyed in cleanupTestCase(). Between tests init() resets only the rows and
 * the on-top switch, so the state of the dock carries over and the declaration order counts. The
 * global ServerDebugLog follows the creation and destruction of a log, which the first, last and
 * translation steps check.
 */
#include "frame/quibmain.h"
#include "frame/serverdebuglog.h"
#include "frame/translate.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

class TestServerDebugLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void layout();
    void keepsNewestRows();
    void clearButton();
    void rowsCannotBeEdited();
    void showsItselfFloatingOnTop();
    void stayOnTopSwitch();
    void docksIntoMainWindow();
    void translated();

private:
    // Owns the main window and, through Qt's parent chain, the log. m_log is a plain pointer that
    // must not be used once this is reset.
    std::unique_ptr<TQuibMain> m_main;
    TServerDebugLog *m_log = nullptr;
    // Collects messages over the whole run, so the check in cleanupTestCase() covers all the
    // tests.
    MessageAnswers m_answers;
};

// The sandbox is reset before the main window is made, so that it starts from the reset settings.
// Constructing the log sets the global pointer.
void TestServerDebugLog::initTestCase()
{
    QuibTest::resetSandbox();
    m_main = std::make_unique<TQuibMain>();
    m_log = new TServerDebugLog(m_main.get());
    QCOMPARE(ServerDebugLog, m_log);
}

void TestServerDebugLog::cleanupTestCase()
{
    // Destroying the main window takes the log with it, and that must clear the global pointer.
    m_main.reset();
    QCOMPARE(ServerDebugLog, nullptr);
    QVERIFY(m_answers.unexpected().isEmpty());
}

// Visibility and docking are not restored here, so a test that depends on them sets them itself.
void TestServerDebugLog::init()
{
    m_log->lvDebug->clear();
    m_log->CheckBox1->setChecked(true);
}

// No language has been selected yet, so these are the built-in texts.
void TestServerDebugLog::layout()
{
    QCOMPARE(m_log->windowTitle(), QStringLiteral("Server Debug Log"));
    QCOMPARE(m_log->dock()->windowTitle(), QStringLiteral("Server Debug Log"));
    const QTreeWidgetItem *header = m_log->lvDebug->headerItem();
    QCOMPARE(m_log->lvDebug->columnCount(), 3);
    QCOMPARE(header->text(0), QStringLiteral("Szöveg"));
    QCOMPARE(header->text(1), QStringLiteral("Időpont"));
    QCOMPARE(header->text(2), QStringLiteral("Modul"));
    QCOMPARE(m_log->lvDebug->columnWidth(0), 400);
    QCOMPARE(m_log->lvDebug->columnWidth(1), 200);
    QCOMPARE(m_log->lvDebug->columnWidth(2), 100);
    QVERIFY(Qt::Alignment(header->textAlignment(1)).testFlag(Qt::AlignRight));

    QCOMPARE(m_log->CheckBox1->text(), QStringLiteral("Mindig felül"));
    QVERIFY(m_log->CheckBox1->isChecked());
    QCOMPARE(m_log->cbListen->text(), QStringLiteral("Üzenetek fogadása"));
    QVERIFY(m_log->cbListen->isChecked());
    QCOMPARE(m_log->Label1->text(),
             QStringLiteral("ClientSocket.SendText('DEBUG:'+ModulName+'|'+Text);"));
    QCOMPARE(m_log->SpeedButton1->text(), QStringLiteral("Elemek törlése"));
    QVERIFY(m_log->SpeedButton1->autoRaise());
    // A braced list in a range-for needs a single element type, hence the casts to QWidget *.
    for (QWidget *w :
         {static_cast<QWidget *>(m_log->lvDebug), m_log->Panel1,
          static_cast<QWidget *>(m_log->CheckBox1), static_cast<QWidget *>(m_log->cbListen),
          static_cast<QWidget *>(m_log->Label1), static_cast<QWidget *>(m_log->SpeedButton1)})
        QVERIFY(!w->objectName().isEmpty());
    // The controls sit in the bottom panel, below the list.
    QCOMPARE(m_log->CheckBox1->parentWidget(), m_log->Panel1);
    QCOMPARE(m_log->SpeedButton1->parentWidget(), m_log->Panel1);
}

void TestServerDebugLog::keepsNewestRows()
{
    // The bound is inclusive, so MaxRows + 1 rows are added, numbered 0 to 10000. That is one too
    // many: row "0" is dropped and "1" becomes the first.
    for (int i = 0; i <= TServerDebugLog::MaxRows; ++i)
        m_log->addDebugLine(QString::number(i), QStringLiteral("M"));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 10000);
    QCOMPARE(m_log->lvDebug->topLevelItem(0)->text(0), QStringLiteral("1"));
    QCOMPARE(m_log->lvDebug->topLevelItem(9999)->text(0), QStringLiteral("10000"));
    // One more row pushes out "1", which shows that the limit holds for later additions too. An
    // empty module name is accepted.
    m_log->addDebugLine(QStringLiteral("last"), QString());
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 10000);
    QCOMPARE(m_log->lvDebug->topLevelItem(0)->text(0), QStringLiteral("2"));
    QCOMPARE(m_log->lvDebug->topLevelItem(9999)->text(0), QStringLiteral("last"));
    // The newest row is scrolled into view.
    QTRY_VERIFY(m_log->lvDebug->viewport()->rect().intersects(
        m_log->lvDebug->visualItemRect(m_log->lvDebug->topLevelItem(9999))));
    // With the first row out of view, the list must really have scrolled; both rows being visible
    // at once is ruled out.
    QVERIFY(!m_log->lvDebug->viewport()->rect().intersects(
        m_log->lvDebug->visualItemRect(m_log->lvDebug->topLevelItem(0))));
}

void TestServerDebugLog::clearButton()
{
    m_log->addDebugLine(QStringLiteral("a"), QStringLiteral("M"));
    m_log->addDebugLine(QStringLiteral("b"), QStringLiteral("M"));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 2);
    m_log->SpeedButton1->click();
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 0);
}

void TestServerDebugLog::rowsCannotBeEdited()
{
    m_log->showLog();
    m_log->addDebugLine(QStringLiteral("caption"), QStringLiteral("M"));
    QTreeWidgetItem *row = m_log->lvDebug->topLevelItem(0);
    // An editor would appear as a QLineEdit inside the viewport. For a row without the editable
    // flag Qt opens none.
    m_log->lvDebug->editItem(row, 0);
    QCOMPARE(m_log->lvDebug->viewport()->findChild<QLineEdit *>(), nullptr);
    QVERIFY(!row->flags().testFlag(Qt::ItemIsEditable));
    QCOMPARE(row->text(0), QStringLiteral("caption"));
}

void TestServerDebugLog::showsItselfFloatingOnTop()
{
    QDockWidget *dock = m_log->dock();
    // Hidden first, so that the visibility checked below can come only from adding a line.
    dock->hide();
    QVERIFY(dock->isFloating());
    m_log->addDebugLine(QStringLiteral("first"), QStringLiteral("M"));
    QVERIFY(dock->isVisible());
    QVERIFY(dock->isWindow());
    QVERIFY(dock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(m_log->lvDebug->topLevelItem(0)->text(0), QStringLiteral("first"));
    // Centred on its screen.
    const QRect screen = dock->screen()->availableGeometry();
    // One pixel of difference is allowed for integer rounding. A 400 pixel wide window centred on
    // an 801 pixel wide screen starts at 200, so its centre is 399 while the screen's is 400.
    QVERIFY(qAbs(dock->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(dock->geometry().center().y() - screen.center().y()) <= 1);
}

void TestServerDebugLog::stayOnTopSwitch()
{
    QDockWidget *dock = m_log->dock();
    m_log->showLog();
    QVERIFY(dock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // click() goes through the same signals as a user's click and toggles the box that init()
    // ticked.
    m_log->CheckBox1->click();
    QVERIFY(!m_log->CheckBox1->isChecked());
    QVERIFY(!dock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so the switch has to show the dock again.
    QVERIFY(dock->isVisible());
    m_log->CheckBox1->click();
    QVERIFY(dock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dock->isVisible());
}

void TestServerDebugLog::docksIntoMainWindow()
{
    // A docked widget is visible only while its main window is, and isVisible() is checked below.
    m_main->show();
    QDockWidget *dock = m_log->dock();
    m_log->showLog();
    QVERIFY(dock->isFloating());
    // What the user's drop onto the dock area does.
    dock->setFloating(false);
    // The same dock, now in the main window's bottom area.
    QCOMPARE(m_log->dock(), dock);
    // The log is the dock's content, so moving the dock takes it along without being recreated.
    QCOMPARE(m_log->parentWidget(), dock);
    QVERIFY(m_log->isDocked());
    QCOMPARE(m_main->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    // The layout settles in the event loop, so the height is polled and not read once.
    QTRY_COMPARE(dock->height(), 200);
    // Closing only hides the dock; the same pointer is used again below.
    dock->close();
    QVERIFY(dock->isHidden());
    // The menu command brings it back where it was.
    m_log->showLog();
    QVERIFY(m_log->isDocked());
    QVERIFY(dock->isVisible());
    // Floating again, the on-top switch holds once more.
    dock->setFloating(true);
    dock->show();
    QVERIFY(dock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Hidden again, as the main window is shared with the test that follows.
    m_main->hide();
}

void TestServerDebugLog::translated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block closes the file, which writes it out completely before SelectLanguage()
        // reads it.
        QFile file(dir.path() + QStringLiteral("/ENGLISH.olLang"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const QString &line : {QStringLiteral("ServerDebugLog.Caption=Debug log"),
                                    QStringLiteral("ServerDebugLog.lvDebug.Column0.Caption=Text"),
                                    QStringLiteral("ServerDebugLog.lvDebug.Column1.Caption=Time"),
                                    QStringLiteral("ServerDebugLog.cbListen.Caption=Listen"),
                                    QStringLiteral("ServerDebugLog.SpeedButton1.Caption=Clear")})
            file.write(CodePage::toWin1250(line) + "\r\n");
    }
    // Selected before the second log is constructed, which takes its texts from the chosen
    // language.
    QVERIFY(SelectLanguage(QStringLiteral("ENGLISH"), dir.path()));
    {
        // The dock owns the window.
        auto *log = new TServerDebugLog(m_main.get());
        QCOMPARE(log->windowTitle(), QStringLiteral("Debug log"));
        QCOMPARE(log->dock()->windowTitle(), QStringLiteral("Debug log"));
        QCOMPARE(log->lvDebug->headerItem()->text(0), QStringLiteral("Text"));
        QCOMPARE(log->lvDebug->headerItem()->text(1), QStringLiteral("Time"));
        // The language file has no line for this column or for CheckBox1, so both keep their
        // Hungarian text.
        QCOMPARE(log->lvDebug->headerItem()->text(2), QStringLiteral("Modul"));
        QCOMPARE(log->cbListen->text(), QStringLiteral("Listen"));
        QCOMPARE(log->SpeedButton1->text(), QStringLiteral("Clear"));
        QCOMPARE(log->CheckBox1->text(), QStringLiteral("Mindig felül"));
        // Deletes the second log along with its dock. That clears the global pointer even though
        // the shared log still exists.
        delete log->dock();
        QCOMPARE(ServerDebugLog, nullptr);
    }
    // Needs no language file: the folder holds only ENGLISH.olLang, yet selecting MAGYAR succeeds.
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), dir.path()));
    // Points the global back at the shared log, as initTestCase() left it, so that the check in
    // cleanupTestCase() has something to see cleared.
    ServerDebugLog = m_log;
}

QUIB_TEST_MAIN(TestServerDebugLog)
#include "tst_serverdebuglog.moc"
