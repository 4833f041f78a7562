// How the texts of a form map onto Qt. N is the form's class name without its
// first letter, C an object's objectName, j a position from 0.
//
//   N.Caption               the form's windowTitle (when asked for)
//   N.C.Hint                any named widget's toolTip; for a QAction (and a
//                           QMenu's menu action) its toolTip and statusTip
//   N.C.Caption             QLabel text; QAction text; QMenu title; a widget
//                           with a "caption" property (ColorPanel, collapsible
//                           panel); a QGroupBox title; QAbstractButton text
//                           (push, tool, check and radio buttons); the tab text
//                           of a QTabWidget page
//   N.C.CaptionBesideMark   the "captionBesideMark" property of a widget that
//                           has one (collapsible panel)
//   N.C.Title               a QFileDialog's windowTitle
//   N.C.Columnj.Caption     header of column j of a QTreeWidget, QTableWidget
//                           or any other item view through its model
//   N.C.Linej.Caption       tab j of a stand-alone QTabBar
//   N.C.Pagej.Caption       tab j of a QTabWidget
//   N.C.Itemj.Caption       item j of a QComboBox; radio button j of a
//                           QGroupBox whose direct children include radio
//                           buttons (the group box then takes N.C.Caption too)
//
// Objects are visited depth first in QObject::children() order, which is the
// order the form created them in, so where two keys reach the same text (a
// page's own Caption and its tab widget's Pagej) the later object wins. Qt's
// internal children (no name, or a name starting with "qt_") are walked
// through but not translated, and the walk does not enter child windows other
// than menus: another dialog translates itself.

#include "translate.h"

#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"
#include "shared/stringutils.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>

#include <memory>

namespace {

QString g_currentLanguage;
QString g_languageFileName;
// Key to value; a later line of the file replaces an earlier one with the
// same key. No table until a language has been selected.
std::unique_ptr<QHash<QString, QString>> g_translations;
// Qt's own texts, installed on the application.
std::unique_ptr<QTranslator> g_qtTranslator;

const QString &builtInLanguage()
{
    static const QString name = QStringLiteral("MAGYAR");
    return name;
}

void parseLanguageFile(const QByteArray &bytes, QHash<QString, QString> &table)
{
    table.reserve(bytes.count('\n') + 1);
    const QString text = CodePage::fromWin1250(bytes);
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        QStringView line = all.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == u'#')
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            table.insert(QString(), line.toString());
        else
            table.insert(line.first(eq).toString(), line.sliced(eq + 1).toString());
    }
}

bool selectError(const QString &text)
{
    ShowTranslateError(text);
    return false;
}

// ---- form texts ----

class FormTranslator
{
public:
    explicit FormTranslator(const QString &formName) : m_formName(formName) {}

    void translateCaption(QWidget *form)
    {
        QString text;
        if (FindTranslation(m_formName + QStringLiteral(".Caption"), &text))
            form->setWindowTitle(text);
    }

    void walk(QObject *parent)
    {
        const QObjectList children = parent->children();
        for (QObject *child : children) {
            if (isDesigned(child))
                translate(child);
            const auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
                continue;
            walk(child);
        }
    }

private:
    static bool isDesigned(const QObject *object)
    {
        const QString name = object->objectName();
        return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
    }

