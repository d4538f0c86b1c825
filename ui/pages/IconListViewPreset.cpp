/*
 * Shows the presets of one function as an owner-drawn list, lets the user apply one, and keeps
 * their order and hidden marks in the registry. OnInit collects the functions a preset may touch
 * and fills an empty cache from the stored order. LoadValue then reconciles that cache with the
 * engine's elements, fills the items and selects the current preset. OnNotify passes on a
 * selection made by the user; StoreValue tries the preset at a nested edit level and undoes it if
 * refused. The cache belongs to the proc manager, so lists under one manager share it, and OnOK
 * writes its order back.
 */
#include "ui/pages/IconListViewPreset.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "services/ZQRegCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/UserPresetCombo.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr SHORT kPresetExcludedFlag = 0x4;
constexpr DWORD kMessagePresetMetLock = 77;
constexpr char16_t kPrinterKeyBase[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr int kTextCapacity = 260;
constexpr int kColumnWidth = 10;
constexpr int kColumnPadding = 25;
constexpr int kLabelGap = 5;
constexpr UINT kFirstModelIcon = 4770;
constexpr DWORD kFirstUserIcon = 4800;
constexpr DWORD kFirstOlderUserIcon = 4779;
constexpr DWORD kSecondModelIconRange = 7900;
constexpr int kSecondRangeFirstImage = 30;
constexpr double kIconFill = 0.8;
constexpr std::size_t kDateCapacity = 260;
// The list-view item state of a drop target.
constexpr UINT kDropHighlighted = 0x0008;

// Tip functions: paper source, media type, paper size, orientation, quality.
constexpr DWORD kTipPaperSource = 7, kTipMedia = 1, kTipPaperSize = 9, kTipOrientation = 16, kTipQuality = 3;

// A failed read is told by *ok and not by the text, since a value read successfully can be empty
// too.
std::u16string ReadChild(UICore::CUICore& engine, const CNodeDataAccessor& element, SHORT child, bool* ok)
{
    std::array<WCHAR, kDateCapacity + 1> buffer{};
    *ok = engine.GetValueString(element, child, buffer.data(), static_cast<DWORD>(buffer.size())) == S_OK;
    return *ok ? std::u16string(buffer.data()) : std::u16string();
}

bool ReadLong(UICore::CUICore& engine, const CNodeDataAccessor& accessor, SHORT attribute, LONG* value)
{
    return engine.GetAttribute(accessor, attribute, value) == S_OK;
}

std::u16string ElementName(IUIResource* resources, DWORD functionId, DWORD eid)
{
    std::u16string text;
    if (resources)
        resources->GetElementName(functionId, eid, text);
    return text;
}

} // namespace

CIconListViewPreset::CIconListViewPreset(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, DWORD mode)
    : CListView(dialog, node, package, mode == PresetListMode::Page ? 1 : 0), mode_(mode)
{
}

UICore::CUICore* CIconListViewPreset::Engine() { return GetDataManager() ? GetDataManager()->GetUICore() : nullptr; }

// Null without a proc manager. The entries are held by unique_ptr, so a reference to an entry
// outlives growth of the vector and swaps within it, but not the entry's replacement in
// ReconcileCache.
std::vector<std::unique_ptr<PresetCacheEntry>>* CIconListViewPreset::Cache()
{
    return GetUIProcManager() ? &GetUIProcManager()->PresetCache() : nullptr;
}

bool CIconListViewPreset::HasPresetIcons()
{
    DataMgr::ILogPrinterSummary* log = GetDataManager() ? GetDataManager()->GetLogPrinter() : nullptr;
    // The flag is a negative one: set means no icons. Without a printer summary the list goes
    // without icons too.
    return log && !(log->GetUIFlags() & kNoPresetIconsFlag);
}

bool CIconListViewPreset::IsExcludedFromPresets(UICore::CUICore& engine, DWORD functionId)
{
    // An exclusion attribute that can be read decides alone, even when it is 0; the function flag
    // 0x4 counts just for functions without a readable attribute.
    LONG exclusion = 0;
    if (ReadLong(engine, CNodeDataAccessor::Function(functionId), PresetAttr::PresetExclusion, &exclusion))
        return exclusion != 0;
    return (engine.GetFunctionFlags(functionId) & kPresetExcludedFlag) != 0;
}

std::vector<DWORD> CIconListViewPreset::CollectPresetScope(UICore::CUICore& engine)
{
    UICore::AccessorList functions;
    std::vector<DWORD> scope;
    // A failed read gives an empty scope, with which PreparePreset resets no function.
    if (engine.GetFunctionAccessorList(&functions, 1) != S_OK)
        return scope;
    for (const CNodeDataAccessor& f : functions)
        if (!IsExcludedFromPresets(engine, f.id1))
            scope.push_back(f.id1);
    return scope;
}

