/*
 * Obtains the ink status reply of one printer and parses it into reply_, the state that the ink
 * queries read. The bytes come from the value cached in the settings store, from the status
 * monitor's communication library or from a KX channel, and each path passes them through
 * TakeReply and then ParseReply. RefreshStatus decides from a stored flag and time whether to load
 * the cache or start the monitor. One of the reading methods has to run before the ink queries
 * have a reply to answer from. Exceptions in the reading methods are caught and become that
 * method's failure answer.
 */
#include "services/BidiInk.h"

#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Module.h"
#include "platform/Process.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/DllModule.h"
#include "services/FilePath.h"
#include "services/InkStatusExports.h"
#include "services/LaunchChecks.h"
#include "services/STMWrapper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace CommuUtil {

namespace {

constexpr FileUtil::FilePathId kKXLibraryPathId = FilePathIds::BidiLibrary;
constexpr DWORD kPathChars = 384;
// Counts the terminator, so ReadStatusFromChannel keeps at most 259 bytes of an ANSI printer name.
constexpr DWORD kAnsiNameBytes = 260;
constexpr DWORD kModelInkId9 = 9;

// A name that does not fit is cut to kStmNameChars - 1 characters; lstrcpynW still terminates it.
void CopyName(WCHAR (&destination)[kStmNameChars], LPCWSTR source)
{
    lstrcpynW(destination, source, static_cast<int>(kStmNameChars));
}

} // namespace

// Without a data manager, driver name or printer name the object stays unbound with its default
// fields. A store that cannot be opened does not prevent binding, because the cache methods test
// store_ themselves.
CBidiInk::CBidiInk(HANDLE printer, DataMgr::IDataManagerAccess* dataManager, LPCWSTR driverName, LPCWSTR printerName,
                   const ModelInkRecord* modelInks)
{
    try {
        if (dataManager == nullptr || driverName == nullptr || printerName == nullptr)
            return;
        CopyName(driverName_, driverName);
        CopyName(printerName_, printerName);
        printer_ = printer != nullptr ? printer : dataManager->GetPrinterHandle();
        WCHAR storePath[kPathChars] = {};
        IFilePath* paths = dataManager->GetFilePathManager();
        if (paths != nullptr && paths->GetPath(FilePathIds::SettingsStoreLibrary, storePath, kPathChars, nullptr)) {
            // The controller moves into store_ after Initialize has succeeded, so a non-null
            // store_ means an initialized store everywhere else.
            auto store = std::make_unique<AUDF::CAUDFController>();
            if (SUCCEEDED(store->Initialize(kAUDFModeLibrary, printer_, storePath)))
                store_ = std::move(store);
        }
        monitor_ = std::make_unique<CSTMCtrlInk>();
        monitor_->LoadMonitorInfo(printer_, kInkMonitorInfoKind);
        monitorKind_ = monitor_->IsInitialized() ? monitor_->GetMonitorKind() : -1;
        if (modelInks != nullptr)
            modelInks_ = std::make_unique<ModelInkRecord>(*modelInks);
        ReadDriverFolder();
        // Set last: an exception in any step above leaves the object unbound, and GetPrinterStatus
        // and CheckCurrentChannel then refuse to run.
        bound_ = true;
    } catch (...) {
        bound_ = false;
    }
}

// printer_ is a plain handle that is not closed here, whether it came from the caller or the data
// manager. Its owner must keep it open while this object is in use.
CBidiInk::~CBidiInk() = default;

// Takes the folder from the driver path in the level 2 driver record. If a query fails,
// driverFolder_ stays empty and the constructor carries on.
void CBidiInk::ReadDriverFolder()
{
    DWORD needed = 0;
    // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and to store
    // the needed size. A size smaller than the fixed structure is refused, since reading
    // pDriverPath could then run past the buffer.
    if (GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(DRIVER_INFO_2W))
        return;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
    if (!buffer || !GetPrinterDriverW(printer_, nullptr, 2, buffer.get(), needed, &needed))
        return;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.get());
    if (info->pDriverPath == nullptr)
        return;
    // pDriverPath points into buffer, so the text is copied while that is alive. Keeping slash + 1
    // characters turns C:\drv\a.dll into C:\drv\, and a path without a backslash becomes empty.
    std::u16string folder(info->pDriverPath);
    const size_t slash = folder.rfind(u'\\');
    folder.resize(slash == std::u16string::npos ? 0 : slash + 1);
    CopyName(driverFolder_, folder.c_str());
}

