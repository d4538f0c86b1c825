// The UI manager of one open property sheet, print-time dialog or API dialog,
// the second half of the UI data package. It answers every question that
// depends on the product line by asking its product-line sub-managers first,
// and otherwise answers itself; it owns the factories' entry points, the
// help object, the theme wrapper, the usage log, the current-settings window
// of a document sheet and small shared state read by the controls. It runs
// modal dialogs and messages with the current-settings window disabled, and
// gives controls and dialogs the settings engine in the UI's terms.
//
// Sources: UIProcManagerCommon.cpp (life, help, messages, dialogs, usage,
// portal, languages), UIProcManagerChain.cpp (the sub-managers' answers and
// the factories), UIProcManagerQueries.cpp and UIProcManagerConditions.cpp
// (the settings queries).
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "settings/NodeDataAccessor.h"
#include "ui/framework/AppletLog.h"
#include "ui/framework/CustomHtmlHelp.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/framework/ThemeAPIWrapper.h"
#include "ui/framework/UIProcManagerComponent.h"
#include "uires/ResourceTextFormat.h"

class IFilePath;

namespace UICore {
class CUICore;
}

namespace ZQLMW {
class CZQMLManager;
}

namespace UIProc {

// Path ids the UI manager resolves.
inline constexpr DWORD kPortalModulePathId = 14;
inline constexpr DWORD kModelNamePathId = 16;
inline constexpr DWORD kHelpModulePathId = 45;
inline constexpr DWORD kHelpResourcePathId = 46;

// Characters of a path buffer and of a portal address, terminator included.
inline constexpr DWORD kPathChars = 260;
inline constexpr DWORD kPortalUrlChars = 260;
// Characters a shown message keeps after formatting, and its buffer.
inline constexpr DWORD kMessageTextChars = 519;
inline constexpr DWORD kMessageBufferChars = 520;

// The language list's entry for the automatic language.
inline constexpr WORD kAutomaticLanguage = 0x7FFF;

// Usage events the framework counts.
inline constexpr char16_t kEventHelpClick[] = u"HelpClick";
inline constexpr char16_t kEventOpenDriverUI[] = u"OpenDriverUI";

// Items and functions the UI manager reads.
namespace UIItem {
inline constexpr DWORD Administrator = 110;
inline constexpr DWORD Mode112 = 112;
inline constexpr DWORD LanguageChoice = 114;
inline constexpr DWORD LanguageMode = 118;
inline constexpr DWORD ChangeFlags = 119;
inline constexpr DWORD RegionVariant = 161;
inline constexpr DWORD UserNameSwitch = 192;
inline constexpr DWORD Mode232 = 232;
inline constexpr DWORD LoginModeOne = 441;
inline constexpr DWORD LoginModeZero = 443;
inline constexpr DWORD UserName = 444;
inline constexpr DWORD JobName = 445;
inline constexpr DWORD Password = 446;
inline constexpr DWORD RestrictedItem = 615;
inline constexpr DWORD LoginUserName = 802;
inline constexpr DWORD ConfidentialSwitch = 850;
inline constexpr DWORD ConfidentialPasswordGate = 855;
} // namespace UIItem

// One entry of the preset cache the preset lists share: the preset's order
// and hidden mark, what tells whether it changed, and its tip texts once
// they were computed.
struct PresetCacheEntry {
    DWORD id = 0;
    DWORD rscid = 0;
    DWORD userdef = 0;
    DWORD detailsReady = 0;
    DWORD hidden = 0;
    std::u16string date;
    std::u16string name;
    std::u16string value7;
    std::u16string value1;
    std::u16string quality;
    std::u16string value9;
    std::u16string value16;
    std::u16string description;
};
using SPresetEntry = PresetCacheEntry;

class CUIProcManagerCommon : public CUIProcManagerComponent {
public:
    explicit CUIProcManagerCommon(DWORD mayChangeSettings);
    ~CUIProcManagerCommon() override;

