/*
 * Drives the services panel of the main window against a fake systemd on a private D-Bus daemon
 * and checks list images, buttons, messages and saved settings. One bus and one main window serve
 * the whole run, while makePanel gives a test its own fake, manager and panel; the dead-bus test
 * builds these itself. A test changes the fake or clicks a button, waits for itemsChanged or
 * operationHandled, then compares what the panel shows. The image numbers used throughout are 3
 * for running, 0 for stopped, 1 for start pending and 7 for not found.
 */
#include "fakesystemd.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/paneloc.h"
#include "utilities/dlgservices.h"
#include "utilities/services.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The standard units: one of each state the panel shows differently.
void addUnits(FakeSystemd &fake)
{
    FakeSystemdBus::addUnit(fake, "ssh.service", "OpenBSD Secure Shell server", "active",
                            "running");
    FakeSystemdBus::addUnit(fake, "cups.service", "CUPS Scheduler", "inactive", "dead");
    FakeSystemdBus::addUnit(fake, "slow.service", "Slow starter", "activating", "start");
    // No test watches this unit; it matters to the picker, which must list it between cups.service
    // and rsync.service.
    FakeSystemdBus::addUnit(fake, "going.service", "Going away", "deactivating", "stop-sigterm");
    // The picker merges these files with the units above. ssh.service is in both and must appear
    // once; rsync.service has only a file, so it has no description and is listed by its unit
    // name.
    fake.unitFiles = {
        {"/lib/systemd/system/ssh.service", "enabled"},
        {"/lib/systemd/system/rsync.service", "disabled"},
    };
}

// The third value is the image a row shows until a poll replaces it. removed.service is
// deliberately absent from addUnits, so its 7 must survive a poll while the other three change.
// Tests refer to these entries by row index, so their order matters.
const QList<WatchedService> Watched = {
    {"Secure Shell", "ssh.service", 7},
    {"Printing", "cups.service", 7},
    {"Slow", "slow.service", 7},
    {"Gone", "removed.service", 7},
};

} // namespace

class TestServicesPanel : public QObject
{
    Q_OBJECT

private:
    FakeSystemdBus m_bus;
    // Shared by all tests, so whatever one leaves behind, such as an open services panel or a
    // column width, is still there for the next.
    std::unique_ptr<TQuibMain> m_main;

    // Keeps one test's objects together. The destructor body runs before the members are
    // destroyed, so the panel goes first, then the manager it points to, and last the bus.
    struct Panel
    {
        std::unique_ptr<FakeSystemdBus::Bus> bus;
        std::unique_ptr<ServiceManager> manager;
        TServices *services = nullptr; // owned by the main window's panel
        ~Panel() { delete services; }
    };

    // A panel in the main window's services panel, talking to a fresh fake.
    std::unique_ptr<Panel> makePanel(const QList<WatchedService> &items = {})
    {
        auto panel = std::make_unique<Panel>();
        panel->bus = m_bus.fake();
        // QVERIFY cannot be used in a function that returns a value, so failure is passed on as
        // null and the caller's QVERIFY(panel) reports it.
        if (!panel->bus)
            return nullptr;
        addUnits(*panel->bus->fake);
        panel->manager = std::make_unique<ServiceManager>(panel->bus->client,
                                                          ServiceManager::systemdServiceName());
        // An earlier test that failed halfway may have left the panel open. Closing it first means
        // the new TServices starts without polling, so tests decide when a poll happens.
        m_main->pnlServ->Close();
        panel->services = new TServices(panel->manager.get());
        panel->services->attachToPanel(m_main->pnlServ);
        panel->services->watchList().setItems(items);
        return panel;
    }

    // Runs one poll by calling the timer's handler directly, which also works while the panel is
    // closed. The spy's wait counts only signals that arrive after it begins, so this relies on
    // the reply coming through the event loop. Returns false if nothing arrives within five
    // seconds.
    static bool pollNow(TServices &services)
    {
        QSignalSpy changed(&services.watchList(), &ServiceWatchList::itemsChanged);
        services.ServTimerTimer();
        return changed.wait(5000);
    }

    // Makes the row the only selected one. The row must exist, since topLevelItem returns null for
    // an index out of range.
    static void select(TServices &services, int row)
    {
        services.lvServ->clearSelection();
        services.lvServ->topLevelItem(row)->setSelected(true);
    }

