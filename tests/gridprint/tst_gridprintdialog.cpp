/*
 * Works the setup dialog of a TOlkGridPrint through its own widgets and then looks at the settings
 * it leaves behind. Each test hands withDialog a piece of work, which runs in the dialog's event
 * loop while ShowSetupDialog is still waiting; the widgets are reached through members or by
 * object name. What is checked after withDialog is what outlasts the dialog: settings, registry
 * and current preset name. The choosers for font and colour are replaced for one test, since
 * nobody is there to answer them.
 */
#include "messageanswers.h"
#include "quibtest.h"

#include "gridprint/colorswatch.h"
#include "gridprint/olkgridprint.h"
#include "gridprint/olkgridprintdlg.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

// The setup dialog as a user works it: its six pages, what it shows of the
// settings, what "Mentés" and "Mégsem" do, and the presets page.
class TestGridPrintDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void pagesAndTexts();
    void showsSettings();
    void cancelLeavesSettings();
    void okAppliesSettings();
    void fontAndColourChoice();
    void presetPageSavesAndLoads();

private:
    // Shows the setup dialog of gp and runs work on it once it is up.
    void withDialog(TOlkGridPrint &gp, const std::function<void(TOlkGridPrintDlg *)> &work);
};

void TestGridPrintDialog::init()
{
    QuibTest::resetSandbox();
}

// ShowSetupDialog returns only when the dialog is closed, so the work has to be queued beforehand:
// the signal gives the new dialog, and a timer of 0 ms runs work as soon as the dialog's event
// loop turns. The lambdas may capture locals by reference because those outlive the call.
void TestGridPrintDialog::withDialog(TOlkGridPrint &gp,
                                     const std::function<void(TOlkGridPrintDlg *)> &work)
{
    bool ran = false;
    QMetaObject::Connection c =
        connect(&gp, &TOlkGridPrint::setupDialogCreated, this, [&](TOlkGridPrintDlg *dialog) {
            // With the dialog as context object, the timer is dropped if the dialog is destroyed
            // before it fires.
            QTimer::singleShot(0, dialog, [&, dialog] {
                ran = true;
                work(dialog);
                // Work that neither pressed a button nor got that far would leave the dialog open
                // and the test waiting forever. A failed QCOMPARE inside work only returns from
                // work, so this line is still reached.
                if (dialog->isVisible())
                    dialog->reject();
            });
        });
    // True says that the dialog was shown, not that it was accepted: it is expected after a cancel
    // as well.
    QVERIFY(gp.ShowSetupDialog());
    // The connected lambda refers to locals of this call and must not be there for a later dialog
    // of the same gp.
    disconnect(c);
    // Without this a dialog that never came up would pass, since none of the checks in work would
    // have run.
    QVERIFY(ran);
    // Both ways to the dialog, the accessor and the global pointer, have to be empty again once it
    // is closed.
    QVERIFY(!gp.setupDialog());
    QVERIFY(!OlkGridPrintDlg);
}

void TestGridPrintDialog::pagesAndTexts()
{
    TOlkGridPrint gp;
    withDialog(gp, [](TOlkGridPrintDlg *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Nyomtatási tulajdonságok"));
        QStringList tabs;
        for (int i = 0; i < dialog->pages->count(); ++i)
            tabs << dialog->pages->tabText(i);
        // The order counts: fontAndColourChoice selects the header page by its index 4.
        QCOMPARE(tabs, (QStringList{"Sémák", "Oldal", "Címsor", "Lábléc", "Fejléc", "Adatok"}));
        QCOMPARE(dialog->pages->currentIndex(), 0);
        QCOMPARE(dialog->OKBtn->text(), QStringLiteral("Mentés"));
        QVERIFY(dialog->OKBtn->isDefault());
        QCOMPARE(dialog->CancelBtn->text(), QStringLiteral("Mégsem"));

        auto *style = dialog->findChild<QComboBox *>(QStringLiteral("HeaderBorderStyle"));
        QVERIFY(style);
        // Entries follow the numbers of the pen styles, as okAppliesSettings shows: choosing index
        // 6 gives psInsideFrame.
        QCOMPARE(style->count(), 7);
        QCOMPARE(style->itemText(6), QStringLiteral("Belső keret"));
        QCOMPARE(style->itemText(3), QStringLiteral("Szaggatott, kettős pontozott"));
        auto *align = dialog->findChild<QComboBox *>(QStringLiteral("CellAlign"));
        // The first three entries are shared with the title's list, which ends there; only cells
        // can follow the grid or the data type.
        QCOMPARE(align->itemText(3), QStringLiteral("A táblázatnak megfelelően"));
        QCOMPARE(align->itemText(4), QStringLiteral("Az adattípusnak megfelelően"));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("TitleAlign"))->count(), 3);
        // Five of the seven print options are in this list. Date and page number have check boxes
        // of their own, FooterDate and FooterPagenum.
        QCOMPARE(dialog->PrintOptions->count(), 5);
        // The names differ from group to group, BorderWidth for page and title but BorderSize for
        // the others, so they are looked up exactly as written.
        for (const char *name : {"PageBorderWidth", "TitleBorderWidth", "FooterBorderSize",
                                 "HeaderBorderSize", "CellBorderSize", "TitleDistanceFromText",
                                 "FooterDistanceFromText", "CellMarginBottom"})
            QVERIFY2(dialog->findChild<QSpinBox *>(QLatin1String(name)), name);
        for (const char *name : {"TitleFontName", "FooterFontSize", "HeaderFontStyle"})
            QVERIFY2(dialog->findChild<QLabel *>(QLatin1String(name)), name);

        const QStringList texts = QuibTest::shownTexts(dialog);
        QVERIFY2(QuibTest::withOldLetters(texts).isEmpty(),
                 qPrintable(QuibTest::withOldLetters(texts).join(QLatin1Char('\n'))));
        QVERIFY(texts.join(QLatin1Char('\n')).contains(QStringLiteral("Betűtípus")));
        // Every page fits the dialog.
        for (int i = 0; i < dialog->pages->count(); ++i) {
            QWidget *page = dialog->pages->widget(i);
            QVERIFY(page->minimumSizeHint().width() <= dialog->pages->width());
            QVERIFY(page->minimumSizeHint().height() <= dialog->pages->height());
        }
    });
}

