/*
 * Makes and paints the edit fields and record pickers of dialogs. A picker item holds just a list
 * index as decimal text; whenever a row is painted, the callback fetches the model again, turns
 * that text back into an index and draws the record found there, so a renamed record shows its new
 * name at the next paint. Completion works on the item texts themselves.
 */
#include "structureforms.h"

#include "structuremodel.h"

#include "shared/drawnlist.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace StructureForm {

QLineEdit *upperCaseEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so a letter typed in the middle would throw it
        // there. It does not emit textEdited, so this handler does not call itself.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
    return edit;
}

QString recordText(const QString &name, const QString &description)
{
    return name + QStringLiteral(" (") + description + QLatin1Char(')');
}

void drawRecord(QPainter *painter, const QRect &rect, bool selected, const QString &text)
{
    DrawnList::fillItem(painter, rect, selected);
    painter->setPen(Qt::black);
    painter->drawText(rect.adjusted(2, 1, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

DrawnComboBox *recordPicker(QWidget *parent, const char *name)
{
    auto *box = new DrawnComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxVisibleItems(16);
    return box;
}

void paintTables(DrawnComboBox *box, const std::function<const StructureModel *()> &model)
{
    box->setPainter(18, [box, model](QPainter *painter, const QRect &rect, int row, bool selected) {
        const StructureModel *m = model();
        const int t = box->itemText(row).toInt();
        QString text;
        // With a null model or an index that no longer fits the list, the row still gets its
        // background, with no text.
        if (m && t >= 0 && t < m->tables.size())
            text = recordText(m->tables[t].Name, m->tables[t].Description);
        drawRecord(painter, rect, selected, text);
    });
}

void paintColumns(DrawnComboBox *box, const std::function<const StructureModel *()> &model)
{
    box->setPainter(18, [box, model](QPainter *painter, const QRect &rect, int row, bool selected) {
        const StructureModel *m = model();
        const int c = box->itemText(row).toInt();
        QString text;
        if (m && c >= 0 && c < m->columns.size())
            text = recordText(m->columns[c].Name, m->columns[c].Description);
        drawRecord(painter, rect, selected, text);
    });
}

void completeTyped(QComboBox *box, int key)
{
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Keys such as Backspace must not complete, or a deletion would bring the removed letters
    // straight back.
    if ((!digit && !letter) || !box->lineEdit())
        return;
    const QString typed = box->currentText();
    if (typed.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i) {
        const QString item = box->itemText(i);
        if (!item.startsWith(typed, Qt::CaseInsensitive))
            continue;
        box->lineEdit()->setText(item);
        // Typing ab with an item ABLE gives ABLE with LE selected (start 2, length 2), so the next
        // letter typed replaces the completed part.
        box->lineEdit()->setSelection(int(typed.size()), int(item.size() - typed.size()));
        return;
    }
}

} // namespace StructureForm
