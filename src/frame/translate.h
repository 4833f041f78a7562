#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class QWidget;

// The translation engine. The interface is designed in Hungarian; another
// language comes as a file "<LANGUAGE>.olLang" of key=value lines in the
// windows-1250 code page, selected and loaded once at start-up. The language
// "MAGYAR" keeps the built-in texts and looks nothing up.

// Checks the language name, makes the folder and an empty file when missing
// and loads the file. An empty folder means the data folder. Shows the
// engine's error box and returns false on failure.
bool SelectLanguage(const QString &language, const QString &folder);

// Reads LanguageFileName() into the table again.
void LoadLanguageFile();

// True, with *value set, when the loaded file has an entry with exactly this
// key (letter case included); the last such line of the file wins.
bool FindTranslation(const QString &key, QString *value);

// The translation of key, or defaultText when there is none or the language
// is "MAGYAR".
QString TranslateText(const QString &key, const QString &defaultText);

// Translates the form's window title (when withCaption) and the texts of the
// widgets, actions and menus it holds, keyed by the form's class name without
// its first letter and each object's name ("Options.cbAutoOpen.Caption").
void TranslateComponentTexts(QWidget *form, bool withCaption);

// Forgets every entry; with freeList also the table itself, after which every
// look-up gives its default.
void ClearTranslations(bool freeList);

// The engine's error box.
void ShowTranslateError(const QString &text);

// The selected language in upper case (empty before a selection).
QString CurrentLanguage();
// Folder + CurrentLanguage() + ".olLang" (empty before a selection).
QString LanguageFileName();

// Qt's own texts (file dialogs, the context menus of text fields, socket
// errors ...) from Qt's translations in QLibraryInfo's translations folder:
// Hungarian while the built-in texts are in use, otherwise those of
// systemLocale where Qt has them (English where it has none). Replaces what
// an earlier call installed. True when a translation was installed.
bool InstallQtTranslations(const QLocale &systemLocale = QLocale::system());

// Whether the built-in Hungarian texts are in use (no other language, or its
// file could not be loaded).
bool UsesBuiltInLanguage();
// The locale of the program's language, for dates and times that the program
// writes "in the system's format": Hungarian while the built-in texts are in
// use or the system has no language of its own, else the system's.
QLocale ProgramLocale();
// A date in that locale's short date format (Hungarian: "2026.12.17.").
QString ShortDateText(const QDate &date);
// A time of day in its long time format: with seconds, without a time zone.
QString LongTimeText(const QTime &time);
// ShortDateText() and LongTimeText() with a space between.
QString ShortDateTimeText(const QDateTime &moment);
