// Fixed questions the converters, the capability answers and the PrintTicket
// provider ask about paper, two-sided printing and finishing, by function id.
#include "settings/EidSet.h"
#include "settings/EngineNodeUtil.h"
#include "settings/PageFrame.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

constexpr DWORD kUserWidthFid = 10, kUserLengthFid = 11, kTwoSidedFid = 26;
constexpr DWORD kZoomFid = 34, kMarginModeFid = 39, kOptionFid = 132, kLayoutSideFid = 150;
constexpr DWORD kStapleFid = 463, kPunchFid = 473, kRangeFid = 474;
constexpr DWORD kSpecialFid821 = 821, kSpecialFid825 = 825, kSpecialFid1010 = 1010;
// Passed as the fallback to CurrentEidOr so that a failed read can be told from a real eid, 0
// included.
constexpr DWORD kUnreadable = 0xFFFFFFFF;
constexpr DWORD kPclMarginsBit = 0x20;
constexpr DWORD kSecondExpansionCapability = 0x80;
constexpr DWORD kSecondExpansionElement = 0x80000;
constexpr DWORD kPrinterCapsCommon = 64;

// The four margins in the order left, top, right, bottom.
struct Margins {
    LONG side[4];
};

// Each table must keep the order of Margins::side, because MarginsFrom pairs attribute and side by
// index alone.
constexpr SHORT kNormalMargins[4] = {EngineAttr::MarginLeft, EngineAttr::MarginTop, EngineAttr::MarginRight,
                                     EngineAttr::MarginBottom};
constexpr SHORT kExpandedMargins[4] = {EngineAttr::MarginLeftEx, EngineAttr::MarginTopEx, EngineAttr::MarginRightEx,
                                       EngineAttr::MarginBottomEx};
constexpr SHORT kSecondExpansionMargins[4] = {EngineAttr::MarginEx2Left, EngineAttr::MarginEx2Top,
                                              EngineAttr::MarginEx2Right, EngineAttr::MarginEx2Bottom};

// All four start from the base; the element's own margins replace them
// where it has them.
Margins MarginsFrom(LONG base, const CCoreBaseInfo* element, const SHORT (&attributes)[4])
{
    // A negative base is let through on purpose of the caller: a side the element doesn't replace
    // stays negative, and GetDefaultMargins then rejects the whole set.
    Margins margins{{base, base, base, base}};
    for (int i = 0; i < 4; ++i) {
        if (element)
            margins.side[i] = AttrOr(*element, attributes[i], margins.side[i]);
    }
    return margins;
}

} // namespace

// Answers from the state of the element with eid 1 in the two-sided function's list; an unreadable
// list or a list without that element counts as not selectable.
int CUICore::IsDuplexSelectable()
{
    AccessorList elements;
    if (GetElementList(kTwoSidedFid, &elements, 0) != S_OK)
        return 0;
    for (const CNodeDataAccessor& element : elements) {
        if (element.id2 == 1)
            return GetElementState(element, 0, nullptr) == NodeState::Selectable ? 1 : 0;
    }
    return 0;
}

int CUICore::IsAnySpecialModeOn()
{
    struct Rule {
        DWORD functionId;
        DWORD eid;
        bool on; // true: on when at eid; false: on when away from it
    };
    // A rule fires when "current equals eid" has the same truth value as `on`. With function 463
    // at 4, (4 == 0) is false and so is `on`, so the mode counts as on; at 0 the comparison is
    // true and the rule stays quiet.
    static constexpr Rule kRules[] = {{kSpecialFid821, 0, true},
                                      {kSpecialFid825, 1, true},
                                      {kStapleFid, 0, false},
                                      {kRangeFid, 0, false},
                                      {kSpecialFid1010, 1, true}};
    for (const Rule& rule : kRules) {
        // The unreadable case has to be left out first, otherwise a rule with `on` false would
        // take the fallback for an eid away from 0 and fire.
        const DWORD current = CurrentEidOr(rule.functionId, kUnreadable);
        if (current != kUnreadable && (current == rule.eid) == rule.on)
            return 1;
    }
    return 0;
}

// A paperEid of 0 stands for the current paper. When the zoom or the current paper can't be read
// the answer is 1, so callers get portrait as the default.
int CUICore::IsPaperPortrait(DWORD paperEid)
{
    const DWORD zoom = CurrentEidOr(kZoomFid, kUnreadable);
    if (zoom == kUnreadable)
        return 1;
    const DWORD paperFid = SheetPaperFunction(zoom);
    DWORD eid = paperEid;
    if (eid == 0 && (eid = CurrentEidOr(paperFid, kUnreadable)) == kUnreadable)
        return 1;
    // Starts at 0 by 0 because GetPaperDimensions leaves it untouched when it finds no size.
    SIZE size{0, 0};
    GetPaperDimensions(paperFid, eid, &size);
    return IsPortraitSheet(size) ? 1 : 0;
}

