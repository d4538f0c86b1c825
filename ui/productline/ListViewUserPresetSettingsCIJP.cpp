/*
 * Fills a three-column list that compares the current settings with a selected user preset: title,
 * current value, preset value. LoadValue takes the selection from the dialog, records the preset's
 * entries, picks the rows that apply to either side, and then fills in the preset column. Title
 * decides whether a row applies and marks conditional rows per side; the value text methods read
 * those marks afterwards, so titles must be asked for before values. OnInit supplies the engine
 * and resources that the rest depends on.
 */
#include "ui/productline/ListViewUserPresetSettingsCIJP.h"

#include <algorithm>
#include <array>
#include <string>

#include "api/devmode/QualityNames.h"
#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/PresetSettingsRows.h"
#include "ui/productline/UIProcManagerLine.h"
#include "ui/productline/UserPresetSelection.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPresetFunction = 111;
// Selections from this number up are user presets: 10000 has its entries read, while 9999 leaves
// the whole preset column at kNoPresetValue.
constexpr LONG kFirstUserPreset = 10000;

// The functions the list may show, in row order.
constexpr DWORD kCandidateRows[] = {1,  6,   7,  9,  213, 3,  201, 82, 83, 247, 250, 84, 85, 94, 95,
                                    98, 212, 80, 16, 18,  19, 14,  15, 17, 35,  36,  20, 26, 31, 40};

// Functions and the UI strings of their titles and texts.
namespace Fn {
constexpr DWORD Resolution = 3, QualityMode = 5, Colour = 6, Media = 7, MediaGroup = 9, Density = 14;
constexpr DWORD Custom = 20, CustomAlternative = 23, Borderless = 34, BorderlessMedia = 35, Extension = 36;
constexpr DWORD MonoOn = 82, MonoTone = 83, Tone = 84, Adjust = 85, AdjustLast = 90, Pattern = 94, Gradation = 95;
constexpr DWORD Sharpness = 98, SharpnessFlag = 99, QualityFlag = 201, Finish = 213, FinishSub = 214;
constexpr DWORD FinishSwitch = 215, MonoAlternative = 246, Spot1 = 247, Spot2 = 250;
} // namespace Fn
namespace Str {
constexpr UINT Marked = 2501, Off = 6800, AdjustTitle = 6884, On = 6885, PatternTitle = 6886;
constexpr UINT GradationTitle = 7514, SharpnessTitle = 7515, Enhanced = 7516, Spot1Title = 7517, Spot2Title = 7518;
constexpr UINT FinishTitle = 20300, CustomTitle = 20304;
} // namespace Str

constexpr DWORD kColourSpot = 3, kColourGrey = 2;
constexpr DWORD kToneElements[] = {1, 6, 10};
constexpr DWORD kMarkedBit = 0x8;
constexpr DWORD kMarkedMediaBit = 1u << 30;

bool IsToneElement(DWORD eid)
{
    return std::find(std::begin(kToneElements), std::end(kToneElements), eid) != std::end(kToneElements);
}

} // namespace

CListViewUserPresetSettingsCIJP::CListViewUserPresetSettingsCIJP(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                                 CUIDataPackageCommon* package)
    : CListView(dialog, node, package, 0)
{
}

// Gives null when the dialog does not implement the selection interface; OnInit and LoadValue both
// stop in that case.
IUserPresetSelection* CListViewUserPresetSettingsCIJP::Selection()
{
    return dynamic_cast<IUserPresetSelection*>(GetDialog());
}

DWORD CListViewUserPresetSettingsCIJP::Current(DWORD id)
{
    return GetDataManager() ? GetDataManager()->GetItemValue(id, 0) : 0;
}

// Leaves the output untouched when the preset has no entry for the function. EntryOr depends on
// this to hand back its fallback.
bool CListViewUserPresetSettingsCIJP::Entry(DWORD functionId, DWORD* value) const
{
    const auto found = entries_.find(functionId);
    if (found == entries_.end())
        return false;
    *value = found->second;
    return true;
}

