/*
 * Keeps stamp records and the settings engine in step through a table that pairs record items with
 * engine functions in two slots. Attach stores the engine and the managers and fills the managers
 * from the settings. Later, OnFunctionChanged passes a changed setting to ProcessSlot, which
 * writes it to the manager and works out which other items must follow, in either direction; busy_
 * keeps those writes from starting another round. The bulk transfers walk the map that
 * BuildItemMap makes from the table, which needs an engine. In converter mode the map covers both
 * slots without managers, and callers move single items with records of their own.
 */
#include "datamgr/CoreStampCommon.h"

#include <vector>

#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "stamp/StampManager.h"

namespace ConvDev {
namespace {

using Stamp::CStampDataValue;

// Marks a slot that has no function for an item; BuildItemMap leaves such a pairing out.
constexpr DWORD kNone = 0;

// One item of the stamp record and the function of each slot bound to it.
// The row order is the order of every bulk transfer.
struct BindingRow {
    int item;
    DWORD slot0;
    DWORD slot1;
};

// Scale, for example, is function 47 in slot 0 and function 414 in slot 1. Ids need not follow the
// row order: Type is 439 in slot 1, between 412 and 413.
constexpr BindingRow kBindingRows[] = {
    {Stamp::Id, 40, 411},
    {Stamp::Text, 41, 412},
    {Stamp::ImagePath, 42, kNone},
    {Stamp::Type, 43, 439},
    {Stamp::Position, 44, 413},
    {Stamp::OffsetX, 45, kNone},
    {Stamp::OffsetY, 46, kNone},
    {Stamp::Scale, 47, 414},
    {Stamp::Density, 48, kNone},
    {Stamp::DensityAlias, kNone, 415},
    {Stamp::Angle, 49, 416},
    {Stamp::FaceName, 50, 417},
    {Stamp::Color, 51, 418},
    {Stamp::Bold, 52, 419},
    {Stamp::Italic, 53, 420},
    {Stamp::Underline, 54, 421},
    {Stamp::CircleFrame, 55, kNone},
    {Stamp::BoxFrame, 56, kNone},
    {Stamp::Number25, 57, 422},
    {Stamp::Number26, 58, 423},
    {Stamp::Number27, 59, 424},
    {Stamp::Number28, 60, 425},
    {Stamp::Number29, 61, 426},
    {Stamp::Number30, 62, 427},
    {Stamp::Number31, 63, 428},
    {Stamp::Number32, kNone, 429},
    {Stamp::BlockWord3, 64, 430},
    {Stamp::BlockWord4, 65, 431},
    {Stamp::SizeLevel, kNone, 432},
    {Stamp::Flag37, 66, 433},
    {Stamp::Level38, 67, 434},
    {Stamp::Flag39, 68, kNone},
    {Stamp::Flag40, kNone, 435},
    {Stamp::Flag41, kNone, 436},
    {Stamp::UsesIdentityFields, 69, 437},
    {Stamp::UsesCountField, 70, 438},
};

struct SlotRange {
    DWORD first;
    DWORD last;
    DWORD idFunction;
    DWORD colorFunction;
};

// The ranges are wider than the bindings: 71, 72 and 440 belong to a slot but have no row in the
// table, so a slot number does not prove that a function has an item.
constexpr SlotRange kSlotRanges[kStampSlots] = {{40, 72, 40, 51}, {411, 440, 411, 418}};

// Every item of a record, to tell whether a write changed it.
using RecordItems = std::vector<CStampDataValue>;

RecordItems ReadAllItems(const Stamp::IStampData& record)
{
    RecordItems items;
    items.reserve(Stamp::kStampItemCount);
    for (int item = 0; item < Stamp::kStampItemCount; ++item)
        items.push_back(record.GetItem(item));
    return items;
}

// The type is compared as well as the contents, so a number replaced by a text counts as a change
// even if block and text were to match.
bool SameValue(const CStampDataValue& a, const CStampDataValue& b)
{
    return a.type() == b.type() && a.GetBlock() == b.GetBlock() && a.GetText() == b.GetText();
}

bool RecordChanged(const RecordItems& before, const Stamp::IStampData& record)
{
    for (int item = 0; item < Stamp::kStampItemCount; ++item) {
        if (!SameValue(before[item], record.GetItem(item)))
            return true;
    }
    return false;
}

// Items whose change moves the stamp off its anchor.
bool MovesTheStamp(int item)
{
    return item == Stamp::Offset || item == Stamp::OffsetX || item == Stamp::OffsetY || item == Stamp::Scale ||
           item == Stamp::Angle;
}

// The Kind of a stamp whose id is a user stamp (|id| >= 10000).
constexpr LONG kUserStampKind = 3;
// Elements of function 6.
constexpr DWORD kMonochromeEid = 1;
constexpr DWORD kColourEid = 2;

// Clears the busy flag however the transfers end.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    // Clears the flag rather than restoring its earlier value, so two scopes on the same flag must
    // not be nested.
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

} // namespace

CCoreStampCommon::CCoreStampCommon(DWORD converterMode) : converterMode_(converterMode) { ClearItemMap(); }

CCoreStampCommon::~CCoreStampCommon() = default;

// Function 413 gives slot 1 and function 100 gives -1, which ManagerOfSlot accepts and turns into
// a null manager.
int CCoreStampCommon::GetStampSlotOfFunction(DWORD functionId)
{
    for (int slot = 0; slot < kStampSlots; ++slot) {
        if (functionId >= kSlotRanges[slot].first && functionId <= kSlotRanges[slot].last)
            return slot;
    }
    return -1;
}

void CCoreStampCommon::ClearItemMap()
{
    functions_.fill(0);
    items_.fill(-1);
    bindingCount_ = 0;
}

void CCoreStampCommon::AddBinding(DWORD functionId, int item)
{
    functions_[bindingCount_] = functionId;
    items_[bindingCount_] = item;
    ++bindingCount_;
}

Stamp::CStampManager* CCoreStampCommon::ManagerOfSlot(int slot) const
{
    return slot >= 0 && slot < kStampSlots ? managers_[slot] : nullptr;
}

bool CCoreStampCommon::HasTypedFunction(DWORD functionId, DWORD valueType) const
{
    return engine_ && engine_->HasFunction(functionId) == 1 && engine_->GetFunctionType(functionId) == valueType;
}

// The map is built once and then kept. Without an engine it returns 0 and leaves tableBuilt_
// unset, so a call after Attach tries again. A slot's functions enter the map only if the slot has
// a manager or the binding is in converter mode, and only if the engine has the function.
int CCoreStampCommon::BuildItemMap()
{
    if (tableBuilt_)
        return 1;
    ClearItemMap();
    if (!engine_)
        return 0;
    const bool slot0 = managers_[0] || converterMode_;
    const bool slot1 = managers_[1] || converterMode_;
    for (const BindingRow& row : kBindingRows) {
        if (slot0 && row.slot0 != kNone && engine_->HasFunction(row.slot0) == 1)
            AddBinding(row.slot0, row.item);
        if (slot1 && row.slot1 != kNone && engine_->HasFunction(row.slot1) == 1)
            AddBinding(row.slot1, row.item);
    }
    tableBuilt_ = true;
    return 1;
}

// Returns -1 both when the function has no item and when no map could be built, so callers that
// must tell the two apart call BuildItemMap first.
int CCoreStampCommon::GetItemOfFunction(DWORD functionId)
{
    if (!BuildItemMap())
        return -1;
    for (std::size_t i = 0; i < bindingCount_; ++i) {
        if (functions_[i] == functionId)
            return items_[i];
    }
    return -1;
}

// A null engine keeps the engine and managers of the previous call and just refreshes the managers
// from the settings. The results of those pulls are ignored, so 1 does not mean that the settings
// arrived in the records.
int CCoreStampCommon::Attach(UICore::CUICore* engine, Stamp::CStampManager* slot0, Stamp::CStampManager* slot1)
{
    try {
        if (engine) {
            engine_ = engine;
            managers_ = {slot0, slot1};
        }
        // Registration depends on a manager being present; a binding without managers, as the
        // converter uses it, does not become the engine's stamp object.
        if (engine_ && (managers_[0] || managers_[1]))
            engine_->SetCoreStamp(this);
        for (int slot = 0; slot < kStampSlots; ++slot) {
            if (managers_[slot])
                PullSettingsToStamp(managers_[slot], 0, slot, nullptr);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Returns 1 when the change does not concern the stamps and 0 when a slot fails, in which case the
// remaining slots are not processed.
int CCoreStampCommon::OnFunctionChanged(const Stamp::CStampDataValue& value, DWORD functionId, DWORD indirect)
{
    try {
        if (!BuildItemMap())
            return 0;
        if (busy_)
            return 1; // the binding's own write
        const int item = GetItemOfFunction(functionId);
        if (functionId == kLanguageFunction)
            return RefreshLanguage();
        // The colour mode has no stamp item but can still change a stamp's colour, so it goes on
        // although item is -1.
        if (item < 0 && functionId != kColorModeFunction)
            return 1;
        // A bound function touches its own slot: 412 reaches slot 1 alone. The colour mode leaves
        // boundSlot at -1 and so reaches both slots that have a manager.
        const int boundSlot = item >= 0 ? GetStampSlotOfFunction(functionId) : -1;
        int result = 1;
        for (int slot = 0; slot < kStampSlots; ++slot) {
            Stamp::CStampManager* manager = managers_[slot];
            if ((boundSlot >= 0 && boundSlot != slot) || !manager || converterMode_)
                continue;
            result = ProcessSlot(value, functionId, item, indirect, slot, *manager);
            if (!result)
                return 0;
        }
        return result;
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::RefreshLanguage()
{
    if (converterMode_)
        return 1;
    // An empty filter is not the same as a null one: it shuts out every bound item, so the pull
    // writes nothing but the language id. A null filter would copy all the slot's settings over
    // the record.
    const ItemFilter none;
    for (int slot = 0; slot < kStampSlots; ++slot) {
        if (managers_[slot]) {
            PullSettingsToStamp(managers_[slot], 0, slot, &none);
            break;
        }
    }
    return 1;
}

// One slot's part of a change: the write, the edited id, the colour mode and
// the items that follow the changed one, both ways.
int CCoreStampCommon::ProcessSlot(const Stamp::CStampDataValue& value, DWORD functionId, int item, DWORD indirect,
                                  int slot, Stamp::CStampManager& manager)
{
    ItemFilter push;
    ItemFilter pull;
    // These starting values serve a change of the colour mode, where item is negative:
    // SyncColorWithColorMode then acts as if the colour had been changed indirectly and may fetch
    // the recommended one.
    int syncItem = Stamp::Color;
    DWORD syncFlag = 1;
    if (item >= 0) {
        // The snapshot must be taken before the write, as it is what RecordChanged compares with.
        // An indirect change is not treated as an edit, so it skips the copy, and the test of
        // indirect below keeps the empty list from being indexed.
        const RecordItems before = indirect ? RecordItems() : ReadAllItems(manager);
        if (!PutValueToStamp(value, functionId, &manager))
            return 0;
        const bool style23 = manager.IsTextStyle2Or3();
        // Writing a value the record already holds is no edit, and neither is a change while the
        // stamp id is 0 both before and after.
        if (!indirect && RecordChanged(before, manager) &&
            (before[Stamp::Id].GetInt() != 0 || manager.GetInt(Stamp::Id) != 0)) {
            int switched = 0;
            if (!MarkStampEdited(&switched, item, slot, &manager))
                return 0;
            if (switched)
                push.insert(Stamp::Id);
        }
        if (item == Stamp::Text)
            push.insert({Stamp::UsesCountField, Stamp::UsesIdentityFields});
        // A new type brings other content into use, so the text and image items are read again
        // from the settings instead of being pushed over them.
        if (item == Stamp::Type)
            pull.insert({Stamp::TextResourceId, Stamp::Text, Stamp::ImagePath});
        if (item == Stamp::Position && !style23)
            push.insert({Stamp::OffsetX, Stamp::OffsetY});
        // Offsets and position depend on each other: function 44 pushes both offsets back, while
        // function 49 (the angle) pushes Position back to function 44. With text style 2 or 3
        // neither happens.
        if (MovesTheStamp(item) && !style23)
            push.insert(Stamp::Position);
        syncItem = item;
        syncFlag = indirect;
    }
    int colorChanged = 0;
    if (!SyncColorWithColorMode(&colorChanged, syncItem, slot, &manager, syncFlag))
        return 0;
    if (colorChanged)
        push.insert(Stamp::Color);

    // From here on the engine is written. A change notice that comes back to OnFunctionChanged
    // returns at once while this scope lives.
    BusyScope busy(busy_);
    int result = 1;
    // The pull goes first so that items pushed afterwards come from a record that already has the
    // settings' values. If it fails, nothing is pushed.
    if (!pull.empty())
        result = PullSettingsToStamp(&manager, 0, slot, &pull);
    if (result && !push.empty())
        result = PushStampToSettings(&manager, slot, &push);
    return result;
}

// Turns the stamp into the edited one by setting its id in the record; switched tells the caller
// to push that id to the settings. Returning 1 with switched at 0 means that no switch was needed.
int CCoreStampCommon::MarkStampEdited(int* switched, int changedItem, int slot, Stamp::CStampManager* manager)
{
    *switched = 0;
    if (!engine_ || !manager || slot < 0 || slot >= kStampSlots)
        return 0;
    const DWORD idFunction = kSlotRanges[slot].idFunction;
    if (GetItemOfFunction(idFunction) != Stamp::Id)
        return 0;
    // Choosing another stamp id is a selection, not an edit; switching here would overwrite the
    // choice just made.
    if (changedItem == Stamp::Id)
        return 1;
    // The engine is asked once per slot and the answer is kept: 0 is not asked yet, 1 not offered,
    // 2 offered.
    if (editedIdOffered_[slot] == 0) {
        const LONG state = engine_->GetElementState(UICore::CNodeDataAccessor::Element(idFunction, kEditedStampEid), 0,
                                                    nullptr);
        const bool offered = state != UICore::NodeState::NotFound && state != UICore::NodeState::Hidden;
        editedIdOffered_[slot] = offered ? 2 : 1;
    }
    if (editedIdOffered_[slot] != 2)
        return 1;
    // A user stamp keeps its own id when it is edited.
    if (manager->GetInt(Stamp::Kind) == kUserStampKind)
        return 1;
    *switched = manager->SetItem(CStampDataValue::FromInt(static_cast<LONG>(kEditedStampEid)), Stamp::Id);
    // If the record refuses the id, the result is 0 and the whole change fails in ProcessSlot.
    return *switched;
}

// Acts on user stamps in two cases: a stamp chosen directly in monochrome mode gets colour 0, and
// an indirect colour change in colour mode gets the colour recommended for the current stamp.
// Other combinations return 1 with changed at 0.
int CCoreStampCommon::SyncColorWithColorMode(int* changed, int item, int slot, Stamp::CStampManager* manager,
                                             DWORD flag)
{
    *changed = 0;
    if (!engine_ || !manager || slot < 0 || slot >= kStampSlots)
        return 0;
    const SlotRange& range = kSlotRanges[slot];
    if (GetItemOfFunction(range.idFunction) != Stamp::Id)
        return 0;
    // A model may leave out a slot's colour function: there is nothing to
    // keep in step then, and failing would fail every change of the slot.
    if (GetItemOfFunction(range.colorFunction) != Stamp::Color)
        return 1;
    if (manager->GetInt(Stamp::Kind) != kUserStampKind)
        return 1;
    DWORD colorMode = 0;
    if (!ReadCurrentEid(kColorModeFunction, &colorMode))
        return 0;
    // Example: function 40 changes with flag 0 while function 6 is at element 1. Color becomes 0
    // in the record, and ProcessSlot then pushes it to function 51.
    if (item == Stamp::Id && flag == 0 && colorMode == kMonochromeEid) {
        manager->SetItem(CStampDataValue::FromInt(0), Stamp::Color);
        *changed = 1;
        return 1;
    }
    if (item != Stamp::Color || flag != 1 || colorMode != kColourEid)
        return 1;
    DWORD stampEid = 0;
    if (!ReadCurrentEid(range.idFunction, &stampEid))
        return 0;
    DWORD colorEid = 0;
    // Having no recommendation is no error; the stamp keeps the colour it has.
    if (engine_->GetRecommendedElementId(UICore::CNodeDataAccessor::Element(range.idFunction, stampEid),
                                         range.colorFunction, &colorEid) != S_OK)
        return 1;
    *changed = PutValueToStamp(CStampDataValue::FromInt(static_cast<LONG>(colorEid)), range.colorFunction, manager);
    return *changed;
}

int CCoreStampCommon::ReadCurrentEid(DWORD functionId, DWORD* eid) const
{
    return engine_ && engine_->GetCurrentElementId(functionId, eid, 0) == S_OK;
}

// A null record stands for the manager of the function's slot. A binding without managers has none
// to fall back on, so its callers must pass the record.
int CCoreStampCommon::PutValueToSettings(const Stamp::CStampDataValue& value, DWORD functionId,
                                         Stamp::IStampData* record, DWORD reset)
{
    try {
        if (!record)
            record = ManagerOfSlot(GetStampSlotOfFunction(functionId));
        if (!record)
            return 0;
        return WriteSetting(value, functionId, record, reset);
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::PutValueToStamp(const Stamp::CStampDataValue& value, DWORD functionId, Stamp::IStampData* record)
{
    try {
        if (!record)
            return 0;
        // One setting may turn into several record items. They are collected first, so a failed
        // conversion returns before this loop has set any of them.
        PendingItems pending;
        if (!ConvertSettingToItems(pending, value, functionId, record))
            return 0;
        for (const auto& [item, itemValue] : pending)
            record->SetItem(itemValue, item); // a refused item does not fail the rest
        return 1;
    } catch (...) {
        return 0;
    }
}

// Visits the slot's bindings in table order; a null filter lets all items through. The first step
// that returns 0 ends the walk, and what earlier steps wrote stays written.
int CCoreStampCommon::ForEachBinding(int slot, Stamp::IStampData* record, const ItemFilter* filter,
                                     const std::function<int(DWORD, int)>& step)
{
    for (std::size_t i = 0; i < bindingCount_; ++i) {
        const DWORD functionId = functions_[i];
        const int item = items_[i];
        if (GetStampSlotOfFunction(functionId) != slot)
            continue;
        int skip = 0;
        if (!IsFunctionSkipped(&skip, functionId, record, 0))
            return 0;
        if (skip || (filter && filter->count(item) == 0))
            continue;
        if (!step(functionId, item))
            return 0;
    }
    return 1;
}

int CCoreStampCommon::PushStampToSettings(Stamp::IStampData* record, int slot, const ItemFilter* filter)
{
    try {
        if (!record || !BuildItemMap() || !BeginUpdate(0))
            return 0;
        const auto push = [&](DWORD functionId, int item) {
            CStampDataValue value = record->GetItem(item);
            DWORD colorEid = 0;
            // The record holds a colour value where the function may be a list of elements, so the
            // matching element id is sent instead. If no element matches, the colour value goes on
            // unchanged.
            if (value.type() == CStampDataValue::Color &&
                FindColorElement(&colorEid, functionId, static_cast<DWORD>(value.GetInt())))
                value = CStampDataValue::FromInt(static_cast<LONG>(colorEid));
            return PutValueToSettings(value, functionId, record, 0);
        };
        // EndUpdate runs only after a complete walk; a failed step leaves it out.
        return ForEachBinding(slot, record, filter, push) && EndUpdate(0);
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::PullSettingsToStamp(Stamp::IStampData* record, DWORD useDefaults, int slot,
                                          const ItemFilter* filter)
{
    try {
        if (!record || !engine_ || !BuildItemMap() || !BeginUpdate(0))
            return 0;
        const auto pull = [&](DWORD functionId, int) {
            return PutValueToStamp(ReadSetting(functionId, useDefaults), functionId, record);
        };
        if (!ForEachBinding(slot, record, filter, pull) || !EndUpdate(0))
            return 0;
        // The language comes from outside the binding walk, so it is written whatever the slot or
        // filter; RefreshLanguage relies on this. If the read fails, 0 is stored rather than
        // keeping an old language.
        if (HasTypedFunction(kLanguageFunction, UICore::FunctionValueType::Integer)) {
            LONG language = 0;
            if (engine_->GetIntValue(kLanguageFunction, &language, nullptr, nullptr, 0) != S_OK)
                language = 0;
            record->SetItem(CStampDataValue::FromInt(language), Stamp::LanguageId);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::PushItemToSettings(Stamp::IStampData* record, DWORD functionId, DWORD reset)
{
    try {
        const int item = GetItemOfFunction(functionId);
        // A negative item covers both an unbound function and a missing engine, since no map can
        // be built without one.
        if (!record || item < 0)
            return 0;
        return PutValueToSettings(record->GetItem(item), functionId, record, reset);
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::PullSettingToStamp(Stamp::IStampData* record, DWORD functionId, DWORD useDefaults)
{
    try {
        if (!record)
            return 0;
        const CStampDataValue value = ReadSetting(functionId, useDefaults);
        // A setting that yields no value is reported as 0 here, and the record is left as it was.
        if (value.isNone())
            return 0;
        return PutValueToStamp(value, functionId, record);
    } catch (...) {
        return 0;
    }
}

int CCoreStampCommon::ConfirmConversion(DWORD, int, PendingItems&, const Stamp::CStampDataValue&) { return 1; }

// A result of 0 would stop a bulk transfer before its first item.
int CCoreStampCommon::BeginUpdate(DWORD) { return 1; }

int CCoreStampCommon::IsFunctionSkipped(int* skip, DWORD, Stamp::IStampData*, DWORD)
{
    *skip = 0;
    // The result and the flag are separate: returning 0 would abort the whole walk, while a
    // nonzero skip passes over one function.
    return 1;
}

int CCoreStampCommon::EndUpdate(DWORD) { return 1; }

} // namespace ConvDev
