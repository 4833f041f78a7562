/*
 * Checks the SQL text helpers in two ways: against tables of fixed strings, and by running their
 * results on SQLite and PostgreSQL. The string tests need no database and pin down quoting,
 * splitting, placeholder numbering and the sorting of statements by kind. The server tests take a
 * fresh database from the shared environment, connect a session to it and let the server confirm
 * what the helpers claim. The environment is started once, and its databases are dropped after
 * each test or data row.
 */
#include "dbtestenv.h"
#include "quibtest.h"

#include "platform/dbmetadata.h"
#include "platform/sqltext.h"

#include <QSqlRecord>

// Qt Test stores column values by their metatype, so this has to stand before the first column of
// type SqlDialect.
Q_DECLARE_METATYPE(SqlDialect)

class TestSqlText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When the environment does not start, the tests that only compare strings do not run either.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    // Runs after each data row. The sessions and queries are local to the test functions, so they
    // are gone before the databases are dropped.
    void cleanup() { m_env.dropDatabases(); }

    void quoteIdentifier_data();
    void quoteIdentifier();
    void quoteQualifiedName_data();
    void quoteQualifiedName();
    void quoteLiteral();
    void splitStatements_data();
    void splitStatements();
    void statementCount_data();
    void statementCount();
    void selfContained_data();
    void selfContained();
    void placeholders_data();
    void placeholders();
    void numberedPlaceholders_data();
    void numberedPlaceholders();
    void statementKinds_data();
    void statementKinds();
    void rowReturning_data();
    void rowReturning();
    void matchesPattern_data();
    void matchesPattern();

    void quotedNamesRunOnServer_data() { DbTestEnv::addBackendRows(); }
    void quotedNamesRunOnServer();
    void splitScriptRunsOnServer_data() { DbTestEnv::addBackendRows(); }
    void splitScriptRunsOnServer();
    void rowReturningAgreesWithServer_data();
    void rowReturningAgreesWithServer();

private:
    DbTestEnv m_env;
};

// A name stays bare only if the server would read it back unchanged: it holds plain letters,
// digits and underscores, does not start with a digit and is not a reserved word. Anything else is
// quoted, and a quote inside the name is doubled.
void TestSqlText::quoteIdentifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SqlDialect>("dialect");
    QTest::addColumn<QString>("expected");
    const SqlDialect generic = SqlDialect::Generic;
    QTest::newRow("plain") << "NAME" << generic << "NAME";
    QTest::newRow("underscore and digits") << "_col_2" << generic << "_col_2";
    QTest::newRow("blank") << "my col" << generic << "\"my col\"";
    QTest::newRow("inner quote doubled") << "say \"hi\"" << generic << "\"say \"\"hi\"\"\"";
    QTest::newRow("leading digit") << "2nd" << generic << "\"2nd\"";
    QTest::newRow("hyphen") << "a-b" << generic << "\"a-b\"";
    // Reserved words are recognised in either case: both order and USER need quotes.
    QTest::newRow("reserved word") << "order" << generic << "\"order\"";
    QTest::newRow("reserved upper") << "USER" << generic << "\"USER\"";
    QTest::newRow("accented letter") << "név" << generic << "\"név\"";
    QTest::newRow("mixed case sqlite") << "MyTable" << SqlDialect::SQLite << "MyTable";
    // PostgreSQL folds bare names to lower case, so MyTable would become mytable without quotes.
    // Oracle folds to upper case, which is why emp is quoted there and EMP is not. SQLite keeps
    // the spelling, so MyTable stays bare.
    QTest::newRow("mixed case postgres") << "MyTable" << SqlDialect::PostgreSQL << "\"MyTable\"";
    QTest::newRow("lower case postgres") << "my_table" << SqlDialect::PostgreSQL << "my_table";
    QTest::newRow("lower case oracle") << "emp" << SqlDialect::Oracle << "\"emp\"";
    QTest::newRow("upper case oracle") << "EMP" << SqlDialect::Oracle << "EMP";
    // MySQL quotes with backquotes, so here it is the backquote inside the name that has to be
    // doubled.
    QTest::newRow("mysql backquotes") << "my`col" << SqlDialect::MySQL << "`my``col`";
    // An empty name still gives a pair of quotes, so the statement keeps a visible, if invalid,
    // name in that place.
    QTest::newRow("empty") << "" << generic << "\"\"";
}

