// Fixed questions about paper, page layout, two-sided printing and finishing
// that the validator, the setting pages, the capability answers and the
// PrintTicket provider ask by function id, and the corrections that keep the
// layout functions 27, 117 and 150 consistent.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "settings/EidSet.h"
#include "settings/EngineNodeUtil.h"
#include "settings/PageFrame.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

constexpr DWORD kInputBinFid = 1, kPaperRangeFid = 7, kDocumentPaperFid = 9;
constexpr DWORD kUserLengthFid = 11, kUserWidthInchFid = 12, kUserLengthInchFid = 13;
constexpr DWORD kOrientationFid = 16, kPagesPerSheetFid = 20, kDuplexFid = 26, kBindingFid = 27;
constexpr DWORD kRangedFid28 = 28, kRangedFid29 = 29, kBookletFid = 31, kRangedFid33 = 33;
constexpr DWORD kOutputPaperFid = 35, kStampFid = 40, kStampTextFid = 41, kStampKindFid = 43;
constexpr DWORD kStampColourFid = 70, kDuplexKindFid = 117, kRangeSource142 = 142, kBindingSideFid = 150;
constexpr DWORD kStapleFid = 463, kFinishingTableFid = 464, kPunchFid = 473, kRangeSource474 = 474;

constexpr SHORT kAttrInitValue = 23, kAttrNumber = 38;
constexpr SHORT kAttrMaxSizeW = 44, kAttrMinSizeW = 45, kAttrMaxSizeH = 46, kAttrMinSizeH = 47;
constexpr SHORT kAttrRecommendInputBin = 83;
constexpr SHORT kAttrDupMaxSizeW = 116, kAttrDupMinSizeW = 117, kAttrDupMaxSizeH = 118, kAttrDupMinSizeH = 119;
constexpr SHORT kAttrMsgCtrlCase = 125, kAttrPrtParam1 = 135, kAttrStapleFlag = 163, kAttrPunchFlag = 174;

constexpr DWORD kPaperRecommendsBin = 0x800000;
constexpr DWORD kInputBinRecommendsBin = 64;
constexpr DWORD kCaseByListPosition = 0x1;
constexpr DWORD kCaseByListPositionLessParams = 0x2;
constexpr DWORD kFirstPositionBit = 16;
constexpr DWORD kFinishingRotated = 0x20000000;
constexpr DWORD kStampTextCharacters = 64;
constexpr DWORD kStampTextEid = 9999;

// Among the user paper functions 10 to 13 this separates the lengths 11 and 13; callers take
// whatever is left as a width.
bool MeasuresLength(DWORD functionId) { return functionId == kUserLengthFid || functionId == kUserLengthInchFid; }

// The engine attributes are in tenths of a millimetre, so 12 and 13 are the ids whose values must
// be converted before they are handed out.
bool InInches(DWORD functionId) { return functionId == kUserWidthInchFid || functionId == kUserLengthInchFid; }

// The paper size limits an element of function 7 sets, by function and
// two-sided flag.
struct RangeAttributes {
    // Both fields hold attribute numbers to look up on the element, not sizes.
    SHORT minimum;
    SHORT maximum;
};

// An id that is not a length gets the width attributes without further check, so the caller must
// have rejected functions other than the user paper ones first.
RangeAttributes RangeAttributesFor(DWORD functionId, DWORD twoSided)
{
    if (MeasuresLength(functionId))
        return twoSided ? RangeAttributes{kAttrDupMinSizeH, kAttrDupMaxSizeH}
                        : RangeAttributes{kAttrMinSizeH, kAttrMaxSizeH};
    return twoSided ? RangeAttributes{kAttrDupMinSizeW, kAttrDupMaxSizeW}
                    : RangeAttributes{kAttrMinSizeW, kAttrMaxSizeW};
}

// A cell of the finishing tables: a fixed state, or one that depends on
// whether the layout is portrait.
enum class Cell { Selectable, Prohibited, ProhibitedWhenPortrait, ProhibitedWhenLandscape };

