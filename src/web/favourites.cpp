/*
 * Turns a folder of address files into a sorted tree of entries and that tree into an HTML page.
 * load walks the folders recursively, reads each file with readUrl and puts each node where
 * placeIndex says, so the lists are in order at every step. exportLines first measures the depth
 * of the tree, then writes one table row per node, and exportBytes encodes the result. The
 * functions keep no state between calls; what lasts is in the registry and the files.
 */
#include "favourites.h"

#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Favourites {

namespace {

const QString Section = QStringLiteral("InternetShortcut");
const QString UrlValue = QStringLiteral("URL");
const QString UrlSuffix = QStringLiteral(".url");
const QString Font = QStringLiteral("<FONT FACE=\"Arial CE, Arial, Helvetica\" size=\"2\">");

// ".url" files are a few lines; anything much larger is not one.
constexpr qint64 MaxUrlFileSize = 1 << 20;
// Deeper folders than this are not shown (a copied folder is never that deep).
constexpr int MaxDepth = 64;

// Appends nothing when the folder is missing, too deep or already read. The caller still lists
// such a sub-folder, just without children.
void loadInto(QList<Entry> &into, const QString &path, int depth, QSet<QString> &seen)
{
    // The canonical path resolves symbolic links, so a link back to a parent is recognised under
    // whatever name it is reached.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (depth > MaxDepth || canonical.isEmpty() || seen.contains(canonical))
        return;
    seen.insert(canonical);
    const QFileInfoList items = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &item : items) {
        Entry entry;
        entry.fileName = item.fileName();
        if (item.isDir()) {
            entry.folder = true;
            entry.text = entry.fileName;
            loadInto(entry.children, item.filePath(), depth + 1, seen);
        } else {
            const std::optional<QString> url = readUrl(item.filePath());
            // Drops both results of readUrl that carry no address: nullopt for an unsuitable file
            // and an empty string for a file without the value.
            if (!url || url->isEmpty())
                continue;
            entry.text = textForFile(entry.fileName);
            entry.url = *url;
        }
        QList<Sibling> siblings;
        siblings.reserve(into.size());
        for (const Entry &e : std::as_const(into))
            siblings.append({e.text, e.folder});
        into.insert(placeIndex(siblings, entry.text, entry.folder), entry);
    }
}

// Gives the level of the deepest node below entry, counting entry itself as level: a root at 0
// holding a folder with one favourite gives 2.
int maxLevel(const Entry &entry, int level)
{
    int deepest = level;
    for (const Entry &child : entry.children)
        deepest = qMax(deepest, maxLevel(child, level + 1));
    return deepest;
}

void exportRows(const Entry &entry, int level, int deepest, QStringList &lines)
{
    QString row = QStringLiteral("        ");
    for (int i = 1; i < level; ++i)
        row += QStringLiteral("<TD WIDTH=\"20\"><NOBR>&nbsp;&nbsp;|&nbsp;&nbsp;</NOBR></TD>");
    if (level > 0)
        row += QStringLiteral("<TD WIDTH=\"20\"><NOBR>&nbsp;&nbsp;|--</NOBR></TD>");
    // Each row has to fill deepest + 1 columns. With deepest 3, a node at level 2 has one guide
    // cell and one branch cell, so its text spans 3 - 2 + 1 = 2 columns, 4 in all.
    row += QStringLiteral("<TD WIDTH=\"100%\" COLSPAN=\"") + QString::number(deepest - level + 1);
    if (!entry.children.isEmpty()) {
        row += QStringLiteral("\"><NOBR>") + Font + QStringLiteral("<b>") + htmlText(entry.text) +
               QStringLiteral("</b></FONT></NOBR></TD>");
    } else {
        row += QStringLiteral("\"><NOBR><A HREF=\"") + linkTarget(entry.url) +
               QStringLiteral("\">") + Font + htmlText(entry.text) +
               QStringLiteral("</FONT></A></NOBR></TD>");
    }
    lines << QStringLiteral("      <TR>") << row << QStringLiteral("      </TR>");
    for (const Entry &child : entry.children)
        exportRows(child, level + 1, deepest, lines);
}

} // namespace

QString shellFoldersKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
}

QString valueName()
{
    return QStringLiteral("Favorites");
}

QString defaultFolder()
{
    return AppDirs::dataDir() + QStringLiteral("/Favorites");
}

QString folder()
{
    Registry reg(Registry::CurrentUser);
    const bool known = reg.openKey(shellFoldersKey(), false) && reg.valueExists(valueName());
    // Writes the default only when the value is missing, so a folder that is already registered is
    // never overwritten.
    if (!known && reg.openKey(shellFoldersKey(), true)) {
        reg.writeString(valueName(), defaultFolder());
        reg.flush();
    }
    const QString path = reg.readString(valueName()).value_or(QString());
    if (path.isEmpty())
        return {};
    // Only the default folder is created on demand. A registered folder elsewhere that is missing,
    // such as one on an unmounted disk, gives an empty result instead.
    if (path == defaultFolder() && !QFileInfo::exists(path))
        AppDirs::ensureDir(path);
    return QFileInfo(path).isDir() ? path : QString();
}