DWORD CListViewUserPresetSettingsCIJP::EntryOr(DWORD functionId, DWORD fallback) const
{
    DWORD value = fallback;
    Entry(functionId, &value);
    return value;
}

// The old entries are dropped before the engine is asked, so a failed read leaves an empty map and
// not the values of the preset shown before.
void CListViewUserPresetSettingsCIJP::RecordEntries(DWORD presetId)
{
    entries_.clear();
    UICore::AccessorList entries;
    if (!engine_ ||
        engine_->GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFunction, presetId), &entries) != S_OK)
        return;
    // emplace does not overwrite, so if a function is listed twice its first entry counts.
    for (const CNodeDataAccessor& entry : entries)
        entries_.emplace(entry.id1, entry.id2);
}

bool CListViewUserPresetSettingsCIJP::IsRightToLeft()
{
    return GetDialog() && (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
}

std::u16string CListViewUserPresetSettingsCIJP::UiString(UINT id)
{
    std::u16string text;
    if (resources_)
        resources_->LoadString(id, text);
    return text;
}

std::u16string CListViewUserPresetSettingsCIJP::FunctionName(DWORD functionId)
{
    std::u16string text;
    if (resources_)
        resources_->GetFunctionName(functionId, text);
    return text;
}

std::u16string CListViewUserPresetSettingsCIJP::ElementName(DWORD functionId, DWORD eid)
{
    std::u16string text;
    if (resources_)
        resources_->GetElementName(functionId, eid, text);
    return text;
}

std::u16string CListViewUserPresetSettingsCIJP::ValueText(DWORD functionId)
{
    std::u16string text;
    if (GetUIProcManager())
        GetUIProcManager()->GetFunctionValueText(functionId, text, 0);
    return text;
}

// In a right-to-left dialog the bracket characters are swapped and the text order stays the same.
std::u16string CListViewUserPresetSettingsCIJP::Parenthesized(const std::u16string& text, const std::u16string& inner)
{
    return IsRightToLeft() ? text + u")" + inner + u"(" : text + u"(" + inner + u")";
}

std::u16string CListViewUserPresetSettingsCIJP::WithPercent(const std::u16string& text)
{
    return IsRightToLeft() ? u"%" + text : text + u"%";
}

int CListViewUserPresetSettingsCIJP::IsRowAllowed(DWORD functionId)
{
    return engine_ && IsPresetRowAllowed(*engine_, functionId) ? 1 : 0;
}

// Takes the first media element with bit 30 in its flag word. 0 means none was found, and
// MarkedMediaName then uses a fixed string instead of an element name.
DWORD CListViewUserPresetSettingsCIJP::FindMarkedMediaElement()
{
    UICore::AccessorList elements;
    if (!engine_ || engine_->GetElementList(Fn::Media, &elements, 0) != S_OK)
        return 0;
    for (const CNodeDataAccessor& element : elements) {
        DWORD flag = 0;
        if (engine_->GetAttribute(element, kFlagAttribute, &flag) == S_OK && (flag & kMarkedMediaBit))
            return element.id2;
    }
    return 0;
}

// Tests bit 0x8 of the element's flag word, for instance 0x18 passes and 0x10 does not. Without an
// engine or a flag the element counts as unmarked.
bool CListViewUserPresetSettingsCIJP::IsMarkedMedia(DWORD functionId, DWORD eid)
{
    DWORD flag = 0;
    return engine_ &&
           engine_->GetAttribute(CNodeDataAccessor::Element(functionId, eid), kFlagAttribute, &flag) == S_OK &&
           (flag & kMarkedBit);
}

std::u16string CListViewUserPresetSettingsCIJP::MarkedMediaName()
{
    const DWORD marked = FindMarkedMediaElement();
    return marked ? ElementName(Fn::Media, marked) : UiString(Str::Marked);
}

// Turns the quality into a level index and the index into a string ID from the manager's name
// table. Each failure on the way, an index outside the table's name count or a zero ID leaves
// kNoPresetValue as the result.
std::u16string CListViewUserPresetSettingsCIJP::GetQualityName(DWORD quality)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    auto* view = dynamic_cast<CDataManagerUIView*>(GetDataManager());
    std::u16string text = kNoPresetValue;
    if (!manager || !view)
        return text;
    std::array<WORD, QualityNameField::Count> table{};
    manager->GetQualityNameTable(table);
    LONG index = -1;
    if (!DevmodeAPI::GetQualityLevelIndex(&index, quality, view->Get()) || index < 0 ||
        static_cast<std::size_t>(index) >= table[QualityNameField::SecondLevelNameCount])
        return text;
    const WORD id = table[QualityNameField::SecondLevelNames + static_cast<std::size_t>(index)];
    if (id != 0)
        text = UiString(id);
    return text;
}

