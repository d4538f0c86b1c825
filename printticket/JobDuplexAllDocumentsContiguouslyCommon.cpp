/*
 * Ties one-sided and two-sided printing to the state of the duplex unit. BuildOptions, GetValue
 * and SetValue first ask IsDuplexSelectableAndOn; on a no they offer or report one-sided only, or
 * change nothing. Otherwise SetValue reads the unit, lets RefusedByPrinter veto the request,
 * switches the unit if the request needs it and stores the value last.
 */
#include "printticket/JobDuplexAllDocumentsContiguouslyCommon.h"

#include "printticket/FunctionElements.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"

namespace PTProvider {

namespace {

constexpr DWORD kDuplexFunction = 117;
constexpr WORD kDuplexMapping = 19009;
constexpr DWORD kDuplexUnitFunction = 26;
constexpr DWORD kUnitOff = 0;
constexpr DWORD kUnitOn = 1;
constexpr DWORD kUnitOnOtherWay = 2;
constexpr DWORD kBoundSheetFunction = 31;
constexpr DWORD kFixedLayoutFunction = 181;
constexpr DWORD kFixedLayoutSideFunction = 182;

constexpr LONG kOneSided = 1;
constexpr LONG kLongEdge = 2;
constexpr LONG kShortEdge = 3;

bool IsTwoSided(LONG value) { return value == kLongEdge || value == kShortEdge; }

constexpr FeatureKeywordRow kJobDuplexAllDocumentsContiguouslyRow = {
    u"JobDuplexAllDocumentsContiguously", kKeywordsNamespace, kDuplexFunction, kDuplexMapping};

} // namespace

CJobDuplexAllDocumentsContiguouslyCommon::CJobDuplexAllDocumentsContiguouslyCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kJobDuplexAllDocumentsContiguouslyRow, holder)
{
}

HRESULT CJobDuplexAllDocumentsContiguouslyCommon::BuildOptions()
{
    if (IsDuplexSelectableAndOn())
        return BuildOptionList(&options_);
    OptionRecord oneSided;
    oneSided.value = kOneSided;
    GetOptionDisplayName(kOneSided, &oneSided.displayName, kDuplexFunction,
                         static_cast<DWORD>(ToSettingValue(kOneSided)));
    // Replaces the whole list, so building again cannot leave two-sided entries from an earlier
    // state.
    options_.assign(1, oneSided);
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobDuplexAllDocumentsContiguouslyCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    if (IsDuplexSelectableAndOn())
        return GetSettingValue(value);
    if (!value)
        return E_INVALIDARG;
    *value = FromSettingValue(kOneSided);
    return S_OK;
}

HRESULT CJobDuplexAllDocumentsContiguouslyCommon::GetDisplayName(std::u16string* text)
{
    if (!text)
        return E_INVALIDARG;
    IUIResource* resources = Resources();
    if (!resources)
        return E_FAIL;
    resources->GetFunctionName(kDuplexUnitFunction, *text);
    return S_OK;
}

// *refused turns true before the rules run, so an early S_OK means refused and only reaching the
// end clears it. Callers must look at both the result and the flag.
HRESULT CJobDuplexAllDocumentsContiguouslyCommon::RefusedByPrinter(LONG value, DWORD unit, bool* refused)
{
    UICore::CUICore* engine = Engine();
    DWORD boundSheet = 0;
    if (ReadCurrentElement(engine, kBoundSheetFunction, &boundSheet) != S_OK)
        return E_FAIL;
    *refused = true;
    // With function 26 on 1 and function 31 on 1, a request for 3 stops here, while 2 goes on to
    // the next rule.
    if (unit != kUnitOff && boundSheet == 1 && value == kShortEdge)
        return S_OK;
    if (CurrentElementOr(engine, kFixedLayoutFunction, 0) == 1) {
        DWORD side = 0;
        if (ReadCurrentElement(engine, kFixedLayoutSideFunction, &side) != S_OK)
            return S_FALSE;
        // With the side on 2, a request for 1 is refused; a request for 2 or 3 is refused only
        // while the unit is on 0.
        if ((value == kOneSided && side != 0) || (IsTwoSided(value) && unit == kUnitOff))
            return S_OK;
    }
    *refused = false;
    return S_OK;
}

HRESULT CJobDuplexAllDocumentsContiguouslyCommon::SetValue(LONG value, const KeywordExtra* extra)
{
    if (!holder_ || !Engine())
        return E_FAIL;
    if (!IsDuplexSelectableAndOn())
        return S_OK;
    UICore::CUICore* engine = Engine();
    DWORD unit = 0;
    if (ReadCurrentElement(engine, kDuplexUnitFunction, &unit) != S_OK)
        return E_FAIL;
    bool refused = false;
    const HRESULT checked = RefusedByPrinter(value, unit, &refused);
    // A refusal returns S_OK with nothing changed, so the caller sees success; an unreadable side
    // comes back as S_FALSE.
    if (checked != S_OK || refused)
        return checked;
    // Cleared first, so a mark from an earlier call does not survive when this one leaves the unit
    // alone.
    holder_->SetState(KeywordState::DuplexChanged, 0);
    if (value == kOneSided && unit != kUnitOff) {
        SelectElement(engine, kDuplexUnitFunction, kUnitOff, true);
        holder_->SetState(KeywordState::DuplexChanged, 1);
    } else if (IsTwoSided(value) && unit == kUnitOff) {
        SelectElement(engine, kDuplexUnitFunction, engine->IsDuplexSelectable() ? kUnitOn : kUnitOnOtherWay, true);
        holder_->SetState(KeywordState::DuplexChanged, 1);
    }
    return SetSettingValue(value, nullptr, 0);
}

} // namespace PTProvider
