/*
 * Edits, saves and selects user-defined paper sizes through the settings engine. InitializeValues
 * has to succeed first: it fetches the engine, the ranges and the committed size, and makes the
 * custom size current while the dialog works. From then on, edit is the size that SaveAsNew and
 * SaveChanges put into the engine's lists, StoreSizes makes those lists permanent, and
 * CommitPaperSize selects the final paper. A snapshot from StoredUserPaper or KeepForDelete, taken
 * before the change, lets TakeBackSave or TakeBackDelete undo it when storing fails. Where the
 * output paper is mirrored, its elements must carry the same ids and locks as the paper's.
 */
#include "ui/pages/DialogUserPaperSize.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/WinError.h"
#include "platform/ui/WinUser.h"
#include "settings/CoreBaseInfo.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/SpinTextUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"
#include "uires/UIResource.h"

namespace UIProc {

using UICore::CNodeDataAccessor;
using UICore::CUICore;
using namespace UserPaper;

namespace {

constexpr DWORD kBorderlessFid = 213;
constexpr DWORD kBorderlessOnEid = 1;
constexpr DWORD kSourceFlagBit = 0x20000000;
// A case word holds these bits in its low half and one bit per paper source from bit 16 up. A
// borderless size that fits sources 0 and 2 gives (5 << 16) + 0x200, which is 0x50200.
constexpr LONG kAutoDuplexCase = 0x100, kBorderlessCase = 0x200, kSourceFlagCaseBit = 0x400;
constexpr int kCaseShift = 16;
// The upper half of a 32-bit word has room for 16 source bits.
constexpr std::size_t kCaseSources = 16;
constexpr DWORD kAutoDuplexItem = 618, kBorderlessItem = 619, kSourceFlagItem = 622, kUserSizeItem = 8;
constexpr LONG kPortraitKey = 1, kLandscapeKey = 2;
constexpr DWORD kLogPrinterFlagsItem = 64, kPassesOutsideSizes = 0x8000, kKeepsBindingEdge = 0x400;

// This reader and the two below turn any result but S_OK into the fallback, so a caller cannot
// tell a failed read from a value that equals it.
LONG ReadInt(CUICore& engine, DWORD functionId, LONG fallback)
{
    LONG value = 0;
    return engine.GetIntValue(functionId, &value, nullptr, nullptr, 0) == S_OK ? value : fallback;
}

LONG Attribute(CUICore& engine, const CNodeDataAccessor& node, short attribute, LONG fallback)
{
    LONG value = 0;
    return engine.GetAttribute(node, attribute, &value) == S_OK ? value : fallback;
}

DWORD CurrentEid(CUICore& engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

// The range of a user paper function from the current source, else the
// function's own limits; false when neither can be read.
bool ReadRange(CUICore& engine, DWORD functionId, DWORD twoSided, LONG range[2])
{
    LONG low = 0, high = 0;
    if (engine.GetCurrentPaperSizeRange(functionId, &low, &high, twoSided) == S_OK ||
        engine.GetIntValue(functionId, nullptr, &low, &high, 0) == S_OK) {
        // The range is written only after a successful read, so on failure the caller keeps the
        // limits it had.
        range[0] = low;
        range[1] = high;
        return true;
    }
    return false;
}

// A source's position in this list is its bit in the case masks, so the order matters as much as
// the content.
UICore::AccessorList Sources(CUICore& engine)
{
    UICore::AccessorList sources;
    engine.GetElementList(kSourceFid, &sources, 0);
    if (sources.size() > kCaseSources)
        sources.resize(kCaseSources);
    return sources;
}

bool HasSourceFlag(CUICore& engine, const CNodeDataAccessor& source)
{
    return (static_cast<DWORD>(Attribute(engine, source, Attr::Flag, 0)) & kSourceFlagBit) != 0;
}

} // namespace

CDialogUserPaperSize::CDialogUserPaperSize(WORD dialogId, CUIDataPackageCommon* package)
    : CDialogCommon(dialogId, package)
{
}

// Rounds up so that the inch limit does not fall below the metric one: 1000 tenths of a millimetre
// are 393.7 hundredths of an inch and become 394.
LONG CDialogUserPaperSize::RangeLowInch(LONG mm)
{
    return CUICore::TenthsMmToHundredthsInch(mm, CUICore::InchRounding::Up);
}

// Rounds down so that the inch limit stays within the metric one: the same 1000 becomes 393 here.
LONG CDialogUserPaperSize::RangeHighInch(LONG mm)
{
    return CUICore::TenthsMmToHundredthsInch(mm, CUICore::InchRounding::Down);
}

// Does its work once; later calls return 1 at the top. The flag is set at the very end, so a run
// that failed is tried again by the next call.
int CDialogUserPaperSize::InitializeValues()
{
    if (initialised)
        return 1;
    IUIDataManager* data = DataManager();
    engine_ = data ? data->GetUICore() : nullptr;
    if (!engine_)
        return 0;
    // The ranges must be in place before ClampCommittedSize uses them.
    LoadSizeRange();
    const LONG sizes[] = {
        ReadInt(*engine_, kWidthMmFid, committed.widthMm), ReadInt(*engine_, kLengthMmFid, committed.lengthMm),
        ReadInt(*engine_, kWidthInchFid, committed.widthInch), ReadInt(*engine_, kLengthInchFid, committed.lengthInch)};
    committed = SUserPaperSize{sizes[0], sizes[1], sizes[2], sizes[3]};
    // The edit size starts as the committed one, clamped with it: the
    // custom size shows its committed value, and an edit size left outside
    // the range would disable Save for a size the user never typed.
    ClampCommittedSize();
    edit = committed;
    openedSize_ = committed;
    // Opened by the paper list's custom entry, the custom size is the paper
    // the user chose; opened by a button, the paper chosen before stays
    // unless the size is changed.
    openedPaper_ = GetOpenerFid() == kPaperFid ? kCustomSizeEid : CurrentEid(*engine_, kPaperFid, kCustomSizeEid);
    const CNodeDataAccessor paper = CNodeDataAccessor::Function(kPaperFid);
    // The present limits are passed as fallbacks, so they stay when the paper function has no such
    // attribute.
    userLimit = static_cast<DWORD>(Attribute(*engine_, paper, Attr::MaxEntry, static_cast<LONG>(userLimit)));
    adminLimit = static_cast<DWORD>(Attribute(*engine_, paper, Attr::MaxAdminEntry, static_cast<LONG>(adminLimit)));
    // From here on the engine's current paper is the custom size, which is why openedPaper_ had to
    // be read above.
    if (engine_->SetCurrentElement(kPaperFid, kCustomSizeEid, nullptr, 0, 0, 0, 1, nullptr, 0, 0) != S_OK)
        return 0;
    currentId = kCustomSizeEid;
    kind = kUserKind;
    adminValue = static_cast<LONG>(CurrentEid(*engine_, kAdministerFid, 0));
    initialised = 1;
    return 1;
}

int CDialogUserPaperSize::OnInitDialog()
{
    InitializeValues();
    for (const auto& [type, control] : Controls()) {
        if (auto* list = dynamic_cast<IUserPaperSizeList*>(control.get()))
            listBox = list;
    }
    // Only the list is looked up here; the name box and the lock box must have been set before
    // this runs, or the result is 0.
    return listBox && nameBox && lockBox ? 1 : 0;
}

int CDialogUserPaperSize::IsInchUnit() { return engine_ && CurrentEid(*engine_, kInchUnitFid, 0) == 1 ? 1 : 0; }

// The reported length is clamped before it sizes the string, so a negative one gives an empty name
// and a long one is cut at kNameMaxChars.
std::u16string CDialogUserPaperSize::NameText()
{
    if (!nameBox || !nameBox->GetHwnd())
        return {};
    std::u16string text(kNameCapacity, u'\0');
    const int length = nameBox->GetText(text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(kNameMaxChars))));
    return text;
}

