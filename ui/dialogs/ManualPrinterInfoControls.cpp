/*
 * Turns the user's actions in a dialog about a printer's model, category and fitted options into
 * settings. An action opens a CManualPrinterInfoSession on its control and reaches the settings
 * engine, the printer and the module functions through it; the module functions need a successful
 * Bind first. The update button converts the module's printer record into settings. The category
 * and model lists ask their questions, store the choice, reset the queue configuration, then write
 * the property record, the model name and new defaults, in that order. The option lists change
 * just a setting's value, and the OK button compares the settings with a snapshot from its OnInit
 * before it writes them out.
 */
#include "ui/dialogs/ManualPrinterInfoControls.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "datamgr/DataManagerCommon.h"
#include "platform/FileApi.h"
#include "platform/ui/WinUser.h"
#include "services/BidiInk.h"
#include "services/CommonHelpers.h"
#include "services/FilePath.h"
#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "ui/dialogs/ManualPrinterInfoRecord.h"
#include "ui/dialogs/ManualPrinterInfoSession.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

namespace Info = ManualPrinterInfo;
namespace Fid = ManualPrinterInfo::Fid;

// Messages of the dialog.
constexpr DWORD kPrinterNotReached = 109;
constexpr DWORD kNewModelTaken = 85;
constexpr DWORD kSettingsRebuilt = 86;
constexpr DWORD kStatusNeedsAttention = 128;
constexpr DWORD kCategoryWithoutModel = 87;

constexpr DWORD kStatusValue = 10;
// Equal to kStatusValue by number only: this one goes to the module's SetStringValueW, the other
// to GetDWORDValue.
constexpr DWORD kModelStringValue = 10;
// Items asked for when the model is unchanged; a new model asks with every bit set through
// kAllItems.
constexpr ULONGLONG kRefreshMask = 88;
constexpr ULONGLONG kAllItems = ~0ULL;
constexpr FileUtil::FilePathId kDuplexSettingKey = 518;
constexpr DWORD kDuplexDefaultOption = 64;
constexpr DWORD kIniChars = 16;
constexpr DWORD kRegionChars = 16;
constexpr DWORD kModelNameChars = 255;
constexpr DWORD kModelNameBytes = 512;
// Stands in for the module's answer when it has no UpdatePrinterInfo. The value just has to differ
// from 0, since UpdateFromPrinter takes any nonzero answer as a failure.
constexpr int kUpdateMissing = -999;
constexpr DWORD kGenericModel = 0;
constexpr DWORD kReportedModel = 1;
constexpr DWORD kElementListMode = 4;
// Item data of the first row in mask mode, the row for "no option". Other rows carry an element id
// there.
constexpr DWORD kNoneItemData = 9999;

// The model file of each product line (1 ink, 2 page, 3 the third line).
constexpr FileUtil::FilePathId kLineModelPaths[] = {55, 56, 100};
constexpr DWORD kModelPathChars = 384;

// A change the user confirmed in the question before it is not told again.
void TellSettingsRebuilt(CComCtrl& control, const CManualPrinterInfoSession& session)
{
    if (!session.ChangeWasConfirmed())
        control.ShowFunctionMessage(kSettingsRebuilt, {});
}

// Functions put back to the new model's defaults when the category changes.
constexpr DWORD kCategoryDefaults[] = {164, 162, 163, 165, 151, 166, 167, 168, 198, 199, 200};

CUIDataPackageCommon* PackageOf(CComCtrl& control) { return control.GetPackage(); }

void Refresh(CComCtrl& control)
{
    if (CDialogCommon* dialog = control.GetDialog())
        dialog->RefreshControls(nullptr);
}

// True only if the setting can be read, parses as a number and equals 2. A missing path manager,
// an absent key or unreadable text all give false, and OnClick then passes option 0 instead of
// kDuplexDefaultOption.
bool DefaultDuplexFromIni(DataMgr::CDataManagerCommon& data)
{
    IFilePath* paths = data.GetFilePathManager();
    WCHAR text[kIniChars] = {};
    int value = 0;
    return paths != nullptr && paths->GetIniString(kDuplexSettingKey, text, kIniChars) &&
           ParseIntegerW(&value, text, kIniChars) && value == 2;
}

