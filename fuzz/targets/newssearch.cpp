// The news search's word expressions of any text: parsed, turned into the
// statement the user sees and the one that runs, and that one run on SQLite
// with the news connection's case folding. The input is the sender, subject
// and body expressions, split at "\n\x01\n"; a fourth piece is a LIKE pattern
// and a fifth a text for the case-folding matcher.

#include "fuzztarget.h"

#include "platform/dbcasefold.h"
#include "platform/sqltext.h"
#include "web/newssearch.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QSqlDatabase newsTables()
{
    const QString name = QStringLiteral("fuzz-newssearch");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    QUIB_FUZZ_CHECK(db.open());
    QSqlQuery q(db);
    QUIB_FUZZ_CHECK(q.exec(QStringLiteral(
        "create table NEWS (MessageID varchar(64), Level_ smallint, Parent_ varchar(64), "
        "Newsgroup varchar(64), From_ varchar(128), Subject varchar(255), Date_ date, "
        "Time_ time, DateInMsg varchar(64), Refs text)")));
    QUIB_FUZZ_CHECK(
        q.exec(QStringLiteral("create table BODIES (MessageID varchar(64), Body text)")));
    QUIB_FUZZ_CHECK(q.exec(QStringLiteral(
        "insert into NEWS (MessageID, Level_, From_, Subject) values ('<1@x>', 0, 'Árvíz Béla', "
        "'WinAPI (Database) and 50% off'), ('<2@x>', 1, 'x''y', 'ÁRVÍZTŰRŐ')")));
    QUIB_FUZZ_CHECK(q.exec(
        QStringLiteral("insert into BODIES values ('<1@x>', 'Az árvíz'), ('<2@x>', 'it''s')")));
    return db;
}

// The news connection's case folding, installed once on the tables above.
const DbCaseFolding &newsFolding()
{
    static const DbCaseFolding folding = [] {
        DbCaseFolding installed;
        QUIB_FUZZ_CHECK(installed.install(newsTables()));
        return installed;
    }();
    return folding;
}

// One character as the expression that matches it: by its number, since an
// escaped NUL ("\0") would take the digits after it as part of an octal code.
QString literal(QChar c)
{
    return QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
}

// The "%"/"_" pattern with "!" as escape as a regular expression, for ASCII.
QRegularExpression asRegex(const QString &pattern)
{
    QString out = QStringLiteral("\\A");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'!') {
            if (i + 1 == pattern.size())
                return QRegularExpression(QStringLiteral("(?!)"));
            out += literal(pattern.at(++i));
        } else if (c == u'%') {
            out += QStringLiteral("[\\s\\S]*");
        } else if (c == u'_') {
            out += QStringLiteral("[\\s\\S]");
        } else {
            out += literal(c);
        }
    }
    return QRegularExpression(out + QStringLiteral("\\z"),
                              QRegularExpression::CaseInsensitiveOption);
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

} // namespace

QUIB_FUZZ_TARGET(newssearch, data, size)
{
    QuibFuzz::initialize();
    const QList<QByteArray> parts = QuibFuzz::pieces(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), 5);
    QString inputTexts[5];
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 5); ++i)
        inputTexts[i] = QString::fromUtf8(parts.at(i)).left(2000);
    const auto piece = [&inputTexts](int i) -> const QString & { return inputTexts[i]; };
    const QSqlDatabase db = newsTables();
    const DbCaseFolding &folding = newsFolding();

    for (const bool sensitive : {true, false}) {
        for (const bool likeIgnoresCase : {true, false}) {
            NewsSearchInput input;
            input.from = piece(0);
            input.subject = piece(1);
            input.body = piece(2);
            input.caseSensitive = sensitive;
            input.connectorAnd = likeIgnoresCase;
            NewsSearchDialect dialect;
            dialect.likeIgnoresCase = likeIgnoresCase;
            dialect.lower = [&folding](const QString &c) { return folding.lower(c); };
            const NewsSearchStatement s = BuildNewsSearch(input, dialect);
            QUIB_FUZZ_CHECK(s.shownLines.size() == 5 && s.runLines.size() == 5);
            QUIB_FUZZ_CHECK(s.usesBodies == !input.body.isEmpty());
            if (!s.isValid())
                continue;
            // Every value is bound: the text that runs is the program's own.
            const QString run = s.runText();
            QUIB_FUZZ_CHECK(SqlText::placeholderCount(run, SqlDialect::SQLite) == s.params.size());
            QUIB_FUZZ_CHECK(SqlText::statementCount(run, SqlDialect::SQLite) == 1);
            for (const NewsSearchStatement &t : {s, s.countStatement(), s.rootsStatement()}) {
                QSqlQuery q(db);
                bool ran = q.prepare(t.runText());
                for (const QVariant &value : t.params)
                    q.addBindValue(value);
                ran = ran && q.exec();
                // Only a search of nothing at all leaves the condition empty.
                const bool empty =
                    input.from.isEmpty() && input.subject.isEmpty() && input.body.isEmpty();
                QUIB_FUZZ_CHECK(ran != empty);
                while (ran && q.next()) {
                }
            }
        }
    }
    NewsSearchNode tree;
    QString error;
    const bool parsed = ParseNewsSearchExpression(piece(0), &tree, &error);
    QUIB_FUZZ_CHECK(parsed == error.isEmpty());

    // The case-folding LIKE agrees with a regular expression on ASCII text.
    const QString pattern = piece(3).left(200);
    const QString text = piece(4).left(400);
    const bool matched = DbCaseFolding::likeMatches(pattern, text, u'!');
    // (Few "%": a regular expression of many would take too long to say no.)
    if (isAscii(pattern) && isAscii(text) && pattern.count(u'%') <= 6)
        QUIB_FUZZ_CHECK(matched == asRegex(pattern).match(text).hasMatch());
    // A pattern made of a text finds it in capitals too.
    const QString upper = pattern.toUpper();
    if (upper.size() == pattern.size() && upper.toLower() == pattern.toLower())
        QUIB_FUZZ_CHECK(
            DbCaseFolding::likeMatches(NewsLikePattern(pattern), text + upper + text, u'!'));
    return 0;
}