// Decides for one side whether the row of function f applies, and gives its title. The value
// callback hides the difference between the sides: current values are always known, preset values
// only when an entry exists. When the row does not apply, 0 is returned and title is left as it
// was, which LoadValue relies on when it asks both sides with the same string.
int CListViewUserPresetSettingsCIJP::Title(DWORD f, bool presetSide, const std::function<bool(DWORD, DWORD*)>& value,
                                           std::u16string& title)
{
    // The value of x, and whether it is known (the preset side needs its entry).
    auto is = [&](DWORD x, DWORD wanted) {
        // A value that is not known never matches, not even a wanted 0. A preset without an entry
        // for function 82 therefore fails the test for 82 being 0.
        DWORD v = 0;
        return value(x, &v) && v == wanted;
    };
    auto known = [&](DWORD x, DWORD* v) { return value(x, v); };
    DWORD v = 0;
    bool applies = false;
    UINT stringId = 0;
    switch (f) {
    case Fn::Custom: applies = true, stringId = Str::CustomTitle; break;
    case Fn::Finish: applies = true, stringId = Str::FinishTitle; break;
    case Fn::BorderlessMedia:
    case Fn::Extension: applies = known(Fn::Borderless, &v) && v != 0; break;
    // When function 6 has element 3 this row is left out, and the value of 83 can appear in the
    // row of 82 instead.
    case Fn::MonoTone: applies = is(Fn::MonoOn, 0) && is(Fn::Colour, kColourGrey) && !hasElement3In6_; break;
    case Fn::Tone: applies = is(Fn::MonoOn, 0) && known(Fn::MonoTone, &v) && IsToneElement(v); break;
    case Fn::Adjust:
    case Fn::Pattern:
        // The colour restriction holds for the current side only; a preset shows these rows
        // whenever its entry for 82 is 0.
        applies = is(Fn::MonoOn, 0) && (presetSide || !is(Fn::Colour, kColourSpot));
        stringId = f == Fn::Adjust ? Str::AdjustTitle : Str::PatternTitle;
        break;
    case Fn::Gradation:
    case Fn::Sharpness:
        applies = is(Fn::MonoOn, 1);
        stringId = f == Fn::Gradation ? Str::GradationTitle : Str::SharpnessTitle;
        break;
    case Fn::Spot1:
    case Fn::Spot2:
        applies = is(Fn::Colour, kColourSpot);
        stringId = f == Fn::Spot1 ? Str::Spot1Title : Str::Spot2Title;
        break;
    default: {
        std::u16string name = FunctionName(f);
        // Rows handled here depend only on having a function name. They set no mark, so the mark
        // checks at the end of the value text methods do not affect them.
        if (name.empty())
            return 0;
        title = name;
        return 1;
    }
    }
    if (!applies)
        return 0;
    // Rows without a string of their own take the function's name. The mark records that this
    // conditional row applies to this side.
    title = stringId ? UiString(stringId) : FunctionName(f);
    (presetSide ? presetMarks_ : currentMarks_)[f] = true;
    return 1;
}