    static bool isRadioGroup(const QObject *object)
    {
        return qobject_cast<const QGroupBox *>(object) &&
               !object->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly).isEmpty();
    }

    static bool hasTextProperty(const QObject *object, const char *name)
    {
        const QVariant value = object->property(name);
        return value.isValid() && value.canConvert<QString>();
    }

    bool find(const QString &base, QLatin1String what, QString *text) const
    {
        return FindTranslation(base + what, text);
    }

    bool findIndexed(const QString &base, QLatin1String what, int j, QString *text) const
    {
        return FindTranslation(base + what + QString::number(j) + QLatin1String(".Caption"), text);
    }

    void translate(QObject *object)
    {
        const QString base =
            m_formName + QLatin1Char('.') + object->objectName() + QLatin1Char('.');
        const QLatin1String caption("Caption");
        QString text;

        auto *widget = qobject_cast<QWidget *>(object);
        auto *menu = qobject_cast<QMenu *>(object);
        auto *fileDialog = qobject_cast<QFileDialog *>(object);

        // Every visible control's hint.
        if (widget && !menu && !fileDialog && find(base, QLatin1String("Hint"), &text))
            widget->setToolTip(text);

        // Its own caption, by kind.
        if (auto *label = qobject_cast<QLabel *>(object)) {
            if (find(base, caption, &text))
                label->setText(text);
        } else if (auto *action = qobject_cast<QAction *>(object)) {
            if (find(base, caption, &text))
                action->setText(text);
            if (find(base, QLatin1String("Hint"), &text)) {
                action->setToolTip(text);
                action->setStatusTip(text);
            }
        } else if (menu) {
            if (find(base, caption, &text))
                menu->setTitle(text);
            if (find(base, QLatin1String("Hint"), &text)) {
                menu->menuAction()->setToolTip(text);
                menu->menuAction()->setStatusTip(text);
            }
        } else if (hasTextProperty(object, "caption")) {
            if (find(base, caption, &text))
                object->setProperty("caption", text);
            if (hasTextProperty(object, "captionBesideMark") &&
                find(base, QLatin1String("CaptionBesideMark"), &text))
                object->setProperty("captionBesideMark", text);
        } else if (auto *group = qobject_cast<QGroupBox *>(object); group && !isRadioGroup(group)) {
            if (find(base, caption, &text))
                group->setTitle(text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
            if (find(base, caption, &text))
                button->setText(text);
        } else if (fileDialog) {
            if (find(base, QLatin1String("Title"), &text))
                fileDialog->setWindowTitle(text);
        }

        // Texts it holds for others: tabs, columns, items.
        if (QTabWidget *tabs = owningTabWidget(widget)) {
            if (find(base, caption, &text))
                tabs->setTabText(tabs->indexOf(widget), text);
        } else if (auto *tree = qobject_cast<QTreeWidget *>(object)) {
            QTreeWidgetItem *header = tree->headerItem();
            for (int j = 0; header && j < tree->columnCount(); ++j) {
                if (findIndexed(base, QLatin1String("Column"), j, &text))
                    header->setText(j, text);
            }
        } else if (auto *table = qobject_cast<QTableWidget *>(object)) {
            for (int j = 0; j < table->columnCount(); ++j) {
                if (!findIndexed(base, QLatin1String("Column"), j, &text))
                    continue;
                if (QTableWidgetItem *item = table->horizontalHeaderItem(j))
                    item->setText(text);
                else
                    table->setHorizontalHeaderItem(j, new QTableWidgetItem(text));
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(object);
                   view && !qobject_cast<QHeaderView *>(view) && view->model()) {
            QAbstractItemModel *model = view->model();
            for (int j = 0; j < model->columnCount(view->rootIndex()); ++j) {
                if (findIndexed(base, QLatin1String("Column"), j, &text))
                    model->setHeaderData(j, Qt::Horizontal, text);
            }
        } else if (auto *tabBar = qobject_cast<QTabBar *>(object)) {
            for (int j = 0; j < tabBar->count(); ++j) {
                if (findIndexed(base, QLatin1String("Line"), j, &text))
                    tabBar->setTabText(j, text);
            }
        } else if (auto *tabWidget = qobject_cast<QTabWidget *>(object)) {
            for (int j = 0; j < tabWidget->count(); ++j) {
                if (findIndexed(base, QLatin1String("Page"), j, &text))
                    tabWidget->setTabText(j, text);
            }
        } else if (isRadioGroup(object)) {
            auto *group = static_cast<QGroupBox *>(object);
            if (find(base, caption, &text))
                group->setTitle(text);
            const auto buttons = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            for (int j = 0; j < buttons.size(); ++j) {
                if (findIndexed(base, QLatin1String("Item"), j, &text))
                    buttons[j]->setText(text);
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
            for (int j = 0; j < combo->count(); ++j) {
                if (findIndexed(base, QLatin1String("Item"), j, &text))
                    combo->setItemText(j, text);
            }
        }
    }

    // The tab widget whose page this widget is, if any.
    static QTabWidget *owningTabWidget(QWidget *widget)
    {
        if (!widget)
            return nullptr;
        auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
    }

    QString m_formName;
};

} // namespace

bool SelectLanguage(const QString &language, const QString &folder)
{
    // A name that could lead the file out of the language folder is refused
    // like a name with a blank.
    if (language.isEmpty() || language.contains(QLatin1Char(' ')) ||
        language.contains(QLatin1Char('/')) || language.contains(QLatin1Char('\\')) ||
        language.contains(QChar(u'\0')))
        return selectError(QStringLiteral("A megadott nyelv hibás!"));

    g_currentLanguage = language.toUpper();
    g_languageFileName.clear();
    g_translations.reset();

    QString dir = folder.isEmpty() ? AppDirs::dataDir() : folder;
    if (dir.isEmpty())
        return selectError(QStringLiteral("A megadott elérési útvonal nem létezik!"));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        return selectError(QStringLiteral("A megadott elérési útvonal nem hozható létre!"));

    g_languageFileName = dir + g_currentLanguage + QStringLiteral(".olLang");
    if (!QFileInfo::exists(g_languageFileName)) {
        QFile file(g_languageFileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
        if (!QFileInfo::exists(g_languageFileName))
            return selectError(QStringLiteral("A nyelvi állomány nem hozható létre!"));
    }

    g_translations = std::make_unique<QHash<QString, QString>>();
    LoadLanguageFile();
    return true;
}

void LoadLanguageFile()
{
    if (g_languageFileName.isEmpty())
        return;
    if (!g_translations)
        g_translations = std::make_unique<QHash<QString, QString>>();
    ClearTranslations(false);
    QFile file(g_languageFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowTranslateError(g_languageFileName + QStringLiteral(": ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowTranslateError(g_languageFileName + QStringLiteral(": ") + file.errorString());
        return;
    }
    parseLanguageFile(bytes, *g_translations);
}

bool FindTranslation(const QString &key, QString *value)
{
    if (!g_translations)
        return false;
    const auto it = g_translations->constFind(key);
    if (it == g_translations->cend())
        return false;
    if (value)
        *value = *it;
    return true;
}

QString TranslateText(const QString &key, const QString &defaultText)
{
    if (g_currentLanguage == builtInLanguage())
        return defaultText;
    QString value;
    return FindTranslation(key, &value) ? value : defaultText;
}

void TranslateComponentTexts(QWidget *form, bool withCaption)
{
    if (!form || g_currentLanguage == builtInLanguage())
        return;
    // Nothing to find: leave the designed texts without walking the form.
    if (!g_translations || g_translations->isEmpty())
        return;
    const QString className = QString::fromLatin1(form->metaObject()->className());
    FormTranslator translator(className.mid(1));
    if (withCaption)
        translator.translateCaption(form);
    translator.walk(form);
}

void ClearTranslations(bool freeList)
{
    if (freeList)
        g_translations.reset();
    else if (g_translations)
        g_translations->clear();
}

void ShowTranslateError(const QString &text)
{
    const QString message =
        ReplaceFirst(QStringLiteral("A fordítási folyamat közben a következő hiba történt:%s"),
                     QStringLiteral("%s"), QStringLiteral("\n\r\n\r") + text);
    HungarianMessageDlg(message, MsgDlgType::Error, mbOK);
}

QString CurrentLanguage()
{
    return g_currentLanguage;
}

QString LanguageFileName()
{
    return g_languageFileName;
}

bool UsesBuiltInLanguage()
{
    // A language whose file could not be loaded leaves the Hungarian texts in
    // place.
    return g_currentLanguage.isEmpty() || g_currentLanguage == builtInLanguage() || !g_translations;
}

QLocale ProgramLocale()
{
    const QLocale system;
    if (UsesBuiltInLanguage() || system.language() == QLocale::C)
        return QLocale(QLocale::Hungarian, QLocale::Hungary);
    return system;
}

QString ShortDateText(const QDate &date)
{
    // Hungarian short dates are year first with points, the form the
    // program's catalogues and file lists compare as text.
    const QLocale locale = ProgramLocale();
    if (locale.language() == QLocale::Hungarian)
        return date.toString(QStringLiteral("yyyy.MM.dd."));
    return locale.toString(date, QLocale::ShortFormat);
}

QString LongTimeText(const QTime &time)
{
    const QLocale locale = ProgramLocale();
    if (locale.language() == QLocale::Hungarian)
        return time.toString(QStringLiteral("H:mm:ss"));
    // Qt's long form ends in the time zone, which a time of day has not.
    const QString full = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : full) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format += c;
    }
    return locale.toString(time, format.trimmed());
}

QString ShortDateTimeText(const QDateTime &moment)
{
    return ShortDateText(moment.date()) + QLatin1Char(' ') + LongTimeText(moment.time());
}

bool InstallQtTranslations(const QLocale &systemLocale)
{
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator.get());
        g_qtTranslator.reset();
    }
    // Qt's texts go with the program's.
    const bool hungarian = UsesBuiltInLanguage();
    const QLocale locale = hungarian ? QLocale(QLocale::Hungarian, QLocale::Hungary) : systemLocale;
    // The file dialogs' type column too.
    FileDialogs::setTypeLanguage(hungarian ? QStringLiteral("hu") : QString());
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    g_qtTranslator = std::move(translator);
    return true;
}
