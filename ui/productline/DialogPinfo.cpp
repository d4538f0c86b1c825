/*
 * Drives the dialog from a printer status that may arrive only after the window has opened.
 * Initialisation creates the status reader, requests a refresh and either loads the result at once
 * or starts a timer that polls until the status is fresh or has failed. Both ways end in
 * UpdatePrinterControls, which turns the outcome into the state the controls show. The duplex
 * value and the printer ID record pass between status, controls and OK through the settings store,
 * keyed by driver and printer name. Power timer values come from separate queries, and the sleep
 * list depends on the status word, so the status is loaded first.
 */
#include "ui/productline/DialogPinfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/Synch.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/BidiInk.h"
#include "services/DataManagerAccess.h"
#include "services/LaunchChecks.h"
#include "services/RemoteCmd.h"
#include "services/STMCtrlInk.h"
#include "services/ZQMSBIDI.h"
#include "settings/UICore.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/PinfoControls.h"
#include "ui/productline/PowerTimerControls.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

constexpr WCHAR kDuplexValue[] = u"DUPLEXINFO";
constexpr WCHAR kPrinterIdValue[] = u"ZQHT_INFO";
constexpr DWORD kDuplexFunction = 164;
constexpr DWORD kMonitorUsableItem = 222;
constexpr DWORD kPrinterIdItem = 612;
constexpr DWORD kPrinterIdItemShown = 3;
constexpr DWORD kFurtherCountersItem = 621;
constexpr DWORD kDuplexFeature = 2;
constexpr int kStatusFlagFresh = 2;
constexpr int kStatusFlagPending = 0;
// Pause after each failed attempt in WaitPrinterReady, so the number of tries there is roughly the
// longest pause in seconds.
constexpr DWORD kReadyWaitMs = 1000;
constexpr DWORD kLibraryPathChars = 384;
constexpr DWORD kLibraryArgumentChars = 16;
// The typed ID is kept in a single byte of the record, which holds 0 to 255.
constexpr int kMaxPrinterId = 255;
// The stored record has 8 bytes: a count byte followed by at most these 7.
constexpr int kMaxRecordBytes = 7;
constexpr int kOneTry = 1;
constexpr int kReadBackTries = 3;
// QueryPowerTimer accepts the command indexes 0 to 5 and turns down anything higher.
constexpr DWORD kLastCommandIndex = 5;

} // namespace

CDialogPinfo::CDialogPinfo(WORD dialogId, CUIDataPackageCommon* package)
    : CDialogCommon(dialogId, package), timers_(MakePowerTimerEntries())
{
}

CDialogPinfo::~CDialogPinfo() = default;

// ---- What the dialog reads of the data manager ----

// The driver's data manager behind the UI's view of it (or a data manager
// that is both).
DataMgr::IDataManagerAccess* CDialogPinfo::AccessManager()
{
    IUIDataManager* data = DataManager();
    if (auto* view = dynamic_cast<CDataManagerUIView*>(data))
        return view->Get();
    return dynamic_cast<DataMgr::IDataManagerAccess*>(data);
}

LPCWSTR CDialogPinfo::PrinterName()
{
    // The name points into the data manager's printer information, so the caller borrows it and
    // must not free it. It is null without a data manager or printer information, which the store
    // methods test before they use it.
    const PRINTER_INFO_2W* info = DataManager() ? DataManager()->GetPrinterInfo2() : nullptr;
    return info ? info->pPrinterName : nullptr;
}

LPCWSTR CDialogPinfo::DriverName()
{
    const PRINTER_INFO_2W* info = DataManager() ? DataManager()->GetPrinterInfo2() : nullptr;
    return info ? info->pDriverName : nullptr;
}