// 1 on success of the module's update of the printer information.
bool UpdateFromPrinter(CManualPrinterInfoSession& session, CComCtrl& control, ULONGLONG mask, DWORD option)
{
    const SExtModuleAPI& module = session.Module();
    const int updated = module.UpdatePrinterInfo != nullptr ? module.UpdatePrinterInfo(module.context, mask, 0)
                                                            : kUpdateMissing;
    // The two module calls report success in opposite ways: here 0 is success, while
    // UpdateCFGXFile below succeeds with a nonzero answer. Only a failure of this first call shows
    // a message; a failed file update just returns false.
    if (updated != 0) {
        control.ShowFunctionMessage(kPrinterNotReached, {});
        return false;
    }
    return module.UpdateCFGXFile != nullptr && module.UpdateCFGXFile(module.context, mask, option) != 0;
}

// Lists the paper sources in the engine's order, each with its flag, for the option mask in
// ApplyPrinterInfo. A failed list request gives an empty vector, which callers can't tell from a
// printer without sources.
std::vector<Info::SSourceElement> PaperSources(UICore::CUICore& engine)
{
    UICore::AccessorList list;
    std::vector<Info::SSourceElement> sources;
    if (FAILED(engine.GetElementList(Fid::PaperSource, &list, kElementListMode)))
        return sources;
    for (const auto& element : list) {
        DWORD flag = 0;
        engine.GetAttribute(element, UICore::NodeAttr::Flag, &flag);
        sources.push_back({element.id2, flag});
    }
    return sources;
}

// Whether the driver holds the model of the line. A switch to a line
// without its model would leave the sheet with no settings at all.
bool HasLineModel(CManualPrinterInfoSession& session, DWORD line)
{
    DataMgr::CDataManagerCommon* data = session.DataManager();
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    if (paths == nullptr || line < 1 || line > std::size(kLineModelPaths))
        return false;
    WCHAR model[kModelPathChars] = {};
    if (paths->GetPath(kLineModelPaths[line - 1], model, kModelPathChars, nullptr) == 0)
        return false;
    // A path that resolves is not enough: the model has to exist on disk, and as a file rather
    // than a directory.
    const DWORD attributes = GetFileAttributesW(model);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A product-line switch with 110 and 152 kept; false when the package did
// not switch.
bool SwitchKeeping(CManualPrinterInfoSession& session, CComCtrl& control, DWORD line, DWORD keepFiles)
{
    // Both values are read before the switch and written back after it, so they survive whatever
    // the package does to the settings. When a value can't be read, 1 and 2 are carried over
    // instead.
    const DWORD admin = session.ReadOr(Fid::AdminMode, 1);
    const DWORD kept = session.ReadOr(Fid::KeptAcrossLines, 2);
    CUIDataPackageCommon* package = PackageOf(control);
    // The engine is asked for again after the switch, because the two Set calls below need one.
    // False can therefore also mean that the switch left no engine, which ApplyPrinterInfo tests
    // for separately.
    if (package == nullptr || package->SwitchProductLine(line, keepFiles) != 1 || session.Engine() == nullptr)
        return false;
    session.Set(Fid::AdminMode, admin);
    session.Set(Fid::KeptAcrossLines, kept);
    return true;
}

// The first data byte of the status reply's field of the type: the reply's
// text line, then a 16-bit total and fields of type, length and data.
std::optional<BYTE> StatusFieldByte(const CommuUtil::CBidiInk& status, BYTE type)
{
    const BYTE* reply = status.ReplyBytes();
    const DWORD length = status.ReplyLength();
    if (reply == nullptr || length == 0)
        return std::nullopt;
    const BYTE* end = reply + length;
    const BYTE* cr = std::find(reply, end, '\r');
    // Four bytes are the least that can follow: the CR, the byte after it and the 16-bit total. A
    // reply without a CR leaves cr at end, a distance of 0, and is turned down here too.
    if (end - cr < 4)
        return std::nullopt;
    const BYTE* binary = cr + 2;
    const std::size_t size = static_cast<std::size_t>(end - binary);
    // The total is stored low byte first and counts its own two bytes, hence the start at 2 below.
    // It is cut to the bytes received, so a reply that claims more than it holds can't lead the
    // loop past the end.
    const std::size_t total = std::min<std::size_t>(binary[0] | binary[1] << 8, size);
    // Steps from field to field by 2 plus the field's length. For the bytes 05 00 4C 01 06 the
    // total is 5; the field at 2 has type 4C and length 1 and ends exactly at 5, so a search for
    // 4C returns 06. A field that would run past the total ends the search, and one of the right
    // type but with no data is passed over.
    for (std::size_t at = 2; at + 2 <= total;) {
        const std::size_t fieldLength = binary[at + 1];
        if (at + 2 + fieldLength > total)
            break;
        if (binary[at] == type && fieldLength > 0)
            return binary[at + 2];
        at += 2 + fieldLength;
    }
    return std::nullopt;
}

DWORD LineOfCategory(DWORD category) { return category == 1 || category == 3 ? category : 2; }

} // namespace

