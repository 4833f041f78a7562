#include "tableinfo.h"

#include "frame/messagetable.h"

namespace {

QString infoText(int id)
{
    return MessageTable::instance().text(id);
}

QString infoTextWith(int id, const QString &value)
{
    return MessageTable::instance().format(id, {value});
}

} // namespace

namespace TableInfo {

QString YesNoText(bool Value)
{
    return infoText(Value ? 367 : 366);
}

QStringList columnRow(const DbField &field)
{
    QString type = DbTypes::columnTypeName(field.type);
    if (type.isEmpty())
        type = infoText(368);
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
        infoTextWith(369, QString::number(info.id)),
        infoTextWith(370, info.name),
        infoTextWith(371, info.text),
        infoTextWith(372, info.format),
        infoTextWith(373, YesNoText(info.readWrite)),
        infoTextWith(374, YesNoText(info.canCreate)),
        infoTextWith(375, YesNoText(info.canRestructure)),
        infoTextWith(376, YesNoText(info.validityChecks)),
        infoTextWith(377, YesNoText(info.canProtect)),
        infoTextWith(378, YesNoText(info.referentialIntegrity)),
        infoTextWith(379, YesNoText(info.primaryKeys)),
        infoTextWith(380, YesNoText(info.secondaryIndexes)),
        infoTextWith(381, QString::number(info.physicalTypes)),
        infoTextWith(382, QString::number(info.maxRecordSize)),
        infoTextWith(383, QString::number(info.maxFields)),
        infoTextWith(384, QString::number(info.maxFieldNameLength)),
        infoTextWith(385, QString::number(info.level)),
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
            programType = infoText(368);
    }
    QString validity;
    switch (physical.validity) {
    case DbPhysicalField::NoChecks:
        validity = infoText(366);
        break;
    case DbPhysicalField::Checked:
        validity = infoText(367);
        break;
    case DbPhysicalField::ChecksUnknown:
        validity = infoText(368);
        break;
    }
    QString rights;
    switch (physical.rights) {
    case DbPhysicalField::ReadWrite:
        rights = infoText(469);
        break;
    case DbPhysicalField::ReadOnly:
        rights = infoText(470);
        break;
    case DbPhysicalField::NoRights:
        rights = infoText(471);
        break;
    case DbPhysicalField::RightsUnknown:
        rights = infoText(368);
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
