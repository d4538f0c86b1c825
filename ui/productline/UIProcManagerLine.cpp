/*
 * Answers the UI's requests for resource ids, icons, dialogs and pages on behalf of the product
 * line that a derived class stands for. Bind stores a borrowed data manager, and the helpers reach
 * the settings engine, the resources and the printer information through it, testing for null on
 * the way. The id tables are constants: the derived class's IsOwnLine decides whether WriteOwn
 * copies one into the caller's record or leaves the record untouched. The icon list is built on
 * request, kept with its two group counts and destroyed with the object. The factories are called
 * without a line test.
 */
#include "ui/productline/UIProcManagerLine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "datamgr/DataManagerCommon.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WinUser.h"
#include "settings/UICore.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr UINT kHelpTitleId = 4635;
constexpr DWORD kHelpKind = 1;
constexpr UINT kCustomMessageDialogId = 4090;

// The image list: 85 places for the two icon groups, no growth.
constexpr int kImageListInitial = 85;
constexpr int kImageListGrow = 0;
constexpr double kBaseIconSize = 16.0;
// Both ends of a range are included: 4770 to 4799 gives 30 icons and 7900 to 7904 gives 5. With
// the 50 of the second group that makes the 85 places of kImageListInitial, so change that number
// together with the ranges.
constexpr std::pair<UINT, UINT> kFirstIconGroup[] = {{4770, 4799}, {7900, 7904}};
constexpr std::pair<UINT, UINT> kSecondIconGroup[] = {{4800, 4849}};

// clang-format off
constexpr DWORD kCustomMessageControlIds[] = {4092, 4093, 4094, 4095, 4091, 4100, 4104, 4101, 4102, 4105, 4106, 3004, 3005};
// Position carries the meaning in this and the following id tables, because Write copies them
// front to back. Sorting, inserting or removing an entry would shift the ids behind it into other
// fields of the record.
constexpr WORD kCurrentSettingsTextIds[] = {
    3773, 20205, 3770, 20003, 20004, 20009, 20000, 20001, 20002, 20016, 20101, 3772, 3774, 20007, 20008, 20010, 3771,
    20025, 3334, 20026, 4639, 20082, 20233, 20083, 20127, 20232, 20080, 20111, 20244, 20040, 20150, 20272, 20011,
    20100, 20012};
constexpr WORD kColorDialogControlIds[] = {4131, 4136, 4205, 4206, 4207};
constexpr WORD kBindingPositionTextIds[] = {4010, 4011, 4012, 4013, 4014, 4015};
constexpr WORD kBindingMarginControlIds[] = {3975, 3979};
constexpr WORD kNupOrderControlIds[] = {3921, 3922, 3923};
constexpr WORD kStampDialogIds[] = {4373, 4290, 4289, 4309, 4305, 20227, 20228, 20229, 20230, 20231};
constexpr WORD kAlternativeStampDialogIds[] = {6184, 6152, 6151};
constexpr WORD kPresetIconIds[] = {4770, 4800, 4778, 3846, 3847, 3848, 7900};
constexpr WORD kSettingsOutputTextIds[] = {4610, 4612, 4611};
constexpr WORD kAboutTextIds[] = {4634, 4640};
constexpr WORD kLanguageComboFontIds[] = {4631, 4632, 3432};
constexpr WORD kCollateImageIds[] = {3203, 3205, 3202, 3204, 3209, 3211, 3208, 3210};
constexpr WORD kDuplexTextIds[] = {3050, 3051, 3052, 3053, 3054, 3055, 3063, 3064};
constexpr WORD kExtendedSettingDialogIds[] = {5660, 5680, 5662, 5663, 5664, 5665, 5682, 5683, 5684, 5685, 5692, 5695, 5696};
constexpr WORD kCurrentSettingsIds[] = {2856, 2857, 3490};
constexpr WORD kPrinterInfoListTextIds[] = {10256};
constexpr WORD kManualOptionBinTextIds[] = {10274, 10275};

