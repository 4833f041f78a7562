#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlField;

// Field types of the database layer. The numbers are the class library's field
// type codes, which the database windows show, store and compare by number.
enum class DbFieldType : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    ParadoxOle = 19,
    DBaseOle = 20,
    TypedBinary = 21,
    Cursor = 22,
    FixedChar = 23,
    WideString = 24,
    LargeInt = 25,
    ADT = 26,
    Array = 27,
    Reference = 28,
    DataSet = 29,
    OraBlob = 30,
    OraClob = 31,
};

// The value class of a field type, as table export and the table information
// dialog group them.
enum class DbValueClass : int {
    String = 0,
    Number = 1,
    Boolean = 2,
    Other = 3,
    Failed = 4,
    DateTime = 5,
    LargeObject = 6,
};

// One column of a table, a view or a result.
struct DbField
{
    QString name;
    DbFieldType type = DbFieldType::Unknown;
    // Declared length of character and byte types; decimal places of BCD; 0 otherwise.
    int size = 0;
    // Total digits of BCD and numeric types; 0 when not declared.
    int precision = 0;
    // Bytes the value takes in a record buffer of the class library (a string
    // of 30 characters takes 31, an integer 4).
    int dataSize = 0;
    bool required = false;
    // The type as the server declares it ("varchar(30)", "INTEGER").
    QString nativeType;
    QString defaultValue;
    QString comment;

    // The column list entry: name, "|", type name, "|", data size minus 1
    // ("NAME|String|30"), with no size for a column without one of its own
    // ("NOTE|Memo|"); unknownName stands where the type has no name.
    QString listItem(const QString &unknownName) const;
};

// One index of a table.
struct DbIndex
{
    QString name;
    // Column names in key order; an expression key is written as its expression.
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool expression = false;
    bool caseInsensitive = false;

    // "" without options, else " (" + the set options joined by "," + ")", in
    // the order Primary, Unique, Desc, Expression, Case insens.
    QString optionsText() const;
};

// One parameter of a stored procedure or function.
struct DbProcParam
{
    enum Direction { Unknown, Input, Output, InputOutput, Result };
    QString name;
    Direction direction = Unknown;
    DbFieldType type = DbFieldType::Unknown;
    QString nativeType;
};

namespace DbTypes {

// Type names of the column lists and the table information page ("BLOB",
// "FmtMemo"); empty for Unknown and for codes outside 1 to 29, where the
// windows show their own "unknown" text.
QString columnTypeName(DbFieldType type);
// The type name and value class that table export uses ("Blob",
// "FormatMemo", "Unknown", "Failed" above 31).
DbValueClass fieldTypeInfo(DbFieldType type, QString *typeName);
// Type names of the stored procedure parameter list (codes 0 to 29); empty
// above 29.
QString parameterTypeName(DbFieldType type);
// Whether the table information dialog shows a length for the type.
bool hasLength(DbFieldType type);
// The record buffer size the class library gives a field of the type.
int dataSizeFor(DbFieldType type, int size);

// The field type of a result column as the Qt driver describes it.
DbField fieldFromSqlField(const QSqlField &field);
// Type of a column declared in SQLite ("VARCHAR(30)", "NUMERIC(10,2)",
// "INTEGER"); size and precision come from the declaration.
DbField fieldFromSqliteType(const QString &declaredType);
// Type of a PostgreSQL column from its catalog type name (pg_type.typname),
// type category and type modifier.
DbField fieldFromPostgresType(const QString &typeName, const QString &category, int typmod);

} // namespace DbTypes
