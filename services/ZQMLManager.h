// The language manager: the language-module binding plus the install-time
// duties (default language, installed region, removal of the localized
// shortcuts).
#pragma once

#include "services/ZQLMW.h"

#include <string>
#include <vector>

class IAUDFCtrl;

namespace ZQLMW {

struct ShortcutRecord {
    std::u16string linkPath;
    std::u16string appName;
    std::u16string commandLine;
    std::u16string itemName;
};

class CZQMLManager : public CZQLMW {
public:
    CZQMLManager() = default;
    ~CZQMLManager() override = default;

    HRESULT GetLanguageId(WORD* languageId);
    // Starts the module again in the language for this run only; a choice
    // the user makes goes through SwitchLanguage, which the module keeps.
    HRESULT ChangeLanguage(WORD languageId);
    DWORD HasAutoLanguage();
    HRESULT GetInstallDefaultLanguage(WORD* languageId);
    HRESULT GetInstalledRegion(std::u16string& region);
    HRESULT DeleteInstalledRegion();
    HRESULT ApplyInstallDefaultLanguage();
    HRESULT ApplyRegion(BOOL client);
    HRESULT RemoveShortcuts(IAUDFCtrl* store);

    // Replaces every %NAME% by the module's variable of that section, or by
    // the folder a number names; unknown names stay as they are.
    std::u16string ExpandText(const std::u16string& text, LPCWSTR section, int depth = 0);

    const std::vector<ShortcutRecord>& Shortcuts() const { return shortcuts_; }
    const std::u16string& ProfilePath() const { return profilePath_; }
    HRESULT CollectShortcuts();

private:
    std::u16string DriverKeyPath() const;
    bool VariableFromModule(LPCWSTR section, const std::u16string& name, std::u16string& value);
    bool VariableFromNumber(const std::u16string& name, std::u16string& value) const;
    void RemoveEmptyFolders(const std::u16string& linkPath);
    bool IsInsideProfile(const std::u16string& path) const;

    std::u16string profilePath_;
    std::vector<ShortcutRecord> shortcuts_;
};

} // namespace ZQLMW
