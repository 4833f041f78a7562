#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// A saved news article (".nws"): 8-bit text lines, the header block up to the
// first empty line, the body after it. Six headers matter to the news tables;
// they are read from the header block only, so a header line quoted in the
// body changes nothing. A header folded over several lines (continuation
// lines start with a blank or a tab) is read as one line.
struct NewsArticle
{
    QString from;       // "From: "
    QString subject;    // "Subject: "
    QString date;       // "Date: ", as written
    QString messageId;  // "Message-ID: ", angle brackets included
    QString newsgroups; // "Newsgroups: ", as written (may list several groups)
    QString references; // "References: ", every run of blanks made one blank
    QStringList headerLines;
    QStringList bodyLines;

    // From, Subject, Date, Message-ID and Newsgroups are all there.
    bool isComplete() const;
    // The header block and the body as the tables keep them (lines joined by CR LF).
    QString headerText() const;
    QString bodyText() const;
};

// Reads an article file's bytes: UTF-8 when they are valid UTF-8, else the
// Central European code page; lines end at CR LF, LF or CR.
NewsArticle ParseNewsArticle(const QByteArray &bytes);

// Where an article stands in its thread, from its References: level 0 and no
// parent for an article that starts a thread, else the number of references
// and the last of them.
struct NewsThreadPlace
{
    int level = 0;
    QString parent;
    QStringList references;
};
NewsThreadPlace NewsThreadPlaceOf(const QString &references);

// The date and time of a Date header written as "Mon, 5 Mar 2001 09:07:30
// +0100": words split at single blanks, the day in the second word, the month
// (a number or an English abbreviation) in the third, the year in the fourth,
// "hh:mm:ss" in the fifth. An invalid date gives neither; an invalid time
// gives the date alone.
struct NewsDateTime
{
    QDate date;
    QTime time;
};
NewsDateTime ParseNewsDate(const QString &dateText);

// The groups of a cross-posted article, when its Newsgroups value holds a ","
// after its first character: the pieces between the commas, blanks kept,
// empty ones dropped. Empty for an article of one group.
QStringList NewsCrossPostGroups(const QString &newsgroups);
// The text before the first ",".
QString NewsFirstGroup(const QString &newsgroups);
