/*
 * Storing the check box first settles the two paper sizes tied to it. When it is unchecked, the
 * rule of the current paper size element decides whether the output size is written to the paper
 * size or messages may be reported; the output size is then reset in either state.
 */
#include "ui/pages/ZoomCheck.h"

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/JobControlIds.h"
#include "ui/pages/LayoutRules.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

constexpr DWORD kEngineSelectionOption = 1;

} // namespace

int CZoomCheck::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager)
        return 0;
    if (!IsChecked()) {
        // Both sizes are read before the reset below, which would otherwise replace the output
        // size to hand back.
        const DWORD paper = ItemValue(data, JobFid::PaperSize);
        const DWORD output = ItemValue(data, JobFid::OutputPaperSize);
        UICore::CUICore* engine = data->GetUICore();
        const auto element = UICore::CNodeDataAccessor::Element(JobFid::PaperSize, paper);
        if (engine && engine->EvaluateLogical(element) == 1) {
            SetQuietly(data, JobFid::PaperSize, output);
        } else if (engine && paper != output) {
            for (SHORT attribute : {UIRes::USTAttr::Mid, UIRes::USTAttr::SubMid}) {
                DWORD message = 0;
                if (engine->GetAttribute(element, attribute, &message) == S_OK && message != 0)
                    ReportChangeMessage(message, nullptr, nullptr, nullptr);
            }
        }
    }
    manager->ResetFunctionToDefault(JobFid::OutputPaperSize);
    // The base gets the fixed option, not the caller's third argument.
    return CCheckBox::StoreValue(mode, messages, kEngineSelectionOption, optionB, extra);
}

} // namespace UIProc
