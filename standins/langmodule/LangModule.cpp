// Language module stand-in. Everything it knows comes from ZQLMW.DAT, an INI
// file beside the driver INI file:
//   [Languages]  List=1033,1031   Default=1033   InstallDefault=1031   Auto=1
//                Reject=1 makes every initialisation fail
//   [Regions]    List=EU,US       (a region outside the list is rejected)
//   [LibraryPath], [LibraryPath2]  <Section>\<Key>=<file name, %d = language>
//   [Variables]  <Section>\<Name>=<text>
// A language the user chooses (LMWChangeLanguage) is kept per user, as the
// DWORD LMWLanguage under HKEY_CURRENT_USER\SOFTWARE\ORVIX\PRINTER\<driver
// name>; an initialisation that names no language starts from it while the
// list still offers it, else from Default. The automatic choice (0x7FFF) is
// kept as the choice, and the module then works in the user's language: the
// one of the list that the user's locale names (or one of its primary
// language), else Default.
// Every call is appended to ZQLMW.LOG beside it, so that tests see what the
// driver asked.
#include "formats/LMWInterface.h"
#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using ZQLMW::LMWInitRecord;

constexpr int kOk = ZQLMW::kLMWOk;
constexpr int kMissing = ZQLMW::kLMWMissing;
constexpr int kInvalid = ZQLMW::kLMWInvalidArg;
constexpr int kSize = ZQLMW::kLMWSizeOrNothing;
// The user's choice could not be kept.
constexpr int kNotKept = -2;
constexpr DWORD kValueChars = 512;
constexpr char16_t kUserKeyPrefix[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr char16_t kChoiceValue[] = u"LMWLanguage";

struct Context {
    std::u16string folder; // the driver INI file's folder, with its backslash
    std::u16string driver;
    WORD choice = 0;   // what the user or the caller chose, the automatic entry too
    WORD language = 0; // the language the module works in
};

std::u16string Read(const Context& c, LPCWSTR section, const std::u16string& key, LPCWSTR fallback = u"")
{
    std::u16string buffer(kValueChars, u'\0');
    const std::u16string data = c.folder + u"ZQLMW.DAT";
    GetPrivateProfileStringW(section, key.c_str(), fallback, buffer.data(), kValueChars, data.c_str());
    buffer.resize(zq::WideLength(buffer.c_str()));
    return buffer;
}

WORD ReadLanguage(const Context& c, LPCWSTR key)
{
    const std::u16string text = Read(c, u"Languages", key, u"0");
    return static_cast<WORD>(std::strtoul(zq::WideToUtf8(text).c_str(), nullptr, 10));
}

std::vector<WORD> LanguageList(const Context& c)
{
    std::vector<WORD> ids;
    const std::u16string list = Read(c, u"Languages", u"List");
    for (std::size_t pos = 0; pos < list.size();) {
        std::size_t end = list.find(u',', pos);
        if (end == std::u16string::npos)
            end = list.size();
        ids.push_back(
            static_cast<WORD>(std::strtoul(zq::WideToUtf8(list.substr(pos, end - pos)).c_str(), nullptr, 10)));
        pos = end + 1;
    }
    return ids;
}

// A language the module offers: one of the list, or the automatic entry
// when the data allows it.
bool IsOffered(const Context& c, WORD language)
{
    if (language == ZQLMW::kLMWAutoLanguage)
        return ReadLanguage(c, u"Auto") != 0;
    const std::vector<WORD> ids = LanguageList(c);
    return std::find(ids.begin(), ids.end(), language) != ids.end();
}

// The language that a choice stands for: the automatic entry is the
// user's own language where the list has it.
WORD Resolve(const Context& c, WORD choice)
{
    if (choice != ZQLMW::kLMWAutoLanguage)
        return choice;
    constexpr WORD kPrimaryMask = 0x3FF;
    const WORD user = GetUserDefaultUILanguage();
    const std::vector<WORD> ids = LanguageList(c);
    if (std::find(ids.begin(), ids.end(), user) != ids.end())
        return user;
    const auto same = std::find_if(ids.begin(), ids.end(),
                                   [user](WORD id) { return (id & kPrimaryMask) == (user & kPrimaryMask); });
    if (same != ids.end())
        return *same;
    // A default that is itself the automatic entry leaves the list's first.
    const WORD fallback = ReadLanguage(c, u"Default");
    return fallback != ZQLMW::kLMWAutoLanguage || ids.empty() ? fallback : ids.front();
}

void Choose(Context& c, WORD choice)
{
    c.choice = choice;
    c.language = Resolve(c, choice);
}

std::u16string UserKey(const Context& c) { return kUserKeyPrefix + c.driver; }

// The language the user chose last, when one is kept and still offered.
bool KeptChoice(const Context& c, WORD& language)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKey(c).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG read = RegQueryValueExW(key, kChoiceValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value) || value > 0xFFFF ||
        !IsOffered(c, static_cast<WORD>(value)))
        return false;
    language = static_cast<WORD>(value);
    return true;
}

