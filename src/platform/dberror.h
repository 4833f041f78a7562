#pragma once

#include <QSqlError>
#include <QString>

namespace DbError {

// What went wrong, as the server or the client library tells it. Qt glues
// its driver's own words ("Unable to fetch row") after the reason; they say
// nothing more and read as part of it.
inline QString reason(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

} // namespace DbError
