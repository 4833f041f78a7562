/*
 * Shows and edits the properties of one SQL page in a dialog that is built once and refilled for
 * each use. editPage and newPage first overwrite every field, then both go through runDialog,
 * which yields the confirmed caption or nothing. A double-click on a history entry stores its
 * original text in m_chosen and accepts the dialog, so editPage can hand it out after runDialog
 * returns. The list is drawn by a delegate whose paint and sizeHint share one text-cutting helper,
 * which keeps row heights and drawn text in step.
 */
#include "davidarsqlproperty.h"

#include "dbformparts.h"
#include "sqlpage.h"

#include "frame/translate.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

TDAVidarSQLProperty *DAVidarSQLProperty = nullptr;

namespace {

constexpr int kSide = 2;
constexpr int kTop = 3;
constexpr int kExtraHeight = 6;
constexpr int kMaxLines = 6;

// History entries: word-wrapped, at most a few lines ended by an ellipsis,
// with a line under each.
class HistoryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
        painter->setPen(selected ? opt.palette.highlightedText().color()
                                 : opt.palette.text().color());
        // The text loses kSide on both sides, the same 2 * kSide that sizeHint subtracts. If the
        // two differed, the text could wrap into more lines than the row has room for.
        const QRect text = opt.rect.adjusted(kSide, kTop, -kSide, 0);
        painter->drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          fitted(opt.fontMetrics, index.data().toString(), text.width()));
        painter->setPen(opt.palette.mid().color());
        painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Before the view gives a rectangle, the width comes from the list itself, less 24 pixels.
        // A rectangle 200 wide leaves 196 for the text, and the floor of 40 leaves at least 36, so
        // wrapping never gets a zero or negative width.
        const int width =
            qMax(40, option.rect.width() > 0 ? option.rect.width() : option.widget->width() - 24) -
            2 * kSide;
        const QString text = fitted(option.fontMetrics, index.data().toString(), width);
        const QRect bounds =
            option.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        return {width, bounds.height() + kExtraHeight};
    }

private:
    // The text wrapped to width, cut with an ellipsis after a few lines.
    static QString fitted(const QFontMetrics &metrics, const QString &text, int width)
    {
        // The limit is in pixels because boundingRect measures wrapped height: with a line spacing
        // of 15, six lines give 90. The rectangle height of 100000 only leaves the wrapping room
        // to run.
        const int limit = metrics.lineSpacing() * kMaxLines;
        if (metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() <=
            limit)
            return text;
        QString cut = text;
        // Each round drops an eighth of what is left, so long SQL shrinks in few measurements: 800
        // characters become 700, then 613. Under 16 characters it goes one by one, and the qMax
        // guarantees progress, so the loop ends at the latest with an empty string.
        while (!cut.isEmpty() && metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                      cut + QStringLiteral("…"))
                                         .height() > limit)
            cut.chop(qMax<qsizetype>(1, cut.size() / 8));
        return cut + QStringLiteral("…");
    }
};

} // namespace

