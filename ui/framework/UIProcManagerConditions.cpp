// The display conditions of style-template nodes, the length checks of the
// confidential-job texts and the size cases of the user-defined paper size.
#include <cstdint>
#include <limits>

#include "datamgr/MessageConditions.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

// The logical printer's restricted mode: capability bit 0x8000 while item 112 is 2.
constexpr DWORD kCapsRestrictedMode = 0x8000;
constexpr DWORD kRestrictedMode112 = 2;
// A control node tied to the restricting UI item 615.
constexpr DWORD kNodeTiedTo615 = 0x200;

constexpr DWORD kTextChars = 260;

// The user-defined paper size and its size-range function.
constexpr DWORD kSizeRangeFunction = 8;
constexpr DWORD kPaperFunction = 9;
constexpr DWORD kUserPaperEid = 256;
// Each of these elements owns one bit of the six-bit field at bits 26 to 31, so this count,
// kCaseShift and kCaseBits have to change together.
constexpr std::size_t kSizeRangeElements = 6;

namespace PaperAttr {
inline constexpr SHORT Flag = 27;
inline constexpr SHORT SkipProhibitCase = 120;
inline constexpr SHORT UserMaxWidth = 153, UserMinWidth = 154, UserMaxHeight = 155, UserMinHeight = 156;
inline constexpr SHORT SkipProhibitValue = 165;
inline constexpr SHORT BoxMaxWidth = 175, BoxMinWidth = 176, BoxMaxHeight = 177, BoxMinHeight = 178;
} // namespace PaperAttr

// Bits of skipprohibit_case.
constexpr unsigned kCaseShift = 26;
constexpr DWORD kCaseBits = 0xFC000000;
constexpr DWORD kCasesValid = 0x800;
constexpr DWORD kFitsSkipValue = 0x1000;
constexpr DWORD kFitsBox = 0x2000;

bool Read(UICore::CUICore& engine, const CNodeDataAccessor& node, SHORT id, LONG* value)
{
    return engine.GetAttribute(node, id, value) == S_OK;
}

// The fallback is returned whenever the read does not end in S_OK, whatever the failed call left
// in the local variable.
LONG ReadOr(UICore::CUICore& engine, const CNodeDataAccessor& node, SHORT id, LONG fallback)
{
    LONG value = fallback;
    return Read(engine, node, id, &value) ? value : fallback;
}

// The list of a control record is kept in the record; other nodes build it
// each time.
UIRes::USTConditionList* CachedList(UIRes::CUSTInfoBase* node, SHORT kind)
{
    auto* control = dynamic_cast<UIRes::CUSTControlInfo*>(node);
    if (!control)
        return nullptr;
    switch (kind) {
    case UIRes::USTKind::Hide: return &control->HideList();
    case UIRes::USTKind::Disable: return &control->DisableList();
    case UIRes::USTKind::DisableObj: return &control->DisableObjList();
    default: return nullptr;
    }
}

DWORD NodeFlag(UIRes::CUSTInfoBase* node)
{
    // Starting from 0 makes a node whose flag attribute is not delivered count as having no bits
    // set.
    DWORD flag = 0;
    node->GetAttribute(UIRes::USTAttr::Flag, &flag);
    return flag;
}

} // namespace

int CUIProcManagerCommon::ConditionsHold(UIRes::CUSTInfoBase* node, SHORT kind)
{
    if (!node || !dataManager_)
        return 0;
    UIRes::USTConditionList own;
    UIRes::USTConditionList* list = CachedList(node, kind);
    if (!list)
        list = &own;
    // A control's conditions are fetched only while its list is empty, so a filled list is reused.
    // The evaluation below still runs on every call and therefore follows the current settings.
    if (list->empty())
        node->GetConditionList(kind, list);
    return DataMgr::EvaluateMessageConditions(dataManager_, *list);
}

// Reads dataManager_ without testing it, so a caller must have done so, as the node queries below
// do. Without an engine the mode counts as off.
bool CUIProcManagerCommon::RestrictedMode()
{
    UICore::CUICore* engine = Engine();
    return engine && (engine->PrinterCapabilities() & kCapsRestrictedMode) &&
           dataManager_->GetItemValue(UIItem::Mode112, 0) == kRestrictedMode112;
}

int CUIProcManagerCommon::IsDisabledByCondition(UIRes::CUSTInfoBase* node)
{
    if (!node || !dataManager_)
        return 0;
    // The restricted mode decides first: a node carrying this flag is disabled without its
    // condition list being looked at. In the normal mode the flag has no effect and only the
    // conditions count.
    if (RestrictedMode() && (NodeFlag(node) & UIRes::USTFlag::RestrictedDisabled))
        return 1;
    return ConditionsHold(node, UIRes::USTKind::Disable) ? 1 : 0;
}

