#pragma once

#include "platform/dbtypes.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class DbDatabase;
class QComboBox;
class QLabel;
class QPushButton;

// "Szülő gyermek kapcsolat": the table, the link column and the index of a
// detail table shown beside its master. Made once and kept for the whole
// run.
class TDAVidarMasterDetail : public QDialog
{
    Q_OBJECT

public:
    struct Link
    {
        QString detailTable;
        QString linkColumn;
        // Empty when no index was chosen.
        QString detailIndex;
        QStringList indexFields;
    };

    explicit TDAVidarMasterDetail(QWidget *parent = nullptr);
    ~TDAVidarMasterDetail() override;

    // The fields of an index as the dialog compares them: joined by ";".
    static QString indexFieldsText(const QStringList &fields);

    // Fills the dialog for a master: the tables of its database (Table1 reads
    // them on db), the master's name and the fields text of its current index.
    // A query master leaves the index label and the index list as they were.
    void setup(DbDatabase *db, const QStringList &tables, const QString &masterName,
               const QString &masterIndexText, bool queryMaster);
    // Shows the dialog; true on OK with a detail table and a link column.
    bool choose(Link *link);
    Link link() const;

    void tblDETAILChange();
    void tblDETAILCOLUMNChange();

    QLabel *tblMASTER = nullptr;
    QLabel *IDXMASTER = nullptr;
    QComboBox *tblDETAIL = nullptr;
    QComboBox *tblDETAILCOLUMN = nullptr;
    QComboBox *tblDETAILINDEX = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void updateButtons();

    QPointer<DbDatabase> m_db;
    // Table1: the indexes of the chosen detail table.
    QList<DbIndex> m_indexes;
};

// The one link dialog of the program (set by the first one made).
extern TDAVidarMasterDetail *DAVidarMasterDetail;