// --- update from the printer ----------------------------------------------

int CPrinterInfoManualUpdateButton::OnInit()
{
    // The pointer is kept for the life of the button and not freed here. Without a data manager it
    // stays null, and OnClick then returns 0 before doing anything.
    if (IUIDataManager* data = GetDataManager())
        printerInfo_ = data->GetPrinterInfo2();
    return CButton::OnInit();
}

// Reads and parses the whole record before the first setting is written, so a missing module
// function, a bad record or a missing engine returns 0 with the settings untouched. OnClick calls
// it after UpdateFromPrinter has succeeded.
int CPrinterInfoManualUpdateButton::ApplyPrinterInfo(CManualPrinterInfoSession& session, CComCtrl& control, int mode)
{
    const SExtModuleAPI& module = session.Module();
    BYTE bytes[Info::kRecordSize] = {};
    DWORD size = Info::kRecordSize;
    if (module.GetStructValue == nullptr || !module.GetStructValue(module.context, 11, 0, bytes, &size))
        return 0;
    const auto record = Info::ParsePrinterRecord(bytes, size);
    UICore::CUICore* engine = session.Engine();
    if (!record || engine == nullptr)
        return 0;
    const std::vector<Info::SSourceElement> sources = PaperSources(*engine);
    // Looking up a function the record did not supply adds it with value 0, so the loops below
    // write 0 for it rather than skip it.
    std::map<DWORD, DWORD> values;
    for (const auto& [fid, value] : Info::ConvertedFunctions(*record))
        values[fid] = value;
    if (mode == 1) {
        const DWORD category = values[Fid::Category];
        if (session.ReadOr(Fid::Category, 0) != category) {
            // Checked before the switch, so a category whose model file is absent is refused while
            // the old settings are still complete.
            if (!HasLineModel(session, LineOfCategory(category))) {
                control.ShowFunctionMessage(kCategoryWithoutModel, {});
                return 0;
            }
            if (SwitchKeeping(session, control, category, 1))
                session.Set(Fid::Category, category);
            else if (session.Engine() == nullptr)
                return 0;
        }
        for (DWORD fid : {Fid::Engine, Fid::MarketSeries, Fid::Language, Fid::Memory, Fid::Unit161})
            session.Set(fid, values[fid]);
        // The model becomes "as reported by the printer", and its name comes from the record
        // rather than from the resources. The size is in bytes with the terminator: a name of 10
        // characters gives (10 + 1) * 2 = 22.
        session.Set(Fid::Model, kReportedModel);
        session.WriteModelName(record->modelName, static_cast<DWORD>((record->modelName.size() + 1) * 2));
    }
    // From here on both modes write the same functions: a refresh takes over the fitted options
    // but leaves category, model, language and memory alone.
    for (DWORD fid : {164u, 162u, 163u, 165u, Fid::OptionCount})
        session.Set(fid, values[fid]);
    session.Set(Fid::OptionMask, Info::OptionMaskFor(*record, sources));
    for (DWORD fid : {Fid::Finisher, 168u, 198u, 199u, 200u})
        session.Set(fid, values[fid]);
    return 1;
}

// Chooses between a quiet refresh and the full takeover of a new model. It returns 0 when
// something is missing or the printer can't be read, and 1 when the work is done or the user
// declines at the print-job question.
int CPrinterInfoManualUpdateButton::OnClick()
{
    CManualPrinterInfoSession session(*this);
    DataMgr::CDataManagerCommon* data = session.DataManager();
    if (data == nullptr || printerInfo_ == nullptr || session.Engine() == nullptr)
        return 0;
    if (session.Engine()->HasFunction(Fid::StatusOption))
        UpdateStatusOption();
    const DWORD fromPrinter = session.ReadOr(Fid::FromPrinter, 0);
    if (!session.Bind())
        return 0;
    const SExtModuleAPI& module = session.Module();
    // Negative means the printer could not be asked, 1 that its model name differs from the known
    // one.
    const int changed = module.CheckModelNameHasChanged(module.context);
    if (changed < 0) {
        ShowFunctionMessage(kPrinterNotReached, {});
        return 0;
    }
    // With FromPrinter at 0 the full takeover runs even if the name is unchanged. An answer of 0
    // with FromPrinter at 1 gives a refresh, and the same answer with FromPrinter at 0 counts as a
    // new model.
    const bool newModel = changed == 1 || fromPrinter == 0;
    if (!newModel) {
        if (!UpdateFromPrinter(session, *this, kRefreshMask, 1) || !ApplyPrinterInfo(session, *this, 0))
            return 0;
    } else {
        const DWORD option = DefaultDuplexFromIni(*data) ? kDuplexDefaultOption : 0;
        // Asked before the full update is requested, so a refusal leaves the model and its
        // settings as they are. A refresh asks nothing, as it keeps the model.
        if (!session.ConfirmPrintJobs())
            return 1;
        if (!UpdateFromPrinter(session, *this, kAllItems, option) || !ApplyPrinterInfo(session, *this, 1))
            return 0;
    }
    DWORD status = 0;
    // Either of the bits 0x100 and 0x200 calls for the message, unless 0x800 is set as well: 0x100
    // shows it, 0x900 does not. A status that can't be read is passed over, since the update
    // itself has already succeeded.
    if (module.GetDWORDValue(module.context, kStatusValue, 0, &status) == 1 && (status & 0x300) != 0 &&
        (status & 0x800) == 0)
        ShowFunctionMessage(kStatusNeedsAttention, {});
    if (newModel)
        ShowFunctionMessage(kNewModelTaken, {});
    Refresh(*this);
    return 1;
}

