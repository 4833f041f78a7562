/*
 * Answers questions about SQL text without parsing it in full: how to quote names and values,
 * where statements end, which placeholders they hold and what kind of statement they are. A small
 * lexer cuts the text into tokens, so a semicolon, bracket or question mark inside a literal,
 * quoted name or comment is not taken for syntax. Classification goes one step further and reduces
 * a statement to its upper-case words with their parenthesis depth, then compares keywords at the
 * depth of the main statement. Each call builds its own lexer, so no state is kept between calls.
 */
#include "sqltext.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Words that cannot stand bare as a table or column name on SQLite or
// PostgreSQL, so generated SQL quotes them on every server.
const char *const reservedWords[] = {"ADD",
                                     "ALL",
                                     "ALTER",
                                     "ANALYSE",
                                     "ANALYZE",
                                     "AND",
                                     "ANY",
                                     "ARRAY",
                                     "AS",
                                     "ASC",
                                     "ASYMMETRIC",
                                     "AUTHORIZATION",
                                     "AUTOINCREMENT",
                                     "BETWEEN",
                                     "BINARY",
                                     "BOTH",
                                     "CASE",
                                     "CAST",
                                     "CHECK",
                                     "COLLATE",
                                     "COLLATION",
                                     "COLUMN",
                                     "COMMIT",
                                     "CONCURRENTLY",
                                     "CONSTRAINT",
                                     "CREATE",
                                     "CROSS",
                                     "CURRENT_CATALOG",
                                     "CURRENT_DATE",
                                     "CURRENT_ROLE",
                                     "CURRENT_SCHEMA",
                                     "CURRENT_TIME",
                                     "CURRENT_TIMESTAMP",
                                     "CURRENT_USER",
                                     "DEFAULT",
                                     "DEFERRABLE",
                                     "DELETE",
                                     "DESC",
                                     "DISTINCT",
                                     "DO",
                                     "DROP",
                                     "ELSE",
                                     "END",
                                     "ESCAPE",
                                     "EXCEPT",
                                     "EXISTS",
                                     "FALSE",
                                     "FETCH",
                                     "FOR",
                                     "FOREIGN",
                                     "FREEZE",
                                     "FROM",
                                     "FULL",
                                     "GRANT",
                                     "GROUP",
                                     "HAVING",
                                     "IF",
                                     "ILIKE",
                                     "IN",
                                     "INDEX",
                                     "INITIALLY",
                                     "INNER",
                                     "INSERT",
                                     "INTERSECT",
                                     "INTO",
                                     "IS",
                                     "ISNULL",
                                     "JOIN",
                                     "LATERAL",
                                     "LEADING",
                                     "LEFT",
                                     "LIKE",
                                     "LIMIT",
                                     "LOCALTIME",
                                     "LOCALTIMESTAMP",
                                     "NATURAL",
                                     "NOT",
                                     "NOTHING",
                                     "NOTNULL",
                                     "NULL",
                                     "OFFSET",
                                     "ON",
                                     "ONLY",
                                     "OR",
                                     "ORDER",
                                     "OUTER",
                                     "OVERLAPS",
                                     "PLACING",
                                     "PRIMARY",
                                     "RAISE",
                                     "REFERENCES",
                                     "RETURNING",
                                     "RIGHT",
                                     "SELECT",
                                     "SESSION_USER",
                                     "SET",
                                     "SIMILAR",
                                     "SOME",
                                     "SYMMETRIC",
                                     "TABLE",
                                     "TABLESAMPLE",
                                     "THEN",
                                     "TO",
                                     "TRAILING",
                                     "TRANSACTION",
                                     "TRUE",
                                     "UNION",
                                     "UNIQUE",
                                     "UPDATE",
                                     "USER",
                                     "USING",
                                     "VALUES",
                                     "VARIADIC",
                                     "VERBOSE",
                                     "WHEN",
                                     "WHERE",
                                     "WINDOW",
                                     "WITH"};

// Looks the upper-cased word up by binary search, so reservedWords must stay in ascending byte
// order and in upper case. A word added out of place could be missed, or hide its neighbours.
bool isReserved(const QString &word)
{
    const QByteArray upper = word.toUpper().toLatin1();
    return std::binary_search(
        std::begin(reservedWords), std::end(reservedWords), upper,
        [](const auto &a, const auto &b) { return qstrcmp(QByteArray(a), QByteArray(b)) < 0; });
}

