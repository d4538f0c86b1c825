// The configuration-API operations that read and edit the two documents of an
// open handle without touching the printer: control and page states of the
// style template, states and attributes of functions and elements, version
// strings and custom version, custom elements, names, log-printer data,
// prohibition and recommendation rules. The changes stay in the loaded
// documents until the handle saves or stores them.
//
// Results are the family's codes (api/ZQDriverAPI.h); operations that report
// a state or a length answer that number instead of 0. Every operation answers
// ZQ_CFGX_ERR_NOT_READY while the handle has no documents or no data manager.
// The exported entry points check the handle for null and turn exceptions
// into ZQ_CFGX_ERR_NOT_READY.
#pragma once

#include <set>

#include "api/ZQDriverAPI.h"
#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace CFGXAPI {

class CCfgXUstXDataHandler;
class IConfigHandleContext;

class CConfigDocumentOperations {
public:
    explicit CConfigDocumentOperations(IConfigHandleContext& handle) : handle_(handle) {}
    CConfigDocumentOperations(const CConfigDocumentOperations&) = delete;
    CConfigDocumentOperations& operator=(const CConfigDocumentOperations&) = delete;

    // Ids 0-500 and 801-1199 (as unsigned values) must name a function of the
    // settings model; the others (UI items 501-799, 800, from 1200 on) are
    // not checked.
    static bool IsModelCheckedId(LONG functionId);
    // ZQ_CFGX_OK when the function passes that check.
    static LONG CheckFunction(UICore::CUICore& model, LONG functionId);
    // Caller states (ZQ_CFGX_STATE_*) and document states map one to one;
    // 0 for anything else.
    static DWORD DocumentStateOf(LONG callerState);
    static LONG CallerStateOf(DWORD documentState);

    // Style template: the caller state of a control, or with control id 0 of
    // the document page, else the device page, else the dialog of that id.
    LONG GetControlState(LONG dialogId, LONG controlId);
    // Writes the state of the control, or with control id 0 of the document
    // page (else the device page); a page cannot be disabled.
    LONG SetControlStateOnly(LONG dialogId, LONG controlId, LONG state);
    // Writes the state to the settings behind the control, or behind every
    // control of the dialog, following the dialogs the controls open.
    LONG SetFunctionState(LONG dialogId, LONG controlId, LONG state);
    // SetControlStateOnly, then when it succeeded SetFunctionState.
    LONG SetControlState(LONG dialogId, LONG controlId, LONG state);

    // States of a function (element below 0; ids 501-799 the UI item) or of an
    // element of a list function in the configuration document.
    LONG GetStatus(LONG functionId, LONG elementId);
    LONG SetStatus(LONG functionId, LONG elementId, LONG state);

    // Integer and boolean attributes: element ZQ_CFGX_ELEMENT_FUNCTION the
    // function, ZQ_CFGX_ELEMENT_VALUE the value node of an integer function
    // (integer attributes only), 0 and above an element of a function of any
    // type. Get answers ZQ_CFGX_NOTHING_TO_DO with 0 for an attribute the node
    // lacks.
    LONG GetAttribute(LONG functionId, LONG elementId, LONG attributeId, LONG* value);
    LONG SetAttribute(LONG functionId, LONG elementId, LONG attributeId, LONG value);

    // The version string (UIInfoData item 72). Get answers the length copied,
    // or the length needed without the terminator when the buffer is null or
    // cannot hold size + 1 characters.
    LONG GetVersionString(LPWSTR buffer, LONG size);
    LONG SetVersionString(LPCWSTR text);

    LONG GetCustomVersion(DWORD* version);
    LONG SetCustomVersion(DWORD version);
    // One above the printer's stored configuration counter (printer data
    // ZQCFGXFileInfo), or above the documents' own when it is not stored.
    LONG SetCustomVersionAuto(HANDLE printer);

    LONG AddCustomElement(LONG functionId, LONG newElementId, LONG baseElementId);
    // The Name of the function (negative element) or list-function element in
    // a language, stored whole.
    LONG SetNameString(LONG functionId, LONG elementId, LPCWSTR text, LONG languageId);

    // The integer value of a LogPrinterData item by its vocabulary id; items
    // are not created.
    LONG GetLogPrinterData(LONG itemId, LONG* value);
    LONG SetLogPrinterData(LONG itemId, LONG value);

    // The entries are taken in order without repeats. Add answers
    // ZQ_CFGX_NOTHING_TO_DO when the rule exists, Delete when it does not.
    LONG AddProhibitData(const SCfgXProhibitEntry* entries, LONG count, LONG messageId);
    LONG DeleteProhibitData(const SCfgXProhibitEntry* entries, LONG count);

    LONG AddRecommendData(LONG functionId, LONG elementId, const SCfgXRecommendEntry* entries, LONG count,
                          const SCfgXConditionEntry* conditions, LONG conditionCount);
    // ZQ_CFGX_NOTHING_TO_DO when the element does not exist or has no child.
    LONG DeleteRecommendData(LONG functionId, LONG elementId);

private:
    // The documents when the handle is ready, else null.
    CCfgXUstXDataHandler* Documents();
    // Readiness, model and function-id checks of the setting operations; the
    // model through the out pointer on success.
    LONG CheckSetting(LONG functionId, UICore::CUICore** model);
    // forPage: a whole page cannot be disabled (the control-state writes).
    LONG CheckStateArguments(LONG dialogId, LONG controlId, LONG state, bool forPage);
    // The setting checks, then where the attribute lives by the element
    // argument (ZQ_CFGX_OK) or the code of an argument that names nothing.
    LONG CheckAttribute(LONG functionId, LONG elementId, LONG attributeId, bool forWrite, bool* functionFlag,
                        DWORD* valueType);

    // Every dialog already being processed is skipped, so that controls that
    // open one another end.
    LONG SetControlFunctionState(LONG dialogId, LONG controlId, DWORD documentState, std::set<LONG>& visited);
    LONG SetDialogFunctionState(LONG dialogId, DWORD documentState, std::set<LONG>& visited);
    LONG EditProhibitData(const SCfgXProhibitEntry* entries, LONG count, LONG messageId, bool add);

    IConfigHandleContext& handle_;
};

} // namespace CFGXAPI
