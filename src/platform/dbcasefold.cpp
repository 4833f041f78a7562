/*
 * Makes lower() and LIKE ignore case beyond ASCII in SQLite, and finds a PostgreSQL collation
 * whose lower() does the same. install() registers the replacement functions on a SQLite
 * connection, or probes collations and keeps the first that works in m_collation, which lower()
 * then puts into the SQL it builds; so install() has to run before lower(). For LIKE, pattern and
 * text are decoded into folded code points, the pattern is turned into tokens, and the tokens are
 * matched against the text. likeMatches() runs the same steps without a database, so it follows
 * the same matching rules.
 */
#include "dbcasefold.h"

#include "dbcursor.h"
#include "dbhandles.h"
#include "sqltext.h"

#include <QChar>

#include <memory>
#include <vector>

namespace {

// SQLite's own bound on LIKE patterns (SQLITE_LIMIT_LIKE_PATTERN_LENGTH).
constexpr int maxPatternBytes = 50000;

// Bytes that are not UTF-8 stand for themselves, apart from every character.
constexpr char32_t invalidByteBase = 0x110000;

char32_t foldedCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Values from here on mark stray bytes. They lie just past the last Unicode code point,
    // 0x10FFFF, and must not reach the Qt call.
    if (c >= invalidByteBase)
        return c;
    return QChar::toCaseFolded(c);
}

// Decodes UTF-8 into folded code points.
void decodeFolded(const unsigned char *p, int size, std::vector<char32_t> &out)
{
    out.clear();
    out.reserve(size_t(size));
    int i = 0;
    // With size 0 the loop never reads p, so a null pointer is acceptable for an empty value.
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(foldedCodePoint(b));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        // The high bits of the first byte give the sequence length and the rest start the value.
        // For C3 81, c starts at 3 and becomes (3 << 6) | 1 = 0xC1, which folds to 0xE1.
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(invalidByteBase + b);
            ++i;
            continue;
        }
        // The last byte of the sequence must lie inside the buffer; this is checked before any
        // following byte is read.
        bool ok = i + extra < size;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // Only the first byte is given up and decoding resumes at the next one, so a broken
        // sequence does not swallow valid characters. The bytes E1 41 give 0x1100E1 and then 'a'.
        if (!ok || c > 0x10FFFF) {
            out.push_back(invalidByteBase + b);
            ++i;
            continue;
        }
        out.push_back(foldedCodePoint(c));
        i += extra + 1;
    }
}

// Never matches no branch of matchTokens() that moves past a token, so a pattern holding it cannot
// succeed.
enum class TokenKind : unsigned char { Literal, One, Any, Never };

struct Token
{
    // Only Literal tokens use cp; the other kinds store 0.
    char32_t cp;
    TokenKind kind;
};

// A pattern as SQLite hands it to like(): compiled once per statement and
// kept with the statement while the pattern stays the same.
struct CompiledPattern
{
    std::vector<Token> tokens;
    char32_t escape = 0;
    bool hasEscape = false;
};

void compilePattern(const std::vector<char32_t> &pattern, bool hasEscape, char32_t escape,
                    CompiledPattern &out)
{
    out.tokens.clear();
    // The escape is kept with the tokens so that sqliteLike() can tell whether a cached pattern
    // was built with the same one.
    out.hasEscape = hasEscape;
    out.escape = escape;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        // The escape is tested before the wildcards, so it also works when it is itself "%" or
        // "_". With "!" as the escape, "5!%" becomes the literals "5" and "%".
        if (hasEscape && c == escape) {
            // An escape with nothing after it matches nothing, as in SQLite.
            if (i + 1 == pattern.size()) {
                out.tokens.push_back({0, TokenKind::Never});
                break;
            }
            out.tokens.push_back({pattern[++i], TokenKind::Literal});
        } else if (c == '%') {
            // Runs of "%" are one.
            if (out.tokens.empty() || out.tokens.back().kind != TokenKind::Any)
                out.tokens.push_back({0, TokenKind::Any});
        } else if (c == '_') {
            out.tokens.push_back({0, TokenKind::One});
        } else {
            out.tokens.push_back({c, TokenKind::Literal});
        }
    }
}