// Any Unicode letter or an underscore starts a word. A digit starts a number instead, and "$" is
// left for dollar quotes and numbered placeholders.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// "$" counts inside a word, so "a$1" is one word and its "$1" is not seen as a placeholder.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// A half-open range [start, end) of offsets into the lexed text. It includes the quotes or dollar
// tags, so the token's text is the source exactly as written.
struct Token
{
    enum Kind { Word, Quoted, String, Number, Punct, Semicolon };
    Kind kind;
    qsizetype start;
    qsizetype end;
};

// A lexer that knows just enough SQL to find where statements end: it skips
// comments and steps over literals, quoted names and dollar-quoted bodies.
class Lexer
{
public:
    Lexer(const QString &text, SqlDialect dialect) : m_text(text), m_dialect(dialect) {}

    // Skips blanks and comments, then decides by the next character which kind of token starts
    // there. Returns false at the end of the text and leaves *token unchanged. A character that no
    // test claims becomes a one-character Punct, so each successful call moves m_pos forward and a
    // loop over next() ends.
    bool next(Token *token)
    {
        skipBlanksAndComments();
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        const qsizetype start = m_pos;
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char(';')) {
            ++m_pos;
            *token = {Token::Semicolon, start, m_pos};
            return true;
        }
        if (c == QLatin1Char('\'')) {
            skipQuoted(QLatin1Char('\''), false);
            *token = {Token::String, start, m_pos};
            return true;
        }
        // On PostgreSQL a backtick does not quote, so there it falls through to Punct.
        if (c == QLatin1Char('"') ||
            (c == QLatin1Char('`') && m_dialect != SqlDialect::PostgreSQL)) {
            skipQuoted(c, false);
            *token = {Token::Quoted, start, m_pos};
            return true;
        }
        // In the other dialects "[" falls through to Punct, as PostgreSQL uses it for array
        // subscripts. A bracketed name ends at the first "]", without the doubling rule of
        // skipQuoted().
        if (c == QLatin1Char('[') &&
            (m_dialect == SqlDialect::SQLite || m_dialect == SqlDialect::Generic)) {
            const qsizetype close = m_text.indexOf(QLatin1Char(']'), m_pos + 1);
            m_unterminated = m_unterminated || close < 0;
            m_pos = close < 0 ? n : close + 1;
            *token = {Token::Quoted, start, m_pos};
            return true;
        }
        // The body runs to the next copy of the same tag, so other tags and semicolons inside it
        // are stepped over. For "$body$ x; $body$" tagEnd is 6, the closing tag is found at 10 and
        // m_pos becomes 16. If no tag opens here, as in "$1", the "$" ends up as Punct.
        if (c == QLatin1Char('$') && dollarQuotesAllowed()) {
            const qsizetype tagEnd = dollarTagEnd(m_pos);
            if (tagEnd > 0) {
                const QString tag = m_text.mid(m_pos, tagEnd - m_pos);
                const qsizetype close = m_text.indexOf(tag, tagEnd);
                m_unterminated = m_unterminated || close < 0;
                m_pos = close < 0 ? n : close + tag.size();
                *token = {Token::String, start, m_pos};
                return true;
            }
        }
        // The E prefix has to be tested before the plain word, or "E" would become a Word and the
        // literal after it would be read without its backslash escapes.
        if (isWordStart(c)) {
            // E'...' takes backslash escapes on PostgreSQL.
            if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && m_pos + 1 < n &&
                m_text.at(m_pos + 1) == QLatin1Char('\'')) {
                // Steps over the E so that skipQuoted() starts on the quote, while start still
                // points at the E and keeps the prefix in the token.
                ++m_pos;
                skipQuoted(QLatin1Char('\''), true);
                *token = {Token::String, start, m_pos};
                return true;
            }
            while (m_pos < n && isWordChar(m_text.at(m_pos)))
                ++m_pos;
            *token = {Token::Word, start, m_pos};
            return true;
        }
        // Letters and dots are taken along, so "1.5e3" and "12abc" are each one Number. A sign
        // ends it: "1e-5" gives Number, Punct, Number.
        if (c.isDigit()) {
            while (m_pos < n &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            *token = {Token::Number, start, m_pos};
            return true;
        }
        ++m_pos;
        *token = {Token::Punct, start, m_pos};
        return true;
    }

    QString text(const Token &token) const
    {
        return m_text.mid(token.start, token.end - token.start);
    }

    // Whether a literal, quoted name or block comment ran to the end of the text.
    bool unterminated() const { return m_unterminated; }

