/*
 * Translates column types between the database side and DbFieldType, and derives the sizes and
 * names shown for them. Three functions build a DbField, from a Qt field, from a type declared in
 * SQLite or from a PostgreSQL type name with its modifier, and all go through makeField(), which
 * fills dataSize by dataSizeFor(). DbField::listItem() later turns that size back into text. The
 * name functions index two tables by the numeric value of DbFieldType, so the order of the tables
 * and the enum's values must change together.
 */
#include "dbtypes.h"

#include <QRegularExpression>
#include <QSqlField>

namespace {

// Indexed by the type's code, 0 to 29. Code 0 has no name here, which is why columnTypeName()
// starts at 1.
const char *const columnTypeNames[] = {
    nullptr,      "String",     "SmallInt", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "BLOB",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOLE", "DBaseOLE", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "LargeInt",   "ADT",      "Array",       "Reference", "Dataset"};

// Indexed by the type's code, 0 to 31: two entries more than the table above, a name for code 0,
// and some other spellings, such as "Blob" for "BLOB" and "FormatMemo" for "FmtMemo".
const char *const infoTypeNames[] = {
    "Unknown",     "String",  "SmallInt",    "Integer",    "Word",       "Boolean",    "Float",
    "Currency",    "BCD",     "Date",        "Time",       "DateTime",   "Bytes",      "VarBytes",
    "AutoInc",     "Blob",    "Memo",        "Graphic",    "FormatMemo", "ParadoxOLE", "DBaseOLE",
    "TypedBinary", "Cursor",  "FixedChar",   "WideString", "LargeInt",   "ADT",        "Array",
    "Reference",   "Dataset", "Oracle Blob", "Oracle Clob"};

// Sets the type and its sizes only. Name, required flag and native type are left to the caller,
// who must set them afterwards, because assigning the result replaces the whole field.
DbField makeField(DbFieldType type, int size = 0, int precision = 0)
{
    DbField field;
    field.type = type;
    field.size = size;
    field.precision = precision;
    field.dataSize = DbTypes::dataSizeFor(type, size);
    return field;
}

} // namespace

// Gives "name|type|size", where the size is dataSize less one: a String of 20 has dataSize 21 and
// shows 20, while an Integer, with dataSize 4, shows 3. unknownName stands in for types that
// columnTypeName() has no name for.
QString DbField::listItem(const QString &unknownName) const
{
    QString typeName = DbTypes::columnTypeName(type);
    if (typeName.isEmpty())
        typeName = unknownName;
    // A column without a size of its own (a text or a BLOB) shows none, not -1.
    return name + QLatin1Char('|') + typeName + QLatin1Char('|') +
           (dataSize > 0 ? QString::number(dataSize - 1) : QString());
}

// The text starts with a blank so that it can follow an index name directly: a primary, unique
// index gives " (Primary,Unique)", one without options an empty string.
QString DbIndex::optionsText() const
{
    QStringList options;
    if (primary)
        options << QStringLiteral("Primary");
    if (unique)
        options << QStringLiteral("Unique");
    if (descending)
        options << QStringLiteral("Desc");
    if (expression)
        options << QStringLiteral("Expression");
    if (caseInsensitive)
        options << QStringLiteral("Case insens.");
    if (options.isEmpty())
        return {};
    return QStringLiteral(" (") + options.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace DbTypes {

QString columnTypeName(DbFieldType type)
{
    const int code = int(type);
    if (code < 1 || code > 29)
        return {};
    return QString::fromLatin1(columnTypeNames[code]);
}

// typeName may be null when only the class is wanted. A code outside 0 to 31 gives "Failed" both
// as name and as class, and the table is not read.
DbValueClass fieldTypeInfo(DbFieldType type, QString *typeName)
{
    const int code = int(type);
    if (code < 0 || code > 31) {
        if (typeName)
            *typeName = QStringLiteral("Failed");
        return DbValueClass::Failed;
    }
    if (typeName)
        *typeName = QString::fromLatin1(infoTypeNames[code]);
    switch (type) {
    case DbFieldType::String:
    case DbFieldType::FixedChar:
        return DbValueClass::String;
    case DbFieldType::SmallInt:
    case DbFieldType::Integer:
    case DbFieldType::Word:
    case DbFieldType::Float:
    case DbFieldType::Currency:
    case DbFieldType::AutoInc:
    case DbFieldType::LargeInt:
        return DbValueClass::Number;
    case DbFieldType::Boolean:
        return DbValueClass::Boolean;
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
        return DbValueClass::DateTime;
    case DbFieldType::Blob:
    case DbFieldType::Memo:
    case DbFieldType::Graphic:
    case DbFieldType::FmtMemo:
    case DbFieldType::WideString:
    case DbFieldType::OraBlob:
    case DbFieldType::OraClob:
        return DbValueClass::LargeObject;
    // BCD ends up here and not among the numbers, together with Unknown, the byte types, Cursor
    // and the structured types.
    default:
        return DbValueClass::Other;
    }
}

// Shares the names of fieldTypeInfo() but stops at 29: codes 30 and 31 give an empty string here,
// though they have a name there. Code 0 gives "Unknown".
QString parameterTypeName(DbFieldType type)
{
    const int code = int(type);
    if (code < 0 || code > 29)
        return {};
    return QString::fromLatin1(infoTypeNames[code]);
}

bool hasLength(DbFieldType type)
{
    switch (type) {
    case DbFieldType::Unknown:
    case DbFieldType::String:
    case DbFieldType::BCD:
    case DbFieldType::Bytes:
    case DbFieldType::VarBytes:
    case DbFieldType::TypedBinary:
    case DbFieldType::Cursor:
    case DbFieldType::FixedChar:
    case DbFieldType::WideString:
    case DbFieldType::ADT:
    case DbFieldType::Array:
    case DbFieldType::Reference:
        return true;
    default:
        // Codes outside 0 to 29 count as having a length; the known types not listed above do not.
        return int(type) < 0 || int(type) > 29;
    }
}

// Turns a declared size into the size of the value's buffer. String 20 gives 21, WideString 10
// gives 22 and VarBytes 10 gives 12; types of fixed width ignore the size. The 0 for everything
// else, such as Memo and Blob, makes listItem() leave the size blank.
int dataSizeFor(DbFieldType type, int size)
{
    switch (type) {
    case DbFieldType::String:
    case DbFieldType::FixedChar:
        return size + 1;
    case DbFieldType::WideString:
        return (size + 1) * 2;
    case DbFieldType::SmallInt:
    case DbFieldType::Word:
    case DbFieldType::Boolean:
        return 2;
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
    case DbFieldType::Date:
    case DbFieldType::Time:
        return 4;
    case DbFieldType::Float:
    case DbFieldType::Currency:
    case DbFieldType::DateTime:
    case DbFieldType::LargeInt:
        return 8;
    case DbFieldType::BCD:
        return 34;
    case DbFieldType::Bytes:
        return size;
    case DbFieldType::VarBytes:
        return size + 2;
    default:
        return 0;
    }
}

DbField fieldFromSqlField(const QSqlField &sqlField)
{
    DbField field;
    // A driver that does not know the length reports a value below zero; both that and zero become
    // 0, which the text case below reads as no limit.
    const int length = sqlField.length() > 0 ? int(sqlField.length()) : 0;
    switch (sqlField.metaType().id()) {
    case QMetaType::Bool:
        field = makeField(DbFieldType::Boolean);
        break;
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        field = makeField(DbFieldType::SmallInt);
        break;
    case QMetaType::UShort:
        field = makeField(DbFieldType::Word);
        break;
    case QMetaType::Int:
        field = makeField(DbFieldType::Integer);
        break;
    // Unsigned 32-bit values can exceed a signed Integer, and long is 64 bits wide on some
    // platforms, so these all take the 64-bit type.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        field = makeField(DbFieldType::LargeInt);
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        field = makeField(DbFieldType::Float);
        break;
    case QMetaType::QString:
        // Text with a known length becomes a String of that size, text without one a Memo.
        field = length > 0 ? makeField(DbFieldType::String, length) : makeField(DbFieldType::Memo);
        break;
    case QMetaType::QDate:
        field = makeField(DbFieldType::Date);
        break;
    case QMetaType::QTime:
        field = makeField(DbFieldType::Time);
        break;
    case QMetaType::QDateTime:
        field = makeField(DbFieldType::DateTime);
        break;
    case QMetaType::QByteArray:
        field = makeField(DbFieldType::Blob);
        break;
    default:
        field = makeField(DbFieldType::Unknown);
        break;
    }
    // Set after the switch, since each case assigns a whole new field and would wipe them.
    field.name = sqlField.name();
    field.required = sqlField.requiredStatus() == QSqlField::Required;
    return field;
}

// Reads the declaration as a base name with up to two numbers. "decimal(10, 2)" gives base
// DECIMAL, first 10 and second 2, and so a BCD with precision 10 and size 2.
DbField fieldFromSqliteType(const QString &declaredType)
{
    // Text after the closing bracket makes the match fail. "INT(10) UNSIGNED" is then taken whole
    // as the base and its length is dropped; it still becomes an Integer through the search for
    // INT further down.
    static const QRegularExpression declaration(QStringLiteral(
        "^\\s*([^(]*?)\\s*(?:\\(\\s*([+-]?\\d+)\\s*(?:,\\s*([+-]?\\d+)\\s*)?\\))?\\s*$"));
    const QString upper = declaredType.toUpper();
    const QRegularExpressionMatch m = declaration.match(upper);
    // simplified() reduces inner runs of blanks to one, so "double   precision" still equals the
    // listed name.
    const QString base = m.hasMatch() ? m.captured(1).simplified() : upper.simplified();
    // Kept apart from the number itself, because a missing length chooses another type:
    // VARCHAR(30) is a String of 30, plain VARCHAR a Memo, and plain CHAR one character.
    const bool hasLength = m.hasMatch() && !m.captured(2).isEmpty();
    const int first = hasLength ? m.captured(2).toInt() : 0;
    const int second = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 0;

    // Compares the whole base name, which is already in upper case, so the lists below must be
    // written in upper case too.
    auto in = [&base](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (base == QLatin1String(name))
                return true;
        return false;
    };

    // Exact names are tried first and parts of names after them. The order matters: BIGINT also
    // contains INT and would become an Integer if the partial tests came first. Among those INT
    // leads, so an unlisted name such as POINT gives an Integer.
    DbField field;
    if (base.isEmpty())
        field = makeField(DbFieldType::Unknown);
    else if (in({"TINYINT", "SMALLINT", "INT2"}))
        field = makeField(DbFieldType::SmallInt);
    else if (in({"BIGINT", "INT8", "UNSIGNED BIG INT"}))
        field = makeField(DbFieldType::LargeInt);
    else if (in({"INT", "INTEGER", "MEDIUMINT", "INT4"}))
        field = makeField(DbFieldType::Integer);
    else if (in({"BOOL", "BOOLEAN", "LOGICAL"}))
        field = makeField(DbFieldType::Boolean);
    else if (in({"VARCHAR", "NVARCHAR", "VARCHAR2", "NVARCHAR2", "VARYING CHARACTER",
                 "CHARACTER VARYING", "NATIVE CHARACTER VARYING", "STRING"}))
        field = hasLength ? makeField(DbFieldType::String, first) : makeField(DbFieldType::Memo);
    else if (in({"CHAR", "CHARACTER", "NCHAR", "NATIVE CHARACTER"}))
        field = makeField(DbFieldType::FixedChar, hasLength ? first : 1);
    else if (in({"TEXT", "CLOB", "MEMO", "NTEXT", "LONGTEXT", "MEDIUMTEXT", "TINYTEXT"}))
        field = makeField(DbFieldType::Memo);
    else if (in({"BLOB", "LONGBLOB", "MEDIUMBLOB", "BYTEA"}))
        field = makeField(DbFieldType::Blob);
    else if (in({"GRAPHIC", "IMAGE"}))
        field = makeField(DbFieldType::Graphic);
    else if (in({"BINARY"}))
        field = makeField(DbFieldType::Bytes, first);
    else if (in({"VARBINARY"}))
        field = makeField(DbFieldType::VarBytes, first);
    else if (in({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "FLOAT4", "FLOAT8"}))
        field = makeField(DbFieldType::Float);
    else if (in({"NUMERIC", "DECIMAL", "NUMBER"}))
        field = makeField(DbFieldType::BCD, second, first);
    else if (in({"MONEY", "CURRENCY"}))
        field = makeField(DbFieldType::Currency);
    else if (in({"DATE"}))
        field = makeField(DbFieldType::Date);
    else if (in({"TIME"}))
        field = makeField(DbFieldType::Time);
    else if (in({"DATETIME", "TIMESTAMP"}))
        field = makeField(DbFieldType::DateTime);
    // SQLite's own affinity rules decide the names it does not know.
    else if (base.contains(QLatin1String("INT")))
        field = makeField(DbFieldType::Integer);
    else if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) ||
             base.contains(QLatin1String("TEXT")))
        field = hasLength ? makeField(DbFieldType::String, first) : makeField(DbFieldType::Memo);
    else if (base.contains(QLatin1String("BLOB")))
        field = makeField(DbFieldType::Blob);
    else if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) ||
             base.contains(QLatin1String("DOUB")))
        field = makeField(DbFieldType::Float);
    else
        field = makeField(DbFieldType::Unknown);
    // Keeps the declaration as written, with its case and length, for a reader who needs more than
    // the mapped type.
    field.nativeType = declaredType.trimmed();
    return field;
}

