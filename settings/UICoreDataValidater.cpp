// The validator's replaced engine slots: initialisation with the presence
// flags and the capability word, the lock rule of the getters and setters,
// the narrowed ranges and defaults, the filtered paper list, the added state
// rules, and the element change followed by the function's corrections.
#include "settings/UICoreDataValidater.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "settings/EidSet.h"
#include "settings/EngineNodeUtil.h"

namespace UICore {

namespace {

constexpr DWORD kDocumentPaperFid = 9;
// The default of function 132 is not its own: it is the eid function 157 currently holds. The eid
// of function 112 decides which paper list function 9 returns.
constexpr DWORD kOptionFid = 132, kOptionDefaultFid = 157, kModeFid = 112;
constexpr DWORD kTwoSidedFid = 26, kLayoutFid = 27, kRangeA = 28, kRangeB = 29, kPagesFid = 20;
constexpr DWORD kOrientationFid = 16, kSideFid = 150, kBindingFid = 117;
constexpr DWORD kPercentRangeFid = 33, kFunction40 = 40, kStapleFid = 463, kPunchFid = 473;
constexpr DWORD kPrinterCapsCommon2 = 80;

// These three bits are tested in the word from PrinterCapabilities(); the fourth belongs to a
// separate word, read as the value of log item kPrinterCapsCommon2.
constexpr DWORD kCapSecondList = 0x8000;
constexpr DWORD kCapLayoutBySide = 0x400;
constexpr DWORD kCapTwoSidedReset = 0x8000000;
constexpr DWORD kCaps2FinishingChecks = 0x80000;

// These ids take their range from GetRangeFromFunction142. Getter and setter both test membership
// here, so the range reported and the range enforced cannot drift apart.
bool IsRangedBy142(DWORD functionId) { return IsOneOf(functionId, {28, 29, 105, 106, 107, 108}); }

// The maximum is tested last, so it wins if the bounds are crossed: Clamp(5, 10, 8) rises to 10
// and is then cut to 8.
LONG Clamp(LONG value, LONG minimum, LONG maximum)
{
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return value;
}

} // namespace

CUICoreDataValidater::~CUICoreDataValidater() = default;

// Runs before each initialisation, so that a load that fails leaves no presence flag or capability
// bit from an earlier one. Initialize also relies on these zeros where it fills a field only
// conditionally.
void CUICoreDataValidater::ClearAddedFields()
{
    present23_ = present202_ = present187_ = present185_ = present171_ = present189Or400_ = 0;
    present183_ = present181_ = present179_ = present142_ = present111_ = present166_ = 0;
    secondListMode_ = present463_ = present473_ = finishingChecks_ = capabilities_ = 0;
}

// The fields added here are zero while the base loads and are filled only after it returns S_OK,
// because they are derived from the loaded functions. Any other result is handed back with the
// fields still cleared.
HRESULT CUICoreDataValidater::Initialize(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles,
                                         const std::vector<DWORD>* functionIds, DWORD consoleUser, WCHAR region,
                                         DWORD openFlags)
{
    ClearAddedFields();
    const HRESULT result = CUICore::Initialize(printer, paths, userFiles, functionIds, consoleUser, region, openFlags);
    if (result != S_OK)
        return result;
    auto present = [this](DWORD functionId) -> DWORD { return HasFunction(functionId) ? 1 : 0; };
    present23_ = present(23);
    present202_ = present(202);
    present187_ = present(187);
    present185_ = present(185);
    present171_ = present(171);
    // One flag stands for two functions: either 189 or 400 is enough to enable the Switch189 rule.
    present189Or400_ = present(189) || present(400) ? 1 : 0;
    present183_ = present(183);
    present181_ = present(181);
    present179_ = present(179);
    present142_ = present(142);
    present111_ = present(EngineFid::Preset);
    present166_ = present(166);
    present463_ = present(kStapleFid);
    present473_ = present(kPunchFid);

    capabilities_ = PrinterCapabilities();
    secondListMode_ = (capabilities_ & kCapSecondList) ? 1 : 0;
    // If the attribute cannot be read, finishingChecks_ keeps the 0 from ClearAddedFields, and the
    // staple and punch rules stay off in both GetElementState and RunRules.
    LONG value = 0;
    if (GetAttribute(CNodeDataAccessor::LogItem(kPrinterCapsCommon2), EngineAttr::Value, &value) == S_OK)
        finishingChecks_ = (static_cast<DWORD>(value) & kCaps2FinishingChecks) ? 1 : 0;
    return result;
}

// A nonzero ignoreLock skips the lock query altogether. Callers react in two ways: getters still
// answer but drop the request for defaults, while setters return kNotAvailable and change nothing.
bool CUICoreDataValidater::LockRefuses(DWORD functionId, DWORD ignoreLock) const
{
    return !ignoreLock && IsFunctionLocked(functionId) == 1;
}

// --- element lists and states --------------------------------------------------

HRESULT CUICoreDataValidater::GetElementList(DWORD functionId, AccessorList* out, DWORD mode)
{
    constexpr DWORD kLogicalKeptMode = 3;
    // The mode is replaced only for function 9, only when the caller asked for mode 0, and only
    // when function 112 has a readable, nonzero eid. With secondListMode_ at 0, eid 1 or 2 gives
    // mode 3; with it at 1, eid 2 still gives mode 3 but eid 1 leaves mode 0.
    DWORD mode112 = 0;
    if (functionId == kDocumentPaperFid && mode == 0 && ReadEid(kModeFid, &mode112) && mode112 != 0 &&
        (secondListMode_ == 0 || mode112 == 2))
        mode = kLogicalKeptMode;
    return CUICore::GetElementList(functionId, out, mode);
}

LONG CUICoreDataValidater::GetElementState(const CNodeDataAccessor& accessor, DWORD ignoreHidden, DWORD* soft)
{
    // The base state comes first and the added rules look only at elements it found selectable.
    // They therefore cannot make an element selectable that the base has ruled out.
    const LONG state = CUICore::GetElementState(accessor, ignoreHidden, soft);
    if (state != NodeState::Selectable || accessor.kind != AccessorKind::Element)
        return state;
    // Function 40 is checked on any printer, unlike the staple and punch elements below, which
    // also need finishingChecks_.
    if (accessor.id1 == kFunction40)
        return GetFunction40ElementState(kFunction40, accessor.id2);
    if (finishingChecks_ && accessor.id1 == kStapleFid)
        return GetStapleElementState(accessor.id2);
    if (finishingChecks_ && accessor.id1 == kPunchFid)
        return GetPunchElementState(accessor.id2);
    return state;
}

// --- getters --------------------------------------------------------------------

HRESULT CUICoreDataValidater::GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength,
                                             DWORD defaults)
{
    // The overloads without ignoreLock pass 0, so a caller that does not mention the lock is bound
    // by it. The same holds for the other getter and setter pairs.
    return GetStringValue(functionId, buffer, capacity, maxLength, defaults, 0);
}

