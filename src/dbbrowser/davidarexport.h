#pragma once

#include "tableexport.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// "Tábla exportálása": the fields and options of a table export. Made once
// and kept for the whole run, so the options chosen last are offered again.
class TDAVidarExport : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarExport(QWidget *parent = nullptr);
    ~TDAVidarExport() override;

    // Refills the field list for a dataset: every field ticked unless its
    // type is unrecognised and `blobs` is off. tableName is empty for a query.
    void prepare(const QList<DbField> &fields, const QString &tableName);
    // The options as chosen (format, header lines, INSERT and memo settings).
    TableExportOptions options() const;
    // The ticked fields, by their position in the dataset.
    QList<int> selectedColumns() const;

    // The save dialog's suggested suffix and filter entry for a format.
    static QString fileSuffix(TableExportOptions::Format format);
    static int filterIndex(TableExportOptions::Format format);

    void formaClick(int index);
    void blobsClick(bool checked);

    QListWidget *fields = nullptr;
    QCheckBox *fejlec = nullptr;
    QCheckBox *mezodefs = nullptr;
    QCheckBox *blobs = nullptr;
    QCheckBox *boolBox = nullptr; // `bool`
    QButtonGroup *forma = nullptr;
    QLineEdit *edDatum = nullptr;
    QTabWidget *pages = nullptr;
    QLineEdit *skit = nullptr;
    QLineEdit *nkit = nullptr;
    QCheckBox *njobb = nullptr;
    QLineEdit *edtblname = nullptr;
    QCheckBox *cbcols = nullptr;
    QLineEdit *edsorv = nullptr;
    QLineEdit *edSep = nullptr;
    QCheckBox *cblnbreak = nullptr;
    QCheckBox *cbOEM = nullptr;
    QCheckBox *cbdelete = nullptr;
    QButtonGroup *rgMEMO = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *Button1 = nullptr;

private:
    QList<bool> m_failed; // per list row: the field's type is unrecognised
};

// The one export dialog of the program (set by the first one made).
extern TDAVidarExport *DAVidarExport;
