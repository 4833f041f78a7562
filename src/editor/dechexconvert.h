#pragma once

#include "colorconvert.h"

#include <QWidget>

class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Dec<->HEX": converts a colour between decimal components, hexadecimal
// components and the HTML notation, with a preview and a copy button. A
// window of its own beside the main window, not modal.
class TDecHexConvert : public QWidget
{
    Q_OBJECT

public:
    explicit TDecHexConvert(QWidget *parent = nullptr);
    ~TDecHexConvert() override;

    // "Átszámítás": one conversion; a value that is not a number shows
    // message 37.
    void Button1Click();
    // Colours the preview from d1..d3.
    void doPreview();
    QColor previewColor() const;

    QLineEdit *d1 = nullptr;
    QLineEdit *d2 = nullptr;
    QLineEdit *d3 = nullptr;
    QLineEdit *h1 = nullptr;
    QLineEdit *h2 = nullptr;
    QLineEdit *h3 = nullptr;
    QLineEdit *htmlhex = nullptr;
    QFrame *spanel = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ColorFields fields() const;
    void setFields(const ColorFields &f);
    void copyHtml();
    void clearFields();
};

// The one colour converter of the running program (null before it exists).
extern TDecHexConvert *DecHexConvert;
