/*
 * Answers each setting from the live control in `Options`, so a change there counts from the next
 * call on, or from the setting's default while `Options` is null.
 */
#include "durazedsettings.h"

#include "frame/options.h"

#include <QCheckBox>
#include <QLineEdit>

namespace DURazedSettings {

namespace {

// `box` is a pointer to a member, so one function serves all the check boxes. Among defaults only
// "-1" means on; another value, or a name findSetting() does not know, gives false.
bool flag(QCheckBox *TOptions::*box, const char *valueName)
{
    if (Options)
        return (Options->*box)->isChecked();
    const SettingDef *def = findSetting(QString::fromLatin1(valueName));
    return def && def->defaultValue() == QLatin1String("-1");
}

} // namespace

bool ShowTree()
{
    return flag(&TOptions::enShowTree, "ShowTree");
}

bool ShowImg()
{
    return flag(&TOptions::enShowImg, "ShowImg");
}

bool ShowSize()
{
    return flag(&TOptions::enShowSize, "ShowSize");
}

bool ShowProgress()
{
    return flag(&TOptions::enShowProgress, "ShowProgress");
}

bool ShowFoundNum()
{
    return flag(&TOptions::enShowFoundNum, "ShowFoundNum");
}

bool ShowReadNum()
{
    return flag(&TOptions::enShowReadNum, "ShowReadNum");
}

bool CDListener()
{
    return flag(&TOptions::enCDListener, "CDListener");
}

bool ScanFloppy()
{
    return flag(&TOptions::enScanFloppy, "ScanFloppy");
}

QString Path()
{
    if (Options)
        return Options->edDUrazedPath->text();
    const SettingDef *def = findSetting(QStringLiteral("Path"));
    return def ? def->defaultValue() : QString();
}

} // namespace DURazedSettings