HANDLE CDialogPinfo::PrinterHandle()
{
    // The data manager's handle is preferred. Otherwise the dialog opens its own once and keeps it
    // in ownPrinter_, which owns it, so callers must not close what they get. A failed opening
    // leaves ownPrinter_ empty and is tried again at the next call.
    if (DataMgr::IDataManagerAccess* access = AccessManager())
        if (HANDLE printer = access->GetPrinterHandle())
            return printer;
    if (!ownPrinter_)
        ownPrinter_ = CUIProcManagerLine::OpenPrinterOf(DataManager());
    return ownPrinter_.get();
}

DWORD CDialogPinfo::ModelFlags()
{
    DataMgr::ILogPrinterSummary* summary = DataManager() ? DataManager()->GetLogPrinter() : nullptr;
    // Without a printer summary the word is 0, so every HasModelFlag test fails and the features
    // that hang on a flag stay off.
    return summary ? summary->GetLineCaps2() : 0;
}

DWORD CDialogPinfo::SheetCommandFlags()
{
    DataMgr::ILogPrinterSummary* summary = DataManager() ? DataManager()->GetLogPrinter() : nullptr;
    return summary ? summary->GetLineCaps1() : 0;
}

bool CDialogPinfo::IsDuplexFunctionSelectable()
{
    UICore::CUICore* engine = DataManager() ? DataManager()->GetUICore() : nullptr;
    return engine && engine->GetFunctionState(UICore::CNodeDataAccessor::Function(kDuplexFunction)) ==
                         UICore::NodeState::Selectable;
}

bool CDialogPinfo::IsPrinterIdItemShown()
{
    DataMgr::CUIInfoCommon* info = DataManager() ? DataManager()->GetUIInfo() : nullptr;
    DWORD state = 0;
    return info && info->GetSubFunctionState(kPrinterIdItem, &state) && state == kPrinterIdItemShown;
}

bool CDialogPinfo::IsDuplexEligible()
{
    // The exclusion bit counts only while the lifting bit is clear. Flags 0x50 (unit and excluded)
    // are not eligible, while 0x450 adds the lifting bit and passes, provided function 164 is
    // selectable too.
    const bool exclusion = HasModelFlag(PinfoModel::DuplexExcluded) && !HasModelFlag(PinfoModel::DuplexExclusionLifted);
    return !exclusion && HasModelFlag(PinfoModel::DuplexUnit) && IsDuplexFunctionSelectable();
}

// ---- The settings store ----

bool CDialogPinfo::ReadStoreDword(LPCWSTR name, DWORD* value)
{
    // A null driver or printer name counts as a failed read, because both are part of the key.
    IAUDFCtrl* store = DataManager() ? DataManager()->GetAUDFController() : nullptr;
    return store && DriverName() && PrinterName() &&
           store->QueryDWORDValue(kAUDFPrinterRoot, DriverName(), PrinterName(), name, value);
}

bool CDialogPinfo::WriteStoreDword(LPCWSTR name, DWORD value)
{
    IAUDFCtrl* store = DataManager() ? DataManager()->GetAUDFController() : nullptr;
    return store && DriverName() && PrinterName() &&
           store->SetDWORDValue(kAUDFPrinterRoot, DriverName(), PrinterName(), name, value);
}

bool CDialogPinfo::ReadPrinterIdRecord(BYTE (&record)[kPrinterIdRecordBytes])
{
    IAUDFCtrl* store = DataManager() ? DataManager()->GetAUDFController() : nullptr;
    if (!store || !DriverName() || !PrinterName())
        return false;
    std::memset(record, 0, sizeof(record));
    DWORD size = sizeof(record);
    if (store->QueryBinaryValue(kAUDFPrinterRoot, DriverName(), PrinterName(), kPrinterIdValue, record, &size))
        return true;
    // The query may have left something in the buffer, so it is cleared again before the default
    // is built. The default is also written to the store, so the result is true only if that write
    // succeeds.
    std::memset(record, 0, sizeof(record));
    record[0] = 1;
    return WritePrinterIdRecord(record);
}