int CUIProcManagerCommon::IsHiddenByCondition(UIRes::CUSTInfoBase* node)
{
    if (!node || !dataManager_)
        return 0;
    if (RestrictedMode() && (NodeFlag(node) & UIRes::USTFlag::RestrictedHidden))
        return 1;
    return ConditionsHold(node, UIRes::USTKind::Hide) ? 1 : 0;
}

// The answer is the inverse of the condition: a list that holds disables the object. A missing
// node or data manager gives 1 here but 0 in the two queries above, which in each case means no
// restriction.
int CUIProcManagerCommon::IsObjectEnabled(UIRes::CUSTInfoBase* node)
{
    if (!node || !dataManager_)
        return 1;
    return ConditionsHold(node, UIRes::USTKind::DisableObj) ? 0 : 1;
}

int CUIProcManagerCommon::IsFlagged800(UIRes::CUSTInfoBase* node)
{
    return node && dataManager_ && RestrictedMode() && (NodeFlag(node) & UIRes::USTFlag::RestrictedUnselected) ? 1 : 0;
}

// A node tied to item 615 is unavailable while that item is active (shown).
int CUIProcManagerCommon::IsControlNodeAvailable(UIRes::CUSTInfoBase* node)
{
    if (!node || !dataManager_ || !(NodeFlag(node) & kNodeTiedTo615))
        return 1;
    DataMgr::CUIInfoCommon* info = dataManager_->GetUIInfo();
    DWORD state = 0;
    // Hidden is ruled out before disabled is tested, so an item whose flag hides it leaves the
    // node available even when it is also disabled. An unreadable or zero state restricts nothing
    // either.
    if (!info || !info->GetSubFunctionState(UIItem::RestrictedItem, &state) || state == 0 ||
        state == DataMgr::SubFunctionState::Hidden || IsFunctionHiddenByFlag(UIItem::RestrictedItem))
        return 1;
    // A disabled item still blocks the node, because it is shown; only hiding it releases the
    // node.
    if (state == DataMgr::SubFunctionState::Disabled || state == DataMgr::SubFunctionState::ShownAndEnabled ||
        IsFunctionDisabledByFlag(UIItem::RestrictedItem))
        return 0;
    return 1;
}

// ---- Confidential-job texts ----

int CUIProcManagerCommon::IsTextLengthValid(DWORD functionId, LPCWSTR text)
{
    UICore::CUICore* engine = Engine();
    std::u16string value;
    if (text) {
        value = text;
    } else if (engine) {
        WCHAR buffer[kTextChars] = {};
        engine->GetStringValue(functionId, buffer, kTextChars, nullptr, 0);
        value = buffer;
    }
    DWORD minimum = 0;
    DWORD maximum = 0;
    // Without a known range any length passes. With one, both ends are inclusive, and an empty
    // text fails as soon as the minimum is above 0.
    if (!GetStringLengthRange(functionId, 0, &minimum, &maximum))
        return 1;
    return value.size() >= minimum && value.size() <= maximum ? 1 : 0;
}

int CUIProcManagerCommon::IsPasswordLengthValid(LPCWSTR text)
{
    if (!dataManager_)
        return 1;
    const DWORD confidential = dataManager_->GetItemValue(UIItem::ConfidentialSwitch, 0);
    const bool applies = dataManager_->GetItemValue(UIItem::LoginModeZero, 0) != 0 || confidential != 0;
    // The exception outranks both switches: with item 850 at 1 and item 855 at 0 the password
    // passes unchecked even if item 443 is set. With item 850 at 2 and item 855 at 0 the length is
    // checked.
    const bool excepted = confidential == 1 && dataManager_->GetItemValue(UIItem::ConfidentialPasswordGate, 0) == 0;
    return applies && !excepted ? IsTextLengthValid(UIItem::Password, text) : 1;
}

int CUIProcManagerCommon::IsUserNameLengthValid(LPCWSTR text, DWORD loginMode)
{
    if (!dataManager_)
        return 1;
    // The tests run in order and the first match picks the function whose range applies, so item
    // 192 matters only when the login item is not 1. Each test wants exactly 1; other non-zero
    // values do not trigger a check.
    const DWORD loginItem = loginMode ? UIItem::LoginModeOne : UIItem::LoginModeZero;
    if (dataManager_->GetItemValue(loginItem, 0) == 1)
        return IsTextLengthValid(UIItem::UserName, text);
    if (dataManager_->GetItemValue(UIItem::UserNameSwitch, 0) == 1)
        return IsTextLengthValid(UIItem::LoginUserName, text);
    if (dataManager_->GetItemValue(UIItem::ConfidentialSwitch, 0) == 1)
        return IsTextLengthValid(UIItem::UserName, text);
    return 1;
}