std::u16string CIconListViewPreset::PresetOrderKeyOf(const std::u16string& driverName)
{
    // An empty driver name gives an empty key, which reading and saving both take as "no stored
    // order". Otherwise the order is kept apart for each driver name.
    return driverName.empty() ? std::u16string() : std::u16string(kPrinterKeyBase) + driverName;
}

std::u16string CIconListViewPreset::PresetOrderKey()
{
    const PRINTER_INFO_2W* printer = GetDataManager() ? GetDataManager()->GetPrinterInfo2() : nullptr;
    return printer && printer->pDriverName ? PresetOrderKeyOf(printer->pDriverName) : std::u16string();
}

std::vector<WORD> CIconListViewPreset::ReadPresetOrderWords(const std::u16string& key)
{
    CZQRegCtrl reg;
    DWORD size = 0;
    // The first query passes no buffer and fetches the size alone; a value of size 0 counts as no
    // order.
    if (key.empty() || !reg.Open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, false) ||
        !reg.QueryBinary(kPresetOrderValue, nullptr, &size) || size == 0)
        return {};
    std::vector<BYTE> bytes(size);
    if (!reg.QueryBinary(kPresetOrderValue, bytes.data(), &size))
        return {};
    std::vector<WORD> words;
    // An odd last byte is no word. A preset named again further on is the
    // same entry: only its first word counts (with its hidden mark), so that
    // neither the list nor the value written back holds it twice, and the
    // list never has more entries than there are preset ids.
    std::bitset<kPresetHiddenBit> seen;
    // The bounds take whole pairs: with 5 bytes, i is 0 and 2. The low byte comes first, so 05 01
    // gives 0x0105 = 261. The bitset has a slot for ids below the hidden bit, so that bit must be
    // the top one of a word; with a lower bit, larger ids would make test() throw.
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(size, bytes.size()); i += 2) {
        const auto word = static_cast<WORD>(bytes[i] | (bytes[i + 1] << 8));
        const WORD id = word & ~kPresetHiddenBit;
        if (seen.test(id))
            continue;
        seen.set(id);
        words.push_back(word);
    }
    return words;
}

// Merges a stored order with the elements that exist. Stored ids come first, in stored order and
// with their hidden marks; ids without an element are dropped, and elements not yet stored follow
// as visible. Words 3, 1 (hidden), 9 with elements 1, 2, 3 give 3, 1 (hidden), 2.
std::vector<std::pair<DWORD, bool>> CIconListViewPreset::ArrangePresets(const std::vector<WORD>& words,
                                                                        const std::vector<DWORD>& elementIds)
{
    std::vector<std::pair<DWORD, bool>> arranged;
    auto listed = [&](DWORD id) {
        return std::any_of(arranged.begin(), arranged.end(), [id](const auto& p) { return p.first == id; });
    };
    for (WORD word : words) {
        const DWORD id = word & ~kPresetHiddenBit;
        if (!listed(id) && std::find(elementIds.begin(), elementIds.end(), id) != elementIds.end())
            arranged.emplace_back(id, (word & kPresetHiddenBit) != 0);
    }
    for (DWORD id : elementIds)
        if (!listed(id))
            arranged.emplace_back(id, false);
    return arranged;
}

int CIconListViewPreset::OnInit()
{
    UICore::CUICore* engine = Engine();
    if (!GetPackage() || !GetUIProcManager() || !engine)
        return 0;
    // The list is read here just to make a failure stop the initialisation: CollectPresetScope
    // answers the same failure with an empty scope, which looks like a model without functions to
    // reset.
    UICore::AccessorList functions;
    if (engine->GetFunctionAccessorList(&functions, 1) != S_OK)
        return 0;
    scope_ = CollectPresetScope(*engine);
    // The cache may have been filled already by another list of the same manager; its order, with
    // moves not yet saved, must not be replaced by the stored one.
    if (Cache()->empty())
        LoadPresetOrder();
    lastTried_ = 0;
    reportAgain_ = 0;
    HWND window = GetHwnd();
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    // Owner drawing is what brings WM_DRAWITEM and so OnDrawItem into play. The shared image list
    // style keeps the control from destroying the manager's image list when the window goes, as
    // other lists may use it.
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style | LVS_OWNERDRAWFIXED | LVS_SHAREIMAGELISTS));
    // Report view needs a column to show items at all; this width is a start value that FillItems
    // replaces when it builds the list.
    InsertColumn(0, u"", 1, kColumnWidth, 0);
    return CListView::OnInit();
}

