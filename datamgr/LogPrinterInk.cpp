/*
 * Adds the ink-jet items to the common summary: capability words, counts, the cartridge list and
 * the borderless table. Load runs the common load first, clears the ink members, then reads single
 * values and both lists through the bound engine. The entry getters afterwards answer from these
 * copies by index without asking the engine again. An item or list that cannot be read does not
 * make the load fail.
 */
#include "datamgr/LogPrinterInk.h"

#include <cstring>

#include "datamgr/SummaryItems.h"
#include "platform/WideString.h"
#include "settings/UICore.h"

namespace DataMgr {

namespace {

using UICore::CNodeDataAccessor;

// Gives 0 when the read fails, so a missing attribute cannot be told from a stored 0.
DWORD AttributeOr(UICore::CUICore& engine, const CNodeDataAccessor& item, SHORT attribute)
{
    DWORD value = 0;
    return ReadItemAttribute(engine, item, attribute, &value) ? value : 0;
}

// Each colour attribute is cut to its low byte.
DWORD CartridgeColour(UICore::CUICore& engine, const CNodeDataAccessor& item)
{
    // Without the cut, a larger attribute would spill into the neighbouring colour: a red of 0x112
    // with green 0x34 and blue 0x56 gives 0x123456.
    constexpr DWORD kByte = 0xFF;
    const DWORD red = AttributeOr(engine, item, SummaryAttr::Red) & kByte;
    const DWORD green = AttributeOr(engine, item, SummaryAttr::Green) & kByte;
    const DWORD blue = AttributeOr(engine, item, SummaryAttr::Blue) & kByte;
    return (red << 16) | (green << 8) | blue;
}

// The count of a list is 0 or smaller than the index, or the index is past
// the list.
bool OutsideList(DWORD count, DWORD index, std::size_t listLength)
{
    // The count comes from a separate item and may differ from the entries really read, so the
    // list length is what keeps the index within the vector. With a count of 6 and 4 entries,
    // index 4 is refused; a count of 0 refuses every index.
    return count == 0 || count < index || index >= listLength;
}

} // namespace

int CLogPrinterInk::BindAndLoad(UICore::CUICore* engine) { return BindThenLoad(engine); }

// The lists are emptied as well, because the readers append; a second load would otherwise double
// the entries.
void CLogPrinterInk::ClearInk()
{
    capsInk1_ = 0;
    capsInk2_ = 0;
    cartridgeType_ = 0;
    cartridgeCount_ = 0;
    headCalibrationType_ = 0;
    headCalibrationCount_ = 0;
    borderlessType_ = 0;
    borderlessCount_ = 0;
    borderlessUnit_ = 0;
    structVersionIndex_ = kDefaultStructVersionIndex;
    bandHeight_ = 0;
    cartridgeIds_.clear();
    cartridgeNames_.clear();
    cartridgeColours_.clear();
    borderlessEntries_.clear();
}

int CLogPrinterInk::Load()
{
    // Must come first: it resets and refills the common capability word, which would wipe a bit
    // added earlier.
    if (CLogPrinterCommon::Load() == 0 || Engine() == nullptr) {
        return 0;
    }
    UICore::CUICore& engine = *Engine();
    ClearInk();
    namespace Item = SummaryItem;
    // The bit is tested only after a successful read and is added to the common word, leaving the
    // bits read from the model intact.
    if (ReadLogItemAttribute(engine, Item::PrinterCapsInk1, SummaryAttr::Value, &capsInk1_) &&
        (capsInk1_ & kCapsInk1MarksCommon) != 0) {
        OrIntoCapsCommon(kCapsCommonInkLoaded);
    }
    ReadLogItemAttribute(engine, Item::PrinterCapsInk2, SummaryAttr::Value, &capsInk2_);
    ReadLogItemAttribute(engine, Item::InkCartridgeInfo, SummaryAttr::Type, &cartridgeType_);
    ReadLogItemAttribute(engine, Item::InkCartridgeInfo, SummaryAttr::Number, &cartridgeCount_);
    ReadLogItemAttribute(engine, Item::PrinterHeadCalibInfo, SummaryAttr::Type, &headCalibrationType_);
    ReadLogItemAttribute(engine, Item::PrinterHeadCalibInfo, SummaryAttr::Number, &headCalibrationCount_);
    ReadCartridges();
    ReadLogItemAttribute(engine, Item::BorderlessExpansionInfo, SummaryAttr::Type, &borderlessType_);
    ReadLogItemAttribute(engine, Item::BorderlessExpansionInfo, SummaryAttr::Number, &borderlessCount_);
    ReadLogItemAttribute(engine, Item::BorderlessExpansionInfo, SummaryAttr::Unit, &borderlessUnit_);
    ReadBorderlessEntries();
    DWORD word = 0;
    // On failure the default index of 1 set by ClearInk stays. A value read is cut to 16 bits.
    if (ReadLogItemAttribute(engine, Item::MovraStructVersionDataIndex, SummaryAttr::Value, &word)) {
        structVersionIndex_ = static_cast<WORD>(word);
    }
    if (ReadLogItemAttribute(engine, Item::MovraMediaOptCompBandHeight, SummaryAttr::Value, &word)) {
        bandHeight_ = static_cast<WORD>(word);
    }
    return 1;
}

void CLogPrinterInk::ReadCartridges()
{
    UICore::CUICore& engine = *Engine();
    UICore::AccessorList entries;
    // The list then stays empty while the count keeps its value, and GetInkEntry returns FALSE for
    // any index.
    if (engine.GetLogPrinterItemList(SummaryItem::InkCartridgeDetail, &entries) != S_OK) {
        return;
    }
    // Ids, colours and names grow together, one of each per entry, even when the name cannot be
    // read. GetInkEntry checks only the id list and relies on this.
    for (const CNodeDataAccessor& entry : entries) {
        std::u16string name;
        ReadItemAttributeText(engine, entry, SummaryAttr::InkCartridgeStr, kInkNameChars, &name);
        cartridgeIds_.push_back(entry.id2);
        cartridgeColours_.push_back(CartridgeColour(engine, entry));
        cartridgeNames_.push_back(name);
    }
}

void CLogPrinterInk::ReadBorderlessEntries()
{
    UICore::CUICore& engine = *Engine();
    UICore::AccessorList entries;
    if (engine.GetLogPrinterItemList(SummaryItem::BorderlessExpansionDetail, &entries) != S_OK) {
        return;
    }
    for (const CNodeDataAccessor& entry : entries) {
        SBorderlessEntry record;
        record.itemId = entry.id2;
        record.eid = AttributeOr(engine, entry, SummaryAttr::Eid);
        record.level = AttributeOr(engine, entry, SummaryAttr::Level);
        // Margins are kept as 16-bit words, so higher bits are dropped.
        record.marginLeft = static_cast<WORD>(AttributeOr(engine, entry, SummaryAttr::MarginLeft));
        record.marginTop = static_cast<WORD>(AttributeOr(engine, entry, SummaryAttr::MarginTop));
        record.marginRight = static_cast<WORD>(AttributeOr(engine, entry, SummaryAttr::MarginRight));
        record.marginBottom = static_cast<WORD>(AttributeOr(engine, entry, SummaryAttr::MarginBottom));
        record.dataIndex = AttributeOr(engine, entry, SummaryAttr::DataIndex);
        borderlessEntries_.push_back(record);
    }
}

BOOL CLogPrinterInk::GetInkEntry(DWORD index, DWORD* id, DWORD* colour, LPWSTR name, DWORD nameChars)
{
    if (OutsideList(cartridgeCount_, index, cartridgeIds_.size())) {
        return FALSE;
    }
    // Each output is optional, so a caller may pass null for what it does not need.
    if (id != nullptr) {
        *id = cartridgeIds_[index];
    }
    if (colour != nullptr) {
        *colour = cartridgeColours_[index];
    }
    if (name != nullptr && nameChars != 0) {
        zq::WideCopyBounded(name, nameChars, cartridgeNames_[index]);
    }
    return TRUE;
}

BOOL CLogPrinterInk::GetInkGroupEntry(DWORD index, DWORD* eid, DWORD* level, BYTE* margins, DWORD* dataIndex) const
{
    // The outputs are left untouched when the index is refused.
    if (OutsideList(borderlessCount_, index, borderlessEntries_.size())) {
        return FALSE;
    }
    const SBorderlessEntry& entry = borderlessEntries_[index];
    if (eid != nullptr) {
        *eid = entry.eid;
    }
    if (level != nullptr) {
        *level = entry.level;
    }
    if (margins != nullptr) {
        const WORD words[] = {entry.marginLeft, entry.marginTop, entry.marginRight, entry.marginBottom};
        // Writes each word low byte first, so a left margin of 0x0102 becomes 02 01. Going byte by
        // byte puts no alignment demand on the block, which must hold 8 bytes.
        for (std::size_t i = 0; i < std::size(words); ++i) {
            margins[2 * i] = static_cast<BYTE>(words[i]);
            margins[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
        }
    }
    if (dataIndex != nullptr) {
        *dataIndex = entry.dataIndex;
    }
    return TRUE;
}

CommuUtil::ModelInkRecord ModelInkRecordOf(const ILogPrinterSummary* summary)
{
    // The cast gives null both for a null summary and for one of another class, so one test covers
    // both.
    const auto* ink = dynamic_cast<const CLogPrinterInk*>(summary);
    return ink ? ink->InkRecord() : CommuUtil::ModelInkRecord{};
}

} // namespace DataMgr
