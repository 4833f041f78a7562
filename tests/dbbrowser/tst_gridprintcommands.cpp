/*
 * Runs the database window's print commands into PDF files and reads the text back with pdftotext
 * to compare it with the rows on screen. init builds a new frame and sets its printer to PDF on
 * A4; a test then names the output file, registers answers for the modal dialogs and only after
 * that starts the print, since those dialogs block. Tests that need to look inside a running print
 * wrap the component's OnProgress handler and pass each call on to the original. The printer and
 * the progress dialog are shared objects, so state left after a print is checked as well.
 */
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "quibtest.h"

#include "dbbrowser/davidarprintdlg.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowser/dbgridprint.h"
#include "dbbrowser/printingdlg.h"
#include "gridprint/gridprintpreview.h"
#include "gridprint/olkgridprint.h"
#include "gridprint/olkgridprintdlg.h"
#include "platform/registry.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace DbBrowserTest;

// A database window's printing as a user meets it: the main menu's print
// command with its choice of the query text or the table, the grid menu's
// "Nyomtatás" submenu, the progress dialog with its page labels and its
// abort, the window held while a print runs.
class TestGridPrintCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void printCommandPrintsTable();
    void printCommandPrintsQueryText();
    void printCommandCancelled();
    void progressLabels_data();
    void progressLabels();
    void stoppingAPrint_data();
    void stoppingAPrint();
    void hiddenColumnsAndQueries();
    void gridMenu();
    void previewRecordsWithProgress();

private:
    // A window showing the table szamla of 100 rows.
    TmdiDAVidar *tableWindow();
    // The text of the PDF, one string per page that has text, with lines joined by line feeds and
    // runs of blanks reduced to one space.
    QStringList pages(const QString &pdf) const;
    QString pdfPath(const QString &name) const { return m_dir.filePath(name); }

    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
    // One folder serves the whole run, so each test uses file names of its own.
    QTemporaryDir m_dir;
};

void TestGridPrintCommands::initTestCase()
{
    // A failure in initTestCase keeps the test functions from running, so pdfPath can rely on the
    // folder.
    QVERIFY(m_dir.isValid());
}

void TestGridPrintCommands::init()
{
    // The printed pages are read back with this tool. The skip comes before the frame is built, so
    // a skipped test has no window to take down.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils)");
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    setOption(&TOptions::cbThread, false);
    // The menu commands print on this same printer. The PDF format keeps paper and devices out of
    // the tests, and the fixed page size keeps the division into pages from depending on the
    // machine's default.
    QPrinter *printer = m_frame->main.printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
}

