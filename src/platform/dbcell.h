#pragma once

#include "dbrowsource.h"
#include "dbtypes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <string>
#include <string_view>
#include <vector>

// One value of a result row, read without a QVariant: a number, a date or
// time by its parts, or a run of UTF-8 text or raw bytes that stays where the
// reader keeps it until the next row. Writers that go through millions of
// values (the exports, the synchronisation) read them so, without an
// allocation per value.
//
// The kinds are those of the values DbCursor hands out: Text is what comes as
// a QString, Bytes a QByteArray, and Other any further type a driver gives,
// kept as its text.
struct DbCell
{
    enum class Kind : quint8 {
        Null,
        Int,
        UInt,
        Double,
        Bool,
        Text,
        Bytes,
        Date,
        Time,
        DateTime,
        Other
    };

    Kind kind = Kind::Null;
    // Bool: the value; Other: what QVariant::toBool() gives.
    bool truth = false;
    // Other: whether the value converts to an int (otherInt).
    bool hasInt = false;
    int otherInt = 0;
    qint64 integer = 0;
    quint64 unsignedInteger = 0;
    double real = 0;
    // Text and Other: UTF-8; Bytes: the bytes.
    std::string_view text;
    // Date and DateTime: the date; Time and DateTime: milliseconds since midnight.
    int year = 0;
    int month = 0;
    int day = 0;
    int msecs = 0;

    bool isNull() const { return kind == Kind::Null; }
    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(msecs); }
    // What QVariant::toBool() gives for the same value.
    bool toBool() const;
    // The value as QVariant::toString() writes it, in UTF-8.
    void appendVariantText(std::string &out) const;
    // The value as a QVariant of the kind DbCursor would have handed out.
    QVariant toVariant() const;

    // value as a cell; text that has to be made (a QString's UTF-8) goes
    // into scratch, which must outlive the cell and keep still while it is
    // used.
    static DbCell fromVariant(const QVariant &value, std::string &scratch);
    // Text that QVariant::toBool() reads as false ("", "0", "false").
    static bool textTruth(std::string_view text);
};

// Appends text to out in UTF-8 (a lone surrogate as U+FFFD).
void appendUtf8(std::string &out, QStringView text);

// Rows of a result handed out as cells, one row at a time.
class DbCellSource
{
public:
    virtual ~DbCellSource() = default;
    // The result's columns with their field types.
    virtual QList<DbField> fields() const = 0;
    // Steps to the next row; false at the end or on an error (errorString()).
    virtual bool next() = 0;
    // The current row's cells, one per field, valid until the next next().
    virtual const DbCell *row() const = 0;
    virtual QString errorString() const = 0;
};

// The cells of a row source that hands out QVariants (a cursor, a window's
// result): read in blocks, each row turned into cells as it is reached.
class DbVariantCells : public DbCellSource
{
public:
    explicit DbVariantCells(DbRowSource &rows);
    QList<DbField> fields() const override { return m_fields; }
    bool next() override;
    const DbCell *row() const override { return m_row.data(); }
    QString errorString() const override { return m_error; }

private:
    DbRowSource &m_rows;
    QList<DbField> m_fields;
    int m_width = 0;
    std::vector<QVariant> m_block;
    qint64 m_blockRows = 0;
    qint64 m_next = 0;
    std::vector<DbCell> m_row;
    std::vector<std::string> m_scratch;
    QString m_error;
};
