/*
 * Fills a list box with text lines about the printer. OnInit collects the functions flagged for
 * the list; each LoadValue then reads the stored property record anew, empties the list and adds
 * the lines. The record's entry block is cut out at its first use after a read, so the lines of
 * one rebuild share one copy. An SListContext carries the interfaces, the device context and the
 * widest line through the helpers of that rebuild.
 */
#include "ui/dialogs/ListBoxPrinterInfo.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "datamgr/ConvDev.h"
#include "datamgr/ConvDevCommon.h"
#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredDeviceProperty.h"
#include "platform/WideFormat.h"
#include "platform/gdi/WinGdi.h"
#include "services/LogPrinterSummary.h"
#include "services/PrinterDataHelpers.h"
#include "settings/UICore.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kOptionalAttribute = 89;
constexpr DWORD kListedFunction = 0x8000;
// Has the same value as kListsSources but is tested against another word: this one against a
// source's flag attribute, the other against the printer's capability bits.
constexpr DWORD kAlwaysPresentSource = 0x4000000;
constexpr DWORD kListsSources = 0x4000000;
constexpr DWORD kOptionsWithoutPaper = 0x2000000;

constexpr DWORD kPaperType = 1;
constexpr DWORD kPaperSource = 7;
constexpr DWORD kPaperSize = 9;
constexpr DWORD kMemory = 151;
constexpr DWORD kModel = 154;
constexpr DWORD kOptions = 166;

constexpr UINT kSourcesTitle = 5545;
constexpr UINT kSourcesTitleOther = 55631;
constexpr DWORD kModelNameChars = 257;
// Counts a terminating null, so a line keeps at most 259 characters.
constexpr std::size_t kLineChars = 260;
constexpr int kExtentMargin = 5;

constexpr DWORD kEntryValid = 0x1;
constexpr DWORD kEntrySizeKnown = 0x10;
constexpr DWORD kEntryTypeKnown = 0x20;
// The entry block of the device-property record: 16 entries of 76 bytes.
constexpr std::size_t kEntries = 16;
constexpr std::size_t kEntryBytes = 76;
constexpr std::size_t kEntryBlockBytes = kEntries * kEntryBytes;
// Byte offsets within one entry. Entry 2 starts at 2 * 76 = 152, so its source is at 156, its size
// at 158 and its type at 160.
constexpr std::size_t kEntrySourceOffset = 4;
constexpr std::size_t kEntrySizeOffset = 6;
constexpr std::size_t kEntryTypeOffset = 8;

constexpr char16_t kMissingName[] = u"-";
constexpr char16_t kSeparator[] = u"----------------------------------------";

// The printer information of a sheet's data manager.
class CHubSource : public IPrinterInfoListSource {
public:
    // Borrows the hub and does not own it; the hub must outlive this object.
    explicit CHubSource(DataMgr::CDataManagerCommon* hub) : hub_(hub) {}
    HANDLE GetPrinterHandle() override { return hub_->GetPrinterHandle(); }
    ConvDev::IConvDev* GetConverter() override { return hub_->GetConvDevWithProperty(); }
    // Gives the property converter only when the hub has a device converter with a property, so
    // callers get null instead of half a pair.
    ConvDev::IConvProp* GetPropertyConverter() override
    {
        return hub_->GetConvDevWithProperty() ? hub_->GetConvProp() : nullptr;
    }

private:
    DataMgr::CDataManagerCommon* hub_;
};

std::u16string Cut(std::u16string text)
{
    if (text.size() >= kLineChars)
        text.resize(kLineChars - 1);
    return text;
}

} // namespace

// What one rebuild of the list works with.
struct CListBoxPrinterInfo::SListContext {
    // The pointers are borrowed. LoadValue checks them before any helper runs, so the helpers use
    // them unchecked. The device context is valid only until LoadValue releases it.
    IUIDataManager* data = nullptr;
    CUIProcManagerCommon* manager = nullptr;
    UICore::CUICore* engine = nullptr;
    IUIResource* resources = nullptr;
    DWORD item80 = 0;
    HDC dc = nullptr;
    int widest = 0;
};