void CIconListViewPreset::LoadPresetOrder()
{
    auto* cache = Cache();
    if (!cache || !cache->empty())
        return;
    // The words may name presets that no longer exist. They are cached all the same, and
    // ReconcileCache drops them once it knows the elements.
    for (WORD word : ReadPresetOrderWords(PresetOrderKey()))
        AddCacheEntry(CNodeDataAccessor::Element(GetListFunction(), word & ~kPresetHiddenBit),
                      (word & kPresetHiddenBit) ? 1 : 0);
}

void CIconListViewPreset::SavePresetOrder()
{
    auto* cache = Cache();
    const std::u16string key = PresetOrderKey();
    if (!cache || key.empty())
        return;
    std::vector<BYTE> bytes;
    // Hidden entries are written too, or their marks and places would be lost. The layout must
    // match ReadPresetOrderWords: low byte first, hidden mark in the same word, so a visible
    // preset 261 becomes 05 01.
    for (const auto& entry : *cache) {
        const auto word = static_cast<WORD>((entry->id & ~kPresetHiddenBit) | (entry->hidden ? kPresetHiddenBit : 0));
        bytes.push_back(static_cast<BYTE>(word & 0xFF));
        bytes.push_back(static_cast<BYTE>(word >> 8));
    }
    CZQRegCtrl reg;
    if (reg.Create(HKEY_CURRENT_USER, key.c_str(), nullptr))
        reg.SetBinary(kPresetOrderValue, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Appends without looking for an entry of the same id; that check is the caller's. What is kept
// for comparison depends on the kind: user-defined presets get their date, the others their
// resource id, which stays unset if it cannot be read. ReconcileCache later compares these to spot
// a changed preset. Without engine, resources or cache nothing is added.
void CIconListViewPreset::AddCacheEntry(const CNodeDataAccessor& element, DWORD hidden)
{
    UICore::CUICore* engine = Engine();
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    auto* cache = Cache();
    if (!engine || !resources || !cache)
        return;
    auto entry = std::make_unique<PresetCacheEntry>();
    entry->id = element.id2;
    entry->userdef = engine->IsUserDefinedElement(element) ? 1 : 0;
    LONG rscid = 0;
    if (!entry->userdef && ReadLong(*engine, element, PresetAttr::Rscid, &rscid))
        entry->rscid = static_cast<DWORD>(rscid);
    bool ok = false;
    if (entry->userdef)
        entry->date = ReadChild(*engine, element, PresetAttr::DateChild, &ok);
    if (!GetUIProcManager()->GetNodeDisplayText(element, entry->description))
        entry->description.clear();
    entry->name = ElementName(resources, element.id1, element.id2);
    entry->hidden = hidden;
    cache->push_back(std::move(entry));
}

// Brings the cache in line with the engine's elements and rewrites elements into cache order,
// without hidden presets in Page mode. Known presets keep their place, new ones go to the end and
// vanished ones leave. The result tells of added or renewed entries; a mere removal leaves it
// false, and FillItems notices that by the item count. Without engine or cache, elements stays as
// it came.
bool CIconListViewPreset::ReconcileCache(UICore::AccessorList& elements)
{
    UICore::CUICore* engine = Engine();
    auto* cache = Cache();
    if (!engine || !cache)
        return false;
    bool changed = false;
    if (cache->empty()) {
        for (const CNodeDataAccessor& element : elements)
            AddCacheEntry(element, 0);
        changed = true;
    } else {
        for (const CNodeDataAccessor& element : elements) {
            auto it = std::find_if(cache->begin(), cache->end(), [&](const auto& e) { return e->id == element.id2; });
            if (it == cache->end()) {
                AddCacheEntry(element, 0);
                changed = true;
                continue;
            }
            bool ok = false;
            bool stale = false;
            if ((*it)->userdef) {
                // The left side of || runs first and sets ok, so the check of ok after it is
                // valid. A date that cannot be read counts as changed.
                stale = ReadChild(*engine, element, PresetAttr::DateChild, &ok) != (*it)->date || !ok;
            } else {
                LONG rscid = 0;
                ok = ReadLong(*engine, element, PresetAttr::Rscid, &rscid);
                // An unreadable resource id matches a cached 0, so a preset that has none is not
                // renewed each time.
                stale = ok ? static_cast<DWORD>(rscid) != (*it)->rscid : (*it)->rscid != 0;
            }
            if (!stale)
                continue;
            // A changed preset gets a fresh entry at its old position; its hidden mark goes.
            const auto position = it - cache->begin();
            // AddCacheEntry appends and may reallocate the vector, which would invalidate the
            // iterator; hence the position kept as an index. The swap puts the fresh entry there
            // and moves the old one to the end, where pop_back frees it.
            AddCacheEntry(element, 0);
            std::swap((*cache)[static_cast<std::size_t>(position)], cache->back());
            cache->pop_back();
            changed = true;
        }
    }
    // Entries of presets that are gone leave the cache in one pass: an order
    // value may name thousands of them.
    std::unordered_map<DWORD, const CNodeDataAccessor*> byId;
    for (const CNodeDataAccessor& element : elements)
        byId.try_emplace(element.id2, &element);
    cache->erase(
        std::remove_if(cache->begin(), cache->end(), [&byId](const auto& entry) { return byId.count(entry->id) == 0; }),
        cache->end());
    // The map points into elements, so the new order is built aside and moved in last. at() finds
    // each id here, because the erase above removed the entries without an element.
    UICore::AccessorList ordered;
    for (const auto& entry : *cache) {
        if (mode_ != PresetListMode::Page || !entry->hidden)
            ordered.push_back(*byId.at(entry->id));
    }
    elements = std::move(ordered);
    return changed;
}

// Turns an icon id into an index of the shared image list, where user icons follow the model
// icons. Model ids: 4775 gives 5, 7902 gives 30 + 2 = 32, and ids below 4770 are indexes already.
// With 40 model images, user id 4803 gives 43 and the older 4781 gives 42. Without a readable icon
// the result is -1.
int CIconListViewPreset::GetIconIndex(const CNodeDataAccessor& element)
{
    UICore::CUICore* engine = Engine();
    LONG icon = -1;
    if (!engine || !ReadLong(*engine, element, PresetAttr::IconId, &icon) || icon < 0)
        return -1;
    const auto id = static_cast<DWORD>(icon);
    if (engine->IsUserDefinedElement(element)) {
        const int models = GetUIProcManager() ? GetUIProcManager()->GetImageListFirstCount() : 0;
        return id >= kFirstUserIcon ? models + static_cast<int>(id - kFirstUserIcon)
                                    : models + static_cast<int>(id) - static_cast<int>(kFirstOlderUserIcon);
    }
    // Tested before the lower range, because 7900 also passes the next test and would give 3130
    // there.
    if (id >= kSecondModelIconRange)
        return kSecondRangeFirstImage + static_cast<int>(id - kSecondModelIconRange);
    if (id >= kFirstModelIcon)
        return static_cast<int>(id - kFirstModelIcon);
    return static_cast<int>(id);
}

void CIconListViewPreset::FillItems(const UICore::AccessorList& elements)
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!Engine() || !resources)
        return;
    HWND window = GetHwnd();
    const auto count = static_cast<std::size_t>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
    // Rebuilding would lose the selection and scroll position, so the items are first compared
    // with the elements by count, id and, where icons are shown, image.
    bool same = count == elements.size();
    for (std::size_t i = 0; same && i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        same = static_cast<DWORD>(item.lParam) == elements[i].id2 &&
               // Compared as inserted: a preset without icon shows image 0, and
               // comparing with -1 would rebuild the list, and lose its selection, on every refresh.
               (!HasPresetIcons() || item.iImage == std::max(GetIconIndex(elements[i]), 0));
    }
    if (same)
        return;
    SendMessageW(window, LVM_DELETEALLITEMS, 0, 0);
    int widest = 0;
    HDC dc = GetDC(window);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetDialog()->GetHwnd(), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::u16string name = ElementName(resources, elements[i].id1, elements[i].id2);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        item.iImage = std::max(GetIconIndex(elements[i]), 0);
        // The preset id travels with the item; FindItemById and GetElementID rely on it instead of
        // on the position.
        item.lParam = static_cast<LPARAM>(elements[i].id2);
        SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        SIZE size{};
        if (dc && GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
    }
    // The font belongs to the dialog, so the previous one is selected back before the DC is
    // released.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    RECT client{};
    GetClientRect(window, &client);
    // The column is at least as wide as the client area, so short names still give full rows. A
    // widest name of 120 in a client area of 200 gives max(145, 200) = 200.
    SendMessageW(window, LVM_SETCOLUMNWIDTH, 0, std::max(widest + kColumnPadding, static_cast<int>(client.right)));
    SendMessageW(window, LVM_UPDATE, 0, 0);
}

