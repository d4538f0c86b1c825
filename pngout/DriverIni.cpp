/*
 * Looks up driver settings by number and turns those that name files into full paths beside the
 * INI file. GetDriverModulePath reads the value through GetDriverIniValue, which finds section and
 * key with DriverIniKeyOf, then has IsNameInsideFolder vet it before joining it to the folder from
 * FolderOfPath. The two functions that fill a caller's buffer empty it before the lookup, so a
 * missing key leaves an empty string.
 */
#include "pngout/DriverIni.h"

#include <algorithm>
#include <iterator>

#include "platform/Bitness.h"
#include "platform/Ini.h"
#include "platform/WideString.h"
#include "services/LightFilePathManager.h"

namespace zq::pngout {
namespace {

constexpr char16_t kCommon[] = u"CommonDrvInfo";
constexpr char16_t kDepend[] = u"DependDrvInfo";
constexpr char16_t kPrinterData[] = u"PrinterDriverData";
constexpr char16_t kUtility[] = u"Utility";
constexpr const char16_t* kStatusModule = zq::ForBuild(u"STMModule32", u"STMModule64");

struct IniKeyRow {
    int number;
    const char16_t* section;
    const char16_t* key;
};

// Rows are found by their number, not their position, so gaps such as 14 and 33 are harmless.
// Several numbers may share one key, as 8 and 39 do, but a repeated number would only ever reach
// its first row.
constexpr IniKeyRow kIniKeys[] = {
    {0, kCommon, u"ModelName"},
    {1, kCommon, u"GDResourceModule"},
    {2, kCommon, u"UIModule"},
    {3, kCommon, u"S04UMRModule"},
    {4, kCommon, u"PrnPageModule"},
    {5, kCommon, u"IJUMRModule"},
    {6, kCommon, u"HelpFile"},
    {7, kCommon, u"HelpFile"},
    {8, kCommon, u"IMMDModule"},
    {9, kCommon, u"IMMDPreviewModule"},
    {10, kCommon, u"JobConModuleP"},
    {11, kCommon, u"CfgFile"},
    {12, kCommon, u"WatFile"},
    {13, kDepend, u"OutputModule"},
    {15, kCommon, u"UILResModule"},
    {16, kCommon, u"UILResModule"},
    {17, kCommon, u"UMDModuleP"},
    {18, kCommon, u"LangID"},
    {19, kCommon, u"PreviewExe"},
    {20, kCommon, u"PreviewUI"},
    {21, kDepend, u"MWModule"},
    {22, kDepend, u"HalftoneEngineModule"},
    {23, kDepend, u"OutPutResource"},
    {24, kCommon, kStatusModule},
    {25, kCommon, u"KXAPI"},
    {26, kCommon, u"KXAPI32"},
    {27, kPrinterData, u"KXAPIB6Name"},
    {28, kPrinterData, u"KXAPIB6Namex86"},
    {29, kCommon, u"QMVRES"},
    {30, kCommon, u"ZQAUDF01"},
    {31, kCommon, u"DevEscapeForPicEntryModule"},
    {32, kCommon, u"RedEyeModule"},
    {34, kCommon, u"LMWModule"},
    {35, kCommon, u"TarvexExe"},
    {36, kCommon, u"ControllerSerialID"},
    {37, kDepend, u"TintModule"},
    {38, kDepend, u"TintPattern"},
    {39, kCommon, u"IMMDModule"},
    {40, kCommon, u"QMTIFModule"},
    {41, kCommon, u"MainModuleP"},
    {42, kCommon, u"MainModuleI"},
    {43, kCommon, u"UMDModuleI"},
    {44, kCommon, u"JobConModuleI"},
    {45, kCommon, u"JobConModule"},
    {46, kCommon, u"UMDModule"},
    {47, kCommon, u"TransformICCProfile"},
    {48, kCommon, u"AUDFTLV"},
    {49, kUtility, u"PanelCancelExe"},
    {50, kCommon, u"PCLUMRModule"},
    {51, kCommon, u"PNGUMRModule"},
    {52, kDepend, u"TintModule2"},
    {53, kDepend, u"TintPattern2"},
    {200, kCommon, u"DrvPageModule"},
    {201, kCommon, u"IMMDDrvPageModule"},
    {202, kCommon, u"DrvPageIRModule"},
};

} // namespace

bool DriverIniKeyOf(int number, const char16_t** section, const char16_t** key)
{
    // On success the outputs point at constant strings that the caller must not free; on failure
    // they are left untouched.
    const auto row = std::find_if(std::begin(kIniKeys), std::end(kIniKeys),
                                  [number](const IniKeyRow& r) { return r.number == number; });
    if (row == std::end(kIniKeys))
        return false;
    *section = row->section;
    *key = row->key;
    return true;
}

bool GetDriverIniValue(int number, const char16_t* iniPath, char16_t* value)
{
    if (iniPath == nullptr || value == nullptr)
        return false;
    value[0] = u'\0';
    const char16_t* section = nullptr;
    const char16_t* key = nullptr;
    if (!DriverIniKeyOf(number, &section, &key))
        return false;
    // The marker is passed as the default, so a missing key and a key whose text is exactly
    // "Error" look the same afterwards. A key that exists but is empty still counts as found.
    // Longer values are cut to fit the buffer.
    GetPrivateProfileStringW(section, key, kDriverIniMissing, value, kDriverIniChars, iniPath);
    if (std::u16string_view(value) == kDriverIniMissing) {
        value[0] = u'\0';
        return false;
    }
    return true;
}

std::u16string FolderOfPath(std::u16string_view path)
{
    const auto slash = path.rfind(u'\\');
    // The backslash is kept so that a file name can be appended directly: C:\drv\a.ini gives
    // C:\drv\. Forward slashes are not treated as separators here.
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

bool IsNameInsideFolder(std::u16string_view name)
{
    if (name.empty() || name.front() == u'\\' || name.front() == u'/')
        return false;
    // A colon is refused anywhere in the name, not just after a drive letter.
    if (name.find(u':') != std::u16string_view::npos)
        return false;
    // The view need not end in a null character, so a terminated copy is made for the check.
    const std::u16string text(name);
    return !FileUtil::HasParentComponent(text.c_str());
}

bool GetDriverModulePath(int number, char16_t* path, const char16_t* iniPath)
{
    if (path == nullptr)
        return false;
    path[0] = u'\0';
    char16_t value[kDriverIniChars] = {};
    // This test also has to come before FolderOfPath, because GetDriverIniValue rejects a null
    // iniPath, from which no string view may be built.
    if (!GetDriverIniValue(number, iniPath, value) || !IsNameInsideFolder(value))
        return false;
    const std::u16string full = FolderOfPath(iniPath) + value;
    // One place is reserved for the terminator, so 259 characters are the longest path accepted; a
    // longer one is refused, since a shortened path could name a different file.
    if (full.size() >= kDriverIniChars)
        return false;
    return zq::WideCopyBounded(path, kDriverIniChars, full);
}

} // namespace zq::pngout
