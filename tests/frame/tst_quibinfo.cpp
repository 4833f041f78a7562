/*
 * Tests the version box in its two roles: a splash that ignores clicks and goes away on its timer,
 * and a modal about box that closes on a click or on Escape. The expected values are read from Qt
 * on the running machine, so the tests hold on any system. showAbout() returns only when the box
 * is closed, so those tests look at it from a zero-delay timer queued beforehand and check the
 * recorded flags afterwards.
 */
#include "frame/messagetable.h"
#include "frame/quibinfo.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVersionNumber>

class TestQuibInfo : public QObject
{
    Q_OBJECT

private:
    // "/test|a.txt" gives two arguments. The empty text is handled apart because split() would
    // turn it into a list with one empty argument instead of none.
    static QStringList splitArguments(const QString &text)
    {
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2.17")); }
    void init() { QuibTest::resetSandbox(); }

    // Runs first: the driver list can only be emptied before the SQL
    // plugins have been looked for in this process.
    void noDriversReadsNotInstalled()
    {
        const QStringList paths = QCoreApplication::libraryPaths();
        QTemporaryDir empty;
        QCoreApplication::setLibraryPaths({empty.path()});
        const QString text = TQuibInfo::DatabaseDriversText();
        // Put back before the comparisons: a failing one leaves the function at once, and the
        // later tests would then look for their plugins in the empty folder.
        QCoreApplication::setLibraryPaths(paths);
        QCOMPARE(text, QStringLiteral("Nincs telepítve"));
        QCOMPARE(text, MessageTable::instance().text(364));
    }

    void form()
    {
        TQuibMain main;
        TQuibInfo info({}, &main);
        // Constructing a box makes it the one that the global pointer refers to.
        QCOMPARE(QuibInfo, &info);
        QCOMPARE(info.size(), QSize(383, 200));
        QVERIFY(info.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(info.windowFlags() & Qt::WindowStaysOnTopHint);
        // A box counts as the splash until it is opened through showAbout().
        QVERIFY(info.isSplash());
        QVERIFY(info.lblVer->font().bold());
        QVERIFY(!info.Timer1->isActive());
        QCOMPARE(info.Timer1->interval(), 2000);
        // Nothing is read before the box shows.
        for (const QLabel *value : {info.lblVer, info.lblOpr, info.lblBDE})
            QCOMPARE(value->text(), QStringLiteral("ismeretlen"));
        const QStringList captions = {QStringLiteral("Verziószám:"),
                                      QStringLiteral("Operációs rendszer:"),
                                      QStringLiteral("Adatbázis-meghajtók (Qt SQL):")};
        for (const QString &caption : captions) {
            bool found = false;
            // Looks through all labels by text, so the check doesn't depend on what the caption
            // labels are called.
            for (const QLabel *label : info.findChildren<QLabel *>())
                found = found || label->text() == caption;
            QVERIFY2(found, qPrintable(caption));
        }
    }

    void showingFillsTheValues()
    {
        TQuibMain main;
        TQuibInfo info({}, &main);
        info.show();
        QCOMPARE(info.lblVer->text(), QStringLiteral("1.4.2.17"));
        QVERIFY(info.lblOpr->text().startsWith(QSysInfo::prettyProductName()));
        QVERIFY(info.lblOpr->text().contains(QSysInfo::kernelVersion()));
        const QStringList drivers = QSqlDatabase::drivers();
        // Guards the comparison below against an empty list, for which the box shows a message
        // instead of names.
        QVERIFY(drivers.contains(QStringLiteral("QSQLITE")));
        QCOMPARE(info.lblBDE->text(), drivers.join(QStringLiteral(", ")));
        // Centred on the screen.
        const QRect screen = info.screen()->availableGeometry();
        // One pixel of tolerance, because the centre of a rectangle is rounded to whole pixels.
        QVERIFY(qAbs(info.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(info.frameGeometry().center().y() - screen.center().y()) <= 1);
        // Long texts wrap without being cut, from the first painting on.
        for (const QLabel *value : {info.lblVer, info.lblOpr, info.lblBDE}) {
            // heightForWidth() tells how tall the wrapped text is at the label's present width. No
            // event loop runs between show() and here, so the layout must already be right.
            QVERIFY(value->height() >= value->heightForWidth(value->width()));
            QVERIFY(info.rect().contains(value->mapTo(&info, value->rect().bottomRight())));
        }
        info.close();
    }

    void splashIgnoresClicksAndEndsOnItsTimer()
    {
        TQuibMain main;
        TQuibInfo info({}, &main);
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));

        QTest::mouseClick(info.lblVer, Qt::LeftButton);
        QTest::mouseClick(info.findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
        QTest::keyClick(&info, Qt::Key_Escape);
        QVERIFY(info.isVisible());

        info.StartSplashTimer();
        QVERIFY(info.Timer1->isActive());
        QVERIFY(info.isVisible());
        // Calls the timeout handler directly instead of waiting out the 2000 milliseconds.
        info.Timer1Timer();
        QVERIFY(!info.isVisible());
        QVERIFY(info.isSplash());
    }

    void quittingClosesTheSplash()
    {
        // Quitting asks every window to close and gives up at the first that
        // stays: with the splash up, the program would go on running.
        TQuibMain main;
        main.show();
        // This splash is the main window's own; the test creates none.
        QVERIFY(QuibInfo && QuibInfo->isVisible() && QuibInfo->isSplash());
        QApplication::closeAllWindows();
        QVERIFY(!QuibInfo->isVisible());
        QVERIFY(!main.isVisible());
    }

    // A splash timer may still be running when the about box is opened; its timeout must not close
    // that box.
    void timerLeavesTheAboutBoxAlone()
    {
        TQuibMain main;
        TQuibInfo info({}, &main);
        info.StartSplashTimer();
        bool open = false;
        QTimer::singleShot(0, &info, [&] {
            info.Timer1Timer();
            open = info.isVisible();
            // Ends the loop inside showAbout(), which would otherwise never return.
            info.done(0);
        });
        info.showAbout();
        QVERIFY(open);
    }

    void aboutBoxClosesOnAnyClick_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("picture") << "Image1";
        QTest::newRow("version") << "lblVer";
        QTest::newRow("system caption") << "Label2";
        QTest::newRow("credits") << "Label4";
        // No widget to click: an empty target stands for the Escape key.
        QTest::newRow("Escape") << "";
    }

    void aboutBoxClosesOnAnyClick()
    {
        QFETCH(QString, target);
        TQuibMain main;
        TQuibInfo info({}, &main);
        // Each flag starts with the value that fails the test, so a timer that never ran can't
        // pass. The lambda only records: a failing check in it would return early and skip the
        // done() that ends the loop.
        bool modal = false;
        bool splash = true;
        bool closed = false;
        QTimer::singleShot(0, &info, [&] {
            modal = info.isModal() && info.isVisible();
            splash = info.isSplash();
            if (target.isEmpty()) {
                QTest::keyClick(&info, Qt::Key_Escape);
            } else {
                QWidget *widget = info.findChild<QWidget *>(target);
                if (widget)
                    QTest::mouseClick(widget, Qt::LeftButton);
            }
            closed = !info.isVisible();
            // If the click didn't close the box, it is closed here so that the test fails instead
            // of hanging.
            if (!closed)
                info.done(0);
        });
        info.showAbout();
        QVERIFY(modal);
        QVERIFY(!splash);
        QVERIFY(closed);
    }

    void versionBoxOnTest_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("only /test") << "/test" << true;
        QTest::newRow("capitals") << "/TEST" << false;
        QTest::newRow("with a file") << "/test|a.txt" << false;
        QTest::newRow("none") << "" << false;
    }

