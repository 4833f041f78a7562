#pragma once

#include "htmltags.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Adds, modifies and deletes the records of the program's HTML tag list.
class TAdminHTMLTags : public QDialog
{
    Q_OBJECT

public:
    explicit TAdminHTMLTags(QWidget *parent = nullptr);

    void FillTagLists();
    bool tagsModified() const { return TagsModified; }
    // Asks (message 5) and writes the list into folder when it was changed;
    // false when the write failed (the list stays marked changed).
    bool doHTMLsave(const QString &folder);

    QComboBox *megnszer = nullptr;
    QComboBox *tagszer = nullptr;
    QLineEdit *megn = nullptr;
    QLineEdit *jel = nullptr;
    QCheckBox *lez = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *OKBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tagszerChange(QComboBox *changed, int index);
    void Button2Click();
    void Button1Click();
    void Button3Click();
    void selectBoth(int index);
    // Sorts, stores and shows the list; returns where record went.
    int storeSorted(QList<HTMLTagRecord> records, const HTMLTagRecord &record);

    int SelectedIndex = -1;
    bool TagsModified = false;
};