bool CIconListViewPreset::RefreshItems()
{
    if (!GetUIProcManager() || !Engine())
        return false;
    UICore::AccessorList elements;
    GetUIProcManager()->GetFunctionElements(GetListFunction(), &elements, 0, 0);
    // ReconcileCache must run first, as it puts elements into display order. The items are deleted
    // on a change because FillItems compares ids and images but no names: a preset renamed under
    // the same id would keep its old text.
    if (ReconcileCache(elements))
        SendMessageW(GetHwnd(), LVM_DELETEALLITEMS, 0, 0);
    FillItems(elements);
    return true;
}

// Item index -1 addresses all items, so selection and focus are cleared everywhere before one item
// gets them; a negative index stops there. The change raises LVN_ITEMCHANGED, so set remembered_
// to the index beforehand, or OnNotify takes the selection for the user's choice and commits it.
void CIconListViewPreset::SelectOnly(int index)
{
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(GetHwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    if (index < 0)
        return;
    LVITEMW one{};
    one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    one.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(GetHwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&one));
    SendMessageW(GetHwnd(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

int CIconListViewPreset::FindItemById(DWORD presetId)
{
    const auto count = static_cast<int>(SendMessageW(GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (static_cast<DWORD>(GetItemParam(i)) == presetId)
            return i;
    return -1;
}

void CIconListViewPreset::LoadValue()
{
    UICore::CUICore* engine = Engine();
    if (!RefreshItems())
        return;
    if (mode_ != PresetListMode::Page) {
        // Choosing in the list of every preset applies nothing; the selection stays the user's.
        remembered_ = GetSelectedIndex();
        return;
    }
    const DWORD current = CurrentValue();
    const DWORD noPreset = NoMatchingPresetElement(*engine, GetListFunction());
    // Settings that match no preset: no item is selected, and the preset
    // function names that state (the element a model keeps for it, which a
    // preset combo shows too; a model whose element 0 is a preset of its own
    // is not moved onto that preset). Remembered first, so that the
    // deselection is not taken for a choice.
    if (current == noPreset || !engine->MatchesPreset(current)) {
        remembered_ = -1;
        SelectOnly(-1);
        if (current != noPreset)
            engine->SetCurrentElement(GetListFunction(), noPreset, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    } else {
        // Remembered before selecting, for the same reason. A current preset that is hidden has no
        // item on the page: the search gives -1 and nothing is selected.
        remembered_ = FindItemById(current);
        SelectOnly(remembered_);
    }
    remembered_ = GetSelectedIndex();
    UpdateScale();
}

// Finds how much the icons can grow to fill 80 percent of the row's icon height, but not below 1.
// A row of 60 with icons of 32 gives 60 / 32 * 0.8 = 1.5; a row of 32 would give 0.8 and stays at
// 1. It measures item 0, so the items must be in place; with an empty list the scale is 1.
void CIconListViewPreset::UpdateScale()
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    CUIProcManagerCommon* manager = GetUIProcManager();
    scale_ = 1.0;
    auto icon = resources ? static_cast<HICON>(resources->GetImage(kFirstModelIcon, IMAGE_ICON, 0, 0, 0)) : nullptr;
    RECT iconRect{};
    iconRect.left = LVIR_ICON;
    if (icon && SendMessageW(GetHwnd(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&iconRect))) {
        ICONINFO info{};
        BITMAP bitmap{};
        if (GetIconInfo(icon, &info) && info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) &&
            bitmap.bmHeight > 0 && iconRect.bottom - iconRect.top >= 1)
            scale_ = std::max(1.0, static_cast<double>(iconRect.bottom - iconRect.top) / bitmap.bmHeight * kIconFill);
        // GetIconInfo creates new bitmaps that the caller must delete, apart from the icon itself.
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    }
    if (icon)
        DestroyIcon(icon);
    if (!manager)
        return;
    SendMessageW(GetHwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(manager->GetImageList(scale_)));
    // A manager scale of 1.0 counts as not yet set and takes this list's value; after that the
    // smaller one wins. Lists with 1.5 and then 1.25 leave 1.25, so the shared scale exceeds
    // neither list's fit.
    if (scale_ > 1.0)
        manager->SetImageScale(manager->GetImageScale() == 1.0 ? scale_ : std::min(manager->GetImageScale(), scale_));
}

DWORD CIconListViewPreset::GetElementID()
{
    const int index = GetSelectedIndex();
    return index < 0 ? 0 : static_cast<DWORD>(GetItemParam(index));
}

int CIconListViewPreset::GetSelectedIndex()
{
    return static_cast<int>(SendMessageW(GetHwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int CIconListViewPreset::GetSelectedCount()
{
    return static_cast<int>(SendMessageW(GetHwnd(), LVM_GETSELECTEDCOUNT, 0, 0));
}

int CIconListViewPreset::IsItemSelected(int index)
{
    return SendMessageW(GetHwnd(), LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED) != 0 ? 1 : 0;
}

// Clears the ground before a preset is applied: functions in scope go back to their defaults, so
// that settings from before do not linger beside the preset's own. A new preset and a shortcut
// preset reset nothing. It changes live settings, so both callers open an edit level first and can
// undo the changes.
void CIconListViewPreset::PreparePreset(DWORD presetId)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !GetDataManager())
        return;
    if (presetId == PresetId::New) {
        GetDataManager()->SetItemValue(GetListFunction(), PresetId::New, 1, nullptr, 0, 0, 0);
        return;
    }
    const CNodeDataAccessor preset = CNodeDataAccessor::Element(GetListFunction(), presetId);
    LONG shortcut = 0;
    if (ReadLong(*engine, preset, PresetAttr::ShortcutPreset, &shortcut) && shortcut != 0)
        return;
    for (DWORD f : scope_) {
        DWORD group = 0;
        DWORD currentEid = 0;
        LONG currentGroup = 0;
        // A function is left alone when its current element already belongs to the group the
        // preset recommends, so the finer choice within that group survives: recommended group 2
        // and a current element of group 2 stay, group 3 is reset. If one of the reads fails, the
        // function is reset.
        if (engine->GetRecommendedElementIdAlt(preset, f, &group) == S_OK && engine->GetCurrentEid(f, &currentEid) &&
            ReadLong(*engine, CNodeDataAccessor::Element(f, currentEid), PresetAttr::GroupId, &currentGroup) &&
            static_cast<DWORD>(currentGroup) == group)
            continue;
        engine->ResetFunction(f);
    }
}

int CIconListViewPreset::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD, DWORD)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!Engine() || !manager || !GetDataManager())
        return 0;
    if (mode_ != PresetListMode::Page)
        return 1;
    const DWORD chosen = GetElementID();
    if (CurrentValue() == chosen)
        return 1;
    // One level below the dialog's own, so that an undo takes back this attempt and not the
    // earlier edits of the dialog. Once opened, the level is closed again on both outcomes, after
    // the undo if there is one.
    const int level = GetDialog()->GetEditLevel() + 1;
    if (!manager->BeginEditLevel(level, 0))
        return 0;
    PreparePreset(chosen);
    std::vector<DWORD> raised;
    BOOL accepted = GetDataManager()->SetItemValue(GetListFunction(), chosen, mode, &raised, optionA, 0, 0);
    // Message 77 turns an accepted preset into a refused one: the settings are undone and the
    // caller gets 0.
    if (accepted && std::find(raised.begin(), raised.end(), kMessagePresetMetLock) != raised.end())
        accepted = FALSE;
    if (!accepted)
        manager->UndoEditLevel(level);
    if (!raised.empty()) {
        // Both 0 is the state OnInit leaves, in which the first report must go out. Preset 5
        // refused three times by mouse: the first time its messages are passed on and reportAgain_
        // becomes 0, the second time they are withheld and it returns to 1, the third time they
        // are passed on again. After a key press it stays 1, so keyboard choices keep reporting.
        if (lastTried_ == 0 && reportAgain_ == 0)
            reportAgain_ = 1;
        // The same refused preset chosen again with the mouse reports only once in a row.
        if ((chosen != lastTried_ || reportAgain_) && messages)
            messages->insert(messages->end(), raised.begin(), raised.end());
        reportAgain_ = (reportAgain_ && !keyPressed_ && !accepted) ? 0 : 1;
        lastTried_ = chosen;
    }
    keyPressed_ = 0;
    manager->EndEditLevel(level);
    return accepted ? 1 : 0;
}

int CIconListViewPreset::OnNotify(NMHDR* header)
{
    if (!header)
        return 0;
    if (header->code == LVN_KEYDOWN)
        keyPressed_ = 1;
    if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // A choice is one item going from unselected to selected. Selections made by LoadValue are
        // filtered out through remembered_, and so are notices for the same item raised during the
        // commit, since remembered_ is updated before it.
        if (change->iItem != -1 && change->iItem != remembered_ && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED)) {
            remembered_ = change->iItem;
            CommitUserChange(nullptr);
        }
        return 1;
    }
    const bool click = header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == NM_RCLICK ||
                       header->code == NM_RDBLCLK;
    // A click beside the items clears the list's selection; the last choice is put back. Its index
    // equals remembered_, so this commits nothing.
    if (click && reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem == -1 && remembered_ >= 0)
        SelectOnly(remembered_);
    if (header->code == LVN_GETINFOTIPW) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
        if (tip->cchTextMax > 0)
            GetInfoTipText(tip->iItem, tip->pszText, tip->cchTextMax);
    }
    return 1;
}