void TestSqlText::quoteIdentifier()
{
    QFETCH(QString, name);
    QFETCH(SqlDialect, dialect);
    QFETCH(QString, expected);
    QCOMPARE(SqlText::quoteIdentifier(name, dialect), expected);
}

// The schema and the table are judged separately, so one can be quoted while the other stays bare,
// as in public."my table".
void TestSqlText::quoteQualifiedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SqlDialect>("dialect");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare parts") << "Sch.Tab" << SqlDialect::SQLite << "Sch.Tab";
    QTest::newRow("case kept on postgres")
        << "Sch.Tab" << SqlDialect::PostgreSQL << "\"Sch\".\"Tab\"";
    QTest::newRow("blank in table")
        << "public.my table" << SqlDialect::PostgreSQL << "public.\"my table\"";
    // Only the first dot separates. The rest, a.b, is one table name, and it needs quotes because
    // of its own dot.
    QTest::newRow("dot inside table name") << "main.a.b" << SqlDialect::SQLite << "main.\"a.b\"";
    QTest::newRow("no schema") << "orders" << SqlDialect::Generic << "orders";
    // With nothing after the dot there is no table part, so the whole text is taken as a single
    // name and quoted.
    QTest::newRow("trailing dot") << "x." << SqlDialect::Generic << "\"x.\"";
}

void TestSqlText::quoteQualifiedName()
{
    QFETCH(QString, name);
    QFETCH(SqlDialect, dialect);
    QFETCH(QString, expected);
    QCOMPARE(SqlText::quoteQualifiedName(name, dialect), expected);
}

