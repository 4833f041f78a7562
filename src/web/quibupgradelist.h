#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The update list "upgrade.dat" at the root of the update server: the fixed
// first line "Quib by Orvalink", the newest version (four decimal parts),
// its date and the maker's news, one item a line, whose first character is a
// flag ("!" for bold) that is never shown.
namespace UpgradeList {

// A larger answer is not an update list; it is not read.
constexpr qsizetype MaxBytes = 64 * 1024;

struct List
{
    QString version;
    QString date;
    QStringList news;
};

// The answer's bytes as text: UTF-8 when valid, else windows-1250.
QString decode(const QByteArray &bytes);
// The lines of a text: CR becomes LF and each LF LF one LF; a line feed
// between an opening quote (single or double) and the same quote closing
// it does not end a line; empty lines are dropped.
QStringList lines(const QString &text);
// The list the text holds; nullopt when it is not a valid one.
std::optional<List> parse(const QString &text);

// The four parts of a version; nullopt when it has fewer or one is not a number.
std::optional<std::array<qint64, 4>> versionParts(const QString &version);
// Whether offered is a later version than running, part by part; nullopt
// when either is not a version.
std::optional<bool> isNewer(const QString &running, const QString &offered);

// A news item's flag and the text it shows.
bool isBold(const QString &item);
QString shownText(const QString &item);

} // namespace UpgradeList