    // Reads the image numbers kept as item data, because icons are awkward to compare. A row
    // without that data would read as 0, the same as stopped.
    static QList<int> shownImages(const TServices &services)
    {
        QList<int> images;
        for (int i = 0; i < services.lvServ->topLevelItemCount(); ++i)
            images.append(services.lvServ->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return images;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole test class, since nothing below can run without a daemon.
        if (!FakeSystemdBus::available())
            QSKIP("dbus-daemon is not installed");
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        QuibTest::resetSandbox();
        m_main = std::make_unique<TQuibMain>();
        m_main->resize(900, 600);
        // The window has to be shown, because isVisible on the panel and its children is true only
        // when their ancestors are visible too.
        m_main->show();
    }

    void cleanupTestCase()
    {
        // Torn down in the reverse order of initTestCase, so the window never outlives the bus.
        m_main.reset();
        m_bus.stop();
    }

    // Runs before every test function and every data row, which keeps a service list saved by one
    // test from reaching the next.
    void init() { QuibTest::resetSandbox(); }

    void pollShowsStatesInTheList()
    {
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        TServices &services = *panel->services;
        QCOMPARE(services.lvServ->topLevelItemCount(), 4);
        QCOMPARE(services.lvServ->topLevelItem(0)->text(0), QStringLiteral("Secure Shell"));
        // Before any poll the rows show the images passed to setItems, not the real states.
        QCOMPARE(shownImages(services), (QList<int>{7, 7, 7, 7}));
        QVERIFY(pollNow(services));
        // The fake has ssh active, cups inactive, slow activating and no removed.service, which
        // gives 3, 0, 1 and 7 in row order.
        QCOMPARE(shownImages(services), (QList<int>{3, 0, 1, 7}));
        // Each state has a picture of its own.
        QVERIFY(TServices::stateImage(3).pixmap(16).toImage() !=
                TServices::stateImage(0).pixmap(16).toImage());
    }

    // The row column indexes Watched. Neither button is offered for a pending or missing service,
    // and at no time are both.
    void startAndStopFollowTheState_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("stop");
        QTest::newRow("running") << 0 << false << true;
        QTest::newRow("stopped") << 1 << true << false;
        QTest::newRow("start pending") << 2 << false << false;
        QTest::newRow("not found") << 3 << false << false;
    }

    void startAndStopFollowTheState()
    {
        QFETCH(int, row);
        QFETCH(bool, start);
        QFETCH(bool, stop);
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        TServices &services = *panel->services;
        QVERIFY(pollNow(services));
        select(services, row);
        QCOMPARE(services.btnServiceStart->isEnabled(), start);
        QCOMPARE(services.btnServiceStop->isEnabled(), stop);
        // With nothing selected both buttons must be off, whatever the previous row allowed.
        services.lvServ->clearSelection();
        QVERIFY(!services.btnServiceStart->isEnabled());
        QVERIFY(!services.btnServiceStop->isEnabled());
    }

    void buttonsFollowAStateChangeUnderTheSelection()
    {
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        TServices &services = *panel->services;
        QVERIFY(pollNow(services));
        select(services, 1);
        QVERIFY(services.btnServiceStart->isEnabled());
        // Changes the fake behind the panel's back, as if the service had been started elsewhere.
        // The selection is not touched again, so only the poll can update the buttons.
        panel->bus->fake->units[QStringLiteral("cups.service")].activeState =
            QStringLiteral("active");
        panel->bus->fake->units[QStringLiteral("cups.service")].subState =
            QStringLiteral("running");
        QVERIFY(pollNow(services));
        QVERIFY(!services.btnServiceStart->isEnabled());
        QVERIFY(services.btnServiceStop->isEnabled());
    }

    void startingAStoppedServiceStartsIt()
    {
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        TServices &services = *panel->services;
        // No answer is prepared, because a successful start must not bring up a message.
        MessageAnswers answers;
        QVERIFY(pollNow(services));
        select(services, 1);
        // Created before the click so that the outcome cannot be missed.
        QSignalSpy handled(&services, &TServices::operationHandled);
        QTest::mouseClick(services.btnServiceStart, Qt::LeftButton);
        // The buttons wait for the answer.
        QVERIFY(!services.pnlServC->isEnabled());
        QVERIFY(handled.wait(5000));
        QVERIFY(services.pnlServC->isEnabled());
        QCOMPARE(handled.at(0).at(1).value<ServiceOutcome>(), ServiceOutcome::Success);
        QCOMPARE(answers.count(), 0);
        QCOMPARE(panel->bus->fake->calls.size(), 1);
        QCOMPARE(panel->bus->fake->calls.at(0).method, QStringLiteral("StartUnit"));
        QCOMPARE(panel->bus->fake->calls.at(0).unit, QStringLiteral("cups.service"));
        // The start request must carry the interactive flag, not just the right method and unit.
        QVERIFY(panel->bus->fake->calls.at(0).interactive);
        QVERIFY(pollNow(services));
        QCOMPARE(shownImages(services).at(1), 3);
        QVERIFY(services.btnServiceStop->isEnabled());
        QVERIFY(!services.btnServiceStart->isEnabled());
    }

