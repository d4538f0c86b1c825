// The user paper size dialog: the custom size or a saved user paper size is
// picked, a width and a length typed, a size named and saved, changed or
// deleted, and the choice confirmed for the paper size function. The
// controls keep no state of their own beyond their window: they work on the
// values this object holds and ask it to refresh them after a change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/framework/DialogCommon.h"

namespace UICore {
class CUICore;
class CNodeDataAccessor;
class CCoreBaseInfo;
} // namespace UICore

namespace UIProc {

// The list of saved sizes as the dialog uses it.
class IUserPaperSizeList {
public:
    virtual ~IUserPaperSizeList() = default;
    // The id of the entry with exactly this name whose kind matches the
    // dialog's (else the last of the other kind); 0 for none; all bits set
    // without an engine.
    virtual DWORD FindByName(const std::u16string& name) = 0;
    // 1 after adding; 0 for an id below 10000 or an empty name.
    virtual int AddEntry(DWORD id, const std::u16string& name) = 0;
    virtual void FocusList() = 0;
};

// The current entry: the custom size, a new size not yet saved, or a saved
// size (10000 and above).
inline constexpr DWORD kNewUserPaperId = 0;
// What FindByName answers without an engine.
inline constexpr DWORD kUserPaperLookupFailed = 0xFFFFFFFF;

// A width and a length in tenths of a millimetre and in hundredths of an inch.
struct SUserPaperSize {
    LONG widthMm = 0;
    LONG lengthMm = 0;
    LONG widthInch = 0;
    LONG lengthInch = 0;
    bool operator==(const SUserPaperSize&) const = default;
};

// Entries of the product line's paper id table the dialog reads.
namespace PaperIdEntry {
inline constexpr std::size_t OutsideSourceText = 8, AutoDuplexSuffix = 10, BorderlessWidthSuffix = 11;
inline constexpr std::size_t BorderlessSuffix = 15, Count = 16;
} // namespace PaperIdEntry

class CDialogUserPaperSize : public CDialogCommon {
public:
    CDialogUserPaperSize(WORD dialogId, CUIDataPackageCommon* package);

    int OnInitDialog() override;

    int InitializeValues();
    int IsInchUnit();
    int IsNameBlank();
    int LoadSizeRange();
    int ClampCommittedSize();
    int ClampEditSize(bool testOnly);
    int GetAutoDuplexCase(DWORD id);
    int GetBorderlessCase(DWORD id);
    int GetSourceFlagCase(DWORD id);
    // The source is an element id of the paper source; 0 asks for the
    // current source's limits.
    int IsOutsideSourceRange(DWORD id, DWORD source, bool useAutoDuplex, bool sourceTest);
    bool BuildSuffixName(std::size_t entry, std::u16string& name);
    int IsSuffixName(std::size_t entry);
    void ApplySuffixName(std::size_t entry, bool switchedOn);
    void OnBorderlessChanged();

    void UpdateAutoDuplexCase(const UICore::CNodeDataAccessor& element);
    void UpdateBorderlessCase(const UICore::CNodeDataAccessor& element);
    void UpdateSourceFlagCase(const UICore::CNodeDataAccessor& element);
    void SetOrientationMessageKey(const UICore::CNodeDataAccessor& element);
    void UpdateUserSizeCases(const UICore::CNodeDataAccessor& element, bool fromDialog);
    void UpdateBoxFlags(const UICore::CNodeDataAccessor& element, bool fromDialog);
    // The whole sequence after a size was added or changed, for the size and
    // its twin.
    void RefreshCases(DWORD id);