int CUIProcManagerCommon::IsJobNameLengthValid(LPCWSTR text, DWORD mode)
{
    if (!dataManager_)
        return 1;
    const DWORD loginItem = mode ? UIItem::LoginModeOne : UIItem::LoginModeZero;
    // Here any non-zero login item is enough. Item 850 counts only for mode 1 exactly, although
    // every non-zero mode reads item 441.
    const bool applies = dataManager_->GetItemValue(loginItem, 0) != 0 ||
                         (mode == 1 && dataManager_->GetItemValue(UIItem::ConfidentialSwitch, 0) != 0);
    return applies ? IsTextLengthValid(UIItem::JobName, text) : 1;
}

// ---- User-defined paper size ----

void CUIProcManagerCommon::UpdateUserPaperSizeCases(const CNodeDataAccessor& accessor, LONG width, LONG length)
{
    UICore::CUICore* engine = Engine();
    UICore::AccessorList elements;
    if (!engine || engine->GetElementList(kSizeRangeFunction, &elements, 0) != S_OK)
        return;
    DWORD bits = 0;
    // A seventh element would have its bit shifted out of the 32-bit value. An element lacking one
    // of its four limits is skipped but keeps its position, so the bits of later elements do not
    // move.
    for (std::size_t i = 0; i < elements.size() && i < kSizeRangeElements; ++i) {
        LONG minW = 0, maxW = 0, minH = 0, maxH = 0;
        const CNodeDataAccessor& element = elements[i];
        if (!Read(*engine, element, PaperAttr::UserMinWidth, &minW) ||
            !Read(*engine, element, PaperAttr::UserMaxWidth, &maxW) ||
            !Read(*engine, element, PaperAttr::UserMinHeight, &minH) ||
            !Read(*engine, element, PaperAttr::UserMaxHeight, &maxH))
            continue;
        const bool inRange = minW <= width && width <= maxW && minH <= length && length <= maxH;
        const bool marked = (ReadOr(*engine, element, PaperAttr::Flag, 0) & 1) != 0;
        // The bit records a disagreement: the size lies in the range but the element is unmarked,
        // or it lies outside and the element is marked.
        if (inRange != marked)
            bits |= 1u << i;
    }
    if (bits == 0)
        return;
    const auto old = static_cast<DWORD>(ReadOr(*engine, accessor, PaperAttr::SkipProhibitCase, 0));
    // The old case bits are replaced and the lower bits kept, among them the two flags written by
    // UpdateUserPaperSizeBoxFlags. For example, disagreements at elements 0 and 2 give bits 5,
    // which becomes 0x14000000, or 0x14000800 with kCasesValid.
    const DWORD value = (bits << kCaseShift) | kCasesValid | (old & ~kCaseBits);
    engine->SetAttribute(accessor, PaperAttr::SkipProhibitCase, static_cast<LONG>(value));
}

void CUIProcManagerCommon::UpdateUserPaperSizeBoxFlags(const CNodeDataAccessor& accessor, LONG width, LONG length)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return;
    // The limits come from the user-defined paper element, while the flags are read from and
    // written to the accessor passed in, which may be another element.
    const CNodeDataAccessor reference = accessor.id2 == kUserPaperEid
                                            ? accessor
                                            : CNodeDataAccessor::Element(kPaperFunction, kUserPaperEid);
    auto value = static_cast<DWORD>(ReadOr(*engine, accessor, PaperAttr::SkipProhibitCase, 0));
    LONG skip = 0;
    // A missing limit means the length does not fit, unlike the box below, where a missing minimum
    // is 0 and a missing maximum leaves that side open.
    const bool fitsSkip = Read(*engine, reference, PaperAttr::SkipProhibitValue, &skip) && skip >= length;
    constexpr LONG kNoMaximum = std::numeric_limits<std::int32_t>::max();
    const bool fitsBox = ReadOr(*engine, reference, PaperAttr::BoxMinWidth, 0) <= width &&
                         width <= ReadOr(*engine, reference, PaperAttr::BoxMaxWidth, kNoMaximum) &&
                         ReadOr(*engine, reference, PaperAttr::BoxMinHeight, 0) <= length &&
                         length <= ReadOr(*engine, reference, PaperAttr::BoxMaxHeight, kNoMaximum);
    // Each flag is cleared as well as set, so a result from an earlier size does not linger.
    // Starting from 0x14000800, a size that passes both tests gives 0x14003800, with the case bits
    // untouched.
    value = fitsSkip ? (value | kFitsSkipValue) : (value & ~kFitsSkipValue);
    value = fitsBox ? (value | kFitsBox) : (value & ~kFitsBox);
    engine->SetAttribute(accessor, PaperAttr::SkipProhibitCase, static_cast<LONG>(value));
}

} // namespace UIProc
