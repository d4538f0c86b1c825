// Version strings, custom version, custom elements, names, log-printer data
// and the prohibition and recommendation rules of the configuration document.
#include <new>
#include <optional>
#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigDocumentOperations.h"
#include "api/cfgx/ConfigHandleContext.h"
#include "platform/WideString.h"
#include "services/PrinterDataHelpers.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

// Name of the printer data value that SetCustomVersionAuto reads first. Under another name that
// read would miss the number stored with the printer, and the count would go on from the
// document's own.
constexpr WCHAR kStoredCustomVersion[] = u"ZQCFGXFileInfo";
constexpr DWORD kVersionStringChars = 30;
// Room the version-string item must offer: the longest text and its terminator.
constexpr DWORD kVersionStringCapacity = kVersionStringChars + 1;
// Rules added through the API carry this flag.
constexpr LONG kApiRuleFlag = 1;

// Inversion is compared as a truth value, so entries with inversion 1 and 2 count as the same,
// while 0 and 1 differ.
bool SameEntry(const SCfgXProhibitEntry& a, const SCfgXProhibitEntry& b)
{
    return a.functionId == b.functionId && a.elementId == b.elementId && (a.inversion != 0) == (b.inversion != 0);
}

// The entries in order, each kept once.
std::vector<SCfgXProhibitEntry> DistinctEntries(const SCfgXProhibitEntry* entries, LONG count)
{
    // Each entry is compared with those already kept, so the first of several equal entries stays
    // and keeps its place. The time grows with the square of the count, which suits short rules.
    // The count must not be negative, since the cast would turn it into a huge reservation;
    // EditProhibitData turns such counts away first.
    std::vector<SCfgXProhibitEntry> kept;
    kept.reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        bool seen = false;
        for (const SCfgXProhibitEntry& entry : kept)
            seen = seen || SameEntry(entry, entries[i]);
        if (!seen)
            kept.push_back(entries[i]);
    }
    return kept;
}

} // namespace

// Works in two passes: the first call, without a buffer, only asks for the room needed including
// the terminator, the second fetches the text. The result is a length without terminator, or an
// error code.
LONG CConfigDocumentOperations::GetVersionString(LPWSTR buffer, LONG size)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    DWORD needed = 0;
    documents->GetStringValue(nullptr, &needed);
    if (needed == 0)
        return ZQ_CFGX_ERR_FAILED;
    // The size counts characters without the terminator, so the buffer must really hold size + 1.
    // For a text of 8 characters needed is 9: size 7 gives 8 < 9 and the answer is the length 8
    // with nothing written, while size 8 is enough. The sign is tested before the cast, because a
    // negative size would otherwise pass as a very large one.
    if (buffer == nullptr || size < 0 || static_cast<DWORD>(size) + 1 < needed)
        return static_cast<LONG>(needed - 1);
    DWORD capacity = static_cast<DWORD>(size) + 1;
    if (!documents->GetStringValue(buffer, &capacity))
        return ZQ_CFGX_ERR_FAILED;
    return static_cast<LONG>(zq::WideLengthBounded(buffer, capacity));
}