int CIconListViewPreset::CacheIndexOfVisible(int n)
{
    auto* cache = Cache();
    if (!cache || n < 0)
        return -1;
    for (std::size_t i = 0; i < cache->size(); ++i)
        if (!(*cache)[i]->hidden && n-- == 0)
            return static_cast<int>(i);
    return -1;
}

// The tip's values are found by really applying the preset at a nested edit level, reading the
// resulting settings and undoing it. Everything that depends on live settings, the quality text
// included, must therefore be read before UndoEditLevel. GetInfoTipText has already made sure of
// the resources and the cache, and with them of the data manager and the proc manager.
void CIconListViewPreset::ComputeDetails(PresetCacheEntry& entry)
{
    UICore::CUICore* engine = Engine();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = GetDataManager()->GetUIResource();
    const int level = GetDialog()->GetEditLevel() + 1;
    if (!engine || !resources || !manager->BeginEditLevel(level, 0))
        return;
    PreparePreset(entry.id);
    GetDataManager()->SetItemValue(GetListFunction(), entry.id, 1, nullptr, 0, 0, 0);
    const CNodeDataAccessor preset = CNodeDataAccessor::Element(GetListFunction(), entry.id);
    auto valueOf = [&](DWORD f) {
        DWORD group = 0;
        std::u16string name;
        // A recommended group with a name is shown by that name and "...", since it covers several
        // elements; otherwise the element now in force is named.
        if (engine->GetRecommendedElementIdAlt(preset, f, &group) == S_OK && resources->GetElementName(f, group, name))
            return name + u"...";
        DWORD eid = 0;
        engine->GetCurrentEid(f, &eid);
        return ElementName(resources, f, eid);
    };
    entry.value7 = valueOf(kTipPaperSource);
    entry.value1 = valueOf(kTipMedia);
    entry.value9 = valueOf(kTipPaperSize);
    const bool rtl = GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING;
    entry.quality.clear();
    manager->GetQualityText(entry.quality, rtl ? 1 : 0);
    DWORD orientation = 0;
    engine->GetCurrentEid(kTipOrientation, &orientation);
    entry.value16 = ElementName(resources, kTipOrientation, orientation);
    manager->UndoEditLevel(level);
    manager->EndEditLevel(level);
    // Set last, so an attempt that could not open the edit level is repeated at the next tip.
    entry.detailsReady = 1;
}