void TestGridPrintCommands::cleanup()
{
    // The windows are destroyed before the databases they have open are dropped.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestGridPrintCommands::tableWindow()
{
    QStringList statements{
        QStringLiteral("create table szamla (id integer, nev varchar(30), osszeg integer)")};
    QString values;
    // Builds a single insert with 100 value groups. %1 is the separator, empty for the first row,
    // and %2 occurs twice, so id and name share a number: row 7 becomes (7, 'Tétel 7', 70). The
    // checks on printed rows rely on this pattern.
    for (int id = 1; id <= 100; ++id)
        values += QStringLiteral("%1(%2, 'Tétel %2', %3)")
                      .arg(id > 1 ? QStringLiteral(", ") : QString())
                      .arg(id)
                      .arg(id * 10);
    statements << QStringLiteral("insert into szamla values ") + values;
    TmdiDAVidar *window = windowOnFreshDatabase(m_env, DbTestEnv::sqlite(), statements);
    if (!window)
        return nullptr;
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(
            control<DrawnComboBox>(window, "cbtables")->findText(QStringLiteral("szamla")));
    window->s4Click();
    // Null covers both a window that was not made and a table that did not open, so callers need a
    // single check.
    return window->tableOpen() ? window : nullptr;
}

QStringList TestGridPrintCommands::pages(const QString &pdf) const
{
    QProcess p;
    // -layout keeps the cells of a grid row on one text line, and the final - sends the text to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False after 60 seconds or if the program could not start. The empty list then fails the
    // callers' checks on the page count.
    if (!p.waitForFinished(60000))
        return {};
    QStringList out;
    // pdftotext ends each page with a form feed, so the split leaves an empty piece at the end.
    // Pieces without text are dropped below, hence a blank page is not counted either.
    for (const QString &page : QString::fromUtf8(p.readAllStandardOutput()).split('\f')) {
        QStringList lines;
        for (const QString &line : page.split('\n'))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        if (!lines.isEmpty())
            out << lines.join('\n');
    }
    return out;
}

void TestGridPrintCommands::printCommandPrintsTable()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    const QString pdf = pdfPath(QStringLiteral("table.pdf"));
    m_frame->main.printer()->setOutputFileName(pdf);
    ModalAnswers modals;
    // The menu route opens the printer setup first; it is accepted so that the command goes on to
    // the choice of query or table.
    modals.on(QStringLiteral("psd"), [](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    modals.on(QStringLiteral("DAVidarPrintDlg"), [](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarPrintDlg *>(w);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("DAVidar nyomtatás"));
        QCOMPARE(dialog->rgPrint->items(),
                 (QStringList{QStringLiteral("A lekérdezés"), QStringLiteral("A táblázat")}));
        // The query is the preselected choice, so the table has to be picked explicitly below.
        QCOMPARE(dialog->rgPrint->itemIndex(), 0);
        QCOMPARE(dialog->OKBtn->text(), QStringLiteral("Nyomtatás"));
        dialog->rgPrint->setItemIndex(TDAVidarPrintDlg::Table);
        dialog->OKBtn->click();
    });
    m_frame->main.menuAction("m1PrintDocument")->trigger();
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
    // No answer is left unused, which shows that both dialogs really appeared.
    QCOMPARE(modals.pending(), 0);

    // The setup dialog's printer went to the component; the paper shows the
    // title, the header row, the rows in order and the window's footer.
    const QStringList printed = pages(pdf);
    // At least two pages are needed to test that the title, header and footer repeat and that rows
    // carry on across a page break.
    QVERIFY(printed.size() >= 2);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd."));
    // The id expected next. It is not reset between pages, so a row lost or repeated at a page
    // break is noticed.
    int next = 1;
    static const QRegularExpression row(QStringLiteral("^(\\d+) Tétel (\\d+) (\\d+)$"));
    for (int p = 0; p < printed.size(); ++p) {
        const QStringList lines = printed.at(p).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Quib - GridPrint"));
        QCOMPARE(lines.at(1), QStringLiteral("id nev osszeg"));
        QCOMPARE(lines.last(), today + QLatin1Char(' ') + window->windowTitle() + QLatin1Char(' ') +
                                   QString::number(p + 1) + QStringLiteral(". oldal"));
        // Leaves out three lines: title and header at the top, footer at the bottom. On a page
        // with 43 lines, mid(2, 40) gives the 40 rows between them.
        for (const QString &line : lines.mid(2, lines.size() - 3)) {
            const QRegularExpressionMatch m = row.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QCOMPARE(m.captured(1).toInt(), next);
            QCOMPARE(m.captured(3).toInt(), next * 10);
            ++next;
        }
    }
    // One past the last id: 100 rows were matched, from 1 to 100.
    QCOMPARE(next, 101);
    // The grid ends on the last record; the window is usable again.
    QCOMPARE(window->grid()->currentSourceRow(), 99);
    QVERIFY(window->subWindow()->isEnabled());
    QVERIFY(!PrintingDlg->isVisible());
    QVERIFY(!control<DbGridPrint>(window, "gpPrint")->isPrinting());
}

void TestGridPrintCommands::printCommandPrintsQueryText()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText(QStringLiteral("select nev\nfrom szamla\nwhere id = 7"));
    const QString pdf = pdfPath(QStringLiteral("query.pdf"));
    QPrinter *printer = m_frame->main.printer();
    printer->setOutputFileName(pdf);
    ModalAnswers modals;
    modals.on(QStringLiteral("DAVidarPrintDlg"), [](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarPrintDlg *>(w);
        dialog->rgPrint->setItemIndex(TDAVidarPrintDlg::Query);
        dialog->OKBtn->click();
    });
    // Called with the printer directly, not through the menu, so the printer setup dialog does not
    // come up and only the choice has to be answered.
    window->printDocument(printer);
    QVERIFY(modals.unexpected().isEmpty());
    // The print job takes its name from the caption of the selected SQL page.
    QCOMPARE(printer->docName(), window->selectedPage()->Caption);
    const QStringList printed = pages(pdf);
    QCOMPARE(printed.size(), 1);
    // The text starts on the first line with its own line breaks kept; there is no title line
    // above it as in a grid print.
    QVERIFY2(printed.first().startsWith(QStringLiteral("select nev\nfrom szamla\nwhere id = 7")),
             qPrintable(printed.first()));
}