// Uses store_ unchecked, so a caller must have tested it.
BOOL CBidiInk::WriteStatusFlag(DWORD value)
{
    // Lowest byte first, the order ReadStatusFlag expects: 0x01020304 is stored as 04 03 02 01.
    const BYTE bytes[sizeof(DWORD)] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                       static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return store_->SetBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusFlagValue, bytes, sizeof(bytes));
}

// Answers -1 when there is no store, no value or a value that is not exactly four bytes. A stored
// 0xFFFFFFFF gives the same answer, so it cannot serve as a flag.
int CBidiInk::ReadStatusFlag()
{
    try {
        if (!store_)
            return -1;
        BYTE bytes[sizeof(DWORD)] = {};
        DWORD size = sizeof(bytes);
        if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusFlagValue, bytes, &size) ||
            size != sizeof(bytes))
            return -1;
        // The top byte is widened to DWORD before the shift, because shifting it as an int could
        // reach the sign bit. Bytes 04 03 02 01 give 0x01020304.
        const DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
        return static_cast<int>(value);
    } catch (...) {
        return -1;
    }
}

BOOL CBidiInk::IsCachedStatusFresh(int minutes)
{
    try {
        // The cache rule of the status monitor is fixed at three minutes.
        if (!store_ || minutes != kStatusFreshMinutes || !IsUsableMonitorKind(monitorKind_))
            return FALSE;
        SYSTEMTIME fetched{};
        DWORD size = sizeof(fetched);
        if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusTimeValue,
                                      reinterpret_cast<LPBYTE>(&fetched), &size) ||
            size != sizeof(fetched))
            return FALSE;
        SYSTEMTIME now{};
        // The comparison uses local time, so the stored time has to be local as well.
        GetLocalTime(&now);
        return IsStatusTimeFresh(fetched, now) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// An unreadable flag or a stale time leads to a new request whatever the flag says. With a fresh
// time the flag decides, and a request already marked as under way does not start a second
// monitor.
int CBidiInk::RefreshStatus()
{
    try {
        const int flag = ReadStatusFlag();
        const auto requestRefresh = [&] {
            return RequestStatusFromMonitor(kMonitorActionRefreshCache) ? kRefreshUnderWay : kRefreshNotStarted;
        };
        if (flag == -1 || !IsCachedStatusFresh(kStatusFreshMinutes))
            return requestRefresh();
        switch (static_cast<DWORD>(flag)) {
        case kStatusFlagReplyReady: LoadCachedStatus(); return kRefreshCacheParsed;
        case kStatusFlagRequested: return kRefreshUnderWay;
        case kStatusFlagNoMonitor: return requestRefresh();
        // An unknown flag with a fresh time counts as under way; once the time is stale, the test
        // above requests a refresh.
        default: return kRefreshUnderWay;
        }
    } catch (...) {
        return kRefreshNotStarted;
    }
}

// Marks the cache as requested, then starts the monitor hidden with the command line built for
// this action. TRUE means that the process was started, not that a reply has arrived.
BOOL CBidiInk::RequestStatusFromMonitor(int action)
{
    try {
        if (!store_)
            return FALSE;
        // Written before the launch, so that this write cannot replace a flag stored after the
        // monitor has started.
        WriteStatusFlag(kStatusFlagRequested);
        WCHAR program[kStmArgumentChars] = {};
        WCHAR arguments[kStmArgumentChars] = {};
        const bool built = monitor_ && monitor_->BuildMonitorCommandLine(program, kStmArgumentChars, arguments,
                                                                         kStmArgumentChars, action, printer_, nullptr);
        // A request that no monitor will answer must not stay marked as under way.
        if (built && program[0] != u'\0' &&
            monitor_->StartProcess(program, kStmArgumentChars, arguments, kStmArgumentChars, SW_HIDE))
            return TRUE;
        WriteStatusFlag(kStatusFlagNoMonitor);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Keeps the reply with one zero byte behind it, so replyBytes_ holds length + 1 bytes. ParseReply
// and ReplyLength subtract that byte again; even a reply of length 0 makes the vector non-empty.
void CBidiInk::TakeReply(const BYTE* bytes, DWORD length)
{
    replyBytes_.assign(bytes, bytes + length);
    replyBytes_.push_back(0);
}

// Drops the previous bytes first, so after a failed read HasReply answers false instead of showing
// an old reply. The fields in reply_ are not reset here.
void CBidiInk::LoadCachedStatus()
{
    try {
        if (!store_)
            return;
        replyBytes_.clear();
        DWORD size = 0;
        // With a null buffer this call asks for the size alone.
        if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusReplyValue, nullptr, &size))
            return;
        // The extra byte keeps the buffer non-empty for a size of 0 and leaves room if the value
        // has grown by one byte since the size query.
        std::vector<BYTE> buffer(static_cast<size_t>(size) + 1);
        DWORD read = static_cast<DWORD>(buffer.size());
        if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kStatusReplyValue, buffer.data(),
                                      &read) ||
            read > buffer.size())
            return;
        TakeReply(buffer.data(), read);
        ParseReply();
    } catch (...) {
    }
}

