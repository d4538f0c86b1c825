/*
 * Decides whether a ticket's quality is applied after the media type has been set. The media type
 * keyword must run first, since its saved quality and change state are read here; the resolution
 * keyword then reads QualityChanged.
 */
#include "printticket/PageOutputQualityCommon.h"

#include "printticket/PTDataManagerCommon.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{
    u"PageOutputQuality", kKeywordsNamespace, 3, 19013, ValidateForm::OwnWriteOnly, MissingListAnswer::InvalidArgument,
    u"ZQCustomQuality"};

constexpr LONG kQualityAutomatic = 0;
// The selection flag that puts the quality first while its change is resolved.
constexpr DWORD kWithPriority = 1;

} // namespace

CPageOutputQualityCommon::CPageOutputQualityCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kRow, holder)
{
}

HRESULT CPageOutputQualityCommon::SetValue(LONG value, const KeywordExtra*)
{
    if (!holder_)
        return E_FAIL;
    const LONG before = holder_->GetState(KeywordState::QualityBeforeMediaType);
    // The saved quality is a setting value, so it is converted before it is compared with the
    // ticket's value.
    if (holder_->GetState(KeywordState::MediaTypeChanged) == 1 && before != -1 && FromSettingValue(before) == value)
        return S_OK;
    holder_->SetState(KeywordState::QualityChanged, 0);
    // The automatic quality is set without priority and leaves QualityChanged at 0, so it does not
    // hold back the ticket's resolution.
    if (value == kQualityAutomatic)
        return SetSettingValue(kQualityAutomatic, nullptr, 0);
    LONG changed = 0;
    const HRESULT result = SetSettingValue(value, &changed, kWithPriority);
    if (changed)
        holder_->SetState(KeywordState::QualityChanged, 1);
    return result;
}

} // namespace PTProvider