void TestGridPrintCommands::printCommandCancelled()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    const QString pdf = pdfPath(QStringLiteral("cancelled.pdf"));
    QPrinter *printer = m_frame->main.printer();
    printer->setOutputFileName(pdf);
    ModalAnswers modals;
    modals.on(QStringLiteral("DAVidarPrintDlg"), [](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarPrintDlg *>(w);
        // The table is chosen before cancelling, so it is the Cancel button and not a missing
        // choice that stops the print.
        dialog->rgPrint->setItemIndex(TDAVidarPrintDlg::Table);
        dialog->CancelBtn->click();
    });
    window->printDocument(printer);
    QVERIFY(modals.unexpected().isEmpty());
    // Not even an empty file may be created.
    QVERIFY(!QFile::exists(pdf));
}

void TestGridPrintCommands::progressLabels_data()
{
    // Page numbers round up and percentages round down. With 40 rows per page, 100 rows need 3
    // pages and row 41 is on page 2.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("total");
    QTest::newRow("first of 100") << 1 << 100 << 40 << "3. oldal"
                                  << "1. oldal"
                                  << "1 %";
    QTest::newRow("row 40 is on page 1") << 40 << 100 << 40 << "3. oldal"
                                         << "1. oldal"
                                         << "40 %";
    QTest::newRow("row 41 on page 2") << 41 << 100 << 40 << "3. oldal"
                                      << "2. oldal"
                                      << "41 %";
    QTest::newRow("last of 100") << 100 << 100 << 40 << "3. oldal"
                                 << "3. oldal"
                                 << "100 %";
    // 249 of 250 is 99.6 percent and shows as 99, so 100 % is kept for the last row. 250 / 40 is
    // 6.25, which makes 7 pages.
    QTest::newRow("last but one of 250") << 249 << 250 << 40 << "7. oldal"
                                         << "7. oldal"
                                         << "99 %";
    // 80 rows fill exactly 2 pages; an exact division must not add an empty third one.
    QTest::newRow("pages filled exactly") << 80 << 80 << 40 << "2. oldal"
                                          << "2. oldal"
                                          << "100 %";
    // With 0 rows per page the labels count one row to a page: row 3 of 5 is page 3 of 5, and 60
    // %. The division by zero has to be avoided.
    QTest::newRow("no row fits") << 3 << 5 << 0 << "5. oldal"
                                 << "3. oldal"
                                 << "60 %";
}

void TestGridPrintCommands::progressLabels()
{
    QFETCH(int, row);
    QFETCH(int, maxRows);
    QFETCH(int, rowsPerPage);
    QFETCH(QString, pages);
    QFETCH(QString, page);
    QFETCH(QString, total);
    // The handlers are called by hand in the order of a real print: before, progress, after. No
    // table is opened, because the labels follow from the three numbers alone.
    TmdiDAVidar *window = doDBNewWindow();
    TOlkGridPrint *gp = control<DbGridPrint>(window, "gpPrint")->gp;
    gp->OnBeforePrint(nullptr);
    QVERIFY(PrintingDlg->isVisible());
    QCOMPARE(PrintingDlg->windowTitle(), QStringLiteral("Nyomtatás előkészítés..."));
    // The dialog is shared between prints, so the labels must not show old values. The page count
    // is unknown until the first progress call brings the rows per page.
    for (QLabel *label :
         {PrintingDlg->lblMaxPages, PrintingDlg->lblCurrPage, PrintingDlg->lblTotal})
        QCOMPARE(label->text(), QStringLiteral("Ismeretlen"));
    gp->OnProgress(row, maxRows, rowsPerPage);
    QCOMPARE(PrintingDlg->lblMaxPages->text(), pages);
    QCOMPARE(PrintingDlg->lblCurrPage->text(), page);
    QCOMPARE(PrintingDlg->lblTotal->text(), total);
    gp->OnAfterPrint(nullptr);
    QVERIFY(!PrintingDlg->isVisible());
    // Between prints the abort button does nothing.
    PrintingDlg->btnAbort->click();
    // OnAfterPrint must leave no abort handler behind, or a later click would reach a print that
    // is over.
    QVERIFY(!PrintingDlg->onAbort);
}