// Gives back `stored`, 2, or the 0/1 staple and punch answer. With duplex 2, orientation 2 and a
// page count that doesn't turn the page, ruleA is true: portrait paper gives 2, other paper gives
// `kept`. If ruleA is false the two results change places.
DWORD CUICore::IsSpecialMediaMode(DWORD duplex, DWORD stored, DWORD pagesPerSheet, DWORD orientation, DWORD paper)
{
    const DWORD staple = CurrentEidOr(kStapleFid, 0);
    const DWORD punch = CurrentEidOr(kPunchFid, 0);
    const DWORD rotated = IsOneOf(staple, {4, 6}) || IsOneOf(punch, {7, 8, 9}) ? 1 : 0;
    // The layout side matters for duplex 1 alone; 0 for other values matches neither side test
    // below, so a duplex other than 1, 2 or 3 ends in returning `stored`.
    const DWORD side = duplex == 1 ? CurrentEidOr(kLayoutSideFid, 1) : 0;
    const bool landscape = orientation == 2;
    const bool turned = TurnsPage(pagesPerSheet);
    const bool portrait = IsPaperPortrait(paper) == 1;
    // A stored 2 is not carried over as it is: it is replaced by 1 or 0 from the staple and punch
    // positions, while other stored values pass through unchanged.
    const DWORD kept = stored == 2 ? rotated : stored;

    bool ruleA = false;
    if (duplex == 2 || side == 1)
        ruleA = landscape != turned;
    else if (duplex == 3 || side == 2)
        ruleA = landscape == turned;
    else
        return stored;
    if (ruleA)
        return portrait ? 2 : kept;
    return portrait ? kept : 2;
}

// Fails only when both dimensions are 0, so one missing dimension still counts as a size. `size`
// may be null when the caller just wants to know whether there is one.
HRESULT CUICore::GetPaperDimensions(DWORD functionId, DWORD eid, SIZE* size)
{
    LONG width = 0;
    LONG length = 0;
    if (eid == kUserDefinedPaperEid) {
        if (GetIntValue(kUserWidthFid, &width, nullptr, nullptr, 0) != S_OK)
            width = 0;
        if (GetIntValue(kUserLengthFid, &length, nullptr, nullptr, 0) != S_OK)
            length = 0;
    } else if (const CCoreBaseInfo* element = FindElementNode(functionId, eid)) {
        width = AttrOr(*element, EngineAttr::PaperWidth, 0);
        length = AttrOr(*element, EngineAttr::PaperLength, 0);
    }
    if (width == 0 && length == 0)
        return kNotAvailable;
    if (size)
        *size = SIZE{width, length};
    return S_OK;
}

// Picks one family of margins, PCL, second expansion, expanded or normal, and fills it from a
// function-wide base plus the element's own values. On failure `margins` is not written.
HRESULT CUICore::GetDefaultMargins(DWORD functionId, DWORD eid, RECT* margins)
{
    if (!margins)
        return E_INVALIDARG;
    if (IsUserDefinedElement(CNodeDataAccessor::Element(functionId, eid)))
        eid = kUserDefinedPaperEid;
    const CCoreFunction* function = FindFunction(functionId);
    // -1 marks a missing default, since 0 is a valid margin.
    const LONG normal = function ? AttrOr(*function, EngineAttr::DefMarginNormal, -1) : -1;
    const LONG first = function ? AttrOr(*function, EngineAttr::DefMarginExp1, -1) : -1;
    const LONG second = function ? AttrOr(*function, EngineAttr::DefMarginExp2, -1) : -1;
    const LONG pcl = function ? AttrOr(*function, EngineAttr::DefMarginPcl, -1) : -1;

    Margins chosen{};
    const DWORD options = CurrentEidOr(kOptionFid, kUnreadable);
    // The test against kUnreadable must come first: that value has all bits set and would
    // otherwise pass the bit test. The PCL base goes to all four sides and the element's own
    // margins are not consulted.
    if (options != kUnreadable && (options & kPclMarginsBit) && pcl >= 0) {
        chosen = MarginsFrom(pcl, nullptr, kNormalMargins);
    } else {
        const CCoreBaseInfo* element = FindElementNode(functionId, eid);
        const DWORD mode = CurrentEidOr(kMarginModeFid, 0);
        const DWORD elementFlags = element ? static_cast<DWORD>(AttrOr(*element, NodeAttr::Flag, 0)) : 0;
        if ((PrinterCapabilities() & kSecondExpansionCapability) && (elementFlags & kSecondExpansionElement)) {
            chosen = MarginsFrom(second >= 0 ? second : normal, element, kSecondExpansionMargins);
        } else if (mode != 0) {
            // Mode 2 takes the second base and other nonzero modes the first. If mode is 2,
            // `second` is -1 and `normal` is 50, the base is 50, and the element's expanded
            // margins still replace it side by side.
            const LONG base = mode == 2 ? second : first;
            chosen = MarginsFrom(base >= 0 ? base : normal, element, kExpandedMargins);
        } else {
            chosen = MarginsFrom(normal, element, kNormalMargins);
        }
    }
    for (LONG side : chosen.side) {
        if (side < 0)
            return E_FAIL;
    }
    *margins = RECT{chosen.side[0], chosen.side[1], chosen.side[2], chosen.side[3]};
    return S_OK;
}

// A failed read gives 0, so a test for a capability bit then answers no.
DWORD CUICore::PrinterCapabilities()
{
    LONG capabilities = 0;
    return GetAttribute(CNodeDataAccessor::LogItem(kPrinterCapsCommon), EngineAttr::Value, &capabilities) == S_OK
               ? static_cast<DWORD>(capabilities)
               : 0;
}

} // namespace UICore
