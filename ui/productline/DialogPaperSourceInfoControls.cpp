/*
 * Connects the paper the printer reports with the settings, through a combo, buttons and a note.
 * The combo, the set buttons and the note load the stored status at initialisation and weigh the
 * reported entries against the flags of the source elements to decide what to offer or show. The
 * combo's OnOK and the set buttons' OnClick pass that same status object on to ApplyPrinterPaper.
 * AdjustState relies on what OnInit stored, so initialisation has to come first. The two alert
 * buttons just end their dialog with a result code.
 */
#include "ui/productline/DialogPaperSourceInfoControls.h"

#include "platform/ui/WinUser.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/DialogPaperUnMatchAlert.h"
#include "uires/UIResource.h"

#include <algorithm>
#include <utility>

namespace UIProc {
namespace {

constexpr DWORD kTrayClass = SourceFlag::ReportsPaper | SourceFlag::Tray;
constexpr DWORD kFirstChoiceClass = SourceFlag::ReportsPaper | SourceFlag::AutoFromTrays;

using PaperPair = std::pair<WORD, WORD>;

// Two entries count as the same paper when media and size codes both match; reported dimensions
// are not compared.
PaperPair PaperOf(const SReportedPaper& entry) { return {entry.mediaCode, entry.sizeCode}; }

// True only when all the given bits are set, so a combined class such as kTrayClass needs each of
// its flags.
bool Has(DWORD flags, DWORD bits) { return (flags & bits) == bits; }

// Parses a status that was loaded before; one without paper information gives an empty list.
std::vector<SReportedPaper> ReportedIn(CommuUtil::CSTMStatus& status)
{
    const CommuUtil::STMPaperInfo* info = status.ParsePaperInfo();
    return info ? ReportedPapers(*info) : std::vector<SReportedPaper>();
}

void EndWith(CComCtrl& control, INT_PTR result)
{
    if (CDialogCommon* dialog = control.GetDialog())
        EndDialog(dialog->GetHwnd(), result);
}

} // namespace

// ---- The combo of the sources to take paper from ----

CPaperSourceInfoCombo::CPaperSourceInfoCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package)
    : CCombo(dialog, node, package)
{
}

int CPaperSourceInfoCombo::OnInit()
{
    // Loaded into the member because Fill reads it now and OnOK applies the same status later.
    CUIProcPaperInfo(GetPackage()).LoadPaperInfo(&status_);
    Fill();
    return 1;
}

void CPaperSourceInfoCombo::AddSource(DWORD eid)
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    std::u16string name;
    if (!resources || !resources->GetElementName(PaperFunction::Source, eid, name))
        name.clear();
    // A source without a name still gets an entry, with empty text, since OnOK works from the item
    // data and not from the text.
    const int index = AddString(name.c_str());
    if (index >= 0)
        SetItemData(index, eid);
}

void CPaperSourceInfoCombo::Fill()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    const std::vector<SReportedPaper> reported = ReportedIn(status_);
    if (!data || !manager || !data->GetUICore() || !data->GetUIResource() || reported.empty())
        return;
    CUIProcPaperInfo paper(GetPackage());
    const DWORD check = paper.CheckPaper();
    // The list is filled only when the check was made and found a difference in media, size or
    // both.
    if ((check & PaperMismatch::NotChecked) || (check & PaperMismatch::Both) == 0)
        return;
    const DWORD current = paper.Value(PaperFunction::Source);
    const DWORD flags = paper.GetElementFlags(PaperFunction::Source, current);
    ResetContent();
    UICore::AccessorList sources;
    manager->GetFunctionElements(PaperFunction::Source, &sources, 0, 1);
    if (flags & SourceFlag::Automatic) {
        // The outer loop runs over the function's elements, so the entries follow their order and
        // not the order in which the printer reports them.
        for (const auto& source : sources)
            if (std::any_of(reported.begin(), reported.end(),
                            [&source](const SReportedPaper& e) { return e.sourceCode == source.id2; }))
                AddSource(source.id2);
    } else if (flags & SourceFlag::AllSources) {
        // One entry is enough here: the first element that belongs to the all-sources group stands
        // for it.
        const auto first = std::find_if(sources.begin(), sources.end(), [&paper](const UICore::CNodeDataAccessor& s) {
            return (paper.GetElementFlags(PaperFunction::Source, s.id2) & SourceFlag::InAllSources) != 0;
        });
        if (first != sources.end())
            AddSource(first->id2);
    } else {
        AddSource(current);
    }
    if (GetCount() > 0)
        SetCurSel(0);
}