// A quote is doubled, so it's becomes 'it''s'. A null string gives an empty literal, not the
// keyword NULL.
void TestSqlText::quoteLiteral()
{
    QCOMPARE(SqlText::quoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    QCOMPARE(SqlText::quoteLiteral(QString()), QStringLiteral("''"));
}

// The pieces come back trimmed and without their separators. A semicolon separates only in plain
// SQL text, not inside strings, quoted names, comments, dollar quotes or trigger bodies.
void TestSqlText::splitStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<SqlDialect>("dialect");
    QTest::addColumn<QStringList>("expected");
    const SqlDialect generic = SqlDialect::Generic;
    QTest::newRow("two statements")
        << "select 1; select 2;" << generic << QStringList{"select 1", "select 2"};
    QTest::newRow("no final semicolon")
        << "select 1;\nselect 2" << generic << QStringList{"select 1", "select 2"};
    QTest::newRow("semicolon in string")
        << "insert into t values ('a;b'); select 'x'';y'" << generic
        << QStringList{"insert into t values ('a;b')", "select 'x'';y'"};
    QTest::newRow("semicolon in quoted name") << "select \"a;b\" from t; select 2" << generic
                                              << QStringList{"select \"a;b\" from t", "select 2"};
    // The comment at the end of the piece is dropped with its semicolon, while the block comment
    // in the middle of a statement in the next row is kept.
    QTest::newRow("semicolon in line comment")
        << "select 1 -- one; two\n; select 2" << generic << QStringList{"select 1", "select 2"};
    QTest::newRow("semicolon in block comment") << "select /* a; b */ 1; select 2" << generic
                                                << QStringList{"select /* a; b */ 1", "select 2"};
    // The header and the note form a piece made only of comments, the doubled semicolon gives an
    // empty piece and the tail is a comment again. Only select 1 is left to run.
    QTest::newRow("comment-only pieces dropped")
        << "-- header;\n/* note; */ ;; select 1; -- tail" << generic << QStringList{"select 1"};
    // PostgreSQL nests block comments. The first closing mark ends only the inner comment, so the
    // semicolon after c is still inside the outer one.
    QTest::newRow("nested comment on postgres")
        << "select /* a /* b; */ c; */ 1; select 2" << SqlDialect::PostgreSQL
        << QStringList{"select /* a /* b; */ c; */ 1", "select 2"};
    QTest::newRow("dollar quoted body")
        << "create function f() returns int as $$ begin return 1; end; $$ language plpgsql; "
           "select f()"
        << SqlDialect::PostgreSQL
        << QStringList{"create function f() returns int as $$ begin return 1; end; $$ language "
                       "plpgsql",
                       "select f()"};
    // A dollar quote ends only at its own tag, so the $$ inside the $q$ body is plain text. This
    // must work in the generic dialect too.
    QTest::newRow("tagged dollar quote") << "select $q$a;$$;b$q$; select 2" << generic
                                         << QStringList{"select $q$a;$$;b$q$", "select 2"};
    // In an E string the backslash escapes the quote, so the literal ends after fine and not after
    // it.
    QTest::newRow("escape string") << "select E'it\\'s; fine'; select 2" << SqlDialect::PostgreSQL
                                   << QStringList{"select E'it\\'s; fine'", "select 2"};
    // The depth has to count case as well as begin: begin makes 1, case 2, the first end 1 and the
    // last end 0. If case were not counted, its end would close the body and the trigger would be
    // cut in two.
    QTest::newRow("trigger body")
        << "create trigger tr after insert on t begin update t set a = 1; "
           "select case when 1 then 2 end; end; select 3"
        << SqlDialect::SQLite
        << QStringList{"create trigger tr after insert on t begin update t set a = 1; "
                       "select case when 1 then 2 end; end",
                       "select 3"};
    // The same word begin opens no body when it starts a transaction; each of the three statements
    // stands alone.
    QTest::newRow("transaction begin is not a body")
        << "begin; insert into t values (1); commit" << generic
        << QStringList{"begin", "insert into t values (1)", "commit"};
    // A dollar tag cannot begin with a digit, so $1 does not start a quoted text that would hide
    // the semicolon.
    QTest::newRow("positional parameter is no dollar quote")
        << "select $1; select 2" << SqlDialect::PostgreSQL << QStringList{"select $1", "select 2"};
    // A line holding only "/" ends a statement, as the structure scripts write them.
    QTest::newRow("slash lines")
        << "CREATE TABLE T (\n  ID INTEGER\n)\n/\n\nCOMMENT ON TABLE T IS 'a/b'\n  /  \r\n"
           "select 4\n/ 2 from x\n/"
        << SqlDialect::Generic
        << QStringList{"CREATE TABLE T (\n  ID INTEGER\n)", "COMMENT ON TABLE T IS 'a/b'",
                       "select 4\n/ 2 from x"};
    // A line with only a slash inside a string belongs to the string.
    QTest::newRow("slash inside a literal")
        << "select '\n/\n' from t\n/" << SqlDialect::Generic << QStringList{"select '\n/\n' from t"};
}

void TestSqlText::splitStatements()
{
    QFETCH(QString, script);
    QFETCH(SqlDialect, dialect);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlText::splitStatements(script, dialect), expected);
}

// Counts what would really run, so comments alone give 0 and a final semicolon adds nothing.
void TestSqlText::statementCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("one") << "select * from t where a = 1" << 1;
    QTest::newRow("one with final semicolon") << "select 1;" << 1;
    // This is what a filter of 1=1); delete from t; select (1 becomes once it is put between
    // parentheses. The parentheses balance in the full text, yet the count shows three statements
    // instead of one.
    QTest::newRow("filter that closes and opens")
        << "select * from t where (1=1); delete from t; select (1)" << 3;
    QTest::newRow("semicolon in a value") << "select * from t where a = 'x; delete from t'" << 1;
    QTest::newRow("semicolon in a comment") << "select 1 -- ; delete from t" << 1;
    QTest::newRow("nothing") << " -- only a comment" << 0;
}

void TestSqlText::statementCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    // Both dialects must agree, so the rows use only syntax that means the same in each.
    QCOMPARE(SqlText::statementCount(text, SqlDialect::PostgreSQL), count);
    QCOMPARE(SqlText::statementCount(text, SqlDialect::SQLite), count);
}

