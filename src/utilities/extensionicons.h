#pragma once

class QIcon;
class QString;

// The icon the desktop shows for files named like fileName: its MIME type by
// the extension alone (nothing is read), its picture from the icon theme.
// Looked up once per extension; later calls come from the cache.
QIcon extensionIcon(const QString &fileName);
