/*
 * Sends hand-made drag events straight to widgets to check how a TFileDrag receiver collects
 * dropped files, so no real mouse drag is needed. A typical test builds a Frame, puts a receiver
 * on its window, wraps some URLs with mimeFor and passes them to drop, which sends the enter
 * before the drop itself. Results are read back from the receiver's dropped signal, its file list
 * and its drop point. The paths come from m_files, which initTestCase fills once before the tests
 * run.
 */
#include "quibtest.h"

#include "shared/filedrag.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

namespace {

// The caller owns the result. The drag events keep only the pointer, so it must outlive each
// dragEnter or drop call it is passed to; the tests hold it in a unique_ptr for that.
QMimeData *mimeFor(const QList<QUrl> &urls)
{
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// What the window does once it has picked the widget under the mouse: the
// enter goes to that widget (Qt passes it up to the nearest one that accepts
// drops), and the drop to whichever accepted the enter.
bool dragEnter(QWidget *target, const QMimeData *mime, const QPoint &pos = QPoint(5, 5))
{
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                          Qt::NoModifier);
    // Starting out ignored means that an accepted event at the end can only come from something
    // that handled it on the way.
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

bool drop(QWidget *target, const QMimeData *mime, const QPoint &pos = QPoint(5, 5))
{
    // A refused enter ends the drag here and no drop event is sent, just as a real drag would go.
    // A false result therefore means either a refused enter or a refused drop.
    if (!dragEnter(target, mime, pos))
        return false;
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                     Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// A main window with an MDI child holding a text editor.
struct Frame
{
    // The window owns everything else in the frame through Qt's parent chain, so the two plain
    // pointers below need no delete.
    QMainWindow window;
    QMdiArea *mdi = new QMdiArea;
    QTextEdit *editor = nullptr;

    Frame()
    {
        window.setCentralWidget(mdi);
        editor = addEditor();
        window.resize(600, 400);
        window.show();
    }
    QTextEdit *addEditor()
    {
        // The editor sits inside a plain widget inside the MDI child, so a drop on its viewport
        // starts several levels below the main window.
        auto *child = new QWidget;
        auto *edit = new QTextEdit(child);
        edit->setObjectName(QStringLiteral("re"));
        QMdiSubWindow *sub = mdi->addSubWindow(child);
        sub->show();
        return edit;
    }
};

} // namespace

class TestFileDrag : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Paths in the order a.txt, b.sql, c.html; the tests pick them by index and also compare the
    // whole list, order included.
    QStringList m_files;

private Q_SLOTS:
    void initTestCase();
    void dropOnAChildReachesTheHandler();
    void longPathIsReadWhole();
    void childAddedLaterDelivers();
    void otherDragsReachTheChild();
    void disabledReceiverTakesNothing();
    void dialogsKeepTheirDrops();
    void dropPointIsInTheOwnersCoordinates();
    void receiverGoesAwayCleanly();
};

void TestFileDrag::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *name : {"a.txt", "b.sql", "c.html"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // Opening for writing creates the file, and the destructor closes it empty. Only the names
        // matter to these tests.
        QVERIFY(f.open(QIODevice::WriteOnly));
        m_files.append(path);
    }
}

void TestFileDrag::dropOnAChildReachesTheHandler()
{
    Frame frame;
    // Declared after the frame so that it is destroyed first. The receiver belongs to the window,
    // and a window dying earlier would delete an object that lives on the stack.
    TFileDrag receiver(&frame.window);
    QSignalSpy spy(&receiver, &TFileDrag::dropped);
    QVERIFY(frame.window.acceptDrops());

    // Four URLs go in with a web address in second place. Three paths must come out in their
    // original order, so the web address is dropped without leaving a gap.
    std::unique_ptr<QMimeData> mime(
        mimeFor({QUrl::fromLocalFile(m_files[0]), QUrl(QStringLiteral("https://example.org/x")),
                 QUrl::fromLocalFile(m_files[1]), QUrl::fromLocalFile(m_files[2])}));
    QWidget *target = frame.editor->viewport();
    QVERIFY(dragEnter(target, mime.get()));
    QVERIFY(drop(target, mime.get()));

    // Two enters and one drop have been sent by now, as drop() sends an enter too. A count of 1
    // shows that an enter alone does not emit the signal.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), m_files);
    QCOMPARE(receiver.files(), m_files);
    QCOMPARE(receiver.fileCount(), 3);
    // The editor did not insert anything.
    QCOMPARE(frame.editor->toPlainText(), QString());

    // A drop on the frame itself (where no child takes drags) arrives too.
    QVERIFY(drop(&frame.window, mime.get()));
    QCOMPARE(spy.count(), 2);
}

void TestFileDrag::longPathIsReadWhole()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    QString folder = m_dir.path();
    // Each turn adds 30 characters, so a 20-character start ends at 320 after ten turns. The
    // length comes from many short folder names, because file systems limit a single name far
    // below 300.
    while (folder.size() < 300)
        folder += QStringLiteral("/hosszu_mappanev_ekezettel_áéő");
    QVERIFY(QDir().mkpath(folder));
    // Only the folder is created, not this file: the path has to come through whole whether or not
    // it exists.
    const QString path = folder + QStringLiteral("/fájl neve.txt");
    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(path)}));
    QVERIFY(drop(frame.editor->viewport(), mime.get()));
    QCOMPARE(receiver.files(), QStringList{path});
}