int CPaperSourceInfoCombo::OnOK()
{
    const int selected = GetCurSel();
    // An empty list has no selection, and then nothing is applied and no message is shown.
    if (selected < 0)
        return 1;
    CUIProcPaperInfo paper(GetPackage());
    std::vector<DWORD> media;
    std::vector<DWORD> sizes;
    const DWORD result = paper.ApplyPrinterPaper(&status_, GetItemData(selected), &media, &sizes);
    const DWORD message = result == PaperTakeOver::MediaAndSize ? PaperMessage::TakenOver
                          : result == PaperTakeOver::MediaOnly  ? PaperMessage::MediaTakenOver
                          : result == PaperTakeOver::NoUserSize ? PaperMessage::NoUserSize
                                                                : 0;
    if (message != 0)
        ShowFunctionMessage(message, {});
    if (!media.empty()) {
        // GetValueName answers for the function held here, so it is set before the messages of
        // each group are reported: media first, then size.
        valueNameFunction_ = PaperFunction::Media;
        for (const DWORD id : media)
            ReportChangeMessage(id, nullptr, nullptr, nullptr);
    }
    if (!sizes.empty()) {
        const DWORD target = paper.Value(PaperFunction::SizeTarget);
        // The size messages concern the job size when the size target is 1 or 2, and the paper
        // size for any other value.
        valueNameFunction_ = target == 1 || target == 2 ? PaperFunction::JobSize : PaperFunction::PaperSize;
        for (const DWORD id : sizes)
            ReportChangeMessage(id, nullptr, nullptr, nullptr);
    }
    return 1;
}

int CPaperSourceInfoCombo::GetValueName(std::u16string& text)
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    // Until OnOK has reported a change there is no function to name a value of.
    if (valueNameFunction_ == 0 || !resources)
        return 0;
    const DWORD current = data->GetItemValue(valueNameFunction_, 0);
    return resources->GetElementName(valueNameFunction_, current, text) ? 1 : 0;
}

// ---- The alert's buttons ----

int CCheckPaperInfoButton::OnClick()
{
    EndWith(*this, kAlertShowPaperInfo);
    return 1;
}

int CClosePaperUnMatchAlertButton::OnClick()
{
    EndWith(*this, kAlertClosed);
    return 1;
}

void SPaperSourceView::Load(CUIDataPackageCommon* package, CommuUtil::CSTMStatus& status)
{
    CUIProcPaperInfo paper(package);
    paper.LoadPaperInfo(&status);
    reported = ReportedIn(status);
    // Emptied before the early return below, so a repeated load that fails leaves no flags of the
    // previous one.
    sourceFlags.clear();
    CUIProcManagerCommon* manager = package ? package->GetUIProcManager() : nullptr;
    UICore::AccessorList sources;
    if (manager == nullptr || !manager->GetFunctionElements(PaperFunction::Source, &sources, 0, 1))
        return;
    for (const auto& source : sources)
        sourceFlags[source.id2] = paper.GetElementFlags(PaperFunction::Source, source.id2);
}

DWORD SPaperSourceView::FlagsOf(DWORD source) const
{
    const auto found = sourceFlags.find(source);
    // An unknown source has no flags and therefore fails every flag test made on the result.
    return found == sourceFlags.end() ? 0 : found->second;
}

bool SPaperSourceView::CurrentIsAutomatic(CUIDataPackageCommon* package) const
{
    IUIDataManager* data = package ? package->GetDataManager() : nullptr;
    return data != nullptr && (FlagsOf(data->GetItemValue(PaperFunction::Source, 0)) & SourceFlag::Automatic) != 0;
}

int CSetPrinterPaperInfoButton::OnInit()
{
    // The view is loaded before the base initialises the button, because AdjustState decides from
    // it.
    view_.Load(GetPackage(), status_);
    return CButton::OnInit();
}

