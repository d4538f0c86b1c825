// The ink line's printer information dialog: it asks the status monitor for
// a fresh printer status and polls for it with a window timer, then shows
// the page counters, the printer ID and whether an automatic duplex unit is
// fitted; it stores a typed printer ID and the duplex unit at OK, prints the
// printer-ID and status sheets, and keeps the four power timers whose
// controls read and send the printer's values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/framework/DialogCommon.h"
#include "ui/productline/DialogPinfoCounters.h"
#include "ui/productline/PowerTimerEntry.h"
#include "ui/productline/UIProcManagerLine.h"

namespace CommuUtil {
class CBidiInk;
}

namespace DataMgr {
class IDataManagerAccess;
}

namespace UIProc {

// The dialog's window timers.
namespace PinfoTimer {
inline constexpr UINT_PTR StatusPoll = 3;
inline constexpr UINT_PTR ReadTimers = 5;
inline constexpr UINT_PTR ReadBackTimers = 6;
inline constexpr UINT FirstPollMs = 5;
inline constexpr UINT NextPollMs = 1;
inline constexpr UINT TimerReadMs = 100;
} // namespace PinfoTimer

// Bits of the model flags word the dialog reads.
namespace PinfoModel {
inline constexpr DWORD DuplexUnit = 0x10;
inline constexpr DWORD DuplexFittedByDefault = 0x20;
inline constexpr DWORD DuplexExcluded = 0x40;
inline constexpr DWORD TotalCounterOnly = 0x100;
inline constexpr DWORD DuplexExclusionLifted = 0x400;
inline constexpr DWORD ShowsPrinterId = 0x80000;
} // namespace PinfoModel

// Strings of the communication and reading texts.
namespace PinfoString {
inline constexpr UINT NoStatus = 4950;
inline constexpr UINT StatusRead = 4951;
inline constexpr UINT Reading = 4957;
} // namespace PinfoString

inline constexpr DWORD kPrinterIdMessage = 22;
inline constexpr DWORD kStatusSheetMessage = 89;
inline constexpr DWORD kPrinterIdRecordBytes = 8;
inline constexpr int kPrinterIdChars = 16;

class CDialogPinfo : public CDialogCommon {
public:
    CDialogPinfo(WORD dialogId, CUIDataPackageCommon* package);
    ~CDialogPinfo() override;

    int OnInitDialog() override;
    int OnDestroy() override;
    int OnOK() override;
    void OnTimer(UINT_PTR timerId) override;
    // 0 read, 2 not available; fills the counter texts.
    virtual int ReadPageCounters();

    void UpdatePrinterControls(bool loaded, bool initial);
    // 1 when the printer may take a command.
    int WaitPrinterReady(int tries);
    // 1 with the value the printer reports for the timer.
    int QueryPowerTimer(DWORD index, int tries, DWORD* value);
    // After a sheet was printed the printer ID may be typed.
    void EnableIdAfterSheet();

    // What the controls show.
    DWORD ModelFlags();
    bool HasModelFlag(DWORD bit) { return (ModelFlags() & bit) != 0; }
    DWORD CounterState() const { return counterState_; }
    DWORD ExtraCounterState() const { return extraCounterState_; }
    const std::u16string& PageText(int kind) const { return counters_.text[kind]; }
    UINT ConditionStringId() const { return conditionStringId_; }
    bool IsIdSheetAllowed() const { return idSheetAllowed_; }
    bool IsIdEditable() const { return idEditable_; }
    bool IsDuplexEnabled() const { return duplexEnabled_; }
    bool IsDuplexChecked() const { return duplexChecked_; }
    void SetDuplexChecked(bool checked) { duplexChecked_ = checked; }
    // Function 164 (automatic duplex) may be chosen.
    bool IsDuplexFunctionSelectable();
    // UI-information entry 612 is 3.
    bool IsPrinterIdItemShown();
    // The command flags of the sheets (log item 100).
    DWORD SheetCommandFlags();
    CommuUtil::CBidiInk* Bidi() const { return bidi_.get(); }
    IUIDataManager* DataManagerOf() const { return DataManager(); }
    HANDLE PrinterHandle();
    LPCWSTR PrinterName();
    LPCWSTR DriverName();

    // Printer values of the settings store under the printer's key.
    bool ReadStoreDword(LPCWSTR name, DWORD* value);
    bool WriteStoreDword(LPCWSTR name, DWORD value);
    // The printer ID record (count byte and bytes); {1, 0, ...} is written
    // when none is stored. False when the store cannot be read or written.
    bool ReadPrinterIdRecord(BYTE (&record)[kPrinterIdRecordBytes]);
    bool WritePrinterIdRecord(const BYTE (&record)[kPrinterIdRecordBytes]);
    // The duplex check box's rule: model flags and function 164.
    bool IsDuplexEligible();
    // The duplex unit as the stored value says; the model's default is
    // written when none is stored.
    bool ReadDuplexDefault();

    // The power timers.
    SPowerTimerEntry* TimerEntry(DWORD index);
    void SetTimerValue(DWORD index, DWORD value);
    // Refreshes the timer's controls (all of them, or only the condition and list).
    void RefreshTimerControls(DWORD index, bool conditionAndListOnly = false);
    void InitTimerControls(DWORD index);
    void StartTimer(UINT_PTR timerId, UINT ms);
    // Whether the status reports the second sleep-time list.
    bool UsesSecondSleepList();
    // Whether the printer has the disconnected power-off timer, as the
    // status reader synchronised it with the store when a status was loaded
    // (the dialog opened or a fresh status arrived); false without a reader.
    bool SupportsDisconnectedOff() const { return supportsDisconnectedOff_; }

protected:
    DataMgr::IDataManagerAccess* AccessManager();
    void FillCounters();
    SPageCounterTexts counters_;

private:
    void OnStatusPoll();
    // Works the disconnected power-off support out once for the status now loaded.
    void SyncDisconnectedOffSupport();
    void ReadTimersFromPrinter(int tries);
    void ReloadSleepChoices();
    void UpdateDuplexFromStatus();
    void ShowPrinterIdFromStatus();
    bool StoreDuplexFromCheck();
    bool StorePrinterIdFromText(CComCtrl& control);

    DWORD statusLoaded_ = 0;
    DWORD monitorPresent_ = 0;
    std::unique_ptr<CommuUtil::CBidiInk> bidi_;
    std::vector<SPowerTimerEntry> timers_;
    DWORD initialised_ = 0;
    DWORD counterState_ = CounterState::Reading;
    DWORD extraCounterState_ = CounterState::Reading;
    UINT conditionStringId_ = PinfoString::Reading;
    bool idSheetAllowed_ = false;
    bool idEditable_ = false;
    bool duplexEnabled_ = false;
    bool duplexChecked_ = false;
    CUIProcManagerLine::PrinterHandle ownPrinter_;
    bool supportsDisconnectedOff_ = false;
};

} // namespace UIProc
