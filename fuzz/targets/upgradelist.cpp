// An update list of any bytes: its lines, the list it holds and the version
// comparison never fail, and a list is only ever taken from a text that
// starts with the fixed line and has four lines.

#include "fuzztarget.h"

#include "web/quibupgradelist.h"

QUIB_FUZZ_TARGET(upgradelist, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data),
                           qsizetype(qMin(size, size_t(UpgradeList::MaxBytes))));
    const QString text = UpgradeList::decode(bytes);
    const QStringList lines = UpgradeList::lines(text);
    qsizetype length = 0;
    for (const QString &line : lines) {
        QUIB_FUZZ_CHECK(!line.isEmpty() && !line.contains(u'\r'));
        length += line.size();
    }
    QUIB_FUZZ_CHECK(length <= text.size());

    const std::optional<UpgradeList::List> list = UpgradeList::parse(text);
    QUIB_FUZZ_CHECK(list.has_value() ==
                    (lines.size() >= 4 && lines.first() == QStringLiteral("Quib by Orvalink")));
    if (!list)
        return 0;
    QUIB_FUZZ_CHECK(list->news.size() == lines.size() - 3);
    for (const QString &item : list->news)
        QUIB_FUZZ_CHECK(UpgradeList::shownText(item).size() == item.size() - 1);
    // The comparison is an order: never both ways, never against itself.
    const QString running = QStringLiteral("1.0.0.0");
    const std::optional<bool> up = UpgradeList::isNewer(running, list->version);
    const std::optional<bool> down = UpgradeList::isNewer(list->version, running);
    QUIB_FUZZ_CHECK(up.has_value() == down.has_value());
    if (up)
        QUIB_FUZZ_CHECK(!(*up && *down));
    QUIB_FUZZ_CHECK(!UpgradeList::isNewer(list->version, list->version).value_or(false));
    return 0;
}
