// The preset list: the presets of the preset function as owner-drawn icons
// and names. On a page it applies the chosen preset and shows the preset's
// main settings as its info tip; in the user preset dialog it shows every
// preset, hidden ones greyed. Order and hidden marks live in the UI
// manager's preset cache, shared by both lists, and per user in the
// registry value "PresetOrder".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/NodeDataAccessor.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/ListView.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

namespace PresetId {
inline constexpr DWORD New = 0;
inline constexpr DWORD Several = 9998;
inline constexpr DWORD None = 9999;
inline constexpr DWORD FirstUser = 10000;
inline constexpr LONG Invalid = -16;
} // namespace PresetId

namespace PresetListMode {
inline constexpr DWORD Page = 0;
inline constexpr DWORD AllPresets = 1;
} // namespace PresetListMode

// Attributes and children of preset elements.
namespace PresetAttr {
inline constexpr SHORT Rscid = 13;
inline constexpr SHORT MaxEntry = 30;
inline constexpr SHORT IconId = 33;
inline constexpr SHORT ShortcutPreset = 56;
inline constexpr SHORT PresetExclusion = 57;
inline constexpr SHORT GroupId = 123;
inline constexpr SHORT NameChild = 16;
inline constexpr SHORT DateChild = 18;
inline constexpr SHORT CommentChild = 19;
} // namespace PresetAttr

// The logical-printer flag of models whose presets have no icons.
inline constexpr DWORD kNoPresetIconsFlag = 0x20;
inline constexpr char16_t kPresetOrderValue[] = u"PresetOrder";
// Bit 15 of a "PresetOrder" word marks a hidden preset.
inline constexpr WORD kPresetHiddenBit = 0x8000;

class CIconListViewPreset : public CListView {
public:
    CIconListViewPreset(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                        DWORD mode = PresetListMode::Page);

    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override { return 1; }
    int OnNotify(NMHDR* header) override;
    int GetInfoTipText(int index, LPWSTR buffer, int size) override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;
    int OnOK() override;
    DWORD GetElementID() override;

    // The image of a preset by its `iconid`; -1 without one.
    int GetIconIndex(const UICore::CNodeDataAccessor& element);
    int GetSelectedIndex();
    int GetSelectedCount();
    int IsItemSelected(int index);
    void SwapItems(int a, int b);
    int MoveSelectedUp();
    int MoveSelectedDown();
    bool ReconcileCache(UICore::AccessorList& elements);
    void FillItems(const UICore::AccessorList& elements);
    void AddCacheEntry(const UICore::CNodeDataAccessor& element, DWORD hidden);
    // The cache position of the n-th entry that is not hidden; -1 beyond.
    int CacheIndexOfVisible(int n);
    void PreparePreset(DWORD presetId);
    void LoadPresetOrder();
    void SavePresetOrder();

    DWORD GetMode() const { return mode_; }
    double GetScale() const { return scale_; }
    DWORD GetListFunction() { return GetFid(); }
    // The functions a preset sets: the engine's in priority order, without
    // those excluded from presets.
    static std::vector<DWORD> CollectPresetScope(UICore::CUICore& engine);
    static bool IsExcludedFromPresets(UICore::CUICore& engine, DWORD functionId);
    // HKEY_CURRENT_USER's key of the printer's driver; empty without a driver name.
    std::u16string PresetOrderKey();
    static std::u16string PresetOrderKeyOf(const std::u16string& driverName);
    // The words of "PresetOrder" under the key, each preset id once (its first
    // word); empty when it cannot be read.
    static std::vector<WORD> ReadPresetOrderWords(const std::u16string& key);
    // The presets in the order of the words (those no longer among the
    // elements dropped), then the others in element order; with each one
    // whether it is hidden.
    static std::vector<std::pair<DWORD, bool>> ArrangePresets(const std::vector<WORD>& words,
                                                              const std::vector<DWORD>& elementIds);

protected:
    UICore::CUICore* Engine();
    std::vector<std::unique_ptr<PresetCacheEntry>>* Cache();
    bool HasPresetIcons();
    // Reconciles the cache and refills the items; false without engine or manager.
    bool RefreshItems();
    void SelectOnly(int index);
    int FindItemById(DWORD presetId);
    void ComputeDetails(PresetCacheEntry& entry);
    // Colours of an item: text and background.
    virtual void ItemColors(const DRAWITEMSTRUCT& item, bool highlighted, COLORREF* text, COLORREF* back);
    // The font of one item, deleted after drawing; null keeps the list's own.
    virtual HFONT ItemFont(const DRAWITEMSTRUCT&) { return nullptr; }
    void UpdateScale();
    int MoveSelected(int step);

    int remembered_ = -1;
    double scale_ = 1.0;
    std::vector<DWORD> scope_;
    DWORD lastTried_ = 0;
    DWORD reportAgain_ = 0;
    DWORD keyPressed_ = 0;
    DWORD mode_ = PresetListMode::Page;
};

} // namespace UIProc