// A fragment is self-contained if it can be placed between the program's own parentheses without
// changing what stands around it. It must close what it opens, close nothing else and hold no
// second statement.
void TestSqlText::selfContained_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("contained");
    QTest::newRow("condition") << "a = 1 and (b < 2 or c like 'x%')" << true;
    QTest::newRow("parenthesis in a value") << "name = ')'" << true;
    QTest::newRow("closes the statement's parenthesis")
        << "1=1); delete from t; select (1" << false;
    // The totals balance, but the first parenthesis takes the depth from 0 to -1 before the second
    // brings it back. The depth therefore has to be checked along the way, not only at the end.
    QTest::newRow("closes and reopens") << "1=1) or (1=1" << false;
    QTest::newRow("second statement") << "a = 1; delete from t" << false;
    QTest::newRow("open parenthesis") << "(a = 1" << false;
    // An open literal, quoted name or block comment would swallow the text that follows the
    // fragment, including the closing parenthesis.
    QTest::newRow("open literal") << "a = 'x" << false;
    QTest::newRow("open quoted name") << "\"a = 1" << false;
    QTest::newRow("open block comment") << "a = 1 /* and" << false;
    // Accepted because a line comment ends with its line. Text placed after such a fragment has to
    // begin on a new line, or it becomes part of the comment.
    QTest::newRow("line comment") << "a = 1 -- note" << true;
    QTest::newRow("empty") << "" << true;
}

void TestSqlText::selfContained()
{
    QFETCH(QString, fragment);
    QFETCH(bool, contained);
    QCOMPARE(SqlText::isSelfContained(fragment, SqlDialect::PostgreSQL), contained);
    QCOMPARE(SqlText::isSelfContained(fragment, SqlDialect::SQLite), contained);
}

// Only question marks in plain SQL text are placeholders. The rewritten text must otherwise be
// identical, down to blanks and comments.
void TestSqlText::placeholders_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("numbered");
    QTest::newRow("two") << "select * from t where a = ? and b like ?" << 2
                         << "select * from t where a = $1 and b like $2";
    // Of the five question marks, four stand in a literal, a quoted name and two comments. Only
    // the one after a = is counted, and it becomes $1.
    QTest::newRow("in literal and name and comment")
        << "select '?', \"?\" from t /* ? */ where a = ? -- ?\n"
        << 1 << "select '?', \"?\" from t /* ? */ where a = $1 -- ?\n";
    QTest::newRow("next to parenthesis") << "values (?,?)" << 2 << "values ($1,$2)";
    QTest::newRow("none") << "select 1" << 0 << "select 1";
}

void TestSqlText::placeholders()
{
    QFETCH(QString, statement);
    QFETCH(int, count);
    QFETCH(QString, numbered);
    QCOMPARE(SqlText::placeholderCount(statement, SqlDialect::PostgreSQL), count);
    QCOMPARE(SqlText::numberPlaceholders(statement, SqlDialect::PostgreSQL), numbered);
    // Numbering must neither lose nor add a placeholder, so counting the numbered text gives the
    // same result as counting the question marks.
    QCOMPARE(SqlText::numberedPlaceholderCount(numbered), count);
    // Numbered already, the statement goes as it is.
    QCOMPARE(SqlText::postgresPlaceholders(numbered), numbered);
}

// The program numbers its own conditions' placeholders on from the last one,
// so the user's own "?" in the same statement stays what it is.
void TestSqlText::numberedPlaceholders_data()
{
    // The result is the highest number used, not how many there are, because new placeholders are
    // numbered on from it. In the tagged dollar quote row only $3 counts, and the answer is 3.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("highest");
    QTest::newRow("none") << "select 1" << 0;
    // The first question mark is a PostgreSQL operator that tests for a key. It is not counted,
    // and only $1 is.
    QTest::newRow("users jsonb operator") << "select * from t where (data ? 'k') and (a = $1)" << 1;
    QTest::newRow("out of order") << "values ($2, $1)" << 2;
    QTest::newRow("dollar quoted body") << "select $$ $7 $$" << 0;
    QTest::newRow("tagged dollar quote") << "select $q$ $7 $q$ where a = $3" << 3;
    QTest::newRow("in literal") << "select '$4' where a = $1" << 1;
    // PostgreSQL allows a dollar sign inside a name, so a$1 is a column and not a parameter.
    QTest::newRow("part of a name") << "select a$1 from t" << 0;
}