// Reads the status straight from the printer's channel rather than through the module, so it needs
// no Bind and can run before the one in OnClick. A failed read returns 1 and leaves the setting
// alone; 0 means that the data manager or printer information is missing. OnClick ignores the
// answer and goes on either way.
int CPrinterInfoManualUpdateButtonInk::UpdateStatusOption()
{
    CManualPrinterInfoSession session(*this);
    DataMgr::CDataManagerCommon* data = session.DataManager();
    const PRINTER_INFO_2W* info = PrinterInfo();
    if (data == nullptr || info == nullptr)
        return 0;
    CommuUtil::CBidiInk status(session.Printer(), data, info->pDriverName, info->pPrinterName, nullptr);
    if (status.ReadStatusFromChannel(data) != CommuUtil::kChannelRead || session.Engine() == nullptr ||
        data->GetConvDevWithProperty() == nullptr)
        return 1;
    constexpr BYTE kOptionStatusField = 0x4C;
    constexpr BYTE kBothUnits = 0x02 | 0x04;
    const std::optional<BYTE> field = StatusFieldByte(status, kOptionStatusField);
    // Both bits have to be set: a field byte of 0x06 or 0x07 gives 1, while 0x02 or 0x04 alone
    // gives 0. A reply without the field also gives 0.
    const DWORD value = field && (*field & kBothUnits) == kBothUnits ? 1 : 0;
    // The device property follows only when the setting itself was accepted, so the two don't
    // part.
    if (session.Set(Fid::Status169, value))
        session.UpdatePropertyItem(Fid::Status169, value);
    Refresh(*this);
    return 1;
}

// --- category --------------------------------------------------------------

int CPrinterInfoManualCategorySelectCombo::OnInit() { return CCombo::OnInit(); }

int CPrinterInfoManualCategorySelectCombo::SwitchLine(CManualPrinterInfoSession& session, DWORD category)
{
    // The model is set after the line switch so that it lands in the settings that are current
    // from then on. A failed switch returns 0 and leaves the model as it was.
    if (!SwitchKeeping(session, *this, LineOfCategory(category), 0))
        return 0;
    session.Set(Fid::Model, kGenericModel);
    return 1;
}

// The session must be bound by the caller, since the module's functions are used here without a
// test. The result passed in is handed back unchanged, except for 0 when no engine is left after
// the switch.
int CPrinterInfoManualCategorySelectCombo::FinishCategoryChange(CManualPrinterInfoSession& session, DWORD category,
                                                                bool resetSeries, int result)
{
    UICore::CUICore* engine = session.Engine();
    if (engine == nullptr)
        return 0;
    session.ResetQueueConfiguration();
    const SExtModuleAPI& module = session.Module();
    module.SetStringValueW(module.context, kModelStringValue, 0, u"");
    for (DWORD fid : {Fid::Engine, Fid::MarketSeries, Fid::Language}) {
        // The caller that has just written the region's market series passes false for
        // resetSeries; a reset here would undo its choice.
        if (fid != Fid::MarketSeries || resetSeries)
            engine->ResetFunction(fid);
    }
    session.TellConfiguration(true);
    std::map<DWORD, DWORD> overrides = {{Fid::Model, kGenericModel}, {Fid::Category, category}};
    for (DWORD fid : kCategoryDefaults)
        engine->ResetFunction(fid);
    session.WritePropertyRecord(overrides, false);
    session.WriteModelName(u"", kModelNameBytes);
    session.StoreNewDefaults(true);
    TellSettingsRebuilt(*this, session);
    return result;
}

