/*
 * Commits a paper size choice in one edit level, so that a refused message can take the change
 * back. OnSelChange and OnOK both end in CommitPage and split the work by role: role D waits for
 * OK, the other roles commit at selection.
 */
#include "ui/productline/PagePaperSizeCombo.h"

#include <vector>

#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr SHORT kAttrMid = 14;

// The flag says which kind of answer cancels the change. With RollBackOnNegative set, IDNO gives
// true and IDYES false; with neither bit set no answer rolls back.
bool AnswerRollsBack(DWORD flag, int answer)
{
    const bool negative = answer == IDCANCEL || answer == IDNO;
    const bool positive = answer == IDOK || answer == IDYES;
    return ((flag & ChangeMessageFlag::RollBackOnNegative) && negative) ||
           ((flag & ChangeMessageFlag::RollBackOnPositive) && positive);
}

} // namespace

int CPaperSizeComboPage::OnSelChange()
{
    if (GetRole() == Role::D)
        return 1;
    return CommitPage();
}

int CPaperSizeComboPage::OnOK()
{
    if (GetRole() != Role::D)
        return 1;
    if (IUIDataManager* data = GetDataManager())
        data->SetItemValue(SettingFid::ScalingMode, kScaleToOutputPaper, 0, nullptr, 0, 0, 0);
    return CommitPage();
}

int CPaperSizeComboPage::CommitPage()
{
    if (!IsValueChanged())
        return 0;
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!engine || !manager)
        return 0;
    // A negative level means none was opened, so the undo and end calls below are skipped for it.
    const int level = OpenFirstFreeEditLevel(*manager);
    const DWORD selected = GetElementID();
    DWORD recommended = 0;
    bool ended = false;
    int result = 0;
    const bool outputRole = GetRole() == Role::A || GetRole() == Role::C;
    // Roles A and C ask for no recommendation while a scaling mode is set; recommended then stays
    // 0 and the conditional messages are dropped below.
    if (!(data->GetItemValue(SettingFid::ScalingMode, 0) != 0 && outputRole)) {
        recommended = engine->GetRecommendedInputBin(GetFid(), selected);
        DWORD mid = 0;
        if (recommended != 0 &&
            engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), selected), kAttrMid, &mid) == S_OK) {
            DWORD flag = 0;
            const int answer = ReportChangeMessage(mid, &flag, nullptr, nullptr);
            if (AnswerRollsBack(flag, answer)) {
                // The undo comes before EndEditLevel, while the level is still open, and ended
                // keeps StoreValue from running.
                if (level >= 0)
                    manager->UndoEditLevel(level);
                ended = true;
                result = 1;
            }
            // The size's own message has just been shown, so clearing this makes skip drop the
            // conditional change messages as well.
            recommended = 0;
        }
    }
    if (!ended) {
        std::vector<DWORD> messages;
        const DWORD optionB = (GetFlag() & ControlFlag::StoreWithOptionBZero) ? 0 : 1;
        result = StoreValue(1, &messages, 0, optionB, 0) ? 1 : 0;
        const auto skip = [recommended](DWORD flag) { return (flag & kConditionalMessage) && recommended == 0; };
        ShowMessagesOfChange(*this, messages, skip, level, true);
    }
    if (level >= 0)
        manager->EndEditLevel(level);
    // Runs after a rollback too, so that the controls show the values now in force.
    if (GetDialog())
        GetDialog()->RefreshControls(nullptr);
    return result;
}

} // namespace UIProc
