// The configuration-API exports. Each runs inside one frame that checks the
// handle against the open handles and turns any exception into the family's
// code; the back ends are the handle's operations.
#include <new>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/ConfigCustomAPICommon.h"
#include "api/cfgx/ConfigCustomAPIFactory.h"
#include "api/cfgx/ConfigHandleTable.h"
#include "ddi/CfgXDataManagers.h"

namespace {

using CFGXAPI::CConfigCustomAPICommon;
using CFGXAPI::CConfigDocumentOperations;
using CFGXAPI::CConfigHandleTable;
using CFGXAPI::ICfgXDataManager;

// The family opens the module's own line data managers.
const bool g_dataManagersRegistered = (CFGXAPI::SetCfgXDataManagerFactory(&DDI::MakeCfgXDataManager), true);

// Runs an operation of an open handle; a handle that is not open is no
// handle (ZQ_CFGX_ERR_ARGUMENT).
template <class Operation>
int32_t RunHandle(ZQCFGXHANDLE value, Operation&& operation)
{
    // The lookup sits inside the try with the operation, so a throw from either one becomes the
    // same code and cannot cross the C boundary.
    try {
        CConfigCustomAPICommon* handle = CConfigHandleTable::Find(value);
        // This test comes before the dereference below. An unknown value ends here, and the
        // operation is not called.
        if (handle == nullptr)
            return ZQ_CFGX_ERR_ARGUMENT;
        // The operation gets a reference, so the lambdas of the exports need no null test on the
        // handle. Their other arguments arrive just as the caller passed them.
        return operation(*handle);
    } catch (...) {
        // Out of memory is not told apart here: std::bad_alloc gives this code too, unlike in
        // ZQ_CFGXInitEx and ZQ_CFGXDeleteBinFiles.
        return ZQ_CFGX_ERR_NOT_READY;
    }
}

// A document operation of an open handle.
template <class Operation>
int32_t RunDocument(ZQCFGXHANDLE value, Operation&& operation)
{
    // Operations() is called inside the wrapped lambda, so it runs only for an open handle, and an
    // exception from it is caught by RunHandle as well.
    return RunHandle(value, [&](CConfigCustomAPICommon& handle) { return operation(handle.Operations()); });
}

// Runs an operation with a second data manager for the printer named (or the
// printer handle given), opened with the handle's line, folder and mode
// before the handle is looked at; it is closed again afterwards.
template <class Operation>
int32_t RunWithSecond(ZQCFGXHANDLE value, const char16_t* printerName, void* printer, Operation&& operation)
{
    try {
        // The result is deliberately not tested yet. With an unknown handle and a printer that
        // cannot be opened, the caller gets the opening error and not ZQ_CFGX_ERR_ARGUMENT.
        CConfigCustomAPICommon* handle = CConfigHandleTable::Find(value);
        CFGXAPI::DataManagerRequest request;
        // The exports fill one of these two and pass nullptr for the other: the devmode calls pass
        // a name, ZQ_CFGXUpdateREGData a printer handle.
        request.printerName = printerName;
        request.printer = printer;
        // Without an open handle, these three members keep the values that a new
        // DataManagerRequest starts with, and the open below is still tried.
        if (handle != nullptr) {
            request.productLine = handle->GetProductLine();
            // The mode comes back as a number, so the comparison turns any nonzero value into
            // true.
            request.administrator = handle->IsAdministratorMode() != 0;
            request.configurationFolder = handle->GetConfigurationFolder();
        }
        std::unique_ptr<ICfgXDataManager> second;
        // A failed open returns its code unchanged; the operation does not run and the close call
        // is not reached.
        if (const LONG opened = CFGXAPI::OpenCfgXDataManager(request, &second); opened != ZQ_CFGX_OK)
            return opened;
        // The operation only borrows the manager by reference. The result is kept in a local
        // because the manager has to be closed before the function returns.
        const int32_t result = handle != nullptr ? operation(*handle, *second) : ZQ_CFGX_ERR_ARGUMENT;
        // Ownership moves into the close call, so second must not be used after this line. The
        // flag is true when a printer name was given and false when the name is null, as it is for
        // ZQ_CFGXUpdateREGData.
        CFGXAPI::CloseCfgXDataManager(std::move(second), printerName != nullptr);
        return result;
    } catch (...) {
        // One code covers an exception from the lookup, the open, the operation or the close, so
        // the caller cannot tell which step was abandoned.
        return ZQ_CFGX_ERR_NOT_READY;
    }
}

} // namespace

