// The validator's correction routines. Each keeps functions that depend on
// the one just changed consistent with it; they change settings through the
// engine's own setters, so a correction never starts another round of
// corrections by itself.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "formats/CoreStamp.h"
#include "settings/EidSet.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICoreDataValidater.h"
#include "stamp/StampDataValue.h"

namespace UICore {

namespace {

// Brings a printer's dependent settings back into line after one setting changes, by reading
// current values from the engine and writing back those that no longer fit. The rule routines take
// the id of the changed function, and several use it, or the order of the priority list, to decide
// which side of a conflict gives way. The small helpers at the top do the shared reading, setting
// and ordering. The paper routine settles the papers and the zoom mode first and then passes them
// to ZoomStep, because the percentage depends on all three. A routine that returns kNotAvailable
// has changed nothing, since the values it requires are read before its first write.
constexpr DWORD kDocumentPaperFid = 9, kOrientationFid = 16, kPagesFid = 20, kArrangeFid = 21, kBookletFid = 23;
constexpr DWORD kTwoSidedFid = 26, kLayoutFid = 27, kRangeA = 28, kRangeB = 29, kBindingEdgeFid = 31;
constexpr DWORD kBindingSideFid = 32, kZoomFid = 34, kOutputPaperFid = 35, kPercentFid = 36, kFunction40 = 40;
constexpr DWORD kFunction70 = 70, kFunction82 = 82, kFunction100 = 100, kFunction102 = 102, kModeFid = 112;
constexpr DWORD kBindingFid = 117, kOptionFid = 132, kRangeSourceFid = 142, kSideFid = 150;
constexpr DWORD kOptionalFid = 166, kFitFid = 213, kFunction227 = 227, kFunction202 = 202, kFunction14 = 14;
constexpr DWORD kStapleFid = 463, kPunchFid = 473, kRangeSource474 = 474, kFunction459 = 459;
constexpr DWORD kSpecial821 = 821, kSpecial825 = 825, kSpecial1010 = 1010;
constexpr SHORT kOptionalAttribute = 89, kRoundAttribute = 152;
// Tested against capabilities_ in CorrectDuplexGroup: when two-sided printing is off, this bit
// makes the routine refresh the duplex dependents instead of putting the layout back to its
// default.
constexpr DWORD kCapLayoutBySide = 0x400;
// With this bit set and functions 213 and 23 both on 0, switching two-sided off leaves layout,
// function 28 and function 150 as they are.
constexpr DWORD kCapTwoSidedReset = 0x8000000;

// Elements 1 and 2 both count as two-sided; any other id takes the one-sided path of
// CorrectDuplexGroup.
bool IsTwoSidedOn(DWORD eid) { return eid == 1 || eid == 2; }

// Limits UpdateDuplexDependents to changes that bear on the duplex state, so that validating some
// other function does not trigger the refresh.
bool TouchesTwoSided(DWORD a) { return IsOneOf(a, {kTwoSidedFid, kLayoutFid, kBindingEdgeFid, kStapleFid, kPunchFid}); }

// Disabled is accepted as well as Selectable, so a paper that is currently greyed out still counts
// as one the output side knows.
bool IsSelectableOrDisabled(LONG state) { return state == NodeState::Selectable || state == NodeState::Disabled; }

} // namespace

// --- shared steps -------------------------------------------------------------------

HRESULT CUICoreDataValidater::PlainSet(DWORD functionId, DWORD eid)
{
    // The qualified call skips the validator's own override, which is what keeps a correction from
    // being validated in turn. The lock bypass stays 0 here, unlike in PinnedSet.
    return CUICore::SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
}

HRESULT CUICoreDataValidater::PinnedSet(DWORD functionId, DWORD eid)
{
    // Differs from PlainSet in passing 1 for dependency, front and lock bypass. The switch
    // routines use it because their target has to follow the source even where an ordinary set
    // would be held back.
    return CUICore::SetCurrentElement(functionId, eid, nullptr, 0, 1, 1, 1, nullptr, 0, 1);
}

HRESULT CUICoreDataValidater::RestoreDefault(DWORD functionId)
{
    // Only a loaded list function has a default element to select, so integer and string functions
    // are turned away here before anything changes.
    if (!loaded_ || !FindFunction(functionId) || GetFunctionType(functionId) != FunctionValueType::List)
        return kNotAvailable;
    if (!SelectDefaultElement(functionId))
        return E_FAIL;
    // Selecting the default goes round the normal setter, so the lock state has to be refreshed by
    // hand when the lock function itself was reset.
    if (functionId == EngineFid::Lock)
        RefreshLock();
    // Without a stamp binding there is nobody to tell, and the reset already counts as complete.
    if (!coreStamp_)
        return S_OK;
    DWORD fallback = 0;
    // The last argument asks for the default rather than the current element, so the stamp
    // receives the id that was just restored.
    if (CUICore::GetCurrentElementId(functionId, &fallback, 1) != S_OK)
        return E_FAIL;
    const Stamp::CStampDataValue value = Stamp::CStampDataValue::FromInt(static_cast<LONG>(fallback));
    // A refusal by the stamp gives E_FAIL although the engine already stands on the default.
    // CorrectOptionalElement relies on this result to decide whether to look for another element.
    return coreStamp_->OnFunctionChanged(value, functionId, 1) ? S_OK : E_FAIL;
}

bool CUICoreDataValidater::ReadEid(DWORD functionId, DWORD* eid)
{
    return CUICore::GetCurrentElementId(functionId, eid, 0) == S_OK;
}

// For values that are optional to a rule: an unreadable function behaves as if it stood on the
// fallback, and the routine carries on.
DWORD CUICoreDataValidater::EidOr(DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return ReadEid(functionId, &eid) ? eid : fallback;
}

// An unreadable function is never on, whatever id is asked for.
bool CUICoreDataValidater::IsOn(DWORD functionId, DWORD eid)
{
    DWORD current = 0;
    return ReadEid(functionId, &current) && current == eid;
}

bool CUICoreDataValidater::ReadIntValue(DWORD functionId, LONG* value)
{
    // The type is checked first, so the engine's integer getter is not called for a function of
    // another type.
    return GetFunctionType(functionId) == FunctionValueType::Integer &&
           CUICore::GetIntValue(functionId, value, nullptr, nullptr, 0) == S_OK;
}

DWORD CUICoreDataValidater::PriorityAnchor() const { return present111_ ? EngineFid::Preset : kModeFid; }

void CUICoreDataValidater::MoveAfterAnchor(DWORD functionId)
{
    if (priority_)
        priority_->MoveAfter(functionId, PriorityAnchor());
}

bool CUICoreDataValidater::IsExcludedByLogical(DWORD functionId, DWORD eid)
{
    // Only a result of exactly 1 excludes the element; any other outcome of the evaluation leaves
    // it allowed.
    return EvaluateLogical(CNodeDataAccessor::Element(functionId, eid)) == 1;
}

// If function 112 cannot be read, the switches stay in force, because IsOn then gives false.
bool CUICoreDataValidater::SwitchesSuspended() { return IsOn(kModeFid, 1); }

bool CUICoreDataValidater::SwitchActive(DWORD switchFid, HRESULT* idle)
{
    DWORD state = 0;
    // An unreadable switch and one that is merely off both give false; the caller tells them apart
    // by returning *idle, which is kNotAvailable here and S_OK below.
    if (!ReadEid(switchFid, &state)) {
        *idle = kNotAvailable;
        return false;
    }
    *idle = S_OK;
    return state == 1 && !SwitchesSuspended();
}

bool CUICoreDataValidater::MetBefore(DWORD x, DWORD y) const
{
    // Works on a copy of the order. With no priority list the copy stays empty and the answer is
    // false.
    std::vector<DWORD> order;
    if (priority_)
        priority_->GetOrder(&order);
    for (DWORD functionId : order) {
        // An id missing from the list is never met: with only x listed the result is true, with
        // only y or neither listed it is false.
        if (functionId == x)
            return true;
        if (functionId == y)
            return false;
    }
    return false;
}

void CUICoreDataValidater::ResolvePair(DWORD first, DWORD second)
{
    // The function nearer the front wins and the other goes to 0. If neither is listed MetBefore
    // gives false, so first is the one cleared; the order of the arguments therefore matters to
    // callers.
    if (MetBefore(first, second))
        PlainSet(second, 0);
    else
        PlainSet(first, 0);
}

// --- layout and paper -----------------------------------------------------------------

HRESULT CUICoreDataValidater::CorrectFunction21(DWORD)
{
    DWORD pages = 0;
    if (!ReadEid(kPagesFid, &pages))
        return kNotAvailable;
    // The arrangement is corrected only while function 20 is on 1; with any other element function
    // 21 is left alone.
    if (pages != 1)
        return S_OK;
    DWORD orientation = 0;
    DWORD arrange = 0;
    if (!ReadEid(kOrientationFid, &orientation) || !ReadEid(kArrangeFid, &arrange))
        return kNotAvailable;
    const bool portrait = IsPaperPortrait(0) == 1;
    // True when orientation 1 meets portrait paper, or another orientation meets paper that is not
    // portrait. Then 4 and 5 are both valid and a valid choice is kept; otherwise only 6 is. For
    // example, orientation 1 on portrait paper with arrangement 6 becomes 4, while 5 stays.
    if ((orientation == 1) == portrait) {
        if (arrange != 4 && arrange != 5)
            PlainSet(kArrangeFid, 4);
    } else if (arrange != 6) {
        PlainSet(kArrangeFid, 6);
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectDuplexGroup(DWORD a)
{
    DWORD twoSided = 0;
    DWORD layout = 0;
    DWORD edge = 0;
    if (!ReadEid(kTwoSidedFid, &twoSided) || !ReadEid(kLayoutFid, &layout) || !ReadEid(kBindingEdgeFid, &edge))
        return kNotAvailable;
    if (IsTwoSidedOn(twoSided)) {
        // With binding edge 1 the layout must agree with the page direction: element 2 is not
        // allowed for a portrait layout and is required otherwise. Other edges put no demand on
        // the layout.
        if (edge == 1) {
            if (IsPortraitLayout(0)) {
                if (layout == 2)
                    PlainSet(kLayoutFid, 0);
            } else if (layout != 2) {
                PlainSet(kLayoutFid, 2);
            }
        }
        if (TouchesTwoSided(a))
            UpdateDuplexDependents();
        return S_OK;
    }
    // From here on two-sided is off, so the settings that only matter for binding two sides are
    // cleared first, whatever the capability word says.
    CUICore::SetIntValue(kRangeB, 0, nullptr, 1);
    RestoreDefault(kBindingEdgeFid);
    RestoreDefault(kBindingSideFid);
    PlainSet(kBindingFid, 1);
    // Both are optional: a printer without function 213 or 23 is treated as having it on 0.
    const DWORD fit = EidOr(kFitFid, 0);
    const DWORD booklet = EidOr(kBookletFid, 0);
    // The full reset is skipped only if the capability bit is set and both functions are on 0.
    // With the bit set and function 23 on 1, for instance, layout, function 28 and function 150
    // are still reset.
    if (!(capabilities_ & kCapTwoSidedReset) || fit != 0 || booklet != 0) {
        if (capabilities_ & kCapLayoutBySide)
            UpdateDuplexDependents();
        else
            RestoreDefault(kLayoutFid);
        CUICore::SetIntValue(kRangeA, 0, nullptr, 1);
        RestoreDefault(kSideFid);
    } else if (TouchesTwoSided(a)) {
        UpdateDuplexDependents();
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectOutputPaperAndZoom(DWORD a)
{
    DWORD zoom = 0;
    DWORD document = 0;
    DWORD output = 0;
    if (!priority_ || !ReadEid(kZoomFid, &zoom) || !ReadEid(kDocumentPaperFid, &document) ||
        !ReadEid(kOutputPaperFid, &output))
        return kNotAvailable;
    // Asks whether the document paper's id is usable as an output paper. It goes through the
    // virtual GetElementState, so the validator's own state rules count, and it reads document by
    // reference at the moment of the call.
    auto documentFitsOutput = [&] {
        return IsSelectableOrDisabled(
            GetElementState(CNodeDataAccessor::Element(kOutputPaperFid, document), 0, nullptr));
    };
    // Zoom mode handed to ZoomStep at the end. Branches that change function 34 and do not return
    // must update it too, or the percentage would be worked out for the old mode.
    DWORD mode = zoom;

    // Equal papers need attention only if the shared one is a user paper, or function 132 has just
    // changed, and the logical rule now excludes it as output.
    if (document == output) {
        const bool candidate = output >= kFirstUserEid || a == kOptionFid;
        const bool listKeeps = secondListMode_ == 0 || IsOneOf(EidOr(kModeFid, 0), {0, 2});
        if (candidate && IsExcludedByLogical(kOutputPaperFid, output) && listKeeps) {
            RestoreDefault(kOutputPaperFid);
            // The default just selected has to be read back, since ZoomStep gets the element id
            // and would otherwise measure the excluded paper.
            ReadEid(kOutputPaperFid, &output);
            // Zoom 0 goes with matching papers, so the document paper is reset along with the
            // output. With another zoom the document paper is kept and scaled to the new output.
            if (zoom == 0) {
                RestoreDefault(kDocumentPaperFid);
                ReadEid(kDocumentPaperFid, &document);
            }
        }
    } else if (IsOn(kFitFid, 1)) {
        // Switching function 213 on makes the document paper follow the output paper. If something
        // else changed while it is on, the cases below either let the output follow the document
        // or switch 213 off.
        if (a == kFitFid) {
            PlainSet(kDocumentPaperFid, output);
            PlainSet(kZoomFid, 0);
            return S_OK;
        }
        if (zoom != 0) {
            PlainSet(kFitFid, 0);
        } else if (documentFitsOutput()) {
            PlainSet(kOutputPaperFid, document);
            return S_OK;
        } else {
            // The output side cannot take the document paper, so function 213 gives way and zoom 1
            // bridges the two sizes.
            PlainSet(kFitFid, 0);
            PlainSet(kZoomFid, 1);
            mode = 1;
        }
    } else if (zoom == 0) {
        // Zoom 0 with different papers is a conflict. If the user has just chosen zoom 0, the
        // papers must yield: the output follows the document where it can, else the document
        // follows the output.
        if (a == kZoomFid) {
            if (documentFitsOutput())
                PlainSet(kOutputPaperFid, document);
            else
                PlainSet(kDocumentPaperFid, output);
            return S_OK;
        }
        // An output paper the user has just picked must not be overwritten, so that case falls
        // through to zoom 1. Any other change lets the output follow the document if possible.
        if (a != kOutputPaperFid && documentFitsOutput()) {
            PlainSet(kOutputPaperFid, document);
            return S_OK;
        }
        PlainSet(kZoomFid, 1);
        // From here a scaling zoom is already set. The papers may differ, and only a user output
        // paper that the logical rule excludes after a paper change needs replacing.
        mode = 1;
    } else if (a == EngineFid::Paper && output >= kFirstUserEid && IsExcludedByLogical(kOutputPaperFid, output)) {
        if (documentFitsOutput() && !IsExcludedByLogical(kOutputPaperFid, document)) {
            PlainSet(kOutputPaperFid, document);
            PlainSet(kZoomFid, 0);
            return S_OK;
        }
        // The document paper cannot serve as output either, so both papers go back to their
        // defaults without scaling; mode 0 then makes ZoomStep do nothing.
        RestoreDefault(kOutputPaperFid);
        RestoreDefault(kDocumentPaperFid);
        PlainSet(kZoomFid, 0);
        ReadEid(kOutputPaperFid, &output);
        ReadEid(kDocumentPaperFid, &document);
        mode = 0;
    }
    return ZoomStep(mode, document, output);
}

// Zoom by percentage keeps its value inside the range; fit to page takes
// the smaller ratio of the printable sizes. `round` tells whether a bound
// changed the percentage.
HRESULT CUICoreDataValidater::ZoomStep(DWORD mode, DWORD documentEid, DWORD outputEid)
{
    // Mode 1 computes the percentage from the papers, mode 2 keeps the stored one and only bounds
    // it. Other modes have no percentage to maintain.
    if (mode != 1 && mode != 2)
        return S_OK;
    LONG percentage = 100;
    LONG minimum = 0;
    LONG maximum = 0;
    if (CUICore::GetIntValue(kPercentFid, &percentage, &minimum, &maximum, 0) != S_OK)
        return S_OK;
    if (mode == 1) {
        SIZE document{};
        SIZE output{};
        if (GetPrintableSize(kDocumentPaperFid, documentEid, &document) != S_OK ||
            GetPrintableSize(kOutputPaperFid, outputEid, &output) != S_OK)
            return S_OK;
        // Margins as large as the paper leave nothing to scale by.
        if (document.cx <= 0 || document.cy <= 0)
            return S_OK;
        // Adding half the divisor rounds to the nearest percent, and the 64-bit product keeps
        // large sizes from overflowing. A 3000 by 4000 document on 2000 by 3000 output gives 67 by
        // width and 75 by length, so 67 is used and both sides fit.
        const LONGLONG byWidth = (static_cast<LONGLONG>(output.cx) * 100 + document.cx / 2) / document.cx;
        const LONGLONG byLength = (static_cast<LONGLONG>(output.cy) * 100 + document.cy / 2) / document.cy;
        percentage = static_cast<LONG>(std::min(byWidth, byLength));
    }
    LONG bounded = std::min(percentage, maximum);
    // The minimum is applied last and so wins over the maximum. With a range of 25 to 400, a
    // computed 450 is stored as 400 and the attribute becomes 1; 67 is stored as it is with 0.
    bounded = std::max(bounded, minimum);
    SetAttributeBool(CNodeDataAccessor::Element(kPercentFid, 0), kRoundAttribute, bounded != percentage ? 1 : 0);
    CUICore::SetIntValue(kPercentFid, bounded, nullptr, 0);
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectFunctions100And102(DWORD)
{
    DWORD source = 0;
    if (!ReadEid(kFunction82, &source))
        return kNotAvailable;
    if (source == 2) {
        PlainSet(kFunction100, 2);
        PlainSet(kFunction102, 2);
        return S_OK;
    }
    DWORD other = 0;
    // The condition covers both tests: function 100 gets 1 if function 227 is unreadable or on 1,
    // and 3 otherwise. Function 102 keeps its element in this case.
    PlainSet(kFunction100, !ReadEid(kFunction227, &other) || other == 1 ? 1 : 3);
    return S_OK;
}

HRESULT CUICoreDataValidater::ResolveFunctions20And23(DWORD)
{
    DWORD pages = 0;
    DWORD booklet = 0;
    if (!priority_ || !ReadEid(kPagesFid, &pages) || !ReadEid(kBookletFid, &booklet))
        return kNotAvailable;
    // The two exclude each other only when both are in use. Function 23 is passed first, so it is
    // the one cleared if the priority list names neither.
    if (pages != 0 && booklet != 0)
        ResolvePair(kBookletFid, kPagesFid);
    return S_OK;
}

HRESULT CUICoreDataValidater::ResolveFunctions26And202(DWORD)
{
    DWORD twoSided = 0;
    DWORD other = 0;
    if (!priority_ || !ReadEid(kTwoSidedFid, &twoSided) || !ReadEid(kFunction202, &other))
        return kNotAvailable;
    // Same scheme as for functions 20 and 23: one of the two must be 0, and two-sided printing
    // gives way if neither is listed.
    if (twoSided != 0 && other != 0)
        ResolvePair(kTwoSidedFid, kFunction202);
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectFunction112Group(DWORD a)
{
    DWORD mode = 0;
    if (!priority_ || !ReadEid(kModeFid, &mode))
        return kNotAvailable;
    if (mode == 0)
        return S_OK;
    if (secondListMode_ == 0 && (a == kDocumentPaperFid || (a == kModeFid && mode == 1))) {
        DWORD document = 0;
        if (!ReadEid(kDocumentPaperFid, &document))
            return kNotAvailable;
        // An excluded document paper is replaced by the current output paper, or by the default if
        // that cannot be read. Zoom goes to 0 because the two papers are meant to match
        // afterwards.
        if (IsExcludedByLogical(kDocumentPaperFid, document)) {
            DWORD output = 0;
            if (ReadEid(kOutputPaperFid, &output))
                PlainSet(kDocumentPaperFid, output);
            else
                RestoreDefault(kDocumentPaperFid);
            PlainSet(kZoomFid, 0);
        }
        return S_OK;
    }
    // Past this line the changed function is 14 and function 112 is on 1, a pairing that requires
    // function 14 to have the value 1.
    if ((secondListMode_ == 0 && a == kModeFid) || a != kFunction14 || mode != 1)
        return S_OK;
    LONG value = 0;
    if (!ReadIntValue(kFunction14, &value))
        return kNotAvailable;
    if (value == 1)
        return S_OK;
    // The priority list decides the conflict: if 14 stands ahead of 112 its new value is kept and
    // 112 goes to 0, otherwise 14 is put back to 1.
    if (MetBefore(kFunction14, kModeFid))
        PlainSet(kModeFid, 0);
    else
        CUICore::SetIntValue(kFunction14, 1, nullptr, 0);
    return S_OK;
}

HRESULT CUICoreDataValidater::ClampByFunction142(DWORD a)
{
    DWORD source = 0;
    if (!ReadEid(kRangeSourceFid, &source))
        return kNotAvailable;
    // Element 0 means no limit, so the dependent values stay untouched.
    if (source == 0)
        return S_OK;
    LONG limit = 0;
    if (GetAttribute(CNodeDataAccessor::Element(kRangeSourceFid, source), EngineAttr::Value, &limit) != S_OK)
        return E_FAIL;
    if (limit == 0)
        return kNotAvailable;
    // Used for functions 28 and 29, which are held only to the upper bound. Values that are
    // unreadable or already within it are not written.
    auto lowerAbove = [&](DWORD functionId) {
        LONG value = 0;
        if (ReadIntValue(functionId, &value) && value > limit)
            CUICore::SetIntValue(functionId, limit, nullptr, 0);
    };
    // Holds a signed value between -limit and limit: with a limit of 30, -45 becomes -30, 45
    // becomes 30 and 12 is not written at all.
    auto clampBoth = [&](DWORD functionId) {
        LONG value = 0;
        if (!ReadIntValue(functionId, &value))
            return;
        const LONG bounded = value > limit ? limit : (value < -limit ? -limit : value);
        if (bounded != value)
            CUICore::SetIntValue(functionId, bounded, nullptr, 0);
    };
    if (a == kRangeA || a == kRangeB) {
        lowerAbove(a);
    } else if (a == kRangeSourceFid) {
        // When the limit itself changes, every value that depends on it has to be checked again,
        // not just one.
        lowerAbove(kRangeA);
        lowerAbove(kRangeB);
        for (DWORD functionId : {105u, 106u, 107u, 108u})
            clampBoth(functionId);
    } else {
        clampBoth(a);
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectOptionalElement(DWORD a)
{
    LONG gate = 0;
    DWORD current = 0;
    if (!ReadIntValue(kOptionalFid, &gate) || !ReadEid(a, &current))
        return kNotAvailable;
    LONG optional = 0;
    // An element without the attribute, or with 0 in it, is not optional and needs no check
    // against the list.
    if (GetAttribute(CNodeDataAccessor::Element(a, current), kOptionalAttribute, &optional) != S_OK || optional == 0)
        return S_OK;
    AccessorList list;
    // Takes the engine's own list rather than the validator's override. If the current element is
    // still in it, the choice stands.
    CUICore::GetElementList(a, &list, 0);
    for (const CNodeDataAccessor& element : list) {
        if (element.id2 == current)
            return S_OK;
    }
    if (RestoreDefault(a) == S_OK)
        return S_OK;
    // Reached only when the default could not be restored. The first selectable element in list
    // order is taken; if there is none, the setting stays as it is.
    for (const CNodeDataAccessor& element : list) {
        if (GetElementState(element, 0, nullptr) == NodeState::Selectable) {
            PlainSet(a, element.id2);
            break;
        }
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::ClampUserPaperSize(DWORD a)
{
    if (!IsUserPaperFunction(a))
        return S_OK;
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    // The range is read afresh for each check instead of being remembered. A failure gives E_FAIL,
    // not kNotAvailable, because a user paper function is expected to have both a value and a
    // range.
    if (!ReadIntValue(a, &value) || GetCurrentPaperSizeRange(a, &minimum, &maximum, 0) != S_OK)
        return E_FAIL;
    // Both tests use the value read at the start, so with an ordered range at most one of them
    // writes.
    if (value < minimum)
        CUICore::SetIntValue(a, minimum, nullptr, 0);
    if (maximum < value)
        CUICore::SetIntValue(a, maximum, nullptr, 0);
    return S_OK;
}

// --- switch functions ---------------------------------------------------------------------

// A switch on 1 pins the target to the source's element; the switch itself
// moves the target right after the anchor of the priority list.
HRESULT CUICoreDataValidater::ApplyPlainSwitch(DWORD a, DWORD switchFid, DWORD sourceFid, DWORD targetFid)
{
    HRESULT idle = S_OK;
    if (!SwitchActive(switchFid, &idle))
        return idle;
    DWORD source = 1;
    if (!ReadEid(sourceFid, &source))
        return kNotAvailable;
    // An unreadable target counts as 1, so a source on 1 causes no set while any other source is
    // still tried.
    const DWORD target = EidOr(targetFid, 1);
    if (source != target)
        PinnedSet(targetFid, source);
    // Functions 20 and 23 may not both be in use, so pinning function 20 also clears 23; otherwise
    // the pair rule could undo the pinned value.
    if (targetFid == kPagesFid)
        PinnedSet(kBookletFid, 0);
    // Only turning the switch itself changes the priority order. Later changes of source or target
    // pin the value again without reordering.
    if (a == switchFid)
        MoveAfterAnchor(targetFid);
    return S_OK;
}

// With 179 on 1 and 180 on 3, for example, function 6 is pinned to 3. Switches 181 and 183 work
// the same way with their own source and target.
HRESULT CUICoreDataValidater::ApplySwitch179(DWORD a) { return ApplyPlainSwitch(a, 179, 180, 6); }

HRESULT CUICoreDataValidater::ApplySwitch181(DWORD a) { return ApplyPlainSwitch(a, 181, 182, kTwoSidedFid); }

HRESULT CUICoreDataValidater::ApplySwitch183(DWORD a) { return ApplyPlainSwitch(a, 183, 184, kPagesFid); }

HRESULT CUICoreDataValidater::ApplySwitch187(DWORD a)
{
    HRESULT idle = S_OK;
    if (!SwitchActive(187, &idle))
        return idle;
    DWORD source = 0;
    if (!ReadEid(188, &source))
        return kNotAvailable;
    // Set without comparing first, so function 411 need not be readable for the attempt to be
    // made.
    PinnedSet(411, source);
    if (a == 187)
        MoveAfterAnchor(411);
    return S_OK;
}

HRESULT CUICoreDataValidater::ApplySwitch171(DWORD a)
{
    struct Pair {
        DWORD source;
        DWORD target;
    };
    static constexpr Pair kPairs[] = {{173, 124}, {174, 125}, {175, 126}, {176, 127}, {177, 128}, {178, 129}};
    HRESULT idle = S_OK;
    if (!SwitchActive(171, &idle))
        return idle;
    DWORD first = 0;
    // Function 172 has to be readable even if another pair is handled below; its value is not used
    // here.
    if (!ReadEid(172, &first))
        return kNotAvailable;
    // One pair is handled per call. A change of 175 or 126 copies 175 to 126, while the switch,
    // 172, 123 or an id outside the table falls back to copying 172 to 123.
    Pair pair{172, 123};
    for (const Pair& candidate : kPairs) {
        if (a == candidate.source || a == candidate.target)
            pair = candidate;
    }
    PinnedSet(pair.target, EidOr(pair.source, 0));
    if (a == 171)
        MoveAfterAnchor(123);
    return S_OK;
}

HRESULT CUICoreDataValidater::ApplySwitch185(DWORD a)
{
    DWORD state = 0;
    if (!ReadEid(185, &state))
        return kNotAvailable;
    // The switch is read directly instead of through SwitchActive because its off state has work
    // to do: function 40 returns to 0 if its element is no longer selectable.
    if (state != 1) {
        DWORD current = 0;
        if (ReadEid(kFunction40, &current) && current != 0 &&
            GetFunction40ElementState(kFunction40, current) != NodeState::Selectable)
            CUICore::SetCurrentElement(kFunction40, 0, nullptr, 0, 1, 0, 1, nullptr, 0, 0);
        return S_OK;
    }
    if (SwitchesSuspended())
        return S_OK;
    DWORD source = 0;
    if (!ReadEid(186, &source))
        return kNotAvailable;
    PinnedSet(kFunction40, source);
    // Function 70 on 1 brings a fixed set of companions with it, pinned so that they agree with
    // the element just given to function 40.
    if (IsOn(kFunction70, 1)) {
        PinnedSet(kSpecial821, 1);
        PinnedSet(kSpecial825, 0);
        PinnedSet(kStapleFid, 0);
        DWORD range = 0;
        if (ReadEid(kRangeSource474, &range) && range != 0)
            PinnedSet(kFunction459, 0);
        PinnedSet(kSpecial1010, 0);
    }
    if (a == 185) {
        // Each move lands right behind the anchor, so the one moved last ends up nearest: the
        // order becomes anchor, 40, 70.
        MoveAfterAnchor(kFunction70);
        MoveAfterAnchor(kFunction40);
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::ApplySwitch189(DWORD a)
{
    struct Group {
        DWORD switchFid, firstFid, secondFid, clearedFid, setFid;
    };
    static constexpr Group kFirst{189, 190, 191, 441, 443};
    static constexpr Group kSecond{400, 401, 402, 309, 311};
    DWORD state = 0;
    const Group* group = &kFirst;
    // The printer has one group or the other. The second is tried only if switch 189 cannot be
    // read, and everything below then uses that group's ids.
    if (!ReadEid(kFirst.switchFid, &state)) {
        group = &kSecond;
        if (!ReadEid(kSecond.switchFid, &state))
            return kNotAvailable;
    }
    if (state != 1 || SwitchesSuspended())
        return S_OK;
    DWORD choice = 0;
    // The second function is consulted only if the first is unreadable, not when the first is on
    // some other value. It clears one function but does not set the other.
    if (ReadEid(group->firstFid, &choice)) {
        if (choice == 1) {
            PinnedSet(group->clearedFid, 0);
            PinnedSet(group->setFid, 1);
        }
    } else if (ReadEid(group->secondFid, &choice)) {
        if (choice == 1)
            PinnedSet(group->clearedFid, 0);
    } else {
        return kNotAvailable;
    }
    if (a == group->switchFid) {
        // The set function is moved last and so stands ahead of the cleared one.
        MoveAfterAnchor(group->clearedFid);
        MoveAfterAnchor(group->setFid);
    }
    return S_OK;
}

// --- finishing ---------------------------------------------------------------------------

HRESULT CUICoreDataValidater::CorrectStapleFunction(DWORD, MessageList* messages)
{
    DWORD staple = 0;
    if (!ReadEid(kStapleFid, &staple))
        return kNotAvailable;
    if (staple == 0)
        return S_OK;
    // The staple choice may have become impossible through another setting. It is then dropped,
    // and the caller is told if it passed a message list.
    if (GetStapleElementState(staple) != NodeState::Selectable) {
        PlainSet(kStapleFid, 0);
        if (messages)
            messages->push_back(kMessageStapleReset);
    } else if (IsOneOf(staple, {3, 6, 7})) {
        UpdateDuplexDependents();
    }
    return S_OK;
}

HRESULT CUICoreDataValidater::CorrectPunchFunction(DWORD, MessageList* messages)
{
    DWORD punch = 0;
    if (!ReadEid(kPunchFid, &punch))
        return kNotAvailable;
    if (punch == 0)
        return S_OK;
    // Unlike stapling, any punch choice that is still selectable refreshes the duplex dependents;
    // one that is not goes back to 0.
    if (GetPunchElementState(punch) == NodeState::Selectable) {
        UpdateDuplexDependents();
        return S_OK;
    }
    PlainSet(kPunchFid, 0);
    if (messages)
        messages->push_back(kMessagePunchReset);
    return S_OK;
}

} // namespace UICore