    void versionBoxOnTest()
    {
        QFETCH(QString, arguments);
        QFETCH(bool, shown);
        // Set up before the box is constructed, because the version message appears during
        // construction.
        MessageAnswers answers;
        if (shown)
            answers.press(QStringLiteral("OK"));
        TQuibMain main;
        TQuibInfo info(splitArguments(arguments), &main);
        QCOMPARE(answers.count(), shown ? 1 : 0);
        QVERIFY(answers.unexpected().isEmpty());
        if (!shown)
            return;
        // The recorded message has plain \n breaks, while the text checked at the end of the test
        // has \n\r.
        const QStringList lines = answers.last().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5);
        const QStringList names = {
            "MajorVersion: ", "MinorVersion: ", "PlatformID: ", "BuildVersion: ", "CSDVersion: "};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(lines[i].startsWith(names[i]), qPrintable(lines[i]));
        // Parsing stops at the first part that isn't a number: 6.8.3-generic gives 6, 8 and 3.
        const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
        QCOMPARE(lines[0],
                 QStringLiteral("MajorVersion: ") + QString::number(kernel.majorVersion()));
        QCOMPARE(lines[1],
                 QStringLiteral("MinorVersion: ") + QString::number(kernel.minorVersion()));
        QCOMPARE(lines[2], QStringLiteral("PlatformID: ") + QSysInfo::kernelType());
        QCOMPARE(lines[3],
                 QStringLiteral("BuildVersion: ") + QString::number(kernel.microVersion()));
        // Line breaks as the program's messages write them.
        QVERIFY(
            TQuibInfo::OperatingSystemVersionText().contains(QStringLiteral("\n\rMinorVersion: ")));
    }
};

QUIB_TEST_MAIN(TestQuibInfo)
#include "tst_quibinfo.moc"