// A sheet's data manager is reached through an adapter that is made once and kept. Any other data
// manager must implement the interface itself; otherwise the result is null.
IPrinterInfoListSource* CListBoxPrinterInfo::Source()
{
    if (auto* view = dynamic_cast<CDataManagerUIView*>(GetDataManager()); view && view->Get()) {
        if (!hubSource_)
            hubSource_ = std::make_unique<CHubSource>(view->Get());
        return hubSource_.get();
    }
    return dynamic_cast<IPrinterInfoListSource*>(GetDataManager());
}

// Returns 0 when something the list depends on is missing. The functions are kept in the engine's
// order, which becomes their order in the list.
int CListBoxPrinterInfo::OnInit()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!GetDialog() || !GetPackage() || !engine || !data->GetUIResource() || !Source())
        return 0;
    UICore::AccessorList functions;
    if (FAILED(engine->GetFunctionAccessorList(&functions, 1)))
        return 0;
    infoFunctions_.clear();
    for (const CNodeDataAccessor& function : functions) {
        DWORD flag = 0;
        if (SUCCEEDED(engine->GetAttribute(function, kFlagAttribute, &flag)) && (flag & kListedFunction))
            infoFunctions_.push_back(function.id1);
    }
    return 1;
}

int CListBoxPrinterInfo::GetModelName(std::u16string& name)
{
    name.clear();
    IPrinterInfoListSource* source = Source();
    if (!GetDataManager() || !GetDataManager()->GetUICore() || !source || !source->GetPrinterHandle())
        return 0;
    std::array<WCHAR, kModelNameChars> buffer{};
    // Zero means success here. An empty stored name still returns 1, so AddFunction tests the text
    // and not the result.
    if (GetPrinterDataString(source->GetPrinterHandle(), u"ZQMDLNAME", buffer.data(), kModelNameChars) != 0)
        return 0;
    // Guarantees an end to the string even if the stored value fills the whole buffer.
    buffer.back() = 0;
    name = buffer.data();
    return 1;
}

// A failed attempt leaves entryBlockTaken_ false, so the next call tries again. ReadProperty must
// have filled the buffer before.
bool CListBoxPrinterInfo::EnsureEntryBlock()
{
    IPrinterInfoListSource* source = Source();
    ConvDev::IConvDev* converter = source ? source->GetConverter() : nullptr;
    if (propertyBuffer_.empty() || !converter)
        return false;
    if (entryBlockTaken_)
        return true;
    WORD stored = 0;
    entryBlock_.assign(kEntryBlockBytes, 0);
    if (!converter->GetPropertyBlock(propertyBuffer_.data(), static_cast<DWORD>(propertyBuffer_.size()), &stored,
                                     entryBlock_.data(), static_cast<DWORD>(entryBlock_.size())))
        return false;
    // A damaged record may count more entries than its block holds.
    entryCount_ = std::min<int>(stored, static_cast<int>(kEntries));
    entryBlockTaken_ = true;
    return true;
}

int CListBoxPrinterInfo::EntryCount() { return EnsureEntryBlock() ? entryCount_ : 0; }

// The fields are copied byte by byte because the block is a plain byte array with no alignment for
// them. On failure the entry is left as it was.
int CListBoxPrinterInfo::GetSourceEntry(int index, SSourceEntry& entry)
{
    if (index < 0 || !EnsureEntryBlock() || index >= entryCount_)
        return 0;
    const BYTE* bytes = entryBlock_.data() + static_cast<std::size_t>(index) * kEntryBytes;
    std::memcpy(&entry.flags, bytes, sizeof entry.flags);
    std::memcpy(&entry.source, bytes + kEntrySourceOffset, sizeof entry.source);
    std::memcpy(&entry.size, bytes + kEntrySizeOffset, sizeof entry.size);
    std::memcpy(&entry.type, bytes + kEntryTypeOffset, sizeof entry.type);
    return 1;
}

// Relies on LoadValue having checked the source, its printer handle and its property converter.
void CListBoxPrinterInfo::ReadProperty(SListContext&)
{
    IPrinterInfoListSource* source = Source();
    ConvDev::IConvProp* property = source->GetPropertyConverter();
    const DWORD size = property->GetPROPERTYSize();
    // The size comes from the converter, so the buffer is made anew only when that size changes.
    if (propertyBuffer_.size() != size)
        propertyBuffer_.assign(size, 0);
    DataMgr::ReadStoredOrDefaultProperty(source->GetPrinterHandle(), *property, propertyBuffer_.data(), size);
    // The block is taken anew from the record just read.
    entryBlockTaken_ = false;
}

