#pragma once

#include "sqlpage.h"

#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

// What the parts of the database window share: its texts, its settings, its
// boxes and its status line.
namespace DAVidar {

// The break between a message and the detail it quotes.
inline const QString Break = QStringLiteral("\n\r\n\r");
inline const QString Caption = QStringLiteral("DAVidar");
// The file dialogs' filters for session files and SQL page files.
constexpr int SessionFilter = 6;
constexpr int SqlFilter = 7;

// A text of the window's own that has no number: its translation key lies
// under the window's name.
inline QString ownText(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("mdiDAVidar.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

// A check box of the settings, or fallback before the settings exist.
inline bool option(QCheckBox *TOptions::*box, bool fallback)
{
    return Options ? (Options->*box)->isChecked() : fallback;
}

inline void errorBox(const QString &message)
{
    ShowMessageDialog(message, MsgDlgType::Error, mbOK);
}

// A question of the message table.
inline int ask(int id, MsgDlgButtons buttons, const QVariantList &args = {})
{
    return ShowMessageDialog(Message(id, args), MsgDlgType::Confirmation, buttons);
}

inline QString stamp()
{
    return SqlPage::dateTimeText(QDateTime::currentDateTime());
}

inline void showStatus(const QString &message)
{
    if (!QuibMain)
        return;
    // The status line has room for one line; server errors often bring more.
    // A server's caret line points under the line above it, which on one
    // line it no longer does.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = message.split(lineBreak);
    lines.removeIf([](const QString &line) { return line.trimmed() == QLatin1String("^"); });
    QuibMain->setStatusText(lines.join(QLatin1Char(' ')));
}

// The save dialog for a kind of file (SessionFilter, SqlFilter); a name
// chosen without an extension gets suffix. Empty when cancelled.
QString chooseSaveFile(const QString &proposed, int filter, const QString &suffix);
// The file joins the main window's quick list of files.
void addToQuickList(const QString &fileName);

} // namespace DAVidar