bool CDialogPinfo::WritePrinterIdRecord(const BYTE (&record)[kPrinterIdRecordBytes])
{
    IAUDFCtrl* store = DataManager() ? DataManager()->GetAUDFController() : nullptr;
    return store && DriverName() && PrinterName() &&
           store->SetBinaryValue(kAUDFPrinterRoot, DriverName(), PrinterName(), kPrinterIdValue, record,
                                 sizeof(record));
}

bool CDialogPinfo::ReadDuplexDefault()
{
    DWORD value = 0;
    if (ReadStoreDword(kDuplexValue, &value)) {
        // Only a stored 1 means checked; another value reads as unchecked and is not replaced by
        // the model's default.
        duplexChecked_ = value == 1;
        return true;
    }
    duplexChecked_ = HasModelFlag(PinfoModel::DuplexFittedByDefault);
    return WriteStoreDword(kDuplexValue, duplexChecked_ ? 1 : 0);
}

// ---- Status and counters ----

int CDialogPinfo::ReadPageCounters()
{
    // Without a status reader the counters pointer is null and FillMainCounters decides the state
    // from that. The cached status must be loaded before this call for the counters to be current.
    const std::vector<uint32_t>* counters = bidi_ ? StatusCounters(*bidi_) : nullptr;
    return static_cast<int>(FillMainCounters(counters, HasModelFlag(PinfoModel::TotalCounterOnly), counters_));
}

void CDialogPinfo::FillCounters()
{
    counterState_ = static_cast<DWORD>(ReadPageCounters());
    const std::vector<uint32_t>* counters = bidi_ ? StatusCounters(*bidi_) : nullptr;
    IUIDataManager* data = DataManager();
    // The fourth counter is tried only after the main counters were read, and its result replaces
    // their state. The third counter keeps a state of its own, so its outcome does not change
    // counterState_.
    if (data && data->IsItemAvailable(kFurtherCountersItem) && counterState_ == CounterState::Read)
        counterState_ = FillFourthCounter(counters, counters_);
    extraCounterState_ = FillThirdCounter(counters, counters_);
}

bool CDialogPinfo::UsesSecondSleepList()
{
    // Without a reader or a status word the answer is false, which selects the first sleep list
    // until a status says otherwise.
    const auto word = bidi_ ? StatusWord(*bidi_) : std::nullopt;
    return word && (*word & StatusWordBit::SecondSleepList) != 0;
}

int CDialogPinfo::OnInitDialog()
{
    IUIDataManager* data = DataManager();
    HANDLE printer = PrinterHandle();
    CommuUtil::CSTMCtrlInk monitor;
    const bool infoLoaded = printer && monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind);
    const CommuUtil::ModelInkRecord inks = DataMgr::ModelInkRecordOf(data ? data->GetLogPrinter() : nullptr);
    // The reader needs both names. When either is missing bidi_ stays null, and the condition
    // below then treats the status as not available.
    if (DriverName() && PrinterName())
        bidi_ = std::make_unique<CommuUtil::CBidiInk>(printer, AccessManager(), DriverName(), PrinterName(), &inks);
    bool loaded = false;
    if (!infoLoaded || !CommuUtil::IsUsableMonitorKind(monitor.GetMonitorKind()) || !bidi_) {
        counterState_ = extraCounterState_ = CounterState::NotAvailable;
    } else {
        monitorPresent_ = 1;
        bidi_->RequestStatusFromMonitor(CommuUtil::kMonitorActionRefreshCache);
        // Anything but a parsed cache means that the status is not there yet, so the window opens
        // without it and OnStatusPoll finishes the work. Only the parsed case may load the cache
        // and fill the counters here.
        if (bidi_->RefreshStatus() != CommuUtil::kRefreshCacheParsed) {
            StartTimer(PinfoTimer::StatusPoll, PinfoTimer::FirstPollMs);
        } else {
            statusLoaded_ = 1;
            bidi_->LoadCachedStatus();
            FillCounters();
            loaded = true;
        }
    }
    SyncDisconnectedOffSupport();
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    for (SPowerTimerEntry& entry : timers_) {
        // The choice between the sleep lists reads the status word, so this loop has to come after
        // the status was loaded above. If the status is still outstanding, ReloadSleepChoices
        // repeats the choice once it arrives.
        const bool second = entry.itemId == kSleepTimerItem && UsesSecondSleepList();
        entry.available = LoadTimerChoices(entry, paths, second) ? 1 : 0;
        if (!entry.available)
            entry.MarkUnavailable();
    }
    // UpdatePrinterControls returns at once while this is 0, so it must be set before the call
    // below.
    initialised_ = 1;
    for (SPowerTimerEntry& entry : timers_)
        InitTimerControls(entry.index);
    UpdatePrinterControls(loaded, true);
    return 1;
}

