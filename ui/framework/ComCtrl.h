// The base of every control of a dialog or property-sheet page: it binds one
// child window of the dialog to one control node of the UI style template
// and, through the node's `fid`, to one function of the settings engine. It
// decides from conditions, flags and the engine's states whether the control
// is normal, hidden or disabled, commits a user change inside an edit level
// with the messages the change raises, tells the property sheet that
// something changed, counts the control's usage-log entry and formats and
// parses scaled numbers. Derived controls override the value operations and
// implement one kind interface.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/framework/ControlInterfaces.h"

namespace UIRes {
class CUSTControlInfo;
}

namespace UIProc {

class CDialogCommon;
class CUIDataPackageCommon;
class CUIProcManagerCommon;
class IUIDataManager;

// Control ids a refresh leaves alone.
using ControlIdSet = std::set<DWORD>;

// Bits of a control node's `flag` read by the base.
namespace ControlFlag {
inline constexpr DWORD HideInsteadOfDisable = 0x1;
inline constexpr DWORD HideWithFewElements = 0x8;
inline constexpr DWORD LockedStaysEnabled = 0x20;
inline constexpr DWORD KeepWithFewElements = 0x80;
inline constexpr DWORD StoreWithOptionBZero = 0x400;
inline constexpr DWORD UseSubHelp = 0x40000;
} // namespace ControlFlag

// Bits of a message node's `flag` read when a change raises the message.
namespace ChangeMessageFlag {
inline constexpr DWORD FirstIsValueName = 0x4;
inline constexpr DWORD RollBackOnNegative = 0x10;
inline constexpr DWORD RollBackOnPositive = 0x20;
inline constexpr DWORD SecondIsTargetName = 0x100;
inline constexpr DWORD SecondIsTargetValue = 0x200;
inline constexpr DWORD ThirdIsTargetName = 0x400;
inline constexpr DWORD ThirdIsTargetValue = 0x800;
inline constexpr DWORD SecondIsCallerText = 0x1000;
inline constexpr DWORD FirstIsFunctionName = 0x2000;
inline constexpr DWORD OneString = 0x8000;
inline constexpr DWORD TwoStrings = 0x10000;
inline constexpr DWORD ThreeStrings = 0x20000;
inline constexpr DWORD FourStrings = 0x40000;
} // namespace ChangeMessageFlag

// The controls' side of the dialog: window, type and the value operations.
class IComCtrl : public ITargetObject, public IControlMessageHandler, public IControlIDHandler {
public:
    virtual HWND GetHwnd() = 0;
    virtual CDialogCommon* GetDialog() = 0;
    virtual DWORD GetControlType() = 0;
    virtual DWORD GetFlag() = 0;
    virtual int ResetToDefault() = 0;
    virtual int IsValueChanged() = 0;
    virtual int Update() = 0;
    virtual void LoadValue() = 0;
    virtual int IsInactive() = 0;
    virtual UINT GetTooltipID() = 0;
    virtual int GetTooltipText(std::u16string& text) = 0;
    virtual int HasTimer(UINT_PTR timerId) = 0;
};

class CComCtrl : public IComCtrl {
public:
    CComCtrl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CComCtrl() override = default;
    CComCtrl(const CComCtrl&) = delete;
    CComCtrl& operator=(const CComCtrl&) = delete;

    // ITargetObject
    BOOL IsTarget(DWORD controlId) override;
    BOOL IsTargetType(DWORD kind) override;
    // IControlMessageHandler
    int OnInit() override { return 1; }
    int OnDestroy() override { return 1; }
    void OnPaint() override {}
    int OnDrawItem(DRAWITEMSTRUCT*) override { return 1; }
    int OnOK() override { return 1; }
    void OnTimer(UINT_PTR) override {}
    // IControlIDHandler
    DWORD GetFid() override;
    DWORD GetElementID() override;
    DWORD GetCtrlID() override;
    // IComCtrl
    HWND GetHwnd() override { return window_; }
    CDialogCommon* GetDialog() override { return dialog_; }
    DWORD GetControlType() override { return ControlType::Base; }
    DWORD GetFlag() override;
    int ResetToDefault() override;
    int IsValueChanged() override { return 1; }
    int Update() override;
    void LoadValue() override {}
    int IsInactive() override;
    UINT GetTooltipID() override;
    int GetTooltipText(std::u16string& text) override;
    int HasTimer(UINT_PTR) override { return 0; }

