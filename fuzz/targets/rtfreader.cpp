// The RTF reader on any bytes, and what it read written back and read again.

#include "fuzztarget.h"

#include "shared/rtfreader.h"
#include "shared/rtfwriter.h"

#include <QTextDocument>

namespace {

// Control characters are written as "\uN" and read back, but for NUL, which
// readers take for no character at all.
QString storableText(const QTextDocument &doc)
{
    QString text = doc.toRawText();
    text.remove(QChar(0));
    return text;
}

} // namespace

QUIB_FUZZ_TARGET(rtfreader, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(bytes, &doc);
    QUIB_FUZZ_CHECK(result.rtf == IsRtf(bytes));
    QUIB_FUZZ_CHECK(!doc.isModified());
    QUIB_FUZZ_CHECK(!doc.isUndoAvailable());

    // Saving a document as RTF and opening it again gives back its text.
    QTextDocument again;
    const RtfReadResult reread = ReadRtf(WriteRtf(doc), &again);
    QUIB_FUZZ_CHECK(reread.rtf && !reread.damaged);
    QUIB_FUZZ_CHECK(again.toRawText() == storableText(doc));
    return 0;
}