int CDialogPinfo::OnDestroy()
{
    // Status polls and timer queries test for a null reader, so one that runs after this reports
    // failure instead of using the released object.
    bidi_.reset();
    return 1;
}

void CDialogPinfo::StartTimer(UINT_PTR timerId, UINT ms)
{
    if (GetHwnd())
        SetTimer(GetHwnd(), timerId, ms, nullptr);
}

void CDialogPinfo::OnTimer(UINT_PTR timerId)
{
    switch (timerId) {
    case PinfoTimer::StatusPoll: OnStatusPoll(); return;
    case PinfoTimer::ReadTimers:
        // A window timer repeats until it is killed. Killing it before the read makes each start
        // give one read, even when the read waits for the printer.
        KillTimer(GetHwnd(), timerId);
        ReadTimersFromPrinter(kOneTry);
        return;
    case PinfoTimer::ReadBackTimers:
        KillTimer(GetHwnd(), timerId);
        ReadTimersFromPrinter(kReadBackTries);
        return;
    default: return;
    }
}

void CDialogPinfo::OnStatusPoll()
{
    // The timer is stopped first and started again only while the flag is pending. A fresh flag
    // loads the status; any other value, including the -1 used without a reader, ends the polling
    // and marks the counters as not available.
    KillTimer(GetHwnd(), PinfoTimer::StatusPoll);
    const int flag = bidi_ ? bidi_->ReadStatusFlag() : -1;
    if (flag == kStatusFlagPending) {
        StartTimer(PinfoTimer::StatusPoll, PinfoTimer::NextPollMs);
        return;
    }
    bool loaded = false;
    if (flag == kStatusFlagFresh) {
        statusLoaded_ = 1;
        // The cache is loaded first because the three calls after it read the reader's status: the
        // power-off support, the counters and the choice of the sleep list.
        bidi_->LoadCachedStatus();
        SyncDisconnectedOffSupport();
        FillCounters();
        ReloadSleepChoices();
        loaded = true;
    } else {
        counterState_ = extraCounterState_ = CounterState::NotAvailable;
    }
    UpdatePrinterControls(loaded, false);
}

void CDialogPinfo::SyncDisconnectedOffSupport() { supportsDisconnectedOff_ = bidi_ && bidi_->SyncSupportAdFlag(); }

void CDialogPinfo::ReloadSleepChoices()
{
    const auto entry = std::find_if(timers_.begin(), timers_.end(),
                                    [](const SPowerTimerEntry& e) { return e.itemId == kSleepTimerItem; });
    if (entry == timers_.end())
        return;
    IFilePath* paths = DataManager() ? DataManager()->GetFilePathManager() : nullptr;
    // The list chosen at initialisation may have been the wrong one, because the status word was
    // not known then. The entry is loaded again with the word now available.
    if (!LoadTimerChoices(*entry, paths, UsesSecondSleepList())) {
        entry->MarkUnavailable();
        return;
    }
    entry->available = 1;
    DWORD value = 0;
    // A failed query leaves the entry's value and send state as they were. The controls are
    // initialised and refreshed either way, since their list may have changed.
    if (QueryPowerTimer(entry->index, kOneTry, &value)) {
        entry->sendState = TimerSendState::Known;
        entry->currentValue = value;
    }
    InitTimerControls(entry->index);
    RefreshTimerControls(entry->index);
}