HRESULT CUICoreDataValidater::GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength,
                                             DWORD defaults, DWORD ignoreLock)
{
    if (LockRefuses(functionId, ignoreLock))
        defaults = 0;
    return CUICore::GetStringValue(functionId, buffer, capacity, maxLength, defaults);
}

HRESULT CUICoreDataValidater::GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum,
                                             DWORD defaults)
{
    return GetDoubleValue(functionId, value, minimum, maximum, defaults, 0);
}

HRESULT CUICoreDataValidater::GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum,
                                             DWORD defaults, DWORD ignoreLock)
{
    if (LockRefuses(functionId, ignoreLock))
        defaults = 0;
    return CUICore::GetDoubleValue(functionId, value, minimum, maximum, defaults);
}

HRESULT CUICoreDataValidater::GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults)
{
    return GetIntValue(functionId, value, minimum, maximum, defaults, 0);
}

// The answer is put together from two sources: the narrowed range and default helpers come first,
// and the base is asked only for what they did not fill. needRange and needValue track what is
// still open.
HRESULT CUICoreDataValidater::GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults,
                                          DWORD ignoreLock)
{
    if (!loaded_)
        return kNotAvailable;
    if (!value && !minimum && !maximum)
        return E_INVALIDARG;
    // Kept from before the lock test, because the user paper default below goes by what the caller
    // asked for, even on a locked function, whereas the other uses of defaults follow the lock.
    const DWORD askedDefaults = defaults;
    if (LockRefuses(functionId, ignoreLock))
        defaults = 0;

    // What the narrowed range or default fills is not asked of the engine.
    bool needRange = minimum || maximum;
    bool needValue = value != nullptr;
    HRESULT last = S_OK;
    LONG low = 0;
    LONG high = 0;
    // The helper call is evaluated as the argument, so low and high are already filled when the
    // body reads them. If it did not return S_OK, needRange stays set and the base supplies the
    // range instead.
    auto takeRange = [&](HRESULT result) {
        last = result;
        if (result != S_OK || !needRange)
            return;
        if (minimum)
            *minimum = low;
        if (maximum)
            *maximum = high;
        needRange = false;
    };

    if (IsUserPaperFunction(functionId)) {
        if (needRange)
            takeRange(GetCurrentPaperSizeRange(functionId, &low, &high, 0));
        LONG fallback = 0;
        // A failed lookup leaves needValue set, so the request goes on to the base with the
        // lock-adjusted defaults flag.
        if (askedDefaults && needValue && (last = GetUserPaperDefault(functionId, &fallback)) == S_OK) {
            *value = fallback;
            needValue = false;
        }
    } else if (IsRangedBy142(functionId)) {
        if (needRange)
            takeRange(GetRangeFromFunction142(functionId, &low, &high));
    } else if (functionId == kPercentRangeFid) {
        if (needRange)
            takeRange(GetRangeFromFunction474(functionId, &low, &high));
        LONG fallback = 0;
        // This test uses the lock-adjusted flag, so a locked function skips the default from
        // function 474 and continues to the base with defaults at 0.
        if (defaults && GetDefaultFromFunction474(functionId, &fallback) == S_OK) {
            if (value)
                *value = fallback;
            return S_OK;
        }
    }
    // Reached with nothing open only when a helper has delivered, so last is S_OK here. For
    // example, asking only for the minimum and maximum of function 28 ends here once function 142
    // gives a range.
    if (!needRange && !needValue)
        return last;
    // Outputs already filled are passed as null; otherwise the base would overwrite the narrowed
    // numbers with its own.
    return CUICore::GetIntValue(functionId, needValue ? value : nullptr, needRange ? minimum : nullptr,
                                needRange ? maximum : nullptr, defaults);
}