// Pairs a kind with its bitmap. The kinds have gaps, so GetColorPreviewBitmapID searches the rows
// instead of indexing: kind 7 gives 4248, kind 8 has no row and gives 0.
struct SBitmapRow {
    DWORD type;
    UINT bitmapId;
};
constexpr SBitmapRow kQualityViewBitmaps[] = {
    {3, 4247}, {6, 4243}, {7, 4248}, {10, 4244}, {11, 4245}, {12, 4246},
};

// Both name lists must hold exactly eight ids, the ListLength of the record. FillQualityNameTable
// copies this one to field 3 onwards, so a ninth id would fall on field 11, which belongs to the
// count.
constexpr WORD kLevelNames[] = {10280, 10281, 10282, 10283, 10284, 10310, 10311, 10312};
constexpr WORD kSecondLevelNames[] = {10285, 10286, 10287, 10288, 10289, 10313, 10314, 10315};
// clang-format on

// The preview pictures' image table: the sheet images' base and offsets,
// the binding-edge images, zoom marks, tray covers, print modes, ink
// images, the tray bases and offsets and the key colours.
constexpr WORD kSheetBase = 31000, kBindingBase = 31200;
// clang-format off
constexpr WORD kSheetOffsets[] = {1, 2, 3, 4, 5, 6};
constexpr WORD kSheetOffsetsTail[] = {7, 8, 9, 10, 11, 12};
// Six groups of seven offsets. MakePreviewImageIds adds kBindingBase to each, so 28 becomes 31228.
constexpr WORD kBindingOffsets[] = {
    0, 28, 29, 44, 45, 46, 47,   2, 36, 37, 60, 61, 62, 63,   1, 32, 33, 52, 53, 54, 55,
    3, 26, 27, 40, 41, 42, 43,   5, 34, 35, 56, 57, 58, 59,   4, 30, 31, 48, 49, 50, 51};
// Seven pairs in which the second offset is 7 above the first; with kBindingBase added, 13 and 20
// become 31213 and 31220.
constexpr WORD kPrintModeOffsets[] = {13, 20, 18, 25, 16, 23, 12, 19, 17, 24, 15, 22, 14, 21};
// These values go into the record as they stand, without a base, so the small ones such as 1 or 10
// stay small.
constexpr WORD kPreviewTail[] = {
    31238, 31239,                                   // ink images
    3500, 1, 2, 3, 4, 10, 20, 30, 3540, 3580, 3620, 3630, 4641, 4642, 3645, 4644};
constexpr WORD kTrayCovers[] = {4028, 4030, 4029, 4031, 4033, 4032};
// clang-format on
constexpr WORD kLandscapeOffset = 20, kNotColorOffset = 100, kZoomMarks[] = {31206, 31207};
// The sum of what MakePreviewImageIds puts: 1 base, 6 + 16 + 6 sheet offsets, 2 single offsets, 42
// binding images, 2 zoom marks, 6 tray covers, 14 print modes and 18 tail values. It must follow a
// change to those tables: put does not check the bound, and too large a count leaves zeros at the
// end.
constexpr std::size_t kPreviewImageCount = 113;

// Lays the groups end to end in the fixed order of the record. Sheet offsets are stored raw behind
// their base, while binding and print-mode offsets are stored as full ids.
std::array<WORD, kPreviewImageCount> MakePreviewImageIds()
{
    std::array<WORD, kPreviewImageCount> ids{};
    std::size_t at = 0;
    const auto put = [&](WORD value) { ids[at++] = value; };
    put(kSheetBase);
    for (WORD offset : kSheetOffsets)
        put(offset);
    // The run 32 to 47 adds sixteen offsets between sheet offsets 6 and 7, which is why the sheet
    // offsets are split into two tables.
    for (WORD offset = 32; offset <= 47; ++offset)
        put(offset);
    for (WORD offset : kSheetOffsetsTail)
        put(offset);
    put(kLandscapeOffset);
    put(kNotColorOffset);
    for (WORD offset : kBindingOffsets)
        put(static_cast<WORD>(kBindingBase + offset));
    for (WORD mark : kZoomMarks)
        put(mark);
    for (WORD cover : kTrayCovers)
        put(cover);
    for (WORD offset : kPrintModeOffsets)
        put(static_cast<WORD>(kBindingBase + offset));
    for (WORD value : kPreviewTail)
        put(value);
    return ids;
}

