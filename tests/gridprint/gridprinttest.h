#pragma once

#include "gridprint/gridprintdata.h"
#include "gridprint/olkgridprint.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <memory>

// What the grid print tests share: a SQLite table of numbered rows, a PDF
// printer, and the text of each printed page.
namespace GridPrintTest {

// A SQLite database in folder with the table "szamla" (id, nev, osszeg) of
// rows rows: id 1.., nev "Tétel <id>", osszeg id * 10.
inline QSqlDatabase tableDatabase(const QString &folder, int rows)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QDir(folder).filePath(name + QStringLiteral(".sqlite")));
    if (!db.open())
        return db;
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table szamla (id integer, nev varchar(30), osszeg integer)"));
    db.transaction();
    q.prepare(QStringLiteral("insert into szamla values (?, ?, ?)"));
    for (int id = 1; id <= rows; ++id) {
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("Tétel %1").arg(id));
        q.addBindValue(id * 10);
        q.exec();
    }
    db.commit();
    return db;
}

// The columns of szamla as a grid shows them.
inline QList<GridPrintColumn> columns()
{
    QList<GridPrintColumn> list;
    for (auto [title, width, type] :
         {std::tuple{"id", 50, DbFieldType::Integer}, std::tuple{"nev", 150, DbFieldType::String},
          std::tuple{"osszeg", 80, DbFieldType::Integer}}) {
        GridPrintColumn column;
        column.title = QLatin1String(title);
        column.width = width;
        column.fieldType = type;
        list << column;
    }
    return list;
}

inline std::unique_ptr<CursorPrintData> rows(const QSqlDatabase &db,
                                             const QList<GridPrintColumn> &cols = columns())
{
    return std::make_unique<CursorPrintData>(
        db, QStringLiteral("select id, nev, osszeg from szamla order by id"), QVariantList(), cols);
}

// A high-resolution printer writing fileName.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString &fileName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

inline bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text of each page of a PDF file, as pdftotext reads it in layout mode.
inline QStringList pageTexts(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of a page that are not empty, trimmed, spaces squeezed.
inline QStringList lines(const QString &page)
{
    QStringList out;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out << simple;
    }
    return out;
}

} // namespace GridPrintTest