// Sets the fields before the dialog opens and reads them back from the widgets.
void TestGridPrintDialog::showsSettings()
{
    TOlkGridPrint gp;
    gp.Title.Align = taCenter;
    gp.Title.Font.font.setBold(true);
    gp.Title.Font.font.setItalic(true);
    gp.Title.Border = tbtBorder;
    gp.Cell.BorderType = cbtUnderLine;
    gp.PrintOptions = {poHeader, poDataBorder, poPageNumber};
    withDialog(gp, [](TOlkGridPrintDlg *dialog) {
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("TitleAlign"))->currentText(),
                 QStringLiteral("Középre"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("TitleFontStyle"))->text(),
                 QStringLiteral("Félkövér,Dőlt"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("CellFontStyle"))->text(),
                 QStringLiteral("Alapbeállítás"));
        QVERIFY(dialog->findChild<QGroupBox *>(QStringLiteral("TitleBorder"))->isChecked());
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("CellBorderType"))->currentText(),
                 QStringLiteral("Csak aláhúzás"));
        QList<bool> checked;
        for (int i = 0; i < dialog->PrintOptions->count(); ++i)
            checked << (dialog->PrintOptions->item(i)->checkState() == Qt::Checked);
        // The items stand for title, header, footer, page frame and data frame. With poHeader and
        // poDataBorder set, items 1 and 4 are checked; poPageNumber shows in FooterPagenum
        // instead.
        QCOMPARE(checked, (QList<bool>{false, true, false, false, true}));
        QVERIFY(dialog->FooterPagenum->isChecked());
        QVERIFY(!dialog->FooterDate->isChecked());
    });
}

// Edits one text and one list so that both kinds of change are seen to be dropped. taCenter is the
// alignment a new object starts with.
void TestGridPrintDialog::cancelLeavesSettings()
{
    TOlkGridPrint gp;
    gp.Title.Caption = QStringLiteral("Eredeti");
    withDialog(gp, [](TOlkGridPrintDlg *dialog) {
        dialog->TitleCaption->setText(QStringLiteral("Módosított"));
        dialog->findChild<QComboBox *>(QStringLiteral("TitleAlign"))->setCurrentIndex(2);
        dialog->CancelBtn->click();
    });
    QCOMPARE(gp.Title.Caption, QStringLiteral("Eredeti"));
    QCOMPARE(gp.Title.Align, taCenter);
}

void TestGridPrintDialog::okAppliesSettings()
{
    TOlkGridPrint gp;
    withDialog(gp, [](TOlkGridPrintDlg *dialog) {
        dialog->TitleCaption->setText(QStringLiteral("Új cím"));
        // Index 2 is the right alignment. The list goes by position on the screen and not by the
        // number of the value, which is 1 for taRightJustify in a stored preset.
        dialog->findChild<QComboBox *>(QStringLiteral("TitleAlign"))->setCurrentIndex(2);
        dialog->findChild<QComboBox *>(QStringLiteral("HeaderBorderStyle"))->setCurrentIndex(6);
        dialog->findChild<QSpinBox *>(QStringLiteral("PageMarginTop"))->setValue(12);
        dialog->PrintOptions->item(4)->setCheckState(Qt::Checked);
        dialog->FooterDate->setChecked(true);
        dialog->TitleOnAllPages->setChecked(false);
        dialog->findChild<QGroupBox *>(QStringLiteral("FooterBorder"))->setChecked(true);
        dialog->OKBtn->click();
    });
    QCOMPARE(gp.Title.Caption, QStringLiteral("Új cím"));
    QCOMPARE(gp.Title.Align, taRightJustify);
    QCOMPARE(gp.Header.Pen.Style, int(psInsideFrame));
    QCOMPARE(gp.PageMargins.Top, 12);
    QVERIFY(gp.PrintOptions.contains(poDataBorder));
    QVERIFY(gp.PrintOptions.contains(poDate));
    // Header and title were not touched above, so these two show that the untouched items keep the
    // state the settings had: header on, title off.
    QVERIFY(gp.PrintOptions.contains(poHeader));
    QVERIFY(!gp.PrintOptions.contains(poTitle));
    QCOMPARE(gp.Title.TitleToAllPage, false);
    QCOMPARE(gp.Footer.Border, tbtBorder);
}

