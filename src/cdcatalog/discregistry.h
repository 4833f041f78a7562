#pragma once

#include <QString>

// The discs the catalogue knows, by their volume serial (8 upper-case hex
// digits), under "Software\Quib\DURazed\Discs" of the current user: the
// disc's description, or "NotScanned" for a disc the user chose not to
// archive, and beside it (serial + "_Path") the catalogue file it was saved
// to.
namespace DiscRegistry {

inline const QString NotScanned = QStringLiteral("NotScanned");

// The description stored for the serial; empty when there is none or it
// cannot be read. An answer the registry could not keep this session counts
// as stored until the program ends, so that the same disc is not asked about
// again every few seconds on a full or read-only disk.
QString description(const QString &serial);

// Stores the description (and the catalogue file when one is given); empty
// when it was stored, else what went wrong: the registry's file and the
// system's reason.
QString store(const QString &serial, const QString &description, const QString &file = {});

// Forgets the answers of this session that the registry could not keep, as
// a new start of the program does.
void forgetUnstored();

} // namespace DiscRegistry
