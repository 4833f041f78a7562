/*
 * Keeps two trees of named keys and typed values in memory, each backed by a REGEDIT4 text file in
 * the configuration folder. Registry objects on the same root share one RegistryHive, and each
 * call takes that hive's mutex before touching the tree. Reads first reload the tree if the file's
 * stamp changed, while writes go into the tree at once and into a journal. A flush reloads a file
 * that another process changed, replays the journal onto it, then writes the whole tree out again.
 * Whatever parse() could not read is reported, and the damaged file is copied aside before the
 * first overwrite.
 */
#include "registry.h"

#include "appdirs.h"
#include "savefile.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringTokenizer>
#include <QStringView>

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

using ValueType = Registry::ValueType;

// One value of a key. The type tells which of the data fields counts; setting a value through the
// hive overwrites them all, so a change of type leaves no stale data behind.
struct RegValue
{
    QString name;
    ValueType type = ValueType::String;
    QString text;      // String
    qint32 number = 0; // Integer
    QString raw;       // Other: the data exactly as the file wrote it after '='
};

// Names compare without regard to letter case: code point by code point as
// case folding sees them. The indexes look names up by view, so walking a
// path makes no copies of its parts.
char32_t foldedAt(QStringView s, qsizetype &i)
{
    // Advances i past the code point it returns, by two for a surrogate pair and by one otherwise,
    // so callers loop without stepping i themselves. The caller must make sure that i is inside s.
    // A lone surrogate counts as a code point of its own.
    char32_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
    ++i;
    // Plain ASCII is folded here without a Unicode table lookup: 'A' (0x41) becomes 'a' (0x61).
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    return QChar::toCaseFolded(c);
}

// Hashes the folded code points, so "Font" and "FONT" land in the same bucket. It must fold
// exactly as NameEqual does, since equal names with different hashes would not be found. Both
// structs need is_transparent for the maps to accept a QStringView without building a QString.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept
    {
        size_t h = 14695981039346656037ULL;
        for (qsizetype i = 0; i < s.size();)
            h = (h ^ foldedAt(s, i)) * 1099511628211ULL;
        return h;
    }
};

struct NameEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        qsizetype i = 0;
        qsizetype j = 0;
        // foldedAt() moves i and j on separately, as a code point may take one or two units in
        // either name.
        while (i < a.size() && j < b.size()) {
            if (foldedAt(a, i) != foldedAt(b, j))
                return false;
        }
        // The loop stops at the shorter name's end, so "Font" and "Fonts" get this far; only names
        // that both ran out are equal.
        return i == a.size() && j == b.size();
    }
};

template <typename T>
using NameIndex = std::unordered_map<QString, T, NameHash, NameEqual>;

// A key with its values and subkeys. Each vector has an index that must change together with it:
// valueIndex holds positions in values, subKeyIndex holds plain pointers to keys that subKeys
// owns.
struct RegKey
{
    QString name;
    // In the order the file or the program gave them; the indexes find them
    // by name, so a key with many siblings or values loads in linear time.
    std::vector<RegValue> values;
    // Held by pointer so that a key's address stays the same while the vector grows or the parent
    // is moved; subKeyIndex and the hive's remembered key rely on that.
    std::vector<std::unique_ptr<RegKey>> subKeys;
    NameIndex<size_t> valueIndex;
    NameIndex<RegKey *> subKeyIndex;

    RegKey() = default;
    RegKey(RegKey &&) = default;
    RegKey &operator=(RegKey &&) = default;

    // Takes the tree apart level by level: however deep it is, nothing recurses.
    ~RegKey()
    {
        std::vector<std::unique_ptr<RegKey>> pending = std::move(subKeys);
        while (!pending.empty()) {
            std::unique_ptr<RegKey> key = std::move(pending.back());
            pending.pop_back();
            // The children move to the pending list before their parent dies, so the parent's own
            // destructor finds no subkeys and returns at once.
            for (auto &sub : key->subKeys)
                pending.push_back(std::move(sub));
            key->subKeys.clear();
        }
    }

    // The pointer is good only until values grows or shrinks.
    RegValue *value(QStringView valueName)
    {
        const auto it = valueIndex.find(valueName);
        return it == valueIndex.end() ? nullptr : &values[it->second];
    }

    RegKey *subKey(QStringView keyName)
    {
        const auto it = subKeyIndex.find(keyName);
        return it == subKeyIndex.end() ? nullptr : it->second;
    }