extern "C" {

// The parameters are unnamed because none of them is read; the caller's handle variable is left as
// it was.
ZQ_CFGX_API int32_t ZQ_CFGXInit(ZQCFGXHANDLE*, const char16_t*, const char16_t*)
{
    // A configuration handle needs a printer, which this entry cannot name.
    return ZQ_CFGX_ERR_ARGUMENT;
}

ZQ_CFGX_API int32_t ZQ_CFGXInitEx(ZQCFGXHANDLE* handle, const char16_t* dataFile, const char16_t* configurationFolder,
                                  const char16_t* printerName, int32_t mode)
{
    // There is no handle to look up yet, so RunHandle cannot serve here and this export carries
    // its own frame.
    try {
        return CFGXAPI::CreateConfigCustomAPI(handle, dataFile, configurationFolder, printerName, mode);
    } catch (const std::bad_alloc&) {
        // Handlers are tried in order, so this one must stay ahead of the catch-all, or running
        // out of memory would be reported as ZQ_CFGX_ERR_FAILED.
        return ZQ_CFGX_ERR_NO_MEMORY;
    } catch (...) {
        // Creation reports other exceptions with this code, while calls on an open handle report
        // them as ZQ_CFGX_ERR_NOT_READY.
        return ZQ_CFGX_ERR_FAILED;
    }
}

ZQ_CFGX_API void ZQ_CFGXExit(ZQCFGXHANDLE handle)
{
    // The function returns void, so neither an unknown handle nor an exception is visible to the
    // caller.
    try {
        CFGXAPI::DestroyConfigCustomAPI(handle);
    } catch (...) {
        // Nothing to report to the caller; the handle is gone from the table.
    }
}

ZQ_CFGX_API int32_t ZQ_CFGXGetControlState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId)
{
    // The lambda captures the arguments by reference. That holds because RunDocument calls it
    // before returning; an operation stored for later would refer to dead parameters.
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.GetControlState(dialogId, controlId); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetControlState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state)
{
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.SetControlState(dialogId, controlId, state); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetControlStateOnly(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state)
{
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.SetControlStateOnly(dialogId, controlId, state); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state)
{
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.SetFunctionState(dialogId, controlId, state); });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionStatus(ZQCFGXHANDLE handle, int32_t functionId)
{
    // The whole-function call is the element call with ZQ_CFGX_ELEMENT_FUNCTION in the element's
    // place, so both share GetStatus.
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.GetStatus(functionId, ZQ_CFGX_ELEMENT_FUNCTION); });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionElementStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId)
{
    // The element id is passed on as given: a caller who passes ZQ_CFGX_ELEMENT_FUNCTION makes the
    // same call as ZQ_CFGXGetFunctionStatus.
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.GetStatus(functionId, elementId); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t state)
{
    // As with the getter, the constant stands for the element, so a change to SetStatus affects
    // this export and the element export alike.
    return RunDocument(
        handle, [&](CConfigDocumentOperations& o) { return o.SetStatus(functionId, ZQ_CFGX_ELEMENT_FUNCTION, state); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                    int32_t state)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.SetStatus(functionId, elementId, state); });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                int32_t* value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // Three exports share GetAttribute and differ only in the second argument: this constant,
        // the caller's element id, or ZQ_CFGX_ELEMENT_VALUE.
        return o.GetAttribute(functionId, ZQ_CFGX_ELEMENT_FUNCTION, attributeId, value);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionElementAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                       int32_t attributeId, int32_t* value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // Function, element and attribute ids are all int32_t, so swapping two of them would still
        // compile; keep this order.
        return o.GetAttribute(functionId, elementId, attributeId, value);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionValueAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                     int32_t* value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // The value's attributes are reached through a reserved element id, so no separate
        // operation is needed for them.
        return o.GetAttribute(functionId, ZQ_CFGX_ELEMENT_VALUE, attributeId, value);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                int32_t value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // The setters mirror the getters with the same three choices of element, but take the
        // value itself and not a pointer to it.
        return o.SetAttribute(functionId, ZQ_CFGX_ELEMENT_FUNCTION, attributeId, value);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                       int32_t attributeId, int32_t value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        return o.SetAttribute(functionId, elementId, attributeId, value);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionValueAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                     int32_t value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        return o.SetAttribute(functionId, ZQ_CFGX_ELEMENT_VALUE, attributeId, value);
    });
}