void CDialogPinfo::ReadTimersFromPrinter(int tries)
{
    for (SPowerTimerEntry& entry : timers_) {
        DWORD value = 0;
        // Each timer is queried with its own number of tries. One that does not answer keeps its
        // last value, and its controls are refreshed all the same.
        if (QueryPowerTimer(entry.index, tries, &value)) {
            entry.sendState = TimerSendState::Known;
            entry.currentValue = value;
        }
        RefreshTimerControls(entry.index);
    }
}

// ---- Talking to the printer ----

int CDialogPinfo::WaitPrinterReady(int tries)
{
    if (!bidi_)
        return 0;
    const int channel = bidi_->CheckCurrentChannel();
    // Channel -1 means that no command can be sent. Channels other than 1 are accepted without
    // asking for the printer's state; only channel 1 is polled.
    if (channel == -1)
        return 0;
    if (channel != 1)
        return 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (bidi_->GetPrinterStatus() > 0) {
            // The first state that can be read decides, so a printer that reports itself as not
            // ready ends the wait at once. Only a missing status or state leads to the pause and
            // another attempt. With 3 tries and no state at all, the call returns 0 after about
            // three seconds and blocks its caller meanwhile.
            if (const auto state = PrinterState(*bidi_))
                return *state == kPrinterStateReady ? 1 : 0;
        }
        Sleep(kReadyWaitMs);
    }
    return 0;
}

int CDialogPinfo::QueryPowerTimer(DWORD index, int tries, DWORD* value)
{
    if (!WaitPrinterReady(tries) || index > kLastCommandIndex || !PrinterName())
        return 0;
    HANDLE printer = PrinterHandle();
    CommuUtil::CSTMCtrlInk monitor;
    if (!monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind))
        return 0;
    WCHAR library[kLibraryPathChars] = {};
    WCHAR arguments[kLibraryArgumentChars] = {};
    // The query runs through the monitor's communication library, so the monitor must be of a
    // usable kind and yield the library's path before a command can be sent.
    if (!CommuUtil::IsUsableMonitorKind(monitor.GetMonitorKind()) ||
        !monitor.BuildMonitorCommandLine(library, kLibraryPathChars, arguments, kLibraryArgumentChars,
                                         CommuUtil::kActionCommLibrary, printer, nullptr))
        return 0;
    CommuUtil::CRemoteCmd command(index);
    DWORD answer = 0;
    // An answer of 0xFFFFFFFF counts as no value. The caller's variable is written only on
    // success, so a failed query never overwrites it.
    if (command.QueryValue(PrinterName(), library, &answer) != 1 || answer == 0xFFFFFFFFu)
        return 0;
    *value = answer;
    return 1;
}

// ---- The controls ----

void CDialogPinfo::UpdateDuplexFromStatus()
{
    // Without a loaded status the stored duplex value is left alone, so a choice made earlier by
    // the user survives.
    if (!monitorPresent_ || !statusLoaded_ || !bidi_)
        return;
    IUIDataManager* data = DataManager();
    // A newer status may have arrived since the last load. It is taken over before the word is
    // read, and the power-off support is worked out again to match it.
    if (bidi_->ReadStatusFlag() == kStatusFlagFresh && data && data->GetItemValue(kMonitorUsableItem, 0) == 1) {
        bidi_->LoadCachedStatus();
        SyncDisconnectedOffSupport();
    }
    const auto word = StatusWord(*bidi_);
    bool fitted = word && (*word & StatusWordBit::DuplexUnit) != 0;
    if (fitted) {
        CommuUtil::CZQMSBIDI deviceId;
        IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
        // The status bit alone is not enough: a printer whose device ID reports feature 2 is
        // stored as not fitted even when the bit is set.
        if (deviceId.Initialize(PrinterHandle(), DriverName(), PrinterName(), store) &&
            deviceId.HasDeviceFeature(kDuplexFeature))
            fitted = false;
    }
    WriteStoreDword(kDuplexValue, fitted ? 1 : 0);
}

