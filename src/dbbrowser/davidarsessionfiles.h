#pragma once

#include "sessionfile.h"

#include <QHash>
#include <QString>

class SqlPageTree;
class SqlRunController;
class TmdiDAVidar;
struct DAVidarForm;

// The session files of a database window: reading and writing them, the
// window's block (its pages, what its grid showed, its detail windows) and
// the window made again from a block.
class DAVidarSessionFiles
{
public:
    DAVidarSessionFiles(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                        SqlRunController &run);

    // The file the session was read from or saved to last (a name of the
    // window's handle before): the next save proposes it, a project lists it.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    // The save commands of the main menu: the SQL page, the session or both.
    bool saveCommand(bool saveAs);
    void saveAllCommand(QHash<int, int> &answers);
    // The session saved where the user chooses; false when not saved.
    bool saveWithDialog();

    // Reads fileName (which becomes the session's file); false when it could
    // not be read (told).
    bool read(const QString &fileName, SessionFile::Content *content);
    // Writes the window's session (its connection, its block and those of
    // the windows borrowing it) to fileName; false when it failed (told).
    bool save(const QString &fileName);

    SessionFile::Window block();
    // The pages of the block in place of the window's; the table or query it
    // showed opened again (a query only where it cannot write); its detail
    // windows made again.
    void apply(const SessionFile::Window &block);

private:
    TmdiDAVidar *m_window;
    DAVidarForm &m_form;
    SqlPageTree &m_pages;
    SqlRunController &m_run;
    QString m_fileName;
};