    int SaveAsNew();
    int SaveChanges();
    int StoreSizes(DWORD alsoPresets);
    // A saved size as the user data holds it, before a Save changes it: its
    // id (0 for a new size), width, length and kind.
    struct SStoredUserPaper {
        DWORD id = kNewUserPaperId;
        LONG width = 0;
        LONG length = 0;
        DWORD kind = 0;
    };
    SStoredUserPaper StoredUserPaper(DWORD id);
    // Takes back a Save whose sizes could not be stored, so that the dialog
    // shows nothing as saved that the user data does not hold: a new size
    // leaves the list again (its name stays typed, to be saved later), a
    // saved size gets back its id, width, length and kind.
    void TakeBackSave(const SStoredUserPaper& before);
    // A saved size as it was before a Delete: copies of its element in each
    // paper function that holds it (and whether it was that function's
    // choice), of the presets that name it, and the dialog's own values.
    struct SDeletedUserPaper {
        struct SKeptElement {
            DWORD functionId = 0;
            DWORD id = 0;
            bool current = false;
            std::shared_ptr<UICore::CCoreBaseInfo> copy;
        };
        std::vector<SKeptElement> elements;
        DWORD currentId = 0, kind = 0, autoDuplex = 0, borderless = 0, sourceFlagCase = 0;
        DWORD userCount = 0, adminCount = 0, modified = 0;
    };
    SDeletedUserPaper KeepForDelete(DWORD id);
    // Takes back a Delete whose sizes could not be stored: the size is in the
    // lists again with all it had, the presets name it again, and the dialog
    // works on it as before.
    void TakeBackDelete(const SDeletedUserPaper& before);
    // Says in a box titled as the dialog is why a Save (or a Delete) could not
    // be stored: `error` the last error of the store.
    void ShowNotStored(DWORD error, bool deleting);
    // OK's commit. OK on the custom size without a change (the size it
    // opened with, none typed, nothing picked or saved) in a dialog a button
    // opened keeps the paper that was chosen when the dialog opened, with
    // everything as it was: the dialog only stood on the custom size to show
    // it. Opened by the paper list's custom entry, OK takes the custom size.
    int CommitPaperSize(std::vector<DWORD>* messages);
    // Before OK or Save take the size: a width or a length typed outside the
    // range is refused in a box titled as the dialog, which names what was
    // typed and the sizes the printer takes, and the field keeps the focus;
    // true then, and nothing may be taken. A number typed in range and not
    // yet taken (Enter pressed in its field) is taken first.
    bool RefusesTypedSize();

    // A new size of the dialog's kind can be saved: its count is below its
    // limit and, for a user's size, a user's id is free.
    bool HasRoomForNewSize();
    // Sets the modified flag unless the controls are being refreshed.
    void SetModified(DWORD value);
    // The stored width and length of a saved size; false when it has none.
    bool StoredSize(DWORD id, LONG* width, LONG* length);
    // The saved size's stored size differs from the edit size.
    bool EditDiffersFromStored(DWORD id);
    std::u16string NameText();
    void SetNameText(const std::u16string& text);
    // The display name of the custom size.
    std::u16string CustomSizeName();
    // The string of an entry of the product line's paper id table.
    std::u16string PaperIdString(std::size_t entry);
    // A value converted to hundredths of an inch for the range's lowest
    // (rounded up) or highest (truncated) end.
    static LONG RangeLowInch(LONG mm);
    static LONG RangeHighInch(LONG mm);
    void Refresh() { RefreshControls(nullptr); }
    // The logical printer lets sizes outside the current source through
    // (bit 0x8000 of its item 64).
    bool PassesOutsideSizes();
    // The binding edge is kept across the commit (bit 0x400 of the logical
    // printer's item 64).
    bool KeepsBindingEdge();

    UICore::CUICore* Engine() const { return engine_; }

    DWORD currentId = 256;
    DWORD kind = 0;
    DWORD userCount = 0;
    DWORD adminCount = 0;
    DWORD userLimit = 100;
    DWORD adminLimit = 50;
    DWORD modified = 0;
    DWORD autoDuplex = 0;
    DWORD borderless = 0;
    DWORD sourceFlagCase = 0;
    LONG widthRange[2] = {0, 0};
    LONG lengthRange[2] = {0, 0};
    SUserPaperSize committed;
    SUserPaperSize edit;
    IUserPaperSizeList* listBox = nullptr;
    CComCtrl* nameBox = nullptr;
    CComCtrl* lockBox = nullptr;
    LONG adminValue = 0;
    int initialised = 0;
    // The user typed a size into a field or stepped one with its arrows (the
    // same size as shown counts), or picked an entry of the list (the custom
    // size too): OK then takes what the dialog shows.
    bool sizeChosen = false;

private:
    int ClampSize(SUserPaperSize& size, bool testOnly);
    // The paper chosen when the dialog opened is still to be chosen: the
    // custom size is still current with the size it opened with.
    bool KeepsOpenedPaper();
    DWORD LogPrinterFlags();
    // The size the case bits are worked out for: the committed size (from
    // the dialog), the custom width and length for element 256, else the
    // element's own.
    void ElementSize(const UICore::CNodeDataAccessor& element, bool fromDialog, LONG* width, LONG* length);
    DWORD SourceRangeMaskFor(DWORD id, bool useAutoDuplex, bool sourceTest);
    bool IsItemAvailable(DWORD item);

    UICore::CUICore* engine_ = nullptr;
    // The paper size element current when the dialog opened, and the custom
    // size as the dialog first showed it.
    DWORD openedPaper_ = 0;
    SUserPaperSize openedSize_;
};

} // namespace UIProc
