/*
 * Adds, changes, deletes and saves user paper sizes in the settings engine's tree. A size is an
 * element of the paper size function and, where the model mirrors it, has a twin with the same id
 * in the output paper size function, so changes are made to both. Each size can carry a mask of
 * the paper sources it does not fit, worked out from its dimensions whenever these are set.
 * Adding, updating and deleting touch the tree alone, so StoreUserPaperSizes has to follow for the
 * change to last.
 */
#include "ui/pages/UserPaperSizeStore.h"

#include <set>
#include <string>

#include "datamgr/UIInfoCommon.h"
#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

using UICore::CNodeDataAccessor;
using UICore::CUICore;
using namespace UserPaper;

namespace {

constexpr DWORD kMaskWorkedOut = 0x40000000;
constexpr DWORD kMirrorShared = 0x800000;
constexpr DWORD kMirrorSharedUser = 0x4000000;
constexpr DWORD kUserMadeList = 1;
// The mask is a DWORD with one bit per source, so sources after the 32nd are not judged.
constexpr DWORD kMaskBits = 32;
constexpr DWORD kAdminModeEntry = 510;
constexpr DWORD kSaveUser = 0;
constexpr DWORD kSaveWithAdministrator = 1;

// Attributes a new size takes over from the custom size when it has them.
constexpr short kCopiedFromCustom[] = {
    Attr::Mid,
    Attr::SubMid,
    Attr::SubMid2,
    Attr::MsgCtrlFid,
    Attr::MsgCtrlCase,
    Attr::MsgCtrlIid,
    Attr::RecommendInputBin,
    Attr::Flag,
    Attr::MarginLeft,
    Attr::MarginTop,
    Attr::MarginRight,
    Attr::MarginBottom,
    Attr::MarginBottomEx,
    Attr::MarginTopEx,
    Attr::MarginLeftEx,
    Attr::MarginRightEx,
    Attr::ExpansionAutoExp,
    Attr::ExpansionRetSize,
    Attr::Logical,
};

bool ReadAttribute(CUICore& engine, const CNodeDataAccessor& node, short attribute, LONG* value)
{
    return engine.GetAttribute(node, attribute, value) == S_OK;
}

// Masks are written just for functions whose flags ask for them; the paper and the output paper
// function are tested separately.
bool HasMaskFlag(CUICore& engine, DWORD functionId)
{
    return (engine.GetFunctionFlags(functionId) & kMaskWorkedOut) != 0;
}

// Writes the mask as `logical` 9 with `logical_ctrlval`; a zero mask removes
// both when asked to.
bool ApplyMask(CUICore& engine, const CNodeDataAccessor& element, DWORD mask, bool removeWhenZero)
{
    // The keyword and its mask belong together, so failing to write either one counts as failure.
    if (mask != 0) {
        return engine.SetAttribute(element, Attr::Logical, kLogicalSourceMask) == S_OK &&
               engine.SetAttribute(element, Attr::LogicalCtrlVal, static_cast<LONG>(mask)) == S_OK;
    }
    // An updated size may now fit every source, and the mask of its former dimensions must then
    // go. When a size is added, the caller passes false and a zero mask changes nothing.
    if (removeWhenZero) {
        engine.RemoveAttribute(element, Attr::Logical);
        engine.RemoveAttribute(element, Attr::LogicalCtrlVal);
    }
    return true;
}

// Dimensions, kind, the custom size's attributes and the name of a new
// element.
bool FillElement(CUICore& engine, const CNodeDataAccessor& element, LONG width, LONG length, const WCHAR* name,
                 DWORD nameCapacity, DWORD kind)
{
    if (engine.SetAttribute(element, Attr::PaperWidth, width) != S_OK ||
        engine.SetAttribute(element, Attr::PaperLength, length) != S_OK)
        return false;
    // A user's size gets no lock attribute at all, rather than one set to 0.
    if (kind != kUserKind && engine.SetAttributeBool(element, Attr::AdminLock, 1) != S_OK)
        return false;
    const CNodeDataAccessor custom = CNodeDataAccessor::Element(kPaperFid, kCustomSizeEid);
    for (short attribute : kCopiedFromCustom) {
        LONG value = 0;
        // An attribute the custom size lacks is skipped, but one that is present and cannot be
        // written fails the whole element.
        if (ReadAttribute(engine, custom, attribute, &value) && engine.SetAttribute(element, attribute, value) != S_OK)
            return false;
    }
    // One place is kept for the terminator: a capacity of 64 or more reads at most 63 characters,
    // a capacity of 20 at most 19. Zero is handled apart because limit - 1 would wrap around to a
    // huge unsigned number.
    const DWORD limit = nameCapacity < kNameCapacity ? nameCapacity : kNameCapacity;
    const DWORD nameLength = limit == 0 ? 0 : static_cast<DWORD>(zq::WideLengthBounded(name, limit - 1));
    const DWORD maxLength = kNameCapacity;
    return engine.SetElementString(element, UICore::NodeKind::Name, name, nameLength, &maxLength) == S_OK;
}

bool AddTwin(CUICore& engine, DWORD id, LONG width, LONG length, const WCHAR* name, DWORD nameCapacity, DWORD kind,
             DWORD mask)
{
    CNodeDataAccessor twin;
    // The twin takes the id of the paper size, which lets update and delete reach both elements
    // with one id.
    if (engine.AddCustomElement(kOutputPaperFid, id, &twin) != S_OK)
        return false;
    if (!FillElement(engine, twin, width, length, name, nameCapacity, kind))
        return false;
    return !HasMaskFlag(engine, kOutputPaperFid) || ApplyMask(engine, twin, mask, false);
}

// Takes back what an unfinished add made, so that no half size is stored.
void RemoveAdded(CUICore& engine, DWORD id)
{
    // Each element is looked up first, because the add may have failed before the twin was made.
    if (engine.FindElementNode(kPaperFid, id))
        engine.DeleteElement(kPaperFid, id);
    if (engine.FindElementNode(kOutputPaperFid, id))
        engine.DeleteElement(kOutputPaperFid, id);
}

// Fills an element that already exists, then writes its mask, then makes the twin with the same
// mask. It returns 0 at the first failure and leaves the partial result for AddUserPaperSize to
// remove.
int AddFilled(CUICore& engine, DWORD id, LONG width, LONG length, const WCHAR* name, DWORD nameCapacity, DWORD kind)
{
    const CNodeDataAccessor element = CNodeDataAccessor::Element(kPaperFid, id);
    if (!FillElement(engine, element, width, length, name, nameCapacity, kind))
        return 0;
    const DWORD mask = HasMaskFlag(engine, kPaperFid) ? UserPaperSourceRangeMask(engine, width, length) : 0;
    if (!ApplyMask(engine, element, mask, false))
        return 0;
    if (IsOutputPaperMirrored(engine) && !AddTwin(engine, id, width, length, name, nameCapacity, kind, mask))
        return 0;
    return 1;
}

void UpdateDimensions(CUICore& engine, DWORD functionId, DWORD id, LONG width, LONG length, DWORD mask,
                      bool maskWorkedOut)
{
    const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, id);
    engine.SetAttribute(element, Attr::PaperWidth, width);
    engine.SetAttribute(element, Attr::PaperLength, length);
    if (maskWorkedOut && HasMaskFlag(engine, functionId))
        ApplyMask(engine, element, mask, true);
}

