// Named presets of the print settings: 87 values kept in the registry, in the
// table USERPROF or with the owner.

#include "olkgridprint.h"
#include "olkgridprintdlg.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "platform/dbcursor.h"
#include "platform/registry.h"
#include "shared/messagedialog.h"

#include <QHash>
#include <QSqlError>

#include <functional>
#include <optional>

namespace {


using Get = std::function<QVariant(const TOlkGridPrint &)>;
using Set = std::function<void(TOlkGridPrint &, const QVariant &)>;

// One preset value: its name, the kind it is saved and read with, how it is
// taken from and given to the component, and the default it loads with when
// it is not stored (none: the component's current value).
struct PresetValue
{
    // Serves as the registry value name and as NEV in USERPROF, so renaming one leaves the values
    // already stored under the old name unread.
    QString name;
    // The two kinds differ for some values: the font sizes are written as text and read as
    // numbers, while TitleOnAllPages and CountTextHeight are written as flags and read as numbers.
    TPresetType saveKind;
    TPresetType loadKind;
    Get get;
    Set set;
    // Set for the font styles and the print options, so loading a preset without them resets them;
    // a value with nullopt here starts from what the component has.
    std::optional<QVariant> loadDefault;
};

// Builds a value from one accessor: member returns a reference and is called with a const
// component to read and a mutable one to write. The casts to int and back let the member be of any
// type that converts explicitly both ways, an enumeration included.
template<typename Member> PresetValue number(const QString &name, Member member)
{
    return {name,
            ptNumber,
            ptNumber,
            [member](const TOlkGridPrint &gp) { return QVariant(int(member(gp))); },
            [member](TOlkGridPrint &gp, const QVariant &v) {
                member(gp) = std::remove_reference_t<decltype(member(gp))>(v.toInt());
            },
            std::nullopt};
}

// Reaches a field in two steps, first the pen inside the component, then the field inside the pen.
// Both member pointers are captured by value, so the accessor stays valid in the static list.
PresetValue pen(const QString &name, GridPen TOlkGridPrint::*owner, int GridPen::*field)
{
    return number(
        name, [ owner, field ](auto &gp) -> auto & { return (gp.*owner).*field; });
}

// The settings of one band (title, footer, header row, cells) reached
// through the component.
template<typename Band> struct BandAccess
{
    Band TOlkGridPrint::*band;
    auto &of(TOlkGridPrint &gp) const { return gp.*band; }
    const auto &of(const TOlkGridPrint &gp) const { return gp.*band; }
};

template<typename Band>
void addMargins(QList<PresetValue> &values, const QString &prefix, BandAccess<Band> band)
{
    static const char *const sides[] = {"Left", "Top", "Right", "Bottom"};
    // The names run left, top, right, bottom, but the margins are numbered 0 left, 1 right, 2 top,
    // 3 bottom. At i = 1 the name ends in "MarginTop" and the side is 2.
    static const int index[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        const int side = index[i];
        values << PresetValue{prefix + QLatin1String("Margin") + QLatin1String(sides[i]),
                              ptNumber,
                              ptNumber,
                              [band, side](const TOlkGridPrint &gp) {
                                  return QVariant(band.of(gp).Margins.margin(side));
                              },
                              [band, side](TOlkGridPrint &gp, const QVariant &v) {
                                  band.of(gp).Margins.setMargin(side, v.toInt());
                              },
                              std::nullopt};
    }
}

// FontName, FontSize, FontColor and the four style flags of a band's font.
template<typename Band>
void addFont(QList<PresetValue> &values, const QString &prefix, BandAccess<Band> band)
{
    values << PresetValue{
        prefix + QLatin1String("FontName"),
        ptText,
        ptText,
        [band](const TOlkGridPrint &gp) { return QVariant(band.of(gp).Font.font.family()); },
        [band](TOlkGridPrint &gp, const QVariant &v) {
            band.of(gp).Font.font.setFamily(v.toString());
        },
        std::nullopt};
    // The size is written as text and read as a number.
    values << PresetValue{prefix + QLatin1String("FontSize"),
                          ptText,
                          ptNumber,
                          [band](const TOlkGridPrint &gp) {
                              // Rounded to whole points: 9.75 is saved as "10". A font sized in
                              // pixels has the point size -1 and is saved as "-1".
                              return QVariant(
                                  QString::number(qRound(band.of(gp).Font.font.pointSizeF())));
                          },
                          [band](TOlkGridPrint &gp, const QVariant &v) {
                              const int size = v.toInt();
                              // setPointSize() needs a positive number, so 0 or the "-1" of a
                              // pixel-sized font leaves the current size in place.
                              if (size > 0)
                                  band.of(gp).Font.font.setPointSize(size);
                          },
                          std::nullopt};
    values << PresetValue{
        prefix + QLatin1String("FontColor"),
        ptNumber,
        ptNumber,
        [band](const TOlkGridPrint &gp) { return QVariant(band.of(gp).Font.Color); },
        [band](TOlkGridPrint &gp, const QVariant &v) { band.of(gp).Font.Color = v.toInt(); },
        std::nullopt};
    using Style = bool (QFont::*)() const;
    using SetStyle = void (QFont::*)(bool);
    const struct
    {
        const char *name;
        Style get;
        SetStyle set;
    } styles[] = {{"Bold", &QFont::bold, &QFont::setBold},
                  {"Italic", &QFont::italic, &QFont::setItalic},
                  {"UnderLine", &QFont::underline, &QFont::setUnderline},
                  {"Strikeout", &QFont::strikeOut, &QFont::setStrikeOut}};
    // The style is cleared before its flags: each flag not stored is off.
    for (const auto &style : styles) {
        // The lambdas copy the member pointers out of the row, because styles is gone once this
        // function returns while the list lives on.
        values << PresetValue{prefix + QLatin1String("FontStyle") + QLatin1String(style.name),
                              ptFlag,
                              ptFlag,
                              [band, get = style.get](const TOlkGridPrint &gp) {
                                  return QVariant((band.of(gp).Font.font.*get)());
                              },
                              [band, set = style.set](TOlkGridPrint &gp, const QVariant &v) {
                                  (band.of(gp).Font.font.*set)(v.toBool());
                              },
                              QVariant(false)};
    }
}

// Builds an on/off value from a bool member. With loadKind ptNumber a stored "-1" and a stored "1"
// both read as on, whereas ptFlag accepts just the text that its own source writes.
PresetValue flag(const QString &name, TPresetType loadKind,
                 std::function<bool &(TOlkGridPrint &)> ref,
                 std::optional<QVariant> loadDefault = std::nullopt)
{
    return {
        name,
        ptFlag,
        loadKind,
        [ref](const TOlkGridPrint &gp) { return QVariant(ref(const_cast<TOlkGridPrint &>(gp))); },
        [ref](TOlkGridPrint &gp, const QVariant &v) {
            // A flag read as a number is on when it is not 0.
            ref(gp) = v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
        },
        loadDefault};
}

// Maps one member of the PrintOptions set to a flag that is on when the set contains it. The
// default is a required argument, so an option that is not stored takes it instead of keeping its
// current state.
PresetValue option(const QString &name, TPrintOption option, bool loadDefault)
{
    return {
        name,
        ptFlag,
        ptFlag,
        [option](const TOlkGridPrint &gp) { return QVariant(gp.PrintOptions.contains(option)); },
        [option](TOlkGridPrint &gp, const QVariant &v) { gp.PrintOptions.set(option, v.toBool()); },
        QVariant(loadDefault)};
}

// Two states are kept: tbtBorder is on, and anything else is saved as off and comes back as
// tbtNone.
template<typename Band> PresetValue border(const QString &name, BandAccess<Band> band)
{
    return {name,
            ptFlag,
            ptFlag,
            [band](const TOlkGridPrint &gp) { return QVariant(band.of(gp).Border == tbtBorder); },
            [band](TOlkGridPrint &gp, const QVariant &v) {
                band.of(gp).Border = v.toBool() ? tbtBorder : tbtNone;
            },
            std::nullopt};
}

template<typename Band> PresetValue brushColor(const QString &name, BandAccess<Band> band)
{
    return number(
        name, [band](auto &gp) -> auto & { return band.of(gp).Brush.Color; });
}

// Shared by the header row and the cells, 17 values each: with the prefix "Cell" the names run
// from CellBorderColor to CellBorderType. The order of the calls matters, since saving and loading
// walk the list front to back.
template<typename Band>
void addCellValues(QList<PresetValue> &values, const QString &prefix, BandAccess<Band> band)
{
    values << number(
                  prefix + QLatin1String("BorderColor"),
                  [band](auto &gp) -> auto & { return band.of(gp).Pen.Color; })
           << number(
                  prefix + QLatin1String("BorderStyle"),
                  [band](auto &gp) -> auto & { return band.of(gp).Pen.Style; })
           << number(
                  prefix + QLatin1String("BorderSize"),
                  [band](auto &gp) -> auto & { return band.of(gp).Pen.Width; })
           << brushColor(prefix + QLatin1String("BrushColor"), band);
    addMargins(values, prefix, band);
    addFont(values, prefix, band);
    values << number(
                  prefix + QLatin1String("Align"),
                  [band](auto &gp) -> auto & { return band.of(gp).Align; })
           << number(
                  prefix + QLatin1String("BorderType"), [band](auto &gp) -> auto & {
                      return band.of(gp).BorderType;
                  });
}

// The 87 values in the order they are written and read.
const QList<PresetValue> &presetValues()
{
    // Built on the first call and then shared. The accessors take the component as an argument, so
    // the list is not tied to one TOlkGridPrint.
    static const QList<PresetValue> values = [] {
        QList<PresetValue> v;
        v << pen(QStringLiteral("PageBorderStyle"), &TOlkGridPrint::Border, &GridPen::Style)
          << pen(QStringLiteral("PageBorderColor"), &TOlkGridPrint::Border, &GridPen::Color)
          << pen(QStringLiteral("PageBorderWidth"), &TOlkGridPrint::Border, &GridPen::Width);
        for (auto [name, side] :
             {std::pair{"PageMarginLeft", 0}, std::pair{"PageMarginTop", 2},
              std::pair{"PageMarginRight", 1}, std::pair{"PageMarginBottom", 3}}) {
            // A lambda cannot capture a structured binding in C++17, hence the plain copy.
            const int s = side;
            v << PresetValue{
                QLatin1String(name),
                ptNumber,
                ptNumber,
                [s](const TOlkGridPrint &gp) { return QVariant(gp.PageMargins.margin(s)); },
                [s](TOlkGridPrint &gp, const QVariant &x) {
                    gp.PageMargins.setMargin(s, x.toInt());
                },
                std::nullopt};
        }

        // addCellValues() does not fit the title and the footer: the pen width is called
        // BorderWidth in one and BorderSize in the other, and both add a DistanceFromText.
        const BandAccess<TolkTitle> title{&TOlkGridPrint::Title};
        v << number(
                 QStringLiteral("TitleBorderColor"),
                 [](auto &gp) -> auto & { return gp.Title.Pen.Color; })
          << number(
                 QStringLiteral("TitleBorderStyle"),
                 [](auto &gp) -> auto & { return gp.Title.Pen.Style; })
          << number(
                 QStringLiteral("TitleBorderWidth"),
                 [](auto &gp) -> auto & { return gp.Title.Pen.Width; });
        addMargins(v, QStringLiteral("Title"), title);
        v << brushColor(QStringLiteral("TitleBrushColor"), title)
          << number(
                 QStringLiteral("TitleDistanceFromText"),
                 [](auto &gp) -> auto & { return gp.Title.DistanceFromText; });
        addFont(v, QStringLiteral("Title"), title);
        v << border(QStringLiteral("TitleBorder"), title)
          << number(
                 QStringLiteral("TitleAlign"), [](auto &gp) -> auto & { return gp.Title.Align; })
          << flag(QStringLiteral("TitleOnAllPages"), ptNumber,
                  [](TOlkGridPrint &gp) -> bool & { return gp.Title.TitleToAllPage; })
          << PresetValue{
                 QStringLiteral("TitleCaption"),
                 ptText,
                 ptText,
                 [](const TOlkGridPrint &gp) { return QVariant(gp.Title.Caption); },
                 [](TOlkGridPrint &gp, const QVariant &x) { gp.Title.Caption = x.toString(); },
                 std::nullopt};

        const BandAccess<TolkFooter> footer{&TOlkGridPrint::Footer};
        v << number(
                 QStringLiteral("FooterBorderColor"),
                 [](auto &gp) -> auto & { return gp.Footer.Pen.Color; })
          << number(
                 QStringLiteral("FooterBorderStyle"),
                 [](auto &gp) -> auto & { return gp.Footer.Pen.Style; })
          << number(
                 QStringLiteral("FooterBorderSize"),
                 [](auto &gp) -> auto & { return gp.Footer.Pen.Width; })
          << border(QStringLiteral("FooterBorder"), footer)
          << brushColor(QStringLiteral("FooterBrushColor"), footer);
        addMargins(v, QStringLiteral("Footer"), footer);
        v << number(
            QStringLiteral("FooterDistanceFromText"),
            [](auto &gp) -> auto & { return gp.Footer.DistanceFromText; });
        addFont(v, QStringLiteral("Footer"), footer);
        // The print options are cleared after the footer's alignment: each
        // one not stored takes its default.
        v << number(
                 QStringLiteral("FooterAlign"), [](auto &gp) -> auto & { return gp.Footer.Align; })
          << option(QStringLiteral("FooterDate"), poDate, true)
          << option(QStringLiteral("FooterPagenum"), poPageNumber, true);

        addCellValues(v, QStringLiteral("Header"), BandAccess<TolkCell>{&TOlkGridPrint::Header});
        addCellValues(v, QStringLiteral("Cell"), BandAccess<TolkCell>{&TOlkGridPrint::Cell});

        // poDataBorder is the one option that loads as off when it is not stored.
        v << option(QStringLiteral("PrintOptions0"), poTitle, true)
          << option(QStringLiteral("PrintOptions1"), poHeader, true)
          << option(QStringLiteral("PrintOptions2"), poFooter, true)
          << option(QStringLiteral("PrintOptions3"), poPageBorder, true)
          << option(QStringLiteral("PrintOptions4"), poDataBorder, false)
          << flag(QStringLiteral("CountTextHeight"), ptNumber,
                  [](TOlkGridPrint &gp) -> bool & { return gp.CountTextHeight; });
        return v;
    }();
    return values;
}

} // namespace

