#include "table2structure.h"

#include "davidarstructure.h"
#include "mdistructure.h"
#include "structurecommands.h"

#include "dbbrowser/mdidavidar.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbrowmodel.h"
#include "platform/dbtypes.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>

namespace {

// The column type a field of the database gets in the structure: the
// engine's type name, except for the character types, whose engine names
// ("String", "FixedChar", "WideString") no SQL server knows; they take the
// SQL names, so a script of the structure creates the table again.
QString structureType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::String:
    case DbFieldType::WideString:
        return QStringLiteral("VARCHAR");
    case DbFieldType::FixedChar:
        return QStringLiteral("CHAR");
    default:
        break;
    }
    const QString name = DbTypes::columnTypeName(type);
    return name.isEmpty() ? Message(368) : name;
}

// The size text: the bytes a value takes less one for the types with a
// length, -1 for the others.
QString structureSize(const DbField &field)
{
    return DbTypes::hasLength(field.type) ? QString::number(field.dataSize - 1)
                                          : QStringLiteral("-1");
}

} // namespace

void FillStructureWindow(TmdiDAVidar *source, TmdiStructure *target)
{
    if (!source || !target || !source->tableOpen() || !source->table())
        return;
    const QString table = source->tableName();
    source->log(Message(389, {table}));
    const QList<DbField> fields = source->table()->fields();

    // The key's columns when the table is shown in the order of its primary index.
    QSet<QString> key;
    const QString indexName = source->tableIndexName();
    DbDatabase *db = source->database();
    if (!indexName.isEmpty() && db && db->isOpen()) {
        for (const DbIndex &index : db->metadata().indexes(table)) {
            if (index.name == indexName && index.primary) {
                key = QSet<QString>(index.fields.begin(), index.fields.end());
                break;
            }
        }
    }

    const qint32 tableId = target->AddTable(source->databaseTitle(), table, table);
    for (const DbField &field : fields)
        target->AddColumn(tableId, field.name, field.name, structureType(field.type),
                          structureSize(field), field.required, key.contains(field.name));
    target->Changed();
}

void doTable2Structure(TmdiDAVidar *source)
{
    if (!source || !source->tableOpen())
        return;
    QPointer<TmdiDAVidar> keep(source);
    QList<TmdiStructure *> windows = StructureWindows();
    if (windows.isEmpty()) {
        NewStructureWindow();
        if (!keep)
            return;
        windows = StructureWindows();
        // The database window stays the one in front.
        if (QMdiSubWindow *sub = source->subWindow()) {
            if (QMdiArea *area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        }
    }
    TDAVidarStructure *d = davidarStructureDialog();
    d->setWindows(windows, windows.isEmpty() ? -1 : 0);
    if (d->exec() != QDialog::Accepted || !keep)
        return;
    if (TmdiStructure *target = d->chosenWindow())
        FillStructureWindow(source, target);
}
