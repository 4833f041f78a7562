#pragma once

#include <QDate>
#include <QTime>

#include <libpq-fe.h>

#include <climits>

// Type OIDs that are the same on every server.
namespace DbPgOid {

enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    JsonOid = 114,
    XmlOid = 142,
    CidrOid = 650,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    MoneyOid = 790,
    MacaddrOid = 829,
    InetOid = 869,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    IntervalOid = 1186,
    TimetzOid = 1266,
    BitOid = 1560,
    VarbitOid = 1562,
    NumericOid = 1700,
    RefcursorOid = 1790,
    UuidOid = 2950,
    JsonbOid = 3802,
};

} // namespace DbPgOid

// PostgreSQL's text forms of dates and times (DateStyle ISO), read the same
// way wherever the layer reads them: a result's values and a COPY stream.
namespace DbPgText {

inline int digits(const char *p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD"; an invalid date for anything else (BC dates, infinity).
inline QDate parseDate(const char *p, int len)
{
    if (len < 10 || p[4] != '-' || p[7] != '-')
        return {};
    return QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
}

// "HH:MM:SS[.ffffff]"; *used tells how many characters it took.
inline QTime parseTime(const char *p, int len, int *used)
{
    if (len < 8 || p[2] != ':' || p[5] != ':')
        return {};
    int pos = 8;
    int ms = 0;
    if (pos < len && p[pos] == '.') {
        ++pos;
        int scale = 100;
        while (pos < len && p[pos] >= '0' && p[pos] <= '9') {
            ms += (p[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
    }
    *used = pos;
    return QTime(digits(p, 2), digits(p + 3, 2), digits(p + 6, 2), ms);
}

// "+HH[:MM[:SS]]" or "-...": seconds east of UTC, or INT_MIN.
inline int parseOffset(const char *p, int len)
{
    if (len < 3 || (p[0] != '+' && p[0] != '-'))
        return INT_MIN;
    int seconds = digits(p + 1, 2) * 3600;
    if (len >= 6 && p[3] == ':')
        seconds += digits(p + 4, 2) * 60;
    if (len >= 9 && p[6] == ':')
        seconds += digits(p + 7, 2);
    return p[0] == '-' ? -seconds : seconds;
}

} // namespace DbPgText
