#pragma once

#include "shared/colorref.h"

#include <QFont>
#include <QString>

// The settings of a grid print: what is printed, and how the title, the
// footer, the header row and the data cells look. Lengths are millimetres,
// colours ColorRef numbers, pen styles the numbers of the line-style lists.

enum TPrintOption {
    poFooter,
    poTitle,
    poHeader,
    poPageNumber,
    poDate,
    poPageBorder,
    poDataBorder,
};

// A set of TPrintOption.
class TPrintOptions
{
public:
    constexpr TPrintOptions() = default;
    constexpr TPrintOptions(std::initializer_list<TPrintOption> options)
    {
        for (TPrintOption option : options)
            m_bits |= bit(option);
    }

    constexpr bool contains(TPrintOption option) const { return m_bits & bit(option); }
    constexpr void insert(TPrintOption option) { m_bits |= bit(option); }
    constexpr void remove(TPrintOption option) { m_bits &= ~bit(option); }
    constexpr void set(TPrintOption option, bool on) { on ? insert(option) : remove(option); }
    constexpr void clear() { m_bits = 0; }
    constexpr quint8 bits() const { return m_bits; }
    constexpr bool operator==(const TPrintOptions &) const = default;

private:
    static constexpr quint8 bit(TPrintOption option) { return quint8(1u << option); }
    quint8 m_bits = 0;
};

enum TCellBorderType { cbtNone, cbtBorder, cbtBorderGrid, cbtUnderLine };
enum TCellAlign { caLeft, caCenter, caRight, caGrid, caDatatype };
enum TCellBold { cbNone, cbFirst, cbGrid, cbRequired };
enum TTitleBorderType { tbtNone, tbtBorder };
enum TRootKey { rkCURRENT_USER, rkLOCAL_MACHINE, rkCLASSES_ROOT, rkUSERS, rkCURRENT_CONFIG };
enum TPresetSource { psRegistry, psDataset, psEvent };
// The kind of one preset value handed to the preset events.
enum TPresetType { ptText = 0, ptNumber = 1, ptFlag = 2, ptDate = 3, ptOther = 4 };
// Left, right and centre, numbered as the alignment lists and presets number
// them.
enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Line styles, numbered as the line-style lists and the presets number them.
enum TPenStyle {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    // A solid line drawn wholly inside the figure it frames.
    psInsideFrame,
};

struct GridPen
{
    int Style = psSolid;
    int Color = 0;
    // In device pixels of the page being drawn.
    int Width = 1;
    bool operator==(const GridPen &) const = default;
};

struct GridBrush
{
    int Color = 0xFFFFFF;
    // Whether the brush fills at all.
    bool Clear = false;
    bool operator==(const GridBrush &) const = default;
};

// A font with its colour. The size is kept in points, so a page at any
// resolution gets the same letters.
struct GridFont
{
    QFont font = defaultFont();
    int Color = ColorRef::clWindowText;

    // A font of the given character height in pixels at 96 pixels per inch.
    static QFont fontOfHeight(const QString &family, int pixels, bool bold = false,
                              bool italic = false);
    static QFont defaultFont();
    bool operator==(const GridFont &other) const
    {
        return font == other.font && Color == other.Color;
    }
};

// Margins in millimetres, each 0 .. 2147483647.
struct TMargins
{
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    // 0 left, 1 right, 2 top, 3 bottom.
    void setMargin(int index, int value);
    int margin(int index) const;
    bool operator==(const TMargins &) const = default;
};

struct TolkTitle
{
    GridFont Font;
    TMargins Margins;
    TAlignment Align = taCenter;
    QString Caption;
    TTitleBorderType Border = tbtNone;
    int DistanceFromText = 0;
    bool TitleToAllPage = true;
    GridPen Pen;
    GridBrush Brush;
    bool operator==(const TolkTitle &) const = default;
};

struct TolkFooter
{
    GridFont Font;
    TMargins Margins;
    TAlignment Align = taCenter;
    TTitleBorderType Border = tbtNone;
    int DistanceFromText = 0;
    GridPen Pen;
    GridBrush Brush;
    // Printed in the footer; set by the owner, not part of presets.
    QString Text;
    bool operator==(const TolkFooter &) const = default;
};

struct TolkCell
{
    GridFont Font;
    TMargins Margins;
    TCellAlign Align = caGrid;
    TCellBorderType BorderType = cbtNone;
    // Kept with the other settings; printing does not read it.
    TCellBold Bold = cbGrid;
    GridPen Pen;
    GridBrush Brush;
    bool operator==(const TolkCell &) const = default;
};

// "Félkövér,Dölt" and so on: the style of a font as the setup dialog shows it.
QString FontStyleText(const QFont &font);