HRESULT CUICoreDataValidater::GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults)
{
    return GetCurrentElementId(functionId, eid, defaults, 0);
}

HRESULT CUICoreDataValidater::GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults, DWORD ignoreLock)
{
    if (LockRefuses(functionId, ignoreLock))
        defaults = 0;
    // The lock test above has to come first: on a locked function 132 defaults is already 0, so
    // the eid of function 157 is not substituted. The base also answers if function 157 has no
    // readable eid.
    DWORD optionDefault = 0;
    if (functionId == kOptionFid && defaults && eid && ReadEid(kOptionDefaultFid, &optionDefault)) {
        *eid = optionDefault;
        return S_OK;
    }
    return CUICore::GetCurrentElementId(functionId, eid, defaults);
}

// --- setters --------------------------------------------------------------------

HRESULT CUICoreDataValidater::SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages,
                                             DWORD restore)
{
    return SetStringValue(functionId, text, length, messages, restore, 0);
}

HRESULT CUICoreDataValidater::SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages,
                                             DWORD restore, DWORD ignoreLock)
{
    if (!loaded_ || LockRefuses(functionId, ignoreLock))
        return kNotAvailable;
    // Null text skips the length check and goes straight to the base.
    if (text) {
        // The length limits are read from element 0 of the function. Each limit applies only if
        // its attribute can be read, so a function with neither accepts any length here.
        const CNodeDataAccessor valueElement = CNodeDataAccessor::Element(functionId, 0);
        LONG bound = 0;
        // Both limits are shifted by one: with Min 4 and Max 8, lengths 5 to 9 pass while 4 and 10
        // are refused. The 64-bit sum keeps bound + 1 from overflowing and compares a large DWORD
        // length without it turning negative.
        if (GetAttribute(valueElement, NodeAttr::Min, &bound) == S_OK && static_cast<LONGLONG>(length) < bound + 1LL)
            return kNotAvailable;
        if (GetAttribute(valueElement, NodeAttr::Max, &bound) == S_OK && static_cast<LONGLONG>(length) > bound + 1LL)
            return kNotAvailable;
    }
    return CUICore::SetStringValue(functionId, text, length, messages, restore);
}

