#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Alapérték": the fixed value of a ticked destination field that has no
// source field. The text typed last is offered again.
class TTableSyncValue : public QDialog
{
    Q_OBJECT

public:
    explicit TTableSyncValue(QWidget *parent = nullptr);

    // Shows the question for fieldName and returns the text typed.
    QString askValue(const QString &fieldName);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *OKBtn = nullptr;
};