// Current values count as known even when they are 0, so conditions that ask for 0 can hold here.
int CListViewUserPresetSettingsCIJP::GetCurrentTitle(DWORD functionId, std::u16string& title)
{
    return Title(
        functionId, false,
        [this](DWORD x, DWORD* v) {
            *v = Current(x);
            return true;
        },
        title);
}

int CListViewUserPresetSettingsCIJP::GetPresetTitle(DWORD functionId, DWORD, std::u16string& title)
{
    return Title(
        functionId, true, [this](DWORD x, DWORD* v) { return Entry(x, v); }, title);
}

void CListViewUserPresetSettingsCIJP::GetCurrentValueText(DWORD f, std::u16string& text)
{
    switch (f) {
    case Fn::Resolution:
        if (GetUIProcManager())
            GetUIProcManager()->GetQualityText(text, IsRightToLeft() ? 1 : 0);
        break;
    case Fn::Media: {
        std::u16string value = ValueText(Fn::Media);
        text = value.empty() ? kNoPresetValue : value;
        // With borderless on, the mark is looked up on function 35, otherwise on function 9. A
        // marked element replaces the media name already put in text.
        const DWORD source = Current(Fn::Borderless) != 0 ? Fn::BorderlessMedia : Fn::MediaGroup;
        if (IsMarkedMedia(source, Current(source)))
            text = MarkedMediaName();
        break;
    }
    case Fn::Custom: {
        const DWORD custom = Current(Fn::Custom);
        text = custom != 0 ? ElementName(Fn::Custom, custom)
                           : ElementName(Fn::CustomAlternative, Current(Fn::CustomAlternative));
        break;
    }
    case Fn::Extension: {
        std::u16string value = ValueText(Fn::Extension);
        text = value.empty() ? kNoPresetValue : WithPercent(value);
        break;
    }
    case Fn::MonoOn: {
        // Element 3 of function 6 takes the text from 246. Otherwise 82 is used while it is
        // nonzero or element 3 does not exist, and 83 in the remaining case: with function 6 at 2,
        // 82 at 0 and element 3 available, the row shows the value of 83.
        const DWORD source = Current(Fn::Colour) == kColourSpot             ? Fn::MonoAlternative
                             : Current(Fn::MonoOn) != 0 || !hasElement3In6_ ? Fn::MonoOn
                                                                            : Fn::MonoTone;
        text = ValueText(source);
        break;
    }
    case Fn::Adjust: {
        // The row sums up functions 85 to 90: a single nonzero value, such as 87 at 3, turns the
        // text to on.
        bool allOff = true;
        for (DWORD x = Fn::Adjust; x <= Fn::AdjustLast; ++x)
            allOff = allOff && Current(x) == 0;
        text = UiString(allOff ? Str::Off : Str::On);
        break;
    }
    case Fn::Pattern: text = UiString(Current(Fn::Pattern) != 0 ? Str::On : Str::Off); break;
    case Fn::Sharpness: {
        std::u16string value = ValueText(Fn::Sharpness);
        text = value.empty() ? kNoPresetValue : value;
        if (Current(Fn::SharpnessFlag) == 1)
            text = Parenthesized(text, UiString(Str::Enhanced));
        break;
    }
    case Fn::Finish:
        text = ValueText(Fn::Finish);
        // The name of the current element of 214 is added only while finish is 1 and the switch
        // 215 is not 1.
        if (Current(Fn::Finish) == 1 && Current(Fn::FinishSwitch) != 1)
            text = Parenthesized(text, ElementName(Fn::FinishSub, Current(Fn::FinishSub)));
        break;
    default: text = ValueText(f); break;
    }
    // The row is in the list because of the preset alone, so its current value does not apply and
    // is blanked out with kNoPresetValue.
    if (presetMarks_[f] && !currentMarks_[f])
        text = kNoPresetValue;
}

