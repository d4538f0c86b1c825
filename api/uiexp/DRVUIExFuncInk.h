// The ink-line object behind DRVUIExFunc1: made for one call, it binds the
// printer the request names to an ink-line data manager of its own and
// serves one code (pre-print data, status-object deletion, print-mode check,
// media adaptation, quality from the media, default font face). Whatever
// the printer's line, the ink-line data manager answers.
#pragma once

#include <memory>
#include <string>

#include "api/ZQDriverAPI.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

namespace CommuUtil {
class CBidiInk;
}
namespace DataMgr {
class CDataManagerInk;
}
namespace UICore {
class CUICore;
}

namespace UIExpFunc {

inline constexpr LONG kExNotServed = 0;
inline constexpr LONG kExDone = DRVUIEX_OK;
inline constexpr LONG kExNotApplied = DRVUIEX_NOT_APPLIED;
inline constexpr LONG kExFailed = DRVUIEX_FAILED;

// The logical-printer words the extended functions test: the first and
// second flag words and three further words of the ink line's summary.
struct SLogPrinterWords {
    DWORD first = 0;
    DWORD second = 0;
    DWORD word1 = 0;
    DWORD word2 = 0;
    DWORD word3 = 0;
};

// The size a caller's DEVMODE claims (dmSize + dmDriverExtra), only when the
// record passes the private-record check; 0 otherwise.
DWORD CheckedDevModeSize(const void* devmode);

class CDRVUIExFuncInk : public IDRVUIExFunc {
public:
    CDRVUIExFuncInk();
    ~CDRVUIExFuncInk() override;
    CDRVUIExFuncInk(const CDRVUIExFuncInk&) = delete;
    CDRVUIExFuncInk& operator=(const CDRVUIExFuncInk&) = delete;

    LONG Dispatch(LONG code, LONG subCode, void* input, void* output) override;

    // Runs the print-time authentication dialog for the printer over the
    // settings that ask for it; true when the job may go on. The driver's
    // module gives it: without one, a job whose settings ask for the dialog
    // is cancelled.
    using AuthenticationRunner = bool (*)(HANDLE printer, UICore::CUICore& engine);
    void SetAuthenticationRunner(AuthenticationRunner runner) { authenticationRunner_ = runner; }

    // --- the operations the codes share ---
    void SetPrinter(HANDLE printer)
    {
        printer_ = printer;
        traceEnabled_ = -1;
    }
    HANDLE Printer() const { return printer_; }
    // Made on first use for the stored printer; null when it cannot be.
    DataMgr::CDataManagerInk* GetDataManager();
    // Replaces the data manager by one that loads the model normally.
    DataMgr::CDataManagerInk* RecreateDataManager();
    // Applies the caller's DEVMODE to the settings; 0 when refused or failed.
    int MergeInputDevMode(const void* devmode);
    // The current value of a function as display text; 0 when unavailable.
    int GetItemText(DWORD functionId, std::u16string& text);
    DWORD GetFunctionValue(DWORD functionId);
    DWORD GetMaxTextLength(DWORD functionId);
    // The integer value or current element of a function; false when the
    // model lacks it or it cannot be read.
    bool ReadFunction(DWORD functionId, DWORD& value);
    // Attribute `attribute` of the current element of a function; 0 when it
    // cannot be read.
    DWORD CurrentElementAttribute(DWORD functionId, SHORT attribute);
    DWORD ElementAttribute(DWORD functionId, DWORD eid, SHORT attribute);
    SLogPrinterWords LogPrinterWords();
    // Writes a performance-log line when the printer's log is switched on.
    void Trace(const char* message);

    // --- the codes ---
    LONG DeleteStatusObject(const void* input);
    LONG ApplyInkSpecialValue(void* input, void* output);
    LONG CheckPrintMode(LONG subCode, void* input, void* output);
    LONG QualityFromMedia(LONG subCode, void* input, void* output);
    LONG GetDefaultFontFace(void* output);
    LONG RunAuthenticationDialog(const void* input);
    // Code 50 (DRVUIExFuncInkMedia.cpp).
    LONG SetPrinterMedia(void* input, void* output);
    // The media of the printer's paper entry to switch to: 1 with `media`
    // set, 0 when there is none or the printer already holds the current
    // media and paper.
    int GetDevicePaperInfo(CommuUtil::CBidiInk& status, WORD& media);
    // Code 8 (PrePrintData.cpp).
    LONG GetPrePrintData(LONG subCode, void* input, void* output);
    LONG GetPrePrintData1(const SPrePrintDataRequest& request, SPrePrintData1& data, bool replay);
    LONG GetPrePrintData2(const SPrePrintDataRequest& request, SPrePrintData2& data, bool replay);
    LONG GetPrePrintData3(const SPrePrintDataRequest& request, SPrePrintData3& data, bool replay);

    // The request's status object when this module issued it, or a new one
    // (issued to the caller) when the request names none; null otherwise.
    CommuUtil::CBidiInk* TakeStatusObject(const void* given, bool& created);
    // The replay option of the printer's status, settings and stored values
    // (ReplayOption.cpp); refreshes the values it keeps in the settings store.
    DWORD ComputeReplayOption(CommuUtil::CBidiInk& status);

private:
    bool PrintModeCheckHolds();
    bool MediaKeepsTwoSided(WORD media);
    // The first selectable print mode that recommends the quality; 0 for none.
    DWORD ConvertQualityLevelToMode(DWORD quality);
    LONG ApplyPrinterMedia(const void* input, void* output, WORD media, DWORD mode);
    void FillCredentials(const SPrePrintDataRequest& request, const JOB_INFO_2W& job, SPrePrintData2& data);
    // A client-side printer, or one whose settings switch the monitor off.
    bool HasNoMonitor();
    // False when a monitor was found but its command line could not be built.
    bool FillMonitorCommand(const SPrePrintDataRequest& request, SPrePrintData3& data);
    LONG WriteDevMode(void* buffer);

    std::unique_ptr<DataMgr::CDataManagerInk> dataManager_;
    AuthenticationRunner authenticationRunner_ = nullptr;
    HANDLE printer_ = nullptr;
    int traceEnabled_ = -1;
};

} // namespace UIExpFunc
