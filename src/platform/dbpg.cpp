/*
 * Runs SQL over libpq and turns results into Qt values and back. Parameters go through encode and
 * execEncoded, and results come back as text that value and its helpers parse by type oid, falling
 * back to the server's own text where Qt cannot hold the value. The parsers depend on ISO dates
 * and UTF-8, which connectParams requests for the connections opened here. A connection carries
 * one statement at a time, so exec first drains what an earlier one left. The error helpers accept
 * a null result, so a failed exec can be passed straight to them.
 */
#include "dbpg.h"

#include "dbpgtext.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlField>
#include <QTime>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>

namespace {

using namespace DbPgOid;

// A type whose name and category are known without asking the server. A type missing from the
// table still works, but each fields() call that meets it costs a catalog query.
struct BuiltinType
{
    Oid oid;
    const char *name;
    // The same kind of letter as pg_type.typcategory, because fields() passes either this one or
    // the catalog's to fieldFromPostgresType.
    const char *category;
};

const BuiltinType builtinTypes[] = {
    {BoolOid, "bool", "B"},
    {ByteaOid, "bytea", "U"},
    {CharOid, "char", "S"},
    {NameOid, "name", "S"},
    {Int8Oid, "int8", "N"},
    {Int2Oid, "int2", "N"},
    {Int4Oid, "int4", "N"},
    {TextOid, "text", "S"},
    {OidOid, "oid", "N"},
    {JsonOid, "json", "U"},
    {XmlOid, "xml", "U"},
    {CidrOid, "cidr", "I"},
    {Float4Oid, "float4", "N"},
    {Float8Oid, "float8", "N"},
    {UnknownOid, "unknown", "X"},
    {MoneyOid, "money", "N"},
    {MacaddrOid, "macaddr", "U"},
    {InetOid, "inet", "I"},
    {BpcharOid, "bpchar", "S"},
    {VarcharOid, "varchar", "S"},
    {DateOid, "date", "D"},
    {TimeOid, "time", "D"},
    {TimestampOid, "timestamp", "D"},
    {TimestamptzOid, "timestamptz", "D"},
    {IntervalOid, "interval", "T"},
    {TimetzOid, "timetz", "D"},
    {BitOid, "bit", "V"},
    {VarbitOid, "varbit", "V"},
    {NumericOid, "numeric", "N"},
    {RefcursorOid, "refcursor", "U"},
    {UuidOid, "uuid", "U"},
    {JsonbOid, "jsonb", "U"},
};

// Returns nullptr for domains, enums, arrays and other types outside the table; fields() takes
// that as the sign to look in the catalog.
const BuiltinType *builtin(Oid oid)
{
    for (const BuiltinType &type : builtinTypes)
        if (type.oid == oid)
            return &type;
    return nullptr;
}

// Must agree with what value() returns for the same oid, since a NULL cell becomes an empty
// variant of this type. Numeric falls to the default, QString, because value() hands it over as
// text to keep all its digits.
QMetaType metaTypeFor(Oid oid)
{
    switch (oid) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case Int2Oid:
    case Int4Oid:
        return QMetaType::fromType<int>();
    case Int8Oid:
    case OidOid:
        return QMetaType::fromType<qlonglong>();
    case Float4Oid:
    case Float8Oid:
        return QMetaType::fromType<double>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    case DateOid:
        return QMetaType::fromType<QDate>();
    case TimeOid:
    case TimetzOid:
        return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestamptzOid:
        return QMetaType::fromType<QDateTime>();
    default:
        return QMetaType::fromType<QString>();
    }
}

using DbPgText::parseDate;
using DbPgText::parseOffset;
using DbPgText::parseTime;

// Splits text such as "2024-05-01 10:20:30.5+02": the date fills the first 10 characters, a
// separator follows, and the time starts at 11. If a part does not parse, the whole value is
// returned as the server's text, so the variant may hold a QString instead of a QDateTime.
QVariant timestampValue(const char *p, int len, bool withZone)
{
    const QDate date = parseDate(p, len);
    int used = 0;
    const QTime time = len > 11 ? parseTime(p + 11, len - 11, &used) : QTime();
    if (!date.isValid() || !time.isValid())
        return QString::fromUtf8(p, len);
    // UTC keeps the clock reading as it stands; local time could shift a reading that falls into a
    // daylight saving gap.
    if (!withZone)
        return QDateTime(date, time, Qt::UTC);
    // The offset begins where parseTime stopped, as the number of fractional digits varies.
    // INT_MIN stands for an offset that could not be read.
    const int offset = parseOffset(p + 11 + used, len - 11 - used);
    if (offset == INT_MIN)
        return QString::fromUtf8(p, len);
    return QDateTime(date, time, QTimeZone(offset));
}