    virtual int IsHidden();
    // Stores the control's value; the messages the engine raised for the
    // change are appended to the list. 1 (nothing stored) in the base.
    virtual int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra);
    virtual int AdjustState(int state) { return state; }
    virtual DWORD GetBuddyCtrlID();
    virtual DWORD GetHelpID();
    virtual DWORD GetImageID();
    virtual DWORD GetImageIDRtl();
    virtual int UseSubHelpID() { return 0; }
    virtual int Show(int command);
    virtual int Enable(BOOL enable);
    virtual int IsEnabled();
    virtual int IsVisible();
    virtual int GetText(LPWSTR buffer, int capacity);
    virtual int SetText(LPCWSTR text);
    virtual int GetValueName(std::u16string& text);
    virtual void WriteLogEntry();

    // After the user changed the control: stores the value inside the first
    // free edit level, shows the messages the change raised and rolls it
    // back when an answer asks for it; the dialog is then refreshed without
    // the controls of the skip set. 1 when the value was stored.
    int CommitUserChange(const ControlIdSet* skip);
    int GetDisplayState();
    int IsFunctionAvailable();
    // Runs the dialog (the node's `opendid` when the id is 0) modally; its
    // result, 2 when none was shown, goes to result. Always 1.
    int OpenDialog(int* result, CUIDataPackageCommon* package, DWORD dialogId);
    int ReportChangeMessage(DWORD messageId, DWORD* messageFlag, const std::u16string* text,
                            const std::vector<std::u16string>* strings);
    int ShowFunctionMessage(DWORD messageId, const std::vector<std::u16string>& arguments);
    int ShowPageSourceMessage(DWORD messageId, const std::vector<std::u16string>& arguments);
    // value / 10^-e with -e decimals and the UI's decimal separator for a
    // negative exponent, value * 10^e as a whole number otherwise.
    void FormatScaledNumber(LONG value, std::u16string& text, int exponent);
    // The text's number times 10^decimals, rounded halves away from zero (on
    // the digits as written, for a plain decimal text); value is left as it
    // was for 0 or a number out of range. False only for a number that does
    // not fit the value, so that a caller can refuse it instead of taking the
    // value it had.
    bool ParseScaledNumber(const std::u16string& text, LONG* value, int decimals);
    static double CalcPreviewScale(const RECT& rect, int width, int height);

    // While 0, messages whose flag has bit 0x40 are not shown (answer 2).
    void SetConditionalMessages(DWORD on) { conditionalMessages_ = on; }
    DWORD GetConditionalMessages() const { return conditionalMessages_; }

    UIRes::CUSTControlInfo* GetNode() const { return node_; }
    CUIDataPackageCommon* GetPackage() const { return package_; }
    CUIProcManagerCommon* GetUIProcManager() const { return uiManager_; }
    IUIDataManager* GetDataManager() const { return dataManager_; }

protected:
    DWORD NodeAttribute(SHORT attributeId);
    // The current value of the control's function (0 without data manager).
    DWORD CurrentValue();

private:
    bool HasCollaborators();
    // Step 5 of the display state: the node's own lists.
    int StateFromConditions();
    // Step 6: the UI information of an item; -1 when it has no entry.
    int StateFromUIInfo(DWORD functionId, int state);
    int StateFromSettings(DWORD functionId, int state, bool* disabledState);
    bool IsListFunction(DWORD functionId);
    bool HasFewSelectable(DWORD functionId);
    // The message variant chain starting at the attribute: the case and sub
    // case keys of the message, 0 when absent.
    void MessageCase(SHORT firstAttribute, DWORD* caseKey, DWORD* subCaseKey, bool* hasCase, bool* hasSubCase);
    int ShowVariantMessage(SHORT firstAttribute, DWORD messageId, const std::vector<std::u16string>& arguments);
    void FillMessageArguments(DWORD messageId, DWORD flag, const std::u16string* text,
                              const std::vector<std::u16string>* strings, std::vector<std::u16string>& arguments);
    // Rolls back and ends the change when an answer asks for it.
    bool ShowChangeMessages(const std::vector<DWORD>& messages, int level);
    void NotifySheetOfChange();
    // The first edit level 0 to 9 that opens exclusively; -1 when all are taken.
    int OpenFreeEditLevel();

    CDialogCommon* dialog_ = nullptr;
    CUIDataPackageCommon* package_ = nullptr;
    CUIProcManagerCommon* uiManager_ = nullptr;
    IUIDataManager* dataManager_ = nullptr;
    HWND window_ = nullptr;
    UIRes::CUSTControlInfo* node_ = nullptr;
    DWORD conditionalMessages_ = 1;
};

} // namespace UIProc
