#pragma once

#include "platform/dbmetadata.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the table information dialog lists about one table, read from the
// connection's metadata: the columns, the indexes with their options, what
// the table's storage can do and the columns as the server stores them.
namespace TableInfo {

// A row of the "Táblastruktúra" page: name, type name ("Ismeretlen" where the
// type has none), length (for the types that have one) and "T" when a value
// is required.
QStringList columnRow(const DbField &field);

// A node of the "Indexek" tree: the index name with its options ("PK
// (Primary,Unique)") and its fields.
struct IndexNode
{
    QString text;
    QStringList fields;
};
IndexNode indexNode(const DbIndex &index);

// The seventeen lines of the "Táblainformáció" page.
QStringList capabilityLines(const DbTableTypeInfo &info);

// The headers of the "Fizikai mezők" page and the cells of one column under
// them; field is the column as the column list reads it (nullptr when the
// list lacks it).
QStringList physicalHeaders();
QStringList physicalRow(const DbPhysicalField &physical, const DbField *field);

// "Igen" or "Nem".
QString YesNoText(bool Value);

// Everything the dialog shows, read at once; error is the first failure,
// after which the rest stays empty.
struct Contents
{
    QList<QStringList> columns;
    QList<IndexNode> indexes;
    QStringList capabilities;
    QList<QStringList> physical;
    QString error;
    // Reading stopped before the index page (the table cannot be read).
    bool tableFailed = false;
};
Contents read(const DbMetadata &metadata, const QString &table);

} // namespace TableInfo
