#pragma once

#include <QDialog>
#include <QPointer>

class DrawnComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TmdiStructure;

// "Oszlop hozzáadása, módosítása": a column's name, description, type,
// size, flags, default value and bounds. The pickers at the top offer a
// table of the structure window and one of its columns when no column is
// selected there. The type and the default value complete what is typed
// from their lists. Made once and kept for the whole run.
class TStructureColumn : public QDialog
{
    Q_OBJECT

public:
    explicit TStructureColumn(QWidget *parent = nullptr);
    ~TStructureColumn() override;

    void setWindow(TmdiStructure *window) { m_window = window; }
    // The column index chosen in the column picker, -1 when none.
    int chosenColumn() const;
    // The size as filled by the command: kept as it is even when it is no
    // size a user could type (a file's or the database browser's "-1").
    void setSize(const QString &size);
    // The type box shows text: its item when one equals it, else the text.
    void setType(const QString &text);

    void FormShow();
    void cbtablesChange();
    void cbcolsChange();
    void edColNameExit();
    void edTypeKeyUp(QComboBox *box, int key);

    DrawnComboBox *cbtables = nullptr;
    DrawnComboBox *cbcols = nullptr;
    QLineEdit *edColName = nullptr;
    QLineEdit *edMegn = nullptr;
    QComboBox *edType = nullptr;
    QLineEdit *edSize = nullptr;
    QCheckBox *cbREQ = nullptr;
    QCheckBox *cbPKEY = nullptr;
    QWidget *pnlSpec = nullptr;
    QComboBox *edDefault = nullptr;
    QLineEdit *edMin = nullptr;
    QLineEdit *edMax = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The lists as the program knows them now, the texts kept.
    void reloadLists();

    QPointer<TmdiStructure> m_window;
    QString m_filledSize;
};

// The one column dialog of the program, made on first use.
extern TStructureColumn *StructureColumn;
TStructureColumn *structureColumnDialog();
