/*
 * Moves function values between settings models, a delta file and the handle's document, and
 * applies new defaults to the handle's model. Walks over whole models or files go through
 * TransferDefault, which picks the transfer by value type; each transfer checks its two ends,
 * reads from the source and writes to the target. SetDefault changes the model under a snapshot
 * and then writes the whole model to the document. The record of changed functions links these
 * steps: it decides whether a list default that equals the model's own is still written.
 */
#include "api/cfgx/ConfigModelDefaults.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigHandleContext.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "settings/DeltaCfgXDataHandler.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

using UICore::CNodeDataAccessor;
using UICore::CUICore;

// The section of a delta file that holds function defaults, used both to list its functions and to
// look up a list function's element.
constexpr WCHAR kDefaultSection[] = u"FD";
constexpr WCHAR kIntegerFormat[] = u"%d";
// SetDefault saves and deletes the snapshot under this key and ApplyNewDefault restores it, so all
// three must use the same one.
constexpr DWORD kSnapshotKey = 9999;
// Every function of the model, by id (the priority list names only some).
constexpr DWORD kEveryFunction = 0;
// A new default of this function puts these back to their model defaults.
constexpr DWORD kFunctionResettingDuplex = 194;
constexpr DWORD kFunctionsResetWithIt[] = {26, 117};

// Exactly one source and one target.
bool ValidEnds(const TransferEnds& ends)
{
    const bool oneSource = (ends.sourceModel != nullptr) != (ends.sourceDelta != nullptr);
    const bool oneTarget = (ends.targetModel != nullptr) != ends.toDocument;
    return oneSource && oneTarget;
}

LONG Result(bool done) { return done ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED; }

// The capacity of a string function's text in a model; 0 when unknown.
DWORD StringCapacity(CUICore* model, DWORD functionId)
{
    // Asks with a null buffer, so only the capacity comes back. A null model answers 0, which lets
    // the string transfer call this for a delta source too.
    DWORD capacity = 0;
    if (model == nullptr || model->GetStringValue(functionId, nullptr, 0, &capacity, 0) != S_OK)
        return 0;
    return capacity;
}

// The resource id that stands for the text of a string function; 0 for none.
LONG TextResourceId(CUICore* model, DWORD functionId)
{
    LONG id = 0;
    if (model == nullptr ||
        model->GetAttribute(CNodeDataAccessor::Element(functionId, 0), VocabularyId::DataRscId, &id) != S_OK)
        return 0;
    return id;
}

// How the integer and double values move between files, models and texts.
struct IntegerValues {
    using Type = LONG;
    // Tells the document how to understand the value text that Text produces.
    static constexpr DWORD kValueType = FunctionValueType::Integer;
    static bool Read(UICore::CDeltaCfgXDataHandler& delta, DWORD functionId, Type* value)
    {
        DWORD eid = 0;
        return delta.GetFunctionDefaultInt(functionId, &eid, value) != 0;
    }
    static bool Read(CUICore& model, DWORD functionId, Type* value)
    {
        return model.GetIntValue(functionId, value, nullptr, nullptr, 0) == S_OK;
    }
    static bool Write(CUICore& model, DWORD functionId, Type value)
    {
        return model.SetIntValue(functionId, value, nullptr, 0) == S_OK;
    }
    static std::u16string Text(Type value) { return zq::FormatWide(kIntegerFormat, static_cast<int>(value)); }
};

struct DoubleValues {
    using Type = double;
    static constexpr DWORD kValueType = FunctionValueType::Double;
    static bool Read(UICore::CDeltaCfgXDataHandler& delta, DWORD functionId, Type* value)
    {
        DWORD eid = 0;
        return delta.GetFunctionDefaultDouble(functionId, &eid, value) != 0;
    }
    static bool Read(CUICore& model, DWORD functionId, Type* value)
    {
        return model.GetDoubleValue(functionId, value, nullptr, nullptr, 0) == S_OK;
    }
    static bool Write(CUICore& model, DWORD functionId, Type value)
    {
        return model.SetDoubleValue(functionId, value, nullptr, 0) == S_OK;
    }
    static std::u16string Text(Type value) { return zq::RealTextWide(value); }
};

// The document always gets the value text of a number.
template <typename Values>
LONG TransferNumber(CCfgXUstXDataHandler* documents, DWORD functionId, const TransferEnds& ends)
{
    // Has to run before the ends are used: after it, a missing delta means the source model is
    // set, and a missing target model means the document is meant and present.
    if (!ValidEnds(ends) || (ends.toDocument && documents == nullptr))
        return ZQ_CFGX_ERR_FAILED;
    typename Values::Type value{};
    const bool read = ends.sourceDelta != nullptr ? Values::Read(*ends.sourceDelta, functionId, &value)
                                                  : Values::Read(*ends.sourceModel, functionId, &value);
    if (!read)
        return ZQ_CFGX_ERR_FAILED;
    // A model takes the number itself; only the document needs it as text. Unlike list defaults,
    // numbers are written without a comparison with the model default and leave the changed record
    // alone.
    if (ends.targetModel != nullptr)
        return Result(Values::Write(*ends.targetModel, functionId, value));
    const std::u16string text = Values::Text(value);
    return Result(documents->SetValueText(static_cast<LONG>(functionId), text.c_str(), Values::kValueType));
}

} // namespace

