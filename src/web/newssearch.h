#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

// The news window's search: three word expressions (sender, subject, body)
// turned into one statement over NEWS (and BODIES for a body expression).
//
// An expression is words joined by " and " or " or " (lower case, one blank
// on each side); a word may open groups with "(" at its start and close them
// with ")" at its end. Each word is a substring of the column. The statement
// shown to the user writes each word as a quoted literal; the statement that
// runs binds each word as a LIKE pattern with an escape character (or, where
// LIKE ignores letter case, as a case-sensitive substring test), so no text
// of the user's becomes SQL.

// One expression, parsed: words and the and/or structure between them.
struct NewsSearchNode
{
    enum class Kind { Word, And, Or, Group };
    Kind kind = Kind::Word;
    QString word;
    std::vector<NewsSearchNode> children;
};

// Parses an expression; false with *error (a user's text) when its
// parentheses do not pair up.
bool ParseNewsSearchExpression(const QString &expression, NewsSearchNode *tree, QString *error);

// How the running statement tests a word, by server.
struct NewsSearchDialect
{
    // SQLite: LIKE ignores letter case there, so a case-sensitive test is instr().
    bool likeIgnoresCase = false;
    // How the server lower-cases a column (DbCaseFolding::lower); empty: "lower(x)".
    std::function<QString(const QString &)> lower;
};

struct NewsSearchInput
{
    QString from;
    QString subject;
    QString body;
    // Joins the three expressions: " and " when true, " or " when false.
    bool connectorAnd = true;
    bool caseSensitive = true;
};

// A statement of the search, one line per clause as the user sees them, with
// its running form and bound values.
struct NewsSearchStatement
{
    QStringList shownLines;
    QStringList runLines;
    QVariantList params;
    bool usesBodies = false;
    // Set when an expression cannot be parsed; the statement does not run.
    QString error;

    QString shownText() const { return shownLines.join(QLatin1Char('\n')); }
    QString runText() const { return runLines.join(QLatin1Char('\n')); }
    bool isValid() const { return error.isEmpty(); }

    // The number of articles the search finds, as one value "oss".
    NewsSearchStatement countStatement() const;
    // The thread starts among them, by newsgroup, date and time, with
    // newsgroup, subject, date_, time_, messageid and level_.
    NewsSearchStatement rootsStatement() const;
};

NewsSearchStatement BuildNewsSearch(const NewsSearchInput &input,
                                    const NewsSearchDialect &dialect = {});

// The body phrase of a case-insensitive search in its four spellings: as
// typed, lower case, upper case and capitalised.
QStringList NewsBodySpellings(const QString &phrase);

// A LIKE pattern that finds text anywhere, with "%", "_" and the escape
// character "!" of text made literal.
QString NewsLikePattern(const QString &text);