    // Does not look for an existing key of that name, so the caller must have checked with
    // subKey() first. A second key of the same name would be stored but could not be found through
    // the index.
    RegKey *addSubKey(QStringView keyName)
    {
        subKeys.push_back(std::make_unique<RegKey>());
        RegKey *key = subKeys.back().get();
        key->name = keyName.toString();
        subKeyIndex.emplace(key->name, key);
        return key;
    }

    bool removeSubKey(QStringView keyName)
    {
        const auto it = subKeyIndex.find(keyName);
        if (it == subKeyIndex.end())
            return false;
        // The pointer is taken out before the index entry goes, because it is needed to find the
        // owning element in subKeys. Erasing that element destroys the key with everything below
        // it.
        RegKey *key = it->second;
        subKeyIndex.erase(it);
        subKeys.erase(std::find_if(subKeys.begin(), subKeys.end(),
                                   [key](const auto &k) { return k.get() == key; }));
        return true;
    }

    // Finds the value or appends an empty one. An existing value keeps its place and the spelling
    // of its name. The reference is good until the next value is added or removed.
    RegValue &setValue(const QString &valueName)
    {
        if (RegValue *v = value(valueName))
            return *v;
        // The index entry is made first, while values.size() is still the position the new value
        // is about to get.
        valueIndex.emplace(valueName, values.size());
        values.push_back(RegValue{valueName});
        return values.back();
    }

    bool removeValue(QStringView valueName)
    {
        const auto it = valueIndex.find(valueName);
        if (it == valueIndex.end())
            return false;
        const size_t at = it->second;
        valueIndex.erase(it);
        values.erase(values.begin() + qsizetype(at));
        // Values behind the removed one moved up by one, so their positions follow: with values at
        // 0, 1 and 2, removing 1 turns the index entry 2 into 1. This makes removal linear in the
        // number of values.
        for (auto &entry : valueIndex) {
            if (entry.second > at)
                --entry.second;
        }
        return true;
    }
};

// How deep keys may nest below the root, as in the Windows registry.
constexpr qsizetype kMaxDepth = 512;

// A key path's parts, '\' between them; empty parts are skipped.
auto pathParts(QStringView path)
{
    return qTokenize(path, u'\\', Qt::SkipEmptyParts);
}

// Counts the non-empty parts, so "A\\B\" has depth 2 and a path of backslashes alone has depth 0,
// the same as the root.
qsizetype pathDepth(QStringView path)
{
    qsizetype depth = 0;
    for ([[maybe_unused]] const QStringView part : pathParts(path))
        ++depth;
    return depth;
}

// The path with one '\' between its parts and none around them.
QString normalizedPath(const QString &path)
{
    // Paths already in shape are returned without being split. Otherwise "\A\\B\" becomes "A\B".
    // The hive needs this form: findOpen() compares paths as text, and deleting a key cuts the
    // path at its last backslash, which must have a name after it.
    if (!path.startsWith(u'\\') && !path.endsWith(u'\\') && !path.contains(QStringLiteral("\\\\")))
        return path;
    QStringList parts;
    for (const QStringView part : pathParts(path))
        parts.append(part.toString());
    return parts.join(u'\\');
}

QString rootName(Registry::Root root)
{
    return root == Registry::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                         : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// Identity of a file's content as far as stat can tell; an atomic rename
// always gives a new inode.
struct FileStamp
{
    // When stat fails the fields keep these defaults, so two stamps of an absent file compare
    // equal and cause no reload.
    bool exists = false;
    qint64 size = 0;
    qint64 inode = 0;
    qint64 mtimeNs = 0;

    static FileStamp of(const QByteArray &encodedFileName)
    {
        FileStamp s;
        struct stat st
        {
        };
        if (::stat(encodedFileName.constData(), &st) == 0) {
            s.exists = true;
            s.size = st.st_size;
            s.inode = qint64(st.st_ino);
            // Seconds and nanoseconds in one number, so two writes within the same second can
            // still be told apart where the file system records it.
            s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        return s;
    }

    bool operator==(const FileStamp &) const = default;
};

// Puts a backslash before each backslash and quote, which parseQuoted() takes off again: a\b
// becomes a\\b.
QString escapeString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

// The parser works line by line, so a line break inside quotes would cut the value in two. Other
// control characters take the hex form as well.
bool needsHexForm(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// REG_SZ written as hex(1): the form regedit uses for strings that a quoted
// text cannot hold (line breaks).
QString hexStringForm(const QString &s)
{
    QByteArray bytes = s.toUtf8();
    bytes.append('\0');
    QString out = QStringLiteral("hex(1):");
    // The count starts at 15 and grows by 3 per byte. It passes 76 after 21 bytes (15 + 63 = 78),
    // so the first line holds 21 bytes; later lines start at 2 and hold 25 (2 + 75 = 77).
    int lineLength = int(out.size()) + 8;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out.append(QLatin1Char(','));
            if (lineLength > 76) {
                // The comma is already written, so the line ends in a comma and a backslash.
                // parse() drops the backslash and the indent and joins the rest.
                out.append(QStringLiteral("\\\n  "));
                lineLength = 2;
            }
        }
        out.append(QString::asprintf("%02x", uchar(bytes[i])));
        lineLength += 3;
    }
    return out;
}

} // namespace

