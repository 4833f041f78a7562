#pragma once

#include <QString>

#include <functional>

class StructureModel;

class DrawnComboBox;
class QComboBox;
class QLineEdit;
class QPainter;
class QRect;
class QWidget;

// The pieces the structure dialogs share.
namespace StructureForm {

// A line edit that turns what is typed into capitals.
QLineEdit *upperCaseEdit(QWidget *parent, const char *name);

// A picker whose items are list indexes in decimal; draw(index) gives the
// text an item shows: the record's name, a blank and its description in
// parentheses.
DrawnComboBox *recordPicker(QWidget *parent, const char *name);
QString recordText(const QString &name, const QString &description);
void drawRecord(QPainter *painter, const QRect &rect, bool selected, const QString &text);
// Makes box a picker of window's tables: each item a table-list index,
// shown as the table's name and description. The window may be gone.
void paintTables(DrawnComboBox *box, const std::function<const StructureModel *()> &model);
// The same for columns.
void paintColumns(DrawnComboBox *box, const std::function<const StructureModel *()> &model);

// Type-ahead in an editable combo box after a key was released: a digit or
// a letter completes the text to the first item that begins with it
// (letter case aside) and selects the completed part.
void completeTyped(QComboBox *box, int key);

} // namespace StructureForm
