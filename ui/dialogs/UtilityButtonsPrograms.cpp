// The update programs and the technical support target: what they start or
// open comes from the driver INI file and the registry, so both check what
// they pass on.
#include <algorithm>
#include <array>
#include <cwctype>
#include <string>
#include <vector>

#include "datamgr/UIInfoCommon.h"
#include "platform/FileApi.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "services/FilePath.h"
#include "services/ZQMLManager.h"
#include "ui/dialogs/UtilityButtons.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

constexpr FileUtil::FilePathId kDriverIniPathId = 0;
constexpr FileUtil::FilePathId kDownloadProgramPathId = 1000;
constexpr FileUtil::FilePathId kDownloadLibraryPathId = 1001;
constexpr FileUtil::FilePathId kNavigatorProgramPathId = 1002;
constexpr FileUtil::FilePathId kBuildInfoPathId = 1008;
// Length in characters of the buffer that Resolves hands to the path manager.
constexpr DWORD kProgramPathChars = 384;
constexpr UINT kSetShield = 0x160C;

// Entry states compared in CDriverUpdateButton::AdjustState. There 0 means no entry, and another
// value leaves the decision to the function flags and the base class.
constexpr DWORD kEntryHidden = 1;
constexpr DWORD kEntryDisabled = 2;

constexpr char16_t kVendorKey[] = u"SOFTWARE\\ORVIX";
constexpr DWORD kKeyChars = 260;
constexpr DWORD kLanguageKeyChars = 32;
constexpr DWORD kTargetChars = 260;
constexpr char16_t kKeyFileSuffix[] = u" QUINTAM";
constexpr char16_t kKeyFileValue[] = u"KeyFile";
constexpr char16_t kSupportSuffix[] = u" TS_URL";
constexpr char16_t kSupportValue[] = u"TSupportURL";
constexpr char16_t kPortalWord[] = u"GOORVIX";
constexpr BYTE kSupportPortalKind = 6;
constexpr DWORD kSupportFailedMessage = 32;
constexpr DWORD kLeaveForSiteMessage = 33;
constexpr int kShellExecuteFailureLimit = 32;

// File types that start something when opened instead of showing a document.
constexpr std::array<std::u16string_view, 16> kProgramTypes = {
    u".exe", u".com", u".bat", u".cmd", u".pif", u".scr", u".msi", u".msp",
    u".lnk", u".url", u".js",  u".jse", u".vbs", u".vbe", u".wsf", u".ps1",
};

// The path manager fills a zeroed local buffer, and the caller's string is assigned only after
// GetPath succeeds, so a failed lookup leaves it unchanged. Callers that only ask whether an id
// resolves pass no string. A null manager counts as unresolved.
bool Resolves(IFilePath* paths, FileUtil::FilePathId id, std::u16string* path = nullptr)
{
    WCHAR buffer[kProgramPathChars] = {};
    if (!paths || !paths->GetPath(id, buffer, kProgramPathChars, nullptr))
        return false;
    if (path)
        *path = buffer;
    return true;
}

