/*
 * Drives the system information window against a small made-up /proc tree, so that processor load,
 * memory, processes, modules, threads and drives have values known in advance. A test writes the
 * tree, builds the window on it, and then either ticks the refresh by hand or shows the window and
 * lets it fill itself. Load figures need two ticks with changed counters in between, because they
 * come from the difference of two samples. The last two tests go through the main window's menu
 * command instead and run without the made-up tree, so they check behaviour and line counts rather
 * than exact values.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "utilities/systemcommands.h"
#include "utilities/systeminformation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// A small /proc tree in a temporary folder.
class ProcFixture
{
public:
    QString root() const { return m_dir.path() + QStringLiteral("/proc"); }
    // Nothing is ever written below this folder, so the window is given a path that does not
    // exist.
    QString sysRoot() const { return m_dir.path() + QStringLiteral("/sys"); }

    // The path is relative to the temporary folder, not to root(), so it has to begin with
    // "proc/". Missing parent folders are created. Truncating lets a second call replace the file,
    // which is how a test moves the processor counters on between two ticks.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString file = m_dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file));
        out.write(content);
    }

    static QByteArray statLine(qint64 pid, const QByteArray &comm, qint64 ppid, int threads)
    {
        // Indexes are one less than the field numbers in the proc manual page: index 3 is the
        // parent process, 17 the priority and 19 the thread count. The name goes in parentheses,
        // as the kernel writes it.
        QList<QByteArray> fields(52, "0");
        fields[0] = QByteArray::number(pid);
        fields[1] = '(' + comm + ')';
        fields[2] = "S";
        fields[3] = QByteArray::number(ppid);
        fields[17] = "20";
        fields[19] = QByteArray::number(threads);
        return fields.join(' ') + '\n';
    }

    // Writes only stat and an empty cmdline. Such a process has no maps, exe link or task folder
    // unless these are added separately.
    void addProcess(qint64 pid, const QByteArray &comm, qint64 ppid, int threads)
    {
        write(QStringLiteral("proc/%1/stat").arg(pid), statLine(pid, comm, ppid, threads));
        write(QStringLiteral("proc/%1/cmdline").arg(pid), QByteArray());
    }

    void addThread(qint64 pid, qint64 tid, const QByteArray &comm)
    {
        write(QStringLiteral("proc/%1/task/%2/stat").arg(pid).arg(tid), statLine(tid, comm, 1, 1));
    }

    // Processor i was busy busyStep * i of every 100 jiffies, times rounds.
    void writeCpus(int count, int busyStep, int rounds)
    {
        QByteArray text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < count; ++i) {
            // The counters are totals since start, so a larger rounds value stands for a later
            // moment. With busyStep 10, processor 3 has 30 busy and 70 idle after one round, 60
            // and 140 after two: 30 of the 100 new jiffies, or 30 %. busyStep * i must not exceed
            // 100, or idle turns negative.
            const qint64 busy = qint64(busyStep) * i * rounds;
            const qint64 idle = (100 - qint64(busyStep) * i) * rounds;
            text += "cpu" + QByteArray::number(i) + ' ' + QByteArray::number(busy) + " 0 0 " +
                    QByteArray::number(idle) + " 0 0 0 0 0 0\n";
        }
        write(QStringLiteral("proc/stat"), text);
    }

    // Call this once per fixture: the exe link below cannot be created a second time. Values that
    // a test wants to differ, such as the processor counters, are overwritten afterwards.
    void standardTree(int processors)
    {
        writeCpus(processors, 0, 1);
        // In megabytes: 8192 in total, 2048 available, 1024 of swap with 512 free. Available
        // memory gives the 25 % that the tests expect; MemFree would give 12.5 %.
        write(QStringLiteral("proc/meminfo"), "MemTotal:        8388608 kB\n"
                                              "MemFree:         1048576 kB\n"
                                              "MemAvailable:    2097152 kB\n"
                                              "SwapTotal:       1048576 kB\n"
                                              "SwapFree:         524288 kB\n");
        // Four mounts but three drive rows: the proc mount must not appear, while ext4, tmpfs and
        // nfs4 each stand for a different kind of drive.
        write(QStringLiteral("proc/self/mountinfo"),
              "22 28 0:21 / /proc rw - proc proc rw\n"
              "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
              "41 28 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n"
              "42 28 0:41 / /mnt/share rw - nfs4 server:/export rw\n");
        addProcess(1, "systemd", 0, 1);
        addProcess(200, "prog", 1, 3);
        addProcess(42, "bash", 1, 1);
        write(QStringLiteral("proc/200/maps"),
              "55d0c0000000-55d0c0005000 r-xp 00000000 08:01 1234       /opt/bin/prog\n"
              "7f0000000000-7f0000100000 r-xp 00000000 08:01 5678       /usr/lib/libc.so.6\n");
        // The link goes into the folder that addProcess made for process 200, so it has to come
        // after that call. Its target need not exist.
        QVERIFY(QFile::link(QStringLiteral("/opt/bin/prog"), root() + QStringLiteral("/200/exe")));
        // The threads are added out of order, so that the expected list shows the window's sorting
        // and not the order of creation.
        addThread(200, 200, "prog");
        addThread(200, 205, "worker");
        addThread(200, 201, "gmain");
    }

private:
    // The folder is deleted together with the fixture. Tests declare the fixture before the
    // window, so the files outlive the window that reads them.
    QTemporaryDir m_dir;
};

// Gives the same answer for every path: 512 MB free of 1024 MB, shown as "512 Mb = 50 %". The real
// disks of the machine therefore have no effect on the drive rows.
std::optional<SystemDrives::Space> halfFree(const QString &)
{
    return SystemDrives::Space{qint64(512) << 20, qint64(1024) << 20};
}

// The separator is "\n\r", in that order. Only one empty piece at the end is dropped; blank lines
// inside the summary stay and keep their index.
QStringList summaryLines(const QString &summary)
{
    QStringList lines = summary.split(QStringLiteral("\n\r"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList columnTexts(const QTreeWidget *tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(column));
    return texts;
}

} // namespace

class TestSystemInformation : public QObject
{
    Q_OBJECT

private:
    // The window is returned without being shown, so tests call Timer1Timer or FillProcessList
    // themselves. The space reader is replaced right after construction, before any tick made by a
    // test.
    std::unique_ptr<TSystemInformation> makeWindow(const ProcFixture &fixture)
    {
        auto window =
            std::make_unique<TSystemInformation>(nullptr, fixture.root(), fixture.sysRoot());
        window->sampler().setSpaceReader(
            std::make_unique<SystemDrives::SpaceReader>(1000, halfFree));
        return window;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row.
    void init() { QuibTest::resetSandbox(); }

    void layoutAndTexts()
    {
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        QCOMPARE(window->windowTitle(), QStringLiteral("Rendszerinformációk"));
        QCOMPARE(window->PageControl1->count(), 4);
        QCOMPARE(window->PageControl1->tabText(0), QStringLiteral("Általános információk"));
        QCOMPARE(window->PageControl1->tabText(3), QStringLiteral("Szálak"));
        QCOMPARE(window->cbSpeed->currentText(), QStringLiteral("Közepes"));
        QCOMPARE(window->cbSpeed->count(), 4);
        QCOMPARE(window->m.at(6)->text(), QStringLiteral("Szabad virtuális mérete:"));
        QCOMPARE(window->ListView2->headerItem()->text(2), QStringLiteral("32ProcessID"));
        QCOMPARE(window->ListView1->columnCount(), 8);
        QCOMPARE(window->ListView3->columnCount(), 6);
        // The children are looked up by object name, so this fails when a widget exists but its
        // name was not set. The message gives the missing name.
        for (const char *name :
             {"vproc4", "vm7", "futproc", "d26", "v26", "ListView2", "ListView1", "ListView3",
              "SpeedButton1", "SpeedButton10", "cbStay", "lblModul", "lblThread", "Timer1"})
            QVERIFY2(window->findChild<QObject *>(QString::fromLatin1(name)), name);
    }

    void eightProcessorsShowFourRows()
    {
        ProcFixture fixture;
        fixture.standardTree(8);
        // Replaces the all-idle counters from standardTree before the window takes its first
        // sample.
        fixture.writeCpus(8, 10, 1);
        auto window = makeWindow(fixture);
        window->Timer1Timer();
        // The first sample has nothing to compare with.
        for (QLabel *label : window->vproc)
            QCOMPARE(label->text(), QStringLiteral("0 %"));
        // Each processor gains another 100 jiffies, so the next tick has a difference to work
        // with.
        fixture.writeCpus(8, 10, 2);
        window->Timer1Timer();
        QStringList texts;
        for (int i = 0; i < 4; ++i) {
            texts.append(window->vproc.at(i)->text());
            QVERIFY(!window->proc.at(i)->isHidden());
        }
        QCOMPARE(texts, (QStringList{"0 %", "10 %", "20 %", "30 %"}));
    }

    void twoProcessorsShowTwoRows()
    {
        ProcFixture fixture;
        fixture.standardTree(2);
        auto window = makeWindow(fixture);
        window->Timer1Timer();
        // isHidden is used because the window is never shown: isVisible would be false for every
        // row, including those meant to appear.
        QVERIFY(!window->proc.at(1)->isHidden());
        QVERIFY(window->proc.at(2)->isHidden());
        QVERIFY(window->vproc.at(3)->isHidden());
    }

    void memoryProcessesAndDrives()
    {
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        // Drive rows for the disk, the memory file system and the share.
        QStringList captions;
        // The captions are read before the first tick, so the drive rows must already be set up by
        // then. Hidden rows are spare ones.
        for (int i = 0; i < window->d.size(); ++i) {
            if (!window->d.at(i)->isHidden())
                captions.append(window->d.at(i)->text());
        }
        QCOMPARE(captions, (QStringList{"/: Merevlemez szabad", "/mnt/ram: RAM meghajtó szabad",
                                        "/mnt/share: Hálózati meghajtó szabad"}));
        QVERIFY(window->v.at(3)->isHidden());

        window->Timer1Timer();
        QCOMPARE(window->vm.at(0)->text(), QStringLiteral("25 %"));
        QCOMPARE(window->vm.at(1)->text(), QStringLiteral("8192 Mb"));
        // Free virtual memory is available memory plus free swap: 2048 + 512 = 2560.
        QCOMPARE(window->vm.at(6)->text(), QStringLiteral("2560 Mb"));
        QCOMPARE(window->futproc->text(), QStringLiteral("3"));
        QCOMPARE(window->v.at(0)->text(), QStringLiteral("512 Mb = 50 %"));
        QCOMPARE(window->v.at(2)->text(), QStringLiteral("512 Mb = 50 %"));
    }

    void summaryLines52CharactersWide()
    {
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        window->Timer1Timer();
        const QStringList lines = summaryLines(window->SystemSummary());
        // Indexes 7 and 9 are blank, 8 is the process count and 10 to 12 are the three drives.
        // Without drives, 10 lines remain.
        QCOMPARE(lines.size(), 13);
        // The caption is padded to 36 characters and the value right-aligned in 16, 52 together.
        // Here that is 23 + 13 for the caption and 12 + 4 for the value.
        QCOMPARE(lines.at(0), QStringLiteral("Felhasználható memória:") + QString(13, u' ') +
                                  QString(12, u' ') + QStringLiteral("25 %"));
        QCOMPARE(lines.at(7), QString());
        QCOMPARE(lines.at(8), QStringLiteral("Futó processzek száma:") + QString(14, u' ') +
                                  QString(15, u' ') + QStringLiteral("3"));
        QCOMPARE(lines.at(9), QString());
        QCOMPARE(lines.at(10), QStringLiteral("/: Merevlemez szabad") + QString(16, u' ') +
                                   QStringLiteral("   512 Mb = 50 %"));
        for (const QString &line : lines)
            QVERIFY(line.isEmpty() || line.size() == 52);

        // Between the tenth ticks the summary has no drive lines; the refresh
        // button starts the count again.
        window->Timer1Timer();
        QCOMPARE(summaryLines(window->SystemSummary()).size(), 10);
        window->SpeedButtons.at(9)->click();
        QCOMPARE(summaryLines(window->SystemSummary()).size(), 13);
    }

    void processesModulesAndThreads()
    {
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        window->FillProcessList();
        // Sorted by name.
        QCOMPARE(columnTexts(window->ListView2, 0), (QStringList{"bash", "prog", "systemd"}));
        QTreeWidgetItem *prog = window->ListView2->topLevelItem(1);
        // Identifiers are shown as eight hexadecimal digits: 200 is C8.
        QCOMPARE(prog->text(2), QStringLiteral("000000C8"));
        QCOMPARE(prog->text(5), QStringLiteral("3"));
        QCOMPARE(prog->text(6), QStringLiteral("00000001"));
        QVERIFY(!prog->icon(0).isNull());

        // Emitting the signal stands in for a real double click. This one signal fills both the
        // module list and the thread list.
        Q_EMIT window->ListView2->itemDoubleClicked(prog, 0);
        // Sorted by name too: the maps file lists prog first.
        QCOMPARE(columnTexts(window->ListView1, 0), (QStringList{"libc.so.6", "prog"}));
        QCOMPARE(window->ListView1->topLevelItem(1)->text(1), QStringLiteral("/opt/bin/prog"));
        QCOMPARE(window->ListView1->topLevelItem(1)->text(3), QStringLiteral("000000C8"));
        // 200, 201 and 205 in hexadecimal, in rising order although 205 was added before 201.
        QCOMPARE(columnTexts(window->ListView3, 0),
                 (QStringList{"000000C8", "000000C9", "000000CD"}));
        QCOMPARE(window->ListView3->topLevelItem(0)->text(2), QStringLiteral("000000C8"));
        QCOMPARE(window->lblModul->text(), QStringLiteral("prog"));
        QCOMPARE(window->lblThread->text(), QStringLiteral("prog"));

        // A process whose files cannot be read (another user's, or gone)
        // shows empty lists.
        Q_EMIT window->ListView2->itemDoubleClicked(window->ListView2->topLevelItem(0), 0);
        // Row 0 is bash, process 42, which has neither maps nor a task folder. The rows of prog
        // must be gone, not left standing.
        QCOMPARE(window->ListView1->topLevelItemCount(), 0);
        QCOMPARE(window->ListView3->topLevelItemCount(), 0);
        QCOMPARE(window->lblModul->text(), QStringLiteral("bash"));
    }

    // Buttons are numbered from 1: 1 to 4 belong to the process list, 5 and up to the module list.
    // The mode of a report row is not used, since the test returns before comparing it.
    void viewButtonsSwitchTheListStyle_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("mode");
        QTest::newRow("report") << 1 << true << 0;
        QTest::newRow("list") << 2 << false << int(QListView::ListMode);
        QTest::newRow("large icons") << 3 << false << int(QListView::IconMode);
        QTest::newRow("small icons") << 4 << false << int(QListView::ListMode);
        QTest::newRow("modules report") << 5 << true << 0;
        QTest::newRow("modules large icons") << 7 << false << int(QListView::IconMode);
    }

    void viewButtonsSwitchTheListStyle()
    {
        QFETCH(int, button);
        QFETCH(bool, report);
        QFETCH(int, mode);
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        // Only the process list gets rows. No process is opened, so the module list stays empty
        // and its expected row count is 0.
        window->FillProcessList();
        const bool modules = button > 4;
        QStackedWidget *stack = modules ? window->ListView1Views : window->ListView2Views;
        QListView *icons = modules ? window->ListView1Icons : window->ListView2Icons;
        // The report view is the first style: switch away from it first.
        if (report)
            window->SpeedButtons.at(button)->click();
        // SpeedButtons counts from 0, so button 1 is at index 0. The click before it, at index
        // button, therefore hits the next button and leaves the report view.
        window->SpeedButtons.at(button - 1)->click();
        if (report) {
            QCOMPARE(stack->currentWidget(), modules ? window->ListView1 : window->ListView2);
            return;
        }
        QCOMPARE(stack->currentWidget(), icons);
        // List and small icons both use ListMode in the same view, so this check does not tell
        // those two apart.
        QCOMPARE(int(icons->viewMode()), mode);
        // The same rows in every style.
        QCOMPARE(icons->model()->rowCount(), modules ? 0 : 3);
    }

    void refreshSpeedSetsTheTimer_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("interval");
        QTest::newRow("Gyors") << 0 << 300;
        QTest::newRow("Közepes") << 1 << 1000;
        QTest::newRow("Lassú") << 2 << 3000;
        // An interval of 0 means that the timer must be stopped, not that it fires without pause.
        QTest::newRow("Manuális") << 3 << 0;
    }

    void refreshSpeedSetsTheTimer()
    {
        QFETCH(int, speed);
        QFETCH(int, interval);
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        window->show();
        // Showing the window starts the timer and fills the process list, with no call from the
        // test.
        QVERIFY(window->Timer1->isActive());
        QCOMPARE(window->ListView2->topLevelItemCount(), 3);
        // Values show without waiting for the first interval.
        QCOMPARE(window->futproc->text(), QStringLiteral("3"));

        // Added after the lists were filled, so a count of 4 can only come from reading the tree
        // again.
        fixture.addProcess(300, "newcomer", 1, 1);
        // A combo box reports a change only when the index differs. The window starts at index 1,
        // so the row for speed 1 goes to 0 first; for the other rows this call makes the change
        // and the next one does nothing.
        window->cbSpeed->setCurrentIndex(speed == 1 ? 0 : speed);
        window->cbSpeed->setCurrentIndex(speed);
        QCOMPARE(window->Timer1->isActive(), interval > 0);
        if (interval > 0)
            QCOMPARE(window->Timer1->interval(), interval);
        // A change of speed lists the processes again and refreshes.
        QCOMPARE(window->ListView2->topLevelItemCount(), 4);
        QCOMPARE(window->futproc->text(), QStringLiteral("4"));

        // Closing stops the refresh.
        window->close();
        QVERIFY(!window->Timer1->isActive());
    }

    void stayOnTopSwitch()
    {
        ProcFixture fixture;
        fixture.standardTree(1);
        auto window = makeWindow(fixture);
        window->show();
        window->cbStay->setChecked(true);
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags change, so this checks that it was shown again.
        QVERIFY(window->isVisible());
        window->cbStay->setChecked(false);
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // RegisterSystemCommands has to run before the menu action is used. The window is reached
    // through SystemInformationWindow(), since the command creates it.
    void commandShowsTheWindowInADock()
    {
        TQuibMain main;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TOptions options(&main);
        RegisterSystemCommands(&main);
        QAction *command = main.menuAction(QStringLiteral("m4SystemInformation"));
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        main.show();
        command->trigger();
        TSystemInformation *window = SystemInformationWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->dock());
        QVERIFY(window->dock()->isFloating());
        QCOMPARE(window->dock()->windowTitle(), QStringLiteral("Rendszerinformációk"));
        QVERIFY(window->Timer1->isActive());
        // No fixture is involved here, so the number of processes is not known, only that there
        // are some.
        QVERIFY(window->ListView2->topLevelItemCount() > 0);

        // Docked at the bottom of the main window.
        window->dock()->setFloating(false);
        QVERIFY(window->isDocked());
        QCOMPARE(main.dockWidgetArea(window->dock()), Qt::BottomDockWidgetArea);
        window->dock()->close();
        QVERIFY(!window->Timer1->isActive());
        // Running the command after closing the dock must bring back the same window, not make a
        // second one.
        command->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(SystemInformationWindow(), window);
    }

    // The tray text and the window both depend on a tick count for their drive lines. Asking for
    // the tray text must leave the window's counter and its summary as they were.
    void traySummaryDoesNotDisturbTheWindow()
    {
        TQuibMain main;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TOptions options(&main);
        RegisterSystemCommands(&main);
        main.menuAction(QStringLiteral("m4SystemInformation"))->trigger();
        TSystemInformation *window = SystemInformationWindow();
        QVERIFY(window);
        // Ticks are made first so that the counter has moved on and a reset would be noticed.
        window->Timer1Timer();
        window->Timer1Timer();
        const int ticks = window->tickCounter();
        const QString windowSummary = window->SystemSummary();

        const QString summary = SystemSummaryText();
        QCOMPARE(window->tickCounter(), ticks);
        QCOMPARE(window->SystemSummary(), windowSummary);
        const QStringList lines = summaryLines(summary);
        QVERIFY(lines.size() >= 10);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Felhasználható memória:")));
        QVERIFY(lines.at(8).startsWith(QStringLiteral("Futó processzek száma:")));
        // The tray always gets the drive lines, on every call.
        const int drives = int(lines.size()) - 10;
        QCOMPARE(int(summaryLines(SystemSummaryText()).size()) - 10, drives);
        QCOMPARE(int(summaryLines(SystemSummaryText()).size()) - 10, drives);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
QUIB_TEST_MAIN(TestSystemInformation)
#include "tst_systeminformation.moc"
