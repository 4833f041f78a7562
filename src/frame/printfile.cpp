/*
 * Redirects a PDF print to a temporary file and renames it over the target once the end trailer is
 * found. The constructor remembers the target, begin() swaps the printer's file name, and finish()
 * checks and moves the result. m_partName is set only between a successful begin() and a
 * successful finish(), which is how the destructor recognises an abandoned print. Such printers go
 * into a set shared by all PrintFile objects, where takeSpoiled() looks them up.
 */
#include "printfile.h"

#include "messagetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Qt's PDF writer ends every file it completes with this trailer; a write
// that failed on the way (it does not report one) leaves the file without it.
bool endsComplete(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    // Reads at most the last 32 bytes: a 1000-byte file is read from 968, a 20-byte one from 0.
    // Trimming drops the line end after the marker.
    if (size < 8 || !file.seek(size - qMin<qint64>(size, 32)) ||
        !file.read(32).trimmed().endsWith("%%EOF")) {
        *error = TranslateKey(QStringLiteral("PrintFile.Incomplete"),
                              QStringLiteral("a nyomtatás nem íródott ki teljesen (megtelt a "
                                             "lemez?)"));
        return false;
    }
    return true;
}

// The printers a print into a file stopped on.
QSet<const QPrinter *> &spoiledPrinters()
{
    // The addresses serve only for comparison; no printer is owned or dereferenced through this
    // set.
    static QSet<const QPrinter *> printers;
    return printers;
}

} // namespace

PrintFile::PrintFile(QPrinter *printer) : m_printer(printer)
{
    m_fileName = printer->outputFileName();
    // Native printing, or a PDF printer without a file name, leaves this false and turns begin(),
    // finish() and the destructor into no-ops.
    m_toFile = printer->outputFormat() == QPrinter::PdfFormat && !m_fileName.isEmpty();
}

PrintFile::~PrintFile()
{
    if (!m_toFile)
        return;
    m_printer->setOutputFileName(m_fileName);
    // Still set after a failed finish(), or when the print was given up before it.
    if (!m_partName.isEmpty()) {
        QFile::remove(m_partName);
        spoiledPrinters().insert(m_printer);
    }
}

bool PrintFile::takeSpoiled(const QPrinter *printer)
{
    return spoiledPrinters().remove(printer);
}

std::unique_ptr<QPrinter> PrintFile::replacement(const QPrinter &printer)
{
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The format first: it decides the engine the other settings go to.
    fresh->setOutputFormat(printer.outputFormat());
    if (printer.outputFormat() == QPrinter::NativeFormat)
        fresh->setPrinterName(printer.printerName());
    fresh->setOutputFileName(printer.outputFileName());
    fresh->setResolution(printer.resolution());
    fresh->setPageLayout(printer.pageLayout());
    fresh->setFullPage(printer.fullPage());
    fresh->setCopyCount(printer.copyCount());
    fresh->setCollateCopies(printer.collateCopies());
    fresh->setColorMode(printer.colorMode());
    fresh->setDuplex(printer.duplex());
    fresh->setPageOrder(printer.pageOrder());
    fresh->setPaperSource(printer.paperSource());
    fresh->setPrintRange(printer.printRange());
    fresh->setFromTo(printer.fromPage(), printer.toPage());
    fresh->setDocName(printer.docName());
    fresh->setCreator(printer.creator());
    fresh->setFontEmbeddingEnabled(printer.fontEmbeddingEnabled());
    fresh->setPdfVersion(printer.pdfVersion());
    return fresh;
}

bool PrintFile::begin(QString *error)
{
    if (!m_toFile)
        return true;
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QTemporaryFile part(m_fileName + QStringLiteral(".XXXXXX"));
    // The file must outlive this local object, because the printer writes to it later by name.
    part.setAutoRemove(false);
    if (!part.open()) {
        *error = m_fileName + QStringLiteral(": ") + part.errorString();
        return false;
    }
    m_partName = part.fileName();
    part.close();
    m_printer->setOutputFileName(m_partName);
    return true;
}

bool PrintFile::finish(QString *error)
{
    if (!m_toFile)
        return true;
    QString reason;
    if (!endsComplete(m_partName, &reason)) {
        *error = m_fileName + QStringLiteral(": ") + reason;
        return false;
    }
    // The finished file keeps the old one's permissions, or the usual ones.
    const QFileInfo old(m_fileName);
    // QTemporaryFile creates its file for the owner alone, so the permissions are set before the
    // rename makes it the target.
    QFile::setPermissions(m_partName, old.exists()
                                          ? old.permissions()
                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // QFile::rename() refuses an existing target, while POSIX rename() replaces it in one step.
    if (std::rename(QFile::encodeName(m_partName).constData(),
                    QFile::encodeName(m_fileName).constData()) != 0) {
        *error = m_fileName + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_partName.clear();
    return true;
}