// Type names are compared exactly, in the lower case of PostgreSQL's catalog. The category letter
// is used only when no name fits: "_int4" with category A becomes an Array, and an enum, category
// E, a String of 63. For varchar and bpchar the modifier is the length plus 4, so varchar(20)
// arrives as 24, and a value below 4 means no declared length; bit and varbit carry their length
// without the 4.
DbField fieldFromPostgresType(const QString &typeName, const QString &category, int typmod)
{
    auto is = [&typeName](const char *name) { return typeName == QLatin1String(name); };
    DbField field;
    if (is("int2"))
        field = makeField(DbFieldType::SmallInt);
    else if (is("int4"))
        field = makeField(DbFieldType::Integer);
    else if (is("int8") || is("oid") || is("xid") || is("cid"))
        field = makeField(DbFieldType::LargeInt);
    else if (is("float4") || is("float8"))
        field = makeField(DbFieldType::Float);
    else if (is("numeric")) {
        // The modifier of numeric holds the precision in the upper 16 bits and the scale in the
        // lower ones, plus 4. numeric(10,2) arrives as 655366; less 4 that is 655362, or 10 *
        // 65536 + 2. Without a modifier both numbers stay 0.
        const int precision = typmod >= 4 ? ((typmod - 4) >> 16) & 0xffff : 0;
        const int scale = typmod >= 4 ? (typmod - 4) & 0xffff : 0;
        field = makeField(DbFieldType::BCD, scale, precision);
    } else if (is("money"))
        field = makeField(DbFieldType::Currency);
    else if (is("bool"))
        field = makeField(DbFieldType::Boolean);
    else if (is("varchar"))
        field =
            typmod >= 4 ? makeField(DbFieldType::String, typmod - 4) : makeField(DbFieldType::Memo);
    else if (is("bpchar"))
        field = typmod >= 4 ? makeField(DbFieldType::FixedChar, typmod - 4)
                            : makeField(DbFieldType::Memo);
    else if (is("char"))
        field = makeField(DbFieldType::FixedChar, 1);
    else if (is("name"))
        field = makeField(DbFieldType::String, 63);
    else if (is("text") || is("json") || is("jsonb") || is("xml") || is("citext"))
        field = makeField(DbFieldType::Memo);
    else if (is("bytea"))
        field = makeField(DbFieldType::Blob);
    else if (is("date"))
        field = makeField(DbFieldType::Date);
    else if (is("time") || is("timetz"))
        field = makeField(DbFieldType::Time);
    else if (is("timestamp") || is("timestamptz"))
        field = makeField(DbFieldType::DateTime);
    else if (is("uuid"))
        field = makeField(DbFieldType::String, 36);
    else if (is("inet") || is("cidr"))
        field = makeField(DbFieldType::String, 43);
    else if (is("macaddr"))
        field = makeField(DbFieldType::String, 17);
    else if (is("macaddr8"))
        field = makeField(DbFieldType::String, 23);
    else if (is("interval"))
        field = makeField(DbFieldType::String, 64);
    else if (is("bit") || is("varbit"))
        field = typmod > 0 ? makeField(DbFieldType::String, typmod) : makeField(DbFieldType::Memo);
    else if (is("refcursor"))
        field = makeField(DbFieldType::Cursor);
    else if (category == QLatin1String("A"))
        field = makeField(DbFieldType::Array);
    else if (category == QLatin1String("C"))
        field = makeField(DbFieldType::ADT);
    else if (category == QLatin1String("E"))
        field = makeField(DbFieldType::String, 63);
    else if (category == QLatin1String("S"))
        field = makeField(DbFieldType::Memo);
    else
        field = makeField(DbFieldType::Unknown);
    // Like the name in fieldFromSqlField(), this has to follow the chain, as every branch replaces
    // the field.
    field.nativeType = typeName;
    return field;
}

} // namespace DbTypes