// The preset's entries of one function get the value.
void SetPresetValues(CUICore& engine, const UICore::AccessorList& entries, DWORD functionId, LONG value)
{
    for (const CNodeDataAccessor& entry : entries) {
        if (entry.id1 == functionId)
            engine.SetRecommendIntValue(entry, value);
    }
}

// Presets that recommended the size name the custom size with the size's
// dimensions instead.
void RewirePresets(CUICore& engine, DWORD id, LONG width, LONG length)
{
    UICore::AccessorList presets;
    if (engine.GetElementList(kPresetFid, &presets, kUserMadeList) != S_OK)
        return;
    for (const CNodeDataAccessor& preset : presets) {
        UICore::AccessorList entries;
        if (engine.GetRecommendEntryList(preset, &entries) != S_OK)
            continue;
        bool rewired = false;
        for (const CNodeDataAccessor& entry : entries) {
            // Both paper functions of a preset can name the size. The reset stands left of the ||
            // so that it runs for each matching entry; with the operands swapped, the first
            // success would skip the others.
            if ((entry.id1 == kPaperFid || entry.id1 == kOutputPaperFid) && entry.id2 == id)
                rewired = engine.ResetRecommendElement(entry, 0, 0) == S_OK || rewired;
        }
        // Presets that did not name the size keep their own dimensions.
        if (!rewired)
            continue;
        // The dimensions are written in both units, so that the preset gives the same size
        // whichever is displayed: a width of 2100 tenths of a millimetre also becomes 827
        // hundredths of an inch.
        SetPresetValues(engine, entries, kWidthMmFid, width);
        SetPresetValues(engine, entries, kWidthInchFid,
                        CUICore::TenthsMmToHundredthsInch(width, CUICore::InchRounding::Nearest));
        SetPresetValues(engine, entries, kLengthMmFid, length);
        SetPresetValues(engine, entries, kLengthInchFid,
                        CUICore::TenthsMmToHundredthsInch(length, CUICore::InchRounding::Nearest));
    }
}

bool IsAdministratorMode(IUIDataManager& data, DWORD adminValue)
{
    DWORD state = 0;
    data.GetUIInfo()->GetSubFunctionState(kAdminModeEntry, &state);
    // Administrator mode takes both a sub-function state other than 0 and 1 and a nonzero
    // adminValue.
    return state != 0 && state != 1 && adminValue != 0;
}

} // namespace

bool IsOutputPaperMirrored(CUICore& engine)
{
    if (!engine.HasFunction(kOutputPaperFid))
        return false;
    // Either flag alone is enough for mirroring.
    return (engine.GetFunctionFlags(kOutputPaperFid) & (kMirrorShared | kMirrorSharedUser)) != 0;
}

