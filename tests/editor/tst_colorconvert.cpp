/*
 * Checks the conversion between decimal, hex and HTML colour notation, first on plain ColorFields
 * and then through the TDecHexConvert form. ConvertColorFields and PreviewColor change the fields
 * in place, so the data rows list the complete state expected afterwards, untouched fields
 * included. The form tests then type or set text, click the buttons and read the same results back
 * from the line edits, the preview and the clipboard.
 */
#include "editor/colorconvert.h"
#include "editor/dechexconvert.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class TestColorConvert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row sees what another
    // left in the sandbox.
    void init() { QuibTest::resetSandbox(); }

    void conversions_data()
    {
        QTest::addColumn<QStringList>("input"); // d1 d2 d3 h1 h2 h3 htmlhex
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("previewDue");
        // The typed parameters let the rows below pass plain braced lists, which the streaming
        // operator of a test row can't take.
        auto row = [](const char *name, QStringList in, QStringList out, bool ok, bool preview) {
            QTest::newRow(name) << in << out << ok << preview;
        };
        row("decimal to hex", {"255", "128", "0", "", "", "", ""},
            {"255", "128", "0", "FF", "80", "00", "#FF8000"}, true, false);
        // Values above 255 are not clamped: 300 is 1*256 + 2*16 + 12, so 12C. With the other two
        // components empty, htmlhex stays empty.
        row("three hex digits", {"300", "", "", "", "", "", ""}, {"300", "", "", "12C", "", "", ""},
            true, false);
        row("html to components", {"", "", "", "", "", "", "#0A0B0C"},
            {"10", "11", "12", "0A", "0B", "0C", "#0A0B0C"}, true, true);
        row("html lower case without hash", {"", "", "", "", "", "", "0a0b0c"},
            {"10", "11", "12", "0A", "0B", "0C", "0a0b0c"}, true, true);
        // Only the first pair of digits is used, FF or 255. The single F left over fills neither
        // the second nor the third component.
        row("short html", {"", "", "", "", "", "", "#FFF"}, {"255", "", "", "FF", "", "", "#FFF"},
            true, true);
        // Eight characters with the hash are too many for the notation. The text is left alone and
        // the result is still true, not an error.
        row("html of eight characters is ignored", {"", "", "", "", "", "", "#0A0B0C0"},
            {"", "", "", "", "", "", "#0A0B0C0"}, true, false);
        row("hex to decimal", {"", "", "", "FF", "80", "00", ""},
            {"255", "128", "0", "FF", "80", "00", ""}, true, true);
        // The hex form is the 32-bit two's complement of -1.
        row("negative decimal", {"-1", "", "", "", "", "", ""},
            {"-1", "", "", "FFFFFFFF", "", "", ""}, true, false);
        // Conversion stops at the bad field but keeps what came before: 12 has already become 0C,
        // while the valid 0 in d3 gets no hex value.
        row("bad decimal", {"12", "x", "0", "", "", "", ""}, {"12", "x", "0", "0C", "", "", ""},
            false, false);
        row("bad hex", {"", "", "", "GG", "", "", ""}, {"", "", "", "GG", "", "", ""}, false,
            false);
        row("nothing to do", {"", "", "", "", "", "", ""}, {"", "", "", "", "", "", ""}, true,
            false);
    }

    void conversions()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QFETCH(bool, ok);
        QFETCH(bool, previewDue);
        // The list follows the member order of ColorFields: three decimals, three hex values, then
        // the HTML text.
        ColorFields f{input[0], input[1], input[2], input[3], input[4], input[5], input[6]};
        bool due = false;
        QCOMPARE(ConvertColorFields(f, &due), ok);
        QCOMPARE(QStringList({f.d1, f.d2, f.d3, f.h1, f.h2, f.h3, f.htmlhex}), expected);
        QCOMPARE(due, previewDue);
    }

    void preview_data()
    {
        QTest::addColumn<QStringList>("decimals");
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QColor>("color"); // invalid: no preview
        QTest::newRow("orange") << QStringList{"255", "128", "0"} << QStringList{"255", "128", "0"}
                                << QColor(255, 128, 0);
        // Once one component has text, the empty ones are filled with 0. With all three empty, as
        // in the next row, they stay empty and there is no colour.
        QTest::newRow("green only")
            << QStringList{"", "200", ""} << QStringList{"0", "200", "0"} << QColor(0, 200, 0);
        QTest::newRow("all empty")
            << QStringList{"", "", ""} << QStringList{"", "", ""} << QColor();
        // The empty field is still filled with 0 although the x prevents a preview.
        QTest::newRow("not a number")
            << QStringList{"x", "", "5"} << QStringList{"x", "0", "5"} << QColor();
        // The colour takes the low byte, 300 - 256 = 44, while the field keeps its 300.
        QTest::newRow("low byte of large values")
            << QStringList{"300", "0", "0"} << QStringList{"300", "0", "0"} << QColor(44, 0, 0);
    }

    void preview()
    {
        QFETCH(QStringList, decimals);
        QFETCH(QStringList, filled);
        QFETCH(QColor, color);
        ColorFields f{decimals[0], decimals[1], decimals[2], {}, {}, {}, {}};
        const std::optional<QColor> shown = PreviewColor(f);
        QCOMPARE(QStringList({f.d1, f.d2, f.d3}), filled);
        // A default QColor is invalid, so such a row expects PreviewColor to return nothing.
        QCOMPARE(shown.has_value(), color.isValid());
        if (shown)
            QCOMPARE(*shown, color);
    }

    void formConvertsTypedDecimals()
    {
        TDecHexConvert form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Dec<->HEX"));
        // Typing goes in as key events, so the form reacts as it does to a user, and the preview
        // is checked before any button is clicked.
        QTest::keyClicks(form.d1, "255");
        QTest::keyClicks(form.d2, "128");
        QTest::keyClicks(form.d3, "0");
        // The preview follows the typing.
        QCOMPARE(form.previewColor(), QColor(255, 128, 0));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.h1->text(), QStringLiteral("FF"));
        QCOMPARE(form.h2->text(), QStringLiteral("80"));
        QCOMPARE(form.h3->text(), QStringLiteral("00"));
        QCOMPARE(form.htmlhex->text(), QStringLiteral("#FF8000"));

        form.htmlhex->setFocus();
        // The click copies the whole text of htmlhex and leaves it selected, though nothing was
        // selected by hand.
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#FF8000"));
        QCOMPARE(form.htmlhex->selectedText(), QStringLiteral("#FF8000"));

        // Clears the six component fields but leaves the HTML text, as the check after the loop
        // confirms.
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        for (QLineEdit *e : {form.d1, form.d2, form.d3, form.h1, form.h2, form.h3})
            QVERIFY(e->text().isEmpty());
        QCOMPARE(form.htmlhex->text(), QStringLiteral("#FF8000"));

        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    void formTypingOneComponentFillsTheOthers()
    {
        TDecHexConvert form;
        form.show();
        QTest::keyClicks(form.d2, "200");
        QCOMPARE(form.d1->text(), QStringLiteral("0"));
        QCOMPARE(form.d3->text(), QStringLiteral("0"));
        QCOMPARE(form.previewColor(), QColor(0, 200, 0));
    }

    void formHexFieldsAreUpperCase()
    {
        TDecHexConvert form;
        form.show();
        QTest::keyClicks(form.h1, "ab");
        QCOMPARE(form.h1->text(), QStringLiteral("AB"));
    }

    void formReadsHtmlNotation()
    {
        TDecHexConvert form;
        form.show();
        // The component fields are empty here, so the HTML text is the source for the conversion.
        // Its lower-case digits come out as upper case in h1.
        form.htmlhex->setText(QStringLiteral("#0a0b0c"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.h1->text(), QStringLiteral("0A"));
        QCOMPARE(form.d1->text(), QStringLiteral("10"));
        QCOMPARE(form.d2->text(), QStringLiteral("11"));
        QCOMPARE(form.d3->text(), QStringLiteral("12"));
        QCOMPARE(form.previewColor(), QColor(10, 11, 12));
    }

    void formBadInputShowsMessage37()
    {
        TDecHexConvert form;
        form.show();
        MessageAnswers answers;
        // The answer is queued before the click, because the message is expected while the click
        // is still being handled.
        answers.press(QStringLiteral("OK"));
        form.d1->setText(QStringLiteral("12a"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Számítási hiba!"));
        QVERIFY(answers.unexpected().isEmpty());
        // The conversion fails on the first field, so no hex value has been written.
        QVERIFY(form.h1->text().isEmpty());
    }
};

QUIB_TEST_MAIN(TestColorConvert)
#include "tst_colorconvert.moc"
