/*
 * Copies the current values of a slot's stamp functions into a list element as Recommend entries,
 * then saves that element's function. StoreStampSettings chooses the function ids, blanks the
 * string the stamp type does not use while the engine records, and puts it back before saving.
 * PresetsUsingStamp searches the entries of the user presets for a stamp, and
 * UpdatePresetsUsingStamp runs the store over what it finds. Since the recording takes the
 * engine's current values, the slot must already hold the settings to be kept when a store is
 * called.
 */
#include "ui/dialogs/StampSettingsStore.h"

#include <string>

#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kUserMadeList = 1;
constexpr DWORD kFunctionColorMode = 6;
constexpr DWORD kMonochromeColorMode = 1;
constexpr DWORD kSaveUser = 0, kSaveWithAdministrator = 1;
constexpr DWORD kMergeEntries = 1;
constexpr DWORD kNameBuffer = 64;

// A failed read gives 0 too, so callers cannot tell it from an element id of 0.
DWORD CurrentEid(UICore::CUICore& engine, DWORD functionId)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(functionId, &eid, 0) < 0 ? 0 : eid;
}

DWORD CurrentStampType(UICore::CUICore& engine, const SStampFunctionIds& functions)
{
    // The type can be held as an integer or as a list choice; both forms give a number comparable
    // with StampType.
    if (engine.GetFunctionType(functions.type) != UICore::FunctionValueType::Integer)
        return CurrentEid(engine, functions.type);
    LONG value = 0;
    return engine.GetIntValue(functions.type, &value, nullptr, nullptr, 0) < 0 ? 0 : static_cast<DWORD>(value);
}

std::vector<DWORD> RecordedFunctions(UICore::CUICore& engine, const CNodeDataAccessor& element,
                                     const SStampFunctionIds& functions, const SStampRecordFlags& flags)
{
    // The choice is returned as it is, without the range and own-function checks below.
    if (flags.onlyChoice)
        return {functions.choice};
    // A stored stamp keeps no colour while the printer prints in one colour,
    // so that choosing it later does not take the colour away.
    const bool stamp = element.id1 == functions.choice;
    // A preset's id1 is the preset function, not the choice, so presets keep the colour even in
    // monochrome, as does a stamp saved for the first time.
    const bool dropColor = stamp && !flags.newStamp && engine.HasFunction(kFunctionColorMode) &&
                           CurrentEid(engine, kFunctionColorMode) == kMonochromeColorMode;
    std::vector<DWORD> all;
    engine.GetFunctionIdList(&all, 0, 0);
    std::vector<DWORD> recorded;
    for (DWORD fid : all) {
        // Leaving out the element's own function keeps a stamp from holding an entry for its own
        // choice. For a slot 0 stamp (function 40) the ids 41 to 72 remain; for a preset (function
        // 111) 40 stays in, and that entry is what PresetsUsingStamp looks for.
        if (fid < functions.first || fid > functions.last || fid == element.id1)
            continue;
        if (dropColor && fid == functions.color)
            continue;
        recorded.push_back(fid);
    }
    return recorded;
}

// Empties the string the stamp type does not use for as long as it lives and
// puts it back afterwards.
class CUnusedStringCleared {
public:
    CUnusedStringCleared(UICore::CUICore& engine, const SStampFunctionIds& functions) : engine_(engine)
    {
        // A picture stamp blanks the text, other types the path. In slot 1 the path is 0, so a
        // text stamp there has nothing to blank.
        fid_ = CurrentStampType(engine, functions) == StampType::Picture ? functions.text : functions.path;
        if (fid_ == 0 || !engine.HasFunction(fid_))
            return;
        DWORD size = 0;
        if (engine.GetStringValue(fid_, nullptr, 0, &size, 0) < 0 || size == 0)
            return;
        saved_.assign(size, u'\0');
        if (engine.GetStringValue(fid_, saved_.data(), size, nullptr, 0) < 0)
            return;
        // Cut at the first terminator, so the destructor's size() + 1 counts exactly one: "AB" has
        // length 2 and is written back with 3.
        saved_.resize(std::char_traits<char16_t>::length(saved_.c_str()));
        cleared_ = engine.SetStringValue(fid_, u"", 1, nullptr, 0) >= 0;
    }
    ~CUnusedStringCleared()
    {
        // Restores only after a successful clear; on the early returns above the string was never
        // touched.
        if (cleared_)
            engine_.SetStringValue(fid_, saved_.c_str(), static_cast<DWORD>(saved_.size() + 1), nullptr, 0);
    }
    // A copy would write the saved string back a second time.
    CUnusedStringCleared(const CUnusedStringCleared&) = delete;
    CUnusedStringCleared& operator=(const CUnusedStringCleared&) = delete;

private:
    UICore::CUICore& engine_;
    DWORD fid_ = 0;
    std::u16string saved_;
    bool cleared_ = false;
};

} // namespace

