/*
 * Reacts to a new media type by looking up the paper source that goes with it and deciding which
 * messages the user sees. The ink version sets the source itself and then leaves the store to
 * CCombo. The V2 version replaces that path completely: it compares media groups, stores inside an
 * edit level, shows the collected messages and refreshes the dialog.
 */
#include "ui/pages/PaperTypeCombo.h"

#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kMediaFid = 1;
constexpr SHORT kAttrFlag = 27;
constexpr SHORT kAttrRecommendInputBin = 83;
constexpr SHORT kAttrGroupId = 123;
constexpr DWORD kRecommendsBin = 0x40;

} // namespace

// The source is set before the base class stores the media. The attribute is a bit field: 0x41 &
// 0x40 is nonzero, so that media recommends a source, while 0x01 does not. Conditional messages
// are switched on first and off again only when the recommended source is already set; a bin of 0
// leaves the source alone.
int CPaperTypeComboInk::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !GetUIProcManager() || !IsValueChanged())
        return 0;
    const CNodeDataAccessor media = CNodeDataAccessor::Element(GetFid(), GetElementID());
    DWORD flag = 0;
    if (engine->GetAttribute(media, kAttrFlag, &flag) == S_OK && (flag & kRecommendsBin)) {
        DWORD bin = 0;
        engine->GetAttribute(media, kAttrRecommendInputBin, &bin);
        SetConditionalMessages(1);
        if (bin != 0) {
            if (data->GetItemValue(SettingFid::PaperSource, 0) == bin)
                SetConditionalMessages(0);
            else
                data->SetItemValue(SettingFid::PaperSource, bin, 0, nullptr, 0, 0, 0);
        }
    }
    return CCombo::OnSelChange();
}

// If either group cannot be read, the media count as different groups, so OnSelChange asks for a
// recommendation.
bool CPaperTypeComboV2::SameGroupAsCurrent(DWORD selected)
{
    UICore::CUICore* engine = GetDataManager()->GetUICore();
    DWORD current = 0;
    DWORD chosen = 0;
    if (engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), CurrentValue()), kAttrGroupId, &current) != S_OK ||
        engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), selected), kAttrGroupId, &chosen) != S_OK)
        return false;
    return IsSameMediaGroup(current, chosen);
}

int CPaperTypeComboV2::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !manager || !GetDialog() || !IsValueChanged())
        return 0;
    const DWORD selected = GetElementID();
    // Has to be compared before StoreValue, while CurrentValue can still give the old media.
    sameGroup_ = SameGroupAsCurrent(selected) ? 1 : 0;
    const int level = OpenFirstFreeEditLevel(*manager);
    const DWORD recommended = sameGroup_ ? 0 : engine->GetRecommendedInputBin(kMediaFid, selected);
    std::vector<DWORD> messages;
    const DWORD optionB = (GetFlag() & ControlFlag::StoreWithOptionBZero) ? 0 : 1;
    const int stored = StoreValue(1, &messages, 0, optionB, 0);
    // With the same group, or no recommended source, recommended is 0 and messages carrying the
    // conditional flag are dropped; the others are still shown.
    const auto skip = [recommended](DWORD flag) { return (flag & kConditionalMessage) && recommended == 0; };
    ShowMessagesOfChange(*this, messages, skip, level, true);
    // A negative level means none was opened, so there is none to end. The level stays open until
    // the messages are answered.
    if (level >= 0)
        manager->EndEditLevel(level);
    GetDialog()->RefreshControls(nullptr);
    return stored;
}

} // namespace UIProc
