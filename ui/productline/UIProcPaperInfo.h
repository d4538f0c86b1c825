// The paper an ink-jet printer reports in its paper sources, compared with
// the paper of the job being set up, and taken over into the job settings on
// request. The report is the status reply the status monitor last stored for
// the printer; nothing here talks to the printer. A short-lived object: made
// for one check or one take-over, it keeps nothing but whether the model has
// an automatic source that selects among trays by their reported paper.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/WinTypes.h"
#include "services/STMStatus.h"

namespace CommuUtil {
class CSTMWrapper;
}

namespace UIProc {

class CUIDataPackageCommon;
class CUIProcManagerCommon;
class IUIDataManager;

// Functions the paper check reads and sets.
namespace PaperFunction {
inline constexpr DWORD Media = 1, PaperSize = 9, CustomWidth = 10, CustomLength = 11, CustomWidthInch = 12,
                       CustomLengthInch = 13, SizeTarget = 34, JobSize = 35, InchPair = 109;
inline constexpr DWORD Source = 7;
} // namespace PaperFunction

// Paper-source element flags.
namespace SourceFlag {
inline constexpr DWORD Checked = 0x8000000, MediaOnly = 0x800, AllSources = 0x200, InAllSources = 0x400,
                       Automatic = 0x1000000, AutoFromTrays = 0x40000000, ReportsPaper = 0x2000, Tray = 0x100000,
                       OwnPaper = 0x4000;
} // namespace SourceFlag

// Mismatch bits; 1 is "no check was possible".
namespace PaperMismatch {
inline constexpr DWORD None = 0, NotChecked = 1, Media = 0x10, Size = 0x20, Both = Media | Size;
} // namespace PaperMismatch

// Answers of ApplyPrinterPaper.
namespace PaperTakeOver {
inline constexpr DWORD Failed = 1, NoUserSize = 2, MediaOnly = 16, MediaAndSize = 48;
} // namespace PaperTakeOver

// The size code of a user-defined size, and where user paper sizes start.
inline constexpr DWORD kUserDefinedSize = 256;
inline constexpr DWORD kFirstUserPaperSize = 10000;
// Units of the reported dimensions.
inline constexpr WORD kUnitTenthMm = 0, kUnitHundredthInch = 1;

// One reported paper source, unpacked from its words of the paper block.
struct SReportedPaper {
    WORD sourceCode = 0;
    WORD mediaCode = 0;
    WORD sizeCode = 0;
    WORD dimUnit = 0;
    WORD width = 0;
    WORD length = 0;
};
SReportedPaper ReportedPaper(const CommuUtil::STMPaperInfo& info, size_t index);
std::vector<SReportedPaper> ReportedPapers(const CommuUtil::STMPaperInfo& info);

// A data manager that hands out its own status-monitor wrapper (the driver's
// data manager view does so through the data manager it wraps).
class IPaperStatusSource {
public:
    virtual ~IPaperStatusSource() = default;
    virtual CommuUtil::CSTMWrapper* GetSTMWrapper() = 0;
};

class CUIProcPaperInfo {
public:
    explicit CUIProcPaperInfo(CUIDataPackageCommon* package);
    virtual ~CUIProcPaperInfo();
    CUIProcPaperInfo(const CUIProcPaperInfo&) = delete;
    CUIProcPaperInfo& operator=(const CUIProcPaperInfo&) = delete;

    // True when some reported entry stands for source 256.
    virtual bool ReportsSource256(const CommuUtil::STMPaperInfo& info) const;

    // The mismatch bits between the stored report and the job's paper.
    DWORD CheckPaper();
    // 0 or PaperMismatch::Size for a reported size against the job's size
    // element, by dimensions within 0.2 mm.
    DWORD CompareCustomSize(WORD sizeCode, WORD dimUnit, WORD width, WORD length);
    // Takes the paper reported for the source into the job settings; the
    // lists receive what each set changed.
    DWORD ApplyPrinterPaper(CommuUtil::CSTMStatus* status, DWORD sourceCode, std::vector<DWORD>* mediaChanges,
                            std::vector<DWORD>* sizeChanges);
    // The same for one reported entry.
    DWORD ApplyReportedPaper(const SReportedPaper& entry, std::vector<DWORD>* mediaChanges,
                             std::vector<DWORD>* sizeChanges);

    // The holder refreshed from the store and its paper block; null without
    // a status wrapper, a stored reply or a paper block.
    const CommuUtil::STMPaperInfo* LoadPaperInfo(CommuUtil::CSTMStatus* status);
    DWORD GetElementFlags(DWORD functionId, DWORD eid) const;
    // The job paper of the size element in 0.1 mm.
    bool GetJobPaperDimensions(DWORD sizeElement, LONG* width, LONG* length) const;
    bool MatchesPaperSize(const SReportedPaper& entry, DWORD sizeElement) const;
    // The user size (or the user-defined size) of the reported dimensions.
    std::optional<DWORD> FindMatchingUserSize(const SReportedPaper& entry) const;

    bool HasAutoSourceFlag() const { return autoSourceFlag_ != 0; }
    DWORD Value(DWORD functionId) const;

private:
    DWORD CompareSize(const SReportedPaper& entry);
    DWORD CompareMedia(const SReportedPaper& entry) const;
    DWORD CompareEntry(const SReportedPaper& entry);
    // The media-only and checked rules of the source for one comparison.
    DWORD SourceRule(DWORD result, DWORD sourceFlags, const CommuUtil::STMPaperInfo& info) const;
    DWORD CheckAllSources(const CommuUtil::STMPaperInfo& info);
    DWORD CheckAutomatic(const CommuUtil::STMPaperInfo& info);
    DWORD CheckCurrentSource(const CommuUtil::STMPaperInfo& info, DWORD current, DWORD flags);
    CommuUtil::CSTMWrapper* StatusWrapper() const;

    CUIDataPackageCommon* package_ = nullptr;
    CUIProcManagerCommon* uiManager_ = nullptr;
    IUIDataManager* dataManager_ = nullptr;
    DWORD autoSourceFlag_ = 0;
};

} // namespace UIProc