// One root's keys in memory, backed by its file.
class RegistryHive
{
public:
    RegistryHive(Registry::Root root, QString fileName)
        : m_root(root), m_fileName(std::move(fileName)),
          m_encodedFileName(QFile::encodeName(m_fileName))
    {
        load();
    }

    // Taken by the Registry methods around their calls; the hive does not lock by itself. It is
    // not recursive, so code that holds it must not call a Registry method on the same root.
    QMutex mutex;

    // Brings the tree up to date with the file when no change of ours is pending.
    void refresh()
    {
        // A reload now would throw away changes that are not in the file yet. Bringing both
        // together is left to flush().
        if (!m_journal.empty())
            return;
        // A reload destroys every key object below the root, so callers refresh first and look
        // keys up afterwards.
        if (!(FileStamp::of(m_encodedFileName) == m_stamp))
            load();
    }

    // The key at path, null when there is none; the root for an empty path.
    RegKey *find(QStringView path)
    {
        RegKey *key = &m_top;
        for (const QStringView part : pathParts(path)) {
            key = key->subKey(part);
            if (!key)
                return nullptr;
        }
        return key;
    }

    // The same for a Registry object's open key, which every read asks for
    // again: the key found last is remembered.
    RegKey *findOpen(const QString &path)
    {
        // The comparison is exact. The same key spelled in other letter case merely misses here
        // and is found by the full walk.
        if (m_lastKey && path == m_lastPath)
            return m_lastKey;
        RegKey *key = find(path);
        // Only hits are remembered, so a key that is created later is found on the next call.
        if (key) {
            m_lastPath = path;
            m_lastKey = key;
        }
        return key;
    }

    // Changes are applied at once and remembered, so that a flush after
    // another process wrote the file can replay them onto its version.
    enum class Op { CreateKey, DeleteKey, SetString, SetInteger, DeleteValue };
    // One journal entry. Callers fill it by position, so the order of the fields matters.
    struct Change
    {
        Op op;
        QString path;
        QString name;
        QString text;
        qint32 number = 0;
    };

    // A change that did nothing, such as deleting a value that is not there, is not journaled and
    // so causes no file write. Replay works on applyToTree() directly and does not fill the
    // journal again.
    bool apply(const Change &c, bool remember)
    {
        bool ok = applyToTree(c);
        if (ok && remember)
            m_journal.push_back(c);
        return ok;
    }

    bool hasPending() const { return !m_journal.empty(); }

    // With nothing pending it succeeds without touching the disk. Every failure sets the error
    // text and leaves the journal empty, so the same changes are not tried again by the next
    // flush.
    bool flush(QString *error)
    {
        if (m_journal.empty())
            return true;
        if (m_readOnly) {
            *error = QStringLiteral("A(z) %1 állomány nem olvasható, ezért nem írható felül")
                         .arg(m_fileName);
            m_journal.clear();
            return false;
        }
        // Another process wrote the file since it was last read. If it set Y while X was set here,
        // loading its version and replaying the journal keeps both; writing the tree as it stood
        // would drop Y. Where both set the same value, the replayed one wins.
        if (!(FileStamp::of(m_encodedFileName) == m_stamp)) {
            std::vector<Change> journal = std::move(m_journal);
            // A moved-from vector has no promised content, so it is emptied explicitly.
            m_journal.clear();
            load();
            // Results are ignored here: deleting something that the other process already deleted
            // leaves nothing to do.
            for (const Change &c : journal)
                applyToTree(c);
        }
        m_journal.clear();
        if (!AppDirs::ensureDir(AppDirs::configDir())) {
            *error = QStringLiteral("A(z) %1 könyvtár nem hozható létre").arg(AppDirs::configDir());
            return false;
        }
        // Tested after the possible reload above, so the flag speaks of the content now on disk.
        // The copy has to be made before the commit replaces the file.
        if (m_damaged) {
            // Keep the damaged original beside the file: the lines we could
            // not read are still in it.
            const QString backup = m_fileName + QStringLiteral(".damaged");
            // QFile::copy() does not overwrite an existing file, so an older backup must go first.
            QFile::remove(backup);
            QFile::copy(m_fileName, backup);
            m_damaged = false;
        }
        QSaveFile file(m_fileName);
        const QByteArray bytes = serialize().toUtf8();
        // The permissions are narrowed to the owner before any byte is written. A failed step
        // skips those after it, and a QSaveFile that is not committed leaves the old file in
        // place.
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(bytes) != bytes.size() || !CommitSaveFile(file)) {
            *error = m_fileName + QStringLiteral(": ") + SaveFileError(file);
            // The file kept the old values: so does the program, rather than
            // use settings that are lost at the next start or that a later,
            // unrelated write would store without anyone asking.
            load();
            return false;
        }
        // Taken from the file just written; with the old stamp the next refresh() would take our
        // own write for a foreign one and reload.
        m_stamp = FileStamp::of(m_encodedFileName);
        return true;
    }

    // Hands each problem out once; problems from reloads gather until someone asks.
    QStringList takeProblems()
    {
        QStringList p = m_problems;
        m_problems.clear();
        return p;
    }