int CIconListViewPreset::GetInfoTipText(int index, LPWSTR buffer, int size)
{
    auto* cache = Cache();
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    // The index counts the page's items, which leave out hidden presets, so it has to be turned
    // into a cache position first.
    const int position = CacheIndexOfVisible(index);
    if (mode_ != PresetListMode::Page || !buffer || size < 1 || !cache || !resources || position < 0)
        return 0;
    PresetCacheEntry& entry = *(*cache)[static_cast<std::size_t>(position)];
    if (!entry.detailsReady)
        ComputeDetails(entry);
    auto line = [&](DWORD f, const std::u16string& value) {
        std::u16string name;
        resources->GetFunctionName(f, name);
        return u"\n" + name + u": " + value;
    };
    std::u16string tip = entry.name + line(kTipPaperSource, entry.value7) + line(kTipPaperSize, entry.value9) +
                         line(kTipOrientation, entry.value16) + line(kTipMedia, entry.value1) +
                         line(kTipQuality, entry.quality) + u"\n\n" + entry.description;
    // One character is reserved for the terminator: a buffer of 80 takes at most 79 characters of
    // the tip, and a buffer of 1 just the terminator.
    const std::size_t kept = std::min(tip.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(tip.begin(), kept, buffer);
    buffer[kept] = 0;
    return 1;
}

void CIconListViewPreset::ItemColors(const DRAWITEMSTRUCT&, bool highlighted, COLORREF* text, COLORREF* back)
{
    // The highlight goes before the enabled state, so a highlighted row keeps the highlight
    // colours in a disabled list.
    const bool enabled = IsWindowEnabled(GetHwnd());
    *text = GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    *back = GetSysColor(highlighted ? COLOR_HIGHLIGHT : enabled ? COLOR_WINDOW : COLOR_BTNFACE);
}

int CIconListViewPreset::OnDrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType != ODT_LISTVIEW || !GetDataManager() || !GetDataManager()->GetLogPrinter())
        return 0;
    HWND window = GetHwnd();
    std::array<WCHAR, kTextCapacity> text{};
    LVITEMW lv{};
    lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    lv.iItem = static_cast<int>(item->itemID);
    lv.stateMask = LVIS_SELECTED | kDropHighlighted;
    lv.pszText = text.data();
    lv.cchTextMax = kTextCapacity;
    SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    // An owner-drawn list must hide the selection itself when the focus is elsewhere, unless the
    // style asks to keep it. A drop target is highlighted regardless of focus.
    const bool shown = GetFocus() == window || (GetWindowLongW(window, GWL_STYLE) & LVS_SHOWSELALWAYS);
    const bool highlighted = (shown && (lv.state & LVIS_SELECTED)) || (lv.state & kDropHighlighted);
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    ItemColors(*item, highlighted, &textColor, &backColor);
    const bool rtl = GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING;
    // Mirrors the drawing for right-to-left dialogs while bitmaps keep their orientation. The DC
    // is not ours, so the old layout is set again at the end.
    const DWORD oldLayout = rtl ? SetLayout(item->hDC, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED) : 0;
    RECT client{};
    GetClientRect(window, &client);
    RECT fill = item->rcItem;
    // Widened to the client edge, so that no unpainted strip remains to the right of the item.
    fill.right = std::max(fill.right, client.right);
    HBRUSH brush = CreateSolidBrush(backColor);
    FillRect(item->hDC, &fill, brush);
    DeleteObject(brush);
    RECT icon{};
    // LVM_GETITEMRECT takes the wanted part in left and then overwrites it with the coordinate.
    icon.left = LVIR_ICON;
    SendMessageW(window, LVM_GETITEMRECT, item->itemID, reinterpret_cast<LPARAM>(&icon));
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageW(window, LVM_GETITEMRECT, item->itemID, reinterpret_cast<LPARAM>(&label));
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (images && item->rcItem.right - item->rcItem.left > 1 && HasPresetIcons())
        ImageList_Draw(images, lv.iImage, item->hDC, icon.left, icon.top, ILD_NORMAL);
    // With icons, the text starts 5 pixels after the icon: a right edge of 20 gives 25. Without
    // them it moves back over the unused icon space: label 22 and icon width 16 give 22 - 16 - 2 =
    // 4.
    label.left = HasPresetIcons() ? icon.right + kLabelGap : label.left - (icon.right - icon.left) - 2;
    // A font returned by ItemFont is deleted below, so an override must return one made for this
    // call, or null to use the list's own font, which is left alone. The old font is selected back
    // first, because GDI does not delete a font that is still selected.
    HFONT font = ItemFont(*item);
    HGDIOBJ oldFont = font ? SelectObject(item->hDC, font)
                           : SelectObject(item->hDC, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, textColor);
    DrawTextW(item->hDC, text.data(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    if (oldFont)
        SelectObject(item->hDC, oldFont);
    if (font)
        DeleteObject(font);
    if (rtl)
        SetLayout(item->hDC, oldLayout);
    return 1;
}

// Exchanges text, image and preset id of two items. The state is not in the mask, so selection and
// focus stay at their positions. The two buffers live outside the lambda because the returned
// items still point into them when they are written back.
void CIconListViewPreset::SwapItems(int a, int b)
{
    HWND window = GetHwnd();
    auto read = [&](int index, std::array<WCHAR, kTextCapacity>& text) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = index;
        item.pszText = text.data();
        item.cchTextMax = kTextCapacity;
        SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item;
    };
    std::array<WCHAR, kTextCapacity> textA{};
    std::array<WCHAR, kTextCapacity> textB{};
    LVITEMW itemA = read(a, textA);
    LVITEMW itemB = read(b, textB);
    itemA.iItem = b;
    itemB.iItem = a;
    SendMessageW(window, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&itemA));
    SendMessageW(window, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&itemB));
}