void CDialogUserPaperSize::SetNameText(const std::u16string& text)
{
    if (nameBox && nameBox->GetHwnd())
        nameBox->SetText(text.c_str());
}

// A name of spaces alone counts as blank. Without a name box the answer is 0, but a box that has
// no window yet reads as empty and gives 1.
int CDialogUserPaperSize::IsNameBlank()
{
    if (!nameBox)
        return 0;
    const std::u16string name = NameText();
    return name.find_first_not_of(u' ') == std::u16string::npos ? 1 : 0;
}

// The limits depend on autoDuplex, so they hold only for the value it has during the call. Width
// and length are read independently, and 1 means that at least one of them was refreshed.
int CDialogUserPaperSize::LoadSizeRange()
{
    if (!engine_)
        return 0;
    const bool width = ReadRange(*engine_, kWidthMmFid, autoDuplex, widthRange);
    const bool length = ReadRange(*engine_, kLengthMmFid, autoDuplex, lengthRange);
    return width || length ? 1 : 0;
}

// Returns 1 when the size lies outside the ranges, whether or not it is corrected; with testOnly
// the caller's size stays as it is.
int CDialogUserPaperSize::ClampSize(SUserPaperSize& size, bool testOnly)
{
    SUserPaperSize clamped = size;
    // The metric value alone decides. The inch value is replaced only when the metric one moves:
    // with a lower limit of 1000, a width of 900 becomes 1000 and its inch value 394.
    auto clamp = [](LONG& mm, LONG& inch, const LONG range[2]) {
        if (mm < range[0]) {
            mm = range[0];
            inch = RangeLowInch(range[0]);
        } else if (mm > range[1]) {
            mm = range[1];
            inch = CUICore::TenthsMmToHundredthsInch(range[1], CUICore::InchRounding::Nearest);
        }
    };
    clamp(clamped.widthMm, clamped.widthInch, widthRange);
    clamp(clamped.lengthMm, clamped.lengthInch, lengthRange);
    const bool outside = !(clamped == size);
    if (!testOnly)
        size = clamped;
    return outside ? 1 : 0;
}

int CDialogUserPaperSize::ClampCommittedSize() { return ClampSize(committed, false); }

int CDialogUserPaperSize::ClampEditSize(bool testOnly) { return ClampSize(edit, testOnly); }

int CDialogUserPaperSize::GetAutoDuplexCase(DWORD id)
{
    if (!engine_)
        return 0;
    const LONG cases = Attribute(*engine_, CNodeDataAccessor::Element(kPaperFid, id), Attr::SkipProhibitCase, 0);
    return (cases & kAutoDuplexCase) ? 1 : 0;
}

