#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The toolbar's default layout: tab captions, their kinds, and each tab's
// commands ("." for a separator), as the "ToolBars" key stores them.
namespace ToolbarLayout {

const QList<std::pair<QString, QString>> &defaultLayout();
const QStringList &defaultCaptions();
QString defaultTags();

} // namespace ToolbarLayout