int CSetPrinterPaperInfoButton::OnClick()
{
    const DWORD source = OwnSource();
    // A button without a source of its own changes nothing and goes straight to the failure
    // result.
    const DWORD result = source != 0
                             ? CUIProcPaperInfo(GetPackage()).ApplyPrinterPaper(&status_, source, nullptr, nullptr)
                             : PaperTakeOver::Failed;
    const DWORD mid = NodeAttribute(UIRes::USTAttr::Mid);
    const DWORD subMid = NodeAttribute(UIRes::USTAttr::SubMid);
    if (result == 0 || (result & PaperMismatch::Both)) {
        if (mid != 0)
            ShowFunctionMessage(mid, {});
    } else if ((result & PaperTakeOver::NoUserSize) && subMid != 0) {
        ShowFunctionMessage(subMid, {});
    }
    // The dialog closes with IDOK whatever the outcome; a failure is told only by the message
    // above.
    EndWith(*this, IDOK);
    return 1;
}

int CSetPrinterPaperInfoButton::AdjustState(int state)
{
    state = CButton::AdjustState(state);
    if (state == ControlState::Hidden)
        return state;
    std::vector<SReportedPaper> trays;
    for (const SReportedPaper& entry : view_.reported)
        if (Has(view_.FlagsOf(entry.sourceCode), kTrayClass))
            trays.push_back(entry);
    // At least two trays are needed to speak of the same paper everywhere. Two trays that both
    // report media 1 and size 9 qualify; a single tray, or a second one with size 11, does not.
    const bool samePaper = trays.size() >= 2 && std::all_of(trays.begin(), trays.end(), [&trays](const auto& t) {
                               return PaperOf(t) == PaperOf(trays.front());
                           });
    // With the same paper everywhere and the printer choosing, only a tray
    // of its own paper keeps its button.
    if (samePaper && view_.CurrentIsAutomatic(GetPackage()) && (view_.FlagsOf(OwnSource()) & SourceFlag::OwnPaper) == 0)
        return ControlState::Hidden;
    return state;
}

int CSetPrinterPaperInfoRearButton::AdjustState(int state)
{
    state = CButton::AdjustState(state);
    if (state == ControlState::Hidden)
        return state;
    const std::vector<SReportedPaper>& reported = View().reported;
    const DWORD own = OwnSource();
    const auto mine = std::find_if(reported.begin(), reported.end(),
                                   [own](const SReportedPaper& e) { return e.sourceCode == own; });
    // Without a report for its own source there is nothing to compare, so the button stays as the
    // base left it.
    if (mine == reported.end())
        return state;
    const bool elsewhere = std::any_of(reported.begin(), reported.end(), [&mine](const SReportedPaper& e) {
        // Entries of the button's own source are passed over, otherwise its paper would always be
        // found again in itself.
        return e.sourceCode != mine->sourceCode && PaperOf(e) == PaperOf(*mine);
    });
    return elsewhere && View().CurrentIsAutomatic(GetPackage()) ? ControlState::Hidden : state;
}

// ---- The note of the preferred tray ----

CPaperUnMatchPriorityStaticText::CPaperUnMatchPriorityStaticText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                                 CUIDataPackageCommon* package, DWORD variant)
    : CStatic(dialog, node, package), variant_(variant)
{
}

int CPaperUnMatchPriorityStaticText::OnInit()
{
    SPaperSourceView view;
    view.Load(GetPackage(), status_);
    PaperPair first{};
    PaperPair own{};
    PaperPair tray{};
    for (const SReportedPaper& entry : view.reported) {
        const DWORD flags = view.FlagsOf(entry.sourceCode);
        if ((flags & SourceFlag::ReportsPaper) == 0)
            continue;
        // The order of these tests matters: a tray with its own paper also satisfies the plain
        // tray class, so it must be caught before that test. Within a class, the last reported
        // entry is kept.
        if (Has(flags, kFirstChoiceClass))
            first = PaperOf(entry);
        else if (Has(flags, kTrayClass | SourceFlag::OwnPaper))
            own = PaperOf(entry);
        else if (Has(flags, kTrayClass))
            tray = PaperOf(entry);
    }
    // Variant 1 shows when the first-choice paper equals that of the own-paper tray; other
    // variants show when it equals the plain tray's and differs from the own one. With first and
    // tray at size 9 and own at size 11, same media, variant 1 hides and the others show.
    shown_ = variant_ == 1 ? first == own : first == tray && first != own;
    return 1;
}

int CPaperUnMatchPriorityStaticText::AdjustState(int state)
{
    state = CStatic::AdjustState(state);
    if (state == ControlState::Hidden)
        return state;
    // The comparison can only hide the note; it does not bring back one that the base hides.
    return shown_ ? state : ControlState::Hidden;
}

} // namespace UIProc
