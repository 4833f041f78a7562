// A favourites folder holding one ".url" file of any bytes, under a name of
// any bytes (the input's first piece), read into the tree and exported as an
// HTML page: what the page writes stays text, and only web, ftp, file and
// mail addresses become links.

#include "fuzztarget.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "web/favourites.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// True only for printable ASCII without angle brackets or quotes. An ampersand passes, so text
// holding character references such as "&lt;" still counts as safe.
bool safeText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'<' || c == u'>' || c == u'"' ||
            c == u'\'')
            return false;
    }
    return true;
}

// Counts the entry itself and, by recursion, everything below it, so an entry without children
// gives 1.
qsizetype countNodes(const Favourites::Entry &entry)
{
    qsizetype n = 1;
    for (const Favourites::Entry &child : entry.children)
        n += countNodes(child);
    return n;
}

} // namespace

QUIB_FUZZ_TARGET(favourites, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = QuibFuzz::pieces(bytes, 2);
    // Input that does not split has no name piece: the name starts empty and all the bytes become
    // the content.
    QString name = parts.size() > 1 ? CodePage::fromWin1250(parts[0]).left(60) : QString();
    name.remove(QChar(0));
    if (!Favourites::nameAllowed(name))
        name = QStringLiteral("kedvenc");
    const QByteArray content = parts.last();

    // The same folders for every input; each input leaves them empty.
    static const QString folder = [] {
        const QString path = QuibFuzz::scratchDir() + QStringLiteral("/favourites");
        QUIB_FUZZ_CHECK(QDir().mkpath(path + QStringLiteral("/Mappa")));
        return path;
    }();
    const QString file = folder + QStringLiteral("/Mappa/") + Favourites::fileNameFor(name);
    QuibFuzz::writeFile(file, content);

    const std::optional<QString> url = Favourites::readUrl(file);
    // A missing value counts as an empty address. An empty optional never equals a string, so
    // passing this also means url holds a value for the uses below.
    QUIB_FUZZ_CHECK(url ==
                    IniFile(file)
                        .readString(QStringLiteral("internetshortcut"), QStringLiteral("url"))
                        .value_or(QString()));

    Favourites::Entry root;
    root.text = QStringLiteral("IE könyvjelzők");
    root.folder = true;
    root.children = Favourites::load(folder);
    QUIB_FUZZ_CHECK(root.children.size() == 1 && root.children[0].folder);
    const QList<Favourites::Entry> &inside = root.children[0].children;
    // A file without an address gets no entry, though its folder is still listed.
    QUIB_FUZZ_CHECK(inside.size() == (url->isEmpty() ? 0 : 1));
    if (!inside.isEmpty()) {
        QUIB_FUZZ_CHECK(inside[0].url == *url && !inside[0].folder);
        QUIB_FUZZ_CHECK(inside[0].text == Favourites::textForFile(Favourites::fileNameFor(name)));
    }

    const QStringList lines = Favourites::exportLines(root, QDateTime::currentDateTime(), *url);
    // Each node takes three lines between 7 opening and 4 closing ones: root, folder and link give
    // 7 + 9 + 4 = 20, and 17 when the link is left out.
    QUIB_FUZZ_CHECK(lines.size() == 7 + 3 * countNodes(root) + 4);
    const QByteArray page = Favourites::exportBytes(lines);
    for (const char c : page)
        QUIB_FUZZ_CHECK(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r' || c == '\n'));
    QUIB_FUZZ_CHECK(!page.toLower().contains("<script"));
    static const QRegularExpression href(QStringLiteral("HREF=\"([^\"]*)\""));
    static const QRegularExpression allowed(QStringLiteral("^(https?|ftp|file|mailto):"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : lines) {
        for (const QRegularExpressionMatch &m : href.globalMatch(line)) {
            const QString target = m.captured(1);
            // An empty target passes. The pattern is anchored at the start, so a scheme further
            // inside an address does not count, while "HTTP:" does.
            QUIB_FUZZ_CHECK(target.isEmpty() || allowed.match(target).hasMatch());
        }
    }
    QUIB_FUZZ_CHECK(safeText(Favourites::htmlText(name)) && safeText(Favourites::htmlText(*url)));
    // The folder is shared between inputs, so a file left here under another name would break the
    // next input's count of entries.
    QUIB_FUZZ_CHECK(QFile::remove(file));
    return 0;
}