bool KeepChoice(const Context& c, WORD language)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, UserKey(c).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD value = language;
    const LONG written = RegSetValueExW(key, kChoiceValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                        sizeof(value));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

void Log(const Context& c, const std::string& line)
{
    std::ofstream out(zq::HostPathOf((c.folder + u"ZQLMW.LOG").c_str()), std::ios::app);
    out << line << "\n";
}

std::u16string FolderOf(const WCHAR* path)
{
    const std::u16string text(path);
    const std::size_t slash = text.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1);
}

int CopyOut(const std::u16string& text, LPWSTR buffer, DWORD* capacity)
{
    if (capacity == nullptr)
        return kInvalid;
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || *capacity < needed) {
        *capacity = needed;
        return kSize;
    }
    std::memcpy(buffer, text.c_str(), needed * sizeof(WCHAR));
    *capacity = needed;
    return kOk;
}

int LibraryPath(HANDLE context, LPCWSTR table, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr || section == nullptr || key == nullptr)
        return kInvalid;
    const std::u16string pattern = Read(*c, table, std::u16string(section) + u"\\" + key);
    if (pattern.empty())
        return kMissing;
    return CopyOut(c->folder + zq::FormatWide(pattern.c_str(), static_cast<int>(c->language)), buffer, capacity);
}

} // namespace