void TestSqlText::numberedPlaceholders()
{
    QFETCH(QString, statement);
    QFETCH(int, highest);
    QCOMPARE(SqlText::numberedPlaceholderCount(statement), highest);
    // The counter goes in as the first free number and comes back as the next one. Starting at 3,
    // the two placeholders take $3 and $4 and leave 5 for the following condition.
    int next = 3;
    QCOMPARE(SqlText::numberPlaceholders(QStringLiteral("a = ? and b = ?"), SqlDialect::PostgreSQL,
                                         &next),
             QStringLiteral("a = $3 and b = $4"));
    QCOMPARE(next, 5);
}

// No row is both kinds. Transaction control begins, ends or shapes a transaction; a session
// setting changes a value that lasts beyond the statement.
void TestSqlText::statementKinds_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("setting");
    QTest::newRow("begin") << "BEGIN" << true << false;
    QTest::newRow("start transaction")
        << "start transaction isolation level serializable" << true << false;
    QTest::newRow("commit") << "commit" << true << false;
    // END is another way to write COMMIT, so it counts as transaction control.
    QTest::newRow("end") << "END" << true << false;
    QTest::newRow("savepoint") << "SAVEPOINT a" << true << false;
    QTest::newRow("rollback to") << "ROLLBACK TO SAVEPOINT a" << true << false;
    // This begins with SET like the settings below it, but it concerns the transaction. The word
    // after SET has to be looked at too.
    QTest::newRow("set transaction") << "SET TRANSACTION READ ONLY" << true << false;
    QTest::newRow("set search path") << "set search_path to other, public" << false << true;
    QTest::newRow("set role") << "SET ROLE reader" << false << true;
    // SET LOCAL and SET CONSTRAINTS last only until the transaction ends, so they are not session
    // settings, and they do not control the transaction either.
    QTest::newRow("set local") << "SET LOCAL search_path TO x" << false << false;
    QTest::newRow("set constraints") << "SET CONSTRAINTS ALL DEFERRED" << false << false;
    QTest::newRow("reset") << "RESET search_path" << false << true;
    QTest::newRow("update") << "UPDATE t SET a = 1" << false << false;
}

void TestSqlText::statementKinds()
{
    QFETCH(QString, statement);
    QFETCH(bool, control);
    QFETCH(bool, setting);
    QCOMPARE(SqlText::isTransactionControl(statement), control);
    QCOMPARE(SqlText::isSessionSetting(statement), setting);
}

void TestSqlText::rowReturning_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("cursor");
    QTest::newRow("select") << "SELECT * FROM t" << true << true;
    // Leading comments have to be skipped before the first word is read.
    QTest::newRow("lower case after comment") << "-- note\n/* x */ select 1" << true << true;
    QTest::newRow("parenthesised") << "(select 1) union (select 2)" << true << true;
    QTest::newRow("values") << "VALUES (1), (2)" << true << true;
    QTest::newRow("with select") << "WITH a AS (SELECT 1) SELECT * FROM a" << true << true;
    QTest::newRow("with recursive")
        << "with recursive c(x) as (select 1 union all select x + 1 from c where x < 5) "
           "select x from c"
        << true << true;
    // After WITH, the main statement decides and not the SELECT inside the parentheses. This one
    // is an INSERT, so it gives rows only once RETURNING is added, as in the next row.
    QTest::newRow("with insert") << "WITH a AS (SELECT 1 AS v) INSERT INTO t SELECT v FROM a"
                                 << false << false;
    QTest::newRow("with insert returning")
        << "WITH a AS (SELECT 1 AS v) INSERT INTO t SELECT v FROM a RETURNING *" << true << false;
    QTest::newRow("explain") << "EXPLAIN SELECT 1" << true << false;
    QTest::newRow("pragma") << "PRAGMA table_info(t)" << true << false;
    QTest::newRow("show") << "SHOW search_path" << true << false;
    QTest::newRow("insert select") << "INSERT INTO t SELECT * FROM u" << false << false;
    QTest::newRow("insert values") << "insert into t values (1)" << false << false;
    QTest::newRow("insert returning") << "insert into t values (1) returning id" << true << false;
    // The name returning_x only begins like the keyword, so whole words have to be compared.
    QTest::newRow("returning inside subquery only")
        << "insert into t select * from (select 1) as returning_x" << false << false;
    QTest::newRow("update") << "UPDATE t SET a = 1" << false << false;
    QTest::newRow("delete returning") << "DELETE FROM t RETURNING *" << true << false;
    // In PostgreSQL, SELECT INTO creates a table and gives back no rows, although it starts like a
    // query.
    QTest::newRow("select into") << "SELECT * INTO new_t FROM t" << false << false;
    QTest::newRow("create table as") << "CREATE TABLE x AS SELECT 1" << false << false;
    QTest::newRow("select keyword in string") << "update t set a = 'select'" << false << false;
    QTest::newRow("empty") << "  -- nothing" << false << false;
}