// Hands the shared preset text routine a callback for quality names, so that they come from
// GetQualityName as they do in the resolution row.
int CListViewUserPresetSettingsCIJP::GetUserPresetValueText(DWORD presetId, DWORD functionId, std::u16string& text)
{
    if (!engine_ || !resources_ || !GetUIProcManager())
        return 0;
    return UserPresetValueText(
        *engine_, *resources_, *GetUIProcManager(), presetId, functionId,
        [this](DWORD, DWORD quality, std::u16string& out) {
            out = GetQualityName(quality);
            return 1;
        },
        text);
}

// Leaves text alone when the row is not allowed or the needed entries are missing, so the caller
// must pass in the text to show then; LoadValue passes kNoPresetValue.
void CListViewUserPresetSettingsCIJP::GetPresetValueText(DWORD f, DWORD d, std::u16string& text)
{
    if (!IsRowAllowed(f))
        return;
    const bool anyEntries = !entries_.empty();
    DWORD e = 0;
    auto userText = [&](DWORD function) {
        std::u16string value;
        return GetUserPresetValueText(d, function, value) ? value : std::u16string();
    };
    switch (f) {
    case Fn::Resolution: {
        DWORD resolution = 0;
        DWORD quality = 0;
        // Both entries are needed, since the name comes from the quality and the part in brackets
        // from the resolution.
        if (!Entry(Fn::Resolution, &resolution) || !Entry(Fn::QualityMode, &quality))
            break;
        text = GetQualityName(quality);
        // The resolution is added when the entry for 201 is 1 or absent; an entry with another
        // value leaves the quality name alone.
        if (!Entry(Fn::QualityFlag, &e) || e == 1)
            text = Parenthesized(text, ElementName(Fn::Resolution, resolution));
        break;
    }
    case Fn::Media: {
        std::u16string value = userText(Fn::Media);
        text = value.empty() ? kNoPresetValue : value;
        const bool borderless = Entry(Fn::Borderless, &e) && e != 0;
        const DWORD source = borderless ? Fn::BorderlessMedia : Fn::MediaGroup;
        if (Entry(source, &e) && IsMarkedMedia(source, e))
            text = MarkedMediaName();
        break;
    }
    case Fn::Density:
        if (anyEntries && Entry(Fn::Density, &e))
            text = std::u16string(zq::Utf8ToWide(std::to_string(static_cast<LONG>(e))));
        break;
    case Fn::Custom:
        if (anyEntries && Entry(Fn::Custom, &e))
            text = e != 0 ? ElementName(Fn::Custom, e)
                          : ElementName(Fn::CustomAlternative, EntryOr(Fn::CustomAlternative, 0));
        break;
    case Fn::Extension: {
        std::u16string value = userText(Fn::Extension);
        text = value.empty() ? kNoPresetValue : WithPercent(value);
        break;
    }
    case Fn::MonoOn:
        if (anyEntries) {
            // Same choice as for the current value, except that a preset without an entry for 82
            // also uses 82 as its source, unless its colour is 3.
            const DWORD source = EntryOr(Fn::Colour, 0) == kColourSpot                  ? Fn::MonoAlternative
                                 : !Entry(Fn::MonoOn, &e) || e != 0 || !hasElement3In6_ ? Fn::MonoOn
                                                                                        : Fn::MonoTone;
            const std::u16string value = userText(source);
            if (!value.empty())
                text = value;
        }
        break;
    case Fn::Adjust:
        if (anyEntries) {
            bool allOff = true;
            // Functions without an entry count as 0, so a preset that lists none of 85 to 90 shows
            // as off.
            for (DWORD x = Fn::Adjust; x <= Fn::AdjustLast; ++x)
                allOff = allOff && EntryOr(x, 0) == 0;
            text = UiString(allOff ? Str::Off : Str::On);
        }
        break;
    case Fn::Pattern:
        if (anyEntries)
            text = UiString(Entry(Fn::Pattern, &e) && e != 0 ? Str::On : Str::Off);
        break;
    case Fn::Sharpness:
        if (anyEntries) {
            const std::u16string value = userText(Fn::Sharpness);
            text = value.empty() ? std::u16string(kNoPresetValue) : value;
            if (Entry(Fn::Sharpness, &e) && e == 1)
                text = Parenthesized(text, UiString(Str::Enhanced));
        }
        break;
    case Fn::Finish:
        if (anyEntries && Entry(Fn::Finish, &e)) {
            text = ElementName(Fn::Finish, e);
            DWORD finishSwitch = 0;
            // A missing entry for the switch is treated like a value other than 1, so the
            // sub-element's name is added then too.
            if (e == 1 && (!Entry(Fn::FinishSwitch, &finishSwitch) || finishSwitch != 1))
                text = Parenthesized(text, ElementName(Fn::FinishSub, EntryOr(Fn::FinishSub, 0)));
        }
        break;
    default: {
        std::u16string value;
        if (GetUserPresetValueText(d, f, value))
            text = value;
        break;
    }
    }
    // The counterpart of the check on the current side: a row that applies only to the current
    // settings shows no preset value.
    if (currentMarks_[f] && !presetMarks_[f])
        text = kNoPresetValue;
}

