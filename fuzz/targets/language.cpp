// A language file of any bytes loaded, every message formatted with texts and
// numbers, and a form translated. The input is the file, optionally followed
// by up to three argument texts, each after "\n\x01\n".

#include "fuzztarget.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/codepage.h"
#include "shared/textformat.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>

#include <limits>

namespace {

// A form with one control of each kind the translation walks; its keys start
// with "Widget.".
QWidget *form()
{
    static QWidget *widget = [] {
        auto *w = new QWidget;
        (new QLabel(w))->setObjectName(QStringLiteral("l1"));
        auto *combo = new QComboBox(w);
        combo->setObjectName(QStringLiteral("cb"));
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        auto *tree = new QTreeWidget(w);
        tree->setObjectName(QStringLiteral("tv"));
        tree->setColumnCount(2);
        auto *tabs = new QTabWidget(w);
        tabs->setObjectName(QStringLiteral("pc"));
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("ts1"));
        tabs->addTab(page, QStringLiteral("x"));
        auto *group = new QGroupBox(w);
        group->setObjectName(QStringLiteral("rg"));
        (new QRadioButton(group))->setObjectName(QStringLiteral("r1"));
        (new QRadioButton(group))->setObjectName(QStringLiteral("r2"));
        (new QAction(w))->setObjectName(QStringLiteral("act"));
        return w;
    }();
    return widget;
}

// The placeholders of a text in order, each as written. Formatting copies
// the text between them as it stands, so two texts with the same placeholders
// treat any arguments alike.
QString placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[-0-9*:.]*.?"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString out = text.isEmpty() ? QStringLiteral("empty") : QString();
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out += QChar(0) + it.next().captured();
    return out;
}

// Whether a built-in text is the first of those with its placeholders.
bool firstWithItsPlaceholders(int id, const QString &builtIn)
{
    static QHash<QString, int> first;
    static QHash<int, bool> answered;
    if (const auto it = answered.constFind(id); it != answered.cend())
        return *it;
    const QString key = placeholders(builtIn);
    if (!first.contains(key))
        first.insert(key, id);
    return answered[id] = first.value(key) == id;
}

} // namespace

QUIB_FUZZ_TARGET(language, data, size)
{
    QuibFuzz::initialize();
    const QList<QByteArray> parts = QuibFuzz::pieces(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), 4);
    static const QString folder = [] {
        const QString path = QuibFuzz::scratchDir() + QStringLiteral("/lang");
        QUIB_FUZZ_CHECK(QDir().mkpath(path));
        return path;
    }();
    QuibFuzz::writeFile(folder + QStringLiteral("/FUZZ.olLang"), parts.first());
    QUIB_FUZZ_CHECK(SelectLanguage(QStringLiteral("fuzz"), folder));
    MessageTable &table = MessageTable::instance();
    table.FillMessageTable();

    QVariantList texts;
    for (qsizetype i = 1; i < parts.size(); ++i)
        texts.append(CodePage::fromWin1250(parts[i]));
    // The sets after the first two hold no text of the input.
    const QList<QVariantList> argumentSets = {
        texts,
        QVariantList{QStringLiteral("C:\\x.txt"), 7, QStringLiteral("ő")} + texts,
        {},
        {std::numeric_limits<int>::min(), -1.5e300, std::numeric_limits<qint64>::max(),
         QStringLiteral("%s")},
        {1024, 1025, 3.25, 0},
    };
    // A message the file leaves as built in formats the fixed arguments the
    // same way for every input: checked the first time only, and the input's
    // texts only in the first message with the same placeholders, so that the
    // time goes to what the input changes.
    static QSet<int> builtInChecked;
    for (const BuiltInMessage &message : BuiltInMessages()) {
        const QString builtIn = MessageTable::builtInText(message.id);
        const bool asBuiltIn = table.text(message.id) == builtIn;
        qsizetype sets = argumentSets.size();
        if (asBuiltIn && builtInChecked.contains(message.id))
            sets = firstWithItsPlaceholders(message.id, builtIn) ? 2 : 0;
        if (asBuiltIn)
            builtInChecked.insert(message.id);
        for (const QVariantList &args : std::as_const(argumentSets).first(sets)) {
            // A translated text that does not fit its arguments is shown as built in.
            bool ok = true;
            const QString own = FormatText(table.text(message.id), args, &ok);
            QUIB_FUZZ_CHECK(table.format(message.id, args) ==
                            (ok || builtIn.isEmpty() ? own : FormatText(builtIn, args)));
        }
    }
    TranslateComponentTexts(form(), true);
    static_cast<void>(TranslateText(QStringLiteral("Widget.l1.Caption"), QStringLiteral("x")));

    // Back to the built-in texts, so what runs next sees the program's own.
    QUIB_FUZZ_CHECK(SelectLanguage(QStringLiteral("MAGYAR"), folder));
    table.FillMessageTable();
    return 0;
}
