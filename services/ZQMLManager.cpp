/*
 * Adds language, region and shortcut handling to the module binding it builds on. Language and
 * region settings are drawn from the registry, printer data and INI file and then handed to the
 * module, for a language change by opening a new context. Shortcut removal reads item sections
 * from the INI file, expands %name% variables through the module or known folder numbers, and
 * deletes the resulting links and the folders left empty. Expansion goes through the current
 * context, so its language has to be set before shortcuts are collected.
 */
#include "services/ZQMLManager.h"

#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/Synch.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/LightFilePathManager.h"
#include "services/ZQDirCtrl.h"

#include <cstring>

namespace ZQLMW {
namespace {

constexpr WCHAR kPrinterRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr WCHAR kInstallDefaultLang[] = u"InstallDefaultLang";
constexpr WCHAR kInstalledRegion[] = u"InstalledRegion";
constexpr WCHAR kActiveRegionInfo[] = u"ActiveRegionInfo";
constexpr WCHAR kShortcutLangId[] = u"ShortcutLangID";
constexpr WCHAR kRegionSection[] = u"Region Setting";
constexpr WCHAR kRegionKey[] = u"Region";
constexpr WCHAR kShortcutSection[] = u"ShortcutInfo";
constexpr WCHAR kShortcutStrings[] = u"ShortcutInfo.Strings";
constexpr DWORD kInstalledRegionBytes = 32;
constexpr DWORD kRegionListChars = MAX_PATH;
constexpr DWORD kRegionValueChars = 32;
constexpr DWORD kShortcutInfoChars = 128;
constexpr DWORD kShortcutItemChars = 384;
constexpr int kMaxExpansionDepth = 8;
constexpr int kFolderAttempts = 6;
constexpr DWORD kFolderRetryMs = 1000;
constexpr int kWindowsFolderNumber = 10;
constexpr int kSystemFolderNumber = 11;
constexpr int kShellFolderBase = 16384;
constexpr int kIniFolderNumber = 40000;
// Shell folders a variable number may name (CSIDL + 16384).
constexpr int kShellFolderNumbers[] = {16406, 16407, 16408, 16409, 16415, 16419, 16422,
                                       16425, 16426, 16427, 16428, 16429, 16430};

// Returns at most chars - 1 characters, as the terminator takes a place: 32 gives up to 31. The
// resize cuts the unused zeros, without which a comparison with the fallback text would fail.
std::u16string ReadIni(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, DWORD chars, const std::u16string& ini)
{
    std::u16string buffer(chars, u'\0');
    GetPrivateProfileStringW(section, key, fallback, buffer.data(), chars, ini.c_str());
    buffer.resize(zq::WideLength(buffer.c_str()));
    return buffer;
}

// Yields at least one part, even for empty text, and keeps empty parts: "A,,B" gives A, an empty
// part and B, and "A," gives A and an empty part. Running while start equals the size produces
// that last part. Blanks are not trimmed.
std::vector<std::u16string> SplitAtCommas(const std::u16string& text)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u',', start);
        if (end == std::u16string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// C:\A\B gives C:\A, then C:, then an empty string, which ends an upward walk.
std::u16string ParentFolder(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view tail)
{
    return text.size() >= tail.size() &&
           zq::WideEqualsNoCase(std::u16string_view(text).substr(text.size() - tail.size()), tail);
}

} // namespace

std::u16string CZQMLManager::DriverKeyPath() const { return std::u16string(kPrinterRoot) + DriverName(); }

HRESULT CZQMLManager::GetLanguageId(WORD* languageId)
{
    if (languageId == nullptr)
        return E_INVALIDARG;
    const DWORD selector = kLMWSelectCurrent;
    DWORD size = sizeof(WORD);
    return GetInformation(kLMWInfoLanguage, &selector, sizeof(selector), languageId, &size);
}

// Opens a fresh context whose basic record carries the language, also in extended mode; the old
// context is released on the way.
HRESULT CZQMLManager::ChangeLanguage(WORD languageId)
{
    const HRESULT hr = EnsureLoaded();
    if (FAILED(hr))
        return hr;
    return InitializeModule(kLMWInitBasic, BasicRecord(languageId));
}

DWORD CZQMLManager::HasAutoLanguage()
{
    const DWORD selector = kLMWSelectHasAuto;
    DWORD value = 0;
    DWORD size = sizeof(value);
    return SUCCEEDED(GetInformation(kLMWInfoLanguage, &selector, sizeof(selector), &value, &size)) ? value : 0;
}

// The output is set to kLMWNoLanguage before the registry is read, so a caller that ignores the
// result, such as ApplyRegion, still has a defined value. Of the stored DWORD the low word is
// taken: 0x00010409 gives 0x0409.
HRESULT CZQMLManager::GetInstallDefaultLanguage(WORD* languageId)
{
    if (languageId == nullptr)
        return E_INVALIDARG;
    *languageId = kLMWNoLanguage;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS rc = RegQueryValueExW(key, kInstallDefaultLang, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                        &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return E_FAIL;
    *languageId = static_cast<WORD>(value & 0xFFFF);
    return S_OK;
}

HRESULT CZQMLManager::GetInstalledRegion(std::u16string& region)
{
    region.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    // The registry is offered 32 bytes, but the zeroed buffer has 32 / 2 + 1 = 17 characters, so
    // the last stays zero and ends the string even if the stored data has no terminator. Longer
    // data makes the query fail.
    WCHAR buffer[kInstalledRegionBytes / sizeof(WCHAR) + 1] = {};
    DWORD size = kInstalledRegionBytes;
    const LSTATUS rc = RegQueryValueExW(key, kInstalledRegion, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                        &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return E_FAIL;
    region = buffer;
    return S_OK;
}

HRESULT CZQMLManager::DeleteInstalledRegion()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return E_FAIL;
    const LSTATUS rc = RegDeleteValueW(key, kInstalledRegion);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT CZQMLManager::ApplyInstallDefaultLanguage()
{
    if (!HasDriver())
        return E_FAIL;
    WORD language = kLMWNoLanguage;
    if (FAILED(GetInstallDefaultLanguage(&language))) {
        const DWORD selector = kLMWSelectInstallDefault;
        DWORD size = sizeof(WORD);
        const HRESULT hr = GetInformation(kLMWInfoLanguage, &selector, sizeof(selector), &language, &size);
        if (FAILED(hr))
            return hr;
    }
    // Needed when the registry supplied the language, since no query has loaded the module then.
    HRESULT hr = EnsureLoaded();
    if (FAILED(hr))
        return hr;
    if (IsExtended()) {
        hr = InitializeModule(kLMWInitExtended, ExtendedRecord(language));
        if (SUCCEEDED(hr))
            return hr;
    }
    return InitializeModule(kLMWInitBasic, BasicRecord(language));
}

// A client with several regions listed gets S_FALSE while ActiveRegionInfo is 0. Other callers
// stop with S_OK when it is 1, and otherwise set it to 1 before doing the work, so a later failure
// does not clear it. Without a printer handle the flag reads as 0 and is not stored.
HRESULT CZQMLManager::ApplyRegion(BOOL client)
{
    const HRESULT loaded = EnsureLoaded();
    if (FAILED(loaded))
        return loaded;
    DWORD active = 0;
    if (Printer() != nullptr) {
        DWORD type = 0;
        DWORD needed = 0;
        if (GetPrinterDataW(Printer(), const_cast<LPWSTR>(kActiveRegionInfo), &type, reinterpret_cast<BYTE*>(&active),
                            sizeof(active), &needed) != ERROR_SUCCESS)
            active = 0;
    }
    const std::u16string regionList = ReadIni(kRegionSection, kRegionKey, u"Error", kRegionListChars, IniPath());
    const std::size_t regionCount = regionList == u"Error" ? 0 : SplitAtCommas(regionList).size();
    if (client) {
        if (regionCount > 1 && active == 0)
            return S_FALSE;
    } else {
        if (active == 1)
            return S_OK;
        if (Printer() != nullptr) {
            DWORD one = 1;
            SetPrinterDataW(Printer(), const_cast<LPWSTR>(kActiveRegionInfo), REG_DWORD, reinterpret_cast<BYTE*>(&one),
                            sizeof(one));
        }
    }
    // The string is left empty when the read fails, and an empty region reaches the module as
    // null.
    std::u16string installed;
    GetInstalledRegion(installed);
    const HRESULT result = CreateRegionInformation(installed.empty() ? nullptr : installed.c_str());
    if (FAILED(result)) {
        WCHAR value[kRegionValueChars] = {};
        // If the region step failed, the INI value is kept as printer data; with no such key there
        // is nothing to store and the function ends before the language step. sizeof(value) writes
        // the whole 64-byte array, zeros included.
        GetPrivateProfileStringW(kRegionSection, kRegionKey, u"error", value, kRegionValueChars, IniPath().c_str());
        if (std::u16string(value) == u"error")
            return result;
        if (Printer() != nullptr)
            SetPrinterDataW(Printer(), const_cast<LPWSTR>(kInstalledRegion), REG_SZ, reinterpret_cast<BYTE*>(value),
                            sizeof(value));
    } else {
        DeleteInstalledRegion();
    }
    // Done after either outcome of the region step, but the result returned stays that of the
    // region.
    WORD language = kLMWNoLanguage;
    GetInstallDefaultLanguage(&language);
    CreateLangInformation(language);
    return result;
}

// Asks twice: with no buffer the module must answer S_FALSE and a character count, then S_OK once
// the buffer is filled. Any other answer means the name is not resolved here, and value stays
// untouched.
bool CZQMLManager::VariableFromModule(LPCWSTR section, const std::u16string& name, std::u16string& value)
{
    const WCHAR* input[2] = {section, name.c_str()};
    DWORD chars = 0;
    const HRESULT sized = GetInformation(kLMWInfoVariable, input, sizeof(input), nullptr, &chars);
    if (sized != S_FALSE || chars == 0)
        return false;
    std::u16string buffer(chars, u'\0');
    if (GetInformation(kLMWInfoVariable, input, sizeof(input), buffer.data(), &chars) != S_OK)
        return false;
    buffer.resize(zq::WideLengthBounded(buffer.c_str(), buffer.size()));
    value = buffer;
    return true;
}

bool CZQMLManager::VariableFromNumber(const std::u16string& name, std::u16string& value) const
{
    // At most six digits pass, so the largest number is 999999 and std::stoi cannot overflow.
    if (name.empty() || name.size() > 6 || name.find_first_not_of(u"0123456789") != std::u16string::npos)
        return false;
    const int number = std::stoi(zq::WideToUtf8(name));
    WCHAR folder[MAX_PATH] = {};
    if (number == kWindowsFolderNumber) {
        if (GetWindowsDirectoryW(folder, MAX_PATH) == 0)
            return false;
    } else if (number == kSystemFolderNumber) {
        if (GetSystemDirectoryW(folder, MAX_PATH) == 0)
            return false;
    } else if (number == kIniFolderNumber) {
        StringCchCopyW(folder, MAX_PATH, IniPath().c_str());
        if (!FileUtil::FolderOfPath(folder, MAX_PATH, nullptr))
            return false;
        // Without its trailing backslash the folder joins text such as %40000%\a.exe with a single
        // separator.
        const std::size_t length = zq::WideLength(folder);
        if (length > 0 && folder[length - 1] == u'\\')
            folder[length - 1] = u'\0';
    } else {
        bool known = false;
        // A number outside the list is refused; 16422 passes and asks for CSIDL 16422 - 16384 =
        // 38. The final FALSE means a missing folder is not created.
        for (int shell : kShellFolderNumbers)
            known = known || shell == number;
        if (!known || !SHGetSpecialFolderPathW(nullptr, folder, number - kShellFolderBase, FALSE))
            return false;
    }
    value = folder;
    return true;
}

// Copies the text and replaces each variable it can resolve. In a%10%b the signs are at 1 and 4,
// so the name is 10 and the scan goes on at 5 with b. A % without a partner is copied together
// with what follows it.
std::u16string CZQMLManager::ExpandText(const std::u16string& text, LPCWSTR section, int depth)
{
    std::u16string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find(u'%', pos);
        const std::size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::u16string name = text.substr(open + 1, close - open - 1);
        std::u16string value;
        // The module is asked first, so it can define a name made of digits too.
        if (VariableFromModule(section, name, value) || VariableFromNumber(name, value)) {
            // Values may name further variables; the depth bound keeps a
            // variable that names itself from expanding forever.
            if (value.find(u'%') != std::u16string::npos && depth < kMaxExpansionDepth)
                value = ExpandText(value, section, depth + 1);
            out += value;
        } else {
            // An unknown name keeps both percent signs, and the closing one is not taken as the
            // start of the next variable.
            out += text.substr(open, close - open + 1);
        }
        pos = close + 1;
    }
    return out;
}

HRESULT CZQMLManager::CollectShortcuts()
{
    shortcuts_.clear();
    const std::u16string items = ReadIni(kShortcutSection, u"ProfileItems", u"error", kShortcutInfoChars, IniPath());
    const std::u16string profile = ReadIni(kShortcutSection, u"ProfilePath", u"error", kShortcutInfoChars, IniPath());
    if (items == u"error" || profile == u"error")
        return E_FAIL;
    profilePath_ = ExpandText(profile, kShortcutStrings);
    for (const std::u16string& item : SplitAtCommas(items)) {
        const std::u16string keys[4] = {
            ReadIni(item.c_str(), u"SubDir", u"error", kShortcutItemChars, IniPath()),
            ReadIni(item.c_str(), u"Name", u"error", kShortcutItemChars, IniPath()),
            ReadIni(item.c_str(), u"AppName", u"error", kShortcutItemChars, IniPath()),
            ReadIni(item.c_str(), u"CmdLine", u"error", kShortcutItemChars, IniPath()),
        };
        // The first item with a missing key ends the list: earlier records are kept and the result
        // is still S_OK.
        for (const auto& value : keys) {
            if (value == u"error")
                return S_OK;
        }
        const std::u16string link = profile + u"\\" + keys[0] + u"\\" + keys[1] + u".lnk";
        shortcuts_.push_back({ExpandText(link, kShortcutStrings), ExpandText(keys[2], kShortcutStrings),
                              ExpandText(keys[3], kShortcutStrings), item});
    }
    return S_OK;
}

// Tests for a place strictly below the root. With C:\Menu as root, C:\Menu\A passes, C:\Menu2\A
// fails at the backslash test and C:\Menu itself is too short. Paths with parent components are
// refused, because the comparison is on text alone. The size test also keeps the index below in
// range.
bool CZQMLManager::IsInsideProfile(const std::u16string& path) const
{
    if (profilePath_.empty() || FileUtil::HasParentComponent(path.c_str()) || path.size() <= profilePath_.size() + 1)
        return false;
    return zq::WideEqualsNoCase(std::u16string_view(path).substr(0, profilePath_.size()), profilePath_) &&
           path[profilePath_.size()] == u'\\';
}

// Climbs from the link's folder towards the root and stops below it, so the root itself stays.
void CZQMLManager::RemoveEmptyFolders(const std::u16string& linkPath)
{
    if (profilePath_.empty())
        return;
    CZQDirCtrl dirs;
    for (std::u16string folder = ParentFolder(linkPath); IsInsideProfile(folder); folder = ParentFolder(folder)) {
        // The retries wait for a folder another program holds; one that is
        // not there (the shortcuts were never made) needs none.
        if (!zq::IsExistingFolder(folder.c_str()))
            return;
        bool removed = false;
        // Six attempts have five waits between them, so a folder that cannot be removed, including
        // one that still has content, blocks the thread for about 5 seconds.
        for (int attempt = 0; attempt < kFolderAttempts && !removed; ++attempt) {
            if (attempt > 0)
                Sleep(kFolderRetryMs);
            removed = dirs.DeleteFolderIfEmpty(folder.c_str());
        }
        // A folder that remains makes its parent non-empty, so climbing further is pointless.
        if (!removed)
            return;
    }
}

HRESULT CZQMLManager::RemoveShortcuts(IAUDFCtrl* store)
{
    if (store == nullptr)
        return E_INVALIDARG;
    const HRESULT loaded = EnsureLoaded();
    if (FAILED(loaded))
        return loaded;
    HKEY key = nullptr;
    // The module is restarted in the language stored as ShortcutLangID, because the variable
    // values it supplies for the link paths may depend on it; this has to precede
    // CollectShortcuts. If the value cannot be read, the current context is used.
    if (store->OpenKey(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD language = 0;
        DWORD size = sizeof(language);
        if (store->QueryValue(key, kShortcutLangId, nullptr, nullptr, reinterpret_cast<BYTE*>(&language), &size) ==
            ERROR_SUCCESS)
            InitializeModule(kLMWInitBasic, BasicRecord(static_cast<WORD>(language & 0xFFFF)));
        store->CloseKey(key);
    }
    const HRESULT collected = CollectShortcuts();
    for (const ShortcutRecord& shortcut : shortcuts_) {
        // Only link files below the shortcut root are ours to delete.
        if (!IsInsideProfile(shortcut.linkPath) || !EndsWithNoCase(shortcut.linkPath, u".lnk"))
            continue;
        // A link already gone is no error, and its folders are still tried. One that cannot be
        // deleted is scheduled for the next restart, and the folder holding it then stays.
        if (!DeleteFileW(shortcut.linkPath.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            MoveFileExW(shortcut.linkPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        RemoveEmptyFolders(shortcut.linkPath);
    }
    return collected;
}

} // namespace ZQLMW
