#pragma once

#include <QList>
#include <QString>

// Taking a web address apart into its base and its query parameters and
// building it again, for the browser's address parameter editor.
//
// Parameter texts are held decoded. Encoding writes a character outside the
// kept set as the percent-escaped bytes of its UTF-8 form; decoding reads a run
// of escaped bytes as UTF-8 when it is valid UTF-8, else as windows-1250, so
// addresses made by older Central European pages read right too.
namespace UrlParams {

struct Param
{
    QString name;
    QString value;
    bool operator==(const Param &other) const = default;
};

// "+" becomes a blank, "%" and two hexadecimal digits the byte of that value,
// "%%" a "%"; every other character stays. A "%" followed by anything else
// stops the decoding: false, with *bad set to the offending text as the
// number conversion reports it ("$" and the two characters after the "%").
bool decode(const QString &text, QString *decoded, QString *bad = nullptr);

// Letters, digits and ! $ ' ( ) * - . _ @ stay, a blank becomes "+", every
// other character the "%XX" escapes of its UTF-8 bytes.
QString encode(const QString &text);

struct Imported
{
    QString base;
    QList<Param> params;
    // Empty when every piece decoded; else the conversion's complaint, and
    // params holds the pieces before the one that failed.
    QString error;
};

// The base is the text before the first "?" (all of it when there is none);
// the query after it is split at every "&", empty pieces skipped. A piece's
// name is the text before its first "=" and its value the rest; a piece
// without "=" is a name with an empty value.
Imported importAddress(const QString &address);

// base, "?", then "name=value" of every parameter joined by "&", each part
// encoded; the base alone when there are no parameters.
QString buildAddress(const QString &base, const QList<Param> &params);

} // namespace UrlParams
