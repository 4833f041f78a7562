/*
 * Supplies the built-in tabs that ToolbarStrip writes to the registry when no captions are stored.
 * Captions, kinds and command lists belong together by position, so the three functions must agree
 * in order and count. The lists are built on first use and returned by reference to static
 * objects.
 */
#include "toolbarlayout.h"

namespace ToolbarLayout {

const QList<std::pair<QString, QString>> &defaultLayout()
{
    // A caption also serves as the registry value name of its command list, so it must be unique
    // and free of ";". Where a list is split over several literals, a piece must end with ";" or
    // two names would fuse into one.
    static const QList<std::pair<QString, QString>> layout = {
        {QStringLiteral("Általános"),
         QStringLiteral("m1Quit;m1Options;.;m1NewWindow;m5CDNewWindow;m6DBNewWindow;m9NewWindow;"
                        "m8NewWindow;m6TableSync;m7NewWindow;m1Explorer;.;m4ChooseWindow;.;m1Open;"
                        "m1Save;m1PrintDocument;m1OpenHEX")},
        {QStringLiteral("Szerkesztés"),
         QStringLiteral("m2Restrukture;m2Behuzas;m2HTMLStrukt;.;m2QuickReplace;m2Replace;m2Search;"
                        ".;m2Ekezet;m2RTFHTML;m2DecHexConvert;.;m2Calculator")},
        {QStringLiteral("DAVidar"),
         QStringLiteral("m6SQLRun;m6SQLPrepare;.;m6SQLLoad;m6SQLSave;.;m6SessionLoad;"
                        "m6SessionSave;.;m6TableInfo;m6TableExport;m6TableRemdiStructure;"
                        "m6MasterDetail;.;m6Table2mdiStructure")},
        {QStringLiteral("DURazed"),
         QStringLiteral("m5CDArchiv;m5CDSearch;m5CDShow;.;m5CDExpand;m5CDCollapse;.;m5CDStop")},
        {QStringLiteral("Hírcsoport"),
         QStringLiteral("m8Search;m8Search2Tree;.;m8PrevMsg;m8ParentMsg;.;m8mdiNWSDBKonvert;"
                        "m8DBHTMLKonvert")},
        {QStringLiteral("Adatbázis struktúra"),
         QStringLiteral("m9NewTable;m9EditTable;m9DelTable;.;m9NewCols;m9EditCols;m9ReqCol;"
                        "m9ColPKEY;m9DelCols;.;m9ColDown;m9ColUp;.;m9AddShadow;m9DelShadow;.;"
                        "m9DelConstr;m9ChangeConstr;m9ChangeConstrStyle;.;m9CopyTable;m9CopyCol;.;"
                        "m9SQLCreate")},
        {QStringLiteral("RodUruvi"),
         QStringLiteral("m7NewWindow;m7unZip;.;m7zipAddFile;m7zipDelete;.;m7Stop")},
        {QStringLiteral("Böngészô"),
         QStringLiteral(
             "m9GrafStart;m9TextStart;m9GoBack;m9GoForward;m9Refresh;m9Stop;m9FindText")},
    };
    return layout;
}
const QStringList &defaultCaptions()
{
    // Taken from the layout itself, so the captions cannot drift from its order.
    static const QStringList captions = [] {
        QStringList c;
        for (const auto &[caption, names] : defaultLayout())
            c.append(caption);
        return c;
    }();
    return captions;
}

// One kind per tab: the third, "DAVidar", gets 4 and the fourth, "DURazed", gets 3. A new tab
// needs an entry here, because loading rejects lists of unequal length.
QString defaultTags()
{
    return QStringLiteral("0;1;4;3;5;6;7;9");
}

} // namespace ToolbarLayout
