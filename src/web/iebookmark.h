#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A favourite's name and address, for adding and editing favourites in the
// browser window. Made once and kept for the whole run; the browser window
// fills the fields, shows it modally and reads them back after "Mentés".
class TIEBookmark : public QDialog
{
    Q_OBJECT

public:
    explicit TIEBookmark(QWidget *parent = nullptr);
    ~TIEBookmark() override;

    // The one dialog of the running program, made on first use when the
    // program did not make it at start-up.
    static TIEBookmark *instance();

    QLabel *Label1 = nullptr;
    QLineEdit *edMegn = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edURL = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TIEBookmark *IEBookmark;
