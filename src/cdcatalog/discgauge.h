#pragma once

#include <QProgressBar>

// The main window's gauge of a drive's used room: a light blue bar filled
// in navy up to the value, without text.
class DiscGauge : public QProgressBar
{
    Q_OBJECT

public:
    explicit DiscGauge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