// The command line builder doubles as the path lookup: for kActionCommLibrary its program text is
// the library path, and the arguments are thrown away. An empty path counts as failure.
bool CBidiInk::CommLibraryPath(LPWSTR path, DWORD chars)
{
    WCHAR arguments[kStmArgumentChars] = {};
    return monitor_ &&
           monitor_->BuildMonitorCommandLine(path, chars, arguments, kStmArgumentChars, kActionCommLibrary, printer_,
                                             nullptr) &&
           path[0] != u'\0';
}

// Reads the status directly through the communication library and returns the reply length in
// bytes, or 0 on failure. The interface flag and extra value are reset first, so they describe
// this call even when it fails early.
DWORD CBidiInk::GetPrinterStatus()
{
    try {
        interfaceFlag_ = 0;
        extraValue_ = 0;
        WCHAR path[kStmArgumentChars] = {};
        if (!bound_ || !CommLibraryPath(path, kStmArgumentChars))
            return 0;
        FileUtil::CDllModule library;
        if (!library.Load(path, false))
            return 0;
        auto status3 = library.Export<PrGetPrinterStatus3Fn>("PrGetPrinterStatus3");
        auto status2 = library.Export<PrGetPrinterStatus2Fn>("PrGetPrinterStatus2");
        auto release = library.Export<PrReleasePrinterStatusFn>("PrReleasePrinterStatus");
        auto status = library.Export<PrGetPrinterStatusFn>("PrGetPrinterStatus");
        // The newer interface needs its release export as well as a status export, because its
        // replies go back through release. Without release the code falls back to
        // PrGetPrinterStatus, even if PrGetPrinterStatus3 is there.
        interfaceFlag_ = (status3 != nullptr || status2 != nullptr) && release != nullptr ? 1 : 0;
        if (!interfaceFlag_ && status == nullptr)
            return 0;
        BYTE* reply = nullptr;
        INT count = 0;
        if (interfaceFlag_) {
            // PrGetPrinterStatus3 is preferred when both exist; it also takes the printer handle.
            count = status3 != nullptr ? status3(printerName_, &reply, &extraValue_, printer_)
                                       : status2(printerName_, &reply, &extraValue_);
        } else {
            const std::string name = zq::WideToAnsi(printerName_);
            count = status(name.c_str(), &reply);
        }
        // The way to free the reply must match the interface that supplied it: release for the
        // newer one, GlobalFree for the older one.
        const auto freeReply = [&] {
            if (reply == nullptr)
                return;
            if (interfaceFlag_)
                release(reply);
            else
                GlobalFree(reply);
        };
        // A reply may have been allocated even when the count reports failure, so it is freed on
        // this path too.
        if (count < 1 || reply == nullptr) {
            freeReply();
            return 0;
        }
        // The bytes are copied before the library's buffer is freed; parsing then works on the
        // copy.
        TakeReply(reply, static_cast<DWORD>(count));
        freeReply();
        ParseReply();
        return static_cast<DWORD>(count);
    } catch (...) {
        return 0;
    }
}