QVariant floatValue(const char *p, int len)
{
    // Wraps the result's buffer without copying it, so text must not outlive this call.
    const QByteArray text = QByteArray::fromRawData(p, len);
    // The special values are matched by the server's spelling, the same one encode() writes, so
    // they survive a round trip.
    if (text == "NaN")
        return std::nan("");
    if (text == "Infinity")
        return HUGE_VAL;
    if (text == "-Infinity")
        return -HUGE_VAL;
    return text.toDouble();
}

// Writes an offset as the server reads it: -12600 seconds gives "-", then 12600 / 3600 = 3 and 210
// % 60 = 30, so "-03:30". The sign is taken first because dividing a negative number would put a
// minus into both parts.
QString offsetText(int seconds)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    seconds = std::abs(seconds);
    return sign + QStringLiteral("%1:%2")
                      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'));
}

// A value as the server reads it: text in the server's input syntax, or bytes.
struct Encoded
{
    QByteArray bytes;
    // When set, execEncoded passes a null pointer and ignores bytes; an empty string is therefore
    // distinct from NULL.
    bool null = false;
    // Only byte arrays are sent raw; everything else is text ending in a zero byte.
    bool binary = false;
    // The type the server would otherwise have to guess from the statement.
    Oid explicitType = 0;
};

// Chooses the wire form by the variant's own type. explicitType is only a proposal: execEncoded
// leaves it out on the first try, except for binary values.
Encoded encode(const QVariant &value)
{
    Encoded out;
    // Covers typed nulls too, such as value() returns for a NULL cell.
    if (!value.isValid() || value.isNull()) {
        out.null = true;
        return out;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        out.bytes = value.toByteArray();
        out.binary = true;
        out.explicitType = ByteaOid;
        break;
    case QMetaType::Bool:
        out.bytes = value.toBool() ? "true" : "false";
        out.explicitType = BoolOid;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        out.bytes = QByteArray::number(value.toInt());
        out.explicitType = Int4Oid;
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Unsigned int travels as int8 because its upper half, up to 4294967295, does not fit
        // int4.
        out.bytes = QByteArray::number(value.toLongLong());
        out.explicitType = Int8Oid;
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out.bytes = QByteArray::number(value.toULongLong());
        // An unsigned 64-bit value can reach 18446744073709551615, twice the range of int8, so
        // numeric is the integer-capable type that holds it.
        out.explicitType = NumericOid;
        break;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // 17 significant digits are enough for any double to be read back as exactly the same
        // value.
        out.bytes = std::isnan(d)   ? QByteArray("NaN")
                    : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                    : QByteArray::number(d, 'g', 17);
        out.explicitType = Float8Oid;
        break;
    }
    case QMetaType::QDate:
        out.bytes = value.toDate().toString(Qt::ISODate).toLatin1();
        out.explicitType = DateOid;
        break;
    case QMetaType::QTime:
        out.bytes = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        out.explicitType = TimeOid;
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // A local time stays without zone: the server's session decides, as
        // for a value typed into the statement.
        if (dt.timeSpec() != Qt::LocalTime) {
            text += offsetText(dt.offsetFromUtc());
            out.explicitType = TimestamptzOid;
        } else {
            out.explicitType = TimestampOid;
        }
        out.bytes = text.toLatin1();
        break;
    }
    default:
        out.bytes = value.toString().toUtf8();
        out.explicitType = TextOid;
        break;
    }
    return out;
}

