// HTML restructuring against `tidy -indent`: breaking, colouring and
// indenting a generated page of nested tables in an offscreen editor, with
// its time, peak memory and the longest time the event loop went unserved,
// until the view has laid the result out.
//
// bench_html [MB ...]   sizes of the generated pages (default 1 and 10)
//
// Each size runs in a child process of its own, so that its peak memory is
// not the high-water mark left by another size. A run that has not finished
// after BENCH_HTML_TIMEOUT seconds (default 600) is stopped and reported as
// failed.

#include "benchcommon.h"

#include "editor/editorcommands.h"
#include "editor/editorformat.h"
#include "editor/htmlcommands.h"
#include "editor/htmltags.h"
#include "editor/mdieditor.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/appdirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

// A page of tables nested three deep, as report generators write them: one
// line per row, attributes quoted and unquoted, entities, comments, a stray
// ">" in text now and then.
QByteArray makePage(qint64 size)
{
    QByteArray page;
    page.reserve(size + 4096);
    page += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
            "<html><head><title>Havi kimutatás</title>\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
            "</head>\n<body bgcolor=\"#FFFFFF\" text=\"#000000\">\n";
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const char *const words[] = {"alma",     "körte",    "szilva", "barack",
                                        "összesen", "részlet",  "&amp;",  "a > b",
                                        "szám",     "1 234,50", "Ft",     "&nbsp;"};
    auto sentence = [&](int count) {
        QByteArray s;
        for (int i = 0; i < count; ++i) {
            if (i)
                s += ' ';
            s += words[next(sizeof(words) / sizeof(words[0]))];
        }
        return s;
    };
    int block = 0;
    while (page.size() < size) {
        ++block;
        page += "<!-- blokk " + QByteArray::number(block) + " -->\n";
        page += "<table border=1 width=\"100%\" cellpadding=2 cellspacing=0>\n";
        page += "<tr><th colspan=3 bgcolor=\"#C0C0C0\">" + sentence(3) + "</th></tr>\n";
        for (int row = 0; row < 6; ++row) {
            page += "<tr><td width=120 valign=top>" + sentence(2) + "</td>";
            page += "<td><table border=0 width=\"100%\">\n";
            for (int inner = 0; inner < 3; ++inner) {
                page += "<tr><td align=right>" + QByteArray::number(next(100000)) +
                        "</td><td><table cellpadding=1><tr><td class=\"n\">" + sentence(4) +
                        "</td><td><font color=\"#800000\" size=2>" + sentence(2) +
                        "</font></td></tr></table></td></tr>\n";
            }
            page += "</table></td><td>" + sentence(5) + "</td></tr>\n";
        }
        page += "</table>\n<p>" + sentence(12) + "</p>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

// The characters of text that are not white space, in order: restructuring
// may only move line breaks and blanks.
QString visibleCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

// Serves events until the view has laid out the last line of document (it
// lays out in order, a piece at a time); returns when, on clock.
qint64 waitForLayout(const QTextDocument *document, const QElapsedTimer &clock)
{
    QElapsedTimer limit;
    limit.start();
    while (document->lastBlock().layout()->lineCount() == 0 && limit.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return clock.isValid() ? clock.nsecsElapsed() : 0;
}

// One size: opens file in an editor of a real main window, restructures it
// as Ctrl+K with every option on, and prints the figures under label.
int runOurs(const QString &file, const QByteArray &label)
{
    // A stopped benchmark leaves no editor running behind it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A first start of the program in a folder of its own: no user file is read.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_html";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AppDirs::seedDataDir();

    TQuibMain main;
    TOptions options(&main);
    RegisterEditorCommands(&main);
    RegisterHtmlCommands(&main);
    HtmlCommands *commands = HtmlCommands::instance();
    if (!commands || CurrentHTMLTags().isEmpty()) {
        std::fprintf(stderr, "no HTML commands or no tag list\n");
        return 1;
    }
    main.resize(1024, 768);
    main.show();
    QCoreApplication::processEvents();

    TmdiEditor *editor = NewEditorWindowIn(&main, false);
    if (!editor->LoadFile(file)) {
        std::fprintf(stderr, "%s\n", qPrintable(editor->errorString()));
        return 1;
    }
    // The view lays a loaded text out in pieces; that is the loading's work,
    // not the restructuring's, so the run starts when it is done.
    waitForLayout(editor->re->document(), QElapsedTimer());
    const QString before = visibleCharacters(editor->re->toPlainText());

    // Every step of the dialog on, the dialog itself not asked.
    commands->EditorFormat->setAllSteps(true);
    commands->EditorFormat->nomore->setChecked(true);

    // The longest stretch in which a 1 ms timer could not run.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    clock.start();
    lastTick = 0;
    const bool ran = commands->restructureEditor(editor);
    const qint64 elapsed = clock.nsecsElapsed();
    longestGap = std::max(longestGap, elapsed - lastTick);
    if (!ran) {
        std::fprintf(stderr, "restructuring did not run\n");
        return 1;
    }
    // The view lays the new text out in pieces after the run; the window
    // must stay responsive until it is done.
    const qint64 lastLayout = std::max(elapsed, waitForLayout(editor->re->document(), clock));
    ticker.stop();
    const QString after = editor->re->toPlainText();
    print(label + "_lines", double(editor->re->document()->blockCount()));
    print(label + "_seconds", double(elapsed) / 1e9);
    print(label + "_peak_memory_mib", peakMiB());
    print(label + "_layout_done_seconds", double(lastLayout) / 1e9);
    print(label + "_longest_pause_ms", double(longestGap) / 1e6);
    print(label + "_text_kept", visibleCharacters(after) == before ? 1 : 0);

    // Indenting again (Ctrl+L) after an edit at the top moves every line;
    // the caret stays at the end, where the view has to lay out to show it.
    QTextCursor(editor->re->document()).insertText(QStringLiteral("<div>\n"));
    QTextCursor end(editor->re->document());
    end.movePosition(QTextCursor::End);
    editor->re->setTextCursor(end);
    const int caret = end.position();
    longestGap = 0;
    lastTick = clock.nsecsElapsed();
    const qint64 indentStart = lastTick;
    ticker.start();
    commands->doBehuzas();
    const qint64 indented = clock.nsecsElapsed();
    longestGap = std::max(longestGap, indented - lastTick);
    waitForLayout(editor->re->document(), clock);
    ticker.stop();
    print(label + "_indent_seconds", double(indented - indentStart) / 1e9);
    print(label + "_indent_longest_pause_ms", double(longestGap) / 1e6);
    print(label + "_indent_caret_kept", editor->re->textCursor().position() == caret ? 1 : 0);
    return 0;
}

// Seconds `tidy -indent -quiet file` took, -1 when it could not run; its peak
// memory into *peak. Warnings (exit code 1) still count as a run.
double runTidy(const QString &tidy, const QString &file, double *peak)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double seconds =
        timeProcess(p, tidy, {QStringLiteral("-indent"), QStringLiteral("-quiet"), file}, peak);
    if (seconds < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--run")
        return runOurs(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));

    QCoreApplication app(argc, argv);
    QList<double> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const double mb = QByteArray(argv[i]).toDouble(&ok);
        if (!ok || mb <= 0) {
            std::fprintf(stderr, "usage: bench_html [MB ...]\n");
            return 2;
        }
        sizes.append(mb);
    }
    if (sizes.isEmpty())
        sizes = {1, 10};

    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (tidy.isEmpty())
        std::printf("tidy: not installed\n");

    bool timeoutOk = false;
    int timeoutSeconds = qEnvironmentVariableIntValue("BENCH_HTML_TIMEOUT", &timeoutOk);
    if (!timeoutOk || timeoutSeconds <= 0)
        timeoutSeconds = 600;

    QTemporaryDir dir;
    int status = 0;
    for (double mb : sizes) {
        const QByteArray label = "html_" + QByteArray::number(mb) + "mb";
        const QString file = dir.filePath(QString::fromLatin1(label) + QStringLiteral(".html"));
        const QByteArray page = makePage(qint64(mb * 1024 * 1024));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size()) {
            std::fprintf(stderr, "cannot write the input\n");
            return 1;
        }
        out.close();
        print(label + "_bytes", double(page.size()));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--run"), file, QString::fromLatin1(label)});
        if (!child.waitForFinished(timeoutSeconds * 1000)) {
            child.kill();
            child.waitForFinished(-1);
            std::printf("%s: timed out after %d s\n", label.constData(), timeoutSeconds);
        }
        double ourSeconds = -1;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            std::printf("%s\n", line.constData());
            if (line.startsWith(QByteArray(label + "_seconds:")))
                ourSeconds = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
        std::fflush(stdout);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            ourSeconds <= 0) {
            std::printf("%s: failed, no ratio\n", label.constData());
            status = 1;
        }

        if (tidy.isEmpty())
            continue;
        double tidyPeak = 0;
        const double tidySeconds = runTidy(tidy, file, &tidyPeak);
        const QByteArray tidyLabel = "tidy_" + QByteArray::number(mb) + "mb";
        if (tidySeconds <= 0) {
            std::printf("%s: failed, no ratio\n", tidyLabel.constData());
            continue;
        }
        print(tidyLabel + "_seconds", tidySeconds);
        print(tidyLabel + "_peak_memory_mib", tidyPeak);
        if (ourSeconds > 0)
            print(label + "_time_ratio_vs_tidy", ourSeconds / tidySeconds);
    }
    return status;
}