private:
    // Carries out one change, both when it is first made and when it is replayed onto a newer
    // file, where keys that existed before may be gone.
    bool applyToTree(const Change &c)
    {
        switch (c.op) {
        case Op::CreateKey:
            return createPath(c.path) != nullptr;
        case Op::DeleteKey: {
            const QStringView path(c.path);
            // For "A\B\C" the parent is "A\B" and the last part "C". For "A" there is no backslash
            // and cut is -1, so the parent path has length 0 and stands for the root. An empty
            // path has no last part and is refused, which keeps the root from being deleted.
            const qsizetype cut = path.lastIndexOf(u'\\');
            const QStringView last = path.sliced(cut + 1);
            if (last.isEmpty())
                return false;
            RegKey *parent = find(path.first(std::max<qsizetype>(cut, 0)));
            if (!parent)
                return false;
            // The remembered key may be the one removed or below it.
            forgetLastKey();
            return parent->removeSubKey(last);
        }
        case Op::SetString:
        case Op::SetInteger: {
            RegKey *key = findOpen(c.path);
            // The key may have been deleted since it was opened, here or by the process whose file
            // is being replayed onto; writing a value makes it again.
            if (!key)
                key = createPath(c.path);
            if (!key)
                return false;
            RegValue &v = key->setValue(c.name);
            v.type = c.op == Op::SetString ? ValueType::String : ValueType::Integer;
            v.text = c.op == Op::SetString ? c.text : QString();
            v.number = c.number;
            v.raw.clear();
            return true;
        }
        case Op::DeleteValue: {
            // Unlike setting a value, deleting one does not create a missing key.
            RegKey *key = findOpen(c.path);
            if (!key)
                return false;
            return key->removeValue(c.name);
        }
        }
        return false;
    }

    // The key at path, made with any keys missing on the way; null when it
    // would nest too deep.
    RegKey *createPath(QStringView path)
    {
        // Checked before the walk, so a path that is too deep leaves no half-made chain behind.
        // Depth 512 is still accepted, 513 is not.
        if (pathDepth(path) > kMaxDepth)
            return nullptr;
        RegKey *key = &m_top;
        for (const QStringView part : pathParts(path)) {
            RegKey *next = key->subKey(part);
            key = next ? next : key->addSubKey(part);
        }
        return key;
    }

    void problem(const QString &text)
    {
        m_problems.append(text);
        qWarning().noquote() << "registry:" << text;
    }

    void forgetLastKey()
    {
        m_lastKey = nullptr;
        m_lastPath.clear();
    }

    void load()
    {
        // Must come before the tree is replaced, or the remembered pointer would refer to a
        // destroyed key.
        forgetLastKey();
        m_top = RegKey();
        m_readOnly = false;
        m_damaged = false;
        // Taken before reading: if the file is replaced in between, the stored stamp is the older
        // one and the next refresh() loads again.
        m_stamp = FileStamp::of(m_encodedFileName);
        // No file yet means an empty tree, which is not reported as a problem.
        if (!m_stamp.exists)
            return;
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            problem(QStringLiteral("%1: %2").arg(m_fileName, file.errorString()));
            // The file is there but its content is unknown, so flush() refuses to overwrite it.
            m_readOnly = true;
            return;
        }
        parse(QString::fromUtf8(file.readAll()));
    }

    // Reads what it can and reports the rest line by line, so one bad line does not cost the lines
    // after it.
    void parse(const QString &content)
    {
        QStringList lines = content.split(QLatin1Char('\n'));
        RegKey *current = nullptr;
        // The values of a key that was dropped go with it, unreported.
        bool skippingKey = false;
        bool sawHeader = false;
        int lineNo = 0;
        const QString prefix = rootName(m_root);

        for (int i = 0; i < lines.size(); ++i) {
            ++lineNo;
            // Joined lines move lineNo on, but a problem is reported at the line where the value
            // starts.
            const int firstLine = lineNo;
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // Hex data may continue over lines ending in a backslash.
            const bool hexData = holdsHexData(line);
            // Blanks after the backslash do not end the value.
            while (hexData && !line.isEmpty() && line.back().isSpace())
                line.chop(1);
            while (hexData && line.endsWith(QLatin1Char('\\'))) {
                line.chop(1);
                if (i + 1 == lines.size())
                    break; // a backslash ending the file joins nothing
                QString next = lines[++i];
                ++lineNo;
                if (next.endsWith(QLatin1Char('\r')))
                    next.chop(1);
                line.append(next.trimmed());
            }
            // The value is kept trimmed, so a backslash still ending its data
            // (one ending the file, or one before blanks ahead of the last
            // joined line) would join the next line once written back.
            while (hexData && !line.isEmpty() &&
                   (line.back() == QLatin1Char('\\') || line.back().isSpace()))
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
                continue;
            // Only the first line that is neither blank nor a comment is tested as the header. If
            // it is something else, the file is marked as damaged, but the line goes on to be read
            // as a key or value.
            if (!sawHeader) {
                sawHeader = true;
                if (trimmed == QLatin1String("REGEDIT4") ||
                    trimmed == QLatin1String("Windows Registry Editor Version 5.00"))
                    continue;
                problem(QStringLiteral("%1: no REGEDIT4 header").arg(m_fileName));
                m_damaged = true;
            }
            if (trimmed.startsWith(QLatin1Char('['))) {
                // Cleared before the line is checked, so that values after an unreadable key line
                // are not added to the key before it.
                current = nullptr;
                skippingKey = false;
                if (!trimmed.endsWith(QLatin1Char(']'))) {
                    bad(firstLine, line);
                    continue;
                }
                const QString path = trimmed.mid(1, trimmed.size() - 2);
                if (path.startsWith(QLatin1Char('-')))
                    continue; // a deletion entry of an import file; nothing to keep
                // The root's name, then the key's path below it.
                QStringView below(path);
                while (below.startsWith(u'\\'))
                    below = below.sliced(1);
                // For \HKEY_CURRENT_USER\A\B the first part is the root's name and the rest is
                // A\B. With the root's name alone the rest is empty, and the values that follow
                // belong to the root key.
                const qsizetype cut = below.indexOf(u'\\');
                const QStringView first = cut < 0 ? below : below.first(cut);
                below = cut < 0 ? QStringView() : below.sliced(cut + 1);
                if (first.isEmpty() || first.compare(prefix, Qt::CaseInsensitive) != 0) {
                    bad(firstLine, line);
                    continue;
                }
                if (pathDepth(below) > kMaxDepth) {
                    // Deeper than any registry nests: the file is damaged or hostile.
                    m_damaged = true;
                    problem(QStringLiteral("%1, line %2: key nested deeper than %3 levels, dropped")
                                .arg(m_fileName)
                                .arg(firstLine)
                                .arg(kMaxDepth));
                    skippingKey = true;
                    continue;
                }
                // A key that appears twice in the file is found again here, and its values are
                // merged. The depth was checked above, so this does not return null.
                current = createPath(below);
                continue;
            }
            if (!current) {
                if (!skippingKey)
                    bad(firstLine, line);
                continue;
            }
            if (!parseValue(trimmed, current))
                bad(firstLine, line);
        }
    }

    // Marking the hive as damaged makes the next write keep a copy of the file. Only the first 80
    // characters of the line are quoted in the report.
    void bad(int lineNo, const QString &line)
    {
        m_damaged = true;
        problem(QStringLiteral("%1, line %2: cannot read \"%3\"")
                    .arg(m_fileName)
                    .arg(lineNo)
                    .arg(line.left(80)));
    }

    // Expects the opening quote at pos and leaves pos just behind the closing one, so the caller
    // can check what follows. Text without a closing quote fails.
    static bool parseQuoted(const QString &s, qsizetype &pos, QString *out)
    {
        if (pos >= s.size() || s[pos] != QLatin1Char('"'))
            return false;
        ++pos;
        out->clear();
        while (pos < s.size()) {
            QChar c = s[pos++];
            if (c == QLatin1Char('"'))
                return true;
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the text, and \n gives the letter n rather than a line break.
            if (c == QLatin1Char('\\') && pos < s.size())
                c = s[pos++];
            out->append(c);
        }
        return false;
    }

    // A value line's name ("@" for the default value) and its data, trimmed.
    static bool splitValue(const QString &line, QString *name, QString *data)
    {
        qsizetype pos = 0;
        // For "@" the name is left as it was passed in, so callers hand over an empty string. A
        // quoted empty name gives the same result, and both are written back as "@".
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!parseQuoted(line, pos, name))
            return false;
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            return false;
        *data = line.mid(pos + 1).trimmed();
        return true;
    }

    // Whether the line is a value in hex form, told as parseValue() tells it:
    // only such a value's data continues over lines, whatever a name holds.
    static bool holdsHexData(const QString &line)
    {
        QString name;
        QString data;
        return splitValue(line.trimmed(), &name, &data) &&
               data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive);
    }

    static bool parseValue(const QString &line, RegKey *key)
    {
        QString name;
        QString data;
        if (!splitValue(line, &name, &data))
            return false;
        if (data == QLatin1String("-")) {
            return true;
        }
        // Filled completely before it is stored, so a line that turns out to be unreadable leaves
        // the key as it was.
        RegValue v;
        v.name = name;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype p = 0;
            // Text after the closing quote makes the whole line unreadable rather than being
            // dropped in silence.
            if (!parseQuoted(data, p, &v.text) || p != data.size())
                return false;
            v.type = ValueType::String;
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            const QString digits = data.mid(6);
            const quint32 n = digits.toUInt(&ok, 16);
            // At most eight hex digits are taken, the width of 32 bits.
            if (!ok || digits.size() > 8)
                return false;
            v.type = ValueType::Integer;
            // The bits are kept and read as signed: ffffffff becomes -1, and writeKey() turns -1
            // back into ffffffff.
            v.number = qint32(n);
        } else if (data.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
            QByteArray bytes;
            for (const QStringView b :
                 QStringView(data).mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Each item must be a hex number from 0 to ff; a single bad one makes the whole
                // value unreadable.
                bool ok = false;
                const uint n = b.trimmed().toUInt(&ok, 16);
                if (!ok || n > 255)
                    return false;
                bytes.append(char(n));
            }
            // The one NUL that ends the string; any before it belong to the
            // text, as they did when it was written.
            if (bytes.endsWith('\0'))
                bytes.chop(1);
            v.type = ValueType::String;
            v.text = QString::fromUtf8(bytes);
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            v.type = ValueType::Other;
            // Kept as text without checking the bytes, so types this class does not interpret
            // survive a rewrite. Lines that were joined come back as one.
            v.raw = data;
        } else {
            return false;
        }
        // When a name occurs twice the later line wins but stays in the first one's place. The
        // assignment replaces the name as well, which is why v.name had to be set.
        RegValue &slot = key->setValue(name);
        slot = v;
        return true;
    }

    QString serialize() const
    {
        QString out = QStringLiteral("REGEDIT4\n");
        // Depth first in the keys' own order, with a stack of our own rather
        // than a call per level.
        struct Pending
        {
            const RegKey *key;
            QString path;
        };
        std::vector<Pending> stack;
        stack.push_back({&m_top, rootName(m_root)});
        while (!stack.empty()) {
            Pending next = std::move(stack.back());
            stack.pop_back();
            // The root gets a line only when it holds values. All other keys get one even when
            // empty, or an empty key would be lost at the next load.
            if (next.key != &m_top || !next.key->values.empty())
                writeKey(out, *next.key, next.path);
            const auto &subs = next.key->subKeys;
            // Pushed in reverse because the stack gives back the last one first. With A (holding
            // A1) and B below the root, the output order is A, A\A1, B.
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                stack.push_back({it->get(), next.path + QLatin1Char('\\') + (*it)->name});
        }
        return out;
    }

    // The key's line and its values.
    static void writeKey(QString &out, const RegKey &key, const QString &path)
    {
        out.append(QLatin1Char('\n') + QLatin1Char('[') + path + QStringLiteral("]\n"));
        for (const RegValue &v : key.values) {
            // The default value has an empty name and is written as "@" without quotes.
            out.append(v.name.isEmpty()
                           ? QStringLiteral("@")
                           : QLatin1Char('"') + escapeString(v.name) + QLatin1Char('"'));
            out.append(QLatin1Char('='));
            switch (v.type) {
            case ValueType::String:
                out.append(needsHexForm(v.text)
                               ? hexStringForm(v.text)
                               : QLatin1Char('"') + escapeString(v.text) + QLatin1Char('"'));
                break;
            case ValueType::Integer:
                // The cast makes a negative number print as its 32 bits, padded to eight digits:
                // 10 gives 0000000a.
                out.append(QStringLiteral("dword:") +
                           QStringLiteral("%1").arg(quint32(v.number), 8, 16, QLatin1Char('0')));
                break;
            case ValueType::Other:
            case ValueType::None:
                out.append(v.raw);
                break;
            }
            out.append(QLatin1Char('\n'));
        }
    }

    Registry::Root m_root;
    // Declared ahead of m_encodedFileName, whose initial value is computed from it in the
    // constructor; members are initialized in the order they are declared.
    QString m_fileName;
    QByteArray m_encodedFileName; // stat()ed at every access
    RegKey m_top;
    QString m_lastPath;
    // Points into m_top, or is null. It must be forgotten before any key is destroyed.
    RegKey *m_lastKey = nullptr;
    // State of the file when it was last loaded or written; a difference from the current state
    // means that someone else changed it.
    FileStamp m_stamp;
    // Set when the file exists but could not be opened.
    bool m_readOnly = false;
    // Set when the last load met something it could not take over.
    bool m_damaged = false;
    QStringList m_problems;
    // Changes already made in m_top but not yet in the file, oldest first, as replay depends on
    // their order.
    std::vector<Change> m_journal;
};