// The last parameter is unnamed and ignored; it stays in the signature because callers pass it.
ZQ_CFGX_API int32_t ZQ_CFGXGetVersionString(ZQCFGXHANDLE handle, char16_t* buffer, int32_t size, int32_t)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.GetVersionString(buffer, size); });
}

// Here too the last argument is accepted and ignored, so passing a different number changes
// nothing.
ZQ_CFGX_API int32_t ZQ_CFGXSetVersionString(ZQCFGXHANDLE handle, const char16_t* text, int32_t)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.SetVersionString(text); });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetCustomVersion(ZQCFGXHANDLE handle, uint32_t* version)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.GetCustomVersion(version); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetCustomVersion(ZQCFGXHANDLE handle, uint32_t version)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.SetCustomVersion(version); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetCustomVersionAuto(ZQCFGXHANDLE handle, void* printer)
{
    // The printer goes straight to the operation; no second data manager is opened here, unlike in
    // ZQ_CFGXUpdateREGData.
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.SetCustomVersionAuto(printer); });
}

ZQ_CFGX_API int32_t ZQ_CFGXAddCustomElement(ZQCFGXHANDLE handle, int32_t functionId, int32_t newElementId,
                                            int32_t baseElementId)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // The new id comes before the base id, in the export and in the operation; both are
        // int32_t, so a swap would go unnoticed by the compiler.
        return o.AddCustomElement(functionId, newElementId, baseElementId);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionNameString(ZQCFGXHANDLE handle, int32_t functionId, const char16_t* text,
                                                 int32_t languageId)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // The function's own name uses the same SetNameString as element names, with the function
        // constant as element id.
        return o.SetNameString(functionId, ZQ_CFGX_ELEMENT_FUNCTION, text, languageId);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementNameString(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                        const char16_t* text, int32_t languageId)
{
    return RunDocument(
        handle, [&](CConfigDocumentOperations& o) { return o.SetNameString(functionId, elementId, text, languageId); });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetLogPrinterData(ZQCFGXHANDLE handle, int32_t itemId, int32_t* value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.GetLogPrinterData(itemId, value); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetLogPrinterData(ZQCFGXHANDLE handle, int32_t itemId, int32_t value)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.SetLogPrinterData(itemId, value); });
}

ZQ_CFGX_API int32_t ZQ_CFGXAddProhibitData(ZQCFGXHANDLE handle, const SCfgXProhibitEntry* entries, int32_t count,
                                           int32_t messageId)
{
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.AddProhibitData(entries, count, messageId); });
}

ZQ_CFGX_API int32_t ZQ_CFGXDeleteProhibitData(ZQCFGXHANDLE handle, const SCfgXProhibitEntry* entries, int32_t count)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) { return o.DeleteProhibitData(entries, count); });
}