// Puts all questions and the model check ahead of the first write, so that a refusal leaves
// nothing half changed. The category is then stored twice, once in the old line's settings and
// once in the new line's. Declining to reset the preferences returns 0, declining at the print-job
// question returns 1.
int CPrinterInfoManualCategorySelectCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA,
                                                      DWORD optionB, DWORD extra)
{
    CManualPrinterInfoSession session(*this);
    if (session.DataManager() == nullptr || !session.Bind())
        return 0;
    if (GetElementID() != CurrentValue() && !session.ConfirmPreferencesReset())
        return 0;
    if (!session.ConfirmPrintJobs())
        return 1;
    // Has to be read before the base class stores the selection, because CurrentValue is compared
    // with it afterwards to find out whether the category really changed.
    const DWORD old = CurrentValue();
    if (GetElementID() != old && !HasLineModel(session, LineOfCategory(GetElementID()))) {
        // Refused before anything changes: the list goes back to the
        // category the printer keeps.
        ShowFunctionMessage(kCategoryWithoutModel, {});
        return 0;
    }
    const int result = CCombo::StoreValue(mode, messages, optionA, optionB, extra);
    if (result != 1)
        return result;
    const DWORD category = CurrentValue();
    if (category == old)
        return 1;
    // Without a line switch the rest is left out: the queue configuration, property record and
    // model name stay as they were, and the answer of the first store is returned.
    if (SwitchLine(session, category) != 1)
        return result;
    // The new model takes the category too; the changes were collected above.
    const int again = CCombo::StoreValue(mode, nullptr, optionA, optionB, extra);
    if (again != 1)
        return again;
    return FinishCategoryChange(session, category, true, result);
}

// Takes the market series from the region, not from the user, and stores through the data manager
// instead of the base class, so mode and options are unused. Choosing the same category again can
// therefore still have an effect: it brings a series that differs from the region's into line.
int CPrinterInfoManualCategoryWithMarketSeriesSelectCombo::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD,
                                                                      DWORD)
{
    CManualPrinterInfoSession session(*this);
    DataMgr::CDataManagerCommon* data = session.DataManager();
    if (data == nullptr)
        return 0;
    WCHAR region[kRegionChars] = {};
    data->GetRegionString(region, kRegionChars);
    const DWORD wanted = Info::WantedSeries(region);
    const DWORD category = GetElementID();
    const bool categoryChanges = session.ReadOr(Fid::Category, 0) != category;
    // Category and series both fit already, so no question is asked and nothing is written.
    if (!categoryChanges && session.ReadOr(Fid::MarketSeries, 0) == wanted)
        return 1;
    if (!session.Bind())
        return 0;
    if (!session.ConfirmPreferencesReset())
        return 0;
    if (!session.ConfirmPrintJobs())
        return 1;
    if (categoryChanges && !HasLineModel(session, LineOfCategory(category))) {
        ShowFunctionMessage(kCategoryWithoutModel, {});
        return 0;
    }
    int result = 1;
    if (categoryChanges) {
        if (!data->SetItemValue(Fid::Category, category, messages))
            return 0;
        if (SwitchLine(session, category) != 1)
            return 1;
        // Written again after the switch so that the new line's settings hold the category too;
        // the call above stored it before the line changed.
        session.Set(Fid::Category, category);
    }
    // Read anew because the line may have changed since the first comparison, and the series held
    // now need not be the one held then.
    if (session.ReadOr(Fid::MarketSeries, 0) != wanted)
        result = data->SetItemValue(Fid::MarketSeries, wanted, messages);
    return FinishCategoryChange(session, category, false, result);
}

// --- model -----------------------------------------------------------------

CPrinterInfoManualModelSelectCombo::CPrinterInfoManualModelSelectCombo(CDialogCommon* dialog,
                                                                       UIRes::CUSTControlInfo* node,
                                                                       CUIDataPackageCommon* package, int regionFilter)
    : CCombo(dialog, node, package), regionFilter_(regionFilter)
{
}

int CPrinterInfoManualModelSelectCombo::OnInit() { return CCombo::OnInit(); }