bool CConfigModelDefaults::IsChanged(DWORD functionId) const { return allChanged_ || changed_.count(functionId) != 0; }

void CConfigModelDefaults::MarkChanged(DWORD functionId) { changed_[functionId] = 1; }

void CConfigModelDefaults::ClearChanged()
{
    // Both parts must go, because IsChanged answers true as long as either of them says so.
    changed_.clear();
    allChanged_ = false;
}

// Moves the element id of a list function. The document accepts only a model as source, since the
// decision whether to write needs that model's default; a delta file can feed only a model.
LONG CConfigModelDefaults::TransferListDefault(DWORD functionId, const TransferEnds& ends)
{
    CCfgXUstXDataHandler* documents = handle_.GetDataHandler();
    if (!ValidEnds(ends) || (ends.toDocument && (ends.sourceModel == nullptr || documents == nullptr)))
        return ZQ_CFGX_ERR_FAILED;
    DWORD eid = 0;
    if (ends.sourceDelta != nullptr) {
        if (!ends.sourceDelta->HasFunctionElements(kDefaultSection, functionId, &eid))
            return ZQ_CFGX_ERR_FAILED;
        // An element that comes from a file counts as changed even before the target takes it, so
        // a later write to the document does not skip it for being equal to the model default.
        MarkChanged(functionId);
    } else if (ends.sourceModel->GetCurrentElementId(functionId, &eid, 0) != S_OK) {
        return ZQ_CFGX_ERR_FAILED;
    }
    if (ends.targetModel != nullptr) {
        UICore::MessageList messages;
        // The 1 is the same argument that ApplyNewDefault fills with applyRules, so a transferred
        // element goes through the rules as a strict one does.
        return Result(ends.targetModel->SetCurrentElement(functionId, eid, &messages, 0, 0, 0, 1, nullptr, 0, 0) ==
                      S_OK);
    }
    DWORD modelDefault = 0;
    // An untouched function that stands on its model default needs no entry. With current element
    // 3 and default 3 nothing is written, but if the function is marked changed the 3 is written,
    // because the document may still hold an earlier choice. If the default cannot be read, the
    // element is written as well.
    if (!IsChanged(functionId) && ends.sourceModel->GetCurrentElementId(functionId, &modelDefault, 1) == S_OK &&
        modelDefault == eid)
        return ZQ_CFGX_OK;
    if (!documents->SetDefaultElement(static_cast<LONG>(functionId), static_cast<LONG>(eid)))
        return ZQ_CFGX_ERR_FAILED;
    // Once written, the function stays marked, so a later return to the model default also reaches
    // the document.
    MarkChanged(functionId);
    return ZQ_CFGX_OK;
}

LONG CConfigModelDefaults::TransferIntegerDefault(DWORD functionId, const TransferEnds& ends)
{
    return TransferNumber<IntegerValues>(handle_.GetDataHandler(), functionId, ends);
}

LONG CConfigModelDefaults::TransferDoubleDefault(DWORD functionId, const TransferEnds& ends)
{
    return TransferNumber<DoubleValues>(handle_.GetDataHandler(), functionId, ends);
}

