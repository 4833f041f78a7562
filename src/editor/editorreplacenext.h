#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

// The question of the interactive replace: replace this match, skip it,
// replace all the rest without asking, or stop.
class TEditorReplaceNext : public QDialog
{
    Q_OBJECT

public:
    explicit TEditorReplaceNext(QWidget *parent = nullptr);

    // Shows the replacement and asks; returns the modal result (6 Yes, 7 No,
    // 10 Yes to all, 3 Abort, 0 when closed otherwise).
    int ask(const QString &replacement);

    // Tests answer the question here instead of the modal loop; it gets the
    // dialog with Label2 filled.
    static inline std::function<int(TEditorReplaceNext &)> answerHook;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnAll = nullptr;
    QPushButton *btnAbort = nullptr;
};

// The one instance, made by RegisterSearchCommands; gone with the main window.
extern QPointer<TEditorReplaceNext> EditorReplaceNext;
