/*
 * Turns a table's metadata into display texts: columns, indexes, capabilities and physical fields.
 * read() collects them in that order and stops at the first part that fails, keeping what it has
 * gathered and putting the reason in error. The other functions each format one item and read
 * nothing from the database. Words that depend on the language come from the numbered message
 * table, while the physical headers are fixed here.
 */
#include "tableinfo.h"

#include "frame/messagetable.h"

namespace TableInfo {

QString YesNoText(bool Value)
{
    // physicalRow() uses the same two messages for its validity column, 367 for checked and 366
    // for unchecked, so both read alike.
    return Message(Value ? 367 : 366);
}

QStringList columnRow(const DbField &field)
{
    QString type = DbTypes::columnTypeName(field.type);
    if (type.isEmpty())
        type = Message(368);
    // The stored size is one more than the length shown: a dataSize of 21 is listed as 20. Types
    // without a length get an empty cell rather than a number.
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
        Message(369, {QString::number(info.id)}),
        Message(370, {info.name}),
        Message(371, {info.text}),
        Message(372, {info.format}),
        Message(373, {YesNoText(info.readWrite)}),
        Message(374, {YesNoText(info.canCreate)}),
        Message(375, {YesNoText(info.canRestructure)}),
        Message(376, {YesNoText(info.validityChecks)}),
        Message(377, {YesNoText(info.canProtect)}),
        Message(378, {YesNoText(info.referentialIntegrity)}),
        Message(379, {YesNoText(info.primaryKeys)}),
        Message(380, {YesNoText(info.secondaryIndexes)}),
        Message(381, {QString::number(info.physicalTypes)}),
        Message(382, {QString::number(info.maxRecordSize)}),
        Message(383, {QString::number(info.maxFields)}),
        Message(384, {QString::number(info.maxFieldNameLength)}),
        Message(385, {QString::number(info.level)}),
    };
}

QStringList physicalHeaders()
{
    // The order must match the list physicalRow() returns, value for value; a column added or
    // moved here has to be changed there too.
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
    // A null field means the physical column has no counterpart among the program's fields. Its
    // program type, default and required cells then stay empty, which differs from message 368,
    // used for a field whose type has no name.
    QString programType;
    if (field) {
        programType = DbTypes::columnTypeName(field->type);
        if (programType.isEmpty())
            programType = Message(368);
    }
    QString validity;
    switch (physical.validity) {
    case DbPhysicalField::NoChecks:
        validity = Message(366);
        break;
    case DbPhysicalField::Checked:
        validity = Message(367);
        break;
    case DbPhysicalField::ChecksUnknown:
        validity = Message(368);
        break;
    }
    QString rights;
    switch (physical.rights) {
    case DbPhysicalField::ReadWrite:
        rights = Message(469);
        break;
    case DbPhysicalField::ReadOnly:
        rights = Message(470);
        break;
    case DbPhysicalField::NoRights:
        rights = Message(471);
        break;
    case DbPhysicalField::RightsUnknown:
        rights = Message(368);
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
    // A table without fields counts as unreadable. Only this case sets tableFailed; later failures
    // leave it alone, so a caller can tell a lost table from a partly read one.
    if (fields.isEmpty()) {
        out.error = metadata.errorString();
        out.tableFailed = true;
        return out;
    }
    for (const DbField &field : fields)
        out.columns << columnRow(field);
    // An index list that cannot be read is told, not shown as no indexes.
    const QList<DbIndex> indexes = metadata.indexes(table);
    // An empty list is a valid answer for a table without indexes, so the error text decides, not
    // the count. The columns already gathered stay in the result.
    if (!metadata.errorString().isEmpty()) {
        out.error = metadata.errorString();
        return out;
    }
    for (const DbIndex &index : indexes)
        out.indexes << indexNode(index);
    const std::optional<DbTableTypeInfo> type = metadata.tableTypeInfo(table);
    if (!type) {
        out.error = metadata.errorString();
        return out;
    }
    out.capabilities = capabilityLines(*type);
    const QList<DbPhysicalField> physical = metadata.physicalFields(table);
    // Unlike the indexes, an empty list is taken as a failure here, as fields were found above.
    if (physical.isEmpty()) {
        out.error = metadata.errorString();
        return out;
    }
    for (const DbPhysicalField &column : physical) {
        // Matched by exact name, letter case included. The pointer refers into the local fields
        // list, which outlives the loop; with no match it stays null and physicalRow() leaves the
        // dependent cells empty.
        const DbField *field = nullptr;
        for (const DbField &candidate : fields)
            if (candidate.name == column.name)
                field = &candidate;
        out.physical << physicalRow(column, field);
    }
    return out;
}

} // namespace TableInfo
