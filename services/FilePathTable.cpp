/*
 * Turns a numbered path id into the section and key under which the driver INI file keeps its
 * value. A lookup first answers the two ids whose key depends on the asking manager, then scans a
 * constant table for a row that has the id and whose scope admits that manager kind. The results
 * point at string literals, so the caller frees nothing and may keep them. No state is kept
 * between calls, and no INI file is opened here.
 */
#include "services/FilePathTable.h"

#include <iterator>

namespace FileUtil {
namespace {

// Which manager kinds may see a row: All admits every kind, Full every kind but Light, and Ink
// just Ink and UnivLIJ. A row with too wide a scope makes an id known to managers that should
// reject it.
enum class Scope { All, Full, Ink };

// One id with its INI location. Different ids may share a key, as 3, 22 and 24 all give USTXFile,
// so a key can't be turned back into one id. The rows are not sorted by id, which rules out a
// binary search.
struct Row {
    FilePathId id;
    const WCHAR* section;
    const WCHAR* key;
    Scope scope;
};

// Shared by many rows and by the special ids 1 and 21, so changing this text moves all of them to
// another section.
constexpr WCHAR kCommon[] = u"CommonDrvInfo";

// Ids 1 and 21 are not here: their key depends on the manager (see LineConfigKey).
constexpr Row kRows[] = {
    {2, kCommon, u"UCFXFile", Scope::All},
    {3, kCommon, u"USTXFile", Scope::All},
    {22, kCommon, u"USTXFile", Scope::All},
    {24, kCommon, u"USTXFile", Scope::All},
    {4, kCommon, u"HelpFile", Scope::All},
    {5, kCommon, u"UIModule", Scope::All},
    {6, kCommon, u"UILResModule", Scope::All},
    {7, kCommon, u"UICResModule", Scope::All},
    {8, kCommon, u"UIPTResModule", Scope::All},
    {9, kCommon, u"ZQAUDF01", Scope::All},
    {10, kCommon, u"STMModule32", Scope::All},
    {11, kCommon, u"STMModule64", Scope::All},
    {12, kCommon, u"PreviewJobEditExe", Scope::All},
    {13, kCommon, u"HelpFileAL", Scope::All},
    {14, kCommon, u"GoOrvixModule", Scope::All},
    {15, kCommon, u"StandardICCProfile", Scope::All},
    {16, kCommon, u"ModelName", Scope::All},
    {17, kCommon, u"LangID", Scope::All},
    {18, kCommon, u"CFGBFile", Scope::All},
    {19, kCommon, u"UCFBFile", Scope::All},
    {20, kCommon, u"USTBFile", Scope::All},
    {23, kCommon, u"CFGXFile", Scope::All},
    {54, kCommon, u"CFGXFile", Scope::All},
    {25, kCommon, u"DevFile", Scope::All},
    {26, kCommon, u"DevFile", Scope::All},
    {27, kCommon, u"TamredJpSiteNum", Scope::All},
    {28, kCommon, u"PreviewExe", Scope::All},
    {29, kCommon, u"TarvexExe", Scope::All},
    {30, kCommon, u"VQResModule", Scope::All},
    {31, kCommon, u"VQHelpFile", Scope::All},
    {32, kCommon, u"TELMUDeviceOPExe", Scope::All},
    {33, kCommon, u"TELMUResFile", Scope::All},
    {34, kCommon, u"TELMUHelpFile", Scope::All},
    {35, kCommon, u"TELMUCoreModule", Scope::All},
    {36, kCommon, u"TELMUElvExe", Scope::All},
    {37, kCommon, u"QMVRES", Scope::All},
    {38, kCommon, u"AUDFTLV", Scope::All},
    {42, kCommon, u"DeltaCfgXFile", Scope::All},
    {57, kCommon, u"DeltaCfgXFile", Scope::All},
    {43, kCommon, u"DriverNameForInstall", Scope::All},
    {44, kCommon, u"ModuleFolder", Scope::All},
    {45, kCommon, u"HelpModule", Scope::Full},
    {46, kCommon, u"HelpResModule", Scope::Full},
    {47, kCommon, u"WMTComModuleDll", Scope::All},
    {48, kCommon, u"KXPLPT", Scope::All},
    {49, kCommon, u"KXPrfl", Scope::All},
    {50, kCommon, u"KXAPI", Scope::All},
    {51, kCommon, u"KXPMON", Scope::All},
    {52, kCommon, u"VORKAD", Scope::All},
    {53, kCommon, u"KXPCHP", Scope::All},
    {55, kCommon, u"CFGXFileI", Scope::All},
    {58, kCommon, u"CFGXFileI", Scope::All},
    {56, kCommon, u"CFGXFileP", Scope::All},
    {59, kCommon, u"CFGXFileP", Scope::All},
    {100, kCommon, u"CFGXFileL", Scope::All},
    {101, kCommon, u"CFGXFileL", Scope::All},
    {60, kCommon, u"WNInst", Scope::Ink},
    {61, kCommon, u"WNDat", Scope::Ink},
    {62, kCommon, u"KXPShare", Scope::Ink},
    {63, kCommon, u"KXAPIX", Scope::Ink},
    {64, kCommon, u"KXPSAgent", Scope::Ink},
    {65, kCommon, u"DevIDNCT", Scope::Ink},
    {66, kCommon, u"StatusNCT", Scope::Ink},
    {67, kCommon, u"KXRcvCTO", Scope::Ink},
    {68, kCommon, u"KXPPrgSrv", Scope::Ink},
    {69, kCommon, u"KXPKXAPISrv", Scope::Ink},
    {70, kCommon, u"NXTPGEXT", Scope::Ink},
    {71, kCommon, u"MKIWT", Scope::Ink},
    {72, kCommon, u"MECWT", Scope::Ink},
    {74, kCommon, u"HIDESTM", Scope::Ink},
    {39, u"Utility", u"PanelCancelExe", Scope::All},
    {800, u"Utility", u"ZQAAgent", Scope::All},
    {40, u"ExportAPI", u"ZQDIModule32", Scope::All},
    {41, u"ExportAPI", u"ZQDIModule64", Scope::All},
    {180, u"DependDrvInfo", u"PrtSettingModule", Scope::All},
    {160, u"DependDrvInfo", u"UtilModuleI", Scope::Ink},
    {161, u"DependDrvInfo", u"BRSModule", Scope::Ink},
    {200, u"PrinterDriverData", u"KXAPIB6Name", Scope::Full},
    {201, u"PrinterDriverData", u"KXAPIB6Namex86", Scope::Full},
    {300, u"Region Setting", u"Region", Scope::All},
    {301, u"Region Setting", u"DirectSet1284String", Scope::All},
    {73, u"Region Setting", u"AOWSF", Scope::Ink},
    {400, u"VersionInformation", u"DriverVersion", Scope::All},
    {401, u"VersionInformation", u"DiskRevision", Scope::All},
    {402, u"VersionInformation", u"CopyrightYear", Scope::All},
    {510, u"PrnterInfo", u"PCLPriorityDef", Scope::All},
    {511, u"PrnterInfo", u"PrinterRatePPM", Scope::All},
    {512, u"PrnterInfo", u"PrinterRate", Scope::All},
    {513, u"PrnterInfo", u"PrinterRateUnit", Scope::All},
    {514, u"PrnterInfo", u"PCLOnlyMode", Scope::All},
    {515, u"PrnterInfo", u"DefPrnCategory", Scope::All},
    {516, u"PrnterInfo", u"DefModelType", Scope::All},
    {517, u"PrnterInfo", u"DefMarketSeries", Scope::All},
    {518, u"PrnterInfo", u"DefDupSetting", Scope::All},
    {1000, u"DownLoad", u"DOWN_EXE", Scope::All},
    {1001, u"DownLoad", u"DOWN_DLL", Scope::All},
    {1002, u"DownLoad", u"KERLOSEXE", Scope::All},
    {1003, u"DownLoad", u"KERLOSRES", Scope::All},
    {1004, u"DownLoad", u"KERLOSDLL", Scope::All},
    {1005, u"DownLoad", u"KERLOSFWC", Scope::All},
    {1006, u"DownLoad", u"KERLOSDRVC", Scope::All},
    {1007, u"DownLoad", u"KERLOSRUN", Scope::All},
    {1008, u"DownLoad", u"BuildInfo", Scope::All},
    {1100, u"ShortcutInfo", u"NotRegShortcut", Scope::All},
    {1160, u"ShortcutInfo.Strings", u"ProfileItems", Scope::Ink},
    {1161, u"ShortcutInfo.Strings", u"ProfilePath", Scope::Ink},
    {1360, u"PanelSetting", u"PanelModule", Scope::Ink},
    {1460, u"PowerOffInfo", u"Def", Scope::Ink},
    {1461, u"PowerOffInfo", u"TimeVal", Scope::Ink},
    {1462, u"SleepInfo", u"Sleep_Def", Scope::Ink},
    {1463, u"SleepInfo", u"Sleep_TimeVal", Scope::Ink},
    {1468, u"SleepInfo", u"Sleep_TimeVal2", Scope::Ink},
    {1464, u"PowerOnInfo", u"Def", Scope::Ink},
    {1465, u"PowerOnInfo", u"Val", Scope::Ink},
    {1466, u"PowerOffDisconnectedInfo", u"Def", Scope::Ink},
    {1467, u"PowerOffDisconnectedInfo", u"Val", Scope::Ink},
    {1560, u"TaskScheduler", u"TASKCORE", Scope::All},
};

// Picks the key for ids 1 and 21. The same keys also have fixed ids open to every kind: 55 gives
// CFGXFileI even to a Page manager, while id 1 gives that manager CFGXFileP.
const WCHAR* LineConfigKey(PathTableKind kind)
{
    switch (kind) {
    case PathTableKind::Ink: return u"CFGXFileI";
    case PathTableKind::Page: return u"CFGXFileP";
    case PathTableKind::UnivLIJ: return u"CFGXFileL";
    case PathTableKind::Light: break;
    }
    // Light arrives here through its break, as would a value outside the enum, so the result is
    // never null.
    return u"CFGXFile";
}

// Decides whether a row counts for the asking kind. Id 45 has scope Full, so Page finds HelpModule
// and Light does not. Id 60 has scope Ink, so UnivLIJ finds WNInst and Page does not.
bool ScopeAllows(Scope scope, PathTableKind kind)
{
    switch (scope) {
    case Scope::All: return true;
    case Scope::Full: return kind != PathTableKind::Light;
    case Scope::Ink: return kind == PathTableKind::Ink || kind == PathTableKind::UnivLIJ;
    }
    // Reached only by a scope value outside the enum; such a row stays hidden.
    return false;
}

} // namespace

// A false result leaves entry as the caller passed it, so its pointers may be read only after
// true.
bool LookupPathTable(FilePathId id, PathTableKind kind, PathTableEntry& entry)
{
    // These ids have no row in the table, so without this branch the scan would report them as
    // unknown. They are known to every kind, with no scope check.
    if (id == 1 || id == 21) {
        entry = {kCommon, LineConfigKey(kind)};
        return true;
    }
    for (const Row& row : kRows) {
        // A row refused by its scope doesn't end the search, so an id could be given separate rows
        // for different kinds. If two rows with the same id both admit the kind, the earlier one
        // wins.
        if (row.id == id && ScopeAllows(row.scope, kind)) {
            entry = {row.section, row.key};
            return true;
        }
    }
    return false;
}

} // namespace FileUtil
