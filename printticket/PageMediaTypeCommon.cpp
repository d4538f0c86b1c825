/*
 * Selects the media type with priority and records the side effects for the keywords that run
 * later. SetValue notes the quality and the paper source's flag before the change, then compares
 * afterwards. The results go into the holder's state, where the quality, resolution and paper size
 * keywords read them, so the media type has to be set before those.
 */
#include "printticket/PageMediaTypeCommon.h"

#include "printticket/PTDataManagerCommon.h"
#include "settings/CoreBaseInfo.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kMediaTypeFunction = 1;
constexpr WORD kMediaTypeMapping = 19001;
constexpr DWORD kQualityFunction = 3;
constexpr DWORD kInputBinFunction = 7;
constexpr DWORD kPaperSourceMediaFlag = 0x20000000;
// Puts the media type first in the resolution priority for its change.
constexpr DWORD kSelectWithPriority = 1;

} // namespace

CPageMediaTypeCommon::CPageMediaTypeCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(FeatureKeywordRow{u"PageMediaType", kKeywordsNamespace, kMediaTypeFunction,
                                                kMediaTypeMapping, ValidateForm::ReadThenWrite, MissingListAnswer::Fail,
                                                u"ZQCustomMediaType"},
                              holder)
{
}

bool CPageMediaTypeCommon::PaperSourceFlagged() const
{
    UICore::CUICore* engine = Engine();
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    if (!engine || !dataManager)
        return false;
    // The flag belongs to the selected source, so it can change when selecting a media type moves
    // the engine to another source.
    const auto source = static_cast<DWORD>(dataManager->GetItemValue(kInputBinFunction));
    DWORD flags = 0;
    if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(kInputBinFunction, source), UICore::NodeAttr::Flag,
                             &flags) != S_OK)
        return false;
    return (flags & kPaperSourceMediaFlag) != 0;
}

HRESULT CPageMediaTypeCommon::SetValue(LONG value, const KeywordExtra*)
{
    UICore::CUICore* engine = Engine();
    if (!holder_ || !holder_->DataManager() || !engine)
        return E_FAIL;
    // Must be read before the selection, as the old source can no longer be asked afterwards.
    const bool flaggedBefore = PaperSourceFlagged();
    // Both states are cleared first, so a failed selection does not leave the results of an
    // earlier pass behind.
    holder_->SetState(KeywordState::InputBinFlagChanged, 0);
    holder_->SetState(KeywordState::MediaTypeChanged, 0);
    DWORD quality = 0;
    // The quality is saved before the media type can alter it; -1 marks it as unreadable, and the
    // quality keyword then makes no comparison.
    holder_->SetState(KeywordState::QualityBeforeMediaType,
                      engine->GetCurrentElementId(kQualityFunction, &quality, 0) == S_OK ? static_cast<LONG>(quality)
                                                                                         : -1);
    LONG changed = 0;
    const HRESULT result = SetSettingValue(value, &changed, kSelectWithPriority);
    if (FAILED(result))
        return result;
    holder_->SetState(KeywordState::MediaTypeChanged, changed ? 1 : 0);
    // A change in either direction counts, whether the flag was gained or lost.
    holder_->SetState(KeywordState::InputBinFlagChanged, PaperSourceFlagged() != flaggedBefore ? 1 : 0);
    return result;
}

} // namespace PTProvider
