// What the print-quality mode controls share: the selectable elements of the
// node's function and whether the custom quality (element 0) is among them,
// and the display rule: a single fixed quality is shown disabled, a
// control left with only the custom quality is enabled again while the
// quality mode itself offers a choice.
#pragma once

#include "settings/NodeDataAccessor.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"

namespace UIProc {

inline constexpr DWORD kCustomQuality = 0;

template <typename Base>
class CQualityModeBase : public Base {
public:
    using Base::Base;

    int AdjustState(int state) override
    {
        CUIProcManagerCommon* manager = this->GetUIProcManager();
        if (!manager)
            return state;
        UICore::AccessorList elements;
        manager->GetFunctionElements(this->GetFid(), &elements, 0, 0);
        const bool single = elements.size() == 1;
        if (state == ControlState::Normal && single && elements[0].id2 != kCustomQuality &&
            !(this->GetFlag() & ControlFlag::KeepWithFewElements))
            return ControlState::Disabled;
        if (state == ControlState::Disabled && single && elements[0].id2 == kCustomQuality &&
            manager->IsFunctionEnabled(SettingFid::QualityMode, nullptr, nullptr)) {
            UICore::AccessorList qualities;
            manager->GetFunctionElements(SettingFid::QualityMode, &qualities, 0, 0);
            if (qualities.size() >= 2)
                return ControlState::Normal;
        }
        return state;
    }

protected:
    // The selectable elements; whether the custom quality is among them.
    bool ListElements(UICore::AccessorList& elements)
    {
        elements.clear();
        if (CUIProcManagerCommon* manager = this->GetUIProcManager())
            manager->GetFunctionElements(this->GetFid(), &elements, 0, 0);
        for (const UICore::CNodeDataAccessor& element : elements) {
            if (element.id2 == kCustomQuality)
                return true;
        }
        return false;
    }
};

} // namespace UIProc