HRESULT CUICoreDataValidater::SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore)
{
    return SetDoubleValue(functionId, value, messages, restore, 0);
}

HRESULT CUICoreDataValidater::SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore,
                                             DWORD ignoreLock)
{
    if (!loaded_ || LockRefuses(functionId, ignoreLock))
        return kNotAvailable;
    return CUICore::SetDoubleValue(functionId, value, messages, restore);
}

HRESULT CUICoreDataValidater::SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore)
{
    return SetIntValue(functionId, value, messages, restore, 0);
}

// Out-of-range values are pulled to the nearest bound rather than refused, unlike string lengths.
// If a range helper fails, the value goes to the base unchanged.
HRESULT CUICoreDataValidater::SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore,
                                          DWORD ignoreLock)
{
    if (!loaded_ || LockRefuses(functionId, ignoreLock))
        return kNotAvailable;
    LONG low = 0;
    LONG high = 0;
    LONG fallback = 0;
    if (IsUserPaperFunction(functionId)) {
        if (restore) {
            // A default found here is written as an ordinary value, so restore is cleared; left
            // set, it would still ask the base for a restore. If no default is found, restore
            // stays set and the base handles it.
            if (GetUserPaperDefault(functionId, &fallback) == S_OK) {
                value = fallback;
                restore = 0;
            }
        } else if (GetCurrentPaperSizeRange(functionId, &low, &high, 0) == S_OK) {
            value = Clamp(value, low, high);
        }
    } else if (IsRangedBy142(functionId)) {
        // This group has no default helper of its own, so a restore goes to the base untouched and
        // unclamped.
        if (!restore && GetRangeFromFunction142(functionId, &low, &high) == S_OK)
            value = Clamp(value, low, high);
    } else if (functionId == kPercentRangeFid) {
        if (restore) {
            if (GetDefaultFromFunction474(functionId, &fallback) == S_OK) {
                value = fallback;
                restore = 0;
            }
        } else if (GetRangeFromFunction474(functionId, &low, &high) == S_OK) {
            value = Clamp(value, low, high);
        }
    }
    return CUICore::SetIntValue(functionId, value, messages, restore);
}

// Works in a fixed order: lock test, substitution of the default, the change itself, the two-sided
// follow-up, then validation. The follow-up precedes validation so that the rules see the reset
// layout and not the old one.
HRESULT CUICoreDataValidater::SetCurrentElement(DWORD functionId, DWORD eid, MessageList* messages, DWORD restore,
                                                DWORD dependency, DWORD front, DWORD resolve, DWORD* allApplied,
                                                DWORD ignoreLock, DWORD lockBypass)
{
    if (LockRefuses(functionId, ignoreLock))
        return kNotAvailable;
    DWORD optionDefault = 0;
    // As in GetCurrentElementId, restoring function 132 means choosing the eid of function 157. It
    // then counts as a plain choice, hence restore goes to 0.
    if (functionId == kOptionFid && restore && ReadEid(kOptionDefaultFid, &optionDefault)) {
        eid = optionDefault;
        restore = 0;
    }
    DWORD before = 0;
    // The old eid must be read before the base changes it. Without the capability bit, or if the
    // eid cannot be read, the dependents are left alone.
    const bool watchTwoSided = functionId == kTwoSidedFid && (capabilities_ & kCapTwoSidedReset) &&
                               ReadEid(kTwoSidedFid, &before);

    const HRESULT result = CUICore::SetCurrentElement(functionId, eid, messages, restore, dependency, front, resolve,
                                                      allApplied, 0, lockBypass);
    if (result != S_OK)
        return result;
    // The eid is read back instead of taken from the argument, since a restore may end on a
    // different element from the one passed in.
    DWORD after = 0;
    if (watchTwoSided && ReadEid(kTwoSidedFid, &after))
        SwitchTwoSidedDependents(before, after);

    if (!resolve) {
        // Settings the choice brought with it (a preset's) are applied as
        // they are, but for an element the installed options leave out.
        if (dependency == 1)
            CorrectBroughtOptionalElements(functionId);
        return S_OK;
    }
    // This stays the result when front is 1 but there is no priority list: the element has been
    // changed, yet no validation ran.
    HRESULT validated = kNotAvailable;
    if (front != 1) {
        validated = ValidateFunction(functionId, messages);
    } else if (priority_) {
        // The guard is built before the move and lives until this branch ends, so that the changed
        // order applies to this one validation.
        const PriorityOrderGuard restoreOrder(priority_.get());
        priority_->MoveToFront(functionId);
        validated = ValidateFunction(functionId, messages);
    }
    // Runs whatever the validation returned, and does not alter the result reported to the caller.
    CorrectBroughtOptionalElements(functionId);
    return validated;
}

