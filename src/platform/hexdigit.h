#pragma once

#include <QChar>

// The value of one hexadecimal digit, either case; -1 for any other byte.
inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline int HexDigit(QChar c)
{
    return c.unicode() < 0x80 ? HexDigit(char(c.unicode())) : -1;
}