// Greedy matching that goes back only to the last "%": enough for patterns
// of "%" and "_", and linear in practice.
bool matchTokens(const std::vector<Token> &tokens, const std::vector<char32_t> &text)
{
    const size_t m = tokens.size();
    const size_t n = text.size();
    size_t p = 0;
    size_t s = 0;
    // starP is the last "%" reached, with size_t(-1) for none, and starS is where the text after
    // its current share begins.
    size_t starP = size_t(-1);
    size_t starS = 0;
    while (s < n) {
        if (p < m && (tokens[p].kind == TokenKind::One ||
                      (tokens[p].kind == TokenKind::Literal && tokens[p].cp == text[s]))) {
            ++p;
            ++s;
        } else if (p < m && tokens[p].kind == TokenKind::Any) {
            starP = p++;
            starS = s;
        } else if (starP != size_t(-1)) {
            // The last "%" takes one more character and matching restarts behind it. With "%ab" on
            // "aab", the "b" fails at the second "a", so "%" absorbs the first "a" and "ab" then
            // matches the rest.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // The text is used up; what remains of the pattern may only be a "%", which also matches
    // nothing at all.
    while (p < m && tokens[p].kind == TokenKind::Any)
        ++p;
    return p == m;
}

void sqliteLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // sqlite3_value_text() converts other types to UTF-8, and the byte count read next belongs to
    // that converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // Pure ASCII is lowered in place, which spares the round trip through UTF-16 below.
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    QByteArray out;
    if (ascii) {
        out = QByteArray(text, size);
        for (char &c : out) {
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        }
    } else {
        out = QString::fromUtf8(text, size).toLower().toUtf8();
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, because out is destroyed on return.
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// SQLite calls this to free a pattern handed over with sqlite3_set_auxdata().
void deletePattern(void *pattern)
{
    delete static_cast<CompiledPattern *>(pattern);
}

// SQLite evaluates "X LIKE Y" as like(Y, X), so argv[0] is the pattern and argv[1] the text;
// argv[2] is the ESCAPE character when given. A NULL in any of them makes the result NULL.
void sqliteLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    // One buffer per thread saves an allocation for each row. It holds one decoded value at a
    // time, so the escape is copied out before the next decoding, and the pattern is turned into
    // tokens before the text overwrites it.
    thread_local std::vector<char32_t> decoded;
    bool hasEscape = false;
    char32_t escape = 0;
    if (argc == 3) {
        decodeFolded(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), decoded);
        // The count is in code points, so an accented letter of two bytes is accepted while an
        // empty or longer string is an error. The escape is folded like the pattern, so 'X' also
        // works as an escape where the pattern has 'x'.
        if (decoded.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        hasEscape = true;
        escape = decoded.front();
    }
    const auto *cached = static_cast<const CompiledPattern *>(sqlite3_get_auxdata(context, 0));
    // SQLite ties the cached data to argument 0 alone, while the escape may differ from row to
    // row, so it has to be compared here.
    if (cached && cached->hasEscape == hasEscape && cached->escape == escape) {
        decodeFolded(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), decoded);
        sqlite3_result_int(context, matchTokens(cached->tokens, decoded) ? 1 : 0);
        return;
    }
    const int size = sqlite3_value_bytes(argv[0]);
    // The limit counts bytes before decoding. Cached patterns passed it when they were first
    // built.
    if (size > maxPatternBytes) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    decodeFolded(sqlite3_value_text(argv[0]), size, decoded);
    auto compiled = std::make_unique<CompiledPattern>();
    compilePattern(decoded, hasEscape, escape, *compiled);
    decodeFolded(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), decoded);
    sqlite3_result_int(context, matchTokens(compiled->tokens, decoded) ? 1 : 0);
    // Kept with the statement for the next rows while the pattern stays the
    // same; SQLite may free it at once, so it is not touched after this.
    sqlite3_set_auxdata(context, 0, compiled.release(), &deletePattern);
}

} // namespace