int CIconListViewPreset::MoveSelected(int step)
{
    auto* cache = Cache();
    const int a = GetSelectedIndex();
    if (a < 0 || a + step < 0 || !cache)
        return 0;
    // The page's list skips hidden entries; the list of every preset shows the cache as it is.
    const int from = mode_ == PresetListMode::Page ? CacheIndexOfVisible(a) : a;
    // Both positions are mapped, so a move on the page jumps over hidden entries. With A, hidden
    // B, C, moving C up swaps cache positions 2 and 0 and gives C, B, A; B stays where it was.
    const int to = mode_ == PresetListMode::Page ? CacheIndexOfVisible(a + step) : a + step;
    const auto size = static_cast<int>(cache->size());
    if (from < 0 || to < 0 || from >= size || to >= size)
        return 0;
    // The cache and the items change together: the cache is what SavePresetOrder writes, and tips
    // are looked up by position in it.
    std::swap((*cache)[static_cast<std::size_t>(from)], (*cache)[static_cast<std::size_t>(to)]);
    SwapItems(a, a + step);
    return 1;
}

int CIconListViewPreset::MoveSelectedUp() { return MoveSelected(-1); }

int CIconListViewPreset::MoveSelectedDown() { return MoveSelected(1); }

int CIconListViewPreset::OnOK()
{
    if (!IsWindowVisible(GetHwnd()))
        return 1;
    // Without a selection the settings match no preset, and the function is set to the element
    // that stands for this.
    if (GetSelectedCount() == 0 && GetDataManager() && Engine())
        GetDataManager()->SetItemValue(GetListFunction(), NoMatchingPresetElement(*Engine(), GetListFunction()), 1,
                                       nullptr, 0, 0, 0);
    // Moves change just the cache until here; the registry gets the new order when the dialog is
    // confirmed with this list visible.
    SavePresetOrder();
    return 1;
}

} // namespace UIProc