    // ---- The product-line questions ----
    int Initialize(IUIDataManager* dataManager) override;
    UINT GetContextHelpTextID() override;
    DWORD GetHelpType() override;
    std::unique_ptr<CComCtrl> CreateControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                            UIRes::CUSTControlInfo* node) override;
    std::unique_ptr<CDialogCommon> CreateDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                UIRes::CUSTInfoBase* opener, CDialogCommon* parent) override;
    std::unique_ptr<CPropertySheetCommon> CreatePropertySheetPage(PFNCOMPROPSHEET callback, HANDLE sheet, WORD dialogId,
                                                                  CUIDataPackageCommon* package) override;
    UINT GetCustomMessageDialogID() override;
    void GetCustomMessageDialogIds(std::span<DWORD> record) override;
    int GetSupportUrl(DWORD kind, DWORD flags, LPWSTR buffer, DWORD capacity) override;
    HIMAGELIST GetImageList(double scale) override;
    int GetImageListFirstCount() override;
    int GetImageListSecondCount() override;
    void GetCurrentSettingsImageIds(IdRecord record) override;
    void GetPreviewImageIds(IdRecord record) override;
    void GetPreviewLayoutTable(IdRecord record) override;
    void GetColorAdjustDialogIds(IdRecord record) override;
    void GetQualityIconIds(IdRecord record) override;
    int IsFixedQualityIcon() override;
    int IsCurrentMediaMarked() override;
    void GetDirectionIconIds(IdRecord record) override;
    UINT GetColorPreviewBitmapID(DWORD kind) override;
    void GetColorPreviewImageIds(IdRecord record) override;
    void GetColorCircleImageIds(IdRecord record) override;
    void GetLineIdsA(IdRecord record) override;
    void GetBindingMarginIds(IdRecord record) override;
    void GetNupOrderIds(IdRecord record) override;
    void GetStampDialogIds(IdRecord record, DWORD variant) override;
    void GetPresetIds(IdRecord record) override;
    void GetOutputSettingsIds(IdRecord record) override;
    void GetPaperSizeIds(IdRecord record) override;
    void GetLineIdsB(IdRecord record) override;
    void GetLanguageComboIds(IdRecord record) override;
    void GetPageOrderIconIds(IdRecord record) override;
    void GetSortIconIds(IdRecord record) override;
    void GetFinishingPreviewIds(IdRecord record) override;
    void GetLineIdsC(IdRecord record) override;
    void GetPaperSourceIds(IdRecord record) override;
    void GetQualityNameTable(IdRecord record) override;
    void GetQualityText(std::u16string& text, DWORD rtlReading) override;
    void GetDuplexIds(IdRecord record) override;
    void GetExtendedSettingsDialogIds(IdRecord record) override;
    void GetCurrentSettingsIds(IdRecord record) override;
    void GetPrinterInfoListIds(IdRecord record) override;
    void GetPrinterInfoIds(IdRecord record) override;
    int NeedsPaperSourceCheck(CPropertySheetCommon* page, DWORD first, DWORD second) override;
    UINT GetPaperSourceInfoDialogID() override;
    UINT GetPaperAlertDialogID() override;
    void OnSettingsReset() override;

    // ---- The manager's own services ----
    // 1 when appended; the manager owns the sub-manager from then on.
    int AddSubManager(std::unique_ptr<CUIProcManagerComponent> subManager);
    // The dialog's result, 2 when no dialog was shown.
    int RunDialog(CDialogCommon* parent, CUIDataPackageCommon* package, DWORD dialogId);
    // The answer of the message box, 2 when nothing was shown. The text is
    // formatted with the arguments by the resource-text formatter and cut at
    // 519 characters.
    int ShowMessage(DWORD messageId, CDialogCommon* parent, CUIDataPackageCommon* package,
                    std::span<const UIRes::SFormatArgument> arguments, DWORD functionId, DWORD eid,
                    const DWORD* caseKey, const DWORD* subCaseKey);
    DWORD GetMessageFlag(DWORD messageId);
    int GetMessageCaseFlag(DWORD messageId, DWORD caseKey, DWORD subCaseKey, DWORD* flag);
    void ShowContextHelp(HWND window, DWORD helpId);
    CThemeAPIWrapper* GetThemeWrapper();
    void LogEvent(const std::u16string& eventName);
    // The change-flag item with the bits set or cleared; the result of
    // writing it (the value itself without a data manager).
    DWORD SetChangeFlag(DWORD bits, BOOL set);
    // 1 when the web-portal module gave an address (copied into the buffer
    // of kPortalUrlChars characters when one is given).
    int OpenPortalUrl(BYTE kind, LPWSTR buffer);
    // 1 when the text holds a right-to-left character.
    int HasNonAsciiChar(LPCWSTR text, int maximum);
    DWORD HasAvailableFunction(DWORD dialogId);
    void BuildLanguageList();
    void GetLanguageList(std::vector<WORD>& out) const { out = languages_; }
    int IsItem118Three();
    // Removes one entry of the preset cache.
    void FreePresetEntry(const SPresetEntry* entry);

    // ---- Settings queries ----
    int BeginEditLevel(int level, DWORD exclusive);
    int UndoEditLevel(int level);
    int EndEditLevel(int level);
    int ResetFunctionToDefault(DWORD functionId);
    int InitElementAccessor(DWORD functionId, DWORD eid, UICore::CNodeDataAccessor* accessor);
    int GetFunctionElements(DWORD functionId, UICore::AccessorList* list, DWORD mode, DWORD includeAll);
    int IsFunctionShown(DWORD functionId, DWORD* disabled);
    int IsFunctionEnabled(DWORD functionId, DWORD* locked, DWORD* disabled);
    int IsElementShown(DWORD functionId, DWORD eid);
    int IsElementEnabled(DWORD functionId, DWORD eid);
    int IsFunctionHiddenByFlag(DWORD id);
    int IsFunctionDisabledByFlag(DWORD id);
    int GetFunctionValueText(DWORD functionId, std::u16string& text, DWORD defaults);
    DWORD GetRegionalRscID(const UICore::CNodeDataAccessor& accessor);
    int GetNodeDisplayText(const UICore::CNodeDataAccessor& accessor, std::u16string& text);
    int GetStringLengthRange(DWORD functionId, DWORD eid, DWORD* minimum, DWORD* maximum);
    int IsDisabledByCondition(UIRes::CUSTInfoBase* node);
    int IsHiddenByCondition(UIRes::CUSTInfoBase* node);
    int IsObjectEnabled(UIRes::CUSTInfoBase* node);
    int IsFlagged800(UIRes::CUSTInfoBase* node);
    int IsControlNodeAvailable(UIRes::CUSTInfoBase* node);
    // The confidential job's texts: the job password (function 446), the
    // user name (444) and the job name (445); each answers 1 when its text
    // is valid or the check does not apply.
    int IsPasswordLengthValid(LPCWSTR text);
    int IsUserNameLengthValid(LPCWSTR text, DWORD loginMode);
    int IsJobNameLengthValid(LPCWSTR text, DWORD mode);
    void UpdateUserPaperSizeCases(const UICore::CNodeDataAccessor& accessor, LONG width, LONG length);
    void UpdateUserPaperSizeBoxFlags(const UICore::CNodeDataAccessor& accessor, LONG width, LONG length);

    // ---- State read by controls, dialogs and pages ----
    IUIDataManager* GetDataManager() const { return dataManager_; }
    WCHAR GetRegionLetter() const { return region_; }
    CCustomHtmlHelp& GetHelp() { return help_; }
    DWORD MayChangeSettings() const { return mayChangeSettings_; }
    CDialogCommon* GetCurrentSettingsWindow() const { return currentSettings_.get(); }
    void SetCurrentSettingsWindow(std::unique_ptr<CDialogCommon> window);
    std::vector<std::unique_ptr<SPresetEntry>>& PresetCache() { return presets_; }
    DWORD IsAutomaticLanguage() const { return automaticLanguage_; }
    void SetAutomaticLanguage(DWORD automatic) { automaticLanguage_ = automatic; }
    DWORD IsPaperSourceCheckPending() const { return paperSourceCheckPending_; }
    void SetPaperSourceCheckPending(DWORD pending) { paperSourceCheckPending_ = pending; }
    double GetImageScale() const { return imageScale_; }
    void SetImageScale(double scale) { imageScale_ = scale; }
    int GetActivePageIndex() const { return activePageIndex_; }
    void SetActivePageIndex(int index) { activePageIndex_ = index; }
    CFactoryRegistry& Factories() { return factories_; }
    // The module the UI's own windows (tooltips) are created with.
    HINSTANCE GetModuleInstance() const { return moduleInstance_; }
    void SetModuleInstance(HINSTANCE instance) { moduleInstance_ = instance; }
    // The user name and job name the password dialogs' boxes edit; they
    // outlive each dialog and reach the settings only on its OK.
    std::u16string& RememberedUserName() { return rememberedUserName_; }
    std::u16string& RememberedJobName() { return rememberedJobName_; }