namespace {
// Guards only the table of hives; what is inside a hive is guarded by that hive's own mutex.
QMutex hivesMutex;
QHash<int, std::shared_ptr<RegistryHive>> &hives()
{
    static QHash<int, std::shared_ptr<RegistryHive>> h;
    return h;
}

// Gives all users of a root the same hive, which is made on first request. Its file is read while
// the table is locked, so two threads cannot load the same root twice.
std::shared_ptr<RegistryHive> hiveFor(Registry::Root root)
{
    QMutexLocker lock(&hivesMutex);
    auto &h = hives();
    auto it = h.find(int(root));
    if (it == h.end())
        it = h.insert(int(root), std::make_shared<RegistryHive>(root, Registry::fileName(root)));
    return *it;
}
} // namespace

using Op = RegistryHive::Op;

Registry::Registry(Root root) : m_root(root), m_hive(hiveFor(root)) {}

Registry::~Registry()
{
    // Nobody can ask for the error after this, so a failure here shows only in the log.
    flush();
}

QString Registry::fileName(Root root)
{
    return AppDirs::configDir() +
           (root == CurrentUser ? QStringLiteral("/user.reg") : QStringLiteral("/machine.reg"));
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    const qsizetype depth = pathDepth(path);
    // The root itself cannot be opened, because an empty m_currentPath stands for no open key.
    // When opening fails, the key that was open before stays open.
    if (depth == 0 || depth > kMaxDepth)
        return false;
    const QString normalized = normalizedPath(path);
    QMutexLocker lock(&m_hive->mutex);
    // Refreshed before the lookup, so that a key another process has just written is found instead
    // of being created again.
    m_hive->refresh();
    if (!m_hive->findOpen(normalized)) {
        if (!canCreate)
            return false;
        m_hive->apply({Op::CreateKey, normalized, {}, {}, 0}, true);
    }
    m_currentPath = normalized;
    return true;
}

