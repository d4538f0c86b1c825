// Checks, states of the style template and the configuration document, and
// the attributes of functions and elements.
#include "api/cfgx/ConfigDocumentOperations.h"

#include <optional>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigHandleContext.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

constexpr DWORD kLastLowFunctionId = 500;
constexpr DWORD kFirstHighFunctionId = 801;
constexpr DWORD kLastHighFunctionId = 1199;

struct StatePair {
    LONG caller;
    DWORD document;
};

// The one table for both directions, searched from the top, so a new state needs just one row. No
// row may use 0 on the document side, because DocumentStateOf answers 0 for an unknown state and
// its callers reject it.
constexpr StatePair kStates[] = {
    {ZQ_CFGX_STATE_SHOWN, DocumentState::Shown},
    {ZQ_CFGX_STATE_DISABLED, DocumentState::Disabled},
    {ZQ_CFGX_STATE_HIDDEN, DocumentState::Hidden},
};

} // namespace

bool CConfigDocumentOperations::IsModelCheckedId(LONG functionId)
{
    // As an unsigned value a negative id becomes very large, -1 for example 4294967295, and falls
    // outside both ranges. It is thus left unchecked instead of passing as a low id.
    const DWORD id = static_cast<DWORD>(functionId);
    return id <= kLastLowFunctionId || (id >= kFirstHighFunctionId && id <= kLastHighFunctionId);
}

LONG CConfigDocumentOperations::CheckFunction(UICore::CUICore& model, LONG functionId)
{
    // The model is asked only for ids in the checked ranges: 300 needs a function in the model,
    // while 600 passes without a lookup.
    if (IsModelCheckedId(functionId) && !model.HasFunction(static_cast<DWORD>(functionId)))
        return ZQ_CFGX_ERR_NO_FUNCTION;
    return ZQ_CFGX_OK;
}

DWORD CConfigDocumentOperations::DocumentStateOf(LONG callerState)
{
    for (const StatePair& pair : kStates) {
        if (pair.caller == callerState)
            return pair.document;
    }
    return 0;
}

LONG CConfigDocumentOperations::CallerStateOf(DWORD documentState)
{
    for (const StatePair& pair : kStates) {
        if (pair.document == documentState)
            return pair.caller;
    }
    return 0;
}

CCfgXUstXDataHandler* CConfigDocumentOperations::Documents()
{
    // Both the documents and the data manager must be there. The other methods dereference this
    // result without a test only after CheckSetting or CheckStateArguments has succeeded.
    CCfgXUstXDataHandler* documents = handle_.GetDataHandler();
    return documents != nullptr && handle_.HasDataManager() ? documents : nullptr;
}

