#pragma once

#include "cdcatalog/cdcatalogcommands.h"
#include "cdcatalog/discdrives.h"
#include "cdcatalog/drivebox.h"
#include "cdcatalog/durazedarchivedisc.h"
#include "cdcatalog/mdidurazed.h"
#include "drivefixture.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/drawnlist.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <functional>

// What the catalogue tests share: the main window with its settings and the
// catalogue commands, on a machine whose drives are a fixture: an optical
// drive whose disc (an ISO image with serial 98923234) is mounted on a
// folder of the fixture.
namespace CdCatalogTest {

struct Frame
{
    MessageAnswers startBoxes;
    TQuibMain main;
    TOptions options{&main};
    DriveFixture drives;
    QString disc; // the mount root of the disc in the optical drive

    Frame()
    {
        // The machine's drives are the fixture's before the drive box lists them.
        disc = drives.folder(QStringLiteral("cd"));
        drives.addBlockDevice(QStringLiteral("sr0"));
        drives.write(QStringLiteral("dev/sr0"), DriveFixture::isoImage());
        drives.setMounts(DriveFixture::mountLine(40, disc, "iso9660", "/dev/sr0"));
        DiscDrives::setRoots(drives.roots());
        RegisterCdCatalogCommands(&main);
        main.resize(1000, 700);
        main.show();
        options.edDUrazedPath->setText(drives.folder(QStringLiteral("catalogues")));
        options.enShowImg->setChecked(true);
        options.enShowSize->setChecked(false);
        options.enScanFloppy->setChecked(true);
        DiscDrives::setCDDriveLetter(QLatin1Char('C'));
    }
    ~Frame()
    {
        DiscDrives::setRoots({});
        DiscDrives::setCDDriveLetter(QChar());
    }

    TmdiDURazed *newWindow() { return NewCatalogueWindow(); }
};

// A file with its folders made.
inline void putFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QuibTest::writeFile(path, content);
}

// A catalogue file of the given lines, windows-1250 and CR LF.
inline QString writeCatalogue(const QString &path, const QStringList &lines)
{
    QuibTest::writeFile(
        path, CodePage::toWin1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

// Runs the archive dialog on window with steps inside it; the dialog is
// closed afterwards if the steps left it open.
inline void withDialog(TmdiDURazed *window, std::function<void(TDURazedArchiveDisc *)> steps)
{
    QTimer::singleShot(0, window, [steps] {
        TDURazedArchiveDisc *dialog = TDURazedArchiveDisc::instance();
        steps(dialog);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    window->doArchiveDisc();
}

// Chooses the drive with the letter in the drive box, as a click on it does.
inline void choose(QChar letter)
{
    DriveBox *box = DriveBox::instance();
    for (int i = 0; i < box->drives->count(); ++i) {
        if (box->drives->itemText(i).startsWith(letter)) {
            box->drives->setCurrentIndex(i);
            Q_EMIT box->drives->activated(i);
            return;
        }
    }
    QFAIL("no such drive");
}

inline const QString DiscsKey = QStringLiteral("Software\\Quib\\DURazed\\Discs");

// A value of the disc registry; "<none>" when it is not there.
inline QString registered(const QString &name)
{
    Registry registry;
    if (!registry.openKey(DiscsKey, false))
        return QStringLiteral("<none>");
    return registry.readString(name).value_or(QStringLiteral("<none>"));
}

// The window's tree and its list of found files.
inline QTreeView *tree(TmdiDURazed *window)
{
    return window->findChild<QTreeView *>(QStringLiteral("FoundTreeView"));
}

inline QTreeView *foundList(TmdiDURazed *window)
{
    return window->findChild<QTreeView *>(QStringLiteral("FoundFileList"));
}

// How many rows a view shows at its top level.
inline int topRows(const QTreeView *view)
{
    return view->model()->rowCount();
}

// A tree as indented lines.
inline QStringList outline(const QTreeView *tree)
{
    QStringList lines;
    const QAbstractItemModel *model = tree->model();
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex node = model->index(row, 0, parent);
            lines << QString(depth * 2, QLatin1Char(' ')) + node.data().toString();
            walk(node, depth + 1);
        }
    };
    walk({}, 0);
    return lines;
}

// The first node of a tree showing text, at any level.
inline QModelIndex findNode(const QTreeView *tree, const QString &text)
{
    const QAbstractItemModel *model = tree->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// The texts of one column of a list, top to bottom.
inline QStringList column(const QTreeView *list, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace CdCatalogTest