const std::array<WORD, kPreviewImageCount> kPreviewImageIds = MakePreviewImageIds();

} // namespace

// Only a reference is kept, so the factories must outlive this object.
CUIProcManagerLine::CUIProcManagerLine(CProductLineFactories& factories) : factories_(factories) {}

CUIProcManagerLine::~CUIProcManagerLine()
{
    if (imageList_)
        ImageList_Destroy(imageList_);
}

// A null argument is refused and leaves an earlier binding in place. The pointer is never deleted
// here, so the data manager must stay alive as long as this object is used.
bool CUIProcManagerLine::Bind(IUIDataManager* dataManager)
{
    if (!dataManager)
        return false;
    dataManager_ = dataManager;
    return true;
}

UICore::CUICore* CUIProcManagerLine::Engine() const { return dataManager_ ? dataManager_->GetUICore() : nullptr; }

DataMgr::CDataManagerCommon* CUIProcManagerLine::LineDataManager() const
{
    // A dynamic_cast of a null pointer gives null, so the unbound state needs no test of its own.
    auto* view = dynamic_cast<CDataManagerUIView*>(dataManager_);
    return view ? view->Get() : nullptr;
}

// Two kinds of not knowing are kept apart: without an engine the line counts as matching, so its
// tables are served, but an engine that cannot answer counts as no match. A line with a single
// number passes it twice, as the page line does with 2.
bool CUIProcManagerLine::LineIs(DWORD line, DWORD otherLine)
{
    if (!Engine())
        return true;
    DWORD current = 0;
    if (!ReadCurrentElement(LineFunction::ProductLine, &current))
        return false;
    return current == line || current == otherLine;
}

// The last argument 0 asks for the current element, where ReadDefaultElement passes 1. Only S_OK
// counts as success, and callers must test the result before they use the element.
bool CUIProcManagerLine::ReadCurrentElement(DWORD functionId, DWORD* eid) const
{
    UICore::CUICore* engine = Engine();
    return engine && engine->GetCurrentElementId(functionId, eid, 0) == S_OK;
}

bool CUIProcManagerLine::ReadDefaultElement(DWORD functionId, DWORD* eid) const
{
    UICore::CUICore* engine = Engine();
    return engine && engine->GetCurrentElementId(functionId, eid, 1) == S_OK;
}

bool CUIProcManagerLine::SelectElement(DWORD functionId, DWORD eid) const
{
    UICore::CUICore* engine = Engine();
    return engine && engine->SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0) == S_OK;
}

// A unique_ptr does not call its deleter for null, so an empty handle never reaches ClosePrinter.
void CUIProcManagerLine::PrinterCloser::operator()(HANDLE printer) const { ClosePrinter(printer); }

// The name points into the data manager's printer information; callers must not free it.
LPCWSTR CUIProcManagerLine::PrinterName() const
{
    const PRINTER_INFO_2W* info = dataManager_ ? dataManager_->GetPrinterInfo2() : nullptr;
    return info ? info->pPrinterName : nullptr;
}

CUIProcManagerLine::PrinterHandle CUIProcManagerLine::OpenPrinterOf(IUIDataManager* dataManager)
{
    const PRINTER_INFO_2W* info = dataManager ? dataManager->GetPrinterInfo2() : nullptr;
    HANDLE printer = nullptr;
    // The name is tested before the call because OpenPrinterW takes a null name as the local print
    // server and could succeed with the wrong handle.
    if (!info || !info->pPrinterName || !OpenPrinterW(info->pPrinterName, &printer, nullptr))
        return nullptr;
    return PrinterHandle(printer);
}

DWORD CUIProcManagerLine::LogPrinterFlags() const
{
    DataMgr::ILogPrinterSummary* summary = dataManager_ ? dataManager_->GetLogPrinter() : nullptr;
    return summary ? summary->GetPrinterCapsCommon() : 0;
}