// The order decides which error the caller sees: missing documents first, then a missing model,
// then an unknown function.
LONG CConfigDocumentOperations::CheckSetting(LONG functionId, UICore::CUICore** model)
{
    if (Documents() == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    *model = handle_.GetSettingsModel();
    if (*model == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    return CheckFunction(**model, functionId);
}

LONG CConfigDocumentOperations::GetControlState(LONG dialogId, LONG controlId)
{
    CCfgXUstXDataHandler* documents = Documents();
    if (documents == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    DWORD state = 0;
    // A control has a single place to look, so a missing node is an error at once, unlike the page
    // lookup below.
    if (controlId != 0) {
        if (!documents->GetNodeState(documents->SelectUiNode(dialogId, controlId, false, false), &state))
            return ZQ_CFGX_ERR_FAILED;
        return CallerStateOf(state);
    }
    // The first node with a state wins, since || stops there. The order is therefore part of the
    // result: when both pages exist, the state of the device page is not read.
    const bool found = documents->GetNodeState(documents->SelectUiNode(dialogId, 0, true, false), &state) ||
                       documents->GetNodeState(documents->SelectUiNode(dialogId, 0, true, true), &state) ||
                       documents->GetNodeState(documents->SelectUiNode(dialogId, 0, false, false), &state);
    return found ? CallerStateOf(state) : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::CheckStateArguments(LONG dialogId, LONG controlId, LONG state, bool forPage)
{
    if (Documents() == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (dialogId <= 0 || controlId < 0)
        return ZQ_CFGX_ERR_ARGUMENT;
    // Tested before the state is looked up, so that disabling a page gets its own code.
    // SetFunctionState passes false for forPage: the settings behind a whole dialog may be
    // disabled although the page itself may not.
    if (forPage && controlId == 0 && state == ZQ_CFGX_STATE_DISABLED)
        return ZQ_CFGX_ERR_STATE_TARGET;
    return DocumentStateOf(state) != 0 ? ZQ_CFGX_OK : ZQ_CFGX_ERR_ARGUMENT;
}

LONG CConfigDocumentOperations::SetControlStateOnly(LONG dialogId, LONG controlId, LONG state)
{
    if (LONG checked = CheckStateArguments(dialogId, controlId, state, true); checked != ZQ_CFGX_OK)
        return checked;
    CCfgXUstXDataHandler& documents = *Documents();
    const DWORD documentState = DocumentStateOf(state);
    bool written = false;
    // A control is written in one place. For a page the device page is tried only when the write
    // to the document page failed, so a success there leaves the device page as it was.
    if (controlId != 0)
        written = documents.SetNodeState(documents.SelectUiNode(dialogId, controlId, false, false), documentState);
    else
        written = documents.SetPageState(dialogId, false, documentState) ||
                  documents.SetPageState(dialogId, true, documentState);
    return written ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigDocumentOperations::SetFunctionState(LONG dialogId, LONG controlId, LONG state)
{
    if (LONG checked = CheckStateArguments(dialogId, controlId, state, false); checked != ZQ_CFGX_OK)
        return checked;
    // One set per call, shared by the whole recursion. It must start empty, or dialogs visited by
    // an earlier call would be skipped.
    std::set<LONG> visited;
    const DWORD documentState = DocumentStateOf(state);
    // The control's own dialog is not marked as visited here. If control 5 of dialog 10 opens
    // dialog 20 and a control there opens 10, dialog 10 is still worked through once, control 5
    // included, and the recursion ends when 20 comes up again.
    if (controlId != 0)
        return SetControlFunctionState(dialogId, controlId, documentState, visited);
    return SetDialogFunctionState(dialogId, documentState, visited);
}

LONG CConfigDocumentOperations::SetControlState(LONG dialogId, LONG controlId, LONG state)
{
    // Disabling with control id 0 is refused in this first step, so no setting is touched. If the
    // second step fails, the state already written to the control or page stays.
    const LONG result = SetControlStateOnly(dialogId, controlId, state);
    return result != ZQ_CFGX_OK ? result : SetFunctionState(dialogId, controlId, state);
}

LONG CConfigDocumentOperations::SetControlFunctionState(LONG dialogId, LONG controlId, DWORD documentState,
                                                        std::set<LONG>& visited)
{
    CCfgXUstXDataHandler& documents = *Documents();
    zq::xml::XmlNode control = documents.SelectUiNode(dialogId, controlId, false, false);
    // A control without a node in the template has nothing behind it to change, which counts as
    // success and lets a walk over a dialog go on.
    if (!control)
        return ZQ_CFGX_OK;
    ControlBinding binding;
    if (!documents.ReadControlBinding(control, &binding))
        return ZQ_CFGX_ERR_FAILED;
    // Function id 0 means that no setting is bound. A control bound to one element changes just
    // that element, any other the function as a whole, which the last argument selects.
    if (binding.functionId != 0) {
        const bool written =
            binding.hasElement
                ? documents.SetSettingState(binding.functionId, binding.elementId, documentState, false)
                : documents.SetSettingState(binding.functionId, ZQ_CFGX_ELEMENT_FUNCTION, documentState, true);
        if (!written)
            return ZQ_CFGX_ERR_FAILED;
    }
    // Reached also by a control without a setting, so one that merely opens a dialog still passes
    // the state on.
    if (binding.openDialog == 0)
        return ZQ_CFGX_OK;
    return SetDialogFunctionState(binding.openDialog, documentState, visited);
}

LONG CConfigDocumentOperations::SetDialogFunctionState(LONG dialogId, DWORD documentState, std::set<LONG>& visited)
{
    // Marked before its controls are walked, so a dialog that leads back to itself ends here. A
    // dialog opened by two controls is likewise processed once.
    if (!visited.insert(dialogId).second)
        return ZQ_CFGX_OK;
    std::vector<LONG> controls;
    if (!Documents()->CollectUiIds(dialogId, &controls))
        return ZQ_CFGX_ERR_FAILED;
    // The first error ends the walk, and settings written before it keep their new state.
    for (LONG control : controls) {
        if (LONG result = SetControlFunctionState(dialogId, control, documentState, visited); result != ZQ_CFGX_OK)
            return result;
    }
    return ZQ_CFGX_OK;
}

LONG CConfigDocumentOperations::GetStatus(LONG functionId, LONG elementId)
{
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    DWORD state = 0;
    // A negative element id selects the function itself through the last argument, and SetStatus
    // uses the same rule.
    if (!Documents()->GetSettingState(functionId, elementId, &state, elementId < 0))
        return ZQ_CFGX_ERR_FAILED;
    return CallerStateOf(state);
}

LONG CConfigDocumentOperations::SetStatus(LONG functionId, LONG elementId, LONG state)
{
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    // Looked up after the setting check, so an unknown function is reported even when the state is
    // invalid as well.
    const DWORD documentState = DocumentStateOf(state);
    if (documentState == 0)
        return ZQ_CFGX_ERR_ARGUMENT;
    return Documents()->SetSettingState(functionId, elementId, documentState, elementId < 0) ? ZQ_CFGX_OK
                                                                                             : ZQ_CFGX_ERR_FAILED;
}

namespace {

// Where an attribute of a setting lives, by the element argument.
struct AttributeTarget {
    // These defaults serve an element id of 0 or above unchanged. The function itself only sets
    // the flag, and the value node only changes the type.
    bool functionFlag = false;
    DWORD valueType = FunctionValueType::List;
};

// ZQ_CFGX_OK with the target, or the code of an element argument that names
// nothing for this kind of attribute.
LONG AttributeTargetOf(AttributeKind kind, LONG elementId, bool forWrite, AttributeTarget* target)
{
    if (elementId == ZQ_CFGX_ELEMENT_FUNCTION) {
        target->functionFlag = true;
        return ZQ_CFGX_OK;
    }
    if (elementId >= 0)
        return ZQ_CFGX_OK;
    if (kind == AttributeKind::Integer && elementId == ZQ_CFGX_ELEMENT_VALUE) {
        target->valueType = FunctionValueType::Integer;
        return ZQ_CFGX_OK;
    }
    // Only negative ids without a meaning for this kind get here. ZQ_CFGX_ELEMENT_VALUE with a
    // boolean attribute, for example, gives ZQ_CFGX_ERR_ARGUMENT on a read but ZQ_CFGX_ERR_FAILED
    // on a write.
    return kind == AttributeKind::Boolean && forWrite ? ZQ_CFGX_ERR_FAILED : ZQ_CFGX_ERR_ARGUMENT;
}

// The kind of an attribute the API serves (integer or boolean).
std::optional<AttributeKind> ServedKindOf(LONG attributeId)
{
    // An id must first be in the vocabulary and then have a kind. Unknown ids and text attributes
    // both end as nullopt, which CheckAttribute answers with ZQ_CFGX_ERR_FAILED.
    std::optional<SHORT> id = VocabularyIdOf(attributeId);
    std::optional<AttributeKind> kind = id ? AttributeKindOf(*id) : std::nullopt;
    if (!kind || *kind == AttributeKind::Text)
        return std::nullopt;
    return kind;
}

} // namespace

LONG CConfigDocumentOperations::CheckAttribute(LONG functionId, LONG elementId, LONG attributeId, bool forWrite,
                                               bool* functionFlag, DWORD* valueType)
{
    // The model is needed only for the function check and is not used afterwards. Both out values
    // are set on success alone, so callers give them defaults.
    UICore::CUICore* model = nullptr;
    if (LONG checked = CheckSetting(functionId, &model); checked != ZQ_CFGX_OK)
        return checked;
    const std::optional<AttributeKind> kind = ServedKindOf(attributeId);
    if (!kind)
        return ZQ_CFGX_ERR_FAILED;
    AttributeTarget target;
    if (LONG checked = AttributeTargetOf(*kind, elementId, forWrite, &target); checked != ZQ_CFGX_OK)
        return checked;
    *functionFlag = target.functionFlag;
    *valueType = target.valueType;
    return ZQ_CFGX_OK;
}

LONG CConfigDocumentOperations::GetAttribute(LONG functionId, LONG elementId, LONG attributeId, LONG* value)
{
    if (value == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    *value = 0;
    bool functionFlag = false;
    DWORD valueType = FunctionValueType::List;
    if (LONG checked = CheckAttribute(functionId, elementId, attributeId, false, &functionFlag, &valueType);
        checked != ZQ_CFGX_OK)
        return checked;
    // Read into a local and copied only for AttributeRead::Value, so the caller's number stays 0
    // when the attribute is missing or the read fails.
    LONG read = 0;
    switch (Documents()->GetSettingAttribute(functionId, elementId, static_cast<SHORT>(attributeId), &read,
                                             functionFlag, valueType)) {
    case AttributeRead::Value: *value = read; return ZQ_CFGX_OK;
    case AttributeRead::Missing: return ZQ_CFGX_NOTHING_TO_DO;
    default: return ZQ_CFGX_ERR_FAILED;
    }
}

LONG CConfigDocumentOperations::SetAttribute(LONG functionId, LONG elementId, LONG attributeId, LONG value)
{
    // Runs the same checks as GetAttribute but with forWrite true, which changes only the code for
    // an element id that names nothing.
    bool functionFlag = false;
    DWORD valueType = FunctionValueType::List;
    if (LONG checked = CheckAttribute(functionId, elementId, attributeId, true, &functionFlag, &valueType);
        checked != ZQ_CFGX_OK)
        return checked;
    return Documents()->SetSettingAttribute(functionId, elementId, static_cast<SHORT>(attributeId), value, functionFlag,
                                            valueType)
               ? ZQ_CFGX_OK
               : ZQ_CFGX_ERR_FAILED;
}

} // namespace CFGXAPI