void Registry::closeKey()
{
    flush();
    m_currentPath.clear();
}

// The path starts at the root, whichever key is open.
bool Registry::keyExists(const QString &path) const
{
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    return pathDepth(path) > 0 && m_hive->find(path) != nullptr;
}

// Also succeeds for a key that already exists, and the change is journaled even then. No refresh
// is needed, since flush() merges with a file that changed meanwhile.
bool Registry::createKey(const QString &path)
{
    if (pathDepth(path) == 0)
        return false;
    QMutexLocker lock(&m_hive->mutex);
    return m_hive->apply({Op::CreateKey, normalizedPath(path), {}, {}, 0}, true);
}

// Removes the key with all its subkeys. The refresh lets it find a key that another process added;
// without it the deletion would fail and not be journaled.
bool Registry::deleteKey(const QString &path)
{
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    return m_hive->apply({Op::DeleteKey, normalizedPath(path), {}, {}, 0}, true);
}

bool Registry::valueExists(const QString &name) const
{
    return valueType(name) != ValueType::None;
}

// None stands alike for no open key, for an open key deleted meanwhile, and for a missing value.
Registry::ValueType Registry::valueType(const QString &name) const
{
    if (m_currentPath.isEmpty())
        return ValueType::None;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    RegKey *key = m_hive->findOpen(m_currentPath);
    const RegValue *v = key ? key->value(name) : nullptr;
    return v ? v->type : ValueType::None;
}