private:
    // The first non-zero answer of the sub-managers, in registration order.
    template <typename Result, typename... Params, typename... Args>
    Result FirstAnswer(Result (CUIProcManagerComponent::*operation)(Params...), Args&&... args);
    // Every sub-manager hears the call.
    template <typename... Params, typename... Args>
    void Broadcast(void (CUIProcManagerComponent::*operation)(Params...), Args&&... args);

    UICore::CUICore* Engine() const;
    int LoadHelp(IFilePath* paths);
    std::unique_ptr<CComCtrl> MakeControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                          UIRes::CUSTControlInfo* node);
    // The step some rows take right after construction.
    void FinishControl(CDialogCommon* dialog, CComCtrl& control, const SControlNodeValues& values);
    std::unique_ptr<CDialogCommon> MakeDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                              UIRes::CUSTInfoBase* opener, CDialogCommon* parent);
    // The state of a function accessor, or of an element accessor.
    LONG FunctionState(DWORD functionId);
    LONG ElementState(DWORD functionId, DWORD eid);
    // The function's `flag` (model ids) or the item's UI-information flag.
    bool FlagOf(DWORD id, DWORD* flag);
    bool IsAdministratorOrUnknown();
    bool RestrictedMode();
    int IsTextLengthValid(DWORD functionId, LPCWSTR text);
    int ConditionsHold(UIRes::CUSTInfoBase* node, SHORT kind);
    void ReadLanguageIds(ZQLMW::CZQMLManager& languages);

    IUIDataManager* dataManager_ = nullptr;
    WCHAR region_ = 0;
    std::vector<std::unique_ptr<CUIProcManagerComponent>> subManagers_;
    CCustomHtmlHelp help_;
    DWORD mayChangeSettings_ = 0;
    std::unique_ptr<CThemeAPIWrapper> themeWrapper_;
    std::unique_ptr<CAppletLog> appletLog_;
    std::unique_ptr<CDialogCommon> currentSettings_;
    std::vector<std::unique_ptr<SPresetEntry>> presets_;
    std::vector<WORD> languages_;
    DWORD automaticLanguage_ = 0;
    DWORD paperSourceCheckPending_ = 1;
    double imageScale_ = 1.0;
    int activePageIndex_ = -1;
    CFactoryRegistry factories_;
    HINSTANCE moduleInstance_ = nullptr;
    std::u16string rememberedUserName_;
    std::u16string rememberedJobName_;
};

} // namespace UIProc
