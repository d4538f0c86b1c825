// Language module stand-in. Everything it knows comes from ZQLMW.DAT, an INI
// file beside the driver INI file:
//   [Languages]  List=1033,1031   Default=1033   InstallDefault=1031   Auto=1
//                Reject=1 makes every initialisation fail
//   [Regions]    List=EU,US       (a region outside the list is rejected)
//   [LibraryPath], [LibraryPath2]  <Section>\<Key>=<file name, %d = language>
//   [Variables]  <Section>\<Name>=<text>
// Every call is appended to ZQLMW.LOG beside it, so that tests see what the
// driver asked.
#include "formats/LMWInterface.h"
#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinTypes.h"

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
constexpr DWORD kValueChars = 512;

struct Context {
    std::u16string folder; // the driver INI file's folder, with its backslash
    WORD language = 0;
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
    Log(*c, "Initialize " + std::to_string(kind) + " " + std::to_string(record->languageId) + " " +
                zq::WideToUtf8(record->driverName));
    if (Read(*c, u"Languages", u"Reject") == u"1")
        return kInvalid;
    c->language = record->languageId != ZQLMW::kLMWNoLanguage ? record->languageId : ReadLanguage(*c, u"Default");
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
            std::vector<WORD> ids;
            const std::u16string list = Read(*c, u"Languages", u"List");
            for (std::size_t pos = 0; pos < list.size();) {
                std::size_t end = list.find(u',', pos);
                if (end == std::u16string::npos)
                    end = list.size();
                ids.push_back(static_cast<WORD>(std::stoul(zq::WideToUtf8(list.substr(pos, end - pos)))));
                pos = end + 1;
            }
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
        case ZQLMW::kLMWSelectChoice:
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
    if (c == nullptr)
        return kInvalid;
    c->language = language;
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