LONG StateOf(Cell cell, bool portrait)
{
    switch (cell) {
    case Cell::Selectable: return NodeState::Selectable;
    case Cell::Prohibited: return NodeState::Prohibited;
    // The portrait flag turns a conditional cell into a fixed state; the two conditional cells are
    // exact opposites, so one of them is selectable in either layout.
    case Cell::ProhibitedWhenPortrait: return portrait ? NodeState::Prohibited : NodeState::Selectable;
    case Cell::ProhibitedWhenLandscape: return portrait ? NodeState::Selectable : NodeState::Prohibited;
    }
    return NodeState::Selectable;
}

// One row per staple or punch choice: the cells for T = 1, 2, 3 and other,
// without and with the rotated-finishing flag of the output paper.
struct FinishingRow {
    // The choices first to last, both included, share one set of cells. The cells are indexed by
    // the rotated flag, then by T - 1, with the last column for any other T.
    DWORD first;
    DWORD last;
    Cell cells[2][4];
};

constexpr Cell S = Cell::Selectable, X = Cell::Prohibited;
constexpr Cell pP = Cell::ProhibitedWhenPortrait, pL = Cell::ProhibitedWhenLandscape;

// clang-format off
constexpr FinishingRow kStapleRows[] = {
    {1, 1, {{S, pP, S, X}, {S, pL, pL, X}}},
    {3, 3, {{pL, X, pL, X}, {pP, X, X, X}}},
    {4, 4, {{pP, S, pP, X}, {pL, S, S, X}}},
    {6, 6, {{X, pL, X, X}, {X, pP, pP, X}}},
    {7, 7, {{pP, pP, pP, X}, {pL, pL, pL, X}}},
};
// clang-format on

constexpr FinishingRow kPunchRows[] = {
    {1, 3, {{pL, X, pL, X}, {pP, X, X, X}}},
    {4, 6, {{pP, pP, pP, X}, {pL, pL, pL, X}}},
    {7, 9, {{X, pL, X, X}, {X, pP, pP, X}}},
};

// The rows of a table do not overlap, so the first hit is the only one. A choice in no row, such
// as staple 2 or 5, gives null, which GetFinishingState reads as unrestricted.
template <std::size_t N>
const FinishingRow* FindRow(const FinishingRow (&rows)[N], DWORD choice)
{
    for (const FinishingRow& row : rows) {
        if (choice >= row.first && choice <= row.last)
            return &row;
    }
    return nullptr;
}

// Bits of punch_flag that function 474 withdraws: the landscape bits of the
// choices 4 to 6, the portrait bits of the others.
DWORD PunchBitsWithdrawnBy474(bool landscape)
{
    DWORD mask = 0;
    for (DWORD p = 1; p <= 9; ++p) {
        const bool middle = p >= 4 && p <= 6;
        // One comparison serves both layouts. Landscape takes choices 4 to 6 at bits 19 to 21,
        // mask 0x380000; portrait takes 1 to 3 and 7 to 9 at bits 0 to 2 and 6 to 8, mask 0x1C7.
        if (middle == landscape)
            mask |= 1u << ((p - 1) + (landscape ? 16 : 0));
    }
    return mask;
}

// Both ids must match in the same entry; the function id alone is not enough.
bool ContainsEntry(const AccessorList& entries, DWORD functionId, DWORD eid)
{
    for (const CNodeDataAccessor& entry : entries) {
        if (entry.id1 == functionId && entry.id2 == eid)
            return true;
    }
    return false;
}

} // namespace

// A hundredth of an inch is 2.54 tenths of a millimetre, hence value * 100 / 254. The addend picks
// the rounding: 127 is half the divisor, 253 lifts any remainder to the next unit. For 2100 the
// quotient is 826.77, so Down gives 826 and Nearest and Up give 827.
LONG CUICore::TenthsMmToHundredthsInch(LONG value, InchRounding rounding)
{
    const bool negative = value < 0;
    // Rounding works on the magnitude, so negative values mirror positive ones and Up moves away
    // from zero. Widening before the negation keeps the smallest LONG from overflowing, and the
    // 64-bit product has room for the factor 100.
    const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(value) : value;
    std::int64_t addend = 0;
    if (rounding == InchRounding::Nearest)
        addend = 127;
    else if (rounding == InchRounding::Up)
        addend = 253;
    const std::int64_t converted = (magnitude * 100 + addend) / 254;
    return static_cast<LONG>(negative ? -converted : converted);
}

