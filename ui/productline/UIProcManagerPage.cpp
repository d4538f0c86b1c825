/*
 * Supplies the page line's id tables, records at binding whether the status monitor answers, and
 * builds the quality text. Initialize has to bind the data manager first, since the text and the
 * monitor selection both need its engine. GetQualityText reads its label id from the same record
 * that GetQualityNameTable hands to callers.
 */
#include "ui/productline/UIProcManagerPage.h"

#include <array>
#include <memory>

#include "services/STMCtrlPage.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// clang-format off
constexpr WORD kPreviewImageBitmapIds[] = {4251, 4252, 4253, 4254};
constexpr WORD kColorCircleIds[] = {4255, 4256, 4200};
// The 0 in the tenth place keeps 3910 and 3911 at their positions.
constexpr WORD kPaperSizeIds[] = {2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638, 3909, 0, 3910, 3911};
constexpr WORD kUpdateButtonIds[] = {5402, 3392, 3399};
constexpr WORD kPaperSourceIds[] = {5580, 10279};
// clang-format on

constexpr WORD kPageLineQualityString = 0;
constexpr int kMinimumIconSize = 16;
constexpr int kMonitorAnswers = 1;

// The quality text keeps what a buffer of this many characters holds.
constexpr std::size_t kQualityTextChars = 260;
constexpr char16_t kLeftToRightMark = u'\u200E', kRightToLeftMark = u'\u200F';

} // namespace

bool CUIProcManagerPage::IsPageLine() { return LineIs(ProductLine::Page, ProductLine::Page); }

// Scale 0.75 gives 16 instead of 12, and 1.5 gives 24.
int CUIProcManagerPage::IconSize(double scale) const { return scale > 1.0 ? ScaledIconSize(scale) : kMinimumIconSize; }

int CUIProcManagerPage::Initialize(IUIDataManager* dataManager)
{
    // IsPageLine is also true without an engine, so the engine needs its own test. The data
    // manager stays bound even when 0 is returned for another line.
    if (!Bind(dataManager) || !IsPageLine() || !Engine())
        return 0;
    bool usable = false;
    if (const PrinterHandle printer = OpenBoundPrinter()) {
        CommuUtil::CSTMCtrlPage monitor;
        usable = monitor.LoadMonitorInfo(printer.get()) && monitor.InfoResult() == kMonitorAnswers;
    }
    // Function 222 is set in both cases, so an earlier choice does not survive when the printer
    // cannot be opened or the monitor gives no answer.
    SelectElement(LineFunction::Monitor, usable ? 1 : 0);
    return 1;
}

void CUIProcManagerPage::GetColorPreviewImageIds(IdRecord record) { WriteOwn(record, kPreviewImageBitmapIds); }
void CUIProcManagerPage::GetColorCircleImageIds(IdRecord record) { WriteOwn(record, kColorCircleIds); }
void CUIProcManagerPage::GetPaperSizeIds(IdRecord record) { WriteOwn(record, kPaperSizeIds); }
void CUIProcManagerPage::GetLineIdsC(IdRecord record) { WriteOwn(record, kUpdateButtonIds); }
void CUIProcManagerPage::GetPaperSourceIds(IdRecord record) { WriteOwn(record, kPaperSourceIds); }

void CUIProcManagerPage::GetQualityNameTable(IdRecord record)
{
    if (IsPageLine())
        FillQualityNameTable(record, kPageLineQualityString);
}

void CUIProcManagerPage::GetQualityText(std::u16string& text, DWORD rtlReading)
{
    if (!IsPageLine())
        return;
    // For another line the text was left alone above; from here on, a failure leaves it empty.
    text.clear();
    IUIResource* resources = Data() ? Data()->GetUIResource() : nullptr;
    DWORD resolution = 0;
    if (!resources || !Engine() || !ReadCurrentElement(LineFunction::Resolution, &resolution))
        return;
    // A resolution other than 0 is shown by its own name; 0 leads on to the quality mode in
    // brackets behind a label.
    if (resolution != 0) {
        ElementName(LineFunction::Resolution, resolution, text);
        return;
    }
    DWORD quality = 0;
    if (!ReadCurrentElement(LineFunction::QualityMode, &quality))
        return;
    std::array<WORD, QualityNameField::Count> record{};
    GetQualityNameTable(record);
    const WORD stringId = record[QualityNameField::String3];
    std::u16string label;
    std::u16string mode;
    if (stringId == 0 || !resources->LoadString(stringId, label) ||
        !ElementName(LineFunction::QualityMode, quality, mode))
        return;
    if (rtlReading)
        text = label + kLeftToRightMark + u" (" + kRightToLeftMark + mode + kLeftToRightMark + u")" + kRightToLeftMark;
    else
        text = label + u" (" + mode + u")";
    // A text of 260 characters or more is cut to 259, which leaves room for the terminator.
    if (text.size() >= kQualityTextChars)
        text.resize(kQualityTextChars - 1);
}

} // namespace UIProc