// The custom size is judged by whether borderless printing can be selected right now, a saved size
// by the bit kept in its case word.
int CDialogUserPaperSize::GetBorderlessCase(DWORD id)
{
    if (!engine_)
        return 0;
    if (id == kCustomSizeEid) {
        return engine_->GetElementState(CNodeDataAccessor::Element(kBorderlessFid, kBorderlessOnEid), 0, nullptr) ==
                       UICore::NodeState::Selectable
                   ? 1
                   : 0;
    }
    const LONG cases = Attribute(*engine_, CNodeDataAccessor::Element(kPaperFid, id), Attr::SkipProhibitCase, 0);
    return (cases & kBorderlessCase) ? 1 : 0;
}

// The custom size qualifies when at least one flagged source can be selected now. A saved size
// needs both the case bit and the mask bit of a flagged source.
int CDialogUserPaperSize::GetSourceFlagCase(DWORD id)
{
    if (!engine_)
        return 0;
    const UICore::AccessorList sources = Sources(*engine_);
    if (id == kCustomSizeEid) {
        for (const CNodeDataAccessor& source : sources) {
            if (HasSourceFlag(*engine_, source) &&
                engine_->GetElementState(source, 0, nullptr) == UICore::NodeState::Selectable)
                return 1;
        }
        return 0;
    }
    const LONG cases = Attribute(*engine_, CNodeDataAccessor::Element(kPaperFid, id), Attr::SkipProhibitCase, 0);
    if (!(cases & kSourceFlagCaseBit))
        return 0;
    // With several flagged sources, the last one in the list decides.
    int last = -1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (HasSourceFlag(*engine_, sources[i]))
            last = static_cast<int>(i);
    }
    // For the case word 0x40400 the mask is 4, so a last flagged source at position 2 gives 1 and
    // one at position 1 gives 0.
    return last >= 0 && ((static_cast<DWORD>(cases) >> kCaseShift) >> last & 1) ? 1 : 0;
}

// Source 0 stands for the current source and skips the flag test. A range that cannot be read
// counts as fitting, so a failed read never excludes a source.
int CDialogUserPaperSize::IsOutsideSourceRange(DWORD id, DWORD source, bool useAutoDuplex, bool sourceTest)
{
    if (!engine_)
        return 0;
    if (sourceTest && source != 0) {
        const bool flagged = HasSourceFlag(*engine_, CNodeDataAccessor::Element(kSourceFid, source));
        // With sourceFlagCase set only flagged sources can fit, without it only unflagged ones.
        if (sourceFlagCase ? !flagged : flagged)
            return 1;
    }
    LONG width = 0, length = 0;
    if (id == kCustomSizeEid) {
        width = ReadInt(*engine_, kWidthMmFid, 0);
        length = ReadInt(*engine_, kLengthMmFid, 0);
    } else {
        StoredSize(id, &width, &length);
    }
    // Two-sided limits apply only when the caller asks for them and automatic duplex is switched
    // on in the dialog.
    const DWORD twoSided = useAutoDuplex && autoDuplex ? 1 : 0;
    auto outside = [&](DWORD functionId, LONG value) {
        LONG low = 0, high = 0;
        const HRESULT read = source != 0 ? engine_->GetPaperSizeRange(functionId, source, &low, &high, twoSided)
                                         : engine_->GetCurrentPaperSizeRange(functionId, &low, &high, twoSided);
        return read == S_OK && (value < low || value > high);
    };
    return outside(kWidthMmFid, width) || outside(kLengthMmFid, length) ? 1 : 0;
}

// Puts the entry's text in brackets behind the custom size's display name. On false the name is
// left empty.
bool CDialogUserPaperSize::BuildSuffixName(std::size_t entry, std::u16string& name)
{
    name.clear();
    const std::u16string base = CustomSizeName();
    if (base.empty())
        return false;
    name = base + u" (" + PaperIdString(entry) + u")";
    return true;
}

// True only for an unsaved new size whose name is still exactly the generated one.
int CDialogUserPaperSize::IsSuffixName(std::size_t entry)
{
    std::u16string suffixed;
    return currentId == kNewUserPaperId && BuildSuffixName(entry, suffixed) && NameText() == suffixed ? 1 : 0;
}

// Switching an option on turns the custom size into a new entry with a generated name; switching
// it off turns that entry back into the custom size. Saved sizes pass through unchanged.
void CDialogUserPaperSize::ApplySuffixName(std::size_t entry, bool switchedOn)
{
    std::u16string suffixed;
    if (switchedOn && currentId == kCustomSizeEid) {
        currentId = kNewUserPaperId;
        BuildSuffixName(entry, suffixed);
        SetNameText(suffixed);
        return;
    }
    // The exact comparison tells whether the user has edited the name. An edited name keeps the
    // entry a new one.
    if (!switchedOn && currentId == kNewUserPaperId && BuildSuffixName(entry, suffixed) && NameText() == suffixed) {
        currentId = kCustomSizeEid;
        SetNameText(CustomSizeName());
    }
}

void CDialogUserPaperSize::OnBorderlessChanged()
{
    // A saved size without the borderless case cannot simply take the option, so the dialog moves
    // on to a new entry with an empty name for the user to fill in.
    if (borderless == 1 && currentId >= kFirstUserEid && GetBorderlessCase(currentId) == 0) {
        currentId = kNewUserPaperId;
        SetNameText(u"");
        return;
    }
    ApplySuffixName(PaperIdEntry::BorderlessSuffix, borderless != 0);
    // Evaluated after ApplySuffixName because that call may change currentId: a custom size just
    // turned into a new entry must count as modified.
    const bool unchanged = currentId != kNewUserPaperId &&
                           static_cast<DWORD>(GetBorderlessCase(currentId)) == borderless &&
                           (currentId == kCustomSizeEid || !EditDiffersFromStored(currentId));
    SetModified(unchanged ? 0 : 1);
}

