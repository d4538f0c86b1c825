// Records written under an earlier version of the model: the conversion the
// model's data gives for them, and the version marks of user-made elements.
#include <vector>

#include "settings/ElementRecordView.h"
#include "settings/EngineNodeUtil.h"
#include "settings/RecordConversion.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

constexpr SHORT kVersionAttr = 28;
constexpr DWORD kNoVersion = 0xFFFFFFFF;

} // namespace

DWORD CUICore::ModelVersion() const
{
    const DWORD version = modelInfo_ ? modelInfo_->Version() : 0;
    return version == kNoVersion ? 0 : version;
}

int CUICore::ConvertEarlierRecord(DWORD recordVersion, IRecordView& record)
{
    if (!itemRoot_ || recordVersion >= ModelVersion())
        return 0;
    return CRecordConversion(*this, record).Run(*itemRoot_, recordVersion);
}

DWORD CUICore::ElementVersion(const CCoreBaseInfo& element, DWORD imageVersion)
{
    LONG own = 0;
    if (ReadAttr(element, kVersionAttr, &own) && own >= 0)
        return static_cast<DWORD>(own);
    return imageVersion;
}

// An element of an image of an earlier model version is converted as any
// record of that version, and then marked with this version, so that neither
// this load nor a later one converts it again.
void CUICore::BringElementUpToDate(DWORD, CCoreBaseInfo& element, DWORD imageVersion)
{
    const DWORD model = ModelVersion();
    const DWORD version = ElementVersion(element, imageVersion);
    if (model == 0 || version == kNoVersion || version >= model)
        return;
    std::vector<CCoreBaseInfo*> recommends;
    if (element.GetRecommendChildren(&recommends)) {
        CElementRecordView view(*this, element);
        ConvertEarlierRecord(version, view);
    }
    element.SetAttributeInt(kSelfKind, kVersionAttr, static_cast<LONG>(model));
}

// A user-made element made by this engine carries no version: in an image of
// an earlier version it would be taken for one of that version when read
// again, so it is marked with this one before it is written there.
void CUICore::MarkUserElements(const std::vector<CCoreFunction*>& functions, DWORD imageVersion)
{
    const DWORD model = ModelVersion();
    if (model == 0 || imageVersion == kNoVersion || imageVersion >= model)
        return;
    for (CCoreFunction* function : functions) {
        for (const auto& element : function->Elements()) {
            if (IsUserDefinedNode(element.get()) && ElementVersion(*element, kNoVersion) == kNoVersion)
                element->SetAttributeInt(kSelfKind, kVersionAttr, static_cast<LONG>(model));
        }
    }
}

} // namespace UICore