// Moves either a resource id or a text, never both. The id is looked up only in a source model; a
// delta source has none, so it always goes on to the text.
LONG CConfigModelDefaults::TransferStringDefault(DWORD functionId, const TransferEnds& ends)
{
    CCfgXUstXDataHandler* documents = handle_.GetDataHandler();
    if (!ValidEnds(ends) || (ends.toDocument && documents == nullptr))
        return ZQ_CFGX_ERR_FAILED;
    const LONG fid = static_cast<LONG>(functionId);
    // A resource id stands for the text: it moves instead of a text.
    if (const LONG resourceId = TextResourceId(ends.sourceModel, functionId); resourceId != 0) {
        if (ends.targetModel != nullptr)
            return Result(ends.targetModel->SetAttribute(CNodeDataAccessor::Element(functionId, 0),
                                                         VocabularyId::DataRscId, resourceId) == S_OK);
        // The value text is emptied first, so that no old text remains beside the id. The
        // attribute is set only if that worked.
        return Result(documents->SetValueText(fid, u"", FunctionValueType::String) &&
                      documents->SetSettingAttribute(fid, 0, VocabularyId::DataRscId, resourceId, false,
                                                     FunctionValueType::List));
    }
    const DWORD source = StringCapacity(ends.sourceModel, functionId);
    DWORD capacity = source;
    // The text must fit both ends: capacities 64 and 32 give 32. A delta source reports no
    // capacity, so the target's counts alone. From a delta to the document neither is known, and
    // the 0 ends in a failure below.
    if (ends.targetModel != nullptr) {
        const DWORD target = StringCapacity(ends.targetModel, functionId);
        capacity = source == 0 ? target : std::min(source, target);
    }
    if (capacity == 0)
        return ZQ_CFGX_ERR_FAILED;
    auto text = std::make_unique<WCHAR[]>(capacity);
    DWORD size = capacity;
    DWORD eid = 0;
    const bool read = ends.sourceDelta != nullptr
                          ? ends.sourceDelta->GetFunctionDefaultString(functionId, &eid, text.get(), &size) != 0
                          : ends.sourceModel->GetStringValue(functionId, text.get(), capacity, nullptr, 0) == S_OK;
    if (!read)
        return ZQ_CFGX_ERR_FAILED;
    // Forces an end within the buffer, so that the length count and the document call below cannot
    // run past it, whatever the read left in the last place.
    text[capacity - 1] = u'\0';
    if (ends.targetModel != nullptr) {
        const DWORD length = static_cast<DWORD>(zq::WideLength(text.get()));
        return Result(ends.targetModel->SetStringValue(functionId, text.get(), length + 1, nullptr, 0) == S_OK);
    }
    // A resource id left in the document would still stand for the text, so it has to go before
    // the new text is set.
    return Result(documents->RemoveDataRscId(fid) &&
                  documents->SetValueText(fid, text.get(), FunctionValueType::String));
}

LONG CConfigModelDefaults::TransferDefault(DWORD functionId, CUICore& typeModel, const TransferEnds& ends)
{
    // The type comes from the model that is being walked or, for a delta file, from the handle's
    // own model. A function of another type is skipped as a success.
    switch (typeModel.GetFunctionType(functionId)) {
    case FunctionValueType::List: return TransferListDefault(functionId, ends);
    case FunctionValueType::Integer: return TransferIntegerDefault(functionId, ends);
    case FunctionValueType::Double: return TransferDoubleDefault(functionId, ends);
    case FunctionValueType::String: return TransferStringDefault(functionId, ends);
    default: return ZQ_CFGX_OK;
    }
}

