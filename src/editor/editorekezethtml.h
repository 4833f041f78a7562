#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class RadioGroup;
class TmdiEditor;
struct ConversionRule;

// Accented letters to their HTML texts or back, by the table
// "htmlkonvert.zel", in the active editor or in every editor.
class TEditorEkezetHTML : public QDialog
{
    Q_OBJECT

public:
    explicit TEditorEkezetHTML(QWidget *parent = nullptr);

    // "Csere az aktuális dokumentumban".
    void OKBtnClick();
    // "Csere minden dokumentumban".
    void EditorReplaceAllinallClick();

    RadioGroup *mitmire = nullptr;
    QLabel *allnev = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *EditorReplaceAllinall = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    // The table's rules; false (nothing to do) when the table is missing or
    // cannot be read.
    bool loadTable(QList<ConversionRule> *rules);
    void convert(TmdiEditor *editor, const QList<ConversionRule> &rules);

    bool m_running = false;
};

// The one instance, made by RegisterSearchCommands; gone with the main window.
extern QPointer<TEditorEkezetHTML> EditorEkezetHTML;

// "Windows -> OEM": the active editor's characters by "oemkonvert.zel". A
// table with a bad code is reported and converts nothing.
void doOEMConvert();