HWND RootWindow(HWND window)
{
    // The style is tested before GetParent because for a top-level popup GetParent gives the
    // owner, and the climb would go past the dialog's own frame. A child without a parent ends the
    // climb and is returned itself.
    while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = GetParent(window);
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

std::u16string Lower(std::u16string text)
{
    // Only ASCII letters are folded and other characters keep their form, which is enough for
    // comparing address schemes and file extensions.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char16_t c) { return c < 0x80 ? static_cast<char16_t>(std::towlower(c)) : c; });
    return text;
}

std::vector<std::u16string> Words(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    // The added blank closes the last word, so the loop needs no extra push at its end. Runs of
    // blanks and tabs give no empty words.
    for (char16_t c : text + u" ") {
        if (c == u' ' || c == u'\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Every word of the first is a whole word of the second.
bool WordsWithin(const std::vector<std::u16string>& words, const std::vector<std::u16string>& of)
{
    return std::all_of(words.begin(), words.end(),
                       [&](const std::u16string& w) { return std::find(of.begin(), of.end(), w) != of.end(); });
}

bool KeyExists(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::vector<std::u16string> SubKeys(const std::u16string& path)
{
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // Enumeration goes by index until RegEnumKeyExW fails, which is also how the end of the list
    // shows. The names read up to then are kept.
    for (DWORD i = 0;; ++i) {
        WCHAR name[kKeyChars] = {};
        // RegEnumKeyExW overwrites the length with that of the name it returned, so the capacity
        // is set again in each round. Otherwise a long name after a short one would not fit.
        DWORD length = kKeyChars;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
}

// The driver's vendor key, or the vendor key whose words match its words
// when the driver's own is missing.
std::u16string SupportKey(const std::u16string& wanted)
{
    if (KeyExists(wanted))
        return wanted;
    // The path has no blank before the model name, so it sticks to the first word. For a wanted
    // key SOFTWARE\ORVIX\AB 12 QUINTAM, a subkey named AB QUINTAM matches, as both its words occur
    // in the wanted key. Case counts, and the first match in enumeration order wins.
    const std::vector<std::u16string> wantedWords = Words(wanted);
    for (const std::u16string& name : SubKeys(kVendorKey)) {
        const std::u16string candidate = std::u16string(kVendorKey) + u"\\" + name;
        const std::vector<std::u16string> words = Words(candidate);
        if (WordsWithin(words, wantedWords) || WordsWithin(wantedWords, words))
            return candidate;
    }
    // The missing key goes back as it is. SubKeys then finds nothing below it, so FindTarget
    // fails.
    return wanted;
}

bool ReadRegistryString(const std::u16string& key, const char16_t* valueName, std::u16string& text)
{
    WCHAR buffer[kTargetChars] = {};
    // One character is held back from the size, so the last unit of the zeroed buffer stays zero.
    // A string that does not fit makes the call fail, and the caller's text is left unchanged.
    DWORD size = sizeof buffer - sizeof(WCHAR);
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), valueName, RRF_RT_REG_SZ, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    text = buffer;
    return true;
}

bool ReadLocalizedString(ZQLMW::CZQMLManager* languages, const std::u16string& key, const char16_t* valueName,
                         std::u16string& text)
{
    if (!languages)
        return false;
    const WCHAR* input[2] = {key.c_str(), valueName};
    WCHAR buffer[kTargetChars] = {};
    DWORD size = sizeof buffer;
    if (FAILED(languages->GetInformation(ZQLMW::kLMWInfoText, input, sizeof input, buffer, &size)))
        return false;
    // The last unit is forced to zero before the buffer is read as a string, so the read ends
    // inside it whatever was written there.
    buffer[kTargetChars - 1] = 0;
    text = buffer;
    return true;
}

bool IsWebAddress(const std::u16string& target)
{
    const std::u16string lower = Lower(target);
    return (lower.starts_with(u"http://") && lower.size() > 7) || (lower.starts_with(u"https://") && lower.size() > 8);
}

} // namespace

// Refuses a value that holds a quote, which would close the argument early, and then leaves the
// line unchanged. The blank before the argument is up to the caller.
bool AppendQuotedArgument(std::u16string& line, const std::u16string& value)
{
    if (value.find(u'"') != std::u16string::npos)
        return false;
    std::size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == u'\\')
        ++trailing;
    line += u'"';
    line += value;
    line.append(trailing, u'\\');
    line += u'"';
    return true;
}

// A web address passes on its form alone. Anything else must be an existing file, not a folder,
// with an extension that is not in kProgramTypes.
bool IsOpenableSupportTarget(const std::u16string& target)
{
    if (IsWebAddress(target))
        return true;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const std::u16string lower = Lower(target);
    const std::size_t dot = lower.find_last_of(u'.');
    const std::size_t slash = lower.find_last_of(u"\\/");
    // A dot before the last separator belongs to a folder. In C:\v1.2\readme the dot is at 5 and
    // the separator at 7, so the file has no extension and is refused.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return false;
    // The view points into lower, which must outlive it, and starts at the dot, as the table's
    // entries do.
    const std::u16string_view type(lower.c_str() + dot);
    return std::find(kProgramTypes.begin(), kProgramTypes.end(), type) == kProgramTypes.end();
}

// ---- Update programs ----

int CDriverUpdateButton::OnInit()
{
    SendMessageW(GetHwnd(), kSetShield, 0, TRUE);
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    if (paths && manager) {
        std::array<WORD, 3> ids{};
        manager->GetLineIdsC(ids);
        const DWORD controlId = GetCtrlID();
        // The navigator program comes first, and the download program is looked up only when this
        // one does not resolve. With the navigator, the build information path decides whether the
        // control is matched against ids[2] or ids[1]. The download program goes with ids[0] and
        // also needs its library to resolve.
        if (Resolves(paths, kNavigatorProgramPathId, &program_)) {
            navigator_ = 1;
            if (Resolves(paths, kBuildInfoPathId))
                usable_ = controlId == ids[2] || UsesBuildInfoProgram();
            else
                usable_ = controlId == ids[1] || UsesNavigatorProgram();
        } else if (Resolves(paths, kDownloadProgramPathId, &program_)) {
            navigator_ = 0;
            usable_ = (controlId == ids[0] || UsesDownloadProgram()) && Resolves(paths, kDownloadLibraryPathId);
        }
    }
    return CButton::OnInit();
}

int CDriverUpdateButton::AdjustState(int state)
{
    if (!usable_)
        return ControlState::Hidden;
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    DataMgr::CUIInfoCommon* info = data ? data->GetUIInfo() : nullptr;
    DWORD entry = 0;
    const DWORD fid = GetFid();
    // Without an entry for this function the base class alone decides. Below, hidden is tested
    // before disabled and wins when both apply.
    if (!manager || !info || !info->GetSubFunctionState(fid, &entry) || entry == 0)
        return CButton::AdjustState(state);
    if (entry == kEntryHidden || manager->IsFunctionHiddenByFlag(fid))
        return ControlState::Hidden;
    if (entry == kEntryDisabled || manager->IsFunctionDisabledByFlag(fid))
        return ControlState::Disabled;
    return CButton::AdjustState(state);
}

// Text is appended step by step, so a failure can leave a partial line, which OnClick drops. The
// data manager and the dialog are used unchecked because OnClick has tested both.
bool CDriverUpdateButton::BuildParameters(std::u16string& parameters)
{
    IUIDataManager* data = GetDataManager();
    const PRINTER_INFO_2W* printer = data->GetPrinterInfo2();
    const DRIVER_INFO_2W* driver = data->GetDriverInfo2();
    if (navigator_) {
        parameters += u" /RUN /MANUAL /P ";
        if (!printer || !printer->pPrinterName || !AppendQuotedArgument(parameters, printer->pPrinterName))
            return false;
    } else {
        parameters += u" /P ";
        if (!driver || !driver->pName || !AppendQuotedArgument(parameters, driver->pName))
            return false;
        std::u16string ini;
        // The INI path is optional: if it does not resolve, /D is left out. If it resolves but
        // cannot be quoted, the whole call fails.
        if (Resolves(data->GetFilePathManager(), kDriverIniPathId, &ini)) {
            parameters += u" /D ";
            if (!AppendQuotedArgument(parameters, ini))
                return false;
        }
    }
    // Window handles have only 32 significant bits on Windows, so the cast loses nothing. A handle
    // of 0x1A2B is passed as 00001a2b.
    const auto root = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(RootWindow(GetDialog()->GetHwnd())));
    parameters += u" /W ";
    return AppendQuotedArgument(parameters, zq::FormatWide(u"%08x", root));
}

int CDriverUpdateButton::OnClick()
{
    if (!usable_ || program_.empty() || !GetDataManager() || !GetDialog())
        return 0;
    std::u16string parameters;
    if (!BuildParameters(parameters))
        return 0;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = GetDialog()->GetHwnd();
    info.lpVerb = u"open";
    // The structure only points at the strings, so program_ and parameters must stay unchanged
    // until ShellExecuteExW returns.
    info.lpFile = program_.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

// ---- Technical support ----

bool CTechnicalSupportButton::FindTarget(const char16_t* suffix, const char16_t* valueName)
{
    const DRIVER_INFO_2W* driver = GetDataManager()->GetDriverInfo2();
    if (!driver || !driver->pName)
        return false;
    std::u16string wanted = zq::FormatWide(u"SOFTWARE\\ORVIX\\%s%s", driver->pName, suffix);
    if (wanted.size() >= kKeyChars)
        return false;
    const std::u16string key = SupportKey(wanted);
    std::u16string language;
    bool keyFile = false;
    for (const std::u16string& name : SubKeys(key)) {
        if (name.size() >= kLanguageKeyChars)
            continue;
        const bool isE = name == u"E";
        if (!isE && (name.empty() || name[0] < 0x20 || name[0] > 0x7E))
            continue;
        std::u16string probe;
        if (!ReadRegistryString(key + u"\\" + name, valueName, probe))
            continue;
        language = name;
        keyFile = isE;
        break;
    }
    if (language.empty())
        return false;
    const std::u16string full = key + u"\\" + language;
    std::u16string value;
    // The language manager is asked first, and the plain registry string is the fallback when it
    // is missing or fails.
    if (!ReadLocalizedString(GetDataManager()->GetMLManager(), full, valueName, value) &&
        !ReadRegistryString(full, valueName, value))
        return false;
    target_ = value.substr(0, kTargetChars - 1);
    kind_ = keyFile ? KeyFile : SupportAddress;
    return true;
}

int CTechnicalSupportButton::OnInit()
{
    if (GetDataManager()) {
        // The second search runs only when the first finds nothing, so a key file target wins over
        // a support address.
        usable_ = FindTarget(kKeyFileSuffix, kKeyFileValue) || FindTarget(kSupportSuffix, kSupportValue);
        if (!usable_)
            kind_ = None;
    }
    return CButton::OnInit();
}

int CTechnicalSupportButton::AdjustState(int state)
{
    return usable_ ? CButton::AdjustState(state) : ControlState::Hidden;
}

int CTechnicalSupportButton::OnClick()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!usable_ || !manager || !GetDialog())
        return 0;
    // Only an explicit No stops the click here; after other answers the target is still opened.
    if (kind_ == SupportAddress && manager->GetRegionLetter() == u'J' &&
        ShowFunctionMessage(kLeaveForSiteMessage, {}) == IDNO)
        return 0;
    // Work is done on a copy, so target_ keeps the portal word and the next click asks for the
    // address again.
    std::u16string target = target_;
    if (target == kPortalWord) {
        WCHAR address[kPortalUrlChars] = {};
        if (manager->GetSupportUrl(kSupportPortalKind, 0, address, kPortalUrlChars) ||
            manager->OpenPortalUrl(kSupportPortalKind, address))
            target = address;
    }
    const std::u16string argument = zq::FormatWide(u"%d", kind_ + 2);
    // The test comes after the portal word is replaced, so an address from the manager has to pass
    // it just like one from the registry.
    if (!IsOpenableSupportTarget(target)) {
        ShowFunctionMessage(kSupportFailedMessage, {argument});
        return 0;
    }
    HINSTANCE result = ShellExecuteW(GetDialog()->GetHwnd(), nullptr, target.c_str(), nullptr, nullptr, SW_SHOW);
    // ShellExecuteW returns no real handle: a value above 32 means success, and the rest are error
    // codes.
    if (reinterpret_cast<std::intptr_t>(result) <= kShellExecuteFailureLimit)
        ShowFunctionMessage(kSupportFailedMessage, {argument});
    return 1;
}

} // namespace UIProc
