#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct tsqls;

// "SQL-lap tulajdonságok": a page's caption, its file, the figures of its last
// run and its run history. Made once and kept for the whole run.
class TDAVidarSQLProperty : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarSQLProperty(QWidget *parent = nullptr);
    ~TDAVidarSQLProperty() override;

    // Fills the dialog from page (with its history when withHistory) and
    // shows it. The result: the caption confirmed, or nothing when cancelled
    // or emptied. A double-clicked history entry closes the dialog as OK and
    // is kept in *chosenHistory.
    std::optional<QString> editPage(const tsqls &page, bool withHistory,
                                    std::optional<QString> *chosenHistory);
    // A new page: only the proposed caption.
    std::optional<QString> newPage(const QString &proposedCaption);

    QLineEdit *megn = nullptr;
    QLineEdit *filename = nullptr;
    QLabel *ldate = nullptr;
    QLabel *llong = nullptr;
    QLabel *lsorok = nullptr;
    QListWidget *lbHistory = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // "hh:nn:ss.zzz" of a run's length.
    static QString durationText(qint64 milliseconds);

private:
    std::optional<QString> runDialog();
    void lbHistoryDblClick();

    std::optional<QString> m_chosen;
};

// The one page properties dialog of the program (set by the first one made).
extern TDAVidarSQLProperty *DAVidarSQLProperty;
