#include "filedialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

namespace FileDialogs {

namespace {

struct OwnType
{
    QString typeName;
    QString iconName;
};

// The dialogs' model asks for types from a thread of its own.
struct Types
{
    QMutex mutex;
    QHash<QString, OwnType> own; // by lower-case suffix
    QString language = QStringLiteral("hu");
    QLocale format{QLocale::Hungarian, QLocale::Hungary}; // dates and sizes
    QHash<QString, QString> names; // type names in the language, by MIME type
};

Types &types()
{
    static Types t;
    return t;
}

// The type's name in the language, from the shared MIME database's file of
// the type; Qt's own choice (the system's language) where it has none.
QString nameIn(const QMimeType &type, const QString &language)
{
    const QString shortLanguage = language.section(QLatin1Char('_'), 0, 0);
    const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                  QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        QFile file(folder + QLatin1Char('/') + type.name() + QStringLiteral(".xml"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString general;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("comment"))
                continue;
            const QString lang = xml.attributes().value(QStringLiteral("xml:lang")).toString();
            const QString text = xml.readElementText();
            if (lang == language)
                return text;
            // The comment without a language is the English one.
            if (lang == shortLanguage || (lang.isEmpty() && shortLanguage == QLatin1String("en")))
                general = text;
        }
        if (!general.isEmpty())
            return general;
    }
    return type.comment();
}

QString typeNameOf(const QFileInfo &info, const QMimeDatabase &database)
{
    Types &t = types();
    QMutexLocker lock(&t.mutex);
    if (!info.isDir()) {
        if (const auto own = t.own.constFind(info.suffix().toLower()); own != t.own.cend())
            return own->typeName;
    }
    const QMimeType type = info.isDir()
                               ? database.mimeTypeForName(QStringLiteral("inode/directory"))
                               : database.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (const auto known = t.names.constFind(type.name()); known != t.names.cend())
        return *known;
    const QString name = nameIn(type, t.language);
    t.names.insert(type.name(), name);
    return name;
}

// Icons and type names from the file's name alone, never from its bytes.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(QFileIconProvider::Folder);
        QString iconName;
        {
            Types &t = types();
            QMutexLocker lock(&t.mutex);
            iconName = t.own.value(info.suffix().toLower()).iconName;
        }
        if (iconName.isEmpty())
            iconName = m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension).iconName();
        const QIcon themed = QIcon::fromTheme(iconName);
        return themed.isNull() ? QFileIconProvider::icon(QFileIconProvider::File) : themed;
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QFileIconProvider::type(info);
        return typeNameOf(info, m_types);
    }

private:
    QMimeDatabase m_types;
};

} // namespace

void registerFileType(const QString &suffix, const QString &typeName, const QString &iconName)
{
    Types &t = types();
    QMutexLocker lock(&t.mutex);
    t.own.insert(suffix.toLower(), {typeName, iconName});
}

void setTypeLanguage(const QString &language)
{
    Types &t = types();
    QMutexLocker lock(&t.mutex);
    if (t.language == language)
        return;
    t.language = language;
    t.format = QLocale(language);
    t.names.clear();
}

QString typeName(const QString &fileName)
{
    static const QMimeDatabase database;
    return typeNameOf(QFileInfo(fileName), database);
}

namespace {

QString chosen(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

namespace {

QLocale formatLocale()
{
    Types &t = types();
    QMutexLocker lock(&t.mutex);
    return t.format;
}

// Qt's model of the files writes their sizes and dates in the system's
// format; the dialogs show them in the program's. Sorting stays Qt's own,
// by the real sizes and times.
class ProgramFormatModel : public QIdentityProxyModel
{
public:
    ProgramFormatModel(const QLocale &format, QObject *parent)
        : QIdentityProxyModel(parent), m_format(format)
    {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1)
            return files->isDir(source) ? QString()
                                        : m_format.formattedDataSize(files->size(source));
        return m_format.toString(files->lastModified(source), QLocale::ShortFormat);
    }

private:
    // The program's language cannot change while a dialog is open.
    const QLocale m_format;
};

// The detail view's size, type and date columns as wide as the program's
// texts in them (never narrower than the user made them), and the dialog
// wide enough for them beside the names.
void fitDetailColumns(QFileDialog *dialog, const QLocale &locale)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QStringList typeNames = {QStringLiteral("egyszerű szöveg")};
    {
        Types &t = types();
        QMutexLocker lock(&t.mutex);
        for (const OwnType &own : std::as_const(t.own))
            typeNames << own.typeName;
    }
    const QStringList samples[] = {
        {locale.formattedDataSize(999'990'000'000)},
        typeNames,
        {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(22, 58)), QLocale::ShortFormat)},
    };
    const QFontMetrics metrics(view->font());
    QHeaderView *header = view->header();
    int wanted = 0;
    for (int column = 1; column <= 3; ++column) {
        int width = 0;
        for (const QString &sample : samples[column - 1])
            width = std::max(width, metrics.horizontalAdvance(sample));
        width += 3 * metrics.averageCharWidth();
        if (header->sectionSize(column) < width)
            header->resizeSection(column, width);
        wanted += header->sectionSize(column);
    }
    // Room for the names and the places beside them.
    const int extra = std::max(0, wanted + 420 - view->width());
    dialog->resize(dialog->width() + extra, std::max(dialog->height(), 460));
}

} // namespace

void prepare(QFileDialog *dialog)
{
    // A native dialog of the desktop would read the files in this process too.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    static NameOnlyIconProvider provider;
    dialog->setIconProvider(&provider);
    const QLocale format = formatLocale();
    dialog->setProxyModel(new ProgramFormatModel(format, dialog));
    fitDetailColumns(dialog, format);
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