private:
    bool dollarQuotesAllowed() const
    {
        return m_dialect == SqlDialect::PostgreSQL || m_dialect == SqlDialect::Generic;
    }

    // The end of a dollar-quote opening tag at pos ("$$", "$body$"), or -1.
    qsizetype dollarTagEnd(qsizetype pos) const
    {
        // A "$" straight after a word character belongs to what precedes it and opens no quote, as
        // in "1$$".
        if (pos > 0 && isWordChar(m_text.at(pos - 1)))
            return -1;
        qsizetype i = pos + 1;
        const qsizetype n = m_text.size();
        if (i < n && m_text.at(i) == QLatin1Char('$'))
            return i + 1;
        // A tag cannot start with a digit, which keeps "$1" a placeholder: Punct "$" followed by
        // Number "1".
        if (i >= n || !isWordStart(m_text.at(i)))
            return -1;
        while (i < n && (m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_')))
            ++i;
        if (i < n && m_text.at(i) == QLatin1Char('$'))
            return i + 1;
        return -1;
    }

    // Expects m_pos on the opening quote and leaves it just past the closing one. A doubled quote
    // is content: in 'it''s' the quotes at 3 and 4 are passed as a pair, and the one at 6 ends the
    // literal with m_pos at 7.
    void skipQuoted(QChar quote, bool backslashEscapes)
    {
        const qsizetype n = m_text.size();
        ++m_pos;
        while (m_pos < n) {
            const QChar c = m_text.at(m_pos);
            if (backslashEscapes && c == QLatin1Char('\\')) {
                // Jumps over the escaped character too, so \' does not close the literal. With a
                // backslash as the last character m_pos passes the end, and the assignment after
                // the loop brings it back.
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (c == quote) {
                if (m_pos < n && m_text.at(m_pos) == quote) {
                    ++m_pos;
                    continue;
                }
                return;
            }
        }
        m_pos = n;
        m_unterminated = true;
    }

    // Loops until something other than a blank or comment is found, since the two can alternate
    // any number of times. A line comment without a newline runs to the end of the text.
    void skipBlanksAndComments()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('-') && m_pos + 1 < n &&
                       m_text.at(m_pos + 1) == QLatin1Char('-')) {
                const qsizetype eol = m_text.indexOf(QLatin1Char('\n'), m_pos);
                m_pos = eol < 0 ? n : eol + 1;
            } else if (c == QLatin1Char('/') && m_pos + 1 < n &&
                       m_text.at(m_pos + 1) == QLatin1Char('*')) {
                skipBlockComment();
            } else {
                return;
            }
        }
    }

    // PostgreSQL nests block comments; SQLite and most others end at the first "*/".
    void skipBlockComment()
    {
        const qsizetype n = m_text.size();
        const bool nests = m_dialect == SqlDialect::PostgreSQL;
        int depth = 0;
        while (m_pos < n) {
            if (m_pos + 1 < n && m_text.at(m_pos) == QLatin1Char('/') &&
                m_text.at(m_pos + 1) == QLatin1Char('*')) {
                if (depth == 0 || nests)
                    ++depth;
                m_pos += 2;
            } else if (m_pos + 1 < n && m_text.at(m_pos) == QLatin1Char('*') &&
                       m_text.at(m_pos + 1) == QLatin1Char('/')) {
                m_pos += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_pos;
            }
        }
        m_unterminated = true;
    }

    // Held by reference, not copied: the string must outlive the lexer and stay unchanged while it
    // runs, as m_pos and the token offsets refer to it.
    const QString &m_text;
    SqlDialect m_dialect;
    qsizetype m_pos = 0;
    // Set once and never reset. It covers only what has been lexed so far, so it speaks for the
    // whole text after next() has returned false.
    bool m_unterminated = false;
};

