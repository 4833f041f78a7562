#include "filedialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace FileDialogs {

namespace {

// The type column's language and the descriptions read in it, by MIME type
// name. The dialog's listing asks from a thread of its own.
struct TypeTexts
{
    QMutex lock;
    QString language = QStringLiteral("hu");
    QHash<QString, QString> comments;
};

TypeTexts &typeTexts()
{
    static TypeTexts texts;
    return texts;
}

// The description of a MIME type in language, from the shared MIME database's
// file of that type; empty when it has none in that language.
QString commentIn(const QString &mimeName, const QString &language)
{
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("mime/") + mimeName + QStringLiteral(".xml"));
    QFile xml(file);
    if (file.isEmpty() || !xml.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("comment") &&
            reader.attributes().value(QLatin1String("xml:lang")) == language)
            return reader.readElementText().trimmed();
    }
    return {};
}

// Icons and type names from the file's name alone, never from its bytes.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(QFileIconProvider::Folder);
        const QMimeType type = m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        const QIcon themed = QIcon::fromTheme(type.iconName());
        return themed.isNull() ? QFileIconProvider::icon(QFileIconProvider::File) : themed;
    }
    QString type(const QFileInfo &info) const override { return typeName(info); }

private:
    QMimeDatabase m_types;
};

QString chosen(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

void setTypeLanguage(const QString &language)
{
    TypeTexts &texts = typeTexts();
    const QMutexLocker locker(&texts.lock);
    if (texts.language == language)
        return;
    texts.language = language;
    texts.comments.clear();
}

QString typeName(const QFileInfo &info)
{
    static const QMimeDatabase types;
    const bool folder = info.isDir() || info.isRoot();
    const QString name = folder ? QStringLiteral("inode/directory")
                                : types.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    const auto systemText = [&] {
        return folder ? QFileIconProvider().type(info) : types.mimeTypeForName(name).comment();
    };
    TypeTexts &texts = typeTexts();
    const QMutexLocker locker(&texts.lock);
    if (texts.language.isEmpty())
        return systemText();
    auto found = texts.comments.constFind(name);
    if (found == texts.comments.constEnd()) {
        // Qt gives the system language's text; the program's own is read here.
        QString comment = commentIn(name, texts.language);
        if (comment.isEmpty())
            comment = systemText();
        found = texts.comments.insert(name, comment);
    }
    return *found;
}

void prepare(QFileDialog *dialog)
{
    // A native dialog of the desktop would read the files in this process too.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    static NameOnlyIconProvider provider;
    dialog->setIconProvider(&provider);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter)
{
    QFileDialog dialog(parent, caption, directory, filter);
    prepare(&dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter)
{
    QFileDialog dialog(parent, caption, directory, filter);
    prepare(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosen(dialog);
}

} // namespace FileDialogs