void TestGridPrintCommands::stoppingAPrint_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Megszakítás") << false;
    QTest::newRow("Esc") << true;
}

void TestGridPrintCommands::stoppingAPrint()
{
    QFETCH(bool, escape);
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    const QString pdf = pdfPath(QStringLiteral("stopped.pdf"));
    // An earlier printout under the same name, to show that a stopped print leaves it untouched.
    QuibTest::writeFile(pdf, "előző nyomat");
    m_frame->main.printer()->setOutputFileName(pdf);
    TOlkGridPrint *gp = control<DbGridPrint>(window, "gpPrint")->gp;
    // A copy of the component's own handler. The wrapper set below calls it, so the progress
    // dialog keeps working while the test looks on.
    const auto progress = gp->OnProgress;
    bool held = false;
    bool dialogStayed = false;
    int lastRow = 0;
    gp->OnProgress = [&](int row, int maxRows, int rowsPerPage) {
        lastRow = row;
        progress(row, maxRows, rowsPerPage);
        // Row 30 of 100 is in the middle of the print, with rows left that must not follow.
        if (row != 30)
            return;
        // The window waits and stays while its print runs.
        held = !window->subWindow()->isEnabled() && !closeWindow(window) &&
               control<DbGridPrint>(window, "gpPrint")->isPrinting();
        if (escape) {
            // Esc would normally close a dialog. Here it has to ask for the abort and leave the
            // dialog up until the print has stopped.
            QTest::keyClick(PrintingDlg, Qt::Key_Escape);
            dialogStayed = PrintingDlg->isVisible();
        } else {
            PrintingDlg->btnAbort->click();
            // Only the Esc case can close the dialog by accident, so the button case simply counts
            // as passed.
            dialogStayed = true;
        }
    };
    control<DbGridPrint>(window, "gpPrint")->Nyomtats2->trigger();
    QVERIFY(held);
    QVERIFY(dialogStayed);
    // The row in progress was the last one.
    QCOMPARE(lastRow, 30);
    QVERIFY(gp->wasAborted());
    QCOMPARE(QuibTest::readFile(pdf), QByteArray("előző nyomat"));
    QVERIFY(!PrintingDlg->isVisible());
    QVERIFY(window->subWindow()->isEnabled());
    // The same close that was refused during the print has to work now.
    QVERIFY(closeWindow(window));
}

void TestGridPrintCommands::hiddenColumnsAndQueries()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    // Column 1 is nev, the only column whose values contain the word Tétel.
    window->grid()->setColumnHidden(1, true);
    const QString pdf = pdfPath(QStringLiteral("hidden.pdf"));
    m_frame->main.printer()->setOutputFileName(pdf);
    control<DbGridPrint>(window, "gpPrint")->doPrintGrid();
    QStringList printed = pages(pdf);
    QVERIFY(!printed.isEmpty());
    QCOMPARE(printed.first().split('\n').at(1), QStringLiteral("id osszeg"));
    QVERIFY(!printed.join('\n').contains(QStringLiteral("Tétel")));

    // A query's rows in its own order.
    window->RunSQL(QStringLiteral("select id, nev from szamla where id <= 3 order by id desc"),
                   false);
    QVERIFY(window->queryOpen());
    // Removes the first printout, so the text read next can only come from the second.
    QFile::remove(pdf);
    control<DbGridPrint>(window, "gpPrint")->doPrintGrid();
    printed = pages(pdf);
    QCOMPARE(printed.size(), 1);
    const QStringList lines = printed.first().split('\n');
    // Header and three rows, in the query's descending order and not by id. The nev column, hidden
    // while the table was open, is printed again for the query.
    QCOMPARE(lines.mid(1, 4), (QStringList{"id nev", "3 Tétel 3", "2 Tétel 2", "1 Tétel 1"}));
}