namespace {

// OPTNAME of the rows that list a user's presets, one per preset with its name in NEV; the values
// lie in rows with another OPTNAME.
constexpr const char *kNameMarker = "GRIDPRINT";

// Binds a numeric user id as a number and any other as text: " 12 " and "012" both become 12,
// while "a7" stays as it is, untrimmed.
QVariant userKey(const QString &userId)
{
    bool isNumber = false;
    const qlonglong number = userId.trimmed().toLongLong(&isNumber);
    return isNumber ? QVariant(number) : QVariant(userId);
}

// The text of a value as the registry (flags "-1"/"0") or the table
// (flags "1"/"0") keeps it.
QString storedText(const QVariant &value, TPresetType kind, bool registry)
{
    switch (kind) {
    case ptFlag:
        return value.toBool() ? (registry ? QStringLiteral("-1") : QStringLiteral("1"))
                              : QStringLiteral("0");
    case ptNumber:
        return QString::number(value.toLongLong());
    case ptText:
        return value.toString();
    case ptDate:
    case ptOther:
        break;
    }
    return QString();
}

// Runs one statement of the preset table; false with *error on failure.
bool execute(const QSqlDatabase &db, const QString &sql, const QVariantList &params, QString *error)
{
    DbCursor cursor(db);
    if (cursor.exec(sql, params))
        return true;
    *error = cursor.errorString();
    return false;
}

} // namespace

