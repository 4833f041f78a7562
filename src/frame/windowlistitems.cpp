/*
 * Maps a child window's form tag to its list image and splits a path into the two column texts,
 * without any shared state.
 */
#include "windowlistitems.h"

#include "fullimage.h"

int ChildImageIndex(int formTag)
{
    switch (formTag) {
    case 1:
        return ImgEditor;
    case 2:
        return ImgDURazed;
    case 3:
    case 4:
        return ImgDAVidar;
    case 5:
        return ImgTableSync;
    case 6:
        return ImgStructure;
    case 7:
        return ImgNews;
    case 8:
        return ImgRODUruvi;
    case 9:
        return ImgBrowser;
    case 10:
        return ImgHex;
    default:
        return -1;
    }
}

ListFileParts SplitListFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {path, QString()};
    // "/tmp/a.txt" gives "a.txt" and "/tmp"; for "/a.txt" the slash is at 0 and left(0) would lose
    // the root.
    return {path.mid(slash + 1), slash == 0 ? QStringLiteral("/") : path.left(slash)};
}