// Opens a channel through the KX library, reads one status reply from it and closes it. It takes
// the printer name from the data manager passed in and does not use the stored printerName_.
int CBidiInk::ReadStatusFromChannel(DataMgr::IDataManagerAccess* dataManager)
{
    try {
        if (dataManager == nullptr || dataManager->GetFilePathManager() == nullptr)
            return kChannelUnavailable;
        WCHAR path[kPathChars] = {};
        if (!dataManager->GetFilePathManager()->GetPath(kKXLibraryPathId, path, kPathChars, nullptr))
            return kChannelUnavailable;
        FileUtil::CDllModule module;
        if (!module.Load(path, false))
            return kChannelUnavailable;
        KXInitializeFn initialize = nullptr;
        KXOpenChannelFn open = nullptr;
        KXCloseChannelFn close = nullptr;
        KXReleaseFn release = nullptr;
        KXGetAvailableChannelFn available = nullptr;
        KXGetStatusFn getStatus = nullptr;
        const HMODULE m = module.GetHandle();
        if (!zq::BindProc(m, "KXInitialize", initialize) || !zq::BindProc(m, "KXOpenChannel", open) ||
            !zq::BindProc(m, "KXCloseChannel", close) || !zq::BindProc(m, "KXRelease", release) ||
            !zq::BindProc(m, "KXGetAvailableChannel", available))
            return kChannelUnavailable;
        // This export is optional: without it a channel is still opened and closed, and the answer
        // is kChannelRead with no new reply.
        zq::BindProc(m, "KXGetStatus", getStatus);
        if (initialize() != 0)
            return kChannelUnavailable;
        // Balances the successful initialize on every later return and on exceptions. Being
        // declared after module, it is destroyed first, so release runs before the module object
        // goes away.
        struct Released {
            KXReleaseFn release;
            ~Released() { release(); }
        } released{release};
        const PRINTER_INFO_4W* info = dataManager->GetPrinterInfo4();
        if (info == nullptr || info->pPrinterName == nullptr)
            return kChannelUnavailable;
        std::string name = zq::WideToAnsi(info->pPrinterName);
        if (name.size() >= kAnsiNameBytes)
            name.resize(kAnsiNameBytes - 1);
        INT channel = open(kKXVersion, name.c_str(), kKXStatusChannel);
        if (channel <= 0) {
            DWORD size = 0;
            // When the status channel does not open, the library is asked for its channel list,
            // first for the size and then for the entries. The kinds are tried in list order until
            // one opens.
            if (available(kKXVersion, name.c_str(), nullptr, &size) == kKXMoreEntries && size != 0) {
                std::vector<BYTE> entries(size);
                const INT count = available(kKXVersion, name.c_str(), entries.data(), &size);
                // Only the entries the buffer really holds are read.
                const size_t usable = std::min<size_t>(count > 0 ? count : 0,
                                                       std::min<size_t>(size, entries.size()) / kKXEntryBytes);
                for (size_t i = 0; i < usable && channel <= 0; ++i) {
                    INT kind = 0;
                    // An entry begins with its channel kind. memcpy is used because a position in
                    // a byte buffer need not be aligned for an INT.
                    std::memcpy(&kind, entries.data() + i * kKXEntryBytes, sizeof(kind));
                    channel = open(kKXVersion, name.c_str(), kind);
                }
            }
        }
        if (channel <= 0)
            return kChannelUnavailable;
        if (getStatus != nullptr)
            ReadChannelReply(getStatus, channel);
        close(channel);
        return kChannelRead;
    } catch (...) {
        return kChannelUnavailable;
    }
}

// Parses the channel's reply if one can be read. Otherwise the bytes and fields of an earlier
// reply stay as they were.
void CBidiInk::ReadChannelReply(KXGetStatusFn getStatus, INT channel)
{
    DWORD size = 0;
    getStatus(channel, nullptr, &size);
    if (size == 0)
        return;
    std::vector<BYTE> buffer(static_cast<size_t>(size) + 1);
    // The spare byte of the buffer is not offered to the library, so an accepted length is at most
    // the size first reported.
    DWORD read = size;
    // A reported length beyond the buffer is not believed.
    if (getStatus(channel, buffer.data(), &read) > 0 && read <= size) {
        TakeReply(buffer.data(), read);
        ParseReply();
    }
}

int CBidiInk::CheckCurrentChannel()
{
    try {
        WCHAR path[kStmArgumentChars] = {};
        if (!bound_ || !CommLibraryPath(path, kStmArgumentChars))
            return -1;
        FileUtil::CDllModule library;
        library.Load(path, false);
        auto check = library.Export<PrCheckCurrentChannel2Fn>("PrCheckCurrentChannel2");
        return check != nullptr ? check(printerName_) : -1;
    } catch (...) {
        return -1;
    }
}

