// The full UI resources: all three resource modules, loaded at once, with the
// style template manager's engine and region code for the names.
#pragma once

#include "uires/UIResourceBase.h"

namespace UIRes {

class CUIStyleTemplateManager;

// Characters of a unit attribute the full form reads, terminator included.
inline constexpr DWORD kFullUnitAttributeChars = 261;

class CUIResourceCommon : public CUIResourceBase {
public:
    // Both required; loads path ids 6, 7 and 8 in that order. 0 at the first
    // failure (the data manager then deletes the object).
    virtual int Initialize(CUIStyleTemplateManager* styleTemplates, IFilePath* paths);
    // Type 6: the string module; 1000: the PrintTicket module; any other
    // type: the image module.
    HMODULE GetModuleByType(LPCWSTR type) override;

protected:
    CSettingNames Names() override;
    bool HasPTModule() override { return printTicket_.IsLoaded(); }
    bool HasImageModule() override { return images_.IsLoaded(); }

private:
    CUIStyleTemplateManager* styleTemplates_ = nullptr;
};

} // namespace UIRes