// Ends a COPY that the statement started: nothing goes to or comes from the
// client here, so the connection is free again for the next statement.
PGresult *finishCopy(PGconn *conn, PGresult *result)
{
    // The status must be read before the result is cleared, as the branches below still need it.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COPY_IN && status != PGRES_COPY_OUT && status != PGRES_COPY_BOTH)
        return result;
    PQclear(result);
    if (status == PGRES_COPY_IN) {
        // Ending with a message makes the server fail the COPY, so the statement reports an error
        // instead of succeeding with no rows loaded.
        PQputCopyEnd(conn, "A kliens felőli COPY itt nem támogatott");
    } else {
        char *buffer = nullptr;
        // The outgoing data has to be read to its end even though it is thrown away; until then
        // the connection accepts no new statement.
        while (PQgetCopyData(conn, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
    // Reads until PQgetResult returns null, which is what frees the connection, and keeps only the
    // last result, the one with the COPY's outcome. The caller owns it.
    PGresult *last = nullptr;
    while (PGresult *next = PQgetResult(conn)) {
        PQclear(last);
        last = next;
    }
    return last;
}

// Sends one statement with its parameters and returns a result the caller must clear. With typed
// false the server infers the parameter types; with typed true it is told them. The arrays point
// into values, which must stay unchanged until the call returns.
PGresult *execEncoded(PGconn *conn, const QByteArray &text, const std::vector<Encoded> &values,
                      bool typed)
{
    const int n = int(values.size());
    std::vector<const char *> pointers(values.size());
    std::vector<int> lengths(values.size());
    std::vector<int> formats(values.size());
    std::vector<Oid> types(values.size());
    for (int i = 0; i < n; ++i) {
        const Encoded &value = values[size_t(i)];
        pointers[size_t(i)] = value.null ? nullptr : value.bytes.constData();
        lengths[size_t(i)] = int(value.bytes.size());
        formats[size_t(i)] = value.binary ? 1 : 0;
        // Type 0 lets the server decide. Binary values always name their type, since raw bytes
        // would be misread if the server inferred, say, an integer.
        types[size_t(i)] = value.binary || typed ? value.explicitType : 0;
    }
    // The final 0 asks for results as text, which value() relies on. PQexecParams accepts only a
    // single statement in text, even without parameters.
    PGresult *result = PQexecParams(conn, text.constData(), n, n ? types.data() : nullptr,
                                    n ? pointers.data() : nullptr, n ? lengths.data() : nullptr,
                                    n ? formats.data() : nullptr, 0);
    return finishCopy(conn, result);
}

} // namespace

namespace DbPg {

// Reads and discards whatever a running statement still has to deliver, including an open COPY. It
// blocks until the server is done, and results not yet fetched are lost. Idle connections and open
// transactions are left as they are.
void settle(PGconn *conn)
{
    if (!conn || PQtransactionStatus(conn) != PQTRANS_ACTIVE)
        return;
    while (PGresult *result = PQgetResult(conn))
        PQclear(finishCopy(conn, result));
}

// Runs one statement and waits for its result. A null result means there was no connection or
// libpq could not make one; otherwise success must be checked with succeeded().
Result exec(PGconn *conn, const QString &sql, const QVariantList &params)
{
    if (!conn)
        return nullptr;
    settle(conn);
    const QByteArray text = sql.toUtf8();
    std::vector<Encoded> values;
    values.reserve(size_t(params.size()));
    for (const QVariant &param : params)
        values.push_back(encode(param));
    // Untyped values take the type their place in the statement gives them
    // (a date column, a LIKE pattern); where the statement gives none, they
    // go again with the type of the value itself.
    Result result(execEncoded(conn, text, values, false));
    // 42P18 means the type of a parameter could not be determined. It arises before the statement
    // runs, so sending it again cannot do the work twice. Inside a transaction the error has
    // already aborted it and a second try would only hide the first message, hence the check for
    // an idle connection.
    if (!values.empty() && sqlState(result.get()) == QLatin1String("42P18") &&
        PQtransactionStatus(conn) == PQTRANS_IDLE)
        result.reset(execEncoded(conn, text, values, true));
    return result;
}

// An empty statement counts as success. COPY states need no case for results from exec, because
// finishCopy has already replaced them with the final outcome.
bool succeeded(const PGresult *result)
{
    if (!result)
        return false;
    switch (PQresultStatus(result)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
    case PGRES_EMPTY_QUERY:
        return true;
    default:
        return false;
    }
}

QString lostConnectionText()
{
    return QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval");
}

// Looks for a message in the result first, then on the connection, and ends with a general
// sentence, so the text is never empty.
QString errorText(PGconn *conn, const PGresult *result)
{
    QString text;
    if (result)
        text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    if (text.isEmpty() && conn)
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Az SQL utasítás végrehajtása nem sikerült");
    // A dropped connection is named first, as the server's own message may not make it plain that
    // later statements will fail too.
    if (conn && PQstatus(conn) == CONNECTION_BAD)
        text = lostConnectionText() + QStringLiteral(": ") + text;
    return text;
}

// Returns a message if a string parameter contains a NUL, else an empty string. Text parameters
// end at the first zero byte, so "a\0b" would arrive as "a". exec does not make this check itself;
// byte arrays are exempt because they travel with their length.
QString textValueError(const QVariantList &params)
{
    for (const QVariant &param : params) {
        if (param.typeId() == QMetaType::QString && param.toString().contains(QChar(0)))
            return QStringLiteral("A PostgreSQL szöveges értéke nem tartalmazhat NUL (0 kódú) "
                                  "karaktert, ezért az érték nem került az adatbázisba; "
                                  "bináris tartalom bytea típusú mezőbe tölthető");
    }
    return {};
}

// For a statement sent as prefix + text, rewrites the server's "LINE n:" excerpt so that it refers
// to text alone, the part the user knows. Messages without such an excerpt are returned unchanged.
QString errorTextFor(PGconn *conn, const PGresult *result, const QString &prefix,
                     const QString &text)
{
    const QString full = errorText(conn, result);
    QStringList lines = full.split(QLatin1Char('\n'));
    qsizetype at = 0;
    while (at < lines.size() && !lines.at(at).startsWith(QLatin1String("LINE ")))
        ++at;
    if (at == lines.size())
        return full;
    // The server's line and the caret under it.
    lines.remove(at, qMin<qsizetype>(2, lines.size() - at));
    const char *field = result ? PQresultErrorField(result, PG_DIAG_STATEMENT_POSITION) : nullptr;
    // The server counts from 1 over the whole statement. With the prefix "EXPLAIN " (8 characters)
    // and the text "SELECT x", an error at x is reported as 16, and 16 - 1 - 8 = 7 is its index in
    // text. A negative result lies in the prefix or means no position was given; the excerpt is
    // then dropped without a replacement.
    const qsizetype position = field ? QByteArray(field).toLongLong() - 1 - prefix.size() : -1;
    if (position >= 0 && position <= text.size()) {
        // lastIndexOf counts a negative start from the end.
        const qsizetype start =
            position > 0 ? text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1 : 0;
        qsizetype end = text.indexOf(QLatin1Char('\n'), position);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        // With CRLF line ends the search for the newline leaves the carriage return on the line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString head =
            QStringLiteral("LINE %1: ").arg(text.left(start).count(QLatin1Char('\n')) + 1);
        lines.insert(at, head + line);
        // The caret is moved right by the width of the "LINE n: " head plus the column within the
        // line: in the example above 8 + 7 = 15 spaces, which puts it under x.
        lines.insert(at + 1,
                     QString(head.size() + position - start, QLatin1Char(' ')) + QLatin1Char('^'));
    }
    return lines.join(QLatin1Char('\n'));
}

// The five-character SQLSTATE, or an empty string when there is no result or it carries no error.
QString sqlState(const PGresult *result)
{
    if (!result)
        return {};
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state ? QString::fromLatin1(state) : QString();
}

// Picks out errors that can depend on the session a statement runs in: unsupported features (the
// whole 0A class), a read-only transaction, unknown tables, functions, objects or schemas, and
// missing privileges. An empty state gives false.
bool belongsOnSession(const QString &state)
{
    return state.startsWith(QLatin1String("0A")) || state == QLatin1String("25006") ||
           state == QLatin1String("42P01") || state == QLatin1String("42883") ||
           state == QLatin1String("42704") || state == QLatin1String("3F000") ||
           state == QLatin1String("42501");
}

// -1 means the command reports no count, which differs from 0, a command that ran and touched no
// row.
qint64 rowsAffected(const PGresult *result)
{
    if (!result)
        return -1;
    const char *tuples = PQcmdTuples(const_cast<PGresult *>(result));
    if (!tuples || !*tuples)
        return -1;
    return std::strtoll(tuples, nullptr, 10);
}

// Describes the columns in Qt SQL's terms using only the result, without a query. Numeric is
// announced as double here, although value() delivers it as text.
QSqlRecord record(const PGresult *result)
{
    QSqlRecord out;
    if (!result)
        return out;
    const int columns = PQnfields(result);
    for (int c = 0; c < columns; ++c) {
        const Oid type = PQftype(result, c);
        QSqlField field(QString::fromUtf8(PQfname(result, c)),
                        type == NumericOid ? QMetaType::fromType<double>() : metaTypeFor(type));
        const int mod = PQfmod(result, c);
        // The modifier of varchar(20) is 24, as it includes 4 extra; -1 means no length was
        // declared.
        if ((type == VarcharOid || type == BpcharOid) && mod >= 4)
            field.setLength(mod - 4);
        if (type == NumericOid && mod >= 4) {
            // The modifier packs precision and scale into two 16-bit halves, plus 4. For
            // numeric(10,2) it is 10 * 65536 + 2 + 4 = 655366, which unpacks to length 10 and
            // precision 2.
            field.setLength(((mod - 4) >> 16) & 0xffff);
            field.setPrecision((mod - 4) & 0xffff);
        }
        out.append(field);
    }
    return out;
}

// Like record(), but in the program's own field type, and able to describe the database's own
// types. That may run a query on conn, so any results still pending there would be discarded by
// exec.
QList<DbField> fields(PGconn *conn, const PGresult *result)
{
    QList<DbField> out;
    if (!result)
        return out;
    const int columns = PQnfields(result);
    // Types of the database itself (domains, enums, arrays) come from its catalog.
    QHash<Oid, QPair<QString, QString>> catalog;
    QStringList unknown;
    for (int c = 0; c < columns; ++c)
        if (!builtin(PQftype(result, c)))
            unknown << QString::number(PQftype(result, c));
    // In a failed transaction the server refuses every query, so the lookup is skipped; such
    // columns then get an empty type name and category, as they do when the lookup fails.
    if (!unknown.isEmpty() && conn && PQtransactionStatus(conn) != PQTRANS_INERROR) {
        const Result types =
            exec(conn,
                 QStringLiteral("SELECT t.oid, CASE WHEN t.typtype = 'd' THEN bt.typname ELSE "
                                "t.typname END, CASE WHEN t.typtype = 'd' THEN bt.typcategory ELSE "
                                "t.typcategory END FROM pg_catalog.pg_type t LEFT JOIN "
                                "pg_catalog.pg_type bt ON bt.oid = t.typbasetype "
                                "WHERE t.oid = ANY ($1::pg_catalog.oid[])"),
                 {QVariant(QString(QLatin1Char('{') + unknown.join(QLatin1Char(',')) +
                                   QLatin1Char('}')))});
        if (PQresultStatus(types.get()) == PGRES_TUPLES_OK)
            for (int r = 0; r < PQntuples(types.get()); ++r)
                catalog.insert(Oid(std::strtoul(PQgetvalue(types.get(), r, 0), nullptr, 10)),
                               {QString::fromUtf8(PQgetvalue(types.get(), r, 1)),
                                QString::fromUtf8(PQgetvalue(types.get(), r, 2))});
    }
    for (int c = 0; c < columns; ++c) {
        const Oid type = PQftype(result, c);
        QString name;
        QString category;
        if (const BuiltinType *known = builtin(type)) {
            name = QString::fromLatin1(known->name);
            category = QString::fromLatin1(known->category);
        } else {
            const auto entry = catalog.value(type);
            name = entry.first;
            category = entry.second;
        }
        DbField field = DbTypes::fieldFromPostgresType(name, category, PQfmod(result, c));
        field.name = QString::fromUtf8(PQfname(result, c));
        out << field;
    }
    return out;
}

// Converts one cell. The row and column must lie within the result. Values are copied, so they
// stay valid after the result is cleared.
QVariant value(const PGresult *result, int row, int column)
{
    const Oid type = PQftype(result, column);
    // PQgetvalue gives an empty string for NULL as well, so this test has to come before any
    // parsing.
    if (PQgetisnull(result, row, column))
        return QVariant(metaTypeFor(type));
    const char *p = PQgetvalue(result, row, column);
    const int len = PQgetlength(result, row, column);
    switch (type) {
    case BoolOid:
        return p[0] == 't';
    case Int2Oid:
    case Int4Oid:
        return int(std::strtol(p, nullptr, 10));
    case Int8Oid:
    case OidOid:
        return qlonglong(std::strtoll(p, nullptr, 10));
    case Float4Oid:
    case Float8Oid:
        return floatValue(p, len);
    case ByteaOid: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &size);
        // The unescaped bytes are libpq's memory: they are copied by length, since they may
        // contain zeros, and then released with PQfreemem.
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    case DateOid: {
        const QDate date = parseDate(p, len);
        // The length check keeps dates with more than the plain ten characters as text:
        // "0044-03-15 BC" has 13 and would otherwise lose its era.
        return date.isValid() && len == 10 ? QVariant(date) : QVariant(QString::fromUtf8(p, len));
    }
    case TimeOid:
    case TimetzOid: {
        int used = 0;
        const QTime time = parseTime(p, len, &used);
        return time.isValid() ? QVariant(time) : QVariant(QString::fromUtf8(p, len));
    }
    case TimestampOid:
        return timestampValue(p, len, false);
    case TimestamptzOid:
        return timestampValue(p, len, true);
    case NumericOid:
        return QString::fromLatin1(p, len);
    default:
        return QString::fromUtf8(p, len);
    }
}

// Adds the cells row by row after those already present, so with 3 columns the cell at row 2,
// column 1 (from 0) lands 2 * 3 + 1 = 7 places after the old end. Batches can be appended in turn
// if their columns match.
void appendRows(const PGresult *result, std::vector<QVariant> &cells)
{
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    cells.reserve(cells.size() + size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.push_back(value(result, r, c));
}

// Collects the settings an open connection uses, so that another can be opened like it. Keys and
// values are parallel lists matched by index. A null connection gives empty lists, which connect()
// reports as a database that is not open.
ConnectParams connectParams(PGconn *conn)
{
    ConnectParams out;
    if (!conn)
        return out;
    bool optionsSeen = false;
    PQconninfoOption *options = PQconninfo(conn);
    for (PQconninfoOption *option = options; option && option->keyword; ++option) {
        // Unset options are left to libpq's defaults. client_encoding is skipped because it is
        // added below with a fixed value.
        if (!option->val || !*option->val || qstrcmp(option->keyword, "client_encoding") == 0)
            continue;
        out.keys.emplace_back(option->keyword);
        out.values.emplace_back(option->val);
        if (qstrcmp(option->keyword, "options") == 0) {
            // The connection's own options are kept; the date style goes last because a later -c
            // overrides an earlier one for the same setting.
            out.values.back() += " -c DateStyle=ISO,YMD";
            optionsSeen = true;
        }
    }
    PQconninfoFree(options);
    // Values are read back in the forms this file parses, whatever the
    // server's defaults are.
    out.keys.emplace_back("client_encoding");
    out.values.emplace_back("UTF8");
    if (!optionsSeen) {
        out.keys.emplace_back("options");
        out.values.emplace_back("-c DateStyle=ISO,YMD");
    }
    return out;
}

// Opens a connection and waits for it. On failure it returns null and writes the reason to error,
// which may be null; on success error is not touched.
Connection connect(const ConnectParams &params, QString *error)
{
    if (params.keys.empty()) {
        if (error)
            *error = QStringLiteral("Az adatbázis nincs megnyitva");
        return nullptr;
    }
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (size_t i = 0; i < params.keys.size(); ++i) {
        keys.push_back(params.keys[i].constData());
        values.push_back(params.values[i].constData());
    }
    // libpq finds the end of both lists by a null key.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Connection out(PQconnectdbParams(keys.data(), values.data(), 0));
    if (!out || PQstatus(out.get()) != CONNECTION_OK) {
        // The message belongs to the failed connection, so it is copied before out is destroyed.
        // libpq returns no connection object at all only when memory runs out.
        if (error)
            *error = out ? QString::fromUtf8(PQerrorMessage(out.get())).trimmed()
                         : QStringLiteral("Elfogyott a memória");
        return nullptr;
    }
    return out;
}

// Opens a separate session with the same settings. It does not share the first one's transaction,
// temporary tables or later SET commands.
Connection connectLike(PGconn *conn, QString *error)
{
    return connect(connectParams(conn), error);
}

} // namespace DbPg