bool DbCaseFolding::install(const QSqlDatabase &db, QString *error)
{
    // A collation found for an earlier connection must not carry over to this one.
    m_collation.clear();
    if (sqlite3 *handle = DbHandles::sqlite(db)) {
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
        // LIKE with and without ESCAPE are separate functions to SQLite, so both argument counts
        // are registered. The chain stops at the first failure, and functions registered before it
        // stay in place.
        const bool ok = sqlite3_create_function(handle, "lower", 1, flags, nullptr, &sqliteLower,
                                                nullptr, nullptr) == SQLITE_OK &&
                        sqlite3_create_function(handle, "like", 2, flags, nullptr, &sqliteLike,
                                                nullptr, nullptr) == SQLITE_OK &&
                        sqlite3_create_function(handle, "like", 3, flags, nullptr, &sqliteLike,
                                                nullptr, nullptr) == SQLITE_OK;
        if (!ok && error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return ok;
    }
    if (DbHandles::postgres(db)) {
        // The first form whose lower() folds a few accented capitals.
        const QString capitals = QStringLiteral("ÁŐŰ");
        const QString small = QStringLiteral("áőű");
        // The empty name comes first, so the database's default collation is preferred when it
        // already folds accents.
        const QString candidates[] = {QString(), QStringLiteral("und-x-icu"),
                                      QStringLiteral("C.utf8"), QStringLiteral("C.UTF-8"),
                                      QStringLiteral("en_US.utf8")};
        for (const QString &candidate : candidates) {
            // The probe builds its SQL through the same lower() that real queries use, and
            // m_collation stays empty until a candidate has proved itself.
            DbCaseFolding probe;
            probe.m_collation = candidate;
            DbCursor cursor(db);
            std::vector<QVariant> cells;
            // A collation the server does not know makes the query fail, which just moves on to
            // the next candidate.
            if (!cursor.exec(QStringLiteral("SELECT ") +
                             probe.lower(SqlText::quoteLiteral(capitals))) ||
                cursor.fetch(1, cells) != 1)
                continue;
            cursor.close();
            if (cells.front().toString() == small) {
                m_collation = candidate;
                return true;
            }
        }
    }
    // Other databases, and a PostgreSQL server where no candidate passed, end here with success
    // and an empty m_collation, so lower() falls back to the plain function.
    return true;
}

QString DbCaseFolding::lower(const QString &expression) const
{
    if (m_collation.isEmpty())
        return QStringLiteral("lower(") + expression + QLatin1Char(')');
    // The inner parentheses make COLLATE apply to the whole expression; it binds tighter than
    // "||", so in "a || b" it would otherwise attach to b alone.
    return QStringLiteral("lower((") + expression + QStringLiteral(") COLLATE ") +
           SqlText::quoteIdentifier(m_collation, SqlDialect::PostgreSQL) + QLatin1Char(')');
}

bool DbCaseFolding::likeMatches(const QString &pattern, const QString &text, QChar escape)
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    std::vector<char32_t> decodedPattern;
    std::vector<char32_t> decodedText;
    decodeFolded(reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()),
                 decodedPattern);
    decodeFolded(reinterpret_cast<const unsigned char *>(t.constData()), int(t.size()),
                 decodedText);
    CompiledPattern compiled;
    // A null escape means the pattern has none. Otherwise it is folded, because the pattern it is
    // compared with has already been folded.
    compilePattern(decodedPattern, !escape.isNull(), foldedCodePoint(escape.unicode()), compiled);
    return matchTokens(compiled.tokens, decodedText);
}