DWORD UserPaperSourceRangeMask(CUICore& engine, LONG width, LONG length)
{
    UICore::AccessorList sources;
    if (engine.GetElementList(kSourceFid, &sources, 0) != S_OK)
        return 0;
    DWORD mask = 0;
    for (std::size_t i = 0; i < sources.size() && i < kMaskBits; ++i) {
        LONG maxW = 0, minW = 0, maxH = 0, minH = 0;
        // A source lacking a limit is passed over but still uses up its bit, so bit positions keep
        // matching the list order.
        if (!ReadAttribute(engine, sources[i], Attr::MaxSizeW, &maxW) ||
            !ReadAttribute(engine, sources[i], Attr::MinSizeW, &minW) ||
            !ReadAttribute(engine, sources[i], Attr::MaxSizeH, &maxH) ||
            !ReadAttribute(engine, sources[i], Attr::MinSizeH, &minH))
            continue;
        // The limits themselves still fit. For a size of 2100 by 2970, a first source with a
        // maximum width of 2000 sets bit 0 and a third with a minimum length of 3000 sets bit 2;
        // if the second fits, the mask is 5.
        if (width < minW || width > maxW || length < minH || length > maxH)
            mask |= 1u << i;
    }
    return mask;
}

DWORD FindFreeUserPaperSizeId(CUICore* engine, DWORD kind)
{
    if (!engine)
        return 0;
    UICore::AccessorList listed;
    engine->GetElementList(kPaperFid, &listed, kUserMadeList);
    std::set<DWORD> used;
    for (const CNodeDataAccessor& element : listed)
        used.insert(element.id2);
    // Gaps are filled first: with 10000, 10001 and 10003 in use, a user's size gets 10002.
    DWORD id = kind == kAdminKind ? kFirstAdminEid : kFirstUserEid;
    while (used.count(id))
        ++id;
    return id;
}

int AddUserPaperSize(CUICore* engine, DWORD* id, LONG width, LONG length, const WCHAR* name, DWORD nameCapacity,
                     DWORD* kind)
{
    if (!engine || !id || !kind || !name)
        return 0;
    *id = FindFreeUserPaperSizeId(engine, *kind);
    if (*id < kFirstUserEid)
        return 0;
    // A user's size under an administrator's id would be locked for good.
    if (*kind == kUserKind && *id >= kFirstAdminEid)
        return 0;
    // Up to this point nothing has been added, so a failure needs no clean-up.
    if (engine->AddCustomElement(kPaperFid, *id, nullptr) != S_OK)
        return 0;
    if (*id >= kFirstAdminEid)
        *kind = kAdminKind;
    if (AddFilled(*engine, *id, width, length, name, nameCapacity, *kind))
        return 1;
    RemoveAdded(*engine, *id);
    return 0;
}

int UpdateUserPaperSize(CUICore* engine, DWORD id, LONG width, LONG length)
{
    if (!engine)
        return 0;
    const bool maskWorkedOut = HasMaskFlag(*engine, kPaperFid);
    // Worked out once from the new dimensions and shared with the twin.
    const DWORD mask = maskWorkedOut ? UserPaperSourceRangeMask(*engine, width, length) : 0;
    // Records that chose the size before it changed still choose it.
    engine->KeepEarlierPaperSize(CNodeDataAccessor::Element(kPaperFid, id));
    UpdateDimensions(*engine, kPaperFid, id, width, length, mask, maskWorkedOut);
    if (IsOutputPaperMirrored(*engine))
        UpdateDimensions(*engine, kOutputPaperFid, id, width, length, mask, maskWorkedOut);
    return 1;
}

int DeleteUserPaperSize(CUICore* engine, DWORD id)
{
    if (!engine)
        return 0;
    const CNodeDataAccessor element = CNodeDataAccessor::Element(kPaperFid, id);
    // The dimensions must be read and handed to the presets while the element still exists. One
    // that cannot be read counts as 0.
    LONG width = 0, length = 0;
    if (!ReadAttribute(*engine, element, Attr::PaperWidth, &width))
        width = 0;
    if (!ReadAttribute(*engine, element, Attr::PaperLength, &length))
        length = 0;
    RewirePresets(*engine, id, width, length);
    if (engine->DeleteElement(kPaperFid, id) != S_OK)
        return 0;
    if (IsOutputPaperMirrored(*engine) && engine->DeleteElement(kOutputPaperFid, id) != S_OK)
        return 0;
    return 1;
}

int StoreUserPaperSizes(IUIDataManager* data, CUICore* engine, DWORD adminValue, DWORD alsoPresets)
{
    if (!data || !engine || !data->GetUIInfo())
        return 0;
    // The mode applies to the paper sizes alone; presets are saved in user mode even for an
    // administrator.
    const DWORD mode = IsAdministratorMode(*data, adminValue) ? kSaveWithAdministrator : kSaveUser;
    if (engine->SaveUserData(kPaperFid, mode) != S_OK)
        return 0;
    // Presets are written only for the exact value 1, and only after the sizes were saved.
    if (alsoPresets == 1 && engine->SaveUserData(kPresetFid, kSaveUser) != S_OK)
        return 0;
    return 1;
}

} // namespace UIProc
