/*
 * Checks that SwapInDocument gives a QTextEdit another document while undo still leads back to the
 * earlier one. The tests hold the documents through QPointers, which become null on deletion, and
 * so follow how long each one lives: with undo on, with undo off, and when the view itself is
 * destroyed.
 */
#include "quibtest.h"

#include "editor/documentswap.h"

#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The document is handed over as a unique_ptr, so the caller keeps no ownership once it is passed
// to SwapInDocument.
std::unique_ptr<QTextDocument> documentWith(const QString &text)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(text);
    return doc;
}

} // namespace

class TestDocumentSwap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swapsUndoOneAtATime()
    {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("first"));
        QPointer<QTextDocument> first = edit.document();
        QFont font(QStringLiteral("Courier"), 13);
        first->setDefaultFont(font);
        QVERIFY(!first->isModified());

        SwapInDocument(&edit, documentWith(QStringLiteral("second")));
        QPointer<QTextDocument> second = edit.document();
        QVERIFY(second != first);
        QCOMPARE(edit.toPlainText(), QStringLiteral("second"));
        QVERIFY(second->isModified());
        // The new document was built without a font, so this one must have been carried over from
        // the document it replaced.
        QCOMPARE(second->defaultFont(), font);
        QVERIFY(first); // kept for the undo

        // An edit after the swap is undone on its own first.
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QStringLiteral("!"));
        SwapInDocument(&edit, documentWith(QStringLiteral("third")));
        QCOMPARE(edit.toPlainText(), QStringLiteral("third"));

        // Two swaps and one edit take three undo steps: "third" to "second!", then "second", then
        // "first".
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("second!"));
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("second"));
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("first"));
        // The original document object itself is back, not a copy, and it is unmodified as before
        // the swap.
        QCOMPARE(edit.document(), first.data());
        QVERIFY(!first->isModified());
        // The documents undone away go; the view works on.
        QTRY_VERIFY(!second);
        edit.moveCursor(QTextCursor::End);
        edit.insertPlainText(QStringLiteral(" again"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("first again"));
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("first"));
    }

    void noUndoNoHistoryKept()
    {
        QTextEdit edit;
        edit.setUndoRedoEnabled(false);
        edit.setPlainText(QStringLiteral("old"));
        QPointer<QTextDocument> old = edit.document();
        SwapInDocument(&edit, documentWith(QStringLiteral("new")));
        QCOMPARE(edit.toPlainText(), QStringLiteral("new"));
        QVERIFY(!edit.document()->isUndoAvailable());
        // With undo off the old document has no further use and must go. The check waits because
        // the deletion may come from the event loop.
        QTRY_VERIFY(!old);
    }

    void documentsGoWithTheView()
    {
        // Declared outside the block so that they outlive the view and can be checked after it.
        QPointer<QTextDocument> old, shown;
        {
            QTextEdit edit;
            old = edit.document();
            SwapInDocument(&edit, documentWith(QStringLiteral("x")));
            shown = edit.document();
        }
        // No waiting here: both documents must already be gone when the view's destructor has
        // finished.
        QVERIFY(!old);
        QVERIFY(!shown);
    }
};

QUIB_TEST_MAIN(TestDocumentSwap)
#include "tst_documentswap.moc"
