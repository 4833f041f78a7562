#pragma once

class QIcon;

// The pictures of the database windows and their dialogs.
namespace DbImages {

// The 12 by 12 statement-kind images of the SQL tree (SqlPage::Image);
// index 0 is a plain page.
QIcon sqlImage(int index);

// The connect dialog's tree: 0 an ODBC driver, 1 another driver whose name
// is not all upper case, 2 a driver of the engine, 3 an alias, 4 a parameter.
QIcon connectImage(int index);

} // namespace DbImages
