#pragma once

#include <QString>

#include <functional>

class QWebEngineProfile;

// Files that a page hands over for download (a link to a file, an
// attachment) are saved where the user chooses; the status bar names the
// file once it is complete, and a download that breaks off shows an error.
namespace BrowserDownloads {

// Handles the downloads of profile; once per profile.
void watch(QWebEngineProfile *profile);

// Where to save a download proposed under proposedPath; empty: not at all.
// The program asks in a save dialog; tests put their own answer here.
extern std::function<QString(const QString &proposedPath)> chooseTarget;

} // namespace BrowserDownloads
