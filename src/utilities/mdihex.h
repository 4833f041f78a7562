#pragma once

#include "frame/mdichild.h"
#include "utilities/hexdocument.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QScrollArea;
class QScrollBar;
class QWidget;

// The hex window: any file as rows of 16 bytes, a character column on the
// left and a hexadecimal cell per byte, with single-byte editing, ten marks
// and in-place saving of the changed bytes. Files of any size open at once:
// the rows are read on demand as they are painted.
class TmdiHEX : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiHEX(QWidget *parent = nullptr);
    ~TmdiHEX() override;

    // Opens fileName in a new hex window of the main window, captioned
    // "HEX-Editor - " + the name. Shows the reason and returns null when the
    // file cannot be opened.
    static TmdiHEX *OpenHEXFile(const QString &fileName);

    int childKind() const override { return General; }
    int formTag() const override { return 10; }
    QString listFileName() const override { return FileName(); }
    bool queryClose() override;
    bool saveCommand(bool saveAs) override;

    // Opens the file read-only, drops every pending edit and shows its start.
    bool LoadFile(const QString &fileName);
    // Writes the pending edits into the file where they stand. On failure
    // message 135 is shown and the edits stay pending.
    bool SaveChanges();

    QString FileName() const { return m_doc.FileName(); }
    const HexDocument &Document() const { return m_doc; }

    // The first row shown (file offset / 16).
    qint64 TopRow() const { return m_topRow; }
    void ScrollToRow(qint64 row);

    // The byte in the edit box, -1 while the box is closed.
    qint64 EditOffset() const { return m_editing ? m_editOffset : -1; }

    // One row as it is painted: its file offset, the character column, the
    // hexadecimal cells (pending values where there are edits), which cells
    // hold a pending edit, and the marks drawn right of it, in drawing order.
    struct ShownRow
    {
        qint64 offset = 0;
        QString chars;
        QStringList cells;
        QList<bool> edited;
        QList<int> marks;
    };
    // The rows that painting draws at the current scroll position.
    QList<ShownRow> ShownRows() const;

    QWidget *Panel1 = nullptr;
    QLabel *lblPOS = nullptr;
    QLabel *lblSel = nullptr;
    QWidget *pb = nullptr;
    QScrollArea *pbScroll = nullptr;
    QScrollBar *sb = nullptr;
    QLineEdit *ed = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pbPaint();
    void pbMouseDown();
    void pbMouseUp(const QPoint &at);
    void sbChange(int value);
    void sbAction(int action);
    bool edKeyDown(QKeyEvent *event);
    void edExit();
    void openEditor(qint64 offset, int row, int column);
    void jumpToBookmark(int k);
    void syncScrollBar();
    void updatePaintWidth();
    qint64 maxRow() const { return m_doc.ScrollMaximum(); }

    HexDocument m_doc;
    qint64 m_topRow = 0;
    qint64 m_editOffset = -1;
    quint8 m_editOldValue = 0;
    int m_editIndex = -1;
    bool m_editing = false;
    bool m_committing = false;
};