LONG CConfigDocumentOperations::SetVersionString(LPCWSTR text)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (text == nullptr || text[0] == u'\0')
        return ZQ_CFGX_ERR_ARGUMENT;
    // The bounded count stops at 31, which is enough to tell a text of 30 characters, which
    // passes, from any longer one without scanning it to its end.
    if (zq::WideLengthBounded(text, kVersionStringCapacity) > kVersionStringChars)
        return ZQ_CFGX_ERR_TEXT_TOO_LONG;
    return documents->SetStringValue(VocabularyId::VersionString, text, kVersionStringCapacity) ? ZQ_CFGX_OK
                                                                                                : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::GetCustomVersion(DWORD* version)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (version == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    return documents->GetCustomVersion(version) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::SetCustomVersion(DWORD version)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    return documents->SetCustomVersion(version) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// Moves the custom version one past the number stored with the printer, or past the document's own
// number when the printer's cannot be read. A stored 7 makes the document's version 8. Only the
// document is written here, so the printer's value stays as it was.
LONG CConfigDocumentOperations::SetCustomVersionAuto(HANDLE printer)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (printer == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    DWORD version = 0;
    DWORD read = 0;
    // The document is asked only when the printer read fails, because the right side of the && is
    // skipped otherwise. The call fails only if neither source gives a number.
    if (GetPrinterDataFixed(printer, kStoredCustomVersion, &version, sizeof(version), &read) != ERROR_SUCCESS &&
        !documents->GetCustomVersion(&version))
        return ZQ_CFGX_ERR_FAILED;
    return documents->SetCustomVersion(version + 1) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::AddCustomElement(LONG functionId, LONG newElementId, LONG baseElementId)
{
    // CheckSetting wants a place for the model, but only its verdict matters here. Documents() is
    // used below without a null test, so this check has to come first and its code must be passed
    // on.
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    return Documents()->AddCustomElement(functionId, newElementId, baseElementId) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::SetNameString(LONG functionId, LONG elementId, LPCWSTR text, LONG languageId)
{
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    if (text == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    // A negative element id is passed on unchanged, and the last argument tells the document that
    // no particular element is meant.
    return Documents()->SetNameText(functionId, elementId, text, languageId, elementId < 0) ? ZQ_CFGX_OK
                                                                                            : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::GetLogPrinterData(LONG itemId, LONG* value)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (value == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    const std::optional<SHORT> item = VocabularyIdOf(itemId);
    // Reading into a local leaves the caller's value untouched on failure. An item id that
    // VocabularyIdOf cannot convert ends as a failure before the document is asked.
    LONG read = 0;
    if (!item || documents->GetItemValue(ItemSection::LogPrinterData, *item, &read) != AttributeRead::Value)
        return ZQ_CFGX_ERR_FAILED;
    *value = read;
    return ZQ_CFGX_OK;
}

LONG CConfigDocumentOperations::SetLogPrinterData(LONG itemId, LONG value)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    const std::optional<SHORT> item = VocabularyIdOf(itemId);
    // The conversion is tested first, since the optional may only be dereferenced when it holds an
    // id.
    return item && documents->SetItemValue(ItemSection::LogPrinterData, *item, value) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// Common path of adding and deleting a prohibition rule. Both reduce the entries to distinct ones
// first, so a rule given with repeated entries is looked up in the same form in which it was
// added. The message id matters only when adding.
LONG CConfigDocumentOperations::EditProhibitData(const SCfgXProhibitEntry* entries, LONG count, LONG messageId,
                                                 bool add)
{
    if (entries == nullptr || count <= 0)
        return ZQ_CFGX_ERR_ARGUMENT;
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    std::vector<SCfgXProhibitEntry> kept;
    // The copy of the entries is the allocation made here, and running out of memory becomes a
    // result code so that the exception does not reach the API's caller.
    try {
        kept = DistinctEntries(entries, count);
    } catch (const std::bad_alloc&) {
        return ZQ_CFGX_ERR_NO_MEMORY;
    }
    const DWORD keptCount = static_cast<DWORD>(kept.size());
    // Separates a request that left nothing to change from a real failure. It is looked at only
    // after the document call has answered false, so success takes precedence.
    bool nothingToDo = false;
    const bool done = add ? documents->AddProhibitRule(kept.data(), keptCount, messageId, kApiRuleFlag, &nothingToDo)
                          : documents->DeleteProhibitRule(kept.data(), keptCount, &nothingToDo);
    if (done)
        return ZQ_CFGX_OK;
    return nothingToDo ? ZQ_CFGX_NOTHING_TO_DO : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::AddProhibitData(const SCfgXProhibitEntry* entries, LONG count, LONG messageId)
{
    return EditProhibitData(entries, count, messageId, true);
}

LONG CConfigDocumentOperations::DeleteProhibitData(const SCfgXProhibitEntry* entries, LONG count)
{
    // The message id 0 is a mere filler, as the delete branch does not pass it on.
    return EditProhibitData(entries, count, 0, false);
}

// Entries are checked before the setting, so an empty list answers the argument error even for a
// function that CheckSetting would refuse. Unlike prohibition entries, these are handed on without
// removing repeats.
LONG CConfigDocumentOperations::AddRecommendData(LONG functionId, LONG elementId, const SCfgXRecommendEntry* entries,
                                                 LONG count, const SCfgXConditionEntry* conditions, LONG conditionCount)
{
    if (entries == nullptr || count <= 0)
        return ZQ_CFGX_ERR_ARGUMENT;
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    // Conditions are optional and count only as a pair: a null pointer or a count of zero or less
    // makes both arguments empty. A pointer with count 0 therefore gives the same rule as no
    // conditions at all, and a negative count never reaches the cast.
    const bool withConditions = conditions != nullptr && conditionCount > 0;
    return Documents()->AddRecommendRule(functionId, elementId, entries, static_cast<DWORD>(count),
                                         withConditions ? conditions : nullptr,
                                         withConditions ? static_cast<DWORD>(conditionCount) : 0)
               ? ZQ_CFGX_OK
               : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::DeleteRecommendData(LONG functionId, LONG elementId)
{
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    // Set by the document when there was no rule to delete, which is answered as nothing to do
    // instead of as an error.
    bool missing = false;
    if (Documents()->DeleteRecommendRules(functionId, elementId, &missing))
        return ZQ_CFGX_OK;
    return missing ? ZQ_CFGX_NOTHING_TO_DO : ZQ_CFGX_ERR_FAILED;
}

} // namespace CFGXAPI