// Parses the bytes last kept by TakeReply, without their terminator; -1 means that there is no
// reply or that parsing threw. The model ink record may be null.
int CBidiInk::ParseReply()
{
    try {
        if (replyBytes_.empty())
            return -1;
        return reply_.Parse(replyBytes_.data(), static_cast<DWORD>(replyBytes_.size() - 1), modelInks_.get());
    } catch (...) {
        return -1;
    }
}

uint32_t CBidiInk::GetInkErrorBits() const { return reply_.GetInkErrorBits(); }
uint32_t CBidiInk::GetSupplyWarningFlags() const { return reply_.GetSupplyWarningFlags(); }
BOOL CBidiInk::GetInkList(BYTE* destination) const { return reply_.GetInkList(destination); }
BOOL CBidiInk::GetStatusField15(BYTE* destination, DWORD* size) const
{
    return reply_.GetStatusField15(destination, size);
}

void CBidiInk::GetInkLevelSummary(uint32_t (&record)[kInkSummaryWords]) const
{
    reply_.GetInkLevelSummary(record, modelInks_.get());
}

// Asks the printer summary for the ink in this slot and compares its id with 9. A slot outside
// group A, an empty ink list or a missing summary answers FALSE.
BOOL CBidiInk::HasModelInkId9(DWORD slot, DataMgr::IDataManagerAccess* dataManager) const
{
    try {
        if (dataManager == nullptr || reply_.Inks().empty() || !reply_.InGroupA(slot))
            return FALSE;
        DataMgr::ILogPrinterSummary* summary = dataManager->GetLogPrinter();
        if (summary == nullptr)
            return FALSE;
        DWORD id = 0;
        DWORD value = 0;
        WCHAR name[kStmNameChars] = {};
        return summary->GetInkEntry(slot, &id, &value, name, kStmNameChars) && id == kModelInkId9;
    } catch (...) {
        return FALSE;
    }
}

// Decides from the ink levels, the group A slots and the ink warnings of list 4. An ink at level 0
// or a group without slots answers FALSE.
BOOL CBidiInk::CheckCartridgeSet(DataMgr::IDataManagerAccess* dataManager) const
{
    try {
        const auto& inks = reply_.Inks();
        const auto& warnings = reply_.List(4);
        if (inks.empty() || !warnings)
            return FALSE;
        for (const InkEntry& ink : inks)
            if (ink.level == 0)
                return FALSE;
        // Slots with ink id 9 count as black and the remaining group A slots as other. Without a
        // data manager every slot counts as other.
        int black = 0;
        int other = 0;
        for (size_t slot = 0; slot < inks.size(); ++slot) {
            if (!reply_.InGroupA(slot))
                continue;
            (HasModelInkId9(static_cast<DWORD>(slot), dataManager) ? black : other) += 1;
        }
        if (black == 0 && other == 0)
            return FALSE;
        const bool mixed = black > 0 && other > 0;
        bool blackWarning = false;
        bool otherWarning = false;
        for (BYTE code : *warnings) {
            if (!IsInkWarning(code))
                continue;
            // The low four bits of a warning code are the slot, so a code ending in hex 3 concerns
            // slot 3.
            const DWORD slot = code & 0x0F;
            if (!reply_.InGroupA(slot)) {
                // One ink warning outside group A cancels those already found and ends the search,
                // so the result is FALSE.
                blackWarning = otherWarning = false;
                break;
            }
            (HasModelInkId9(slot, dataManager) ? blackWarning : otherWarning) = true;
        }
        // With both kinds present, the warnings must concern black slots alone: one on black gives
        // TRUE, one on black and one on other gives FALSE. With a single kind, one warning is
        // enough.
        return (mixed ? blackWarning && !otherWarning : blackWarning || otherWarning) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Lets the value in the reply override the stored one, and falls back to the stored one when the
// reply has none.
BOOL CBidiInk::SyncSupportAdFlag()
{
    try {
        BYTE stored = 0;
        DWORD size = sizeof(stored);
        if (!store_ ||
            !store_->QueryBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kSupportAdValue, &stored, &size))
            stored = 0;
        const std::optional<bool> reported = reply_.SupportAd();
        if (!reported)
            return stored == 1 ? TRUE : FALSE;
        const BYTE flag = *reported ? 1 : 0;
        // Written on a difference alone. A missing value was read as 0, so a reported 0 creates no
        // entry, while a reported 1 is stored.
        if (stored != flag && store_)
            store_->SetBinaryValue(kAUDFPrinterRoot, driverName_, printerName_, kSupportAdValue, &flag, sizeof(flag));
        return flag == 1 ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
