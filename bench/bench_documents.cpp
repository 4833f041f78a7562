// Opening large documents in the editor window: a 20 MB plain-text file and
// a 5 MB RTF file, each timed from the open to the first page the editor has
// painted, with the peak memory of the process that opened it. The same RTF
// goes through "unrtf --text" for comparison.
//
// Each document opens in a fresh copy of this program, so that one
// document's peak memory does not hide the other's.
//
// bench_documents [plain-text MB, default 20] [RTF MB, default 5]

#include "benchcommon.h"

#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakKilobytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

const char *const kWords[] = {"árvíztűrő", "tükörfúrógép", "szöveg", "ablak", "őű",
                              "állomány",  "mentés",       "a",      "the",   "document",
                              "quib",      "betű",         "sor",    "és",    "hogy"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Lines of 60-100 characters of UTF-8 text.
QByteArray plainText(qint64 size)
{
    QRandomGenerator rng(11);
    QByteArray out;
    out.reserve(size + 200);
    qint64 line = 0;
    while (out.size() < size) {
        QByteArray text = QByteArray::number(++line) + ' ';
        const int target = 60 + int(rng.bounded(40));
        while (text.size() < target) {
            text += kWords[rng.bounded(kWordCount)];
            text += ' ';
        }
        text.back() = '\n';
        out += text;
    }
    return out;
}

// RTF as word processors write it: a font and colour table, paragraphs with
// alignments and indents, runs switching bold, italic, underline, font, size
// and colour, Hungarian letters as windows-1250 "\'xx" escapes.
QByteArray rtfText(qint64 size)
{
    QRandomGenerator rng(13);
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Liberation Serif;}"
        "{\\f1\\fnil\\fcharset238 Liberation Sans;}{\\f2\\fnil\\fcharset238 Liberation Mono;}}\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red201\\green33\\blue30;\\red0\\green128\\blue128;}\n"
        "\\deflang1038\\viewkind4\\uc1\n";
    out.reserve(size + 400);
    static const char *const aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    static const char *const switches[] = {"\\b ",   "\\b0 ",  "\\i ",  "\\i0 ",   "\\ul ",
                                           "\\ul0 ", "\\f1 ",  "\\f0 ", "\\fs28 ", "\\fs20 ",
                                           "\\cf2 ", "\\cf0 ", "\\f2 ", "\\cf3 "};
    while (out.size() < size) {
        out += "\\pard";
        out += aligns[rng.bounded(4)];
        if (rng.bounded(4) == 0)
            out += "\\li" + QByteArray::number(283 * int(1 + rng.bounded(3)));
        out += "\\plain\\f0\\fs20 ";
        const int words = 10 + int(rng.bounded(30));
        for (int w = 0; w < words; ++w) {
            if (rng.bounded(5) == 0)
                out += switches[rng.bounded(int(sizeof(switches) / sizeof(switches[0])))];
            const QString word = QString::fromUtf8(kWords[rng.bounded(kWordCount)]);
            for (QChar c : word) {
                switch (c.unicode()) {
                case u'á':
                    out += "\\'e1";
                    break;
                case u'é':
                    out += "\\'e9";
                    break;
                case u'í':
                    out += "\\'ed";
                    break;
                case u'ó':
                    out += "\\'f3";
                    break;
                case u'ö':
                    out += "\\'f6";
                    break;
                case u'ő':
                    out += "\\'f5";
                    break;
                case u'ú':
                    out += "\\'fa";
                    break;
                case u'ü':
                    out += "\\'fc";
                    break;
                case u'ű':
                    out += "\\'fb";
                    break;
                default:
                    out += char(c.unicode());
                }
            }
            out += ' ';
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Records when the watched widget has finished painting.
class PaintWatchingApp : public QApplication
{
public:
    using QApplication::QApplication;

    QObject *watched = nullptr;
    bool painted = false;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool isPaint = event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (isPaint && watched && receiver == watched)
            painted = true;
        return result;
    }
};

// Nobody is there to answer a box: its text goes to the error output and the
// box is cancelled, so that a run never waits.
class NoAnswer : public MessageDialogHook
{
public:
    int answer(QDialog &box) override
    {
        std::fprintf(stderr, "message box: %s\n", qPrintable(MessageBoxText(box)));
        box.reject();
        return mrCancel;
    }
};

// The child's part: opens one file in an editor window of a shown main
// window and prints "<milliseconds> <peak kB>".
int openOne(PaintWatchingApp &app, const QString &path, bool rtf)
{
    NoAnswer noAnswer;
    SetMessageDialogHook(&noAnswer);
    TQuibMain main;
    TOptions options(&main);
    RegisterEditorCommands(&main);
    main.resize(1280, 900);
    main.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    TmdiEditor *editor = NewEditorWindowIn(&main, rtf);
    // The viewport may already hold a paint of the empty window; only a paint
    // that starts after the load counts.
    if (!editor->LoadFile(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(editor->errorString()));
        return 1;
    }
    app.watched = editor->re->viewport();
    app.painted = false;
    while (!app.painted) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (timer.elapsed() > 600000) {
            std::fprintf(stderr, "no page was painted\n");
            return 1;
        }
    }
    const qint64 ms = timer.elapsed();
    std::printf("%lld %ld\n", static_cast<long long>(ms), peakKilobytes(RUSAGE_SELF));
    std::fflush(stdout);
    return 0;
}

bool runChild(const QString &path, bool rtf, double *ms, double *peakMb)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--open"), path, rtf ? QStringLiteral("rtf") : QStringLiteral("text")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return false;
    *ms = fields[0].toDouble();
    *peakMb = fields[1].toDouble() / 1024.0;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatchingApp app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--open"))
        return openOne(app, args[2], args[3] == QLatin1String("rtf"));

    const qint64 textMb = args.size() > 1 ? args[1].toLongLong() : 20;
    const qint64 rtfMb = args.size() > 2 ? args[2].toLongLong() : 5;

    QTemporaryDir dir;
    // The windows read and write their settings in a home of their own, not
    // in the user's.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString home = dir.filePath(QStringLiteral("home/") + QLatin1String(name));
        QDir().mkpath(home);
        qputenv(name, QFile::encodeName(home));
    }
    const QString textPath = dir.filePath(QStringLiteral("large.txt"));
    const QString rtfPath = dir.filePath(QStringLiteral("large.rtf"));
    if (!writeFile(textPath, plainText(textMb * 1024 * 1024)) ||
        !writeFile(rtfPath, rtfText(rtfMb * 1024 * 1024))) {
        std::fprintf(stderr, "cannot write the input files in %s\n", qPrintable(dir.path()));
        return 1;
    }

    // unrtf first, while it is the only child whose peak the system has seen
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    double unrtfMs = -1;
    if (!unrtf.isEmpty()) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        p.start(unrtf, {QStringLiteral("--text"), rtfPath});
        if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            unrtfMs = double(timer.nsecsElapsed()) / 1e6;
        }
    }
    const double unrtfPeakMb = double(peakKilobytes(RUSAGE_CHILDREN)) / 1024.0;

    double ms = 0;
    double peakMb = 0;
    if (!runChild(textPath, false, &ms, &peakMb)) {
        std::fprintf(stderr, "opening the plain-text file failed\n");
        return 1;
    }
    print(qPrintable(QStringLiteral("plain text %1 MB first page ms").arg(textMb)), ms);
    print(qPrintable(QStringLiteral("plain text %1 MB peak memory MB").arg(textMb)), peakMb);

    if (!runChild(rtfPath, true, &ms, &peakMb)) {
        std::fprintf(stderr, "opening the RTF file failed\n");
        return 1;
    }
    print(qPrintable(QStringLiteral("rtf %1 MB first page ms").arg(rtfMb)), ms);
    print(qPrintable(QStringLiteral("rtf %1 MB peak memory MB").arg(rtfMb)), peakMb);

    if (unrtf.isEmpty()) {
        std::printf("unrtf: not installed\n");
    } else if (unrtfMs < 0) {
        std::printf("unrtf: failed\n");
    } else {
        print("unrtf --text ms", unrtfMs);
        print("unrtf --text peak memory MB", unrtfPeakMb);
        print("rtf first page / unrtf --text ratio", ms / unrtfMs);
    }
    return 0;
}
