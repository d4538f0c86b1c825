// The ink status reader of one printer: takes the status reply from the
// status cache when it is fresh, starts the status monitor to refresh it
// otherwise, or asks the printer through the status monitor's communication
// library or the bidirectional communication library, and parses the reply.
#pragma once

#include "platform/WinTypes.h"
#include "services/AUDFController.h"
#include "services/DataManagerAccess.h"
#include "services/InkStatusExports.h"
#include "services/InkStatusReply.h"
#include "services/STMCtrlInk.h"

#include <memory>
#include <vector>

namespace CommuUtil {

// Answers of RefreshStatus.
inline constexpr int kRefreshCacheParsed = 0;
inline constexpr int kRefreshUnderWay = 1;
inline constexpr int kRefreshNotStarted = 2;

// Answers of ReadStatusFromChannel.
inline constexpr int kChannelRead = 0;
inline constexpr int kChannelUnavailable = 2;

inline constexpr int kStatusFreshMinutes = 3;
inline constexpr int kMonitorActionRefreshCache = 10;
inline constexpr WCHAR kSupportAdValue[] = u"SUP_AD";

class CBidiInk {
public:
    // `printer` may be null (the data manager's handle is used then); the
    // model ink record is copied.
    CBidiInk(HANDLE printer, DataMgr::IDataManagerAccess* dataManager, LPCWSTR driverName, LPCWSTR printerName,
             const ModelInkRecord* modelInks);
    virtual ~CBidiInk();
    CBidiInk(const CBidiInk&) = delete;
    CBidiInk& operator=(const CBidiInk&) = delete;

    int RefreshStatus();
    int ReadStatusFlag();
    // Only the status monitor's own window of kStatusFreshMinutes is known;
    // any other window answers 0, so the cache is refreshed.
    BOOL IsCachedStatusFresh(int minutes);
    BOOL RequestStatusFromMonitor(int action);
    void LoadCachedStatus();
    DWORD GetPrinterStatus();
    int ReadStatusFromChannel(DataMgr::IDataManagerAccess* dataManager);
    int CheckCurrentChannel();
    int ParseReply();

    uint32_t GetInkErrorBits() const;
    uint32_t GetSupplyWarningFlags() const;
    BOOL HasModelInkId9(DWORD slot, DataMgr::IDataManagerAccess* dataManager) const;
    BOOL CheckCartridgeSet(DataMgr::IDataManagerAccess* dataManager) const;
    BOOL GetInkList(BYTE* destination) const;
    void GetInkLevelSummary(uint32_t (&record)[kInkSummaryWords]) const;
    BOOL SyncSupportAdFlag();
    BOOL GetStatusField15(BYTE* destination, DWORD* size) const;

    // The fields of the last parse, the interface flag and extra value of the
    // last direct read, and the driver folder (with its trailing backslash).
    const CInkStatusReply& Reply() const { return reply_; }
    // The status reply as received (without the terminator kept after it).
    bool HasReply() const { return !replyBytes_.empty(); }
    const BYTE* ReplyBytes() const { return replyBytes_.data(); }
    DWORD ReplyLength() const { return replyBytes_.empty() ? 0 : static_cast<DWORD>(replyBytes_.size() - 1); }
    DWORD InterfaceFlag() const { return interfaceFlag_; }
    DWORD ExtraValue() const { return extraValue_; }
    LPCWSTR DriverFolder() const { return driverFolder_; }
    int MonitorKind() const { return monitorKind_; }
    bool IsBound() const { return bound_; }

private:
    bool CommLibraryPath(LPWSTR path, DWORD chars);
    void ReadDriverFolder();
    void TakeReply(const BYTE* bytes, DWORD length);
    BOOL WriteStatusFlag(DWORD value);
    void ReadChannelReply(KXGetStatusFn getStatus, INT channel);

    bool bound_ = false;
    HANDLE printer_ = nullptr;
    WCHAR printerName_[kStmNameChars] = {};
    WCHAR driverName_[kStmNameChars] = {};
    std::unique_ptr<ModelInkRecord> modelInks_;
    std::unique_ptr<AUDF::CAUDFController> store_;
    std::unique_ptr<CSTMCtrlInk> monitor_;
    int monitorKind_ = -1;
    std::vector<BYTE> replyBytes_; // the reply and its terminator; empty without a reply
    DWORD interfaceFlag_ = 0;
    DWORD extraValue_ = 0;
    CInkStatusReply reply_;
    WCHAR driverFolder_[kStmNameChars] = {};
};

} // namespace CommuUtil
