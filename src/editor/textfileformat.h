#pragma once

#include <QByteArray>
#include <QString>

// How a plain-text document lay on disc, so that saving writes it back the
// same way: UTF-8 when the bytes were valid UTF-8, otherwise windows-1250;
// the UTF-8 byte order mark and CR LF line ends are kept as found. New
// documents are UTF-8 with LF line ends.
struct TextFileFormat
{
    enum Encoding { Utf8, Win1250 };
    Encoding encoding = Utf8;
    bool byteOrderMark = false;
    bool crlf = false;

    bool operator==(const TextFileFormat &) const = default;
};

struct DecodedTextFile
{
    QString text; // lines end with "\n"
    TextFileFormat format;
};

DecodedTextFile DecodeTextFile(const QByteArray &bytes);

// The bytes of text (lines ended by "\n") in *format. A text that holds
// characters windows-1250 has no byte for is written as UTF-8 instead, and
// *format says so, so that nothing typed is lost.
QByteArray EncodeTextFile(const QString &text, TextFileFormat *format);