// An unquoted word in upper case, with the number of parentheses open around it.
struct Word
{
    QString upper;
    int depth;
};

// The words of a statement with their parenthesis depth, comments and literals
// left out.
std::vector<Word> wordsOf(const QString &statement)
{
    std::vector<Word> words;
    // These callers know no dialect, so Generic is used: double quotes, backticks and square
    // brackets all count as name quotes, and dollar quotes as strings. A quoted name such as
    // "select" therefore never appears among the words.
    Lexer lexer(statement, SqlDialect::Generic);
    Token token;
    int depth = 0;
    while (lexer.next(&token)) {
        if (token.kind == Token::Word) {
            words.push_back({lexer.text(token).toUpper(), depth});
        } else if (token.kind == Token::Punct) {
            const QChar c = statement.at(token.start);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && depth > 0)
                --depth;
        } else if (token.kind == Token::Semicolon) {
            // Only the first statement is examined; words after its semicolon are left out.
            break;
        }
    }
    return words;
}

bool oneOf(const QString &word, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (word == QLatin1String(name))
            return true;
    return false;
}

// The main statement's keyword of a WITH statement and its index in words.
qsizetype mainOfWith(const std::vector<Word> &words, int depth)
{
    // Starts after WITH and looks only at the given depth, because the bodies of the named queries
    // lie one level deeper. "WITH t AS (SELECT 1) INSERT INTO u" has WITH, T, AS and INSERT at
    // depth 0 but SELECT at 1, so the result is 4, the INSERT. Returns -1 if no such keyword
    // follows.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].depth != depth)
            continue;
        if (oneOf(words[i].upper,
                  {"SELECT", "INSERT", "UPDATE", "DELETE", "VALUES", "MERGE", "TABLE", "REPLACE"}))
            return qsizetype(i);
    }
    return -1;
}

// The search begins behind the word at from. Matching the depth keeps a keyword inside a subquery
// from being credited to the main statement.
bool hasWordAtDepthAfter(const std::vector<Word> &words, qsizetype from, int depth,
                         const char *word)
{
    for (size_t i = size_t(from) + 1; i < words.size(); ++i)
        if (words[i].depth == depth && words[i].upper == QLatin1String(word))
            return true;
    return false;
}

// The depth at which the statement's first word stands: "(SELECT ...) UNION ..." is 1.
int leadingDepth(const QString &statement)
{
    Lexer lexer(statement, SqlDialect::Generic);
    Token token;
    int depth = 0;
    while (lexer.next(&token)) {
        if (token.kind == Token::Punct && statement.at(token.start) == QLatin1Char('('))
            ++depth;
        else
            break;
    }
    return depth;
}

// Whether token is the only thing on its line (blanks aside).
bool aloneOnLine(const QString &text, const Token &token)
{
    // A carriage return counts as blank, so files with CRLF line ends work the same way.
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
    };
    for (qsizetype i = token.start - 1; i >= 0 && text.at(i) != QLatin1Char('\n'); --i) {
        if (!blank(text.at(i)))
            return false;
    }
    for (qsizetype i = token.end; i < text.size() && text.at(i) != QLatin1Char('\n'); ++i) {
        if (!blank(text.at(i)))
            return false;
    }
    return true;
}

// Query stands for SELECT, VALUES and TABLE, Returning for other statements that give rows, and
// None for the rest, including text without words. isCursorQuery() accepts the first alone,
// isRowReturning() the first two.
enum class Kind { None, Query, Returning };

