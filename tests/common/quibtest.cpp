/*
 * Gives a test process a throwaway home, measures a thread's CPU time, reads and writes whole
 * files, and gathers the texts of a window. isolate() creates the sandbox folder and points the
 * environment at it; it has to run before resetSandbox() and before code that looks those folders
 * up. shownTexts() walks a widget tree and returns labelled strings, which withOldLetters() can
 * then filter.
 */
#include "quibtest.h"

#include "platform/appdirs.h"
#include "platform/registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>

#include <ctime>

namespace QuibTest {

namespace {
// Null before isolate() and again after the exit handler; sandbox() returns an empty string in
// both cases.
QTemporaryDir *sandboxDir = nullptr;
}

void isolate()
{
    // A repeated call keeps the first folder, so paths already handed out stay valid.
    if (sandboxDir)
        return;
    sandboxDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quibtest-XXXXXX"));
    const QString root = sandboxDir->path();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    // The runtime folder is the sandbox root itself, which QTemporaryDir creates with access for
    // the owner only, as XDG_RUNTIME_DIR requires.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root));
    // Deleting the object removes the folder with everything the tests wrote.
    std::atexit([] {
        delete sandboxDir;
        sandboxDir = nullptr;
    });
}

QString sandbox()
{
    return sandboxDir ? sandboxDir->path() : QString();
}

void resetSandbox(DataFolder data)
{
    // Needs isolate() first, because the paths below are built on this root. The home folder is
    // left as it is.
    const QString root = sandbox();
    for (const char *sub : {"config", "data"}) {
        QDir dir(root + QLatin1Char('/') + QLatin1String(sub));
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
    Registry::resetForTests();
    // Comes last, since emptying the data folder afterwards would undo the seeding.
    if (data == DataFolder::Seeded)
        AppDirs::seedDataDir();
}

qint64 ThreadCpuTimer::now()
{
    // Counts only the time the calling thread spent computing, not waiting. Two seconds and 5 ns
    // give 2000000005; the value is useful only as a difference between two calls on one thread.
    timespec spent{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

QByteArray readFile(const QString &path)
{
    // A missing file and an empty one both give an empty array, so a test that cares must check
    // for existence.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // Replaces existing content. QVERIFY and QCOMPARE return from this function only, so after a
    // failure the calling test runs on unless it checks for it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

namespace {

void addText(QStringList &texts, const QObject *object, const QString &text)
{
    // Entries read "objectName: text", which lets a failing test name the widget. Empty texts are
    // left out.
    if (!text.isEmpty())
        texts.append(object->objectName() + QStringLiteral(": ") + text);
}

void addActionTexts(QStringList &texts, const QAction *action)
{
    addText(texts, action, action->text());
    addText(texts, action, action->toolTip());
    addText(texts, action, action->statusTip());
}

} // namespace

QStringList shownTexts(const QWidget *window)
{
    QStringList texts;
    // findChildren() doesn't return the window itself, so it is put in first.
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets.append(w);
    for (const QWidget *w : widgets) {
        addText(texts, w, w->windowTitle());
        addText(texts, w, w->toolTip());
        addText(texts, w, w->statusTip());
        // A widget without the property yields an empty string, which addText() drops.
        for (const char *property : {"caption", "captionBesideMark"})
            addText(texts, w, w->property(property).toString());
        for (const QAction *action : w->actions())
            addActionTexts(texts, action);
        if (const auto *label = qobject_cast<const QLabel *>(w))
            addText(texts, w, label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            addText(texts, w, button->text());
        else if (const auto *group = qobject_cast<const QGroupBox *>(w))
            addText(texts, w, group->title());
        else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            addText(texts, w, edit->placeholderText());
        else if (const auto *menu = qobject_cast<const QMenu *>(w))
            addText(texts, w, menu->title());
        // A separate chain for widgets with many texts. Every item is listed, not just the current
        // one, so hidden choices are covered too.
        if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                addText(texts, w, combo->itemText(i));
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                addText(texts, w, tabs->tabText(i));
        } else if (const auto *list = qobject_cast<const QListWidget *>(w)) {
            for (int i = 0; i < list->count(); ++i)
                addText(texts, w, list->item(i)->text());
        } else if (const auto *header = qobject_cast<const QHeaderView *>(w);
                   header && header->model()) {
            // The section texts come from the model, which a header may lack; hence the check in
            // the condition above.
            for (int i = 0; i < header->count(); ++i)
                addText(texts, w, header->model()->headerData(i, header->orientation()).toString());
        }
    }
    // Also catches actions that are owned in the tree but attached to no widget. One that is both
    // appears twice.
    for (const QAction *action : window->findChildren<QAction *>())
        addActionTexts(texts, action);
    return texts;
}

QStringList withOldLetters(const QStringList &texts)
{
    QStringList old;
    for (const QString &text : texts) {
        // Keeps the whole entry if one of the four letters occurs: "title: Côte" stays, "title:
        // Cote" goes. Each is compared as a single character, so an o followed by a combining
        // circumflex doesn't match.
        if (text.contains(u'ô') || text.contains(u'û') || text.contains(u'Ô') ||
            text.contains(u'Û'))
            old.append(text);
    }
    return old;
}

} // namespace QuibTest