// A choice that brings other settings with it (a preset, a recommendation)
// may bring an element that the installed options leave out of its list:
// every function kept to its listed elements takes one of them then, as it
// does when it is chosen itself.
void CUICoreDataValidater::CorrectBroughtOptionalElements(DWORD chosen)
{
    // Without function 166 there is nothing to correct by; RunRules gates the OptionalElement rule
    // on the same flag.
    if (!present166_)
        return;
    std::vector<DWORD> functions;
    GetFunctionIdList(&functions, 0, 0);
    for (DWORD functionId : functions) {
        if (functionId != chosen && (ValidatorRuleWord(functionId) & ValidatorRule::OptionalElement))
            CorrectOptionalElement(functionId);
    }
}

// Two-sided printing switched on or off: the ranged shifts go back to 0 and
// the layout functions start again from the page arrangement.
void CUICoreDataValidater::SwitchTwoSidedDependents(DWORD before, DWORD after)
{
    // These are codes for ComputeLayoutElement, not eids of function 26, although the numbers
    // overlap.
    constexpr DWORD kSwitchedOn = 2, kSwitchedOff = 1;
    // Eids 1 and 2 count as on and 0 as off. 0 to 1 is a switch on and 2 to 0 a switch off; 1 to 2
    // changes nothing here, and a move from or to any other eid, such as 3 to 1, is ignored.
    const bool wasOn = IsOneOf(before, {1, 2});
    const bool isOn = IsOneOf(after, {1, 2});
    if (wasOn == isOn || (!wasOn && before != 0) || (!isOn && after != 0))
        return;
    const DWORD change = isOn ? kSwitchedOn : kSwitchedOff;
    // The qualified call goes directly to the base, so neither this class's lock test nor the
    // clamping by function 142 applies to the 0.
    CUICore::SetIntValue(kRangeA, 0, nullptr, 0);
    CUICore::SetIntValue(kRangeB, 0, nullptr, 0);
    // Cleared before the new arrangement is worked out. On printers with kCapLayoutBySide it stays
    // 0, and functions 150 and 117 carry the layout instead.
    PlainSet(kLayoutFid, 0);
    const DWORD pages = EidOr(kPagesFid, 0);
    const DWORD orientation = EidOr(kOrientationFid, 0);
    if (capabilities_ & kCapLayoutBySide) {
        const bool turned = TurnsPage(pages);
        const bool portrait = IsPortraitLayout(0) != 0;
        // If the portrait and turned answers agree, v is 3, so function 150 gets 2 and function
        // 117 gets 3. If they differ, v is 2 and they get 1 and 2. The two must be set together to
        // stay one apart.
        const DWORD v = portrait == turned ? 3 : 2;
        PlainSet(kSideFid, v - 1);
        PlainSet(kBindingFid, v);
        return;
    }
    PlainSet(kSideFid, 1);
    PlainSet(kLayoutFid, ComputeLayoutElement(change, 0, pages, orientation, 0));
}

// Once the base has settled the prohibitions, the functions in the priority list are validated in
// that order. No messages are collected, and a failed correction neither stops the loop nor
// changes the S_OK result.
HRESULT CUICoreDataValidater::ResolveProhibitions()
{
    const HRESULT result = CUICore::ResolveProhibitions();
    if (result != S_OK)
        return result;
    // A local copy, so the loop does not depend on the priority object while corrections run.
    // Without a priority list it stays empty and nothing is validated.
    std::vector<DWORD> order;
    if (priority_)
        priority_->GetOrder(&order);
    for (DWORD functionId : order)
        ValidateFunction(functionId, nullptr);
    return S_OK;
}

// --- corrections ------------------------------------------------------------------