// The shorter length wins: 35 ids written to a record of 20 give the first 20, and a record longer
// than the table keeps its old contents behind the last id.
void CUIProcManagerLine::Write(IdRecord record, std::span<const WORD> ids)
{
    std::copy_n(ids.begin(), std::min(ids.size(), record.size()), record.begin());
}

// The line is asked again on each call, so a changed answer of function 158 takes effect with the
// next record.
void CUIProcManagerLine::WriteOwn(IdRecord record, std::span<const WORD> ids)
{
    if (IsOwnLine())
        Write(record, ids);
}

// ---- Values ----

UINT CUIProcManagerLine::GetContextHelpTextID() { return IsOwnLine() ? kHelpTitleId : 0; }
DWORD CUIProcManagerLine::GetHelpType() { return IsOwnLine() ? kHelpKind : 0; }
UINT CUIProcManagerLine::GetCustomMessageDialogID() { return IsOwnLine() ? kCustomMessageDialogId : 0; }

UINT CUIProcManagerLine::GetColorPreviewBitmapID(DWORD kind)
{
    if (!IsOwnLine())
        return 0;
    for (const SBitmapRow& row : kQualityViewBitmaps) {
        if (row.type == kind)
            return row.bitmapId;
    }
    return 0;
}

// ---- Factories ----

std::unique_ptr<CComCtrl> CUIProcManagerLine::CreateControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                                            UIRes::CUSTControlInfo* node)
{
    return factories_.MakeControl(dialog, package, node);
}

std::unique_ptr<CDialogCommon> CUIProcManagerLine::CreateDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                                UIRes::CUSTInfoBase* opener, CDialogCommon* parent)
{
    return factories_.MakeDialog(dataManager_, dialogId, package, opener, parent);
}

std::unique_ptr<CPropertySheetCommon> CUIProcManagerLine::CreatePropertySheetPage(PFNCOMPROPSHEET callback,
                                                                                  HANDLE sheet, WORD dialogId,
                                                                                  CUIDataPackageCommon* package)
{
    return factories_.MakePage(dataManager_, callback, sheet, dialogId, package);
}

// ---- The image list ----

HIMAGELIST CUIProcManagerLine::GetImageList(double scale)
{
    if (!IsOwnLine())
        return nullptr;
    // An existing list is returned as it is, so the scale matters only while there is none.
    if (imageList_)
        return imageList_;
    const int size = IconSize(scale);
    imageList_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kImageListInitial, kImageListGrow);
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    if (!imageList_ || !resources)
        return nullptr;
    // The first group has to be appended before the second, which then starts at index
    // firstCount_: 35 when no icon is missing.
    firstCount_ = AppendIcons(resources, kFirstIconGroup);
    secondCount_ = AppendIcons(resources, kSecondIconGroup);
    return imageList_;
}

// An icon that cannot be loaded is skipped without leaving a gap, so the icons behind it move down
// by one and the returned count is smaller than the ranges suggest.
DWORD CUIProcManagerLine::AppendIcons(IUIResource* resources, std::span<const std::pair<UINT, UINT>> ranges)
{
    DWORD count = 0;
    for (const auto& [first, last] : ranges) {
        for (UINT id = first; id <= last; ++id) {
            auto icon = static_cast<HICON>(resources->GetImage(id, IMAGE_ICON, 0, 0, 0));
            if (!icon)
                continue;
            // Index -1 appends. The list keeps its own copy of the picture, so the icon handle can
            // be destroyed straight away.
            ImageList_ReplaceIcon(imageList_, -1, icon);
            DestroyIcon(icon);
            ++count;
        }
    }
    return count;
}

// A scale of 1.25 gives 20; 1.3 gives 20.8, which is cut to 20.
int CUIProcManagerLine::ScaledIconSize(double scale) { return static_cast<int>(scale * kBaseIconSize); }

bool CUIProcManagerLine::ElementName(DWORD functionId, DWORD eid, std::u16string& text) const
{
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    return resources && resources->GetElementName(functionId, eid, text);
}

// ---- Records ----

