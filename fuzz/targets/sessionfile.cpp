// A session file of any bytes read, and what it held written and read back
// unchanged, never with a password in it; the query that opening it shows
// again is one plain query and changes nothing when it runs.

#include "fuzztarget.h"

#include "dbbrowser/connectparams.h"
#include "dbbrowser/sessionfile.h"

QUIB_FUZZ_TARGET(sessionfile, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SessionFile::Content content;
    QString error;
    if (!SessionFile::read(bytes, &content, &error)) {
        // Names the line at fault, counted from 1.
        const qsizetype dot = error.indexOf(u". sor: ");
        QUIB_FUZZ_CHECK(dot > 0 && error.left(dot).toLongLong() >= 1);
        return 0;
    }
    QUIB_FUZZ_CHECK(error.isEmpty());

    // Opening the file re-runs at most one plain query per window, read-only.
    QList<SessionFile::Window> windows = content.borrowers;
    windows.prepend(content.window);
    for (const SessionFile::Window &window : std::as_const(windows)) {
        const QString query = SessionFile::queryToReopen(window, SqlDialect::SQLite);
        if (query.isEmpty())
            continue;
        QUIB_FUZZ_CHECK(window.queryOpen);
        QUIB_FUZZ_CHECK(SqlText::statementCount(query, SqlDialect::SQLite) == 1);
        QUIB_FUZZ_CHECK(SqlText::isCursorQuery(query));
        QUIB_FUZZ_CHECK(QuibFuzz::readOnlyRunChangesNothing(query));
    }

    // Written once the file holds no password; from then on it reads back and
    // writes the same bytes again.
    const QByteArray written = SessionFile::write(content);
    SessionFile::Content again;
    QUIB_FUZZ_CHECK(SessionFile::read(written, &again, &error));
    QUIB_FUZZ_CHECK(again.connection.alias == content.connection.alias);
    QUIB_FUZZ_CHECK(again.connection.params.size() == content.connection.params.size());
    for (const QString &param : std::as_const(again.connection.params)) {
        if (ConnectParams::isPasswordName(ConnectParams::name(param)))
            QUIB_FUZZ_CHECK(ConnectParams::value(param).isEmpty());
    }
    QUIB_FUZZ_CHECK(again.window.pages.size() == content.window.pages.size());
    QUIB_FUZZ_CHECK(again.borrowers.size() == content.borrowers.size());
    QUIB_FUZZ_CHECK(SessionFile::write(again) == written);
    return 0;
}