void CDialogPinfo::ShowPrinterIdFromStatus()
{
    if (monitorPresent_ && statusLoaded_ && bidi_) {
        BYTE record[CommuUtil::kInkListDestinationBytes] = {};
        // The first byte is the count. A count above 7 would not fit the 8-byte record, so such a
        // record is ignored and the one already stored is shown.
        if (bidi_->GetInkList(record) && record[0] <= kMaxRecordBytes) {
            BYTE stored[kPrinterIdRecordBytes] = {};
            std::memcpy(stored, record, sizeof(stored));
            WritePrinterIdRecord(stored);
        }
    }
    for (auto& [type, control] : Controls())
        if (auto* id = dynamic_cast<CPrinterID*>(control.get()); id && id->IsShown())
            id->ShowStoredId();
}

void CDialogPinfo::UpdatePrinterControls(bool loaded, bool initial)
{
    if (!initialised_)
        return;
    for (auto& [type, control] : Controls()) {
        auto* duplex = dynamic_cast<CAutoDupCheck*>(control.get());
        if (!duplex || !duplex->IsEligible())
            continue;
        // This writes what the status says to the store, and the lines below read it back, so it
        // must come first. With a status loaded and a monitor present the box only displays the
        // result; without a status the user may set it.
        UpdateDuplexFromStatus();
        if (loaded) {
            DWORD value = 0;
            duplexChecked_ = ReadStoreDword(kDuplexValue, &value) && value == 1;
            duplexEnabled_ = !monitorPresent_;
        } else {
            duplexEnabled_ = true;
        }
    }
    if (loaded && HasModelFlag(PinfoModel::ShowsPrinterId)) {
        // A status that was read supplies the ID itself, so typing is turned off again.
        // EnableIdAfterSheet turns it on once a sheet was printed.
        idEditable_ = false;
        ShowPrinterIdFromStatus();
    }
    // The two flags give three outcomes. Loaded shows StatusRead and not loaded at opening shows
    // Reading, both with the ID sheet barred; not loaded after polling shows NoStatus and allows
    // the sheet, from which the user can learn the ID.
    idSheetAllowed_ = !loaded && !initial;
    conditionStringId_ = loaded ? PinfoString::StatusRead : initial ? PinfoString::Reading : PinfoString::NoStatus;
    for (auto& [type, control] : Controls()) {
        if (control->IsTargetType(PinfoControlType::PageText3))
            control->SetText(counters_.text[2].c_str());
        else if (control->IsTargetType(PinfoControlType::PageText4))
            control->SetText(counters_.text[3].c_str());
    }
    // This comes last because the controls read the members set above when they refresh.
    RefreshControls(nullptr);
}

void CDialogPinfo::EnableIdAfterSheet()
{
    if (!HasModelFlag(PinfoModel::ShowsPrinterId))
        return;
    idEditable_ = true;
    for (auto& [type, control] : Controls()) {
        if (auto* id = dynamic_cast<CPrinterID*>(control.get()); id && id->IsShown()) {
            id->ShowStoredId();
            id->Update();
        }
    }
}

// ---- OK ----

bool CDialogPinfo::StoreDuplexFromCheck()
{
    for (auto& [type, control] : Controls()) {
        auto* duplex = dynamic_cast<CAutoDupCheck*>(control.get());
        // A disabled box only mirrors the value taken from the status, which is already in the
        // store. Only a box the user could change is written, both to the store and to function
        // 164.
        if (!duplex || !duplex->IsEligible() || !duplex->IsEnabled())
            continue;
        const bool checked = duplex->IsBoxChecked();
        WriteStoreDword(kDuplexValue, checked ? 1 : 0);
        if (IUIDataManager* data = DataManager())
            data->SetItemValue(kDuplexFunction, checked ? 1 : 0, 0, nullptr, 0, 0, 0);
    }
    return true;
}

