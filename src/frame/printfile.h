#pragma once

#include <QString>

class QPrinter;

// A print into a PDF file that never destroys the old file: the pages go to
// a temporary file beside it, which takes the file's place only once the
// print is complete and every byte of it reached the disk. For a printer that
// writes no file it does nothing.
//
//     PrintFile file(printer);
//     if (!file.begin(&error)) ...
//     ... paint the pages on printer, end the painter ...
//     if (!file.finish(&error)) ... // the old file is still there
class PrintFile
{
public:
    explicit PrintFile(QPrinter *printer);
    // Gives the printer its file name back and removes an unfinished part.
    ~PrintFile();
    PrintFile(const PrintFile &) = delete;
    PrintFile &operator=(const PrintFile &) = delete;

    bool toFile() const { return m_toFile; }
    // The file the print is for.
    QString fileName() const { return m_fileName; }
    // Points the printer at the temporary file; false with *error when it
    // cannot be made (its folder is made when missing).
    bool begin(QString *error);
    // After the painter has ended: moves the finished file over the old one,
    // with the old one's permissions. False with *error when the file is not
    // complete (a full disk cuts it short) or cannot take the old one's place.
    bool finish(QString *error);

private:
    QPrinter *m_printer;
    QString m_fileName;
    QString m_partName;
    bool m_toFile = false;
};
