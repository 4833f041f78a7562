// A project file of any bytes read into its list of documents, and that list
// saved and read back unchanged.

#include "fuzztarget.h"

#include "frame/projectfile.h"

QUIB_FUZZ_TARGET(projectfile, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = ProjectFileNames(bytes);
    QUIB_FUZZ_CHECK(names.size() <= bytes.count('\n') + 1);
    QStringList listable;
    for (const QString &name : names) {
        QUIB_FUZZ_CHECK(!name.isEmpty() && !name.contains(u'\n') && !name.endsWith(u'\r'));
        // A line holds no line break, so a name with one cannot be listed.
        if (!name.contains(u'\r'))
            listable.append(name);
    }
    QUIB_FUZZ_CHECK(ProjectFileNames(ProjectFileContents(listable)) == listable);
    return 0;
}
