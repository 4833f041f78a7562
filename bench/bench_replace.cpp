// The batch replace's rule-list run: 500 rules over 20 documents of 10,000
// lines, each rule applied to every line of every document as the replace
// window does (a document's lines read once for the whole list), beside
// "sed -f" with the same rules on the same files.
//
// bench_replace [rules, default 500] [documents, default 20] [lines, default 10000]

#include "benchcommon.h"

#include "editor/replacelist.h"
#include "editor/textfileformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Processor time of this process or of its finished children: on a busy
// machine it compares the work itself where wall time compares the queue.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int ruleCount = args.size() > 1 ? args[1].toInt() : 500;
    const int docCount = args.size() > 2 ? args[2].toInt() : 20;
    const int lineCount = args.size() > 3 ? args[3].toInt() : 10000;

    QTemporaryDir dir;
    QRandomGenerator rng(7);
    // Rules: plain words, so that sed reads them literally too.
    QStringList rules;
    QString sedScript;
    for (int i = 0; i < ruleCount; ++i) {
        const QString find = QStringLiteral("word%1x").arg(i);
        const QString repl = QStringLiteral("term%1y").arg(i);
        rules << find + u'|' + repl;
        sedScript += QStringLiteral("s/%1/%2/g\n").arg(find, repl);
    }
    QStringList docs;
    QStringList files;
    for (int d = 0; d < docCount; ++d) {
        QString text;
        for (int l = 0; l < lineCount; ++l) {
            text += QStringLiteral("line %1 with some text word%2x and more words here word%3x\n")
                        .arg(l)
                        .arg(rng.bounded(ruleCount * 4))
                        .arg(rng.bounded(ruleCount * 4));
        }
        docs << text;
        const QString name = dir.filePath(QStringLiteral("doc%1.txt").arg(d));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(text.toUtf8());
        files << name;
    }
    {
        QFile f(dir.filePath(QStringLiteral("rules.sed")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(sedScript.toUtf8());
    }

    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    qint64 changed = 0;
    for (const QString &text : std::as_const(docs)) {
        QTextDocument doc;
        doc.setPlainText(text);
        DocumentLines lines(&doc);
        for (const QString &line : std::as_const(rules)) {
            const ReplaceRule rule = SplitReplaceRule(line, u'|');
            changed += ReplaceInDocument(lines, rule.find, rule.replacement, {}, QString(), {},
                                         nullptr, false);
        }
    }
    const double ours = timer.elapsed() / 1000.0;
    const double oursCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    print("replace_list_seconds", ours);
    print("replace_list_cpu_seconds", oursCpu);
    print("replace_list_lines_changed", double(changed));

    if (QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty()) {
        std::printf("sed: not found, no ratio\n");
        return 0;
    }
    QProcess sed;
    sed.setStandardOutputFile(QProcess::nullDevice());
    timer.restart();
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    sed.start(QStringLiteral("sed"),
              QStringList{QStringLiteral("-f"), dir.filePath(QStringLiteral("rules.sed"))} + files);
    sed.waitForFinished(-1);
    const double theirs = timer.elapsed() / 1000.0;
    const double theirsCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    print("sed_seconds", theirs);
    print("sed_cpu_seconds", theirsCpu);
    print("replace_list_vs_sed_ratio", theirs > 0 ? ours / theirs : 0.0);
    print("replace_list_vs_sed_cpu_ratio", theirsCpu > 0 ? oursCpu / theirsCpu : 0.0);
    return 0;
}