TDAVidarSQLProperty::TDAVidarSQLProperty(QWidget *parent) : QDialog(parent, DbForm::DialogFlags)
{
    if (!DAVidarSQLProperty)
        DAVidarSQLProperty = this;
    setObjectName(QStringLiteral("DAVidarSQLProperty"));
    setWindowTitle(QStringLiteral("SQL-lap tulajdonságok"));
    setModal(true);

    megn = new QLineEdit(this);
    megn->setObjectName(QStringLiteral("megn"));
    filename = new QLineEdit(this);
    filename->setObjectName(QStringLiteral("filename"));
    filename->setReadOnly(true);
    ldate = DbForm::valueLabel(this, "ldate");
    llong = DbForm::valueLabel(this, "llong");
    lsorok = DbForm::valueLabel(this, "lsorok");
    lbHistory = new QListWidget(this);
    lbHistory->setObjectName(QStringLiteral("lbHistory"));
    // The list does not take ownership of a delegate; the parent argument is what gets it deleted
    // with the list.
    lbHistory->setItemDelegate(new HistoryDelegate(lbHistory));
    lbHistory->setWordWrap(true);
    // Entries differ in their number of lines, so the view must ask sizeHint for each row instead
    // of reusing the first height.
    lbHistory->setUniformItemSizes(false);
    // Lays the items out again when the list is resized, since their wrapping and height depend on
    // its width.
    lbHistory->setResizeMode(QListView::Adjust);
    connect(lbHistory, &QListWidget::itemDoubleClicked, this,
            &TDAVidarSQLProperty::lbHistoryDblClick);

    btnOK = DbForm::okButton(this);
    btnCancel = DbForm::cancelButton(this);

    auto label = [this](const char *name, const char *text, QWidget *buddy) {
        return DbForm::label(this, name, text, buddy);
    };
    auto *form = new QFormLayout;
    form->addRow(label("Label1", "&Megnevezés:", megn), megn);
    form->addRow(label("Label2", "Állomány:", filename), filename);
    form->addRow(label("Label3", "Futtatva:", nullptr), ldate);
    form->addRow(label("Label4", "Futásidő:", nullptr), llong);
    form->addRow(label("Label5", "Sorok:", nullptr), lsorok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(label("Label6", "&Előzmények:", lbHistory));
    layout->addWidget(lbHistory, 1);
    layout->addLayout(DbForm::buttonRow({btnOK, btnCancel}));
    resize(420, 380);

    TranslateComponentTexts(this, true);
}

TDAVidarSQLProperty::~TDAVidarSQLProperty()
{
    if (DAVidarSQLProperty == this)
        DAVidarSQLProperty = nullptr;
}

QString TDAVidarSQLProperty::durationText(qint64 milliseconds)
{
    // An end before the start counts as zero, as a negative value would put minus signs into the
    // parts. For 3725042 ms the parts are 1 hour, 62 % 60 = 2 minutes, 3725 % 60 = 5 seconds and
    // 42 ms, giving "01:02:05.042". Hours are not wrapped at 24.
    milliseconds = qMax<qint64>(0, milliseconds);
    const qint64 hours = milliseconds / 3600000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<QString> TDAVidarSQLProperty::editPage(const tsqls &page, bool withHistory,
                                                     std::optional<QString> *chosenHistory)
{
    megn->setText(page.Caption);
    filename->setText(page.FileName);
    if (page.Run) {
        ldate->setText(page.BeginDate.time().toString(QStringLiteral("H:mm:ss")));
        llong->setText(durationText(page.BeginDate.msecsTo(page.EndDate)));
        // A negative row count means there is no figure to show, so the label stays empty; 0 is
        // shown as a real result.
        lsorok->setText(page.Rows < 0 ? QString() : QString::number(page.Rows));
    } else {
        ldate->clear();
        llong->clear();
        lsorok->clear();
    }
    lbHistory->clear();
    if (withHistory) {
        for (const QString &entry : page.History) {
            // Line breaks become spaces only in the shown copy, "\r\n" first so that a pair gives
            // one space and not a stray carriage return. The untouched entry travels in
            // Qt::UserRole and is what a double-click returns.
            QString shown = entry;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            auto *item = new QListWidgetItem(shown, lbHistory);
            item->setData(Qt::UserRole, entry);
        }
    }
    const std::optional<QString> caption = runDialog();
    // Written even when the dialog was cancelled; it is then empty, because runDialog resets
    // m_chosen before showing.
    if (chosenHistory)
        *chosenHistory = m_chosen;
    return caption;
}

std::optional<QString> TDAVidarSQLProperty::newPage(const QString &proposedCaption)
{
    megn->setText(proposedCaption);
    filename->clear();
    ldate->clear();
    llong->clear();
    lsorok->clear();
    lbHistory->clear();
    return runDialog();
}

std::optional<QString> TDAVidarSQLProperty::runDialog()
{
    // The dialog object is reused, so a choice left from an earlier call must go before this one
    // starts.
    m_chosen.reset();
    megn->selectAll();
    megn->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    const QString caption = megn->text();
    if (caption.isEmpty())
        return std::nullopt;
    return caption;
}

void TDAVidarSQLProperty::lbHistoryDblClick()
{
    QListWidgetItem *item = lbHistory->currentItem();
    if (!item)
        return;
    // accept() ends exec() as OK, so the caption is returned too; with an empty caption runDialog
    // returns nothing, though the chosen entry is still passed on.
    m_chosen = item->data(Qt::UserRole).toString();
    accept();
}
