// Attribute ids, node builders and current-value readers shared by the
// engine's recommendation, preset, user-data and converter-query operations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "settings/CoreItemInfo.h"
#include "settings/CorePriority.h"

namespace UICore {

// Attributes these operations read or write, beside those of NodeAttr.
namespace EngineAttr {
constexpr SHORT Value = 21, MaxLength = 29, DataRscid = 35, SetDefault = 39;
constexpr SHORT PaperLength = 40, PaperWidth = 41;
constexpr SHORT MarginLeft = 48, MarginTop = 49, MarginRight = 50, MarginBottom = 51;
constexpr SHORT ShortcutPreset = 56, PresetExclusion = 57, MarginBottomEx = 60, MarginTopEx = 61;
constexpr SHORT SetCurrent = 67, ForceLockFid = 79, MarginLeftEx = 87, MarginRightEx = 88;
constexpr SHORT DefMarginNormal = 91, DefMarginExp1 = 92, DefMarginExp2 = 93, AdminLock = 94;
constexpr SHORT SetGroupMainEid = 122, GroupId = 123, DefMarginPcl = 129;
constexpr SHORT MarginEx2Left = 138, MarginEx2Top = 139, MarginEx2Right = 140, MarginEx2Bottom = 141;
constexpr SHORT Iid = 12, Show = 16, Enable = 17, SubEid = 64, ListOrder = 66, Optional = 89, OptCtrlFid = 90;
constexpr SHORT IsotopeEid = 115, ListOrderProhibitFid = 144, ListOrderProhibitCase = 145;
} // namespace EngineAttr

// Element 256 of a paper function is the user-defined size.
constexpr DWORD kUserDefinedPaperEid = 256;
// User-made element ids from here on are locked by the administrator.
constexpr DWORD kFirstAdminEid = 20000;

// A node made at run time (kind 43 "E" for elements and entries, kind 10
// "R" for recommendations), content type 0.
std::unique_ptr<CCoreItemInfo> NewRunTimeNode(SHORT kind, const WCHAR* name);

// True when the attribute is present; its value in *value.
bool ReadAttr(const CCoreBaseInfo& node, SHORT attributeId, LONG* value);
// The same for a node that may be null (false then); the value goes into
// *value only when one is given.
bool HasAttribute(const CCoreBaseInfo* node, SHORT attributeId, LONG* value = nullptr);
// The attribute's value, or the fallback when it is missing.
LONG AttrOr(const CCoreBaseInfo& node, SHORT attributeId, LONG fallback);
// Turns every bare line feed into carriage return and line feed in place,
// keeping at most capacity - 1 characters. -1 for a null or empty text or a
// zero capacity (nothing changed), else 1.
int NormalizeLineBreaks(WCHAR* buffer, DWORD capacity);
// The text cut to maxChars characters with its bare line feeds made CR LF,
// keeping at most maxChars characters in all.
std::u16string NormalizedText(const std::u16string& text, DWORD maxChars);
// The same for the text of the node's `String` child; empty without one.
std::u16string NormalizedStringChild(const CCoreBaseInfo& node, DWORD maxChars);

// True when both nodes are present and carry the same `group_id`.
bool SameGroup(const CCoreBaseInfo* a, const CCoreBaseInfo* b);

// True when two nodes of user data hold the same: kind, name, content,
// attributes and children alike.
bool SameNodeContent(const CCoreBaseInfo& a, const CCoreBaseInfo& b);

// Restores the priority order that a set operation changed for its length
// (a null priority list is left alone).
class PriorityOrderGuard {
public:
    explicit PriorityOrderGuard(CCorePriority* priority) : priority_(priority)
    {
        if (priority_)
            priority_->GetOrder(&saved_);
    }
    ~PriorityOrderGuard()
    {
        if (priority_)
            priority_->SetOrder(saved_);
    }
    PriorityOrderGuard(const PriorityOrderGuard&) = delete;
    PriorityOrderGuard& operator=(const PriorityOrderGuard&) = delete;

private:
    CCorePriority* priority_;
    std::vector<DWORD> saved_;
};

} // namespace UICore
