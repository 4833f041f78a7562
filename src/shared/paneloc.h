#pragma once

#include <QLine>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QWidget>

// A panel that opens to one size and collapses to another. A small triangle
// in a strip along one side (the mark side) toggles it on a click, and a
// caption can stand beside the mark, written vertically where the strip or
// the collapsed panel is tall and narrow. Direct children whose "tag"
// property equals hideComponentsbyTag are hidden while the panel is closed.
//
// The panel's align says how its parent places it (a horizontal strip for
// alTop/alBottom, a vertical one for alLeft/alRight); the collapsing
// dimension (height or width) is held fixed at the size of the current
// state, so a layout gives the rest of the room to the other widgets.
class TPanelOC : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool opened READ opened WRITE setOpened)
    Q_PROPERTY(int sizeWhenClosed READ sizeWhenClosed WRITE setSizeWhenClosed)
    Q_PROPERTY(int sizeWhenOpened READ sizeWhenOpened WRITE setSizeWhenOpened)
    Q_PROPERTY(int hideComponentsbyTag READ hideComponentsbyTag WRITE setHideComponentsbyTag)
    Q_PROPERTY(Align align READ align WRITE setAlign)
    Q_PROPERTY(Align divAlign READ divAlign WRITE setDivAlign)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString captionBesideMark READ captionBesideMark WRITE setCaptionBesideMark)
    Q_PROPERTY(int arrowSize READ arrowSize WRITE setArrowSize)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)

public:
    enum Align { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(Align)
    enum Bevel { bvNone, bvLowered, bvRaised };
    Q_ENUM(Bevel)

    // The dynamic property that tags a child, and the tag a child hidden by
    // the panel carries until the panel opens again.
    static constexpr const char *TagProperty = "tag";
    static constexpr int HiddenByPanelTag = -255;

    explicit TPanelOC(QWidget *parent = nullptr);
    ~TPanelOC() override;

    bool opened() const { return m_opened; }
    void setOpened(bool opened);
    void Open() { setOpened(true); }
    void Close() { setOpened(false); }

    int sizeWhenClosed() const { return m_sizeWhenClosed; }
    // Ignored unless below sizeWhenOpened.
    void setSizeWhenClosed(int size);
    int sizeWhenOpened() const { return m_sizeWhenOpened; }
    // Ignored unless above sizeWhenClosed.
    void setSizeWhenOpened(int size);
    int hideComponentsbyTag() const { return m_hideTag; }
    void setHideComponentsbyTag(int tag) { m_hideTag = tag; }

    Align align() const { return m_align; }
    // Keeps the mark on a side across the collapsing direction.
    void setAlign(Align align);
    Align divAlign() const { return m_divAlign; }
    // Accepted only for a side that fits the panel's align.
    void setDivAlign(Align side);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString captionBesideMark() const { return m_captionBesideMark; }
    // An "&" marks the letter whose Alt shortcut toggles the panel.
    void setCaptionBesideMark(const QString &caption);

    int arrowSize() const { return m_arrowSize; }
    // Ignored unless above 4.
    void setArrowSize(int size);
    // The width of the mark strip.
    int markWidth() const { return m_arrowSize + 10; }

    Bevel bevelInner() const { return m_bevelInner; }
    void setBevelInner(Bevel bevel);
    Bevel bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(Bevel bevel);

    // What the panel paints beside its own caption and bevels, for the
    // current size and state.
    enum class Mark { None, Up, Down, Left, Right };
    struct PaintPlan
    {
        Mark mark = Mark::None;
        QPoint markCentre;
        bool captionShown = false;
        bool captionVertical = false;
        int captionAngle = 0; // vertical text: 90 reads upwards, 270 downwards
        QPoint captionCentre;
        bool groove = false;
        QLine grooveLines[2];
        QPalette::ColorRole grooveColors[2] = {QPalette::Dark, QPalette::Light};
    };
    PaintPlan paintPlan() const;

Q_SIGNALS:
    void beforeOpen();
    void afterOpen();
    void beforeClose();
    void afterClose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Dimension { None, Height, Width };
    Dimension collapsingDimension() const;
    void applyCollapsingSize(int size);
    void releaseFixedDimension();
    void keepMarkSideConsistent();
    void alignControls();
    bool inMarkHitZone(const QPoint &pos) const;
    int bevelWidth() const;
    void updateShortcut();

    bool m_opened = true;
    int m_sizeWhenClosed = 10;
    int m_sizeWhenOpened = 41;
    int m_hideTag = -1;
    Align m_align = alNone;
    Align m_lastAlign = alNone;
    Align m_divAlign = alLeft;
    int m_arrowSize = 8;
    Bevel m_bevelInner = bvNone;
    Bevel m_bevelOuter = bvRaised;
    QString m_caption;
    QString m_captionBesideMark;
    Dimension m_fixed = Dimension::None;
    int m_shortcutId = 0;
};