HRESULT CUICoreDataValidater::ValidateFunction(DWORD functionId, MessageList* messages)
{
    const DWORD word = ValidatorRuleWord(functionId);
    // The depth limit ends chains in which one function's correction leads to validating another
    // and back again. Reaching it counts as success, so the outer corrections carry on.
    if (word == 0 || validationDepth_ >= kMaxValidationDepth)
        return S_OK;
    ++validationDepth_;
    const HRESULT result = RunRules(functionId, word, messages);
    // Rule failures come back as return values, so the counter is lowered after them too; a missed
    // decrement would use up the depth limit for later calls.
    --validationDepth_;
    return result;
}

// The table order is the order of execution, so a later rule works on what earlier ones have set.
// Moving a row can change the outcome for functions whose word has several bits.
HRESULT CUICoreDataValidater::RunRules(DWORD functionId, DWORD word, MessageList* messages)
{
    using Routine = HRESULT (CUICoreDataValidater::*)(DWORD);
    struct Step {
        DWORD bit;
        // Presence flag the routine needs, or null.
        DWORD CUICoreDataValidater::*presence;
        Routine routine;
    };
    using namespace ValidatorRule;
    static constexpr Step kSteps[] = {
        {Function112Group, nullptr, &CUICoreDataValidater::CorrectFunction112Group},
        {Switch187, &CUICoreDataValidater::present187_, &CUICoreDataValidater::ApplySwitch187},
        {Switch185, &CUICoreDataValidater::present185_, &CUICoreDataValidater::ApplySwitch185},
        {Switch171, &CUICoreDataValidater::present171_, &CUICoreDataValidater::ApplySwitch171},
        {Switch189, &CUICoreDataValidater::present189Or400_, &CUICoreDataValidater::ApplySwitch189},
        {Switch183, &CUICoreDataValidater::present183_, &CUICoreDataValidater::ApplySwitch183},
        {Switch181, &CUICoreDataValidater::present181_, &CUICoreDataValidater::ApplySwitch181},
        {Switch179, &CUICoreDataValidater::present179_, &CUICoreDataValidater::ApplySwitch179},
        {Functions20And23, &CUICoreDataValidater::present23_, &CUICoreDataValidater::ResolveFunctions20And23},
        {Functions26And202, &CUICoreDataValidater::present202_, &CUICoreDataValidater::ResolveFunctions26And202},
        {Function21, nullptr, &CUICoreDataValidater::CorrectFunction21},
        {DuplexGroup, nullptr, &CUICoreDataValidater::CorrectDuplexGroup},
        {OutputPaperAndZoom, nullptr, &CUICoreDataValidater::CorrectOutputPaperAndZoom},
        {Function27, nullptr, &CUICoreDataValidater::RunCorrectFunction27},
        {Functions100And102, nullptr, &CUICoreDataValidater::CorrectFunctions100And102},
        {ClampBy142, &CUICoreDataValidater::present142_, &CUICoreDataValidater::ClampByFunction142},
        {OptionalElement, &CUICoreDataValidater::present166_, &CUICoreDataValidater::CorrectOptionalElement},
        {UserPaperSize, nullptr, &CUICoreDataValidater::ClampUserPaperSize},
    };
    for (const Step& step : kSteps) {
        // A rule runs only if its bit is in the function's word and, where a flag is named, that
        // flag is nonzero. A null presence means the bit alone decides.
        if (!(word & step.bit) || (step.presence && !(this->*step.presence)))
            continue;
        const HRESULT result = (this->*step.routine)(functionId);
        // Only negative results stop the run, leaving earlier corrections in place. Positive codes
        // such as S_FALSE let the next rule go on.
        if (result < 0)
            return result;
    }
    // Kept out of the table because these routines also take the message list and depend on
    // finishingChecks_ in addition to their presence flag. They run last, after the paper, duplex
    // and layout corrections.
    if ((word & Finishing) && finishingChecks_) {
        if (present463_) {
            const HRESULT result = CorrectStapleFunction(functionId, messages);
            if (result < 0)
                return result;
        }
        if (present473_) {
            const HRESULT result = CorrectPunchFunction(functionId, messages);
            if (result < 0)
                return result;
        }
    }
    return S_OK;
}

// Gives CorrectFunction27 the signature the table needs. It is skipped with kCapLayoutBySide,
// matching SwitchTwoSidedDependents, which leaves function 27 at 0 on such printers.
HRESULT CUICoreDataValidater::RunCorrectFunction27(DWORD)
{
    if (!(capabilities_ & kCapLayoutBySide))
        CorrectFunction27();
    return S_OK;
}

} // namespace UICore
