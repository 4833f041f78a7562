// Opening large documents in the editor window: a 20 MB plain-text file and
// a 5 MB RTF file, each timed from the open to the first page the editor has
// painted, with the peak memory of the process that opened it. For the plain
// text also the whole load (until the editor holds the whole text and takes
// input) and the longest pause of the window meanwhile (the longest stretch
// in which a 1 ms timer could not run), beside the same text set in one go as
// the editor did before it loaded in pieces. The same RTF goes through
// "unrtf --text" for comparison.
//
// Each document opens in a fresh copy of this program, so that one
// document's peak memory does not hide the other's.
//
// bench_documents [plain-text MB, default 20] [RTF MB, default 5]

#include "benchcommon.h"

#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "editor/textfileformat.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "shared/messagedialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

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

// The longest stretch in which a 1 ms timer could not run, from start().
class PauseMeter
{
public:
    PauseMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_ticker.start();
    }
    double longestMs()
    {
        tick();
        return double(m_longest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

enum class Way { Pieces, OneGo, Rtf };

// The child's part: opens one file in an editor window of a shown main
// window and prints "<first page ms> <whole load ms> <longest pause ms>
// <peak kB> <whole text shown: 1 or 0>".
int openOne(PaintWatchingApp &app, const QString &path, Way way)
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

    PauseMeter pauses;
    QElapsedTimer timer;
    pauses.start();
    timer.start();
    TmdiEditor *editor = NewEditorWindowIn(&main, way == Way::Rtf);
    bool started = false;
    if (way == Way::OneGo) {
        // The whole text set at once, as the editor did before.
        QFile file(path);
        started = file.open(QIODevice::ReadOnly);
        if (started)
            editor->re->setPlainText(DecodeTextFile(file.readAll()).text);
    } else {
        started = editor->StartLoading(path);
    }
    if (!started) {
        std::fprintf(stderr, "%s\n", qPrintable(editor->errorString()));
        return 1;
    }
    // The viewport may already hold a paint of the empty window; only a paint
    // that starts after the load began counts.
    app.watched = editor->re->viewport();
    app.painted = false;
    const auto waitFor = [&timer](const std::function<bool()> &done, const char *what) {
        while (!done()) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (timer.elapsed() > 600000) {
                std::fprintf(stderr, "%s took too long\n", what);
                return false;
            }
        }
        return true;
    };
    if (!waitFor([&app] { return app.painted; }, "the first page"))
        return 1;
    const qint64 firstMs = timer.elapsed();
    if (!waitFor([editor] { return !editor->isLoading(); }, "the whole load"))
        return 1;
    const qint64 wholeMs = timer.elapsed();
    const double pauseMs = pauses.longestMs();

    bool whole = true;
    if (way != Way::Rtf) {
        QFile file(path);
        whole = file.open(QIODevice::ReadOnly) &&
                editor->re->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n') ==
                    DecodeTextFile(file.readAll()).text &&
                !editor->re->isReadOnly() && !editor->isDocumentModified();
    }
    std::printf("%lld %lld %.1f %ld %d\n", static_cast<long long>(firstMs),
                static_cast<long long>(wholeMs), pauseMs, peakKilobytes(RUSAGE_SELF),
                whole ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

struct Opened
{
    double firstMs = 0;
    double wholeMs = 0;
    double pauseMs = 0;
    double peakMb = 0;
    bool whole = false;
};

bool runChild(const QString &path, Way way, Opened *opened)
{
    static const char *const ways[] = {"pieces", "onego", "rtf"};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--open"), path, QString::fromLatin1(ways[int(way)])});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 5)
        return false;
    opened->firstMs = fields[0].toDouble();
    opened->wholeMs = fields[1].toDouble();
    opened->pauseMs = fields[2].toDouble();
    opened->peakMb = fields[3].toDouble() / 1024.0;
    opened->whole = fields[4] == "1";
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatchingApp app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--open")) {
        const Way way = args[3] == QLatin1String("rtf")     ? Way::Rtf
                        : args[3] == QLatin1String("onego") ? Way::OneGo
                                                            : Way::Pieces;
        return openOne(app, args[2], way);
    }

    const qint64 textMb = args.size() > 1 ? args[1].toLongLong() : 20;
    const qint64 rtfMb = args.size() > 2 ? args[2].toLongLong() : 5;

    QTemporaryDir dir;
    useScratchHome(dir.path());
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

    Opened pieces;
    Opened oneGo;
    if (!runChild(textPath, Way::Pieces, &pieces) || !runChild(textPath, Way::OneGo, &oneGo)) {
        std::fprintf(stderr, "opening the plain-text file failed\n");
        return 1;
    }
    const QString text = QStringLiteral("plain text %1 MB ").arg(textMb);
    print(qPrintable(text + QStringLiteral("first page ms")), pieces.firstMs);
    print(qPrintable(text + QStringLiteral("whole load ms")), pieces.wholeMs);
    print(qPrintable(text + QStringLiteral("longest pause ms")), pieces.pauseMs);
    print(qPrintable(text + QStringLiteral("peak memory MB")), pieces.peakMb);
    print(qPrintable(text + QStringLiteral("whole text in, unmodified")), pieces.whole ? 1 : 0);
    print(qPrintable(text + QStringLiteral("in one go ms")), oneGo.wholeMs);
    print(qPrintable(text + QStringLiteral("in one go longest pause ms")), oneGo.pauseMs);
    print(qPrintable(text + QStringLiteral("whole load / in one go ratio")),
          pieces.wholeMs / oneGo.wholeMs);

    Opened rtf;
    if (!runChild(rtfPath, Way::Rtf, &rtf)) {
        std::fprintf(stderr, "opening the RTF file failed\n");
        return 1;
    }
    print(qPrintable(QStringLiteral("rtf %1 MB first page ms").arg(rtfMb)), rtf.firstMs);
    print(qPrintable(QStringLiteral("rtf %1 MB peak memory MB").arg(rtfMb)), rtf.peakMb);

    if (unrtf.isEmpty()) {
        std::printf("unrtf: not installed\n");
    } else if (unrtfMs < 0) {
        std::printf("unrtf: failed\n");
    } else {
        print("unrtf --text ms", unrtfMs);
        print("unrtf --text peak memory MB", unrtfPeakMb);
        print("rtf first page / unrtf --text ratio", rtf.firstMs / unrtfMs);
    }
    return 0;
}