bool CDialogUserPaperSize::IsItemAvailable(DWORD item)
{
    IUIDataManager* data = DataManager();
    return data && data->IsItemAvailable(item);
}

// Sets bit i when source i takes the size: with three sources of which the middle one is too
// small, the mask is 5. The engine must exist; the callers check that.
DWORD CDialogUserPaperSize::SourceRangeMaskFor(DWORD id, bool useAutoDuplex, bool sourceTest)
{
    const UICore::AccessorList sources = Sources(*engine_);
    DWORD mask = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!IsOutsideSourceRange(id, sources[i].id2, useAutoDuplex, sourceTest))
            mask |= 1u << i;
    }
    return mask;
}

// Writes or removes the element's whole case word, not just its own bit, so what stood there
// before is gone.
void CDialogUserPaperSize::UpdateAutoDuplexCase(const CNodeDataAccessor& element)
{
    if (!engine_ || !IsItemAvailable(kAutoDuplexItem))
        return;
    if (!autoDuplex) {
        engine_->RemoveAttribute(element, Attr::SkipProhibitCase);
        return;
    }
    const DWORD mask = SourceRangeMaskFor(element.id2, true, false);
    if (mask)
        engine_->SetAttribute(element, Attr::SkipProhibitCase,
                              static_cast<LONG>((mask << kCaseShift) + kAutoDuplexCase));
}

// Like the duplex step this replaces the whole case word. Here the source flag test takes part,
// and the one-sided limits are used.
void CDialogUserPaperSize::UpdateBorderlessCase(const CNodeDataAccessor& element)
{
    if (!engine_ || !IsItemAvailable(kBorderlessItem))
        return;
    if (!borderless) {
        engine_->RemoveAttribute(element, Attr::SkipProhibitCase);
        return;
    }
    const DWORD mask = SourceRangeMaskFor(element.id2, false, true);
    if (mask)
        engine_->SetAttribute(element, Attr::SkipProhibitCase,
                              static_cast<LONG>((mask << kCaseShift) + kBorderlessCase));
}

void CDialogUserPaperSize::UpdateSourceFlagCase(const CNodeDataAccessor& element)
{
    if (!engine_ || !IsItemAvailable(kSourceFlagItem))
        return;
    const DWORD mask = SourceRangeMaskFor(element.id2, false, true);
    if (!mask)
        return;
    // The old word is merged in so that the case bits of the earlier steps survive. For that
    // reason this step has to come after the duplex and borderless ones in RefreshCases.
    const LONG old = Attribute(*engine_, element, Attr::SkipProhibitCase, 0);
    engine_->SetAttribute(element, Attr::SkipProhibitCase,
                          static_cast<LONG>(((mask << kCaseShift) + kSourceFlagCaseBit) | static_cast<DWORD>(old)));
}

// The size has three homes: the dialog's committed size before it reaches the engine, the width
// and length functions for the custom size, and the element's own attributes for a saved one.
void CDialogUserPaperSize::ElementSize(const CNodeDataAccessor& element, bool fromDialog, LONG* width, LONG* length)
{
    if (fromDialog) {
        *width = committed.widthMm;
        *length = committed.lengthMm;
    } else if (element.id2 == kCustomSizeEid) {
        *width = ReadInt(*engine_, kWidthMmFid, 0);
        *length = ReadInt(*engine_, kLengthMmFid, 0);
    } else {
        *width = Attribute(*engine_, element, Attr::PaperWidth, 0);
        *length = Attribute(*engine_, element, Attr::PaperLength, 0);
    }
}

void CDialogUserPaperSize::SetOrientationMessageKey(const CNodeDataAccessor& element)
{
    if (!engine_)
        return;
    engine_->SetAttribute(element, Attr::SubMsgCtrlFid, static_cast<LONG>(element.id1));
    LONG width = 0, length = 0;
    ElementSize(element, false, &width, &length);
    // A square counts as portrait. 2100 by 2970 stores key 1, 2970 by 2100 stores key 2.
    engine_->SetAttribute(element, Attr::SubMsgCtrlIid, width <= length ? kPortraitKey : kLandscapeKey);
}

void CDialogUserPaperSize::UpdateUserSizeCases(const CNodeDataAccessor& element, bool fromDialog)
{
    CUIProcManagerCommon* manager = UIManager();
    if (!engine_ || !manager || !IsItemAvailable(kUserSizeItem))
        return;
    LONG width = 0, length = 0;
    ElementSize(element, fromDialog, &width, &length);
    // A zero side means that the size could not be read, so the existing cases are left alone.
    if (width != 0 && length != 0)
        manager->UpdateUserPaperSizeCases(element, width, length);
}

void CDialogUserPaperSize::UpdateBoxFlags(const CNodeDataAccessor& element, bool fromDialog)
{
    CUIProcManagerCommon* manager = UIManager();
    if (!engine_ || !manager)
        return;
    LONG width = 0, length = 0;
    ElementSize(element, fromDialog, &width, &length);
    if (width != 0 && length != 0)
        manager->UpdateUserPaperSizeBoxFlags(element, width, length);
}