    void startingARunningServiceShowsMessage335()
    {
        // The list still shows the service stopped (no poll since it was
        // started elsewhere), so Start is offered.
        auto panel = makePanel({{"Secure Shell", "ssh.service", 0}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        MessageAnswers answers;
        // Prepared before the click, since the message comes up while the test is waiting for the
        // operation to finish.
        answers.press(QStringLiteral("OK"));
        select(services, 0);
        QVERIFY(services.btnServiceStart->isEnabled());
        QSignalSpy handled(&services, &TServices::operationHandled);
        QTest::mouseClick(services.btnServiceStart, Qt::LeftButton);
        QVERIFY(handled.wait(5000));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Hiba: \n\nA szolgáltatás már fut!"));
        QVERIFY(answers.unexpected().isEmpty());
        // The real state is found out before anything is started, so no StartUnit call may have
        // reached the fake.
        QVERIFY(panel->bus->fake->calls.isEmpty());
        QVERIFY(services.pnlServC->isEnabled());
    }

    void stoppingAStoppedServiceShowsMessage347()
    {
        // The reverse mismatch: the stored 3 makes Stop available although the fake has
        // cups.service dead.
        auto panel = makePanel({{"Printing", "cups.service", 3}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        select(services, 0);
        QSignalSpy handled(&services, &TServices::operationHandled);
        QTest::mouseClick(services.btnServiceStop, Qt::LeftButton);
        QVERIFY(handled.wait(5000));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Hiba: \n\nA szolgáltatás nem fut!"));
    }

    // The unit result alone does not choose the message: exit-code gives three different texts,
    // depending on whether the status is 203, 217 or 1. A result without a text of its own is
    // shown as it stands.
    void failedStartsAreReported_data()
    {
        QTest::addColumn<QString>("unitResult");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("shown");
        QTest::newRow("program missing")
            << "exit-code" << 203 << "A szolgáltatás elérési útvonala nem található!";
        QTest::newRow("user unknown") << "exit-code" << 217 << "A szolgáltatás nem tudott belépni!";
        QTest::newRow("no resources")
            << "resources" << 0 << "Nem hozható létre szál (thread) az adott szolgáltatáshoz!";
        // No message of its own: systemd's word for it.
        QTest::newRow("other failure") << "exit-code" << 1 << "exit-code";
        QTest::newRow("core dump") << "core-dump" << 0 << "core-dump";
    }

    void failedStartsAreReported()
    {
        QFETCH(QString, unitResult);
        QFETCH(int, exitStatus);
        QFETCH(QString, shown);
        auto panel = makePanel({{"Printing", "cups.service", 0}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        FakeSystemd &fake = *panel->bus->fake;
        // The job is accepted but ends as failed, so the panel has to look at the unit's
        // properties to learn why.
        fake.jobResults.insert(QStringLiteral("cups.service"), QStringLiteral("failed"));
        FakeSystemd::Unit &unit = fake.units[QStringLiteral("cups.service")];
        unit.result = unitResult;
        // A main process code is set only when there is an exit status: 203 gives code 1 and
        // status 203, while the resources and core-dump rows leave both at 0.
        unit.execMainCode = exitStatus ? 1 : 0;
        unit.execMainStatus = exitStatus;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        select(services, 0);
        QSignalSpy handled(&services, &TServices::operationHandled);
        QTest::mouseClick(services.btnServiceStart, Qt::LeftButton);
        QVERIFY(handled.wait(5000));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Hiba: \n\n") + shown);
        QCOMPARE(answers.last().title, QStringLiteral("Hiba"));
        QVERIFY(services.pnlServC->isEnabled());
        // The poll then shows it stopped, to be started again.
        QVERIFY(pollNow(services));
        QCOMPARE(shownImages(services), QList<int>{0});
        QVERIFY(services.btnServiceStart->isEnabled());
    }

    void listColumnIsKeptWithTheWindowPlacement()
    {
        // Must be set before makePanel, because the column takes its width from here when the
        // panel is attached. Later resizing is written back to the same field.
        m_main->ServListWidth = 90;
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        QTreeWidget *list = panel->services->lvServ;
        QCOMPARE(list->columnWidth(0), 90);
        list->setColumnWidth(0, 130);
        QCOMPARE(m_main->ServListWidth, 130);
        // A column narrower than the list needs no scrolling.
        m_main->pnlServ->setSizeWhenOpened(220);
        m_main->pnlServ->Open();
        // The new size may reach the viewport only after events have run, so this retries. The
        // scroll range means nothing until the viewport is wider than the 130 pixel column.
        QTRY_VERIFY(list->viewport()->width() > 130);
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        m_main->pnlServ->Close();
    }

    void pollingRunsOnlyWhileThePanelIsOpen()
    {
        auto panel = makePanel(Watched);
        QVERIFY(panel);
        TServices &services = *panel->services;
        FakeSystemd &fake = *panel->bus->fake;
        QVERIFY(!m_main->pnlServ->opened());
        QVERIFY(!services.watchList().isPolling());
        QVERIFY(services.isHidden());
        // Gives a poll queued during attachment the chance to run, so that the zero below is
        // meaningful.
        QCoreApplication::processEvents();
        QCOMPARE(fake.listCalls, 0);

        QSignalSpy changed(&services.watchList(), &ServiceWatchList::itemsChanged);
        m_main->pnlServ->Open();
        QVERIFY(services.watchList().isPolling());
        QVERIFY(services.isVisible());
        // Opening shows the states at once.
        QVERIFY(changed.wait(5000));
        // One list call covers all four watched services; it is not one call per row.
        QCOMPARE(fake.listCalls, 1);
        QCOMPARE(shownImages(services), (QList<int>{3, 0, 1, 7}));

        m_main->pnlServ->Close();
        QVERIFY(!services.watchList().isPolling());
        QVERIFY(services.isHidden());
    }

    void pickerRebuildsTheWatchList()
    {
        auto panel = makePanel({{"Printing", "cups.service", 7}, {"Gone", "removed.service", 7}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        m_main->pnlServ->Open();
        QSignalSpy closed(&services, &TServices::pickerClosed);

        QTest::mouseClick(services.btnServiceAdd, Qt::LeftButton);
        // Polling pauses as soon as Add is clicked, before the picker has appeared.
        QVERIFY(!services.watchList().isPolling());
        TdlgServices *picker = services.dlgServices();
        // The picker becomes visible only later, so its list must not be read before this
        // succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), 5000);
        QCOMPARE(picker->windowTitle(), QStringLiteral("Szervizek"));
        // Every service unit in enumeration order; the watched one checked.
        QStringList names;
        QList<bool> checked;
        for (int i = 0; i < picker->lvs->count(); ++i) {
            names.append(picker->lvs->item(i)->text());
            checked.append(picker->lvs->item(i)->checkState() == Qt::Checked);
        }
        // The order follows the unit names, not the texts shown: cups, going, rsync, slow, ssh.
        // That is why the Secure Shell entry comes last, at index 4.
        QCOMPARE(names, (QStringList{"CUPS Scheduler", "Going away", "rsync.service",
                                     "Slow starter", "OpenBSD Secure Shell server"}));
        QCOMPARE(checked, (QList<bool>{true, false, false, false, false}));

        picker->lvs->item(4)->setCheckState(Qt::Checked);
        QSignalSpy changed(&services.watchList(), &ServiceWatchList::itemsChanged);
        QTest::mouseClick(picker->btnOK, Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), true);
        // The list is rebuilt from the checked entries alone: cups and the newly checked ssh
        // remain. removed.service is dropped because the picker could not offer it, and "Printing"
        // gives way to the unit's description.
        QCOMPARE(services.lvServ->topLevelItemCount(), 2);
        QCOMPARE(services.lvServ->topLevelItem(0)->text(0), QStringLiteral("CUPS Scheduler"));
        QCOMPARE(services.lvServ->topLevelItem(1)->text(0),
                 QStringLiteral("OpenBSD Secure Shell server"));
        QCOMPARE(services.watchList().items().at(1).serviceName, QStringLiteral("ssh.service"));
        // The poll runs again, with one poll at once.
        QVERIFY(services.watchList().isPolling());
        QVERIFY(changed.wait(5000));
        QCOMPARE(shownImages(services), (QList<int>{0, 3}));
        m_main->pnlServ->Close();
    }

    void cancelledPickerKeepsTheWatchList()
    {
        auto panel = makePanel({{"Gone", "removed.service", 7}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        m_main->pnlServ->Open();
        QTest::mouseClick(services.btnServiceAdd, Qt::LeftButton);
        TdlgServices *picker = services.dlgServices();
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), 5000);
        // Checks an entry that is not being watched, so that a cancel which still applied the
        // choice would show up below.
        picker->lvs->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(picker->btnCancel, Qt::LeftButton);
        QCOMPARE(services.watchList().items().size(), 1);
        QCOMPARE(services.watchList().items().at(0).serviceName, QStringLiteral("removed.service"));
        QVERIFY(services.watchList().isPolling());
        m_main->pnlServ->Close();
    }

    void deletingTheLastItemSavesCountZero()
    {
        auto panel = makePanel({{"Secure Shell", "ssh.service", 7}});
        QVERIFY(panel);
        TServices &services = *panel->services;
        // Saves one entry first, so that the second save has something to remove.
        QVERIFY(services.SaveServiceList());
        select(services, 0);
        QTest::mouseClick(services.btnServiceDelete, Qt::LeftButton);
        QCOMPARE(services.lvServ->topLevelItemCount(), 0);
        QVERIFY(!services.btnServiceDelete->isEnabled());
        QVERIFY(services.SaveServiceList());

        // Reads the stored file itself rather than loading the list, since leftover values beyond
        // the count would not be noticed that way.
        QFile file(Registry::fileName(Registry::CurrentUser));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        const QByteArray section = "[HKEY_CURRENT_USER\\Software\\Quib\\Services]\n";
        const qsizetype at = content.indexOf(section);
        QVERIFY(at >= 0);
        QByteArray values = content.mid(at + section.size());
        // Cuts the text at the next section header. If this section is the last one, indexOf gives
        // -1 and the rest of the file is kept.
        if (const qsizetype next = values.indexOf("\n["); next >= 0)
            values.truncate(next);
        // Comparing the whole section proves that the deleted entry's values are gone as well as
        // that the count is zero.
        QCOMPARE(values.trimmed(), QByteArray("\"Count\"=dword:00000000"));
    }

    void watchListLoadsFromTheRegistry()
    {
        QVERIFY(
            saveServiceList({{"Secure Shell", "ssh.service", 3}, {"Nyomtató", "cups.service", 0}}));
        auto panel = makePanel();
        QVERIFY(panel);
        TServices &services = *panel->services;
        services.LoadServiceList();
        QCOMPARE(services.lvServ->topLevelItemCount(), 2);
        QCOMPARE(services.lvServ->topLevelItem(1)->text(0), QStringLiteral("Nyomtató"));
        // The saved images 3 and 0 are not brought back: loaded entries start at 7 until a poll
        // finds their state.
        QCOMPARE(shownImages(services), (QList<int>{7, 7}));
    }

    void withoutSystemBusEverythingIsNotFoundAndSilent()
    {
        QDBusConnection dead =
            QDBusConnection::connectToBus(m_bus.deadAddress(), QStringLiteral("dead"));
        QVERIFY(!dead.isConnected());
        {
            ServiceManager manager(dead, ServiceManager::systemdServiceName());
            m_main->pnlServ->Close();
            TServices services(&manager);
            services.attachToPanel(m_main->pnlServ);
            // Stale states from an earlier poll.
            services.watchList().setItems(
                {{"Secure Shell", "ssh.service", 0}, {"Printing", "cups.service", 3}});
            MessageAnswers answers;
            select(services, 0);
            QSignalSpy handled(&services, &TServices::operationHandled);
            QTest::mouseClick(services.btnServiceStart, Qt::LeftButton);
            QVERIFY(handled.wait(5000));
            QCOMPARE(handled.at(0).at(1).value<ServiceOutcome>(), ServiceOutcome::NotFound);
            // Unlike the other failures, NotFound is reported only through the signal, with no
            // message to the user.
            QCOMPARE(answers.count(), 0);
            QVERIFY(services.pnlServC->isEnabled());

            QVERIFY(pollNow(services));
            // A poll that cannot reach the bus still finishes and replaces the stale 0 and 3,
            // which in turn disables both buttons.
            QCOMPARE(shownImages(services), (QList<int>{7, 7}));
            QVERIFY(!services.btnServiceStart->isEnabled());
            QVERIFY(!services.btnServiceStop->isEnabled());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QUIB_TEST_MAIN(TestServicesPanel)
#include "tst_servicespanel.moc"