// Gathers the rows to show without touching the list box, so LoadValue can compare them with what
// is there. A missing manager, engine or resource object gives an empty list. A wanted series of 0
// means no filtering, which is also the case when regionFilter_ is 0.
std::vector<CPrinterInfoManualModelSelectCombo::SItem> CPrinterInfoManualModelSelectCombo::ListedModels(DWORD current)
{
    std::vector<SItem> items;
    CManualPrinterInfoSession session(*this);
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* view = GetDataManager();
    UICore::CUICore* engine = session.Engine();
    IUIResource* resources = view != nullptr ? view->GetUIResource() : nullptr;
    UICore::AccessorList elements;
    if (manager == nullptr || engine == nullptr || resources == nullptr ||
        !manager->GetFunctionElements(GetFid(), &elements, 0, 0))
        return items;
    DWORD wanted = 0;
    if (regionFilter_ != 0 && session.DataManager() != nullptr) {
        WCHAR region[kRegionChars] = {};
        session.DataManager()->GetRegionString(region, kRegionChars);
        wanted = Info::WantedSeries(region);
    }
    for (const auto& element : elements) {
        const DWORD id = element.id2;
        // The entry for the printer's reported model appears only while it is the current value.
        // Once another model is chosen it drops out of the list, and the update button is what
        // sets it again.
        if ((id == kReportedModel && current != kReportedModel) || !manager->IsElementShown(GetFid(), id))
            continue;
        DWORD recommended = 0;
        // When no recommended series can be had, 0 goes to FitsSeries, which then decides whether
        // the model is listed.
        if (wanted != 0 && FAILED(engine->GetRecommendedElementId(element, Fid::MarketSeries, &recommended)))
            recommended = 0;
        if (wanted != 0 && !Info::FitsSeries(recommended, wanted))
            continue;
        std::u16string name;
        resources->GetElementName(GetFid(), id, name);
        items.push_back({id, std::move(name)});
    }
    return items;
}

void CPrinterInfoManualModelSelectCombo::LoadValue()
{
    const DWORD current = CurrentValue();
    const std::vector<SItem> items = ListedModels(current);
    std::vector<DWORD> ids;
    std::vector<std::u16string> names;
    for (const auto& item : items) {
        ids.push_back(item.id);
        names.push_back(item.name);
    }
    // The rows are rebuilt only if ids or names differ from those shown, which spares the list a
    // needless refill on each refresh.
    if (!ListMatches(ids, names)) {
        ResetContent();
        for (const auto& item : items)
            SetItemData(AddString(item.name.c_str()), item.id);
    }
    // The selection is found by the id in the item data, not by row number, as filtering shifts
    // the rows. If the current model is not listed, no row is selected here.
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemData(i) == current)
            SetCurSel(i);
    }
}

// Stores the choice first and then brings the queue, the property record and the model name in
// line with it. The reported model stops after the store, as its name and options come from the
// update button. No product line is switched here, unlike in the category lists.
int CPrinterInfoManualModelSelectCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA,
                                                   DWORD optionB, DWORD extra)
{
    CManualPrinterInfoSession session(*this);
    DataMgr::CDataManagerCommon* data = session.DataManager();
    if (data == nullptr || !session.Bind())
        return 0;
    // The printer's own model takes nothing but the function's value.
    if (GetElementID() != kReportedModel && GetElementID() != CurrentValue() && !session.ConfirmPreferencesReset())
        return 0;
    if (!session.ConfirmPrintJobs())
        return 1;
    const int result = CCombo::StoreValue(mode, messages, optionA, optionB, extra);
    if (result != 1)
        return result;
    const DWORD chosen = CurrentValue();
    if (chosen == kReportedModel)
        return 1;
    // With the region filter on, the generic model also takes the region's market series; a
    // specific model leaves the series setting alone.
    if (regionFilter_ != 0 && chosen == kGenericModel) {
        WCHAR region[kRegionChars] = {};
        data->GetRegionString(region, kRegionChars);
        session.Set(Fid::MarketSeries, Info::WantedSeries(region));
    }
    session.ResetQueueConfiguration();
    const SExtModuleAPI& module = session.Module();
    module.SetStringValueW(module.context, kModelStringValue, 0, u"");
    session.TellConfiguration(false);
    std::u16string name;
    IUIResource* resources = GetDataManager()->GetUIResource();
    if (chosen != kGenericModel && resources != nullptr)
        resources->GetElementName(GetFid(), chosen, name);
    // 255 characters and the terminator make 256, or 512 bytes, which is just the kModelNameBytes
    // passed to WriteModelName. For the generic model the name is still empty at this point.
    if (name.size() > kModelNameChars)
        name.resize(kModelNameChars);
    session.WritePropertyRecord({{Fid::Model, chosen}}, false);
    session.WriteModelName(name, kModelNameBytes);
    session.DeleteQueueCaches();
    session.StoreNewDefaults(true);
    TellSettingsRebuilt(*this, session);
    return result;
}

// --- OK --------------------------------------------------------------------

