/*
 * Compares the paper that the printer reports for its sources with the paper of the job, and can
 * take the reported paper over into the settings. CheckPaper reads the stored status reply, picks
 * a rule from the flags of the current source and returns mismatch bits. ApplyPrinterPaper works
 * on a status the caller has already filled and writes media and size inside one edit level, so
 * that a failure can be undone. Both paths bring dimensions to 0.1 mm before comparing them, and
 * both rely on the UI manager and data manager taken from the package in the constructor.
 */
#include "ui/productline/UIProcPaperInfo.h"

#include "datamgr/DataManagerCommon.h"
#include "services/CommonHelpers.h"
#include "services/STMWrapper.h"
#include "settings/UICore.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"

#include <algorithm>
#include <cstdlib>

namespace UIProc {

namespace {

constexpr SHORT kFlagAttr = 27;
constexpr SHORT kSkipProhibitCaseAttr = 120;
constexpr SHORT kPaperWidthAttr = 41;
constexpr SHORT kPaperLengthAttr = 40;
// A bit of attribute 120: among several user sizes with the same dimensions, FindMatchingUserSize
// prefers one that has it.
constexpr DWORD kPreferredUserSize = 0x200;
// A bit in a job size's flag word that can exempt the size from the check with an automatic
// source; CheckAutomatic has the exceptions.
constexpr DWORD kUncheckedWithAutomatic = 0x8;
constexpr LONG kSizeTolerance = 2; // 0.2 mm

// The word positions of one entry of the paper block.
namespace Word {
// Words 3 to 5 of an entry are not read, hence the jump from 2 to 6.
constexpr size_t Source = 0, Media = 1, Size = 2, Unit = 6, Width = 7, Length = 8;
} // namespace Word

bool IsCustomOrUserSize(DWORD size) { return size == kUserDefinedSize || size >= kFirstUserPaperSize; }

// A reported dimension in 0.1 mm; nothing for a unit that cannot be used.
std::optional<LONG> TenthsMm(WORD value, WORD unit)
{
    if (unit == kUnitTenthMm)
        return static_cast<LONG>(value);
    // 850 hundredths of an inch are 8.5 inches, or 2159 tenths of a millimetre.
    if (unit == kUnitHundredthInch)
        return static_cast<LONG>(HundredthsInchToTenthsMm(value));
    return std::nullopt;
}

// The limit itself still matches: 2102 against 2100 is accepted, 2103 is not.
bool Within(LONG reported, LONG job) { return std::labs(reported - job) <= kSizeTolerance; }

} // namespace

// The index is not checked here, so the caller has to keep it within the entries.
SReportedPaper ReportedPaper(const CommuUtil::STMPaperInfo& info, size_t index)
{
    const uint16_t* words = info.entries[index];
    return {words[Word::Source], words[Word::Media], words[Word::Size],
            words[Word::Unit],   words[Word::Width], words[Word::Length]};
}

std::vector<SReportedPaper> ReportedPapers(const CommuUtil::STMPaperInfo& info)
{
    std::vector<SReportedPaper> entries;
    // The count is part of the reported data, so it is capped to keep the index inside the entry
    // array.
    const size_t count = std::min<size_t>(info.count, CommuUtil::kPaperInfoMaxFilled);
    for (size_t i = 0; i < count; ++i)
        entries.push_back(ReportedPaper(info, i));
    return entries;
}

// Without a package or a UI manager the constructor stops early, so the methods test the pointers
// again before use. One source that has both AutoFromTrays and Checked is enough to set
// autoSourceFlag_, which CheckAutomatic reads.
CUIProcPaperInfo::CUIProcPaperInfo(CUIDataPackageCommon* package) : package_(package)
{
    if (package_ == nullptr)
        return;
    uiManager_ = package_->GetUIProcManager();
    dataManager_ = package_->GetDataManager();
    if (uiManager_ == nullptr)
        return;
    UICore::AccessorList sources;
    if (!uiManager_->GetFunctionElements(PaperFunction::Source, &sources, 0, 1))
        return;
    UICore::CUICore* engine = dataManager_ ? dataManager_->GetUICore() : nullptr;
    for (const auto& source : sources) {
        DWORD flag = 0;
        if (engine && engine->GetAttribute(source, kFlagAttr, &flag) == S_OK &&
            (flag & (SourceFlag::AutoFromTrays | SourceFlag::Checked)) ==
                (SourceFlag::AutoFromTrays | SourceFlag::Checked))
            autoSourceFlag_ = 1;
    }
}

CUIProcPaperInfo::~CUIProcPaperInfo() = default;

bool CUIProcPaperInfo::ReportsSource256(const CommuUtil::STMPaperInfo& info) const
{
    for (const auto& entry : ReportedPapers(info))
        if (entry.sourceCode == kUserDefinedSize)
            return true;
    return false;
}

// A result of 0 can be a real value or mean that there is no data manager; callers that care test
// the pointer first.
DWORD CUIProcPaperInfo::Value(DWORD functionId) const
{
    return dataManager_ ? dataManager_->GetItemValue(functionId, 0) : 0;
}

// Tries two routes: a data manager that offers the status itself comes first, then the one behind
// the UI's view of it.
CommuUtil::CSTMWrapper* CUIProcPaperInfo::StatusWrapper() const
{
    if (auto* source = dynamic_cast<IPaperStatusSource*>(dataManager_))
        return source->GetSTMWrapper();
    if (auto* view = dynamic_cast<CDataManagerUIView*>(dataManager_))
        return view->Get() ? view->Get()->GetSTMWrapper() : nullptr;
    return nullptr;
}

// Null stands for any failure on the way, and CheckPaper turns it into NotChecked. The caller
// keeps the status object alive while it uses the result.
const CommuUtil::STMPaperInfo* CUIProcPaperInfo::LoadPaperInfo(CommuUtil::CSTMStatus* status)
{
    CommuUtil::CSTMWrapper* wrapper = StatusWrapper();
    // A holder whose stored reply went away must not go on showing the old one.
    if (status == nullptr || wrapper == nullptr || !wrapper->ReadStatusReply(status, CommuUtil::kReadCachedReply))
        return nullptr;
    return status->ParsePaperInfo();
}

// Returns 0 when the element is not listed or its flags cannot be read. For a source this means
// not checked; for a job size it means the exemption bit is missing, so the size is checked.
DWORD CUIProcPaperInfo::GetElementFlags(DWORD functionId, DWORD eid) const
{
    UICore::CUICore* engine = dataManager_ ? dataManager_->GetUICore() : nullptr;
    if (engine == nullptr || uiManager_ == nullptr)
        return 0;
    UICore::AccessorList elements;
    if (!uiManager_->GetFunctionElements(functionId, &elements, 0, 1))
        return 0;
    for (const auto& element : elements) {
        if (element.id2 != eid)
            continue;
        DWORD flag = 0;
        return engine->GetAttribute(element, kFlagAttr, &flag) == S_OK ? flag : 0;
    }
    return 0;
}

// Delivers 0.1 mm for the custom size and for user sizes. A standard size gives false, as its
// dimensions are not looked up here. On failure the outputs are not written.
bool CUIProcPaperInfo::GetJobPaperDimensions(DWORD sizeElement, LONG* width, LONG* length) const
{
    if (width == nullptr || length == nullptr || dataManager_ == nullptr)
        return false;
    const bool inches = Value(PaperFunction::InchPair) != 0;
    const auto convert = [inches](LONG value) {
        return inches ? static_cast<LONG>(HundredthsInchToTenthsMm(value)) : value;
    };
    // The custom size is kept in two pairs of functions, one for inches and one for metric;
    // InchPair tells which pair to read, and only the inch pair needs converting.
    if (sizeElement == kUserDefinedSize) {
        *width = inches ? convert(static_cast<LONG>(Value(PaperFunction::CustomWidthInch)))
                        : static_cast<LONG>(Value(PaperFunction::CustomWidth));
        *length = inches ? convert(static_cast<LONG>(Value(PaperFunction::CustomLengthInch)))
                         : static_cast<LONG>(Value(PaperFunction::CustomLength));
        return true;
    }
    UICore::CUICore* engine = dataManager_->GetUICore();
    if (sizeElement < kFirstUserPaperSize || engine == nullptr)
        return false;
    const auto element = UICore::CNodeDataAccessor::Element(PaperFunction::PaperSize, sizeElement);
    LONG w = 0;
    LONG l = 0;
    // Both attributes are read into locals first, so a failure of the second does not leave a new
    // width beside an old length.
    if (engine->GetAttribute(element, kPaperWidthAttr, &w) != S_OK ||
        engine->GetAttribute(element, kPaperLengthAttr, &l) != S_OK)
        return false;
    *width = convert(w);
    *length = convert(l);
    return true;
}

// A unit that cannot be used or a dimension of 0 counts as no match. Width is compared with width
// and length with length, so 2100 x 2970 does not match 2970 x 2100.
bool CUIProcPaperInfo::MatchesPaperSize(const SReportedPaper& entry, DWORD sizeElement) const
{
    const auto width = TenthsMm(entry.width, entry.dimUnit);
    const auto length = TenthsMm(entry.length, entry.dimUnit);
    LONG jobWidth = 0;
    LONG jobLength = 0;
    if (!width || !length || *width == 0 || *length == 0 || !GetJobPaperDimensions(sizeElement, &jobWidth, &jobLength))
        return false;
    return Within(*width, jobWidth) && Within(*length, jobLength);
}

// A matching size with the preferred bit ends the search at once; otherwise the first match in
// list order is returned. With matches A without the bit and B with it, B wins although A comes
// earlier.
std::optional<DWORD> CUIProcPaperInfo::FindMatchingUserSize(const SReportedPaper& entry) const
{
    UICore::CUICore* engine = dataManager_ ? dataManager_->GetUICore() : nullptr;
    UICore::AccessorList sizes;
    if (engine == nullptr || uiManager_ == nullptr ||
        !uiManager_->GetFunctionElements(PaperFunction::JobSize, &sizes, 0, 1))
        return std::nullopt;
    std::optional<DWORD> first;
    for (const auto& size : sizes) {
        const DWORD eid = size.id2;
        if (!IsCustomOrUserSize(eid) || !MatchesPaperSize(entry, eid))
            continue;
        DWORD cases = 0;
        if (engine->GetAttribute(size, kSkipProhibitCaseAttr, &cases) == S_OK && (cases & kPreferredUserSize))
            return eid;
        if (!first)
            first = eid;
    }
    return first;
}

// Unknown is not treated as different: when the job's dimensions or the reported unit cannot be
// used, the answer is None. A reported dimension of 0 in a usable unit, however, is a size
// mismatch.
DWORD CUIProcPaperInfo::CompareCustomSize(WORD sizeCode, WORD dimUnit, WORD width, WORD length)
{
    if (sizeCode != kUserDefinedSize)
        return PaperMismatch::Size;
    LONG jobWidth = 0;
    LONG jobLength = 0;
    if (!GetJobPaperDimensions(Value(PaperFunction::JobSize), &jobWidth, &jobLength))
        return PaperMismatch::None;
    const auto reportedWidth = TenthsMm(width, dimUnit);
    const auto reportedLength = TenthsMm(length, dimUnit);
    if (!reportedWidth || !reportedLength)
        return PaperMismatch::None;
    if (*reportedWidth == 0 || *reportedLength == 0 || !Within(*reportedWidth, jobWidth) ||
        !Within(*reportedLength, jobLength))
        return PaperMismatch::Size;
    return PaperMismatch::None;
}

DWORD CUIProcPaperInfo::CompareSize(const SReportedPaper& entry)
{
    const DWORD jobSize = Value(PaperFunction::JobSize);
    // Custom and user sizes are compared by dimensions, because the printer reports them under the
    // one code kUserDefinedSize; other sizes are compared by code.
    if (IsCustomOrUserSize(jobSize))
        return CompareCustomSize(entry.sizeCode, entry.dimUnit, entry.width, entry.length);
    return jobSize != entry.sizeCode ? PaperMismatch::Size : PaperMismatch::None;
}

DWORD CUIProcPaperInfo::CompareMedia(const SReportedPaper& entry) const
{
    return Value(PaperFunction::Media) != entry.mediaCode ? PaperMismatch::Media : PaperMismatch::None;
}

DWORD CUIProcPaperInfo::CompareEntry(const SReportedPaper& entry) { return CompareSize(entry) | CompareMedia(entry); }

// Reduces a comparison to what the source allows. An unchecked source reports nothing; a
// media-only source loses the size bit, and reports media only if some entry carries the source
// code that ReportsSource256 looks for.
DWORD CUIProcPaperInfo::SourceRule(DWORD result, DWORD sourceFlags, const CommuUtil::STMPaperInfo& info) const
{
    if ((sourceFlags & SourceFlag::Checked) == 0)
        return PaperMismatch::None;
    if (sourceFlags & SourceFlag::MediaOnly)
        return ReportsSource256(info) ? (result & PaperMismatch::Media) : PaperMismatch::None;
    return result;
}

// Collects the mismatches of the participating sources: one entry with the wrong size and another
// with the wrong media give both bits. If no source takes part, the result is None.
DWORD CUIProcPaperInfo::CheckAllSources(const CommuUtil::STMPaperInfo& info)
{
    DWORD result = PaperMismatch::None;
    for (const auto& entry : ReportedPapers(info)) {
        const DWORD flags = GetElementFlags(PaperFunction::Source, entry.sourceCode);
        if ((flags & (SourceFlag::Checked | SourceFlag::InAllSources)) !=
            (SourceFlag::Checked | SourceFlag::InAllSources))
            continue;
        // One wrong size settles the size bit, so later entries are compared for media alone.
        if ((result & PaperMismatch::Size) == 0)
            result |= CompareSize(entry);
        result |= CompareMedia(entry);
    }
    return result;
}

// One entry that fits in both size and media is enough for None. Otherwise, an entry with the
// right size but other media leaves Media, and no entry with the right size leaves Size.
DWORD CUIProcPaperInfo::CheckAutomatic(const CommuUtil::STMPaperInfo& info)
{
    const DWORD jobSize = Value(PaperFunction::JobSize);
    // Any one of three conditions keeps the check on: a source that set autoSourceFlag_, a job
    // size without the exemption bit, or a user paper size.
    const bool sizeChecked = autoSourceFlag_ != 0 ||
                             (GetElementFlags(PaperFunction::JobSize, jobSize) & kUncheckedWithAutomatic) == 0 ||
                             jobSize >= kFirstUserPaperSize;
    if (!sizeChecked)
        return PaperMismatch::None;
    DWORD result = PaperMismatch::Both;
    for (const auto& entry : ReportedPapers(info)) {
        if (CompareSize(entry) != PaperMismatch::None)
            continue;
        if (CompareMedia(entry) == PaperMismatch::None)
            return PaperMismatch::None;
        // The search goes on after this, since a later entry with the same size may also have the
        // right media.
        result &= ~PaperMismatch::Size;
    }
    // When no tray holds the size, only the size is reported.
    if (result & PaperMismatch::Size)
        result &= ~PaperMismatch::Media;
    return result;
}

// The first entry with the current source's code decides. A source missing from the report gives
// None, as there is nothing to compare.
DWORD CUIProcPaperInfo::CheckCurrentSource(const CommuUtil::STMPaperInfo& info, DWORD current, DWORD flags)
{
    if ((flags & SourceFlag::Checked) == 0)
        return PaperMismatch::None;
    for (const auto& entry : ReportedPapers(info))
        if (entry.sourceCode == current)
            return SourceRule(CompareEntry(entry), flags, info);
    return PaperMismatch::None;
}

// NotChecked means there was no usable report, None that no mismatch is to be shown. The order of
// the rules matters: the all-sources rule comes before the single-entry rule, and that one before
// the automatic rule.
DWORD CUIProcPaperInfo::CheckPaper()
{
    if (dataManager_ == nullptr)
        return PaperMismatch::NotChecked;
    CommuUtil::CSTMStatus status;
    const CommuUtil::STMPaperInfo* info = LoadPaperInfo(&status);
    if (info == nullptr)
        return PaperMismatch::NotChecked;
    const DWORD current = Value(PaperFunction::Source);
    const DWORD flags = GetElementFlags(PaperFunction::Source, current);
    if (uiManager_ != nullptr && uiManager_->IsItem118Three())
        return PaperMismatch::None;
    if (flags & SourceFlag::AllSources)
        return CheckAllSources(*info);
    // A lone entry is compared whatever its source code is, but under the flags of the current
    // source.
    if (info->count == 1)
        return SourceRule(CompareEntry(ReportedPaper(*info, 0)), flags, *info);
    if (flags & SourceFlag::Automatic)
        return CheckAutomatic(*info);
    return CheckCurrentSource(*info, current, flags);
}

// Does not load a reply itself; the status must already hold one. The first entry with the source
// code is applied.
DWORD CUIProcPaperInfo::ApplyPrinterPaper(CommuUtil::CSTMStatus* status, DWORD sourceCode,
                                          std::vector<DWORD>* mediaChanges, std::vector<DWORD>* sizeChanges)
{
    const CommuUtil::STMPaperInfo* info = status ? status->ParsePaperInfo() : nullptr;
    if (info != nullptr)
        for (const auto& reported : ReportedPapers(*info))
            if (reported.sourceCode == sourceCode)
                return ApplyReportedPaper(reported, mediaChanges, sizeChanges);
    // The lists are emptied so that the caller does not act on changes from an earlier call.
    if (mediaChanges)
        mediaChanges->clear();
    if (sizeChanges)
        sizeChanges->clear();
    return PaperTakeOver::Failed;
}

// Works out all the changes first and writes afterwards, so the early returns for nothing to
// change and for no fitting user size leave the settings as they were.
DWORD CUIProcPaperInfo::ApplyReportedPaper(const SReportedPaper& entry, std::vector<DWORD>* mediaChanges,
                                           std::vector<DWORD>* sizeChanges)
{
    // The value -1 means that no edit level is open. It lets fail run before the pointer tests
    // have passed, because the UI manager is used only from level 0 up.
    int level = -1;
    const auto fail = [&] {
        if (level >= 0)
            uiManager_->UndoEditLevel(level);
        if (mediaChanges)
            mediaChanges->clear();
        if (sizeChanges)
            sizeChanges->clear();
        return PaperTakeOver::Failed;
    };
    if (package_ == nullptr || uiManager_ == nullptr || dataManager_ == nullptr || dataManager_->GetUICore() == nullptr)
        return fail();

    const bool mediaDiffers = Value(PaperFunction::Media) != entry.mediaCode;
    const DWORD jobSize = Value(PaperFunction::JobSize);
    std::optional<DWORD> newSize;
    DWORD result = PaperTakeOver::MediaAndSize;
    if (GetElementFlags(PaperFunction::Source, entry.sourceCode) & SourceFlag::MediaOnly) {
        result = PaperTakeOver::MediaOnly;
    } else if (entry.sizeCode == kUserDefinedSize) {
        // A job size whose dimensions already fit is kept, even if another user size would fit as
        // well; only otherwise is one looked up.
        if (!IsCustomOrUserSize(jobSize) || !MatchesPaperSize(entry, jobSize)) {
            newSize = FindMatchingUserSize(entry);
            if (!newSize)
                return PaperTakeOver::NoUserSize;
        }
    } else if (entry.sizeCode != jobSize) {
        newSize = entry.sizeCode;
    }
    // Media and size already agree, so no edit level is opened and the result only tells which of
    // the two were considered.
    if (!mediaDiffers && !newSize)
        return result;

    level = OpenFirstFreeEditLevel(*uiManager_);
    if (mediaDiffers && !dataManager_->SetItemValue(PaperFunction::Media, entry.mediaCode, 0, mediaChanges, 0, 0, 0))
        return fail();
    if (newSize) {
        // SizeTarget 1 or 2 sends the new size to JobSize, any other value to PaperSize.
        const DWORD target = Value(PaperFunction::SizeTarget);
        const DWORD sizeFunction = target == 1 || target == 2 ? PaperFunction::JobSize : PaperFunction::PaperSize;
        if (!dataManager_->SetItemValue(sizeFunction, *newSize, 0, sizeChanges, 0, 0, 0))
            return fail();
    }
    // An opened level is closed on every way out: here after success, in fail by undoing it, which
    // also takes back a media change when the size is refused.
    if (level >= 0)
        uiManager_->EndEditLevel(level);
    return result;
}

} // namespace UIProc
