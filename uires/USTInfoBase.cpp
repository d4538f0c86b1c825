/*
 * Holds a copy of one template node and reads integers and condition lists from it. A list read
 * goes from GetConditionList, which picks the child node, through BuildConditionList to the
 * recursive BuildList, which turns children into single entries, groups or, for LogPrinterData,
 * entries spliced into the current list. The held node goes along as owner and supplies the fid
 * for an Element that has none. An Element or printer entry that cannot be read empties the list
 * being built at its level and ends that level's reading.
 */
#include "uires/USTInfoBase.h"

#include <new>

namespace UIRes {
namespace {

using UICore::CCoreBaseInfo;

bool ReadInt(const CCoreBaseInfo& node, SHORT attributeId, LONG* value)
{
    return node.GetAttribute(UICore::kSelfKind, attributeId, value) != 0;
}

DWORD ReadOr(const CCoreBaseInfo& node, SHORT attributeId, LONG fallback)
{
    LONG value = fallback;
    return static_cast<DWORD>(ReadInt(node, attributeId, &value) ? value : fallback);
}

// An Element entry; false when neither it nor the list's owner names a
// function.
bool ReadElementEntry(const CCoreBaseInfo& entry, const CCoreBaseInfo* owner, SUSTCondition* record)
{
    LONG fid = 0;
    // The owner is asked only when the entry has no `fid` at all; an explicit 0 counts as found
    // and is kept.
    if (!ReadInt(entry, USTAttr::Fid, &fid) && !(owner && ReadInt(*owner, USTAttr::Fid, &fid)))
        return false;
    record->fid = static_cast<DWORD>(fid);
    record->eid = ReadOr(entry, USTAttr::Eid, 0);
    record->captionId = ReadOr(entry, USTAttr::CaptionId, 0);
    record->textId = ReadOr(entry, USTAttr::TextId, 0);
    record->flag = ReadOr(entry, USTAttr::Flag, 0);
    // The fallback -1 passes through DWORD as 0xFFFFFFFF and the cast turns it back into -1.
    record->whetherExist = static_cast<LONG>(ReadOr(entry, USTAttr::WhetherExist, kNoExistenceTest));
    record->inversion = ReadOr(entry, USTAttr::Inversion, 0);
    return true;
}

// The mask field a printer entry fills, or null for other kinds.
DWORD* PrinterField(SHORT kind, SUSTCondition* record)
{
    switch (kind) {
    case USTKind::PrinterType: return &record->printerType;
    case USTKind::PrinterCapsCommon: return &record->capsCommonMask;
    case USTKind::PrinterCapsInk1: return &record->capsInk1Mask;
    case USTKind::PrinterCapsInk2: return &record->capsInk2Mask;
    // BuildList passes over a node of such a kind without failing the list.
    default: return nullptr;
    }
}

bool BuildList(const CCoreBaseInfo& conditionNode, const CCoreBaseInfo* owner, USTConditionList* out)
{
    out->clear();
    bool lastNestedFailed = false;
    for (const auto& child : conditionNode.Children()) {
        const SHORT kind = child->Kind();
        SUSTCondition record;
        if (kind == USTKind::Element) {
            if (!ReadElementEntry(*child, owner, &record)) {
                out->clear();
                return false;
            }
            out->push_back(record);
        } else if (kind == USTKind::Condition || kind == USTKind::LogPrinterData) {
            // The nested call clears its output first, so it needs a list of its own; given out,
            // it would wipe the entries collected so far.
            USTConditionList inner;
            lastNestedFailed = !BuildList(*child, owner, &inner);
            if (kind == USTKind::LogPrinterData) {
                out->insert(out->end(), inner.begin(), inner.end());
                continue;
            }
            // Two Elements under a Condition become one record with two entries, while under
            // LogPrinterData they become two separate records. A group holds plain entries, so
            // just the base part of each inner record is copied.
            for (const SUSTCondition& entry : inner)
                record.entries.push_back(static_cast<const SUSTConditionEntry&>(entry));
            out->push_back(record);
        } else if (DWORD* field = PrinterField(kind, &record)) {
            LONG value = 0;
            if (!ReadInt(*child, USTAttr::Value, &value)) {
                out->clear();
                return false;
            }
            *field = static_cast<DWORD>(value);
            // The fid keeps its default 0, which marks the record as a test of the printer.
            record.inversion = ReadOr(*child, USTAttr::Inversion, 0);
            out->push_back(record);
        }
    }
    if (lastNestedFailed) {
        out->clear();
        return false;
    }
    return true;
}

} // namespace

CUSTInfoBase::~CUSTInfoBase() = default;

int CUSTInfoBase::SetNode(const UICore::CCoreBaseInfo& node)
{
    try {
        // The copy is finished before the old one is released, so the node passed in may belong to
        // the tree held now.
        auto copy = std::make_unique<UICore::CCoreBaseInfo>();
        copy->CopyFrom(node);
        node_ = std::move(copy);
    } catch (const std::bad_alloc&) {
        node_.reset();
    }
    // The result is 1 even when the copy failed; a null Node() tells the difference.
    return 1;
}

int CUSTInfoBase::GetAttribute(SHORT attributeId, DWORD* out) const
{
    LONG value = 0;
    if (!node_ || !out || !ReadInt(*node_, attributeId, &value))
        return 0;
    *out = static_cast<DWORD>(value);
    return 1;
}

int CUSTInfoBase::GetDialogID(WORD* out) const
{
    DWORD did = 0;
    const int found = out ? GetAttribute(USTAttr::Did, &did) : 0;
    // For example, a `did` of 66036 (0x101F4) is handed out as 500 (0x01F4).
    if (found)
        *out = static_cast<WORD>(did & 0xFFFF);
    return found;
}

int CUSTInfoBase::GetConditionList(SHORT kind, USTConditionList* out) const
{
    if (!node_ || !out)
        return 0;
    const CCoreBaseInfo* condition = node_->FirstChildOfKind(kind);
    return condition ? BuildConditionList(*condition, out) : 0;
}

int CUSTInfoBase::BuildConditionList(const UICore::CCoreBaseInfo& conditionNode, USTConditionList* out) const
{
    if (!out)
        return 0;
    return BuildList(conditionNode, node_.get(), out) ? 1 : 0;
}

} // namespace UIRes