// The width is measured with the font selected in the context's device context, so LoadValue must
// select it before the first line. The widest line later decides the horizontal scroll range.
void CListBoxPrinterInfo::AddLine(SListContext& context, const std::u16string& line)
{
    const std::u16string text = Cut(line);
    SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE size{};
    if (context.dc && GetTextExtentPoint32W(context.dc, text.c_str(), static_cast<int>(text.size()), &size))
        context.widest = std::max(context.widest, static_cast<int>(size.cx));
}

std::u16string CListBoxPrinterInfo::ElementName(SListContext& context, DWORD functionId, DWORD eid)
{
    std::u16string name;
    return context.resources->GetElementName(functionId, eid, name) ? name : std::u16string(kMissingName);
}

// Gives "Tray[A4 - Plain]", "Tray[A4]" or "Tray", indented by four blanks. A type without a known
// size is not shown.
std::u16string CListBoxPrinterInfo::SourceLine(SListContext& context, DWORD source, const SSourceEntry* entry)
{
    const std::u16string name = ElementName(context, kPaperSource, source);
    std::u16string size;
    std::u16string type;
    const bool hasSize = entry && (entry->flags & kEntrySizeKnown) &&
                         context.resources->GetElementName(kPaperSize, entry->size, size);
    const bool hasType = entry && (entry->flags & kEntryTypeKnown) &&
                         context.resources->GetElementName(kPaperType, entry->type, type);
    if (hasSize && hasType)
        return zq::FormatWide(u"    %s[%s - %s]", name.c_str(), size.c_str(), type.c_str());
    if (hasSize)
        return zq::FormatWide(u"    %s[%s]", name.c_str(), size.c_str());
    return zq::FormatWide(u"    %s", name.c_str());
}

// Entries are matched by source id, not by position, and the first valid match wins. A source with
// no match is still listed, by its name alone.
void CListBoxPrinterInfo::AddSourceSection(SListContext& context)
{
    std::u16string title;
    if (!context.resources->LoadString(kSourcesTitle, title) &&
        !context.resources->LoadString(kSourcesTitleOther, title))
        title = kMissingName;
    AddLine(context, title);
    UICore::AccessorList sources;
    context.engine->GetElementList(kPaperSource, &sources, 0);
    const int count = EntryCount();
    for (const CNodeDataAccessor& element : sources) {
        DWORD flag = 0;
        context.engine->GetAttribute(element, kFlagAttribute, &flag);
        if ((flag & kAlwaysPresentSource) ||
            context.engine->GetElementState(element, 0, nullptr) == UICore::NodeState::Hidden)
            continue;
        SSourceEntry found;
        bool hasEntry = false;
        for (int i = 0; i < count && !hasEntry; ++i) {
            SSourceEntry entry;
            hasEntry = GetSourceEntry(i, entry) && (entry.flags & kEntryValid) && entry.source == element.id2;
            if (hasEntry)
                found = entry;
        }
        AddLine(context, SourceLine(context, element.id2, hasEntry ? &found : nullptr));
    }
    AddLine(context, kSeparator);
}

