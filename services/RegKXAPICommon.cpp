/*
 * Reads one INI section as a block of zero-terminated lines and writes each name and value to the
 * printer as a REG_SZ value. Apply is the entry: it checks both pointers, resolves the INI path
 * and runs the copy, and on Windows NT 4.0 and 2000 it goes on to store a fixed set of names. The
 * path object and the printer handle are borrowed from the caller and are not released here.
 */
#include "services/RegKXAPICommon.h"

#include "platform/Ini.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"

#include <algorithm>
#include <vector>

namespace CommuUtil {
namespace {

constexpr DWORD kSectionChars = 32768;
// GetPrivateProfileSectionW returns the buffer size minus two when the section did not fit, so
// 32766 stands for a cut list.
constexpr DWORD kSectionOverflow = kSectionChars - 2;
constexpr std::size_t kNameChars = MAX_PATH - 1;
constexpr DWORD kModuleNameChars = 256;
constexpr DWORD kPlatformNt = 2;

struct ModuleNameRow {
    FileUtil::FilePathId id;
    const WCHAR* valueName;
};

// KXPMON first: without it none of the others is written.
constexpr ModuleNameRow kModuleNames[] = {
    {51, u"KXPMON24Name"}, {50, u"KXAPI4Name"}, {48, u"KXPLPT4Name"},
    {52, u"VORKADName"},   {53, u"KXPCHPName"}, {49, u"ProfileInfName"},
};

bool IsOldSystem()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version))
        return false;
    // Version 5.0 is Windows 2000; later systems with major version 5, such as 5.1, do not match.
    return (version.dwPlatformId == kPlatformNt && version.dwMajorVersion == 4 && version.dwMinorVersion == 0) ||
           (version.dwMajorVersion == 5 && version.dwMinorVersion == 0);
}

void SetString(HANDLE printer, LPCWSTR name, const std::u16string& text, bool withTerminator)
{
    // The size is in bytes: three characters give 8 with the terminator and 6 without it.
    const DWORD bytes = static_cast<DWORD>((text.size() + (withTerminator ? 1 : 0)) * sizeof(WCHAR));
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text.c_str())), bytes);
}

} // namespace

CRegKXAPICommon::~CRegKXAPICommon()
{
    paths_ = nullptr;
    printer_ = nullptr;
}

int CRegKXAPICommon::CopyPrinterDriverData(LPCWSTR iniPath)
{
    std::vector<WCHAR> section(kSectionChars, u'\0');
    const DWORD count = GetPrivateProfileSectionW(u"PrinterDriverData", section.data(), kSectionChars, iniPath);
    // An empty, cut or "Error" section writes nothing and still returns 1.
    if (count == 0 || count == kSectionOverflow || std::u16string(section.data()) == u"Error")
        return 1;
    // Each line "name=value" ends in a terminator; the walk never leaves the
    // characters the section read returned.
    std::size_t pos = 0;
    while (pos < count) {
        const std::u16string line(section.data() + pos);
        // The extra 1 steps over the terminator: with "A=1" followed by "B=2", pos goes from 0 to
        // 4 to 8.
        pos += line.size() + 1;
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string::npos)
            continue;
        // Only the first equals sign splits the line, so "A=b=c" stores "b=c" under A. Name and
        // value are each cut to 259 characters.
        const std::u16string name = line.substr(0, std::min(equals, kNameChars));
        const std::u16string value = line.substr(equals + 1, kNameChars);
        SetString(printer_, name.c_str(), value, true);
    }
    return 1;
}

// Called by Apply once the INI path is known to resolve.
int CRegKXAPICommon::WriteModuleNames()
{
    WCHAR value[kModuleNameChars] = {};
    int result = 0;
    for (const ModuleNameRow& row : kModuleNames) {
        // result is overwritten in each round, so the return value is that of the last row's
        // lookup, even when earlier names were stored.
        result = paths_->GetIniString(row.id, value, kModuleNameChars);
        if (!result && &row == &kModuleNames[0])
            return 0;
        if (result)
            SetString(printer_, row.valueName, value, false);
    }
    return result;
}

int CRegKXAPICommon::Apply()
{
    if (paths_ == nullptr || printer_ == nullptr)
        return 0;
    WCHAR iniPath[MAX_PATH] = {};
    if (!paths_->GetPath(FilePathIds::IniFile, iniPath, MAX_PATH, nullptr))
        return 0;
    const int copied = CopyPrinterDriverData(iniPath);
    // On an old system the result of WriteModuleNames replaces that of the section copy.
    return IsOldSystem() ? WriteModuleNames() : copied;
}

} // namespace CommuUtil