// Reads the size back from the engine, so the element must already exist there under this id with
// its final width and length. Call it again after an id change.
void CDialogUserPaperSize::RefreshCases(DWORD id)
{
    std::vector<DWORD> functions{kPaperFid};
    if (engine_ && IsOutputPaperMirrored(*engine_))
        functions.push_back(kOutputPaperFid);
    for (DWORD functionId : functions) {
        const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, id);
        UpdateAutoDuplexCase(element);
        UpdateBorderlessCase(element);
        UpdateSourceFlagCase(element);
        SetOrientationMessageKey(element);
        UpdateUserSizeCases(element, false);
        UpdateBoxFlags(element, false);
    }
}

// User sizes need a free id below kFirstAdminEid besides a free place in the count, because the
// ids from there on belong to administrator sizes.
bool CDialogUserPaperSize::HasRoomForNewSize()
{
    if (kind == kAdminKind)
        return adminCount < adminLimit;
    return userCount < userLimit && FindFreeUserPaperSizeId(engine_, kUserKind) < kFirstAdminEid;
}

// Adds the edit size to the engine and the list box; it lasts only once StoreSizes has succeeded.
// The kind is handed over by address and read back, so the counts follow the kind that the call
// leaves there.
int CDialogUserPaperSize::SaveAsNew()
{
    const std::u16string name = NameText();
    DWORD id = 0;
    DWORD newKind = kind;
    if (!AddUserPaperSize(engine_, &id, edit.widthMm, edit.lengthMm, name.c_str(), kNameCapacity, &newKind))
        return 0;
    if (listBox && !listBox->AddEntry(id, name))
        return 0;
    RefreshCases(id);
    if (newKind == kAdminKind)
        ++adminCount;
    else
        ++userCount;
    kind = newKind;
    currentId = id;
    return 1;
}

// Updates the size under its present id first. If the lock was changed as well, the entry then
// moves to a free id of the other kind, since the id range and the lock must agree.
int CDialogUserPaperSize::SaveChanges()
{
    if (!engine_ || currentId < kFirstUserEid)
        return 0;
    if (!UpdateUserPaperSize(engine_, currentId, edit.widthMm, edit.lengthMm))
        return 0;
    const DWORD storedKind = Attribute(*engine_, CNodeDataAccessor::Element(kPaperFid, currentId), Attr::AdminLock, 0)
                                 ? kAdminKind
                                 : kUserKind;
    if (kind != storedKind) {
        const DWORD newId = FindFreeUserPaperSizeId(engine_, kind);
        // Neither kind may take the other's ids.
        if (newId < kFirstUserEid || (kind == kUserKind && newId >= kFirstAdminEid))
            return 0;
        std::vector<DWORD> functions{kPaperFid};
        if (IsOutputPaperMirrored(*engine_))
            functions.push_back(kOutputPaperFid);
        for (DWORD functionId : functions) {
            const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, currentId);
            if (newId >= kFirstAdminEid)
                engine_->SetAttributeBool(element, Attr::AdminLock, 1);
            else
                engine_->RemoveAttribute(element, Attr::AdminLock);
            // The id changes last: the accessor finds the element by its old id, so the lock has
            // to be dealt with before that.
            engine_->SetAttribute(element, UICore::NodeAttr::Eid, static_cast<LONG>(newId));
        }
        DWORD& oldCount = storedKind == kAdminKind ? adminCount : userCount;
        // The counts are unsigned, so taking one from 0 would wrap to a huge number and make the
        // list look full.
        oldCount = oldCount > 0 ? oldCount - 1 : 0;
        ++(kind == kAdminKind ? adminCount : userCount);
        currentId = newId;
    }
    RefreshCases(currentId);
    return 1;
}

// On failure this returns before currentId or the list box is touched, so TakeBackSave and
// TakeBackDelete still find the state they expect.
int CDialogUserPaperSize::StoreSizes(DWORD alsoPresets)
{
    if (!StoreUserPaperSizes(DataManager(), engine_, static_cast<DWORD>(adminValue), alsoPresets))
        return 0;
    // A size added here whose id another program's size took meanwhile was
    // stored under the next free one; its twin and the dialog follow.
    const DWORD savedId = currentId >= kFirstUserEid ? engine_->SavedEid(kPaperFid, currentId) : currentId;
    // Ids below kFirstUserEid are compared with themselves and so never enter this branch.
    if (savedId != currentId) {
        if (IsOutputPaperMirrored(*engine_))
            engine_->SetAttribute(CNodeDataAccessor::Element(kOutputPaperFid, currentId), UICore::NodeAttr::Eid,
                                  static_cast<LONG>(savedId));
        currentId = savedId;
        RefreshCases(currentId);
    }
    if (listBox)
        listBox->FocusList();
    return 1;
}

// Take this record before saving; afterwards the old size and lock can no longer be read from the
// engine. An id below kFirstUserEid gives the default record.
CDialogUserPaperSize::SStoredUserPaper CDialogUserPaperSize::StoredUserPaper(DWORD id)
{
    SStoredUserPaper size;
    if (!engine_ || id < kFirstUserEid)
        return size;
    size.id = id;
    StoredSize(id, &size.width, &size.length);
    size.kind = Attribute(*engine_, CNodeDataAccessor::Element(kPaperFid, id), Attr::AdminLock, 0) ? kAdminKind
                                                                                                   : kUserKind;
    return size;
}

