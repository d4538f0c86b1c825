/*
 * Decides whether style-template conditions hold, reading the live state through the data manager.
 * A list needs one group to hold, and a group with entries needs all of them. Each entry goes by
 * its function id to one of three tests: the printer summary for 0, a setting for an id in the
 * function ranges, an item's availability for the rest. Each test answers 1 or 0, and 0 also
 * covers a missing engine or summary.
 */
#include "datamgr/MessageConditions.h"

#include <algorithm>

#include "datamgr/MessageDataSource.h"
#include "settings/UICore.h"

namespace DataMgr {
namespace {

using UIRes::SUSTConditionEntry;

constexpr SHORT kFlagAttribute = 27;
constexpr DWORD kLastLowFunction = 500, kFirstHighFunction = 801, kLastHighFunction = 1199;

bool IsFunctionId(DWORD id)
{
    // Ids 501 to 800 and those above 1199 are no functions, so 650 goes to the item test.
    return (id >= 1 && id <= kLastLowFunction) || (id >= kFirstHighFunction && id <= kLastHighFunction);
}

int Answer(bool match, DWORD inversion) { return (inversion ? !match : match) ? 1 : 0; }

// A test of the printer: its type, else the first capability mask given.
int EvaluatePrinterTest(IMessageDataSource& dataManager, const SUSTConditionEntry& entry)
{
    // Without a summary the answer is 0 before inversion is applied, so an inverted entry does not
    // hold either.
    ILogPrinterSummary* summary = dataManager.GetLogPrinter();
    if (!summary)
        return 0;
    if (entry.printerType != 0)
        return Answer(summary->GetPrinterType() == entry.printerType, entry.inversion);
    DWORD mask = 0;
    DWORD value = 0;
    if (entry.capsCommonMask != 0) {
        mask = entry.capsCommonMask;
        value = summary->GetPrinterCapsCommon();
    } else if (entry.capsInk1Mask != 0) {
        mask = entry.capsInk1Mask;
        value = summary->GetLineCaps1();
    } else if (entry.capsInk2Mask != 0) {
        mask = entry.capsInk2Mask;
        value = summary->GetLineCaps2();
    } else {
        return 0; // a test of nothing never holds
    }
    // Every bit of the mask must be set: mask 0x6 against value 0x4 gives no match, so 0, or 1
    // when inverted.
    return Answer((value & mask) == mask, entry.inversion);
}

// A test of a UI sub-function item: whether the data manager offers it.
int EvaluateItemTest(IMessageDataSource& dataManager, const SUSTConditionEntry& entry)
{
    if (entry.whetherExist != 0 && entry.whetherExist != 1)
        return 0;
    const bool available = dataManager.IsItemAvailable(entry.fid) != FALSE;
    return (entry.whetherExist == 1) == available ? 1 : 0;
}

} // namespace

int GatherItemAccessors(DWORD functionId, UICore::AccessorList* out, DWORD listOption, DWORD includeAll,
                        UICore::CUICore* engine)
{
    if (!out || !engine)
        return 0;
    // Emptied before the query, so a refused list leaves the caller with no elements instead of
    // old ones.
    out->clear();
    UICore::AccessorList elements;
    if (engine->GetElementList(functionId, &elements, listOption) != S_OK)
        return 0;
    for (const auto& element : elements) {
        if (includeAll || engine->GetElementState(element, 0, nullptr) == UICore::NodeState::Selectable)
            out->push_back(element);
    }
    return 1;
}

int EvaluateFunctionCondition(IMessageDataSource* dataManager, const UIRes::SUSTConditionEntry& entry)
{
    UICore::CUICore* engine = dataManager ? dataManager->GetUICore() : nullptr;
    if (!engine)
        return 0;
    const DWORD current = dataManager->GetItemValue(entry.fid, 0);
    if (entry.whetherExist == UIRes::kNoExistenceTest) {
        if (entry.flag == 0)
            return Answer(current == entry.eid, entry.inversion);
        // An attribute that cannot be read counts as no flags, which makes an inverted entry hold.
        DWORD flags = 0;
        if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(entry.fid, current), kFlagAttribute, &flags) !=
            S_OK)
            flags = 0;
        // One common bit is enough here, unlike the printer masks: 0x6 against 0x4 matches.
        return Answer((flags & entry.flag) != 0, entry.inversion);
    }
    UICore::AccessorList offered;
    // The result is not checked because a refused list leaves nothing offered, which the tests
    // below handle as an empty list.
    GatherItemAccessors(entry.fid, &offered, 0, entry.flag & kConditionAllElements, engine);
    const auto hasEid = [&](const UICore::CNodeDataAccessor& a) { return a.id2 == entry.eid; };
    const bool found = std::any_of(offered.begin(), offered.end(), hasEid);
    // Inversion asks about the elements other than eid, not for the opposite answer. With 3 and 5
    // offered and eid 3, an existence test of 1 holds both plain and inverted; with 3 alone it
    // holds only plain.
    const bool other = std::any_of(offered.begin(), offered.end(), [&](const auto& a) { return !hasEid(a); });
    if (entry.whetherExist == 1)
        return (entry.inversion ? other : found) ? 1 : 0;
    if (entry.whetherExist == 0)
        return (entry.inversion ? !other : !found) ? 1 : 0;
    return 0;
}

int EvaluateConditionEntry(IMessageDataSource* dataManager, const UIRes::SUSTConditionEntry& entry)
{
    if (!dataManager || !dataManager->GetUICore())
        return 0;
    if (entry.fid == 0)
        return EvaluatePrinterTest(*dataManager, entry);
    if (IsFunctionId(entry.fid))
        return EvaluateFunctionCondition(dataManager, entry);
    return EvaluateItemTest(*dataManager, entry);
}

int EvaluateMessageConditions(IMessageDataSource* dataManager, const UIRes::USTConditionList& groups)
{
    for (const UIRes::SUSTCondition& group : groups) {
        // A group without entries is judged by its own fields; all_of over an empty range is true
        // and would make it hold regardless.
        if (group.entries.empty()) {
            if (EvaluateConditionEntry(dataManager, group))
                return 1;
            continue;
        }
        const bool all = std::all_of(group.entries.begin(), group.entries.end(), [&](const SUSTConditionEntry& e) {
            return EvaluateConditionEntry(dataManager, e) != 0;
        });
        if (all)
            return 1;
    }
    return 0;
}

} // namespace DataMgr
