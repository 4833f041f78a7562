// An INI file of any bytes read, changed and written back: every value it held
// reads back the same, the changed ones with their new text.

#include "fuzztarget.h"

#include "platform/codepage.h"
#include "platform/inifile.h"

#include <QFile>

#include <optional>
#include <utility>

namespace {

// The section and value names the file seems to hold. Only a list of names
// to ask for: what they hold is read by IniFile itself.
QList<std::pair<QString, QString>> candidateNames(const QByteArray &bytes)
{
    const QString text =
        CodePage::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::fromWin1250(bytes);
    QList<std::pair<QString, QString>> names;
    QString section;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            names.append({section, line.left(eq).trimmed()});
        if (names.size() == 64)
            break;
    }
    return names;
}

} // namespace

QUIB_FUZZ_TARGET(inifile, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = QuibFuzz::scratchDir() + QStringLiteral("/fuzz.ini");
    QuibFuzz::writeFile(fileName, bytes);

    const QList<std::pair<QString, QString>> names = candidateNames(bytes);
    QList<std::optional<QString>> expected;
    {
        IniFile ini(fileName);
        for (const auto &[section, name] : names)
            expected.append(ini.readString(section, name));
        const auto change = [&](const QString &section, const QString &name, const QString &value,
                                const QString &reads) {
            ini.writeString(section, name, value);
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i].first.compare(section, Qt::CaseInsensitive) == 0 &&
                    names[i].second.compare(name, Qt::CaseInsensitive) == 0)
                    expected[i] = reads;
            }
        };
        // One value the file holds changed, one added to a section of its own.
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (expected[i]) {
                change(names[i].first, names[i].second, QStringLiteral("új érték ő"),
                       QStringLiteral("új érték ő"));
                break;
            }
        }
        change(QStringLiteral("Quib Fuzz"), QStringLiteral("Érték"),
               QStringLiteral("  két\r\nsor  "), QStringLiteral("két  sor"));
        QUIB_FUZZ_CHECK(ini.flush());
    }

    IniFile reread(fileName);
    for (qsizetype i = 0; i < names.size(); ++i)
        QUIB_FUZZ_CHECK(reread.readString(names[i].first, names[i].second) == expected[i]);
    QUIB_FUZZ_CHECK(reread.readString(QStringLiteral("quib fuzz"), QStringLiteral("érték")) ==
                    QStringLiteral("két  sor"));
    QFile::remove(fileName);
    return 0;
}