// Expects currentId to be the id that the save left behind, and before to be the record taken
// ahead of it. A size that was new is deleted again; a changed one gets back its size and, if it
// moved, its id and lock.
void CDialogUserPaperSize::TakeBackSave(const SStoredUserPaper& before)
{
    if (!engine_ || currentId < kFirstUserEid)
        return;
    // Chosen by the id the save produced, so it must be bound before currentId is set back.
    DWORD& savedCount = currentId >= kFirstAdminEid ? adminCount : userCount;
    if (before.id == kNewUserPaperId) {
        if (!DeleteUserPaperSize(engine_, currentId))
            return;
        savedCount = savedCount > 0 ? savedCount - 1 : 0;
        currentId = kNewUserPaperId;
    } else {
        UpdateUserPaperSize(engine_, currentId, before.width, before.length);
        if (currentId != before.id) {
            std::vector<DWORD> functions{kPaperFid};
            if (IsOutputPaperMirrored(*engine_))
                functions.push_back(kOutputPaperFid);
            for (DWORD functionId : functions) {
                const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, currentId);
                if (before.kind == kAdminKind)
                    engine_->SetAttributeBool(element, Attr::AdminLock, 1);
                else
                    engine_->RemoveAttribute(element, Attr::AdminLock);
                engine_->SetAttribute(element, UICore::NodeAttr::Eid, static_cast<LONG>(before.id));
            }
            // Mirrors the counting in SaveChanges: with 3 user and 1 administrator sizes, locking
            // one made it 2 and 2, and this returns it to 3 and 1.
            savedCount = savedCount > 0 ? savedCount - 1 : 0;
            ++(before.kind == kAdminKind ? adminCount : userCount);
            currentId = before.id;
        }
        RefreshCases(currentId);
    }
    // The typed size is unsaved once more, so the dialog has to offer saving it again.
    modified = 1;
    // The store wrote the engine's lists into its user data image before the
    // file failed; storing again puts the image back in step with the sizes
    // (and writes the file, should there be room by now).
    StoreUserPaperSizes(DataManager(), engine_, static_cast<DWORD>(adminValue), 0);
}

// Must run before the delete. It records the dialog's state and full copies of the nodes that the
// delete can alter: the paper, its output twin and the presets that name it.
CDialogUserPaperSize::SDeletedUserPaper CDialogUserPaperSize::KeepForDelete(DWORD id)
{
    SDeletedUserPaper kept;
    kept.currentId = currentId;
    kept.kind = kind;
    kept.autoDuplex = autoDuplex;
    kept.borderless = borderless;
    kept.sourceFlagCase = sourceFlagCase;
    kept.userCount = userCount;
    kept.adminCount = adminCount;
    kept.modified = modified;
    if (!engine_)
        return kept;
    const auto keep = [&](DWORD functionId, DWORD elementId) {
        const UICore::CCoreBaseInfo* node = engine_->FindElementNode(functionId, elementId);
        if (!node)
            return;
        DWORD chosen = 0;
        // GetCurrentEid reports success with a non-zero value, unlike the calls compared with
        // S_OK.
        const bool current = engine_->GetCurrentEid(functionId, &chosen) != 0 && chosen == elementId;
        auto copy = std::make_shared<UICore::CCoreBaseInfo>();
        // A copy is needed because the node itself may be gone after the delete. A missing node,
        // such as an absent output twin, is simply not recorded.
        copy->CopyFrom(*node);
        kept.elements.push_back({functionId, elementId, current, std::move(copy)});
    };
    keep(kPaperFid, id);
    keep(kOutputPaperFid, id);
    // The presets whose entries the delete points at the custom size.
    UICore::AccessorList presets;
    if (engine_->GetElementList(kPresetFid, &presets, 1) == S_OK) {
        for (const CNodeDataAccessor& preset : presets) {
            UICore::AccessorList entries;
            if (engine_->GetRecommendEntryList(preset, &entries) != S_OK)
                continue;
            const bool names = std::any_of(entries.begin(), entries.end(), [id](const CNodeDataAccessor& entry) {
                return (entry.id1 == kPaperFid || entry.id1 == kOutputPaperFid) && entry.id2 == id;
            });
            if (names)
                keep(kPresetFid, preset.id2);
        }
    }
    return kept;
}

