/*
 * Maps one ticket value onto two engine functions, 459 for sorting and 465 for grouping, so that a
 * successful selection leaves at most one of them on. SetValue finds the value's row and makes its
 * two selections in row order; GetValue works the value back out from the current elements.
 * BuildOptions offers what the engine lets the user select now, while the ticket and capabilities
 * methods hand over to CStandardFeatureKeyword only when IsAvailable finds at least one of the two
 * on elements.
 */
#include "printticket/JobSortingCommon.h"

#include "printticket/FunctionElements.h"
#include "printticket/PTNamespaces.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"

namespace PTProvider {

namespace {

constexpr DWORD kSortFunction = 459;
constexpr DWORD kGroupFunction = 465;
constexpr WORD kSortingMapping = 19018;
constexpr DWORD kSortOn = 2;
constexpr DWORD kGroupOn = 1;
constexpr DWORD kOff = 0;
constexpr UINT kOffNameString = 10000;
constexpr UINT kKeywordNameString = 57441;

enum Sorting : LONG {
    kNoSorting = 0,
    kSorted = 1,
    kGrouped = 2,
};

// The two selections of a value, in the order they are made.
struct SortingRow {
    LONG value;
    DWORD firstFunction;
    DWORD firstElement;
    DWORD secondFunction;
    DWORD secondElement;
};
constexpr SortingRow kSelections[] = {
    {kSorted, kSortFunction, kSortOn, kGroupFunction, kOff},
    {kGrouped, kGroupFunction, kGroupOn, kSortFunction, kOff},
};
// Kept out of kSelections because BuildOptions lists those rows conditionally, while no sorting is
// offered in every case. It is also the row SetValue falls back to.
constexpr SortingRow kNoSortingSelection = {kNoSorting, kSortFunction, kOff, kGroupFunction, kOff};

constexpr FeatureKeywordRow kJobSortingRow = {u"JobSorting", kPrivateNamespace, kGroupFunction, kSortingMapping};

} // namespace

CJobSortingCommon::CJobSortingCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kJobSortingRow, holder) {}

LONG CJobSortingCommon::ToSettingValue(LONG) { return 0; }

LONG CJobSortingCommon::FromSettingValue(LONG) { return 0; }

// One of the two elements is enough, and it only has to exist: an element that is present but not
// selectable at the moment still makes the keyword available.
bool CJobSortingCommon::IsAvailable()
{
    UICore::CUICore* engine = Engine();
    return ElementStateOf(engine, kGroupFunction, kGroupOn) != UICore::NodeState::NotFound ||
           ElementStateOf(engine, kSortFunction, kSortOn) != UICore::NodeState::NotFound;
}

HRESULT CJobSortingCommon::BuildOptions()
{
    IUIResource* resources = Resources();
    UICore::CUICore* engine = Engine();
    if (!resources || !engine)
        return E_FAIL;
    options_.clear();
    // The record keeps its default value 0, which is kNoSorting.
    OptionRecord off;
    resources->LoadString(kOffNameString, off.displayName);
    options_.push_back(std::move(off));
    for (const SortingRow& row : kSelections) {
        // Stricter than IsAvailable. With grouping selectable and sorting merely present, the list
        // holds the values 0 and 2.
        if (ElementStateOf(engine, row.firstFunction, row.firstElement) != UICore::NodeState::Selectable)
            continue;
        OptionRecord record;
        record.value = row.value;
        GetOptionDisplayName(row.value, &record.displayName, row.firstFunction, row.firstElement);
        options_.push_back(std::move(record));
    }
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobSortingCommon::SetValue(LONG value, const KeywordExtra* extra)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    // A value without a row, such as 5, is not refused: it switches both functions off, as 0 does.
    const SortingRow* selection = &kNoSortingSelection;
    for (const SortingRow& row : kSelections) {
        if (row.value == value)
            selection = &row;
    }
    // When the first selection fails, the second function is not touched.
    if (FAILED(SelectElement(engine, selection->firstFunction, selection->firstElement, false)))
        return E_FAIL;
    const HRESULT result = SelectElement(engine, selection->secondFunction, selection->secondElement, false);
    return FAILED(result) ? E_FAIL : result;
}

HRESULT CJobSortingCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    if (!value)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    *value = kNoSorting;
    // Grouping is tested first, so it wins if both on elements are current.
    if (IsCurrentElement(engine, kGroupFunction, kGroupOn))
        *value = kGrouped;
    else if (IsCurrentElement(engine, kSortFunction, kSortOn))
        *value = kSorted;
    return S_OK;
}

HRESULT CJobSortingCommon::GetDisplayName(std::u16string* text)
{
    if (!text)
        return E_INVALIDARG;
    IUIResource* resources = Resources();
    if (!resources)
        return E_FAIL;
    // S_FALSE passes a FAILED check, so the text is emptied to show that there is no name.
    if (!resources->LoadString(kKeywordNameString, *text)) {
        text->clear();
        return S_FALSE;
    }
    return S_OK;
}

HRESULT CJobSortingCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    return IsAvailable() ? CStandardFeatureKeyword::WriteToCapabilities(document) : S_OK;
}

HRESULT CJobSortingCommon::ReadFromTicket() { return IsAvailable() ? CStandardFeatureKeyword::ReadFromTicket() : S_OK; }

HRESULT CJobSortingCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    return IsAvailable() ? CStandardFeatureKeyword::WriteToTicket(ticket) : S_OK;
}

} // namespace PTProvider