void TestSqlText::rowReturning()
{
    QFETCH(QString, statement);
    QFETCH(bool, rows);
    QFETCH(bool, cursor);
    QCOMPARE(SqlText::isRowReturning(statement), rows);
    QCOMPARE(SqlText::isCursorQuery(statement), cursor);
}

// A star stands for any run of characters and a question mark for exactly one. Case is ignored,
// and the pattern has to cover the whole name, so ab does not match abc.
void TestSqlText::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star") << "Orders"
                          << "*" << true;
    // The usual pattern for everything also matches a name without a dot, and so does an empty
    // pattern.
    QTest::newRow("star dot star") << "Orders"
                                   << "*.*" << true;
    QTest::newRow("empty") << "Orders"
                           << "" << true;
    QTest::newRow("prefix any case") << "Orders"
                                     << "or*" << true;
    QTest::newRow("prefix miss") << "Orders"
                                 << "x*" << false;
    QTest::newRow("question mark") << "Beta"
                                   << "?ETA" << true;
    QTest::newRow("regex characters are literal") << "a+b"
                                                  << "a+*" << true;
    QTest::newRow("whole name") << "abc"
                                << "ab" << false;
}

void TestSqlText::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(SqlText::matchesPattern(name, pattern), matches);
}

// Proves on a real server that quoted names reach the object they were made from. The schema and
// table have capital letters, one column has a blank and the other is a reserved word, so leaving
// out needed quotes would cause an error or a different name.
void TestSqlText::quotedNamesRunOnServer()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    // An empty driver name means that no database could be made; the environment holds the reason.
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    const SqlDialect dialect = db->dialect();
    QSqlDatabase sql = db->connection();

    // A schema named with a capital letter and a table in it.
    if (backend == DbTestEnv::sqlite()) {
        // SQLite has no CREATE SCHEMA, but an attached database is addressed in the same way, as a
        // prefix before the table. Its file takes the main database's name with .sch added.
        QUIB_EXEC(sql, QStringLiteral("ATTACH DATABASE %1 AS %2")
                           .arg(SqlText::quoteLiteral(target.name + QStringLiteral(".sch")),
                                SqlText::quoteIdentifier(QStringLiteral("Sch"), dialect)));
    } else {
        QUIB_EXEC(sql, QStringLiteral("CREATE SCHEMA ") +
                           SqlText::quoteIdentifier(QStringLiteral("Sch"), dialect));
    }
    // On PostgreSQL this gives "Sch"."Tab", while on SQLite it stays Sch.Tab. Both have to name
    // the same table that the metadata lists below.
    const QString table = SqlText::quoteQualifiedName(QStringLiteral("Sch.Tab"), dialect);
    const QString column = SqlText::quoteIdentifier(QStringLiteral("my col"), dialect);
    const QString reserved = SqlText::quoteIdentifier(QStringLiteral("order"), dialect);
    QUIB_EXEC(sql, QStringLiteral("CREATE TABLE %1 (%2 varchar(20), %3 integer)")
                       .arg(table, column, reserved));
    // The form of arg() with several values replaces them in one pass, so a percent sign with a
    // digit in an inserted name would not be taken for another marker.
    QUIB_EXEC(sql,
              QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, 7)")
                  .arg(table, column, reserved, SqlText::quoteLiteral(QStringLiteral("it's"))));

    // The name the table list shows goes back into SQL through the same quoting.
    const QStringList listed = db->metadata().tableNames();
    // The listed name is plain, without quotes. Were it quoted already, passing it through
    // quoteQualifiedName() again would quote the quotes.
    QVERIFY2(listed.contains(QStringLiteral("Sch.Tab")), qPrintable(listed.join(u',')));
    QSqlQuery q(sql);
    QVERIFY2(q.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                        .arg(column, reserved,
                             SqlText::quoteQualifiedName(QStringLiteral("Sch.Tab"), dialect))),
             qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("it's"));
    QCOMPARE(q.value(1).toInt(), 7);
    // The quotes belong to the SQL text only; the server reports the column under its plain name.
    QCOMPARE(q.record().fieldName(0), QStringLiteral("my col"));
}