Kind classify(const QString &statement)
{
    const std::vector<Word> words = wordsOf(statement);
    if (words.empty())
        return Kind::None;
    // Keywords are compared at the depth of the opening one, so "(SELECT a FROM b) UNION ..." is
    // judged by words at depth 1.
    const int depth = leadingDepth(statement);
    const QString &first = words.front().upper;
    qsizetype main = 0;
    if (first == QLatin1String("WITH")) {
        main = mainOfWith(words, depth);
        if (main < 0)
            return Kind::None;
    }
    const QString &keyword = words[size_t(main)].upper;
    // SELECT ... INTO stores its result instead of returning it: "SELECT a INTO b FROM c" is None.
    // An INTO at another depth does not count.
    if (keyword == QLatin1String("SELECT"))
        return hasWordAtDepthAfter(words, main, depth, "INTO") ? Kind::None : Kind::Query;
    if (oneOf(keyword, {"VALUES", "TABLE"}))
        return Kind::Query;
    if (main == 0 && oneOf(keyword, {"EXPLAIN", "PRAGMA", "SHOW", "FETCH", "DESCRIBE"}))
        return Kind::Returning;
    // Data changes give rows only with a RETURNING clause of their own; one inside a WITH body is
    // deeper, or stands before main, and is not counted.
    if (oneOf(keyword, {"INSERT", "UPDATE", "DELETE", "REPLACE", "MERGE"}))
        return hasWordAtDepthAfter(words, main, depth, "RETURNING") ? Kind::Returning : Kind::None;
    return Kind::None;
}

} // namespace

namespace SqlText {

// Maps a Qt driver name to a dialect regardless of case. SQLite is matched by prefix, so names
// that extend QSQLITE count too; the others must match in full, and an unknown driver gives
// Generic.
SqlDialect dialectForDriver(const QString &qtDriverName)
{
    const QString driver = qtDriverName.toUpper();
    if (driver.startsWith(QLatin1String("QSQLITE")))
        return SqlDialect::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return SqlDialect::PostgreSQL;
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB"))
        return SqlDialect::MySQL;
    if (driver == QLatin1String("QOCI"))
        return SqlDialect::Oracle;
    return SqlDialect::Generic;
}

// Tells whether a name can be written without quotes and still mean the same object. Only ASCII
// letters, digits and underscores pass, not starting with a digit, and reserved words are refused
// in every dialect. A name with "$" is thus quoted although the lexer reads it as one word.
bool isBareIdentifier(const QString &name, SqlDialect dialect)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
        // PostgreSQL folds unquoted names to lower case and Oracle to upper case. "Users" would
        // become users on PostgreSQL, and "users" would become USERS on Oracle, so both need
        // quotes there.
        if (dialect == SqlDialect::PostgreSQL && c.isUpper())
            return false;
        if (dialect == SqlDialect::Oracle && c.isLower())
            return false;
    }
    return !isReserved(name);
}

QString quoteIdentifier(const QString &name, SqlDialect dialect)
{
    if (isBareIdentifier(name, dialect))
        return name;
    const QChar quote = dialect == SqlDialect::MySQL ? QLatin1Char('`') : QLatin1Char('"');
    QString inner = name;
    // A quote character inside the name is doubled, or it would end the identifier early: a"b
    // becomes "a""b".
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

// Splits at the first dot only and quotes both sides separately, so on PostgreSQL "sales.Order"
// becomes sales."Order". With further dots the rest is one name: "a.b.c" gives a."b.c".
QString quoteQualifiedName(const QString &name, SqlDialect dialect)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Without a dot, or with nothing before or after it, there is no qualifier to split off, and
    // the whole text is quoted as one name.
    if (dot <= 0 || dot == name.size() - 1)
        return quoteIdentifier(name, dialect);
    return quoteIdentifier(name.left(dot), dialect) + QLatin1Char('.') +
           quoteIdentifier(name.mid(dot + 1), dialect);
}

