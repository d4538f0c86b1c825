// Resources of loaded modules: each module carries the table zq_resource_table
// (platform/ModuleExports.h); lookups pick the calling thread's UI language
// where the module has it, then the neutral table, then English.
#include "platform/ui/WinUser.h"

#include "platform/LastError.h"
#include "platform/ModuleExports.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Finds resources by scanning a module's table, which ends at the entry without data. A resource
// handle is simply a pointer to its table entry, so finding yields the entry, loading yields its
// data pointer and nothing is copied or needs freeing. FindEntry does the matching for both find
// functions, which differ in the languages they pass; LoadStringW builds on the same calls to pick
// one string from a block.
constexpr LANGID kEnglish = 0x0409;
constexpr WORD kStringsPerBlock = 16;
// Empty means that the thread has chosen no language and gets English.
thread_local std::optional<LANGID> tUiLanguage;

// The low ten bits name the language without its region: 0x0409 gives 0x09.
WORD PrimaryLanguage(LANGID lang) { return lang & 0x3FF; }

const ZqResourceEntry* TableOf(HMODULE module)
{
    // A null module stands for the main program.
    void* handle = module ? static_cast<void*>(module) : dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    return static_cast<const ZqResourceEntry*>(dlsym(handle, ZQ_RESOURCE_TABLE_SYMBOL));
}

// Names match as numbers or as texts ignoring case; "#12" names the number 12.
std::optional<WORD> NumberOf(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != u'#' || name[1] == 0)
        return std::nullopt;
    unsigned value = 0;
    for (const WCHAR* p = name + 1; *p; ++p) {
        // Checking the value before each further digit keeps it from overflowing, however long the
        // text: it never passes 655359. The last digit is judged by the return below, so "#65536"
        // is a text, not a number.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*p - u'0');
    }
    return value <= 0xFFFF ? std::optional<WORD>(static_cast<WORD>(value)) : std::nullopt;
}

bool SameName(LPCWSTR a, LPCWSTR b)
{
    std::optional<WORD> na = NumberOf(a);
    std::optional<WORD> nb = NumberOf(b);
    // A number never matches a text: an empty optional differs from one that holds a value.
    if (na || nb)
        return na == nb;
    return zq::WideEqualsNoCase(a, b);
}

const ZqResourceEntry* FindEntry(HMODULE module, LPCWSTR type, LPCWSTR name, const std::vector<LANGID>& languages)
{
    const ZqResourceEntry* table = TableOf(module);
    if (!table || !type || !name) {
        SetLastError(table ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const ZqResourceEntry* anyLanguage = nullptr;
    bool typeSeen = false;
    std::size_t bestRank = languages.size();
    const ZqResourceEntry* best = nullptr;
    for (const ZqResourceEntry* e = table; e->data; ++e) {
        if (!SameName(e->type, type))
            continue;
        typeSeen = true;
        if (!SameName(e->name, name))
            continue;
        if (!anyLanguage)
            anyLanguage = e;
        // Only ranks better than the best so far are tried, so the first entry in the table wins
        // among equals. A preference without a region accepts any region of that language: for a
        // UI language of 0x0407 an entry in 0x0807 misses rank 0 but matches 0x07 at rank 1.
        for (std::size_t rank = 0; rank < bestRank; ++rank)
            if (languages[rank] == e->language || (languages[rank] == PrimaryLanguage(languages[rank]) &&
                                                   PrimaryLanguage(e->language) == languages[rank])) {
                bestRank = rank;
                best = e;
                break;
            }
    }
    if (best)
        return best;
    // The fallback to whatever language exists is for the preference list only. FindResourceExW
    // passes a single language and fails rather than return another one.
    if (anyLanguage && languages.size() > 1)
        return anyLanguage;
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

std::vector<LANGID> PreferredLanguages()
{
    LANGID ui = GetThreadUILanguage();
    return {ui, PrimaryLanguage(ui), 0, kEnglish, PrimaryLanguage(kEnglish)};
}

} // namespace

LANGID GetThreadUILanguage() { return tUiLanguage.value_or(kEnglish); }

LANGID SetThreadUILanguage(LANGID language)
{
    // Zero drops the thread's choice and brings back the default.
    tUiLanguage = language ? std::optional<LANGID>(language) : std::nullopt;
    return GetThreadUILanguage();
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    return reinterpret_cast<HRSRC>(const_cast<ZqResourceEntry*>(FindEntry(module, type, name, PreferredLanguages())));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    // Type comes before name here, the reverse of FindResourceW.
    return reinterpret_cast<HRSRC>(const_cast<ZqResourceEntry*>(FindEntry(module, type, name, {language})));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return zq::platform::FailWith<HGLOBAL>(ERROR_INVALID_PARAMETER, nullptr);
    return const_cast<void*>(reinterpret_cast<const ZqResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return zq::platform::FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
    return reinterpret_cast<const ZqResourceEntry*>(resource)->size;
}

// String tables hold blocks of sixteen counted strings; block n + 1 holds
// the ids 16n to 16n + 15.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max)
{
    if (!buffer)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, 0);
    // Id 35 lies in block 3, which holds 32 to 47, at position 3.
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), RT_STRING);
    if (!res) {
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    const auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(instance, res)));
    const WCHAR* end = p + SizeofResource(instance, res) / sizeof(WCHAR);
    // Each string is a length followed by that many characters without a terminator, so a step is
    // the length plus one.
    for (UINT i = 0; i < id % kStringsPerBlock && p < end; ++i)
        p += 1 + *p;
    // The end is tested before the length is read. An empty slot counts as a missing string, and a
    // string running past the block is refused.
    if (p >= end || *p == 0 || p + 1 + *p > end) {
        if (max > 0)
            buffer[0] = 0;
        return zq::platform::FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    }
    int length = *p;
    // With max 0 the buffer receives a pointer to the text in the resource itself, which is not
    // terminated; the caller needs the returned length.
    if (max == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = p + 1;
        return length;
    }
    // One place is kept for the terminator: a string of 10 with max 5 yields 4 characters and
    // returns 4.
    int n = std::min(length, max - 1);
    std::copy_n(p + 1, n, buffer);
    buffer[n] = 0;
    return n;
}