void CListViewUserPresetSettingsCIJP::SetCell(int row, int column, const std::u16string& text)
{
    SetPresetCell(GetHwnd(), row, column, text);
}

int CListViewUserPresetSettingsCIJP::OnInit()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    // Both pointers are kept for later calls. LoadValue does nothing while either is null, and the
    // name helpers return empty text without resources.
    resources_ = data ? data->GetUIResource() : nullptr;
    engine_ = data ? data->GetUICore() : nullptr;
    if (!Selection() || !manager || !resources_ || !engine_)
        return 0;
    CListView::OnInit();
    if (!InsertPresetColumns(*this, *manager, *resources_))
        return 0;
    // Looked up once because Title and both value text methods need it to decide between functions
    // 82 and 83.
    hasElement3In6_ = engine_->FindElementNode(Fn::Colour, kColourSpot) != nullptr;
    return 1;
}

void CListViewUserPresetSettingsCIJP::LoadValue()
{
    IUserPresetSelection* selection = Selection();
    if (!selection || !engine_ || !resources_)
        return;
    const LONG d = selection->GetSelection();
    // The list is rebuilt only when the selection differs from the one last shown, so repeated
    // loads of the same selection cost nothing.
    if (d == selection->GetLastShown())
        return;
    selection->SetLastShown(d);
    const bool userPreset = d >= kFirstUserPreset;
    if (userPreset)
        RecordEntries(static_cast<DWORD>(d));
    else
        entries_.clear();
    SendMessageW(GetHwnd(), LVM_DELETEALLITEMS, 0, 0);
    // The marks must be emptied with the rows. Title only ever sets them, so marks from the
    // previous preset would otherwise blank out values that apply now.
    shown_.clear();
    currentMarks_.clear();
    presetMarks_.clear();
    for (DWORD f : kCandidateRows) {
        std::u16string title;
        const int preset = userPreset ? GetPresetTitle(f, static_cast<DWORD>(d), title) : 0;
        // Asked after the preset title and into the same string, so the current title wins when
        // both sides apply and the preset's title stays when only that one does.
        const int current = GetCurrentTitle(f, title);
        if (!(preset || current) || !IsRowAllowed(f))
            continue;
        // The length includes the terminating null. Each row goes in at the current size of
        // shown_, so the index in shown_ matches the row that the second loop fills.
        const int row = InsertItem(static_cast<int>(shown_.size()), title.c_str(), static_cast<int>(title.size()) + 1);
        shown_.push_back(f);
        std::u16string text = kNoPresetValue;
        GetCurrentValueText(f, text);
        SetCell(row, 1, text);
    }
    // The preset column is filled after the row loop, when the marks of both sides are complete.
    // Without a user preset each cell gets kNoPresetValue.
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        std::u16string text = kNoPresetValue;
        if (userPreset)
            GetPresetValueText(shown_[i], static_cast<DWORD>(d), text);
        SetCell(static_cast<int>(i), 2, text);
    }
}

} // namespace UIProc