// Wraps the value in apostrophes and doubles those inside, so it's becomes 'it''s'. An empty value
// gives '' and not NULL.
QString quoteLiteral(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Collects the text from the first token of a statement to its last, without the separator.
// Comments before the first or after the last token are dropped, those between tokens stay. In a
// CREATE TRIGGER, FUNCTION or PROCEDURE, semicolons between BEGIN and END are part of the
// statement.
QStringList splitStatements(const QString &script, SqlDialect dialect)
{
    QStringList statements;
    Lexer lexer(script, dialect);
    Token token;
    qsizetype statementStart = -1;
    qsizetype lastEnd = 0;
    // Leading words decide whether the statement has a BEGIN ... END body.
    QStringList leading;
    bool blockBody = false;
    int blockDepth = 0;

    // Ends the current statement and resets all state that belongs to it. With statementStart at
    // -1 nothing is added, so a run such as ";;" yields no empty statements.
    auto finish = [&](qsizetype end) {
        if (statementStart >= 0)
            statements << script.mid(statementStart, end - statementStart).trimmed();
        statementStart = -1;
        leading.clear();
        blockBody = false;
        blockDepth = 0;
    };

    while (lexer.next(&token)) {
        // Only at block depth 0 does a semicolon separate. In "CREATE TRIGGER ... BEGIN UPDATE a
        // SET b = 1; END; SELECT 1" BEGIN raises the depth to 1, the inner semicolon is kept, END
        // lowers it to 0 and the next semicolon ends the statement.
        if (token.kind == Token::Semicolon && blockDepth == 0) {
            finish(lastEnd);
            continue;
        }
        // A line holding only "/" ends a statement (and a block body) as in
        // scripts written for Oracle's tools.
        if (token.kind == Token::Punct && token.end - token.start == 1 &&
            script.at(token.start) == QLatin1Char('/') && aloneOnLine(script, token)) {
            finish(lastEnd);
            continue;
        }
        if (statementStart < 0)
            statementStart = token.start;
        lastEnd = token.end;
        if (token.kind != Token::Word)
            continue;
        const QString word = lexer.text(token).toUpper();
        // Six words leave room for modifiers, as in CREATE OR REPLACE FUNCTION, where the deciding
        // word is the fourth.
        if (leading.size() < 6) {
            leading << word;
            if (leading.front() == QLatin1String("CREATE") &&
                (word == QLatin1String("TRIGGER") || word == QLatin1String("FUNCTION") ||
                 word == QLatin1String("PROCEDURE")))
                blockBody = true;
        }
        // Outside such a body BEGIN is not counted. Otherwise the "BEGIN;" that opens a
        // transaction would swallow the statements after it.
        if (!blockBody)
            continue;
        // CASE is counted because it also closes with END; without it, the END of a CASE
        // expression would close the block too early.
        if (word == QLatin1String("BEGIN") || word == QLatin1String("CASE"))
            ++blockDepth;
        else if (word == QLatin1String("END") && blockDepth > 0)
            --blockDepth;
    }
    // The last statement needs no semicolon. A block still open here is returned as one statement
    // up to the last token.
    finish(lastEnd);
    statements.removeAll(QString());
    return statements;
}

int statementCount(const QString &script, SqlDialect dialect)
{
    return int(splitStatements(script, dialect).size());
}

// Checks that a fragment stays one piece when placed inside a larger statement: no semicolon,
// balanced parentheses, and no literal, quoted name or block comment left open. An empty fragment
// passes.
bool isSelfContained(const QString &fragment, SqlDialect dialect)
{
    Lexer lexer(fragment, dialect);
    Token token;
    int depth = 0;
    while (lexer.next(&token)) {
        if (token.kind == Token::Semicolon)
            return false;
        if (token.kind != Token::Punct)
            continue;
        const QChar c = fragment.at(token.start);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0 && !lexer.unterminated();
}

// Counts "?" tokens, so in "a = '?' AND b = ?" only the second is counted.
int placeholderCount(const QString &statement, SqlDialect dialect)
{
    Lexer lexer(statement, dialect);
    Token token;
    int count = 0;
    while (lexer.next(&token))
        if (token.kind == Token::Punct && statement.at(token.start) == QLatin1Char('?'))
            ++count;
    return count;
}

// Rewrites each "?" token as $1, $2 and so on, and copies everything between them unchanged,
// comments included. A non-null next carries the numbering across several fragments: with *next at
// 3, "a = ? AND b = ?" becomes "a = $3 AND b = $4" and *next is left at 5. With null it starts at
// 1.
QString numberPlaceholders(const QString &statement, SqlDialect dialect, int *next)
{
    Lexer lexer(statement, dialect);
    Token token;
    QString out;
    out.reserve(statement.size() + 16);
    qsizetype copied = 0;
    int number = next ? *next - 1 : 0;
    while (lexer.next(&token)) {
        if (token.kind != Token::Punct || statement.at(token.start) != QLatin1Char('?'))
            continue;
        out += QStringView(statement).mid(copied, token.start - copied);
        out += QLatin1Char('$') + QString::number(++number);
        // "?1" after a placeholder would read as part of the number.
        if (token.end < statement.size() && statement.at(token.end).isDigit())
            out += QLatin1Char(' ');
        copied = token.end;
    }
    out += QStringView(statement).mid(copied);
    if (next)
        *next = number + 1;
    return out;
}

// Returns the highest number used, not how often placeholders occur: "$2 + $2 + $1" gives 2, and
// text without any gives 0.
int numberedPlaceholderCount(const QString &statement)
{
    Lexer lexer(statement, SqlDialect::PostgreSQL);
    Token token;
    int highest = 0;
    bool afterDollar = false;
    qsizetype dollarEnd = -1;
    while (lexer.next(&token)) {
        // The lexer delivers "$1" as two tokens, so the number must start exactly where the "$"
        // ended; "$ 1" does not count. Text that does not convert to an int, such as "1a", is
        // ignored.
        if (afterDollar && token.kind == Token::Number && token.start == dollarEnd) {
            bool ok = false;
            const int number = lexer.text(token).toInt(&ok);
            if (ok)
                highest = qMax(highest, number);
        }
        afterDollar = token.kind == Token::Punct && statement.at(token.start) == QLatin1Char('$');
        dollarEnd = token.end;
    }
    return highest;
}

// A statement that already uses numbered placeholders is returned as it is, with any "?" left in
// place; mixing in new numbers could collide with those present.
QString postgresPlaceholders(const QString &statement)
{
    return numberedPlaceholderCount(statement) > 0
               ? statement
               : numberPlaceholders(statement, SqlDialect::PostgreSQL);
}

// Leading parentheses and comments are passed over, so "(select 1)" gives SELECT. Without any word
// the result is empty.
QString leadingKeyword(const QString &statement)
{
    const std::vector<Word> words = wordsOf(statement);
    return words.empty() ? QString() : words.front().upper;
}

bool isRowReturning(const QString &statement)
{
    return classify(statement) != Kind::None;
}

bool isTransactionControl(const QString &statement)
{
    const std::vector<Word> words = wordsOf(statement);
    if (words.empty())
        return false;
    const QString &first = words.front().upper;
    if (oneOf(first,
              {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE"}))
        return true;
    const QString second = words.size() > 1 ? words[1].upper : QString();
    // PREPARE alone creates a prepared statement; only PREPARE TRANSACTION belongs to transaction
    // control. SET likewise needs its following words to decide.
    if (first == QLatin1String("PREPARE"))
        return second == QLatin1String("TRANSACTION");
    if (first == QLatin1String("SET"))
        return second == QLatin1String("TRANSACTION") ||
               (second == QLatin1String("SESSION") && words.size() > 2 &&
                words[2].upper == QLatin1String("CHARACTERISTICS"));
    return false;
}

bool isSessionSetting(const QString &statement)
{
    const std::vector<Word> words = wordsOf(statement);
    if (words.empty())
        return false;
    const QString &first = words.front().upper;
    if (oneOf(first, {"RESET", "DISCARD"}))
        return true;
    if (first != QLatin1String("SET"))
        return false;
    const QString second = words.size() > 1 ? words[1].upper : QString();
    // SET LOCAL, SET TRANSACTION and SET CONSTRAINTS act on the current transaction only, so they
    // are not session settings. The second test also rules out SET SESSION CHARACTERISTICS.
    return !oneOf(second, {"LOCAL", "TRANSACTION", "CONSTRAINTS"}) &&
           !isTransactionControl(statement);
}

// Narrower than isRowReturning(): EXPLAIN or INSERT ... RETURNING give rows but are false here.
bool isCursorQuery(const QString &statement)
{
    return classify(statement) == Kind::Query;
}

// Compares the whole name with a wildcard pattern, ignoring case: "ord*" matches "Orders" but not
// "reorder". "*" stands for any run of characters, also none, and "?" for exactly one.
bool matchesPattern(const QString &name, const QString &pattern)
{
    const QString trimmed = pattern.trimmed();
    // "*.*" is handled here because as an expression it would demand a dot and miss unqualified
    // names.
    if (trimmed.isEmpty() || trimmed == QLatin1String("*") || trimmed == QLatin1String("*.*"))
        return true;
    QString expression;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

} // namespace SqlText
