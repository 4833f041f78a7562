#pragma once

#include <QString>

#include <memory>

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

    // Whether a print into a file through printer stopped before it was
    // complete (clearing the mark). Qt's PDF engine then writes nothing more
    // through that printer, not even to another file: its stream keeps the
    // write error. Whoever keeps a printer for later prints replaces it.
    static bool takeSpoiled(const QPrinter *printer);
    // A new printer with printer's settings (its device or file, paper,
    // margins, copies ...), to take a spoiled one's place.
    static std::unique_ptr<QPrinter> replacement(const QPrinter &printer);

private:
    QPrinter *m_printer;
    QString m_fileName;
    QString m_partName;
    bool m_toFile = false;
};