int COKButtonManualSetPrinterInfo::OnInit()
{
    CManualPrinterInfoSession session(*this);
    // The snapshot OnClick compares with. It holds values rather than a changed flag, so a choice
    // that is made and then taken back counts as no change.
    opened_ = session.RecordValues();
    return 1;
}

// The generic model needs the extra steps for the module, the PCLPriority value and the printer's
// defaults, because its options were chosen by hand. For other models only the property record is
// written before the base class closes the dialog.
int COKButtonManualSetPrinterInfo::OnClick()
{
    CManualPrinterInfoSession session(*this);
    if (session.DataManager() == nullptr || session.Engine() == nullptr)
        return 0;
    // Nothing chosen in the dialog: nothing is written, so the printer's and
    // the user's stored settings stay as they were.
    if (session.RecordValues() == opened_)
        return COKButton::OnClick();
    if (session.ReadOr(Fid::Model, kGenericModel) == kGenericModel) {
        if (!session.Bind())
            return 0;
        session.TellConfiguration(true);
        // The shift binds tighter than the mask, so this is bit 5 of the language value: 32 gives
        // 1, 31 gives 0.
        DWORD priority = session.ReadOr(Fid::Language, 0) >> 5 & 1U;
        DWORD stored = 0;
        DWORD type = 0;
        DWORD size = 0;
        // Written only if the stored value can't be read or differs, so an unchanged priority
        // causes no write to the printer. A value that does not exist yet fails the read and is
        // created this way.
        if (GetPrinterDataW(session.Printer(), const_cast<LPWSTR>(u"PCLPriority"), &type,
                            reinterpret_cast<LPBYTE>(&stored), sizeof stored, &size) != ERROR_SUCCESS ||
            stored != priority)
            SetPrinterDataW(session.Printer(), const_cast<LPWSTR>(u"PCLPriority"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&priority), sizeof priority);
        // The options chosen here leave every choice of the user's own
        // preferences meaningful (a paper source no longer fitted prints as
        // one that is): only the printer's defaults follow them.
        session.StoreNewDefaults(false);
    }
    session.WritePropertyRecord({}, true);
    return COKButton::OnClick();
}

// --- option lists ----------------------------------------------------------

CListBoxManualSetOptionBin::CListBoxManualSetOptionBin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                       CUIDataPackageCommon* package, int elementFunctionFlag,
                                                       int maskMode)
    : CListBox(dialog, node, package), elementFunctionFlag_(elementFunctionFlag), maskMode_(maskMode)
{
}

// In mask mode the flag is an offset from the paper source function: 0 gives that function itself,
// 1 the next number. In single mode it merely picks between finisher and paper source.
DWORD CListBoxManualSetOptionBin::ListedFunction() const
{
    if (maskMode_ != 0)
        return Fid::PaperSource + static_cast<DWORD>(elementFunctionFlag_);
    return elementFunctionFlag_ == 1 ? Fid::Finisher : Fid::PaperSource;
}

// Collects the records once; LoadValue and MaskSelChange then work from options_. The vector is
// emptied before the request, so a failed one leaves a list without options and still returns 1.
int CListBoxManualSetOptionBin::OnInit()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = data != nullptr ? data->GetUICore() : nullptr;
    if (engine == nullptr || manager == nullptr)
        return 0;
    if (maskMode_ == 0) {
        // Single mode holds one choice, so the multiple-selection style is taken away from the
        // list box.
        const LONG_PTR style = GetWindowLongPtrW(GetHwnd(), GWL_STYLE);
        SetWindowLongPtrW(GetHwnd(), GWL_STYLE, style & ~static_cast<LONG_PTR>(LBS_MULTIPLESEL));
    }
    const DWORD fid = ListedFunction();
    UICore::AccessorList list;
    options_.clear();
    if (FAILED(engine->GetElementList(fid, &list, maskMode_ != 0 ? kElementListMode : 0)))
        return 1;
    for (const auto& element : list) {
        DWORD optional = 0;
        engine->GetAttribute(element, UICore::EngineAttr::Optional, &optional);
        // Hidden and non-optional records are kept as well, because a record's position in
        // options_ is its bit number in the mask. Dropping one would shift the bits of all that
        // follow.
        const SOption option{element.id2, manager->IsElementShown(fid, element.id2) == 0, optional == 1};
        options_.push_back(option);
    }
    return 1;
}

void CListBoxManualSetOptionBin::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = data != nullptr ? data->GetUIResource() : nullptr;
    if (resources == nullptr || manager == nullptr)
        return;
    SendMessageW(GetHwnd(), LB_RESETCONTENT, 0, 0);
    if (maskMode_ != 0)
        LoadMask(*manager, *resources);
    else
        LoadSingle(*manager, *resources);
}