extern "C" {

ZQ_EXPORT int LMWInitialize(int kind, const LMWInitRecord* record, HANDLE* context)
{
    if (record == nullptr || context == nullptr || record->iniPath == nullptr || record->driverName == nullptr ||
        (kind != ZQLMW::kLMWInitBasic && kind != ZQLMW::kLMWInitExtended))
        return kInvalid;
    if (kind == ZQLMW::kLMWInitExtended && (record->extended != 1 || record->printerName == nullptr))
        return kInvalid;
    auto c = std::make_unique<Context>();
    c->folder = FolderOf(record->iniPath);
    c->driver = record->driverName;
    Log(*c, "Initialize " + std::to_string(kind) + " " + std::to_string(record->languageId) + " " +
                zq::WideToUtf8(record->driverName));
    if (Read(*c, u"Languages", u"Reject") == u"1")
        return kInvalid;
    // A language named by the caller holds for this context only; without
    // one the user's kept choice applies.
    WORD kept = 0;
    if (record->languageId != ZQLMW::kLMWNoLanguage)
        Choose(*c, record->languageId);
    else if (KeptChoice(*c, kept))
        Choose(*c, kept);
    else
        Choose(*c, ReadLanguage(*c, u"Default"));
    *context = c.release();
    return kOk;
}

ZQ_EXPORT int LMWUnInitialize(HANDLE context)
{
    delete static_cast<Context*>(context);
    return context != nullptr ? kOk : kInvalid;
}

ZQ_EXPORT int LMWGetLibraryPath(HANDLE context, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    return LibraryPath(context, u"LibraryPath", section, key, buffer, capacity);
}

ZQ_EXPORT int LMWGetLibraryPath2(HANDLE context, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    return LibraryPath(context, u"LibraryPath2", section, key, buffer, capacity);
}

ZQ_EXPORT int LMWGetInformation(HANDLE context, int kind, const void* input, DWORD inputSize, void* output,
                                DWORD* outputSize)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr || outputSize == nullptr)
        return kInvalid;
    if (kind == ZQLMW::kLMWInfoLanguage && input != nullptr && inputSize >= sizeof(DWORD)) {
        DWORD selector = 0;
        std::memcpy(&selector, input, sizeof(selector));
        if (selector == ZQLMW::kLMWSelectLanguageList) {
            const std::vector<WORD> ids = LanguageList(*c);
            const DWORD bytes = static_cast<DWORD>(ids.size() * sizeof(WORD));
            if (output == nullptr || *outputSize < bytes) {
                *outputSize = bytes;
                return kSize;
            }
            std::memcpy(output, ids.data(), bytes);
            *outputSize = bytes;
            return kOk;
        }
        WORD word = 0;
        DWORD dword = 0;
        switch (selector) {
        case ZQLMW::kLMWSelectChoice: word = c->choice; break;
        case ZQLMW::kLMWSelectCurrent: word = c->language; break;
        case ZQLMW::kLMWSelectInstallDefault: word = ReadLanguage(*c, u"InstallDefault"); break;
        case ZQLMW::kLMWSelectHasAuto: dword = ReadLanguage(*c, u"Auto"); break;
        default: return kInvalid;
        }
        const bool wide = selector == ZQLMW::kLMWSelectHasAuto;
        const DWORD bytes = wide ? sizeof(DWORD) : sizeof(WORD);
        if (output == nullptr || *outputSize < bytes)
            return kInvalid;
        std::memcpy(output, wide ? static_cast<const void*>(&dword) : static_cast<const void*>(&word), bytes);
        *outputSize = bytes;
        return kOk;
    }
    if (kind == ZQLMW::kLMWInfoVariable && input != nullptr && inputSize >= 2 * sizeof(WCHAR*)) {
        const WCHAR* names[2] = {};
        std::memcpy(names, input, sizeof(names));
        if (names[0] == nullptr || names[1] == nullptr)
            return kInvalid;
        const std::u16string value = Read(*c, u"Variables", std::u16string(names[0]) + u"\\" + names[1]);
        if (value.empty())
            return kMissing;
        return CopyOut(value, static_cast<LPWSTR>(output), outputSize);
    }
    if (kind == ZQLMW::kLMWInfoRegion)
        return CopyOut(Read(*c, u"Regions", u"Current", u"EU"), static_cast<LPWSTR>(output), outputSize);
    return kInvalid;
}

ZQ_EXPORT int LMWCreateLangInformation(HANDLE context, WORD language)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr)
        return kInvalid;
    Log(*c, "CreateLangInformation " + std::to_string(language));
    return kOk;
}

ZQ_EXPORT int LMWCreateRegionInformation(HANDLE context, LPCWSTR region)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr)
        return kInvalid;
    Log(*c, "CreateRegionInformation " + (region != nullptr ? zq::WideToUtf8(region) : std::string("(none)")));
    if (region == nullptr)
        return kOk;
    const std::u16string list = u"," + Read(*c, u"Regions", u"List") + u",";
    return list.find(u"," + std::u16string(region) + u",") != std::u16string::npos ? kOk : kInvalid;
}

ZQ_EXPORT int LMWDestroyLangInfomation(HANDLE context) { return context != nullptr ? kOk : kInvalid; }

ZQ_EXPORT int LMWChangeLanguage(HANDLE context, WORD language)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr || !IsOffered(*c, language))
        return kInvalid;
    Log(*c, "ChangeLanguage " + std::to_string(language));
    // The user's choice: kept for the next start before it takes effect.
    if (!KeepChoice(*c, language))
        return kNotKept;
    Choose(*c, language);
    return kOk;
}

ZQ_EXPORT int LMWCleanUp(HANDLE context)
{
    auto* c = static_cast<Context*>(context);
    if (c == nullptr)
        return kInvalid;
    Log(*c, "CleanUp");
    return kOk;
}

} // extern "C"
