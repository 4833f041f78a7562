#pragma once

#include "gridprinttypes.h"

#include <QDialog>

class ColorSwatch;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TOlkGridPrint;

// "Nyomtatási tulajdonságok": every print setting of a grid print on six
// pages, and the named presets ("Sémák") to save and load. Made for each
// showing by the grid print it edits.
class TOlkGridPrintDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TOlkGridPrintDlg(TOlkGridPrint *gridPrint, QWidget *parent = nullptr);
    ~TOlkGridPrintDlg() override;

    // The component's settings into the controls, and back.
    void ComponentToDialog();
    void DialogToComponent();

    void LoadPresetClick();
    void SavePresetClick();
    // The preset names into cbSema.
    void fillPresetNames();

    QTabWidget *pages = nullptr;
    QComboBox *cbSema = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The controls of one band (page frame, title, footer, header, cells).
    struct Band
    {
        QGroupBox *border = nullptr; // checkable for the title and the footer
        QComboBox *borderStyle = nullptr;
        ColorSwatch *borderColor = nullptr;
        QSpinBox *borderWidth = nullptr;
        QComboBox *borderType = nullptr;
        ColorSwatch *brushColor = nullptr;
        QSpinBox *margins[4] = {}; // left, top, right, bottom
        QSpinBox *distance = nullptr;
        QLabel *fontName = nullptr;
        QLabel *fontSize = nullptr;
        ColorSwatch *fontColor = nullptr;
        QLabel *fontStyle = nullptr;
        QPushButton *fontButton = nullptr;
        QComboBox *align = nullptr;
        // The font being edited until the component is updated.
        QFont font;
    };
    Band page, title, footer, header, cell;
    QListWidget *PrintOptions = nullptr;
    QCheckBox *CountTextHeight = nullptr;
    QLineEdit *TitleCaption = nullptr;
    QCheckBox *TitleOnAllPages = nullptr;
    QCheckBox *FooterDate = nullptr;
    QCheckBox *FooterPagenum = nullptr;

    // Asks for a font; tests replace it. Returns false when cancelled.
    static bool (*chooseFont)(QWidget *parent, QFont *font);

private:
    QWidget *createPresetPage();
    QWidget *createPagePage();
    QWidget *createBandPage(Band &band, const QString &prefix, bool withType, bool checkable,
                            const char *fontButton);
    QGroupBox *createBorderGroup(Band &band, const QString &prefix, const QString &widthName,
                                 bool withType, bool checkable);
    QGroupBox *createMarginGroup(Band &band, const QString &prefix, const char *distanceText);
    QGroupBox *createFontGroup(Band &band, const QString &prefix, const char *buttonName);
    void showFont(Band &band);
    void changeFont(Band &band);

    TOlkGridPrint *m_gridPrint;
};

// The setup dialog while it is shown.
extern TOlkGridPrintDlg *OlkGridPrintDlg;