// The script puts semicolons, quotes and comment marks where they must not separate anything. A
// wrong cut shows up as a wrong count, a syntax error or a damaged value.
void TestSqlText::splitScriptRunsOnServer()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    const QString script =
        QStringLiteral("-- set-up; with a semicolon in the comment\n"
                       "CREATE TABLE notes (id integer, body varchar(40));\n"
                       "/* the values; too */ INSERT INTO notes VALUES (1, 'a;b');\n"
                       "INSERT INTO notes VALUES (2, 'it''s; \"quoted\"');\n"
                       "INSERT INTO notes VALUES (3, '-- not a comment; /* nor this */')");
    const QStringList statements = SqlText::splitStatements(script, db->dialect());
    // One CREATE and three INSERT statements. The last has no semicolon and must still be
    // returned.
    QCOMPARE(statements.size(), 4);
    QSqlDatabase sql = db->connection();
    for (const QString &statement : statements)
        QUIB_EXEC(sql, statement);
    QSqlQuery q(sql);
    QVERIFY(q.exec(QStringLiteral("SELECT body FROM notes ORDER BY id")));
    QStringList bodies;
    while (q.next())
        bodies << q.value(0).toString();
    // Reading the values back shows that splitting left the literals as they were: the doubled
    // quote comes back as one, and the comment marks in the third value are kept as text.
    QCOMPARE(bodies, (QStringList{QStringLiteral("a;b"), QStringLiteral("it's; \"quoted\""),
                                  QStringLiteral("-- not a comment; /* nor this */")}));
}

void TestSqlText::rowReturningAgreesWithServer_data()
{
    // The backend column has to be added first, because the rows supply the backend before the
    // statement.
    DbTestEnv::addBackendColumn();
    QTest::addColumn<QString>("statement");
    const QStringList statements{
        QStringLiteral("SELECT id FROM t"),
        QStringLiteral("VALUES (1)"),
        QStringLiteral("WITH a AS (SELECT 1 AS v) SELECT v FROM a"),
        QStringLiteral("INSERT INTO t SELECT id + 10 FROM t"),
        QStringLiteral("INSERT INTO t VALUES (5) RETURNING id"),
        QStringLiteral("UPDATE t SET id = id + 1"),
        QStringLiteral("EXPLAIN SELECT id FROM t"),
    };
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()})
        for (const QString &statement : statements)
            QTest::addRow("%s: %s", qPrintable(backend), qPrintable(statement))
                << backend << statement;
    QTest::addRow("SQLite: PRAGMA")
        << DbTestEnv::sqlite() << QStringLiteral("PRAGMA table_info(t)");
    QTest::addRow("PostgreSQL: SHOW")
        << DbTestEnv::postgres() << QStringLiteral("SHOW search_path");
}

// Compares the helper's guess from the text with what the database driver reports after running
// the statement. The INSERT from a SELECT is the telling case: it contains a query but gives back
// no rows.
void TestSqlText::rowReturningAgreesWithServer()
{
    QFETCH(QString, backend);
    QFETCH(QString, statement);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    QSqlDatabase sql = db->connection();
    // The table has to exist and hold a row before the statement runs, since most of the
    // statements read or change it.
    QUIB_EXEC(sql, QStringLiteral("CREATE TABLE t (id integer)"));
    QUIB_EXEC(sql, QStringLiteral("INSERT INTO t VALUES (1)"));
    QSqlQuery q(sql);
    // The driver knows whether there is a result set only after the statement has run, so
    // isSelect() is asked afterwards.
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    QCOMPARE(SqlText::isRowReturning(statement), q.isSelect());
}

QUIB_TEST_MAIN(TestSqlText)
#include "tst_sqltext.moc"