// Refuses a bad name before anything is written, whatever the source, then writes the values in
// the order of presetValues(). The name is handed to Preset only when no branch left an error
// text, so a new way to fail has to fill error.
bool TOlkGridPrint::SavePreset(const QString &name)
{
    if (!isValidPresetName(name)) {
        ShowMessageDialog(OlkGridPrintText("msgBadPresetName",
                               "A séma neve nem lehet üres, és nem lehet benne \\ vagy / jel."),
                          MsgDlgType::Error, mbOK);
        return false;
    }
    // The dialog may hold entries the component has not got yet; without this step the older
    // values would be saved.
    if (m_dialog)
        m_dialog->DialogToComponent();

    const QList<PresetValue> &values = presetValues();
    QString error;
    if (Preset.Source == psRegistry) {
        Registry registry(Preset.registryRoot());
        if (!registry.openKey(Preset.keyOf(name), true)) {
            error = OlkGridPrintText("msgKeyFailed", "A beállítások kulcsa nem nyitható meg: %1")
                        .arg(Preset.keyOf(name));
        } else {
            for (const PresetValue &value : values)
                registry.writeString(value.name,
                                     storedText(value.get(*this), value.saveKind, true));
            registry.closeKey();
            if (!registry.flush())
                error = registry.errorString();
        }
    } else if (Preset.Source == psEvent) {
        // The name is announced once, before its values. These go out as QVariants and not as the
        // text of storedText(): a flag arrives as a bool, whatever "-1" or "1" the other sources
        // would keep.
        if (OnSavePresetName)
            OnSavePresetName(name);
        if (OnPresetSave) {
            for (const PresetValue &value : values) {
                QVariant v = value.get(*this);
                OnPresetSave(name, value.name, value.saveKind, v);
            }
        }
    } else if (Dataset.isValid() && !UserID.isEmpty()) {
        // Every row of the preset, or none of them.
        const QVariant user = userKey(UserID);
        // A preset called "A4" gets one row with OPTNAME "GRIDPRINT" and NEV "A4", and 87 rows
        // with OPTNAME "gpA4", the value's name in NEV and its text in ERTEK.
        const QString marker = QStringLiteral("gp") + name;
        // Commit and rollback below run only if this call began the transaction; when it returns
        // false, neither is called here.
        const bool own = Dataset.transaction();
        // The old rows go before the new ones come, so saving under an existing name replaces that
        // preset and leaves no duplicates. The chain stops at the first failure, with its text in
        // error.
        bool ok =
            execute(Dataset,
                    QStringLiteral("delete from USERPROF where USID = ? and OPTNAME = ? "
                                   "and NEV = ?"),
                    {user, QString::fromLatin1(kNameMarker), name}, &error) &&
            execute(Dataset,
                    QStringLiteral("insert into USERPROF (USID, NEV, OPTNAME) "
                                   "values (?, ?, ?)"),
                    {user, name, QString::fromLatin1(kNameMarker)}, &error) &&
            execute(Dataset, QStringLiteral("delete from USERPROF where USID = ? and OPTNAME = ?"),
                    {user, marker}, &error);
        for (auto it = values.begin(); ok && it != values.end(); ++it) {
            ok = execute(Dataset,
                         QStringLiteral("insert into USERPROF (USID, NEV, ERTEK, OPTNAME) "
                                        "values (?, ?, ?, ?)"),
                         {user, it->name, storedText(it->get(*this), it->saveKind, false), marker},
                         &error);
        }
        if (own) {
            // A failed commit counts as a failed save and is rolled back too, so the connection
            // does not stay inside the transaction.
            if (ok && !Dataset.commit()) {
                ok = false;
                error = Dataset.lastError().text();
            }
            if (!ok)
                Dataset.rollback();
        }
    }
    if (!error.isEmpty()) {
        reportError(error);
        return false;
    }
    Preset.storeName(name);
    return true;
}

