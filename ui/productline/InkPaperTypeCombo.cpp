/*
 * Handles a change of media type that may bring a recommended paper source or paper size with it.
 * The change handler opens an edit level, works out the recommendation, stores the new media and
 * then shows the messages that the store collected. An answer can roll the change back or put the
 * recommendation into force. The edit level is closed and the dialog refreshed after the messages,
 * whatever the answers were.
 */
#include "ui/productline/InkPaperTypeCombo.h"

#include <algorithm>

#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kRecommendInputBin = 83;
constexpr SHORT kRecommendPaperSize = 147;
constexpr SHORT kMessageCase = 125;
constexpr SHORT kLogicalAttribute = 24;
constexpr DWORD kRecommendsSource = 0x800;
constexpr DWORD kRecommendsSize = 0x8000;
constexpr DWORD kKeptLogical = 9;
constexpr DWORD kFirstUserElement = 10000;
constexpr DWORD kCustomSize = 256;
constexpr DWORD kInsertsName = 0x1000;
constexpr DWORD kOffersRecommendation = 0x80;
constexpr DWORD kMaskBits = 32;

bool IsSizeFunction(DWORD functionId)
{
    return functionId == SettingFid::PaperSize || functionId == SettingFid::OutputPaperSize;
}

bool IsNegative(int answer) { return answer == IDCANCEL || answer == IDNO; }
bool IsPositive(int answer) { return answer == IDOK || answer == IDYES; }

} // namespace

// Decides whether the recommendation is worth a message. It must name an element other than the
// current one, and the media's case mask, if there is one, must have the bit for the current
// element's position in its list.
bool CPaperTypeComboRecommendInputBinAndPaperSize::Differs(const Recommendation& recommendation, DWORD selected)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    // User-defined sizes have ids from 10000 up and are all treated as element 256, so an id of
    // 10003 is compared and looked up as 256.
    DWORD current = data->GetItemValue(recommendation.functionId, 0);
    if (IsSizeFunction(recommendation.functionId) && current >= kFirstUserElement)
        current = kCustomSize;
    if (recommendation.eid == 0 || recommendation.eid == current)
        return false;
    // Without a case mask, every difference counts.
    DWORD cases = 0;
    if (engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), selected), kMessageCase, &cases) != S_OK)
        return true;
    UICore::AccessorList elements;
    engine->GetElementList(recommendation.functionId, &elements, 0);
    if (IsSizeFunction(recommendation.functionId)) {
        // Elements for which the engine's logical evaluation gives 1 are dropped unless attribute
        // 24 is 9. This must come before the position is taken, because each removal shifts the
        // elements behind it and so changes which mask bit they use.
        std::erase_if(elements, [&](const CNodeDataAccessor& element) {
            DWORD logical = 0;
            const bool hasLogical = engine->GetAttribute(element, kLogicalAttribute, &logical) == S_OK;
            return engine->EvaluateLogical(element) == 1 && !(hasLogical && logical == kKeptLogical);
        });
    }
    const auto at = std::find_if(elements.begin(), elements.end(),
                                 [current](const CNodeDataAccessor& element) { return element.id2 == current; });
    // A current element that is not in the list has no position and so no case, and no difference
    // is reported.
    if (at == elements.end())
        return false;
    const auto position = static_cast<DWORD>(at - elements.begin());
    // The fourth element has position 3 and tests mask bit 0x8. Positions from 32 up are refused
    // first, since such a shift would be undefined.
    return position < kMaskBits && (cases & (1u << position)) != 0;
}