void TestGridPrintDialog::fontAndColourChoice()
{
    // Both choosers are static, hence shared by all dialogs. They are kept here and put back
    // below, or later tests would get the replacements.
    const auto oldFont = TOlkGridPrintDlg::chooseFont;
    const auto oldColor = ColorSwatch::chooseColor;
    // Changes the font in place and returns true for a choice made. A real font dialog would wait
    // here for the user.
    TOlkGridPrintDlg::chooseFont = [](QWidget *, QFont *font) {
        font->setFamily(QStringLiteral("Liberation Mono"));
        font->setPointSize(14);
        font->setStrikeOut(true);
        return true;
    };
    ColorSwatch::chooseColor = [](QWidget *, int *color) {
        *color = 0x0000FF;
        return true;
    };
    TOlkGridPrint gp;
    withDialog(gp, [](TOlkGridPrintDlg *dialog) {
        // Brings up the header page first, so that its swatch is on display when the mouse click
        // is sent to it.
        dialog->pages->setCurrentIndex(4);
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("Button3"));
        QCOMPARE(button->text(), QStringLiteral("Változtatás"));
        button->click();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("HeaderFontName"))->text(),
                 QStringLiteral("Liberation Mono"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("HeaderFontSize"))->text(),
                 QStringLiteral("14"));
        // Only strikeout is named: the header's font had no style before and the chooser set just
        // this one.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("HeaderFontStyle"))->text(),
                 QStringLiteral("Áthúzott"));
        auto *swatch = dialog->findChild<ColorSwatch *>(QStringLiteral("HeaderBrushColor"));
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(swatch->color(), 0x0000FF);
        dialog->OKBtn->click();
    });
    TOlkGridPrintDlg::chooseFont = oldFont;
    ColorSwatch::chooseColor = oldColor;
    QCOMPARE(gp.Header.Font.font.family(), QStringLiteral("Liberation Mono"));
    QVERIFY(gp.Header.Font.font.strikeOut());
    QCOMPARE(gp.Header.Brush.Color, 0x0000FF);
    // The other pages' fonts stay as they were.
    QCOMPARE(gp.Cell.Font.font, GridFont::defaultFont());
}

// Captures gp as well, because the settings have to be looked at while the dialog is still open.
void TestGridPrintDialog::presetPageSavesAndLoads()
{
    TOlkGridPrint gp;
    gp.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    withDialog(gp, [&gp](TOlkGridPrintDlg *dialog) {
        QCOMPARE(dialog->cbSema->count(), 0);
        dialog->TitleCaption->setText(QStringLiteral("Mentett cím"));
        dialog->cbSema->setEditText(QStringLiteral("Első"));
        dialog->btnSave->click();
        // Saving takes the dialog's values into the settings too.
        QCOMPARE(gp.Title.Caption, QStringLiteral("Mentett cím"));
        QCOMPARE(dialog->cbSema->count(), 1);
        QCOMPARE(dialog->cbSema->itemText(0), QStringLiteral("Első"));

        // An edit not saved is replaced by the stored text on loading; the combo box still names
        // the preset saved just before.
        dialog->TitleCaption->setText(QStringLiteral("Elvetett"));
        dialog->btnLoad->click();
        QCOMPARE(dialog->TitleCaption->text(), QStringLiteral("Mentett cím"));

        // Set up only for the refused name: the slash brings up one box, and the list must not
        // gain an entry for it.
        MessageAnswers boxes;
        boxes.press("OK");
        dialog->cbSema->setEditText(QStringLiteral("rossz/név"));
        dialog->btnSave->click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(dialog->cbSema->count(), 1);
        dialog->CancelBtn->click();
    });
    Registry registry;
    QVERIFY(registry.keyExists(QStringLiteral("Software\\Quib\\GridPrint\\Első")));
    // Cancel does not undo a save: the key stays in the registry and the preset remains the
    // current one.
    QCOMPARE(gp.Preset.Name(), QStringLiteral("Első"));
}

QUIB_TEST_MAIN(TestGridPrintDialog)
#include "tst_gridprintdialog.moc"