// Two counts run side by side. Bit k of the installed value belongs to element k of the full
// source list, while the record's entries count only sources that are not always present. With
// source 0 always present and an installed value of 0x4, k = 2 is listed and takes entry 1.
void CListBoxPrinterInfo::AddOptions(SListContext& context)
{
    LONG installed = 0;
    context.engine->GetIntValue(kOptions, &installed, nullptr, nullptr, 0);
    UICore::AccessorList sources;
    context.engine->GetElementList(kPaperSource, &sources, 0);
    bool added = false;
    int entryIndex = 0;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const CNodeDataAccessor& element = sources[k];
        DWORD flag = 0;
        context.engine->GetAttribute(element, kFlagAttribute, &flag);
        if (flag & kAlwaysPresentSource)
            continue;
        // Must advance before the tests below, since a source that is not installed still uses up
        // its entry.
        const int i = entryIndex++;
        DWORD optional = 0;
        context.engine->GetAttribute(element, kOptionalAttribute, &optional);
        // The range test has to come first: shifting a 32-bit value by 32 or more is undefined.
        if (k >= 32 || !(static_cast<DWORD>(installed) & (1u << k)) || optional != 1)
            continue;
        SSourceEntry entry;
        const bool withPaper = GetSourceEntry(i, entry) && (entry.flags & kEntryValid) &&
                               !(context.item80 & kOptionsWithoutPaper);
        AddLine(context, SourceLine(context, element.id2, withPaper ? &entry : nullptr));
        added = true;
    }
    // With no option listed, one line with the manager's text for this case stands in.
    if (added)
        return;
    std::array<WORD, 1> ids{};
    context.manager->GetPrinterInfoListIds(ids);
    std::u16string empty;
    context.resources->LoadString(ids[0], empty);
    AddLine(context, zq::FormatWide(u"    %s", empty.c_str()));
}

// Adds a heading, then the value. The model and the options have their own ways to the value;
// other functions take the manager's text.
void CListBoxPrinterInfo::AddFunction(SListContext& context, DWORD functionId)
{
    std::u16string heading;
    if (!context.resources->GetFunctionName(functionId, heading))
        heading = kMissingName;
    AddLine(context, heading);
    if (functionId == kModel) {
        std::u16string model;
        GetModelName(model);
        // The stored name is used only when it exists and the model item is not 0; otherwise the
        // resource name of element 0 is shown.
        if (model.empty() || context.data->GetItemValue(kModel, 0) == 0)
            model = ElementName(context, kModel, 0);
        AddLine(context, zq::FormatWide(u"    %s", model.c_str()));
        return;
    }
    if (functionId == kOptions) {
        AddOptions(context);
        return;
    }
    std::u16string value;
    if (!context.manager->GetFunctionValueText(functionId, value, 0))
        value = kMissingName;
    // Memory gets its unit here: the text 512 becomes "512 MB".
    AddLine(context, zq::FormatWide(functionId == kMemory ? u"    %s MB" : u"    %s", value.c_str()));
}

// Everything is checked before the list is touched, so a missing interface leaves the old lines
// standing. The record is read before the lines are built because the source and option lines draw
// on it.
void CListBoxPrinterInfo::LoadValue()
{
    SListContext context;
    context.data = GetDataManager();
    context.manager = GetUIProcManager();
    IPrinterInfoListSource* source = Source();
    context.engine = context.data ? context.data->GetUICore() : nullptr;
    context.resources = context.data ? context.data->GetUIResource() : nullptr;
    DataMgr::ILogPrinterSummary* summary = context.data ? context.data->GetLogPrinter() : nullptr;
    if (!context.manager || !context.engine || !context.resources || !source || !source->GetPrinterHandle() ||
        !source->GetConverter() || !source->GetPropertyConverter() || !summary)
        return;
    context.item80 = summary->GetPrinterCapsCommon();
    ReadProperty(context);

    SendMessageW(GetHwnd(), LB_RESETCONTENT, 0, 0);
    context.dc = GetDC(GetHwnd());
    // A fresh device context does not carry the dialog's font, so it is selected here; otherwise
    // the measured widths would not fit the text as drawn.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(GetHwnd()), WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(context.dc, font) : nullptr;
    if (context.item80 & kListsSources)
        AddSourceSection(context);
    for (DWORD functionId : infoFunctions_) {
        if (context.manager->IsFunctionShown(functionId, nullptr))
            AddFunction(context, functionId);
    }
    // The previous font goes back before the context is released, so the dialog's font does not
    // stay selected in it.
    if (previous)
        SelectObject(context.dc, previous);
    ReleaseDC(GetHwnd(), context.dc);
    RECT client{};
    GetClientRect(GetHwnd(), &client);
    // A scroll range is set only for lines wider than the box: with 300 pixels of text in a 200
    // pixel box it becomes 305.
    if (context.widest > client.right - client.left)
        SendMessageW(GetHwnd(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(context.widest + kExtentMargin), 0);
}

} // namespace UIProc