// Returns the row the list box reports, which the caller needs for selecting it. MaskSelChange
// relies on rows standing in the order they were added, with the "none" row at 0.
int CListBoxManualSetOptionBin::AddItem(const std::u16string& text, DWORD data)
{
    const int item = static_cast<int>(SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    SetItemData(item, data);
    return item;
}

// Shows one row for "none" and one for each visible optional record. With four records, the second
// hidden, and a value of 12, the rows are none and records 0, 2 and 3; bits 2 and 3 are set, so
// the last two rows are selected.
void CListBoxManualSetOptionBin::LoadMask(CUIProcManagerCommon& manager, IUIResource& resources)
{
    WORD textIds[2] = {};
    manager.GetPrinterInfoIds(textIds);
    std::u16string none;
    resources.LoadString(textIds[elementFunctionFlag_ != 0 ? 1 : 0], none);
    AddItem(none, kNoneItemData);
    const DWORD value = CurrentValue();
    bool anySelected = false;
    for (std::size_t k = 0; k < options_.size(); ++k) {
        if (options_[k].hidden || !options_[k].optional)
            continue;
        std::u16string name;
        resources.GetElementName(ListedFunction(), options_[k].id, name);
        const int item = AddItem(name, options_[k].id);
        // The mask has 32 bits, and shifting by 32 or more is undefined, so a record beyond that
        // is shown as not selected.
        const bool selected = k < 32 && (value >> k & 1U) != 0;
        SetSel(item, selected ? TRUE : FALSE);
        anySelected = anySelected || selected;
    }
    // "None" stands for no visible option being on. A mask whose only set bits belong to hidden
    // records selects it too.
    SetSel(0, anySelected ? FALSE : TRUE);
}

// Lists only elements that are both shown and enabled. If the stored value is not among them, no
// row is selected, since LoadValue has emptied the list before.
void CListBoxManualSetOptionBin::LoadSingle(CUIProcManagerCommon& manager, IUIResource& resources)
{
    const DWORD value = CurrentValue();
    for (const auto& option : options_) {
        if (option.hidden || manager.IsElementEnabled(GetFid(), option.id) == 0)
            continue;
        std::u16string name;
        resources.GetElementName(GetFid(), option.id, name);
        const int item = AddItem(name, option.id);
        if (option.id == value)
            SetCurSel(item);
    }
}

int CListBoxManualSetOptionBin::OnSelChange()
{
    if (maskMode_ != 0)
        return MaskSelChange();
    const int focused = static_cast<int>(SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0));
    // Commits only when the focused row is really selected. Otherwise the refresh brings the list
    // back to the stored value.
    if (focused >= 0 && GetSel(focused) > 0)
        return CommitUserChange(nullptr);
    Refresh(*this);
    return 1;
}

// The list box has already applied the click when this runs. The method reads that state, lets
// ApplyOptionClick settle how "none" and the options go together, and then corrects the rows and
// stores the new mask.
int CListBoxManualSetOptionBin::MaskSelChange()
{
    const int count = GetCount();
    // In a multiple-selection list box this message returns the row with the focus, here the one
    // just clicked, and not a selected row.
    const int focused = static_cast<int>(SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0));
    if (count <= 0 || focused < 0)
        return 0;
    std::vector<bool> selected(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        selected[static_cast<std::size_t>(i)] = GetSel(i) > 0;
    // The bit of each option item: its record's place among all records.
    std::vector<int> bits;
    for (std::size_t k = 0; k < options_.size(); ++k) {
        // Uses the same test as LoadMask, so entry i belongs to row i + 1, after "none". With the
        // second of four records hidden this gives 0, 2, 3, and a click on row 2 concerns bit 2.
        // The two tests must change together.
        if (!options_[k].hidden && options_[k].optional)
            bits.push_back(static_cast<int>(k));
    }
    const DWORD current = CurrentValue();
    const auto state = Info::ApplyOptionClick(selected, focused, current, bits);
    // Touches only rows whose state has to change, plus the "none" row after a click on another
    // row.
    for (int i = 0; i < count; ++i) {
        if (state.selected[static_cast<std::size_t>(i)] != selected[static_cast<std::size_t>(i)] ||
            (i == 0 && focused != 0))
            SetSel(i, state.selected[static_cast<std::size_t>(i)] ? TRUE : FALSE);
    }
    // An unchanged mask is not stored again. The refresh below runs in either case.
    if (state.value != current && GetDataManager() != nullptr)
        GetDataManager()->SetItemValue(GetFid(), state.value, 0, nullptr, 0, 0, 0);
    Refresh(*this);
    return 1;
}

} // namespace UIProc
