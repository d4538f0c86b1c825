/*
 * Converts punch positions between keyword and setting values, which share the same numbers, and
 * writes the feature into a ticket only if the printer lists the punch function.
 */
#include "printticket/JobHolePunchCommon.h"

#include "printticket/FunctionElements.h"
#include "printticket/PTNamespaces.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kPunchFunction = 473;
constexpr WORD kPunchMapping = 19019;
constexpr LONG kLastPunch = 9;

// Serves both directions: 1 to 9 pass unchanged, and anything else, such as 10 or -1, becomes 0.
LONG KnownPunch(LONG value) { return value >= 1 && value <= kLastPunch ? value : 0; }

constexpr FeatureKeywordRow kJobHolePunchRow = {u"JobHolePunch", kKeywordsNamespace, kPunchFunction, kPunchMapping};

} // namespace

CJobHolePunchCommon::CJobHolePunchCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kJobHolePunchRow, holder)
{
}

LONG CJobHolePunchCommon::ToSettingValue(LONG value) { return KnownPunch(value); }

LONG CJobHolePunchCommon::FromSettingValue(LONG value) { return KnownPunch(value); }

HRESULT CJobHolePunchCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    // A model without punching writes nothing, and that is no failure.
    const HRESULT listed = ListFunctionElements(Engine(), kPunchFunction);
    // A success code other than S_OK ends as S_OK; real failures pass up unchanged.
    if (listed != S_OK)
        return FAILED(listed) ? listed : S_OK;
    return WriteFeature(ticket, nullptr);
}

} // namespace PTProvider
