// Loads 200 generated catalogue files of 1,000,000 file records in all into a
// catalogue window's tree, and searches them for a fragment of a name (in
// the window, with its tree and list, and the files' bytes alone), beside
// `grep -ci` counting the lines with the fragment in the same files.
#include "benchcommon.h"

#include "cdcatalog/catalogfile.h"
#include "cdcatalog/cataloguesearch.h"
#include "cdcatalog/cdcatalogcommands.h"
#include "cdcatalog/mdidurazed.h"
#include "frame/options.h"
#include "frame/quibmain.h"

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// 200 catalogues of 5000 files make the 1,000,000 records; at 10 files to a folder, each catalogue
// has 500 folders.
constexpr int kCatalogues = 200;
constexpr int kFilesPerCatalogue = 5000;
constexpr int kFilesPerFolder = 10;
// Lower case, while the generated names hold "Jelentés", so hits depend on a search that ignores
// case.
const QString kFragment = QStringLiteral("jelent");

// None of these words contains the fragment. Their number, 20, is repeated in the modulo in
// makeCatalogue and has to change with it.
const char *const kWords[] = {"kép",   "számla", "levél",    "jegyzet",  "térkép",
                              "zene",  "videó",  "napló",    "tervrajz", "fotó",
                              "lista", "adatok", "mentés",   "program",  "könyv",
                              "cikk",  "ábra",   "táblázat", "dal",      "film"};

// Builds one catalogue from its index alone, without random numbers, so each run gets the same
// data. Returns the path, or an empty string when writing fails.
QString makeCatalogue(const QString &folder, int index)
{
    CatalogueFile::Catalogue catalogue;
    catalogue.description = QStringLiteral("Lemez %1").arg(index, 3, 10, QLatin1Char('0'));
    catalogue.date = QStringLiteral("2024.01.02.");
    const int folders = kFilesPerCatalogue / kFilesPerFolder;
    for (int f = 0; f < folders; ++f) {
        // Ten top folders, the others one level below them.
        const QString name = QStringLiteral("mappa%1").arg(f);
        // Folder 123 lies in X:\mappa3. The ten top folders come first, so a parent is always
        // appended before its children.
        const QString parent =
            f < 10 ? QStringLiteral("X:\\") : QStringLiteral("X:\\mappa%1").arg(f % 10);
        catalogue.folders.append({name, parent});
        const QString path = CatalogueFile::childPath(parent, name);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // Numbers the files through the whole catalogue, 0 to 4999; folder 12, file 3 is 123.
            const int n = f * kFilesPerFolder + i;
            // About one name in a hundred holds the fragment.
            const QString word = n % 97 == 0 ? QStringLiteral("Jelentés")
                                             : QString::fromUtf8(kWords[(n * 7 + index) % 20]);
            catalogue.files.append({QStringLiteral("%1_%2.dat").arg(word).arg(n), path,
                                    QString::number((n * 7919) % 1000000),
                                    QStringLiteral("2023.%1.%2. 12:00:00")
                                        .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
                                        .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))});
        }
    }
    const QString file =
        folder + QStringLiteral("/lemez%1.cdq").arg(index, 3, 10, QLatin1Char('0'));
    QSaveFile out(file);
    const QByteArray bytes = CatalogueFile::write(catalogue);
    // QSaveFile puts the file under its final name on commit, so a failed write leaves no partial
    // catalogue there.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {};
    return file;
}

// Sorts its own copy, so the caller's values keep their order. An even count gives the upper of
// the two middle values, an empty list 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

int treeNodes(const QTreeView *tree)
{
    const QAbstractItemModel *model = tree->model();
    int count = 0;
    // A std::function, because the lambda has to call itself. The invisible root is not counted,
    // and rows that the model has not yet reported through rowCount are missed.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            ++count;
            walk(model->index(row, 0, parent));
        }
    };
    walk({});
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin when constructed, so this must come first. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the windows, so the folder is removed after they are
    // destroyed.
    QTemporaryDir dir;
    useScratchHome(dir.path());
    QApplication app(argc, argv);
    TQuibMain main;
    TOptions options(&main);
    main.resize(1000, 700);
    main.show();

    const QString folder = dir.filePath(QStringLiteral("catalogues"));
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < kCatalogues; ++i) {
        const QString file = makeCatalogue(folder, i);
        if (file.isEmpty()) {
            std::fprintf(stderr, "cannot write the catalogues\n");
            return 1;
        }
        files << file;
        bytes += QFileInfo(file).size();
    }
    print("catalogue_make_ms", double(timer.elapsed()));
    print("catalogue_files", double(files.size()));
    print("catalogue_records", double(kCatalogues) * kFilesPerCatalogue);
    print("catalogue_mib", double(bytes) / 1024.0 / 1024.0);

    TmdiDURazed *window = NewCatalogueWindow();
    // These strings must match the object names in the window: findChild returns null for an
    // unknown name, and both pointers are used below.
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("FoundTreeView"));
    auto *found = window->findChild<QTreeView *>(QStringLiteral("FoundFileList"));

    std::vector<double> loads;
    // Loads the same files into the same window each time; the median keeps one slow round from
    // setting the result.
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        if (!window->LoadCatalogues(files))
            return 1;
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print("load_ms", median(loads));
    // Counted after the timing, so walking the tree costs the load nothing.
    print("load_tree_nodes", double(treeNodes(tree)));

    CatalogueSearch::Criteria criteria;
    criteria.fragment = kFragment;
    std::vector<double> searches;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        if (!window->runSearch(files, criteria))
            return 1;
        // Until the tree with the hits is painted.
        QCoreApplication::processEvents();
        searches.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print("search_ms", median(searches));
    print("search_hits", double(found->model()->rowCount()));
    print("search_tree_nodes", double(treeNodes(tree)));

    // The search of the bytes alone, without the window's tree and list.
    std::vector<double> scans;
    qsizetype scanHits = 0;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        // Reset in each round, so the printed number is that of one pass, not the sum of five.
        scanHits = 0;
        for (const QString &name : std::as_const(files)) {
            const auto searched = CatalogueSearch::searchFile(name, criteria);
            // A file that cannot be searched adds no hits and does not stop the run.
            scanHits += searched ? searched->hitCount() : 0;
        }
        scans.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print("search_bytes_ms", median(scans));
    print("search_bytes_hits", double(scanHits));

    std::vector<double> greps;
    QByteArray counted;
    for (int round = 0; round < 5; ++round) {
        QProcess grep;
        timer.restart();
        grep.start(QStringLiteral("grep"), QStringList{QStringLiteral("-ci"), kFragment} + files);
        // grep exits with 1 when no line matches, so only a timeout, a failed start or a crash
        // ends the run here.
        if (!grep.waitForFinished(120000) || grep.exitStatus() != QProcess::NormalExit)
            return 1;
        greps.push_back(double(timer.nsecsElapsed()) / 1e6);
        counted = grep.readAllStandardOutput();
    }
    qint64 grepHits = 0;
    // With several files grep prints the name, a colon and the count for each. Taking the text
    // after the last colon allows colons in the path; the empty piece after the final line break
    // converts to 0.
    for (const QByteArray &line : counted.split('\n'))
        grepHits += line.mid(line.lastIndexOf(':') + 1).toLongLong();
    print("grep_ms", median(greps));
    print("grep_hits", double(grepHits));
    // Above 1 means slower than grep, whose time includes starting its process.
    print("search_ratio_vs_grep", median(searches) / median(greps));
    print("search_bytes_ratio_vs_grep", median(scans) / median(greps));
    print("catalogue_peak_mib", peakMiB());
    return 0;
}
