// The user preset dialog: keeps the current settings as a named user preset
// with a comment, an icon and the time of saving; overwrites and deletes
// user presets. It runs inside its own edit level, rolled back when it
// closes; saved presets reach the user data file at once.
#pragma once

#include <string>
#include <vector>

#include "settings/NodeDataAccessor.h"
#include "ui/framework/DialogCommon.h"
#include "ui/productline/UserPresetSelection.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

class CIconListViewUserPreset;
class CTextUserPresetName;
class CTextUserPresetComment;
class CTextUserPresetDate;
class CListViewUserPresetIcon;
class CComCtrl;

inline constexpr DWORD kDefaultMaxUserPresets = 100;
inline constexpr int kPresetNameMaxChars = 63;
inline constexpr DWORD kPresetNameStoredMax = 128;
inline constexpr DWORD kPresetCommentStoredMax = 256;
inline constexpr DWORD kPresetDateStoredMax = 32;

class CDialogUserPreset : public CDialogCommon, public IUserPresetSelection {
public:
    CDialogUserPreset(WORD dialogId, CUIDataPackageCommon* package);

    int OnInitDialog() override;
    int OnDestroy() override;
    // Every control, then once more those whose state follows the name
    // field: the icon chooser and the comment come before the name in the
    // framework's order and would otherwise judge the name shown before.
    int RefreshControls(const ControlIdSet* skip) override;

    int AddUserPreset();
    int OverwriteUserPreset();
    int RecaptureUserPreset();
    int DeleteUserPresets();
    // Stores the user presets; a store that fails is named in a message.
    int SaveUserPresets();
    DWORD FindFreePresetId();
    static bool IsNameInvalid(const std::u16string& name);
    static bool HasUsableNameLength(const std::u16string& name);
    // "year/month/weekday/day/hour/minute/second/milliseconds" of the local time.
    static std::u16string FormatPresetDate(const SYSTEMTIME& time);
    // The eight fields of a stored date; false unless there are exactly eight.
    static bool ParsePresetDate(const std::u16string& text, SYSTEMTIME* time);

    LONG GetSelection() const override { return selection_; }
    void SetSelection(LONG selection) { selection_ = selection; }
    std::vector<DWORD>& SelectedIds() { return selectedIds_; }
    DWORD GetUserPresetCount() const { return userPresetCount_; }
    void SetUserPresetCount(DWORD count) { userPresetCount_ = count; }
    DWORD GetMaximum() const { return maximum_; }
    LONG IsEdited() const { return edited_; }
    void SetEdited(LONG edited) { edited_ = edited; }
    LONG GetLastShown() const override { return lastShown_; }
    void SetLastShown(LONG shown) override { lastShown_ = shown; }
    int GetPresetEditLevel() const { return presetLevel_; }
    bool HasPresetIcons() const { return !noIcons_; }
    CIconListViewUserPreset* GetPresetList() const { return list_; }
    CTextUserPresetName* GetNameControl() const { return name_; }
    CListViewUserPresetIcon* GetIconChooser() const { return icons_; }
    // The text the name field shows now.
    std::u16string CurrentName();
    UICore::CUICore* Engine() const { return engine_; }

private:
    void ShowNotStored(DWORD error);
    // Name, icon, comment, a new date and the Recommend entries on the element.
    bool WritePreset(const UICore::CNodeDataAccessor& element);
    std::u16string ReadField(CComCtrl* control, int capacity);

    LONG selection_ = 9999;
    std::vector<DWORD> selectedIds_;
    DWORD userPresetCount_ = 0;
    DWORD maximum_ = kDefaultMaxUserPresets;
    LONG edited_ = 0;
    int presetLevel_ = 0;
    LONG lastShown_ = -16;
    bool noIcons_ = false;
    bool levelOpen_ = false;
    CIconListViewUserPreset* list_ = nullptr;
    CTextUserPresetName* name_ = nullptr;
    CTextUserPresetComment* comment_ = nullptr;
    CTextUserPresetDate* date_ = nullptr;
    CListViewUserPresetIcon* icons_ = nullptr;
    UICore::CUICore* engine_ = nullptr;
};

} // namespace UIProc
