#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user's favourites: a folder of ".url" files (INI files whose section
// "InternetShortcut" holds the value "URL") and sub-folders, as the shell of
// Windows keeps them. The folder is named by the registry's "Shell Folders"
// key, so a Favorites folder copied from Windows works as it is. Everything
// here works on files only; the browser window shows the result as a tree.
namespace Favourites {

// Where the registry names the folder.
QString shellFoldersKey();
QString valueName();
// The folder a fresh installation uses: "Favorites" in the data folder.
QString defaultFolder();

// The favourites folder, or empty when it is not there. On the first start
// the registry gets the default folder; that folder is made when first used.
QString folder();

// One node of the favourites: a folder or a favourite.
struct Entry
{
    QString text;     // what the tree shows
    QString fileName; // the file or folder name inside its parent folder
    QString url;      // a favourite's address
    bool folder = false;
    QList<Entry> children; // folders first, then favourites, each run in order
};

// The folders and favourites under path, in the tree's order. Files other
// than folders are read as ".url" files; those without an address are left
// out. Links that lead back into a folder already read are not followed.
QList<Entry> load(const QString &path);

// The key favourites and folders are ordered by: the text with a-z upper-cased.
QString sortKey(const QString &text);
// Where a new node goes among its siblings (which do not hold it yet): right
// after the last sibling of its own kind whose key is smaller; with none, a
// folder goes first and a favourite before the first favourite.
struct Sibling
{
    QString text;
    bool folder = false;
};
qsizetype placeIndex(const QList<Sibling> &siblings, const QString &text, bool folder);

// A name that stays inside its folder: not empty, no "/" or "\", not "." or "..".
bool nameAllowed(const QString &name);
// A page title made into a name proposal: separators become "-".
QString proposedName(const QString &title);
// The file name of a favourite of this name.
QString fileNameFor(const QString &name);
// The shown name of a favourite file: its name with every ".url" removed.
QString textForFile(const QString &fileName);

// The address a ".url" file holds; nullopt when it cannot be read or is not
// a file that small.
std::optional<QString> readUrl(const QString &path);
// Writes the address into a ".url" file, keeping whatever else it holds.
bool writeUrl(const QString &path, const QString &url, QString *error);
// Renames or moves a file or folder; never replaces anything at to.
bool move(const QString &from, const QString &to);

// The caption of a favourite in the popup menu: names of 31 or more
// characters are cut to 30 and "...".
QString menuCaption(const QString &text);

// The export of the tree (root included) as an HTML page, one line per
// element; generated is the time written into the page's head.
QStringList exportLines(const Entry &root, const QDateTime &generated, const QString &homePage);
// The page as it is written to disk: lines ended by CR LF, plain ASCII.
QByteArray exportBytes(const QStringList &lines);
// Text safe inside the page and its attributes.
QString htmlText(const QString &text);
// An address as a link's target: only web, ftp, file and mail addresses;
// anything else gives an empty one.
QString linkTarget(const QString &url);

} // namespace Favourites
