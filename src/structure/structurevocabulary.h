#pragma once

#include <QStringList>

// The type names and default values the column dialog offers. They start
// with the built-in lists and learn what loaded files and edited columns
// bring, for as long as the program runs (they are not stored). Both lists
// are kept sorted, ignoring letter case.
namespace StructureVocabulary {

QStringList TypeNames();
QStringList DefaultValues();

// Adds type unless an equal name (ignoring letter case) is there already.
// An empty type is not a name.
void AddTypeName(const QString &type);
// Adds value when it is not empty and no equal value is there.
void AddDefaultValue(const QString &value);

// Back to the built-in lists (for tests).
void Reset();

} // namespace StructureVocabulary