// Picks where the stored texts come from, then walks presetValues() and sets value after value. A
// registry key that cannot be opened is no error: stored stays empty and the starting values
// apply, so font styles and print options are reset while the rest is taken from the component
// itself.
bool TOlkGridPrint::LoadPreset(const QString &name)
{
    const QList<PresetValue> &values = presetValues();
    // Where the values come from; each lookup gives nullopt for a value that
    // is not stored.
    std::function<std::optional<QString>(const QString &)> stored;
    // Declared outside the branches because stored refers to registry and rows until the loop over
    // the values is done.
    std::optional<Registry> registry;
    QHash<QString, QString> rows;
    bool registryFlags = true;
    QString error;
    if (Preset.Source == psRegistry) {
        registry.emplace(Preset.registryRoot());
        if (isValidPresetName(name) && registry->openKey(Preset.keyOf(name), false))
            stored = [&registry](const QString &id) { return registry->readString(id); };
    } else if (Preset.Source == psDataset && Dataset.isValid() && !UserID.isEmpty()) {
        registryFlags = false;
        DbCursor cursor(Dataset);
        // The rows are all read into the hash before the first value is set, so a read error
        // leaves the component as it was.
        if (!cursor.exec(QStringLiteral("select NEV, ERTEK from USERPROF where USID = ? and "
                                        "OPTNAME = ?"),
                         {userKey(UserID), QVariant(QStringLiteral("gp") + name)})) {
            reportError(cursor.errorString());
            return false;
        }
        std::vector<QVariant> cells;
        while (!cursor.atEnd()) {
            cells.clear();
            if (cursor.fetch(256, cells) < 0) {
                reportError(cursor.errorString());
                return false;
            }
            // Cells lie row after row, two to a row: cells[0] is a name, cells[1] its text,
            // cells[2] the next name. If a name occurs twice, the row read later wins.
            for (size_t i = 0; i + 1 < cells.size(); i += 2)
                rows.insert(cells[i].toString(), cells[i + 1].toString());
        }
        stored = [&rows](const QString &id) -> std::optional<QString> {
            // No row is not the same as a row with an empty text: the first leaves the starting
            // value in place, the second is taken as stored and, for a number, refused.
            const auto it = rows.constFind(id);
            if (it == rows.constEnd())
                return std::nullopt;
            return *it;
        };
    }

    for (const PresetValue &value : values) {
        QVariant v = value.loadDefault.value_or(value.get(*this));
        // A bool that loads as a number starts as -1 or 0, so that v agrees with the loadKind
        // given to the event. This concerns TitleOnAllPages and CountTextHeight.
        if (value.loadKind == ptNumber && v.typeId() == QMetaType::Bool)
            v = v.toBool() ? -1 : 0;
        // For an event source v goes in with the starting value, and whatever it holds after the
        // call is set; without a handler that is the starting value itself.
        if (Preset.Source == psEvent) {
            if (OnPresetLoad)
                OnPresetLoad(name, value.name, value.loadKind, v);
        } else if (stored) {
            if (const std::optional<QString> found = stored(value.name)) {
                if (value.loadKind == ptText) {
                    v = *found;
                } else if (value.loadKind == ptNumber) {
                    bool isNumber = false;
                    // Blanks around the number are accepted: " 12 " gives 12. An empty text, "1.5"
                    // or a number beyond the range of int ends the loading before this value is
                    // set.
                    const int number = found->trimmed().toInt(&isNumber);
                    if (!isNumber) {
                        // The values before it stay applied.
                        error = OlkGridPrintText("msgNotInteger", "\"%1\" nem érvényes egész szám (%2).")
                                    .arg(*found, value.name);
                        break;
                    }
                    v = number;
                } else {
                    // An exact comparison: from the registry "-1" is on and any other text, even
                    // "1", is off; from the table "1" alone is on.
                    v = *found == (registryFlags ? QLatin1String("-1") : QLatin1String("1"));
                }
            }
        }
        value.set(*this, v);
    }
    if (!error.isEmpty()) {
        reportError(error);
        return false;
    }
    Preset.storeName(name);
    // The counterpart of DialogToComponent() in SavePreset(): the dialog, if there is one, takes
    // over the values just loaded.
    if (m_dialog)
        m_dialog->ComponentToDialog();
    return true;
}