std::optional<QString> Registry::readString(const QString &name) const
{
    if (m_currentPath.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    RegKey *key = m_hive->findOpen(m_currentPath);
    const RegValue *v = key ? key->value(name) : nullptr;
    // No conversion between types: an integer or a raw value gives nullopt here, just like a
    // missing one.
    if (!v || v->type != ValueType::String)
        return std::nullopt;
    return v->text;
}

std::optional<qint32> Registry::readInteger(const QString &name) const
{
    if (m_currentPath.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    RegKey *key = m_hive->findOpen(m_currentPath);
    const RegValue *v = key ? key->value(name) : nullptr;
    if (!v || v->type != ValueType::Integer)
        return std::nullopt;
    return v->number;
}

// Returns whether the change was made in memory; whether it reached the disk is told by flush().
// Until then reads see it, and the hive does not reload.
bool Registry::writeString(const QString &name, const QString &value)
{
    if (m_currentPath.isEmpty())
        return false;
    QMutexLocker lock(&m_hive->mutex);
    return m_hive->apply({Op::SetString, m_currentPath, name, value, 0}, true);
}

bool Registry::writeInteger(const QString &name, qint32 value)
{
    if (m_currentPath.isEmpty())
        return false;
    QMutexLocker lock(&m_hive->mutex);
    return m_hive->apply({Op::SetInteger, m_currentPath, name, {}, value}, true);
}

// False when the value does not exist, in which case nothing becomes pending.
bool Registry::deleteValue(const QString &name)
{
    if (m_currentPath.isEmpty())
        return false;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    return m_hive->apply({Op::DeleteValue, m_currentPath, name, {}, 0}, true);
}

// In the order in which the values are stored; the default value appears as an empty name.
QStringList Registry::valueNames() const
{
    QStringList names;
    if (m_currentPath.isEmpty())
        return names;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    if (RegKey *key = m_hive->findOpen(m_currentPath)) {
        for (const RegValue &v : key->values)
            names.append(v.name);
    }
    return names;
}

// Names of the direct subkeys only, not of those further down.
QStringList Registry::subKeyNames() const
{
    QStringList names;
    if (m_currentPath.isEmpty())
        return names;
    QMutexLocker lock(&m_hive->mutex);
    m_hive->refresh();
    if (RegKey *key = m_hive->findOpen(m_currentPath)) {
        for (const auto &k : key->subKeys)
            names.append(k->name);
    }
    return names;
}

// The journal belongs to the shared hive, so this also writes what other Registry objects on the
// same root have changed.
bool Registry::flush()
{
    QMutexLocker lock(&m_hive->mutex);
    // A failed flush empties the journal, and the hive would then report success for having
    // nothing to do. This keeps the answer at false until a flush with new changes succeeds.
    if (m_flushFailed && !m_hive->hasPending())
        return false;
    QString error;
    if (m_hive->flush(&error)) {
        m_flushFailed = false;
        return true;
    }
    m_error = error;
    m_flushFailed = true;
    qWarning().noquote() << "registry:" << error;
    return false;
}

// Text of the last failed flush; a later success does not clear it.
QString Registry::errorString() const
{
    return m_error;
}

QStringList Registry::takeLoadProblems()
{
    QStringList problems;
    for (Root root : {CurrentUser, LocalMachine}) {
        // Loads the root's file if nobody has used it yet, so problems are found even before the
        // first Registry object exists. The table's mutex is released again before the hive's is
        // taken.
        auto hive = hiveFor(root);
        QMutexLocker lock(&hive->mutex);
        problems += hive->takeProblems();
    }
    return problems;
}

// The next Registry object reads its file afresh. Objects that still exist keep the hive they
// hold, apart from the new one.
void Registry::resetForTests()
{
    QMutexLocker lock(&hivesMutex);
    hives().clear();
}
