/*
 * Holds two lists for the whole program run, each built from its fixed entries on first use and
 * extended by the Add functions. TypeNames and DefaultValues return lists by value, so a caller's
 * earlier result does not follow later additions. The Add functions drop empty and repeated values
 * before insertSorted picks a place for the new one.
 */
#include "structurevocabulary.h"

#include <algorithm>

namespace {

QStringList builtInTypes()
{
    // Keep these in case-insensitive order, because insertSorted finds its place by binary search.
    // "Text", for example, lands between STRING and TIME.
    return {
        QStringLiteral("ADT"),        QStringLiteral("ARRAY"),       QStringLiteral("AUTOINC"),
        QStringLiteral("BCD"),        QStringLiteral("BLOB"),        QStringLiteral("BOOLEAN"),
        QStringLiteral("BYTES"),      QStringLiteral("CURRENCY"),    QStringLiteral("CURSOR"),
        QStringLiteral("DATASET"),    QStringLiteral("DATE"),        QStringLiteral("DATETIME"),
        QStringLiteral("DBASEOLE"),   QStringLiteral("FIXEDCHAR"),   QStringLiteral("FLOAT"),
        QStringLiteral("FMTMEMO"),    QStringLiteral("GRAPHIC"),     QStringLiteral("INTEGER"),
        QStringLiteral("LARGEINT"),   QStringLiteral("MEMO"),        QStringLiteral("PARADOXOLE"),
        QStringLiteral("REFERENCE"),  QStringLiteral("SMALLINT"),    QStringLiteral("STRING"),
        QStringLiteral("TIME"),       QStringLiteral("TYPEDBINARY"), QStringLiteral("VARBYTES"),
        QStringLiteral("WIDESTRING"), QStringLiteral("WORD")};
}

QStringList builtInDefaults()
{
    return {QStringLiteral("DEFAULT TIMESTAMP"), QStringLiteral("FALSE"), QStringLiteral("'now'"),
            QStringLiteral("sysdate"), QStringLiteral("TRUE")};
}

QStringList &types()
{
    // One shared object, handed out by reference so that additions and Reset act on the same list.
    static QStringList list = builtInTypes();
    return list;
}

QStringList &defaults()
{
    static QStringList list = builtInDefaults();
    return list;
}

// Inserts value at its sorted place (after the items that equal it).
void insertSorted(QStringList &list, const QString &value)
{
    const auto at =
        std::upper_bound(list.begin(), list.end(), value, [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    // When no item is greater, the position is the end and the value is appended.
    list.insert(at, value);
}

} // namespace

namespace StructureVocabulary {

QStringList TypeNames()
{
    return types();
}

QStringList DefaultValues()
{
    return defaults();
}

void AddTypeName(const QString &type)
{
    // The first spelling wins: "integer" is dropped because INTEGER is already there.
    if (type.isEmpty() || types().contains(type, Qt::CaseInsensitive))
        return;
    insertSorted(types(), type);
}

void AddDefaultValue(const QString &value)
{
    // Letter case counts here, so "true" can stand beside "TRUE".
    if (value.isEmpty() || defaults().contains(value, Qt::CaseSensitive))
        return;
    insertSorted(defaults(), value);
}

void Reset()
{
    types() = builtInTypes();
    defaults() = builtInDefaults();
}

} // namespace StructureVocabulary
