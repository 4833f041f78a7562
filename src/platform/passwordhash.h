#pragma once

#include <QString>

// Salted PBKDF2-SHA256 password hashes, stored as
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
namespace PasswordHash {

QString make(const QString &password);
// True when password gives stored. A malformed stored text never matches.
bool verify(const QString &password, const QString &stored);
// True when text has the form that make() writes.
bool isHash(const QString &text);

} // namespace PasswordHash