CPaperTypeComboRecommendInputBinAndPaperSize::Recommendation CPaperTypeComboRecommendInputBinAndPaperSize::Recommend(
    DWORD selected)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    const CNodeDataAccessor media = CNodeDataAccessor::Element(GetFid(), selected);
    Recommendation recommendation;
    DWORD flag = 0;
    engine->GetAttribute(media, kFlagAttribute, &flag);
    // Only one recommendation is made: the source wins when both flags are set, and the size is
    // then not looked at.
    if (flag & kRecommendsSource) {
        recommendation.functionId = SettingFid::PaperSource;
        engine->GetAttribute(media, kRecommendInputBin, &recommendation.eid);
    } else if (flag & kRecommendsSize) {
        // While scaling is on, the recommendation is for the output size and not the page size.
        recommendation.functionId = IsScaling(*this) ? SettingFid::OutputPaperSize : SettingFid::PaperSize;
        engine->GetAttribute(media, kRecommendPaperSize, &recommendation.eid);
    } else {
        return recommendation;
    }
    recommendation.differs = Differs(recommendation, selected);
    if (IUIResource* resources = data->GetUIResource())
        resources->GetElementName(recommendation.functionId, recommendation.eid, recommendation.name);
    return recommendation;
}

bool CPaperTypeComboRecommendInputBinAndPaperSize::ShowMessages(const std::vector<DWORD>& messages,
                                                                const Recommendation& recommendation, int level)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    for (const DWORD messageId : messages) {
        const DWORD flag = manager->GetMessageFlag(messageId);
        // A conditional message is left out when the recommendation does not differ from what was
        // in force.
        if ((flag & kConditionalMessage) && !recommendation.differs)
            continue;
        const int answer = ReportChangeMessage(messageId, nullptr,
                                               (flag & kInsertsName) ? &recommendation.name : nullptr, nullptr);
        // If a message carries both roll-back flags, only the negative one is followed, so a
        // positive answer then keeps the change.
        const bool rollBack = (flag & ChangeMessageFlag::RollBackOnNegative)
                                  ? IsNegative(answer)
                                  : (flag & ChangeMessageFlag::RollBackOnPositive) && IsPositive(answer);
        if (rollBack) {
            if (level >= 0)
                manager->UndoEditLevel(level);
            // After a roll-back the remaining messages are dropped, as they belong to a change
            // that no longer stands.
            return false;
        }
        // Only a message without a roll-back flag can apply the recommendation, so one answer
        // never has both meanings. A function id of 0 means there is nothing to apply.
        if (!(flag & (ChangeMessageFlag::RollBackOnNegative | ChangeMessageFlag::RollBackOnPositive)) &&
            (flag & kOffersRecommendation) && IsPositive(answer) && recommendation.functionId != 0)
            GetDataManager()->SetItemValue(recommendation.functionId, recommendation.eid, 0, nullptr, 0, 0, 0);
    }
    return true;
}

int CPaperTypeComboRecommendInputBinAndPaperSize::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!IsValueChanged() || !manager || !engine || !GetDialog())
        return 0;
    const DWORD selected = GetElementID();
    // Cleared for each change and left at 0 when either flag word cannot be read.
    sameFlagGroup_ = 0;
    DWORD currentFlag = 0;
    DWORD selectedFlag = 0;
    if (engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), CurrentValue()), kFlagAttribute, &currentFlag) ==
            S_OK &&
        engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), selected), kFlagAttribute, &selectedFlag) == S_OK)
        sameFlagGroup_ = IsSameMediaGroup(currentFlag, selectedFlag) ? 1 : 0;
    // A negative level means that none was free: the change is still made, but a roll-back answer
    // cannot undo it.
    const int level = OpenFirstFreeEditLevel(*manager);
    // Must come before the store, which may alter the source or size that the recommendation is
    // compared with.
    const Recommendation recommendation = Recommend(selected);
    std::vector<DWORD> messages;
    const int stored = StoreValue(1, &messages, 0, 1, 0);
    ShowMessages(messages, recommendation, level);
    // The level is ended after a roll-back too, so that it does not stay open.
    if (level >= 0)
        manager->EndEditLevel(level);
    GetDialog()->RefreshControls(nullptr);
    return stored ? 1 : 0;
}

} // namespace UIProc
