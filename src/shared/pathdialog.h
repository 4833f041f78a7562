#pragma once

#include <QDialog>
#include <QStringList>

class DirectoryList;
class QComboBox;
class QLineEdit;
class QPushButton;

// The folder picker: a mount box in place of drive letters, the folder list
// and a field to create a new folder in the current one. One instance lives
// for the whole run and keeps its last folder between uses.
class TPathDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPathDialog(QWidget *parent = nullptr);
    ~TPathDialog() override;

    // Starts at path when its folder part exists (at path itself when that is
    // a folder, else at its folder part); otherwise where the dialog was left.
    void startAt(const QString &path);

    // The folder list's folder with exactly one trailing "/" when
    // withSeparator, else without one (the root stays "/").
    QString dialogPath(bool withSeparator) const;

    // "Létrehoz": creates Edit1's folder (with missing parents) in the
    // current folder and opens it.
    void Button1Click();

    // The mount roots offered by dcb; read when the dialog is first shown.
    void setMountRoots(const QStringList &roots);
    QStringList mountRoots() const { return m_roots; }

    QComboBox *dcb = nullptr;
    DirectoryList *dlb = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ensureMounts();
    void ensureFolder();
    void dcbChange(int index);
    void syncMountBox(const QString &folder);

    QStringList m_roots;
    bool m_mountsRead = false;
};

// The program's one folder picker (set by the first TPathDialog made).
extern TPathDialog *PathDialog;

// Shows the folder picker modally, starting at path when possible; true when
// the user pressed OK. Makes the picker when none exists yet.
bool ExecutePathDialog(const QString &path);
// The folder chosen last (see TPathDialog::dialogPath).
QString GetDialogPath(bool withSeparator);