// Combines the paper's own direction, the element of function 16 and, when withRotation is set,
// the page turn implied by function 20. An unreadable function 16 counts as portrait, an
// unreadable function 20 as not turned.
int CUICore::IsPortraitLayout(DWORD withRotation)
{
    DWORD orientation = 1;
    if (CUICore::GetCurrentElementId(kOrientationFid, &orientation, 0) != S_OK)
        return 1;
    DWORD pages = 0;
    const bool turned = withRotation && CUICore::GetCurrentElementId(kPagesPerSheetFid, &pages, 0) == S_OK &&
                        TurnsPage(pages);
    return IsPortraitLayoutOn(IsPaperPortrait(0) == 1, orientation, turned) ? 1 : 0;
}

// Reads the limits from the given element of function 7, in tenths of a millimetre or, for 12 and
// 13, hundredths of an inch. Either output pointer may be null, and neither output is written
// unless S_OK is returned.
HRESULT CUICore::GetPaperSizeRange(DWORD functionId, DWORD paperEid, LONG* minimum, LONG* maximum, DWORD twoSided)
{
    if (!IsUserPaperFunction(functionId))
        return kNotAvailable;
    const CCoreBaseInfo* element = FindElementNode(kPaperRangeFid, paperEid);
    if (!element)
        return kNotAvailable;
    const RangeAttributes attributes = RangeAttributesFor(functionId, twoSided);
    LONG low = AttrOr(*element, attributes.minimum, 0);
    LONG high = AttrOr(*element, attributes.maximum, 0);
    // A missing attribute reads as 0, so two zeros mean the element sets no limits. A single zero
    // is still accepted as a bound.
    if (low == 0 && high == 0)
        return kNotAvailable;
    // Limits are rounded inwards so that no value inside the inch range breaks the metric one:
    // 1000 to 2100 becomes 394 to 826, whereas 393 would already be below the minimum.
    if (InInches(functionId)) {
        low = TenthsMmToHundredthsInch(low, InchRounding::Up);
        high = TenthsMmToHundredthsInch(high, InchRounding::Down);
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    return S_OK;
}

// Uses whichever element of function 7 is current, so the answer changes when that selection does.
HRESULT CUICore::GetCurrentPaperSizeRange(DWORD functionId, LONG* minimum, LONG* maximum, DWORD twoSided)
{
    DWORD paper = 0;
    if (CUICore::GetCurrentElementId(kPaperRangeFid, &paper, 0) != S_OK)
        return kNotAvailable;
    return GetPaperSizeRange(functionId, paper, minimum, maximum, twoSided);
}

// Takes the default from the size of the paper chosen in function 9, whereas the limits come from
// function 7. Being a single value and not a bound, it is rounded to the nearest unit: a width of
// 2100 gives 827 for function 12.
HRESULT CUICore::GetUserPaperDefault(DWORD functionId, LONG* value)
{
    if (!value || !IsUserPaperFunction(functionId))
        return kNotAvailable;
    DWORD paper = 0;
    if (CUICore::GetCurrentElementId(kDocumentPaperFid, &paper, 1) != S_OK)
        return kNotAvailable;
    const CCoreBaseInfo* element = FindElementNode(kDocumentPaperFid, paper);
    LONG size = 0;
    if (!element ||
        !ReadAttr(*element, MeasuresLength(functionId) ? EngineAttr::PaperLength : EngineAttr::PaperWidth, &size))
        return kNotAvailable;
    *value = InInches(functionId) ? TenthsMmToHundredthsInch(size, InchRounding::Nearest) : size;
    return S_OK;
}

// The Value attribute of the element chosen in function 142 is the upper bound. The lower one is
// its negative, so a bound of 50 gives -50 to 50, except for functions 28 and 29, which keep the
// minimum of their own model range.
HRESULT CUICore::GetRangeFromFunction142(DWORD functionId, LONG* minimum, LONG* maximum)
{
    DWORD source = 0;
    // Element 0 or a bound of 0 means that 142 imposes no range, reported as kNotAvailable. E_FAIL
    // is kept for a chosen element that cannot be found or has no value.
    if (CUICore::GetCurrentElementId(kRangeSource142, &source, 0) != S_OK || source == 0)
        return kNotAvailable;
    const CCoreBaseInfo* element = FindElementNode(kRangeSource142, source);
    LONG bound = 0;
    if (!element || !ReadAttr(*element, EngineAttr::Value, &bound))
        return E_FAIL;
    if (bound == 0)
        return kNotAvailable;
    LONG low = -bound;
    if (functionId == kRangedFid28 || functionId == kRangedFid29) {
        LONG modelLow = 0;
        LONG modelHigh = 0;
        // Only the limits are wanted here, hence no pointer for the value. If the model range
        // cannot be read, the lower bound falls back to 0, not to -bound.
        low = CUICore::GetIntValue(functionId, nullptr, &modelLow, &modelHigh, 0) == S_OK ? modelLow : 0;
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = bound;
    return S_OK;
}

// Applies to function 33 alone, and only while function 474 has an element other than 0; that
// element then supplies the initial value.
HRESULT CUICore::GetDefaultFromFunction474(DWORD functionId, LONG* value)
{
    DWORD source = 0;
    if (!value || functionId != kRangedFid33 || CUICore::GetCurrentElementId(kRangeSource474, &source, 0) != S_OK ||
        source == 0)
        return kNotAvailable;
    const CCoreBaseInfo* element = FindElementNode(kRangeSource474, source);
    return element && ReadAttr(*element, kAttrInitValue, value) ? S_OK : kNotAvailable;
}

HRESULT CUICore::GetRangeFromFunction474(DWORD functionId, LONG* minimum, LONG* maximum)
{
    DWORD source = 0;
    if (functionId != kRangedFid33 || CUICore::GetCurrentElementId(kRangeSource474, &source, 0) != S_OK || source == 0)
        return kNotAvailable;
    const CCoreBaseInfo* element = FindElementNode(kRangeSource474, source);
    LONG low = 0;
    LONG high = 0;
    // Both limits must be present. They are read into locals first, so a half-defined range leaves
    // the caller's variables as they were.
    if (!element || !ReadAttr(*element, NodeAttr::Min, &low) || !ReadAttr(*element, NodeAttr::Max, &high))
        return kNotAvailable;
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    return S_OK;
}

// Subtracts the default margins on both sides from the paper size: 2100 by 2970 with margins of 50
// leaves 2000 by 2870. The output is written only on success.
HRESULT CUICore::GetPrintableSize(DWORD functionId, DWORD eid, SIZE* size)
{
    if (!size)
        return E_INVALIDARG;
    SIZE paper{0, 0};
    RECT margins{};
    if (GetPaperDimensions(functionId, eid, &paper) != S_OK || GetDefaultMargins(functionId, eid, &margins) != S_OK)
        return E_FAIL;
    const SIZE printable{paper.cx - margins.left - margins.right, paper.cy - margins.top - margins.bottom};
    // Callers divide by the printable size: margins that leave nothing to
    // print on are no usable answer.
    if (printable.cx <= 0 || printable.cy <= 0)
        return E_FAIL;
    *size = printable;
    return S_OK;
}

// Tells whether a binding element of function 27 fits the page direction. Elements 0 and 1 fit
// when exactly one of "portrait" and "turned" holds, element 2 fits in the opposite case, and
// other elements fit regardless. On an unturned portrait page 1 fits and 2 does not.
int CUICore::MatchesLayoutRule(DWORD eid27, DWORD eid20)
{
    const bool turned = TurnsPage(eid20);
    // Asks for the layout without rotation because the turn comes from the eid20 argument. Passing
    // 1 would count the turn a second time, and from the current function 20 instead of the
    // argument.
    const bool portrait = IsPortraitLayout(0) == 1;
    if (eid27 == 0 || eid27 == 1)
        return portrait != turned ? 1 : 0;
    if (eid27 == 2)
        return portrait != turned ? 0 : 1;
    return 1;
}

DWORD CUICore::ComputeLayoutElement(DWORD mode, DWORD eid, DWORD eid20, DWORD eid16, DWORD paperEid)
{
    // The converters know the same binding-position rule by this name.
    return IsSpecialMediaMode(mode, eid, eid20, eid16, paperEid);
}

// Derives functions 117 and 150 from 26, 20, 27 and 31. All four are read before anything is set,
// so one failed read leaves both dependents untouched.
void CUICore::UpdateDuplexDependents()
{
    DWORD duplex = 0, pages = 0, binding = 0, booklet = 0;
    if (CUICore::GetCurrentElementId(kDuplexFid, &duplex, 0) != S_OK ||
        CUICore::GetCurrentElementId(kPagesPerSheetFid, &pages, 0) != S_OK ||
        CUICore::GetCurrentElementId(kBindingFid, &binding, 0) != S_OK ||
        CUICore::GetCurrentElementId(kBookletFid, &booklet, 0) != S_OK)
        return;
    const auto plainSet = [this](DWORD functionId, DWORD eid) {
        CUICore::SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    };
    // With element 1 or 2 of function 26, function 117 becomes 2 if function 31 is at 1 or the
    // binding fits the page, otherwise 3. Function 150 is left as it is on this path.
    if (duplex == 1 || duplex == 2) {
        plainSet(kDuplexKindFid, booklet == 1 || MatchesLayoutRule(binding, pages) == 1 ? 2 : 3);
        return;
    }
    plainSet(kDuplexKindFid, 1);
    // Outside elements 1 and 2 of function 26, the same test selects the element of 150, with 117
    // fixed at 1.
    plainSet(kBindingSideFid, MatchesLayoutRule(binding, pages) == 1 ? 1 : 2);
}

// Recomputes the binding from functions 117, 20 and 16 and sets it only if it differs, so
// consistent settings cause no further set. It reads 117, which UpdateDuplexDependents writes, and
// writes 27, which that method reads, so the order of the two calls affects the result.
void CUICore::CorrectFunction27()
{
    DWORD duplexKind = 1, binding = 0, pages = 0, orientation = 1;
    if (CUICore::GetCurrentElementId(kDuplexKindFid, &duplexKind, 0) != S_OK ||
        CUICore::GetCurrentElementId(kBindingFid, &binding, 0) != S_OK ||
        CUICore::GetCurrentElementId(kPagesPerSheetFid, &pages, 0) != S_OK ||
        CUICore::GetCurrentElementId(kOrientationFid, &orientation, 0) != S_OK)
        return;
    const DWORD wanted = ComputeLayoutElement(duplexKind, binding, pages, orientation, 0);
    if (wanted != binding)
        CUICore::SetCurrentElement(kBindingFid, wanted, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
}

// Returns the element of function 7 that the given element recommends, or 0 for no recommendation.
// The element needs its flag bit, a target that differs from the current one and exists in the
// model, and, if it carries a case word, a case that covers the current position.
DWORD CUICore::GetRecommendedInputBin(DWORD functionId, DWORD eid)
{
    // For functions other than 1, 9 and 35 the mask stays 0, so the flag test below fails and no
    // recommendation is made.
    DWORD mask = 0;
    if (functionId == kDocumentPaperFid || functionId == kOutputPaperFid)
        mask = kPaperRecommendsBin;
    else if (functionId == kInputBinFid)
        mask = kInputBinRecommendsBin;
    const CCoreBaseInfo* element = FindElementNode(functionId, eid);
    if (!element || (static_cast<DWORD>(AttrOr(*element, NodeAttr::Flag, 0)) & mask) == 0)
        return 0;
    const DWORD bin = static_cast<DWORD>(AttrOr(*element, kAttrRecommendInputBin, 0));
    DWORD current = 0;
    if (bin == 0 || GetCurrentElementId(kPaperRangeFid, &current, 0) != S_OK || current == bin)
        return 0;
    // A recommendation of a bin the model does not have cannot be followed.
    if (!FindElementNode(kPaperRangeFid, bin))
        return 0;
    // Without a case word the recommendation is unconditional. With one, at least one of its two
    // lowest bits must be set for the position bits to count.
    LONG caseWord = 0;
    if (!ReadAttr(*element, kAttrMsgCtrlCase, &caseWord))
        return bin;
    DWORD cases = static_cast<DWORD>(caseWord);
    if ((cases & (kCaseByListPosition | kCaseByListPositionLessParams)) == 0)
        return 0;
    AccessorList bins;
    if (GetElementList(kPaperRangeFid, &bins, 0) != S_OK)
        return 0;
    // Applies only when bit 0 is clear, so bit 1 alone brought us here. If the list is as long as
    // the element's number attribute says, the bits named by the parameter attribute are taken out
    // of the case word. A missing number reads as -1 and matches no list size.
    if (!(cases & kCaseByListPosition) && AttrOr(*element, kAttrNumber, -1) == static_cast<LONG>(bins.size()))
        cases &= ~static_cast<DWORD>(AttrOr(*element, kAttrPrtParam1, 0));
    for (std::size_t position = 0; position < bins.size(); ++position) {
        if (bins[position].id2 != current)
            continue;
        // Only 16 positions have a bit in the case word.
        if (position >= 32 - kFirstPositionBit)
            return 0;
        // The place of the current element in the list selects the bit: the third entry, position
        // 2, tests bit 18. The order of GetElementList is therefore part of the rule.
        return cases & (1u << (kFirstPositionBit + position)) ? bin : 0;
    }
    return 0;
}

// Returns 1 if the recommended element was taken and 0 if there was none to apply or the set did
// not take effect.
int CUICore::ApplyRecommendedInputBin(DWORD functionId, DWORD eid)
{
    const DWORD bin = GetRecommendedInputBin(functionId, eid);
    if (bin == 0)
        return 0;
    // A failed set is no success; a correction that fails after the bin was
    // taken (the validator's result) leaves the bin set all the same.
    if (SetCurrentElement(kPaperRangeFid, bin, nullptr, 0, 1, 0, 1, nullptr, 0, 0) == S_OK)
        return 1;
    // The return code alone cannot tell a refused set from one followed by a failed correction, so
    // the current element is read back.
    DWORD now = 0;
    return GetCurrentElementId(kPaperRangeFid, &now, 0) == S_OK && now == bin ? 1 : 0;
}

// Element 0 is selectable without any check. Other choices must first be offered by the output
// paper for the current direction and then pass the finishing table.
LONG CUICore::GetStapleElementState(DWORD eid)
{
    if (eid == 0)
        return NodeState::Selectable;
    DWORD paper = 0;
    if (CUICore::GetCurrentElementId(kOutputPaperFid, &paper, 0) != S_OK)
        return NodeState::NotFound;
    const CCoreBaseInfo* element = FindElementNode(kOutputPaperFid, paper);
    const DWORD flags = element ? static_cast<DWORD>(AttrOr(*element, kAttrStapleFlag, 0)) : 0;
    const bool landscape = IsPortraitLayout(1) != 1;
    // Portrait choices use bits 0 to 6 and landscape ones bits 8 to 14, so choice 4 tests bit 3 or
    // bit 11. The range test comes first because larger ids would read bits of the other direction
    // or shift too far. A paper element that is not found has no bits and prohibits all of them.
    if (eid > 7 || !(flags & (1u << ((eid - 1) + (landscape ? 8 : 0)))))
        return NodeState::Prohibited;
    return GetFinishingState(kStapleFid, eid);
}

// Works like the staple check, but for nine choices, with the landscape bits starting at 16, and
// with function 474 able to withdraw some of them.
LONG CUICore::GetPunchElementState(DWORD eid)
{
    if (eid == 0)
        return NodeState::Selectable;
    if (eid > 9)
        return NodeState::Prohibited;
    DWORD paper = 0;
    if (CUICore::GetCurrentElementId(kOutputPaperFid, &paper, 0) != S_OK)
        return NodeState::NotFound;
    const CCoreBaseInfo* element = FindElementNode(kOutputPaperFid, paper);
    DWORD flags = element ? static_cast<DWORD>(AttrOr(*element, kAttrPunchFlag, 0)) : 0;
    const bool landscape = IsPortraitLayout(1) != 1;
    DWORD source = 0;
    // The withdrawal must come before the bit test. With an element of 474 chosen, choice 5 stays
    // available in portrait through bit 4 but loses bit 20 in landscape; for choice 1 it is the
    // other way round.
    if (CUICore::GetCurrentElementId(kRangeSource474, &source, 0) == S_OK && source != 0)
        flags &= ~PunchBitsWithdrawnBy474(landscape);
    if (!(flags & (1u << ((eid - 1) + (landscape ? 16 : 0)))))
        return NodeState::Prohibited;
    return GetFinishingState(kPunchFid, eid);
}

// Looks the choice up by the element of function 464, the output paper's rotated flag and the
// layout including the page turn. Staple choice 1 with table 2 and no rotated flag is prohibited
// in portrait and selectable in landscape; the rotated flag reverses that.
LONG CUICore::GetFinishingState(DWORD functionId, DWORD eid)
{
    DWORD table = 0;
    // Element 0 of function 464, or a failed read of it, means no table applies. A failed read of
    // the output paper, in contrast, is reported as NotFound.
    if (CUICore::GetCurrentElementId(kFinishingTableFid, &table, 0) != S_OK || table == 0)
        return NodeState::Selectable;
    DWORD paper = 0;
    if (CUICore::GetCurrentElementId(kOutputPaperFid, &paper, 0) != S_OK)
        return NodeState::NotFound;
    const CCoreBaseInfo* element = FindElementNode(kOutputPaperFid, paper);
    const DWORD flags = element ? static_cast<DWORD>(AttrOr(*element, NodeAttr::Flag, 0)) : 0;
    const int rotated = flags & kFinishingRotated ? 1 : 0;

    const FinishingRow* row = nullptr;
    if (functionId == kStapleFid)
        row = FindRow(kStapleRows, eid);
    else if (functionId == kPunchFid)
        row = FindRow(kPunchRows, eid);
    if (!row)
        return NodeState::Selectable;
    // Tables 1 to 3 map to columns 0 to 2 and higher ones share column 3, which prohibits each
    // choice that has a row.
    const int column = table <= 3 ? static_cast<int>(table) - 1 : 3;
    return StateOf(row->cells[rotated][column], IsPortraitLayout(1) == 1);
}

// Restricts only elements of function 40 from 9999 upwards, and not while the function is locked.
// What can prohibit such an element is an active special mode, and only if its content depends on
// colour as tested below.
LONG CUICore::GetFunction40ElementState(DWORD functionId, DWORD eid)
{
    if (functionId != kStampFid || eid < kStampTextEid ||
        GetFunctionState(CNodeDataAccessor::Function(kStampFid)) == NodeState::Locked)
        return NodeState::Selectable;
    const auto specialModeState = [this] {
        return IsAnySpecialModeOn() ? NodeState::Prohibited : NodeState::Selectable;
    };
    if (eid == kStampTextEid) {
        DWORD kind = 0;
        // Element 9999 takes its content from the current settings, so function 43 must be at 2
        // before the text is worth searching.
        if (CUICore::GetCurrentElementId(kStampKindFid, &kind, 0) != S_OK || kind != 2)
            return NodeState::Selectable;
        WCHAR text[kStampTextCharacters + 1] = {};
        // The result is not checked: the buffer starts zeroed, so if nothing is written the search
        // finds no match and the element stays selectable. The search is case-sensitive and
        // includes the quotes.
        GetStringValue(kStampTextFid, text, static_cast<DWORD>(std::size(text)), nullptr, 0);
        return std::u16string_view(text).find(u"'col'") != std::u16string_view::npos ? specialModeState()
                                                                                     : NodeState::Selectable;
    }
    // Ids above 9999 but below kFirstUserEid are not user-made and carry no restriction here.
    if (eid < kFirstUserEid)
        return NodeState::Selectable;
    AccessorList userElements;
    if (GetElementList(kStampFid, &userElements, 1) != S_OK)
        return NodeState::NotFound;
    // An id that is no longer in the list has no recommendations to examine, so it is answered
    // before they are requested.
    if (!ContainsEntry(userElements, kStampFid, eid))
        return NodeState::Selectable;
    AccessorList entries;
    const HRESULT listed = GetRecommendEntryList(CNodeDataAccessor::Element(kStampFid, eid), &entries);
    // A user-made element without recommendations has nothing that ties it
    // to the special modes.
    if (listed == kNotAvailable)
        return NodeState::Selectable;
    if (listed != S_OK)
        return NodeState::NotFound;
    // Both entries are required, 43 at 2 and 70 at 1; an element that recommends just one of them
    // is not tied to the special modes.
    if (ContainsEntry(entries, kStampKindFid, 2) && ContainsEntry(entries, kStampColourFid, 1))
        return specialModeState();
    return NodeState::Selectable;
}

} // namespace UICore
