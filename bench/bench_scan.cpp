// Scans a generated tree of 100,000 files in 10,000 folders into a catalogue
// file, beside `find -printf` writing the same four lines per file from the
// same tree.
#include "benchcommon.h"

#include "cdcatalog/catalogfile.h"
#include "cdcatalog/discscan.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Builds a temporary tree once, then runs five rounds that each time two jobs one after the other:
// DiscScanner with CatalogueFile::write saved to disk, and a find process writing to a file. The
// printed times are medians over the rounds, while the file, folder and byte counts are those of
// the last round. Failing to build the tree, save the catalogue or run find ends the program with
// exit code 1 before the scan's figures are printed.
constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99; // 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 10;

bool makeTree(const QString &root)
{
    QByteArray content(100, 'x');
    for (int top = 0; top < kTopFolders; ++top) {
        const QString topPath = root + QStringLiteral("/mappa%1").arg(top, 3, 10, QLatin1Char('0'));
        // The top folder is in the list with its 99 subfolders and gets files of its own: 100 tops
        // x 100 folders x 10 files make 100,000.
        QList<QString> folders{topPath};
        for (int sub = 0; sub < kSubFolders; ++sub)
            folders << topPath + QStringLiteral("/alkönyvtár%1").arg(sub, 2, 10, QLatin1Char('0'));
        for (const QString &folder : folders) {
            // mkpath creates missing parents too, so the first call also makes root itself.
            if (!QDir().mkpath(folder))
                return false;
            for (int i = 0; i < kFilesPerFolder; ++i) {
                QFile file(folder + QStringLiteral("/állomány%1.txt").arg(i));
                if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                    return false;
            }
        }
    }
    return true;
}

// Sorts its own copy, so the caller's order stays. Five values give the third smallest, and an
// empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Deletes the tree and both output files when main returns, on the error paths as well.
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QElapsedTimer timer;
    timer.start();
    if (!makeTree(tree)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    print("tree_make_ms", double(timer.elapsed()));

    const QString catalogue = dir.filePath(QStringLiteral("tree.cdq"));
    const QString found = dir.filePath(QStringLiteral("find.txt"));
    std::vector<double> ours;
    std::vector<double> theirs;
    qsizetype files = 0;
    qsizetype folders = 0;
    qint64 bytes = 0;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        DiscScanner scanner(tree, QLatin1Char('X'));
        scanner.scan();
        CatalogueFile::Catalogue content{QStringLiteral("Bench"), QStringLiteral("2024.01.02."),
                                         scanner.folders, scanner.files};
        // QSaveFile writes a temporary file and commit renames it over the catalogue of the round
        // before; that cost is part of our time.
        QSaveFile out(catalogue);
        const QByteArray written = CatalogueFile::write(content);
        if (!out.open(QIODevice::WriteOnly) || out.write(written) != written.size() ||
            !out.commit())
            return 1;
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        files = scanner.files.size();
        folders = scanner.folders.size();
        bytes = written.size();

        timer.restart();
        QProcess find;
        find.setStandardOutputFile(found);
        // No shell is involved: find receives the backslash and the n as two characters and turns
        // them into a line break itself.
        find.start(QStringLiteral("find"),
                   {tree, QStringLiteral("-printf"),
                    QStringLiteral("%f\\n%h\\n%s\\n%TY.%Tm.%Td. %TH:%TM:%TS\\n")});
        // This is also false when find could not be started, so a system without it ends here.
        if (!find.waitForFinished(120000) || find.exitCode() != 0)
            return 1;
        theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print("scan_files", double(files));
    print("scan_folders", double(folders));
    print("scan_catalogue_bytes", double(bytes));
    print("scan_ms", median(ours));
    print("find_printf_ms", median(theirs));
    print("scan_ratio_vs_find", median(ours) / median(theirs));
    // Covers this process since its start, including making the tree, but not the memory of find.
    print("scan_peak_mib", peakMiB());
    return 0;
}