bool CDialogPinfo::StorePrinterIdFromText(CComCtrl& control)
{
    WCHAR text[kPrinterIdChars + 1] = {};
    control.GetText(text, kPrinterIdChars + 1);
    // Digits only, counted without overflow, so that a long number cannot
    // wrap around into the accepted range.
    const std::u16string typed(text);
    // Stays -1 for empty text or text with a character that is not a digit, which fails the range
    // test below. "042" runs through 0, 4 and 42 and is accepted, while "256" is a number but too
    // large.
    long long value = -1;
    if (!typed.empty() && typed.size() <= kPrinterIdChars &&
        std::all_of(typed.begin(), typed.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        value = 0;
        for (char16_t c : typed)
            value = value * 10 + (c - u'0');
    }
    BYTE record[kPrinterIdRecordBytes] = {};
    if (value >= 0 && value <= kMaxPrinterId && ReadPrinterIdRecord(record)) {
        // Only the byte after the count changes; the rest is written back as read. With nothing
        // stored, the default {1, 0, ...} becomes {1, 42, 0, ...} for a typed 42.
        record[1] = static_cast<BYTE>(value);
        if (WritePrinterIdRecord(record))
            return true;
    }
    control.ShowFunctionMessage(kPrinterIdMessage, {u"0", u"255"});
    return false;
}

int CDialogPinfo::OnOK()
{
    // The duplex choice is stored before the IDs are checked, so it is kept even when an ID is
    // turned down.
    StoreDuplexFromCheck();
    bool idAccepted = true;
    if (HasModelFlag(PinfoModel::ShowsPrinterId)) {
        for (auto& [type, control] : Controls()) {
            auto* id = dynamic_cast<CPrinterID*>(control.get());
            if (id && !StorePrinterIdFromText(*id))
                idAccepted = false;
        }
    }
    // The base class's OK runs only if every ID was accepted; otherwise 0 is returned without
    // calling it.
    return idAccepted && CDialogCommon::OnOK() ? 1 : 0;
}

// ---- The power timers ----

SPowerTimerEntry* CDialogPinfo::TimerEntry(DWORD index) { return index < timers_.size() ? &timers_[index] : nullptr; }

void CDialogPinfo::SetTimerValue(DWORD index, DWORD value)
{
    SPowerTimerEntry* entry = TimerEntry(index);
    if (!entry)
        return;
    // Changes only the dialog's copy and the controls that show the value; nothing is sent to the
    // printer here and the send state stays as it is.
    entry->currentValue = value;
    for (auto& [type, control] : Controls())
        if (auto* timer = dynamic_cast<CTimerComCtrl*>(control.get());
            timer && timer->TimerIndex() == index && timer->IsValueControl())
            timer->Refresh();
}

void CDialogPinfo::RefreshTimerControls(DWORD index, bool conditionAndListOnly)
{
    for (auto& [type, control] : Controls())
        if (auto* timer = dynamic_cast<CTimerComCtrl*>(control.get()); timer && timer->TimerIndex() == index) {
            // The restriction applies to Refresh alone. Update still runs for every control of
            // this timer, so those left out keep their content but have their state worked out
            // again.
            if (!conditionAndListOnly || timer->IsConditionOrList())
                timer->Refresh();
            control->Update();
        }
}

void CDialogPinfo::InitTimerControls(DWORD index)
{
    SPowerTimerEntry* entry = TimerEntry(index);
    if (!entry)
        return;
    for (auto& [type, control] : Controls()) {
        auto* timer = dynamic_cast<CTimerComCtrl*>(control.get());
        if (!timer || timer->TimerIndex() != index)
            continue;
        // A type of 0 marks an empty slot in the entry's list and is skipped. A control is
        // initialised only if it belongs to this timer and matches one of the listed types.
        for (DWORD kind : entry->controlTypes)
            if (kind != 0 && control->IsTargetType(kind))
                timer->Init();
    }
}

} // namespace UIProc