// Lists the presets of the current source: the subkeys of the key for an empty name, what the
// event handler fills in, or the user's marker rows in the table. Without a database or a user the
// last gives an empty list. Only the query sorts here; the other two keep the order they are
// given.
QStringList TOlkGridPrint::presetNames()
{
    QStringList names;
    if (Preset.Source == psRegistry) {
        Registry registry(Preset.registryRoot());
        const QString key = Preset.keyOf(QString());
        if (!key.isEmpty() && registry.openKey(key, true)) {
            names = registry.subKeyNames();
            registry.closeKey();
        }
    } else if (Preset.Source == psEvent) {
        if (OnPresetNames)
            OnPresetNames(names);
    } else if (Dataset.isValid() && !UserID.isEmpty()) {
        DbCursor cursor(Dataset);
        if (!cursor.exec(QStringLiteral("select distinct NEV from USERPROF where OPTNAME = ? "
                                        "and USID = ? order by NEV"),
                         {QString::fromLatin1(kNameMarker), userKey(UserID)})) {
            reportError(cursor.errorString());
            return names;
        }
        std::vector<QVariant> cells;
        while (!cursor.atEnd() && cursor.fetch(256, cells) >= 0) {
            for (const QVariant &cell : cells)
                names << cell.toString();
            cells.clear();
        }
    }
    return names;
}

// Taken from the same list that saving and loading walk, so the names and their order match what
// SavePreset() writes.
QStringList TOlkGridPrint::presetValueNames()
{
    QStringList names;
    for (const PresetValue &value : presetValues())
        names << value.name;
    return names;
}