// Restores in two passes, nodes first and selections second, then the dialog's own fields, and
// stores the result at the end.
void CDialogUserPaperSize::TakeBackDelete(const SDeletedUserPaper& before)
{
    if (!engine_)
        return;
    for (const SDeletedUserPaper::SKeptElement& element : before.elements) {
        UICore::CCoreBaseInfo* node = engine_->FindElementNode(element.functionId, element.id);
        // A deleted size is added again as an empty element and then filled from the copy; a
        // preset still exists and only has its content overwritten.
        if (!node && engine_->AddCustomElement(element.functionId, element.id, nullptr) == S_OK)
            node = engine_->FindElementNode(element.functionId, element.id);
        if (node)
            node->CopyFrom(*element.copy);
    }
    // Selecting waits until all the nodes are back, since an element has to exist before it can be
    // chosen. One that is still current is not selected a second time.
    for (const SDeletedUserPaper::SKeptElement& element : before.elements) {
        DWORD chosen = 0;
        if (element.current && (engine_->GetCurrentEid(element.functionId, &chosen) == 0 || chosen != element.id))
            engine_->SetCurrentElement(element.functionId, element.id, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    }
    currentId = before.currentId;
    kind = before.kind;
    autoDuplex = before.autoDuplex;
    borderless = before.borderless;
    sourceFlagCase = before.sourceFlagCase;
    userCount = before.userCount;
    adminCount = before.adminCount;
    modified = before.modified;
    // The store wrote the lists without the size into its user data image
    // before the file failed; storing again puts the image back in step (and
    // writes the file, should there be room by now).
    StoreUserPaperSizes(DataManager(), engine_, static_cast<DWORD>(adminValue), 1);
}

void CDialogUserPaperSize::ShowNotStored(DWORD error, bool deleting)
{
    constexpr int kTitleCapacity = 256;
    WCHAR title[kTitleCapacity] = {};
    GetWindowTextW(GetHwnd(), title, kTitleCapacity);
    // Windows has two codes for a full disk. Both get the text that tells the user what to do
    // before trying again.
    const bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    const WCHAR* text = nullptr;
    if (deleting) {
        text = full ? u"The paper size was not deleted: the disk is full. Make room on the disk and delete it again."
                    : u"The paper size was not deleted: the driver's user data file cannot be written.";
    } else {
        text = full ? u"The paper size was not saved: the disk is full. Make room on the disk and save it again."
                    : u"The paper size was not saved: the driver's user data file cannot be written.";
    }
    MessageBoxW(GetHwnd(), text, title, MB_OK | MB_ICONERROR);
}

// Returns true after telling the user, so the caller must then stop what it was about to do.
// Hidden size fields are passed over.
bool CDialogUserPaperSize::RefusesTypedSize()
{
    CSpinTextUserPaperSize* width = nullptr;
    CSpinTextUserPaperSize* length = nullptr;
    for (const auto& [type, control] : Controls()) {
        auto* field = dynamic_cast<CSpinTextUserPaperSize*>(control.get());
        if (!field || !field->GetHwnd() || !IsWindowVisible(field->GetHwnd()))
            continue;
        (field->IsWidth() ? width : length) = field;
    }
    CSpinTextUserPaperSize* refused = nullptr;
    for (CSpinTextUserPaperSize* field : {width, length}) {
        if (!field)
            continue;
        // Typed text that lies within the range but has not been applied yet is applied here, so a
        // click straight after typing does not lose it.
        if (field->HoldsTypedText() && !field->HoldsSizeOutsideRange())
            field->ApplyText(0, nullptr, 0, 0, 0);
        // Width comes first in the loop, so it gets the focus when both fields are out of range.
        if (!refused && field->HoldsSizeOutsideRange())
            refused = field;
    }
    if (!refused)
        return false;
    // A field that was not found shows as a question mark instead of a number.
    auto typed = [](CSpinTextUserPaperSize* field) {
        std::u16string text;
        if (field)
            field->FormatScaledNumber(field->Typed(), text, -field->GetDecimals());
        return field ? text + field->UnitWord() : std::u16string(u"?");
    };
    auto range = [](CSpinTextUserPaperSize* field) {
        LONG low = 0, high = 0;
        field->Range(&low, &high);
        std::u16string from, to;
        field->FormatScaledNumber(low, from, -field->GetDecimals());
        // Keeps the upper figure from being printed below the lower one when the limits come in
        // reverse order.
        field->FormatScaledNumber(std::max(low, high), to, -field->GetDecimals());
        return u"from " + from + field->UnitWord() + u" to " + to + field->UnitWord();
    };
    std::u16string text = u"A custom paper size of " + typed(width) + u" x " + typed(length) +
                          u" is outside the sizes the printer takes.";
    // The range lambda uses its field without a null test, so both fields must be there.
    if (width && length)
        text += u" Type a width " + range(width) + u" and a length " + range(length) + u".";
    constexpr int kTitleCapacity = 256;
    WCHAR title[kTitleCapacity] = {};
    GetWindowTextW(GetHwnd(), title, kTitleCapacity);
    MessageBoxW(GetHwnd(), text.c_str(), title, MB_OK | MB_ICONERROR);
    SetFocus(refused->GetHwnd());
    // Selects the whole text, so the next key typed replaces the refused number.
    SendMessageW(refused->GetHwnd(), EM_SETSEL, 0, -1);
    return true;
}

// Makes the dialog's choice the current paper. An unsaved new entry is refused with 0; a saved
// size needs only the selection, while the custom size also has its four dimensions written.
int CDialogUserPaperSize::CommitPaperSize(std::vector<DWORD>* messages)
{
    if (!engine_ || currentId == kNewUserPaperId)
        return 0;
    const bool custom = currentId == kCustomSizeEid;
    // Nothing was changed, so rolling back the edit level also undoes the selection made in
    // InitializeValues. If the rollback is not possible, the custom size is committed in the
    // normal way.
    if (custom && KeepsOpenedPaper()) {
        CUIProcManagerCommon* manager = UIManager();
        if (manager && GetEditLevel() > 0 && manager->UndoEditLevel(GetEditLevel()))
            return 1;
    }
    const CNodeDataAccessor paper = CNodeDataAccessor::Element(kPaperFid, kCustomSizeEid);
    const CNodeDataAccessor output = CNodeDataAccessor::Element(kOutputPaperFid, kCustomSizeEid);
    LONG savedCases[2] = {0, 0};
    bool hadCases[2] = {false, false};
    if (custom) {
        // The engine does not hold the committed size yet, so the cases are worked out from the
        // dialog's values for the selection below. The old words are kept to be put back, along
        // with whether there were any.
        hadCases[0] = engine_->GetAttribute(paper, Attr::SkipProhibitCase, &savedCases[0]) == S_OK;
        hadCases[1] = engine_->GetAttribute(output, Attr::SkipProhibitCase, &savedCases[1]) == S_OK;
        UpdateUserSizeCases(paper, true);
        UpdateBoxFlags(paper, true);
    }
    const HRESULT selected = engine_->SetCurrentElement(kPaperFid, currentId, messages, 0, 0, 0, 1, nullptr, 0, 0);
    if (custom) {
        const CNodeDataAccessor* nodes[] = {&paper, &output};
        // Runs before the result is tested, so a failed selection also leaves the cases as they
        // were. A word that did not exist is removed, not written as 0.
        for (int i = 0; i < 2; ++i) {
            if (hadCases[i])
                engine_->SetAttribute(*nodes[i], Attr::SkipProhibitCase, savedCases[i]);
            else
                engine_->RemoveAttribute(*nodes[i], Attr::SkipProhibitCase);
        }
    }
    if (selected != S_OK)
        return 0;
    if (!custom)
        return 1;
    const std::pair<DWORD, LONG> values[] = {{kWidthMmFid, committed.widthMm},
                                             {kLengthMmFid, committed.lengthMm},
                                             {kWidthInchFid, committed.widthInch},
                                             {kLengthInchFid, committed.lengthInch}};
    // Each side is written in both units, so neither has to be derived from the other later. The
    // first write that fails ends the commit with 0.
    for (const auto& [functionId, value] : values) {
        if (engine_->SetIntValue(functionId, value, nullptr, 0) != S_OK)
            return 0;
    }
    // The first selection ran with the old dimensions in the engine; in zoom mode 0 it is repeated
    // now that the new ones are there.
    if (CurrentEid(*engine_, kZoomModeFid, 0) == 0 &&
        engine_->SetCurrentElement(kPaperFid, kCustomSizeEid, nullptr, 0, 0, 0, 1, nullptr, 0, 0) != S_OK)
        return 0;
    for (const CNodeDataAccessor* node : {&paper, &output}) {
        // The engine now has the final dimensions, so the lasting cases are computed from its
        // values and for both paper functions.
        UpdateUserSizeCases(*node, false);
        UpdateBoxFlags(*node, false);
    }
    return 1;
}

// True when a paper other than the custom size was current on opening and the size was neither
// chosen nor changed. The node is looked up because that paper may have been deleted in the
// meantime.
bool CDialogUserPaperSize::KeepsOpenedPaper()
{
    return engine_ && openedPaper_ != kCustomSizeEid && currentId == kCustomSizeEid && !sizeChosen &&
           committed == openedSize_ && engine_->FindElementNode(kPaperFid, openedPaper_) != nullptr;
}

// A word that cannot be read gives 0, so both tests below then answer false.
DWORD CDialogUserPaperSize::LogPrinterFlags()
{
    LONG flags = 0;
    if (!engine_ || engine_->GetValueInt(CNodeDataAccessor::LogItem(kLogPrinterFlagsItem), 0, &flags) != S_OK)
        return 0;
    return static_cast<DWORD>(flags);
}

bool CDialogUserPaperSize::PassesOutsideSizes() { return (LogPrinterFlags() & kPassesOutsideSizes) != 0; }

bool CDialogUserPaperSize::KeepsBindingEdge() { return (LogPrinterFlags() & kKeepsBindingEdge) != 0; }

void CDialogUserPaperSize::SetModified(DWORD value)
{
    // Controls also report values while they are being refreshed; those must not count as changes
    // by the user.
    if (!IsRefreshing())
        modified = value;
}

// True only says that there is an engine. An id without stored dimensions gives 0 by 0.
bool CDialogUserPaperSize::StoredSize(DWORD id, LONG* width, LONG* length)
{
    if (!engine_)
        return false;
    const CNodeDataAccessor element = CNodeDataAccessor::Element(kPaperFid, id);
    *width = Attribute(*engine_, element, Attr::PaperWidth, 0);
    *length = Attribute(*engine_, element, Attr::PaperLength, 0);
    return true;
}

// Only the metric values are compared. Without an engine the sizes count as different.
bool CDialogUserPaperSize::EditDiffersFromStored(DWORD id)
{
    LONG width = 0, length = 0;
    return !StoredSize(id, &width, &length) || width != edit.widthMm || length != edit.lengthMm;
}

std::u16string CDialogUserPaperSize::CustomSizeName()
{
    CUIProcManagerCommon* manager = UIManager();
    std::u16string name;
    if (manager)
        manager->GetNodeDisplayText(CNodeDataAccessor::Element(kPaperFid, kCustomSizeEid), name);
    return name;
}

// Returns an empty string on any failure.
std::u16string CDialogUserPaperSize::PaperIdString(std::size_t entry)
{
    CUIProcManagerCommon* manager = UIManager();
    IUIDataManager* data = DataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!manager || !resources)
        return {};
    std::array<WORD, PaperIdEntry::Count> ids{};
    manager->GetPaperSizeIds(ids);
    std::u16string text;
    // The ids start as 0, so an entry that the manager leaves unset is treated as having no text.
    if (entry >= ids.size() || ids[entry] == 0 || !resources->LoadString(ids[entry], text))
        return {};
    return text;
}

} // namespace UIProc