LONG CConfigModelDefaults::ReadyModel(CUICore** model)
{
    // A missing document or data manager means the handle is not ready; a data manager that has no
    // model yet is a failure instead.
    if (handle_.GetDataHandler() == nullptr || !handle_.HasDataManager())
        return ZQ_CFGX_ERR_NOT_READY;
    *model = handle_.GetSettingsModel();
    return *model != nullptr ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// The result tells only whether the functions could be listed. The codes of single transfers are
// dropped, so OK does not mean that every value arrived.
LONG CConfigModelDefaults::TransferAll(CUICore& walked, const TransferEnds& ends)
{
    std::vector<DWORD> functionIds;
    if (walked.GetFunctionIdList(&functionIds, kEveryFunction, 0) != S_OK)
        return ZQ_CFGX_ERR_FAILED;
    // A single function that cannot move does not stop the others.
    for (DWORD functionId : functionIds)
        TransferDefault(functionId, walked, ends);
    return ZQ_CFGX_OK;
}

LONG CConfigModelDefaults::WriteModelToDocument(CUICore* model)
{
    CUICore* own = nullptr;
    if (LONG ready = ReadyModel(&own); ready != ZQ_CFGX_OK)
        return ready;
    // The handle must be ready in both cases. The model that is walked is also the source, so a
    // given model decides which functions are carried over and as which types.
    if (model == nullptr)
        return TransferAll(*own, TransferEnds{own, nullptr, nullptr, true});
    return TransferAll(*model, TransferEnds{model, nullptr, own, false});
}

LONG CConfigModelDefaults::CopyModelTo(CUICore& model)
{
    CUICore* own = nullptr;
    if (LONG ready = ReadyModel(&own); ready != ZQ_CFGX_OK)
        return ready;
    return TransferAll(*own, TransferEnds{own, nullptr, &model, false});
}

LONG CConfigModelDefaults::ApplyDeltaDefaults(UICore::CDeltaCfgXDataHandler& delta)
{
    CUICore* own = nullptr;
    if (LONG ready = ReadyModel(&own); ready != ZQ_CFGX_OK)
        return ready;
    std::vector<DWORD> functionIds;
    // A file whose default section yields no list has nothing to apply, which counts as success.
    if (!delta.GetFunctionIdList(kDefaultSection, &functionIds))
        return ZQ_CFGX_OK;
    for (DWORD functionId : functionIds)
        TransferDefault(functionId, *own, TransferEnds{nullptr, &delta, own, false});
    return ZQ_CFGX_OK;
}

LONG CConfigModelDefaults::ResetModel()
{
    // Does not go through ReadyModel, so the reset needs only the model and works without a
    // document. The changed record is not cleared here.
    CUICore* own = handle_.GetSettingsModel();
    std::vector<DWORD> functionIds;
    if (own == nullptr || own->GetFunctionIdList(&functionIds, kEveryFunction, 0) != S_OK)
        return ZQ_CFGX_ERR_FAILED;
    for (DWORD functionId : functionIds)
        own->ResetFunction(functionId);
    return ZQ_CFGX_OK;
}

// Relies on SetDefault having checked the type and saved the snapshot, as a failure here rolls the
// model back to it.
LONG CConfigModelDefaults::ApplyNewDefault(CUICore& model, LONG functionId, INT_PTR value, DWORD type, LONG textLength,
                                           LONG strict, LONG engineOption)
{
    const DWORD fid = static_cast<DWORD>(functionId);
    UICore::MessageList messages;
    HRESULT result = E_FAIL;
    if (type == FunctionValueType::List) {
        // Strict: the element must pass the prohibitions and the others give
        // way; otherwise it is taken as given.
        const DWORD applyRules = strict != 0 ? 1 : 0;
        result = model.SetCurrentElement(fid, static_cast<DWORD>(value), &messages, 0, static_cast<DWORD>(engineOption),
                                         0, applyRules, nullptr, 0, 0);
    } else if (type == FunctionValueType::Integer) {
        result = model.SetIntValue(fid, static_cast<LONG>(value), &messages, 0);
    } else {
        const auto* given = reinterpret_cast<const WCHAR*>(value);
        // The value is a pointer here, and the caller's text need not be terminated. The copy ends
        // at the first null or at textLength: a length of 5 over "abc" and a null gives 3
        // characters, and 4 are passed on with the terminator.
        const std::u16string text(given, zq::WideLengthBounded(given, static_cast<std::size_t>(textLength)));
        result = model.SetStringValue(fid, text.c_str(), static_cast<DWORD>(text.size() + 1), &messages, 0);
    }
    // Runs whatever the result was. After a failure the restore below also takes these resets
    // back, so it must stay behind this block.
    if (fid == kFunctionResettingDuplex) {
        for (DWORD reset : kFunctionsResetWithIt)
            model.ResetFunction(reset);
    }
    if (result == S_OK)
        return ZQ_CFGX_OK;
    model.RestoreSnapshot(kSnapshotKey);
    // The strict flag alone chooses the code, so a failed integer or text also answers as refused
    // when strict is set.
    return strict != 0 ? ZQ_CFGX_ERR_REFUSED : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigModelDefaults::SetDefault(LONG functionId, INT_PTR value, LONG valueType, LONG textLength, LONG strict,
                                      LONG engineOption)
{
    CUICore* model = nullptr;
    if (LONG ready = ReadyModel(&model); ready != ZQ_CFGX_OK)
        return ready;
    const DWORD fid = static_cast<DWORD>(functionId);
    if (!model->HasFunction(fid))
        return ZQ_CFGX_ERR_NO_FUNCTION;
    const DWORD type = model->GetFunctionType(fid);
    // A list element id and an integer both arrive as a number. A double function matches neither
    // kind and is answered with the value type error.
    const bool numberType = type == FunctionValueType::List || type == FunctionValueType::Integer;
    const bool typeMatches = numberType ? valueType == ZQ_CFGX_VALUE_NUMBER
                                        : type == FunctionValueType::String && valueType == ZQ_CFGX_VALUE_TEXT;
    if (!typeMatches)
        return ZQ_CFGX_ERR_VALUE_TYPE;
    // Zero is a valid number but not a valid text pointer, so only strings are tested. A length of
    // at least 1 also keeps the later cast to an unsigned size in range.
    if (type == FunctionValueType::String && (textLength < 1 || value == 0))
        return ZQ_CFGX_ERR_ARGUMENT;
    // Without a snapshot there would be no way back from a refused change, so the model is not
    // touched at all.
    if (!model->SaveSnapshot(kSnapshotKey, 0))
        return ZQ_CFGX_ERR_FAILED;
    const LONG result = ApplyNewDefault(*model, functionId, value, type, textLength, strict, engineOption);
    model->DeleteSnapshot(kSnapshotKey);
    // Has to come before the write below: a list function set to its own model default would
    // otherwise be skipped there, and the document would keep its former default.
    if (result == ZQ_CFGX_OK)
        MarkChanged(fid);
    // The whole model is written, since the rules may have moved other settings too. This also
    // happens after a refusal, with the restored values, and the caller still gets the result of
    // the change itself.
    WriteModelToDocument();
    return result;
}

} // namespace CFGXAPI
