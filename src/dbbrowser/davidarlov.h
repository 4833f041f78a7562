#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class DbDatabase;
class LazyQueryModel;
class QLineEdit;
class QPushButton;
class QTableView;

// "Értéklista": a value picked from the rows of a query for a grid cell. The
// caller hands in the three lines of the query (see ValueList), opens it and
// shows the dialog; the filter edit narrows the rows to those whose first
// column begins with its text (a bound value), a click on a column title
// orders by that column.
class TDAVidarLOV : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarLOV(QWidget *parent = nullptr);
    ~TDAVidarLOV() override;

    // Query1: the connection and the three lines; opening closes what was open.
    void setQuery(DbDatabase *db, const QStringList &lines);
    QStringList queryLines() const { return m_lines; }
    // The filter's value bound to line 1's placeholder (none before a filter).
    QVariantList queryParams() const { return m_params; }
    bool openQuery();
    void closeQuery();
    bool isQueryOpen() const { return m_open; }
    QString errorString() const { return m_error; }
    LazyQueryModel *query() const { return Query1; }

    // Shows the dialog modally; on OK the value of column (0 the first) of
    // the chosen row; nullopt-like invalid QVariant on Cancel or without a row.
    bool choose(int column, QVariant *value);
    // The value of column in the current row; invalid without one.
    QVariant currentValue(int column) const;

    void filtKeyUp();
    void dbgTitleClick(int column);
    void dbgDblClick();
    // Column styling after every opening.
    void Query1AfterOpen();
    // 1-based.
    int sortColumn() const { return m_sortColumn; }
    QString savedCondition() const { return m_savedCondition; }

    QLineEdit *filt = nullptr;
    QTableView *dbg = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Styling;
    void FormShow();
    bool reopen();

    QPointer<DbDatabase> m_db;
    LazyQueryModel *Query1 = nullptr;
    Styling *m_styling = nullptr;
    QStringList m_lines;
    QVariantList m_params;
    bool m_open = false;
    QString m_error;
    QString m_savedCondition;
    int m_sortColumn = 1;
};

// The one value-list dialog of the program (set by the first one made).
extern TDAVidarLOV *DAVidarLOV;
