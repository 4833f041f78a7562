#pragma once

#include <QMainWindow>

class TQuibMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TQuibMain(QWidget *parent = nullptr);
};
