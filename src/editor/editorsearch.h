#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;
class RadioGroup;

// The find dialog: searches the active editor forward within one of four
// ranges and places the caret at, before or after the match; `kovetkezo`
// continues from the last match within the same range.
class TEditorSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TEditorSearch(QWidget *parent = nullptr);

    // "Keresés": fixes the range and finds the first match.
    void keresgombClick();
    // "Következő": the next match within the fixed range.
    void kovetkezoClick();

    QComboBox *mit = nullptr;
    QCheckBox *teljszo = nullptr;
    QCheckBox *knbetu = nullptr;
    RadioGroup *rg = nullptr;
    RadioGroup *hova = nullptr;
    QPushButton *keresgomb = nullptr;
    QPushButton *kovetkezo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void optionsChanged();
    // Searches from..end of the active text and places a match; false when none.
    bool findAndPlace(qsizetype from, qsizetype end);

    qsizetype SearchStart = 0;
    qsizetype SearchLength = 0;
};

// The one instance, made by RegisterSearchCommands; gone with the main window.
extern QPointer<TEditorSearch> EditorSearch;
