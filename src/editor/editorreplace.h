#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class RadioGroup;

// The interactive replace window: finds a text in the active editor and
// asks match by match (`TEditorReplaceNext`) whether to replace it.
class TEditorReplace : public QWidget
{
    Q_OBJECT

public:
    explicit TEditorReplace(QWidget *parent = nullptr);

    // "Csere".
    void EditorReplaceAllgombClick();

    QComboBox *mit = nullptr;
    QComboBox *mire = nullptr;
    QCheckBox *teljszo = nullptr;
    QCheckBox *knbetu = nullptr;
    RadioGroup *rg = nullptr;
    QCheckBox *vezkod = nullptr;
    QPushButton *EditorReplaceAllgomb = nullptr;

    // True while an "all" run works without asking.
    bool busy() const { return m_busy; }

private:
    qsizetype SearchStart = 0;
    qsizetype SearchLength = 0;
    bool m_busy = false;
};

// The one instance, made by RegisterSearchCommands; gone with the main window.
extern QPointer<TEditorReplace> EditorReplace;
