#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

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

// keepGoing, when given, is asked now and then; once it says no, decoding
// stops and the result is empty.
DecodedTextFile DecodeTextFile(const QByteArray &bytes,
                               const std::function<bool()> &keepGoing = {});

// The first whole lines of a file, from at most about maxBytes of it (a
// first line longer than that is cut), decoded as DecodeTextFile decodes the
// whole: to show the beginning of a long file at once while the rest is
// read. The beginning alone decides the encoding, so a file whose first part
// is valid UTF-8 and whose later part is not shows differently here than in
// the whole; every other file starts exactly as its whole text does.
DecodedTextFile DecodeTextFileStart(const QByteArray &bytes, qsizetype maxBytes);

// DecodeTextFile in pieces, for a file too long to decode at once: the
// format of the whole file, then its text piece by piece from the first byte
// after the byte order mark (textStart). A piece ends after a line end where
// one lies within the limit, and never inside a character or a CR LF pair,
// so the pieces' texts joined are the whole text.
TextFileFormat DetectTextFileFormat(QByteArrayView bytes);
qsizetype TextStart(const TextFileFormat &format);
qsizetype TextPieceLength(QByteArrayView bytes, qsizetype limit);
QString DecodeTextPiece(QByteArrayView piece, const TextFileFormat &format);

// The bytes of text (lines ended by "\n") in *format. A text that holds
// characters windows-1250 has no byte for is written as UTF-8 instead, and
// *format says so, so that nothing typed is lost.
QByteArray EncodeTextFile(const QString &text, TextFileFormat *format);