void TestGridPrintCommands::gridMenu()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    QMenu *submenu = control<DbGridPrint>(window, "gpPrint")->Nyomtats1;
    // A submenu appears among its parent's actions as its menuAction, so that is what has to be
    // looked for.
    QVERIFY(window->grid()->pmdbg->actions().contains(submenu->menuAction()));
    QCOMPARE(submenu->title(), QStringLiteral("Nyomtatás"));
    QStringList texts;
    for (QAction *action : submenu->actions())
        texts << action->text();
    // The & marks the access key of each entry and is part of the text compared.
    QCOMPARE(texts, (QStringList{"&Nyomtatás", "Nyomtatási &beállítások", "&Előnézet",
                                 "Ny&omtató beállítása"}));

    // The printer setup opens on the program's printer.
    ModalAnswers modals;
    // The setup is dismissed; what matters here is that the command opens it, which seen()
    // confirms.
    modals.on(QStringLiteral("psd"), [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    control<DbGridPrint>(window, "gpPrint")->Nyomtatbelltsa1->trigger();
    QCOMPARE(modals.seen(), QStringList{QStringLiteral("psd")});

    // The setup dialog lists the presets kept for the database windows.
    {
        // The inner block ends the Registry object before the dialog reads the presets. The last
        // part of the key, Havi, is the name expected in the list.
        Registry registry;
        QVERIFY(registry.createKey(QStringLiteral("Software\\Quib\\GridPrint\\Havi")));
    }
    QStringList listed;
    modals.on(QStringLiteral("OlkGridPrintDlg"), [&listed](QWidget *w) {
        auto *dialog = qobject_cast<TOlkGridPrintDlg *>(w);
        for (int i = 0; i < dialog->cbSema->count(); ++i)
            listed << dialog->cbSema->itemText(i);
        QCOMPARE(dialog->TitleCaption->text(), QStringLiteral("Quib - GridPrint"));
        dialog->CancelBtn->click();
    });
    // True is returned although the dialog was cancelled, so the result does not tell whether
    // settings were accepted.
    QVERIFY(control<DbGridPrint>(window, "gpPrint")->doSetupPrint());
    QCOMPARE(listed, QStringList{QStringLiteral("Havi")});
    QVERIFY(modals.unexpected().isEmpty());
}

void TestGridPrintCommands::previewRecordsWithProgress()
{
    TmdiDAVidar *window = tableWindow();
    QVERIFY(window);
    // A name is set so that a preview which printed for real would leave a file, which the check
    // at the end would find.
    m_frame->main.printer()->setOutputFileName(pdfPath(QStringLiteral("unused.pdf")));
    TOlkGridPrint *gp = control<DbGridPrint>(window, "gpPrint")->gp;
    const auto progress = gp->OnProgress;
    QString shownAtRow50;
    gp->OnProgress = [&](int row, int maxRows, int rowsPerPage) {
        progress(row, maxRows, rowsPerPage);
        // The text stays empty if row 50 is never reported or the progress dialog is hidden at
        // that moment, and the comparison with 50 % then fails in both cases.
        if (row == 50)
            shownAtRow50 = PrintingDlg->isVisible() ? PrintingDlg->lblTotal->text() : QString();
    };
    int pageCount = 0;
    ModalAnswers modals;
    modals.on(QStringLiteral("GridPrintPreview"), [&pageCount](QWidget *w) {
        auto *preview = qobject_cast<TGridPrintPreview *>(w);
        // Read while the preview is open; the count is compared after the command has returned.
        pageCount = preview->cbPage->count();
        // The pages are recorded in full before the preview opens, so the progress dialog must be
        // gone by now.
        QVERIFY(!PrintingDlg->isVisible());
        // The preview is modal, so Preview1 does not return until it is closed.
        preview->btnClose->click();
    });
    control<DbGridPrint>(window, "gpPrint")->Preview1->trigger();
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(shownAtRow50, QStringLiteral("50 %"));
    QVERIFY(pageCount >= 2);
    QVERIFY(!QFile::exists(pdfPath(QStringLiteral("unused.pdf"))));
    QVERIFY(window->subWindow()->isEnabled());
}

QUIB_TEST_MAIN(TestGridPrintCommands)
#include "tst_gridprintcommands.moc"
