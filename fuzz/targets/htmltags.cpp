// An htmltags.zel of any bytes: the whole records are read, sorted, written
// and read back unchanged; a broken tail is reported, never read.

#include "fuzztarget.h"

#include "editor/htmlformat.h"
#include "editor/htmltags.h"

#include <QFile>

QUIB_FUZZ_TARGET(htmltags, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = QuibFuzz::scratchDir() + QStringLiteral("/htmltags.zel");
    QuibFuzz::writeFile(fileName, bytes);

    QList<HTMLTagRecord> records;
    QString error;
    const bool whole = ReadHTMLTagFile(fileName, &records, &error);
    QUIB_FUZZ_CHECK(whole == (bytes.size() % HTMLTagRecord::RecordSize == 0));
    QUIB_FUZZ_CHECK(whole == error.isEmpty());
    QUIB_FUZZ_CHECK(records.size() == bytes.size() / HTMLTagRecord::RecordSize);
    for (const HTMLTagRecord &record : std::as_const(records))
        QUIB_FUZZ_CHECK(record.Name.size() < 256 && record.Tag.size() < 256);

    // Written records read back as they were written (a byte that the code
    // page has no character for reads as a replacement, once).
    SortHTMLTags(records);
    QList<HTMLTagRecord> written = HTMLTagRecords(HTMLTagBlocks(records));
    QUIB_FUZZ_CHECK(WriteHTMLTagFile(fileName, written, &error));
    QUIB_FUZZ_CHECK(QFile(fileName).size() == written.size() * HTMLTagRecord::RecordSize);
    QList<HTMLTagRecord> reread;
    QUIB_FUZZ_CHECK(ReadHTMLTagFile(fileName, &reread, &error));
    QUIB_FUZZ_CHECK(reread == written);

    // The list as the editor uses it: the status text of a tag line.
    for (const HTMLTagRecord &record :
         std::as_const(reread).first(std::min<qsizetype>(8, reread.size()))) {
        const QString line = QLatin1Char('<') + record.Tag + QLatin1Char('>');
        static_cast<void>(HtmlFormat::tagDescription(line, reread, QStringLiteral("%s bezárása.")));
        static_cast<void>(HtmlFormat::matchTag(QStringLiteral("</") + record.Tag, reread, true));
    }
    QFile::remove(fileName);
    return 0;
}