int StoreStampSettings(UICore::CUICore* engine, const CNodeDataAccessor& element, const SStampFunctionIds& functions,
                       const SStampRecordFlags& flags)
{
    if (!engine || element.kind != UICore::AccessorKind::Element)
        return 0;
    const std::vector<DWORD> recorded = RecordedFunctions(*engine, element, functions, flags);
    {
        // The inner scope ends before SaveUserData, so the string is back before the save, and
        // also when recording fails.
        const CUnusedStringCleared cleared(*engine, functions);
        if (engine->SetRecommendFromCurrent(element, recorded, kMergeEntries) != S_OK)
            return 0;
    }
    const bool withAdministrator = flags.adminData && engine->HasFunction(kFunctionMayAdminister) &&
                                   CurrentEid(*engine, kFunctionMayAdminister) != 0;
    // The id passed is the function, not the single element: 40 for a slot 0 stamp, 111 for a
    // preset.
    return engine->SaveUserData(element.id1, withAdministrator ? kSaveWithAdministrator : kSaveUser) == S_OK ? 1 : 0;
}

std::vector<DWORD> PresetsUsingStamp(UICore::CUICore* engine, DWORD stampId, const SStampFunctionIds& functions,
                                     bool* listRead)
{
    std::vector<DWORD> presets;
    UICore::AccessorList listed;
    const bool read = engine && engine->HasFunction(kFunctionPreset) &&
                      engine->GetElementList(kFunctionPreset, &listed, kUserMadeList) == S_OK;
    // Lets the caller tell an unreadable list from one in which no preset uses the stamp; both
    // return an empty vector.
    if (listRead)
        *listRead = read;
    if (!read)
        return presets;
    for (const CNodeDataAccessor& preset : listed) {
        UICore::AccessorList entries;
        // A preset whose entries cannot be read is passed over and does not fail the search.
        if (engine->GetRecommendEntryList(preset, &entries) != S_OK)
            continue;
        for (const CNodeDataAccessor& entry : entries) {
            if (entry.id1 == functions.choice && entry.id2 == stampId) {
                presets.push_back(preset.id2);
                // One match is enough, and stopping here keeps the preset from being listed twice.
                break;
            }
        }
    }
    return presets;
}

std::u16string StampElementName(UICore::CUICore* engine, IUIResource* resources, DWORD functionId, DWORD eid)
{
    WCHAR name[kNameBuffer] = {};
    // A failed read and an empty name both lead to the resource name; the result is empty when
    // that yields nothing either.
    if (engine &&
        engine->GetValueString(CNodeDataAccessor::Element(functionId, eid), UICore::NodeKind::Name, name,
                               kNameBuffer) == S_OK &&
        name[0] != u'\0')
        return name;
    std::u16string resourceName;
    if (resources)
        resources->GetElementName(functionId, eid, resourceName);
    return resourceName;
}

int UpdatePresetsUsingStamp(UICore::CUICore* engine, DWORD stampId, const SStampFunctionIds& functions)
{
    bool read = false;
    const std::vector<DWORD> presets = PresetsUsingStamp(engine, stampId, functions, &read);
    // stampId only selects the presets; what is recorded are the slot's current values. The result
    // of each store is ignored, so 1 does not mean that every preset was updated.
    for (DWORD preset : presets)
        StoreStampSettings(engine, CNodeDataAccessor::Element(kFunctionPreset, preset), functions, {});
    return read ? 1 : 0;
}

} // namespace UIProc