void TestFileDrag::childAddedLaterDelivers()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    QSignalSpy spy(&receiver, &TFileDrag::dropped);
    QTextEdit *later = frame.addEditor();
    // Put into a child that is already showing, without a layout or a show() of its own, so the
    // receiver has to notice widgets added at any depth after it was set up.
    auto *deeper = new QLineEdit(later->parentWidget());

    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(m_files[2])}));
    QVERIFY(dragEnter(later->viewport(), mime.get()));
    QVERIFY(drop(later->viewport(), mime.get()));
    QVERIFY(drop(deeper, mime.get()));
    // Two drops, one on each late widget; the separate enter before them adds nothing.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(receiver.files(), QStringList{m_files[2]});
    QCOMPARE(deeper->text(), QString());
}

void TestFileDrag::otherDragsReachTheChild()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    QSignalSpy spy(&receiver, &TFileDrag::dropped);

    std::unique_ptr<QMimeData> web(mimeFor({QUrl(QStringLiteral("https://example.org/page"))}));
    drop(frame.editor->viewport(), web.get());
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QStringLiteral("szöveg"));
    // The window takes file drags, yet a text drag sent to it is refused. Accepting it would keep
    // the text from the widgets it is meant for.
    QVERIFY(!dragEnter(&frame.window, text.get()));
    drop(frame.editor->viewport(), text.get());

    QCOMPARE(spy.count(), 0);
    QCOMPARE(receiver.fileCount(), 0);
    // The editor took both drops as text.
    QVERIFY(frame.editor->toPlainText().contains(QStringLiteral("szöveg")));
    QVERIFY(frame.editor->toPlainText().contains(QStringLiteral("example.org")));
}

void TestFileDrag::disabledReceiverTakesNothing()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    QSignalSpy spy(&receiver, &TFileDrag::dropped);
    receiver.setEnableDrop(false);
    QVERIFY(!frame.window.acceptDrops());

    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(m_files[0])}));
    QVERIFY(!dragEnter(&frame.window, mime.get()));
    // The result is not checked because drop() already stops at the refused enter; the signal
    // count below is what matters.
    drop(&frame.window, mime.get());
    QCOMPARE(spy.count(), 0);

    receiver.setEnableDrop(true);
    QVERIFY(frame.window.acceptDrops());
    QVERIFY(drop(&frame.window, mime.get()));
    QCOMPARE(spy.count(), 1);
}

void TestFileDrag::dialogsKeepTheirDrops()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    QSignalSpy spy(&receiver, &TFileDrag::dropped);
    auto *dialog = new QDialog(&frame.window);
    auto *field = new QLineEdit(dialog);
    dialog->show();

    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(m_files[0])}));
    // The dialog is a child of the window but a window of its own, and the receiver does not reach
    // into it by parentage alone. The field may treat the drop as it likes, so only the signal
    // count is checked.
    drop(field, mime.get());
    QCOMPARE(spy.count(), 0);

    // Installed as a tree of its own, the dialog delivers too.
    receiver.install(dialog);
    QVERIFY(drop(field, mime.get()));
    QCOMPARE(spy.count(), 1);
}

void TestFileDrag::dropPointIsInTheOwnersCoordinates()
{
    Frame frame;
    TFileDrag receiver(&frame.window);
    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(m_files[0])}));
    QWidget *target = frame.editor->viewport();
    QVERIFY(drop(target, mime.get(), QPoint(7, 9)));
    // The event carries (7, 9) in the viewport's coordinates, and the receiver must report the
    // same spot measured from the main window's corner.
    QCOMPARE(receiver.dropPoint(), target->mapTo(&frame.window, QPoint(7, 9)));
    // Guards the comparison above: if the viewport lay exactly at the window's corner, an unmapped
    // point would pass as well.
    QVERIFY(receiver.dropPoint() != QPoint(7, 9));
}

void TestFileDrag::receiverGoesAwayCleanly()
{
    Frame frame;
    QLabel label;
    // Set before the receiver is installed, so that there is an earlier setting to restore. The
    // main window starts without it, and the two must end up different.
    label.setAcceptDrops(true);
    {
        TFileDrag receiver(&frame.window);
        receiver.install(&label);
    }
    QVERIFY(!frame.window.acceptDrops());
    QVERIFY(label.acceptDrops()); // its own setting comes back
    std::unique_ptr<QMimeData> mime(mimeFor({QUrl::fromLocalFile(m_files[0])}));
    QVERIFY(!dragEnter(&frame.window, mime.get()));

    // Owned by its window, it goes with it.
    auto *window = new QWidget;
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<TFileDrag> owned = new TFileDrag(window);
    delete window;
    QVERIFY(owned.isNull());
}

QUIB_TEST_MAIN(TestFileDrag)
#include "tst_filedrag.moc"
