/*
 * Flattens the state of a database window and its borrowers into text lines and rebuilds it from
 * them. The writing functions append values in a fixed order and put a count before each list;
 * Reader walks the same order with a single cursor, and its steps return false so that a chain of
 * || stops at the first failure. No line says what it holds, so a value added, dropped or moved on
 * one side has to change on the other too, together with the minimum line counts given to
 * Reader::count().
 */
#include "sessionfile.h"

#include "connectparams.h"
#include "sqlpage.h"

namespace SessionFile {

namespace {

// Detail windows nest; a damaged file must not take the reader deeper than this.
constexpr int kMaxDetailDepth = 64;

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Values are single lines: a line break would shift every following line.
QString oneLine(QString value)
{
    return value.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Counts the details at every depth: one for each entry plus whatever its children add. Two
// details, the first with three childless children, give (1 + 3) + 1 = 5.
int detailTotal(const QList<Detail> &details)
{
    int total = 0;
    for (const Detail &detail : details)
        total += 1 + detailTotal(detail.children);
    return total;
}

void writeDetail(QStringList &out, const Detail &detail)
{
    // These five lines are the minimum that Reader::detail() assumes for a child. The number
    // written here is that of the direct children, unlike the total in writeWindow().
    out << oneLine(detail.caption) << oneLine(detail.tableName) << flag(detail.hasMaster)
        << oneLine(detail.linkColumn) << QString::number(detail.children.size());
    for (const Detail &child : detail.children)
        writeDetail(out, child);
}

// A window without query lines, pages or details still takes six lines, the minimum read() gives
// for a borrower. A page without SQL takes five, the minimum in Reader::window().
void writeWindow(QStringList &out, const Window &window)
{
    out << oneLine(window.tableName);
    out << QString::number(window.querySql.size());
    for (const QString &line : window.querySql)
        out << oneLine(line);
    out << flag(window.tableOpen) << flag(window.queryOpen);
    out << QString::number(window.pages.size());
    for (const Page &page : window.pages) {
        out << oneLine(page.fileName) << flag(page.fromFile) << oneLine(page.caption);
        out << QString::number(page.sql.size());
        for (const QString &line : page.sql)
            out << oneLine(line);
        out << flag(page.selected);
    }
    out << QString::number(detailTotal(window.details));
    for (const Detail &detail : window.details)
        writeDetail(out, detail);
}

// Takes the lines in order and remembers where and why it first failed. It refers to the caller's
// list without copying it, so that list must outlive the reader.
class Reader
{
public:
    explicit Reader(const QStringList &lines) : m_lines(lines) {}

    bool line(QString *value)
    {
        if (m_next >= m_lines.size())
            return fail(QStringLiteral("váratlanul véget ért az állomány"), m_next + 1);
        *value = m_lines.at(m_next++);
        return true;
    }

    // A count of items that each take at least perItem lines.
    bool count(int *value, int perItem)
    {
        QString text;
        if (!line(&text))
            return false;
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        // The lines after the count itself. With 12 of them and perItem 5 at most 12 / 5 = 2 items
        // fit, so a count of 3 is refused before a loop is run on it.
        const qlonglong left = m_lines.size() - m_next;
        // Divided rather than multiplied: a huge count must not overflow.
        if (!ok || number < 0 || number > left / perItem)
            return fail(QStringLiteral("az állományhoz nem illő darabszám: ") + text.left(40));
        *value = int(number);
        return true;
    }

    bool flag(bool *value)
    {
        QString text;
        if (!line(&text))
            return false;
        const QString trimmed = text.trimmed();
        if (trimmed != QLatin1String("0") && trimmed != QLatin1String("1"))
            return fail(QStringLiteral("sem 0, sem 1 értékű jelző: ") + text.left(40));
        *value = trimmed == QLatin1String("1");
        return true;
    }

    bool lines(int count, QStringList *out)
    {
        for (int i = 0; i < count; ++i) {
            QString value;
            if (!line(&value))
                return false;
            out->append(value);
        }
        return true;
    }

    // Reads one detail and, by recursion, its children. Direct details of a window start at depth
    // 1, so 64 levels pass and the 65th is refused.
    bool detail(Detail *detail, int depth, int *blocks)
    {
        if (depth > kMaxDetailDepth)
            return fail(QStringLiteral("túl mélyen egymásba ágyazott gyermek-ablakok"));
        int children = 0;
        if (!line(&detail->caption) || !line(&detail->tableName) || !flag(&detail->hasMaster) ||
            !line(&detail->linkColumn) || !count(&children, 5))
            return false;
        // Counted before the children, which add themselves to the same counter; the caller thus
        // gets the size of the whole subtree.
        ++*blocks;
        for (int i = 0; i < children; ++i) {
            Detail child;
            if (!this->detail(&child, depth + 1, blocks))
                return false;
            detail->children << child;
        }
        return true;
    }

    bool window(Window *window)
    {
        int queryLines = 0;
        int pages = 0;
        if (!line(&window->tableName) || !count(&queryLines, 1) ||
            !lines(queryLines, &window->querySql) || !flag(&window->tableOpen) ||
            !flag(&window->queryOpen) || !count(&pages, 5))
            return false;
        for (int i = 0; i < pages; ++i) {
            Page page;
            int sqlLines = 0;
            if (!line(&page.fileName) || !flag(&page.fromFile) || !line(&page.caption) ||
                !count(&sqlLines, 1) || !lines(sqlLines, &page.sql) || !flag(&page.selected))
                return false;
            window->pages << page;
        }
        // The count takes in the details at every depth; the blocks that follow
        // are those of the direct ones, each followed by its own.
        int total = 0;
        if (!count(&total, 5))
            return false;
        int read = 0;
        // The number of direct details is not in the file; it follows from the total. With a total
        // of 5, a first detail with three childless children brings read to 4 and a second one to
        // 5. With a total of 2, a detail with two children ends at 3 and is refused below.
        while (read < total) {
            Detail detail;
            if (!this->detail(&detail, 1, &read))
                return false;
            window->details << detail;
        }
        if (read != total)
            return fail(QStringLiteral("a gyermek-ablakok nem egyeznek a számukkal"));
        return true;
    }

    bool atEnd() const { return m_next >= m_lines.size(); }
    QString error() const { return m_error; }

private:
    // line: the number of the line at fault, counted from 1; by default the
    // one read last.
    bool fail(const QString &why, qsizetype line = -1)
    {
        // The first error stays. m_next, already moved on, is the number of the last line read,
        // counted from 1. why goes in last because it can hold text from the file, whose % signs
        // must not be taken for places to fill.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1. sor: %2").arg(line < 0 ? m_next : line).arg(why);
        return false;
    }

    const QStringList &m_lines;
    qsizetype m_next = 0;
    QString m_error;
};

} // namespace

QString queryToReopen(const Window &window, SqlDialect dialect)
{
    if (!window.queryOpen)
        return {};
    // Comment lines go before the split, so that a semicolon in one does not count as the end of a
    // statement.
    const QStringList statements = SqlText::splitStatements(
        SqlPage::linesText(SqlPage::withoutCommentLines(window.querySql)), dialect);
    if (statements.size() != 1 || !SqlText::isCursorQuery(statements.first()))
        return {};
    return statements.first();
}

QByteArray write(const Content &content)
{
    QStringList out;
    const Connection &connection = content.connection;
    if (connection.alias) {
        out << QStringLiteral("Alias") << oneLine(connection.aliasName);
    } else {
        const QStringList params = ConnectParams::emptied(connection.params);
        out << QStringLiteral("Temporary") << QString::number(params.size());
        for (const QString &param : params)
            out << oneLine(param);
        out << oneLine(connection.databaseName);
    }
    writeWindow(out, content.window);
    out << QString::number(content.borrowers.size());
    for (const Window &window : content.borrowers)
        writeWindow(out, window);
    QString text;
    for (const QString &line : std::as_const(out))
        text += line + QStringLiteral("\r\n");
    return SqlPage::encodeOwnText(text);
}

// Fills *content as it goes: after a failure it holds the part read so far, not the former
// content.
bool read(const QByteArray &bytes, Content *content, QString *error)
{
    *content = Content();
    const QStringList lines = SqlPage::textLines(SqlPage::decodeOwnText(bytes));
    Reader reader(lines);
    auto failed = [&] {
        if (error)
            *error = reader.error();
        return false;
    };
    QString kind;
    if (!reader.line(&kind))
        return failed();
    Connection &connection = content->connection;
    if (kind.trimmed() == QLatin1String("Alias")) {
        connection.alias = true;
        if (!reader.line(&connection.aliasName))
            return failed();
    } else if (kind.trimmed() == QLatin1String("Temporary")) {
        int params = 0;
        if (!reader.count(&params, 1) || !reader.lines(params, &connection.params) ||
            !reader.line(&connection.databaseName))
            return failed();
    } else {
        // The reader itself has not failed here, so it has no message to pass on.
        if (error)
            *error = QStringLiteral("1. sor: sem \"Alias\", sem \"Temporary\"");
        return false;
    }
    if (!reader.window(&content->window))
        return failed();
    int borrowers = 0;
    if (!reader.count(&borrowers, 6))
        return failed();
    for (int i = 0; i < borrowers; ++i) {
        Window window;
        if (!reader.window(&window))
            return failed();
        content->borrowers << window;
    }
    return true;
}

} // namespace SessionFile
