/*
 * Turns the update list's bytes into a version, a date and news items, and orders two versions. An
 * answer goes through decode and then parse, which splits it with lines and takes the parts by
 * position; isNewer reads both its versions with versionParts. The functions share no state, and a
 * bad list or version comes back as nullopt.
 */
#include "quibupgradelist.h"

#include "platform/codepage.h"

namespace UpgradeList {

namespace {
const QString Signature = QStringLiteral("Quib by Orvalink");
} // namespace

QString decode(const QByteArray &bytes)
{
    return CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes);
}

QStringList lines(const QString &text)
{
    QString flat = text;
    flat.replace(u'\r', u'\n');
    // One pass makes CR LF a single line end, inside quotes too; longer runs leave LFs that the
    // empty-line check below drops.
    flat.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));

    QStringList result;
    QString line;
    QChar quote;
    for (const QChar c : std::as_const(flat)) {
        if (c == u'\n' && quote.isNull()) {
            if (!line.isEmpty())
                result.append(line);
            line.clear();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        line += c;
    }
    // A quote that is never closed carries the rest of the text into this last line.
    if (!line.isEmpty())
        result.append(line);
    return result;
}

std::optional<List> parse(const QString &text)
{
    const QStringList all = lines(text);
    if (all.size() < 4 || all.first() != Signature)
        return std::nullopt;
    return List{all[1], all[2], all.mid(3)};
}

std::optional<std::array<qint64, 4>> versionParts(const QString &version)
{
    const QStringList parts = version.split(u'.');
    // Parts after the fourth are ignored: "1.2.3.4.5" reads as 1, 2, 3, 4.
    if (parts.size() < 4)
        return std::nullopt;
    std::array<qint64, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

std::optional<bool> isNewer(const QString &running, const QString &offered)
{
    const auto have = versionParts(running);
    const auto offer = versionParts(offered);
    if (!have || !offer)
        return std::nullopt;
    return *have < *offer;
}

bool isBold(const QString &item)
{
    return item.startsWith(u'!');
}

QString shownText(const QString &item)
{
    return item.mid(1);
}

} // namespace UpgradeList
