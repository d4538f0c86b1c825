// The current-settings lists' questions answered by a printer's settings
// engine, UI resources and UI manager.
#pragma once

#include "ui/pages/CurrentSettingsList.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace UIProc {

class CUIProcManagerCommon;
class IUIDataManager;

class CCurrentSettingsSource : public ICurrentSettingsSource {
public:
    // All of them must be there; rightToLeft: the quality text is asked for
    // a right-to-left window.
    CCurrentSettingsSource(CUIProcManagerCommon& manager, IUIDataManager& data, UICore::CUICore& engine,
                           IUIResource& resources, bool rightToLeft)
        : manager_(manager), data_(data), engine_(engine), resources_(resources), rightToLeft_(rightToLeft)
    {
    }

    bool IsShown(DWORD functionId) override;
    bool IsEnabled(DWORD functionId) override;
    bool IsElementShown(DWORD functionId, DWORD eid) override;
    int SelectableCount(DWORD functionId) override;
    std::vector<DWORD> ElementIds(DWORD functionId) override;
    bool CurrentElement(DWORD functionId, DWORD* eid) override;
    bool IntValue(DWORD functionId, LONG* value) override;
    DWORD ValueType(DWORD functionId) override;
    bool ElementName(DWORD functionId, DWORD eid, std::u16string& text) override;
    bool ShownFunctionName(DWORD functionId, std::u16string& text) override;
    bool ElementFlag(DWORD functionId, DWORD eid, DWORD* flag) override;
    bool String(UINT id, std::u16string& text) override;
    std::u16string QualityText() override;
    int ActivePageIndex() override;
    DWORD ItemValue(DWORD itemId) override;

private:
    CUIProcManagerCommon& manager_;
    IUIDataManager& data_;
    UICore::CUICore& engine_;
    IUIResource& resources_;
    bool rightToLeft_;
};

} // namespace UIProc
