#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TOlkPrintPreview;

// The window in which a grid print's preview shows its pages: zoom, page
// choice, printing every page, closing. Made for each preview.
class TGridPrintPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TGridPrintPreview(QWidget *parent = nullptr);
    ~TGridPrintPreview() override;

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbZoom = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbPage = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    TOlkPrintPreview *pp = nullptr;

    void cbZoomChange(int index);
    void cbPageChange(int index);
    void btnPrintClick();
    void ppPrintProgress(int pageNum, int progress, bool &abortIt);

public Q_SLOTS:
    // Closing waits while the pages are being printed.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The preview window while one is shown.
extern TGridPrintPreview *GridPrintPreview;
