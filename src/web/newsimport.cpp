/*
 * Reads saved article files in order and files each complete article in the news tables. run()
 * parses a file, reports it to the step callback and passes it to store(), which drops known
 * message ids before chooseNewsgroup() picks a group, so a duplicate never raises the cross-post
 * question. The mode and group of the last answer are kept between articles, and the counters and
 * the list of deletable files add up over calls of run() on one object. The database object is
 * held by reference and must outlive the import.
 */
#include "newsimport.h"

#include "newsdatabase.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int choiceOk = 1;
constexpr int choiceYesToAll = 10;

} // namespace

QStringList NewsImport::articleFiles(const QString &folder)
{
    // An empty path would make QDir list the program's working directory.
    if (folder.trimmed().isEmpty())
        return {};
    const QDir dir(folder);
    QStringList files;
    const QStringList names = dir.entryList({QStringLiteral("*.nws")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names)
        files << dir.filePath(name);
    return files;
}

NewsImport::NewsImport(NewsDatabase &db, Chooser chooser) : m_db(db), m_chooser(std::move(chooser))
{}

QString NewsImport::chooseNewsgroup(const QString &newsgroups, const QString &subject)
{
    const QStringList groups = NewsCrossPostGroups(newsgroups);
    if (groups.isEmpty())
        return newsgroups;
    const QString first = NewsFirstGroup(newsgroups);
    if (m_mode != choiceOk && m_mode != choiceYesToAll)
        return first;
    // The remembered group counts only while the mode is 10: after that answer for a.b, an article
    // listing a.b goes there unasked and one without it asks again; answering 1 then ends the
    // remembering.
    if (m_mode == choiceYesToAll && groups.contains(m_remembered))
        return m_remembered;
    QString chosen;
    // A result other than 1 and 10, or having no chooser, leaves a mode with which later calls
    // return the first group unasked.
    m_mode = m_chooser ? m_chooser(groups, subject, &chosen) : 2;
    if (m_mode == choiceOk || m_mode == choiceYesToAll) {
        if (chosen.isEmpty())
            chosen = groups.first();
        if (m_mode == choiceYesToAll)
            m_remembered = chosen;
        return chosen;
    }
    return first;
}

NewsImport::Outcome NewsImport::store(const NewsArticle &article)
{
    QString error;
    const qint64 count = m_db.countMessageId(article.messageId, &error);
    if (count < 0) {
        m_lastRefusal = error;
        return Outcome::Refused;
    }
    if (count > 0)
        return Outcome::Duplicate;

    const NewsThreadPlace place = NewsThreadPlaceOf(article.references);
    const NewsDateTime when = ParseNewsDate(article.date);
    NewsDatabase::Article row;
    row.messageId = article.messageId;
    row.level = place.level;
    row.parent = place.parent;
    row.newsgroup = chooseNewsgroup(article.newsgroups, article.subject);
    row.from = article.from;
    row.subject = article.subject;
    row.date = when.date;
    row.time = when.time;
    row.dateInMsg = article.date;
    row.body = article.bodyText();
    row.header = article.headerText();
    if (!m_db.storeArticle(row, &error)) {
        m_lastRefusal = error;
        return Outcome::Refused;
    }
    return Outcome::Stored;
}

bool NewsImport::run(const QStringList &files, const Step &step, QString *error)
{
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly)) {
            *error = input.fileName() + QStringLiteral(": ") + input.errorString();
            return false;
        }
        const QByteArray bytes = input.readAll();
        // readAll() returns what it got even when reading fails, so without this test a cut-off
        // article could be stored and its file listed as deletable.
        if (input.error() != QFileDevice::NoError) {
            *error = input.fileName() + QStringLiteral(": ") + input.errorString();
            return false;
        }
        input.close();
        const NewsArticle article = ParseNewsArticle(bytes);
        if (step && !step(i, file, article))
            return false;
        if (!article.isComplete()) {
            ++m_refused;
            continue;
        }
        switch (store(article)) {
        case Outcome::Stored:
            ++m_stored;
            m_deletable << file;
            break;
        case Outcome::Duplicate:
            ++m_refused;
            m_deletable << file;
            break;
        case Outcome::Refused:
            ++m_refused;
            break;
        }
    }
    return true;
}
