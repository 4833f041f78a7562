#include "tableinfo.h"

#include "frame/messagetable.h"

namespace {

QString msg(int id)
{
    return MessageTable::instance().text(id);
}

QString msgWith(int id, const QString &value)
{
    return MessageTable::instance().format(id, {value});
}

} // namespace

namespace TableInfo {

QString YesNoText(bool Value)
{
    return msg(Value ? 367 : 366);
}

QStringList columnRow(const DbField &field)
{
    QString type = DbTypes::columnTypeName(field.type);
    if (type.isEmpty())
        type = msg(368);
    const QString length =
        DbTypes::hasLength(field.type) ? QString::number(field.dataSize - 1) : QString();
    return {field.name, type, length, field.required ? QStringLiteral("T") : QString()};
}

IndexNode indexNode(const DbIndex &index)
{
    return {index.name + index.optionsText(), index.fields};
}

QStringList capabilityLines(const DbTableTypeInfo &info)
{
    return {
        msgWith(369, QString::number(info.id)),
        msgWith(370, info.name),
        msgWith(371, info.text),
        msgWith(372, info.format),
        msgWith(373, YesNoText(info.readWrite)),
        msgWith(374, YesNoText(info.canCreate)),
        msgWith(375, YesNoText(info.canRestructure)),
        msgWith(376, YesNoText(info.validityChecks)),
        msgWith(377, YesNoText(info.canProtect)),
        msgWith(378, YesNoText(info.referentialIntegrity)),
        msgWith(379, YesNoText(info.primaryKeys)),
        msgWith(380, YesNoText(info.secondaryIndexes)),
        msgWith(381, QString::number(info.physicalTypes)),
        msgWith(382, QString::number(info.maxRecordSize)),
        msgWith(383, QString::number(info.maxFields)),
        msgWith(384, QString::number(info.maxFieldNameLength)),
        msgWith(385, QString::number(info.level)),
    };
}

QStringList physicalHeaders()
{
    return {QStringLiteral("Oszlopnév"),
            QStringLiteral("Index"),
            QStringLiteral("Natív név"),
            QStringLiteral("Oszloptípus"),
            QStringLiteral("Altípus"),
            QStringLiteral("Precízió/Hossz"),
            QStringLiteral("Tiz.jegyek"),
            QStringLiteral("Hossz (byte)"),
            QStringLiteral("Ellenőrzött (validity check)"),
            QStringLiteral("Felhasználói jogok"),
            QStringLiteral("Kalkulált"),
            QStringLiteral("Default érték adható"),
            QStringLiteral("Szükséges")};
}

QStringList physicalRow(const DbPhysicalField &physical, const DbField *field)
{
    QString programType;
    if (field) {
        programType = DbTypes::columnTypeName(field->type);
        if (programType.isEmpty())
            programType = msg(368);
    }
    QString validity;
    switch (physical.validity) {
    case DbPhysicalField::NoChecks:
        validity = msg(366);
        break;
    case DbPhysicalField::Checked:
        validity = msg(367);
        break;
    case DbPhysicalField::ChecksUnknown:
        validity = msg(368);
        break;
    }
    QString rights;
    switch (physical.rights) {
    case DbPhysicalField::ReadWrite:
        rights = msg(469);
        break;
    case DbPhysicalField::ReadOnly:
        rights = msg(470);
        break;
    case DbPhysicalField::NoRights:
        rights = msg(471);
        break;
    case DbPhysicalField::RightsUnknown:
        rights = msg(368);
        break;
    }
    return {physical.name,
            QString::number(physical.number),
            physical.typeName,
            programType,
            physical.subtypeName,
            QString::number(physical.units1),
            QString::number(physical.units2),
            physical.length < 0 ? QString() : QString::number(physical.length),
            validity,
            rights,
            YesNoText(physical.calculated),
            field ? YesNoText(!field->defaultValue.isEmpty()) : QString(),
            field ? YesNoText(field->required) : QString()};
}

Contents read(const DbMetadata &metadata, const QString &table)
{
    Contents out;
    const QList<DbField> fields = metadata.fields(table);
    if (fields.isEmpty()) {
        out.error = metadata.errorString();
        out.tableFailed = true;
        return out;
    }
    for (const DbField &field : fields)
        out.columns << columnRow(field);
    for (const DbIndex &index : metadata.indexes(table))
        out.indexes << indexNode(index);
    const std::optional<DbTableTypeInfo> type = metadata.tableTypeInfo(table);
    if (!type) {
        out.error = metadata.errorString();
        return out;
    }
    out.capabilities = capabilityLines(*type);
    const QList<DbPhysicalField> physical = metadata.physicalFields(table);
    if (physical.isEmpty()) {
        out.error = metadata.errorString();
        return out;
    }
    for (const DbPhysicalField &column : physical) {
        const DbField *field = nullptr;
        for (const DbField &candidate : fields)
            if (candidate.name == column.name)
                field = &candidate;
        out.physical << physicalRow(column, field);
    }
    return out;
}

} // namespace TableInfo