void CUIProcManagerLine::GetCustomMessageDialogIds(std::span<DWORD> record)
{
    // This record holds DWORDs and so cannot go through WriteOwn, which takes WORDs; the same line
    // test and length limit are applied here.
    if (IsOwnLine())
        std::copy_n(std::begin(kCustomMessageControlIds), std::min(std::size(kCustomMessageControlIds), record.size()),
                    record.begin());
}

void CUIProcManagerLine::GetCurrentSettingsImageIds(IdRecord record) { WriteOwn(record, kCurrentSettingsTextIds); }
void CUIProcManagerLine::GetPreviewLayoutTable(IdRecord record) { WriteOwn(record, kPreviewImageIds); }
void CUIProcManagerLine::GetColorAdjustDialogIds(IdRecord record) { WriteOwn(record, kColorDialogControlIds); }
void CUIProcManagerLine::GetLineIdsA(IdRecord record) { WriteOwn(record, kBindingPositionTextIds); }
void CUIProcManagerLine::GetBindingMarginIds(IdRecord record) { WriteOwn(record, kBindingMarginControlIds); }
void CUIProcManagerLine::GetNupOrderIds(IdRecord record) { WriteOwn(record, kNupOrderControlIds); }

void CUIProcManagerLine::GetStampDialogIds(IdRecord record, DWORD variant)
{
    if (!IsOwnLine())
        return;
    Write(record, kStampDialogIds);
    // The variant lays three ids over the full table, which therefore has to be written first:
    // 4373, 4290 and 4289 become 6184, 6152 and 6151, and the other seven stay.
    if (variant)
        Write(record, kAlternativeStampDialogIds);
}

void CUIProcManagerLine::GetPresetIds(IdRecord record) { WriteOwn(record, kPresetIconIds); }
void CUIProcManagerLine::GetOutputSettingsIds(IdRecord record) { WriteOwn(record, kSettingsOutputTextIds); }
void CUIProcManagerLine::GetLineIdsB(IdRecord record) { WriteOwn(record, kAboutTextIds); }
void CUIProcManagerLine::GetLanguageComboIds(IdRecord record) { WriteOwn(record, kLanguageComboFontIds); }
void CUIProcManagerLine::GetPageOrderIconIds(IdRecord record) { WriteOwn(record, kCollateImageIds); }
void CUIProcManagerLine::GetDuplexIds(IdRecord record) { WriteOwn(record, kDuplexTextIds); }
void CUIProcManagerLine::GetExtendedSettingsDialogIds(IdRecord record) { WriteOwn(record, kExtendedSettingDialogIds); }
void CUIProcManagerLine::GetCurrentSettingsIds(IdRecord record) { WriteOwn(record, kCurrentSettingsIds); }
void CUIProcManagerLine::GetPrinterInfoListIds(IdRecord record) { WriteOwn(record, kPrinterInfoListTextIds); }
void CUIProcManagerLine::GetPrinterInfoIds(IdRecord record) { WriteOwn(record, kManualOptionBinTextIds); }

// There is no line test in here, so the caller makes it first, as the page line's
// GetQualityNameTable does. The table is put together whole and passed through Write, which gives
// a short record just the leading fields.
void CUIProcManagerLine::FillQualityNameTable(IdRecord record, WORD lineString)
{
    namespace F = QualityNameField;
    std::array<WORD, F::Count> table{};
    table[F::CustomQualityDialog] = 5720;
    table[F::String1] = 5721;
    table[F::String2] = 5722;
    // The first list fills fields 3 to 10 and its count, 8, goes in 11; the second fills 12 to 19
    // with its count in 20.
    std::copy(std::begin(kLevelNames), std::end(kLevelNames), table.begin() + F::LevelNames);
    table[F::LevelNameCount] = static_cast<WORD>(std::size(kLevelNames));
    std::copy(std::begin(kSecondLevelNames), std::end(kSecondLevelNames), table.begin() + F::SecondLevelNames);
    table[F::SecondLevelNameCount] = static_cast<WORD>(std::size(kSecondLevelNames));
    table[F::String3] = 10306;
    table[F::CustomQualityString] = 10307;
    table[F::LineString] = lineString;
    Write(record, table);
}

} // namespace UIProc