QList<Entry> load(const QString &path)
{
    QList<Entry> entries;
    QSet<QString> seen;
    loadInto(entries, path, 0, seen);
    return entries;
}

// Accented letters keep their code, and keys compare by code unit: "alma" becomes "ALMA", while a
// name starting with "á" sorts after every name starting with A to Z.
QString sortKey(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return key;
}

// Expects siblings to be in order already, folders first. With folders A and C and favourite B, a
// new folder "b" gets index 1, a favourite "d" index 3 and a favourite "a" index 2. The comparison
// is strict, so a node goes before siblings with an equal key.
qsizetype placeIndex(const QList<Sibling> &siblings, const QString &text, bool folder)
{
    const QString key = sortKey(text);
    for (qsizetype i = siblings.size() - 1; i >= 0; --i) {
        if (siblings[i].folder == folder && sortKey(siblings[i].text) < key)
            return i + 1;
    }
    if (folder)
        return 0;
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (!siblings[i].folder)
            return i;
    }
    return siblings.size();
}

bool nameAllowed(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// The result can still be empty or "..", for instance from a blank title, so it does not replace
// the check in nameAllowed.
QString proposedName(const QString &title)
{
    QString name = title;
    name.replace(u'/', u'-').replace(u'\\', u'-');
    return name.trimmed();
}

QString fileNameFor(const QString &name)
{
    return name + UrlSuffix;
}

// The match is case-sensitive: "a.url.url" gives "a", but "a.URL" is left whole.
QString textForFile(const QString &fileName)
{
    QString text = fileName;
    return text.remove(UrlSuffix);
}

std::optional<QString> readUrl(const QString &path)
{
    const QFileInfo info(path);
    // Only small regular files: a pipe or a device would never end.
    if (!info.isFile() || info.size() > MaxUrlFileSize)
        return std::nullopt;
    return IniFile(path).readString(Section, UrlValue).value_or(QString());
}

// error may be null and is set only on failure.
bool writeUrl(const QString &path, const QString &url, QString *error)
{
    IniFile file(path);
    file.writeString(Section, UrlValue, url);
    if (file.flush())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool move(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    // exists() follows links and is false for a dangling one, so isSymLink is needed to see that
    // the name is taken.
    if (target.exists() || target.isSymLink() || !QFileInfo(from).exists())
        return false;
    return QDir().rename(from, to);
}

QString menuCaption(const QString &text)
{
    return text.size() >= 31 ? text.left(30) + QStringLiteral("...") : text;
}

QString htmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Going by code points keeps a surrogate pair together as one numeric reference. The single
    // pass also means that the "&" of an inserted entity is not escaped again.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            out += QStringLiteral("&amp;");
            break;
        case U'<':
            out += QStringLiteral("&lt;");
            break;
        case U'>':
            out += QStringLiteral("&gt;");
            break;
        case U'"':
            out += QStringLiteral("&quot;");
            break;
        case U'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            // Control characters become spaces and everything above ASCII a decimal reference, so
            // "é" gives "&#233;" and the output is pure ASCII.
            if (c < 0x20 || c == 0x7f)
                out += u' ';
            else if (c > 0x7f)
                out += QStringLiteral("&#%1;").arg(uint(c));
            else
                out += QChar(char16_t(c));
        }
    }
    return out;
}

QString linkTarget(const QString &url)
{
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("ftp"), QStringLiteral("file"),
                                        QStringLiteral("mailto")};
    // Text without a colon, or with nothing before it, has no scheme and gives an empty target, as
    // does a scheme outside the list, such as "javascript".
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0 || !allowed.contains(url.left(colon), Qt::CaseInsensitive))
        return {};
    return htmlText(url);
}

QStringList exportLines(const Entry &root, const QDateTime &generated, const QString &homePage)
{
    QStringList lines{
        QStringLiteral("<HTML>"),
        QStringLiteral("  <HEAD>"),
        QStringLiteral("    <META NAME=\"Generator\" VALUE=\"Quib by Orvalink\">"),
        QStringLiteral("    <META NAME=\"Generated\" VALUE=\"") +
            generated.toString(QStringLiteral("yyyy.MM.dd. hh:mm:ss")) + QStringLiteral("\">"),
        QStringLiteral("  </HEAD>"),
        QStringLiteral("  <BODY BGCOLOR=\"WHITE\">"),
        QStringLiteral("    <TABLE CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">"),
    };
    // The depth is measured once for the whole tree, because all rows must agree on the number of
    // columns.
    exportRows(root, 0, maxLevel(root, 0), lines);
    lines << QStringLiteral("    </TABLE>")
          << QStringLiteral("    <CENTER><A HREF=\"") + linkTarget(homePage) +
                 QStringLiteral("\" TARGET=\"OLKWINDOW\">") + Font +
                 QStringLiteral("Generated Quib by Orvalink</FONT></A></CENTER>")
          << QStringLiteral("  </BODY>") << QStringLiteral("</HTML>");
    return lines;
}

QByteArray exportBytes(const QStringList &lines)
{
    QByteArray bytes;
    // toLatin1 loses nothing from names and addresses, since htmlText has already turned their
    // non-ASCII characters into references.
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

} // namespace Favourites