ZQ_CFGX_API int32_t ZQ_CFGXAddRecommendData(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                            const SCfgXRecommendEntry* entries, int32_t count,
                                            const SCfgXConditionEntry* conditions, int32_t conditionCount)
{
    return RunDocument(handle, [&](CConfigDocumentOperations& o) {
        // Two arrays travel here, each followed by its own count: the entries first, then the
        // conditions.
        return o.AddRecommendData(functionId, elementId, entries, count, conditions, conditionCount);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXDeleteRecommendData(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId)
{
    return RunDocument(handle,
                       [&](CConfigDocumentOperations& o) { return o.DeleteRecommendData(functionId, elementId); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetDefault(ZQCFGXHANDLE handle, int32_t functionId, intptr_t value, int32_t valueType,
                                      int32_t textLength, int32_t strict, int32_t engineOption)
{
    // Defaults are reached through the handle itself and not through its document operations, so
    // this uses RunHandle. An intptr_t can carry a number or a pointer, and valueType and
    // textLength go along with it.
    return RunHandle(handle, [&](CConfigCustomAPICommon& h) {
        return h.Defaults().SetDefault(functionId, value, valueType, textLength, strict, engineOption);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXSetDefaultByDevmode(ZQCFGXHANDLE handle, const char16_t* printerName,
                                               const struct DEVMODEW* devmode)
{
    // The order follows RunWithSecond: the named printer is opened first, and the caller's devmode
    // is handed over only once that has succeeded and the handle was found.
    return RunWithSecond(handle, printerName, nullptr, [&](CConfigCustomAPICommon& h, ICfgXDataManager& second) {
        return h.SetDefaultByDevmode(devmode, second);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXGetDefaultDevmode(ZQCFGXHANDLE handle, const char16_t* printerName, void* buffer,
                                             int32_t* size)
{
    // The buffer and the size pointer are passed on untouched, so a failed open leaves both as the
    // caller had them.
    return RunWithSecond(handle, printerName, nullptr, [&](CConfigCustomAPICommon& h, ICfgXDataManager& second) {
        return h.GetDefaultDevmode(buffer, size, second);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXMergeDeltaCfgXFile(ZQCFGXHANDLE handle, const char16_t* path)
{
    // Merging is an operation of the whole handle, so it bypasses Operations().
    return RunHandle(handle, [&](CConfigCustomAPICommon& h) { return h.MergeDeltaCfgXFile(path); });
}

ZQ_CFGX_API int32_t ZQ_CFGXSave(ZQCFGXHANDLE handle, const char16_t* folder)
{
    return RunHandle(handle, [&](CConfigCustomAPICommon& h) { return h.Save(folder); });
}

ZQ_CFGX_API int32_t ZQ_CFGXUpdateREGData(ZQCFGXHANDLE handle, void* printer, int32_t mode, const void* record,
                                         int32_t count)
{
    // The null name makes RunWithSecond open by printer handle and later close with the flag
    // false.
    return RunWithSecond(handle, nullptr, printer, [&](CConfigCustomAPICommon& h, ICfgXDataManager& second) {
        return h.UpdateREGData(mode, record, count, second);
    });
}

ZQ_CFGX_API int32_t ZQ_CFGXDeleteBinFiles(void* printer)
{
    try {
        // No configuration handle is involved here, so the printer is the only thing to check, and
        // it is checked before anything is opened.
        if (printer == nullptr)
            return ZQ_CFGX_ERR_ARGUMENT;
        CFGXAPI::DataManagerRequest request;
        request.printer = printer;
        // RunWithSecond leaves this member at its default; this call sets it explicitly, and gives
        // no line, folder or mode.
        request.apiFlag = false;
        std::unique_ptr<ICfgXDataManager> dataManager;
        if (const LONG opened = CFGXAPI::OpenCfgXDataManager(request, &dataManager); opened != ZQ_CFGX_OK)
            return opened;
        // This is a static call, needing only a data manager and no open configuration handle. The
        // result is held until the manager is closed.
        const LONG deleted = CConfigCustomAPICommon::DeleteBinFiles(*dataManager, nullptr, true);
        // The flag is false because the manager was opened from a printer handle, the same rule
        // that RunWithSecond applies.
        CFGXAPI::CloseCfgXDataManager(std::move(dataManager), false);
        return deleted;
    } catch (const std::bad_alloc&) {
        // The codes here follow ZQ_CFGXInitEx, with memory reported separately, and not the single
        // code of the handle-based calls.
        return ZQ_CFGX_ERR_NO_MEMORY;
    } catch (...) {
        return ZQ_CFGX_ERR_FAILED;
    }
}

} // extern "C"
