// The ZQDI2 exports. Each is one call of its back end, which makes the
// wrapper of the handle's line with the module's wrapper row, runs the
// operation in the family's frame and answers any exception with the
// family's code.
#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDI2Exports.h"
#include "ddi/ApiBackEnds.h"

namespace ZQDI2 = DevmodeAPI::ZQDI2;

namespace {
// The row is read afresh on each call and no copy is kept here, so every export uses the factory
// the table holds at that moment.
DevmodeAPI::ZQDI2WrapperFactory Wrappers() { return DDI::ApiBackEnds().createZQDI2Wrapper; }
} // namespace

extern "C" {

ZQ_CFGX_API int32_t ZQDI2_OpenW(const char16_t* printerName, const char16_t* secondName, int32_t mode,
                                ZQDI2HANDLE* handle)
{
    // The new handle is returned through the pointer, and the return value is left for the result
    // code.
    return ZQDI2::OpenW(printerName, secondName, mode, handle, Wrappers());
}

// Closing needs the factory too, because the back end works through a wrapper for this call as for
// the others.
ZQ_CFGX_API int32_t ZQDI2_Close(ZQDI2HANDLE handle) { return ZQDI2::Close(handle, Wrappers()); }

ZQ_CFGX_API int32_t ZQDI2_GetDevModeW(ZQDI2HANDLE handle, struct DEVMODEW* devmode, uint32_t* size)
{
    // Reading takes the size by pointer, while the matching setter takes it by value.
    return ZQDI2::GetDevModeW(handle, devmode, size, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_SetDevModeW(ZQDI2HANDLE handle, const struct DEVMODEW* devmode, uint32_t size)
{
    return ZQDI2::SetDevModeW(handle, devmode, size, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetDriverInfo(ZQDI2HANDLE handle, uint32_t type, void* data, uint32_t* size)
{
    return ZQDI2::GetDriverInfo(handle, type, data, size, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetSupportFunction(ZQDI2HANDLE handle, uint32_t* functions, uint32_t* count)
{
    // The count is a pointer here and a plain number in ZQDI2_SetSupportFunction.
    return ZQDI2::GetSupportFunction(handle, functions, count, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_SetSupportFunction(ZQDI2HANDLE handle, const uint32_t* functions, uint32_t count)
{
    return ZQDI2::SetSupportFunction(handle, functions, count, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetFunctionInfo(ZQDI2HANDLE handle, uint32_t type, uint32_t functionId, uint32_t* value,
                                          uint32_t* size)
{
    // The type comes before the function id here, while GetRange and GetData put the function id
    // first and the request type last. All are uint32_t, so a mix-up would compile.
    return ZQDI2::GetFunctionInfo(handle, type, functionId, value, size, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetRange(ZQDI2HANDLE handle, uint32_t functionId, ZQDI2RangeRecord* record, uint32_t* size,
                                   uint32_t requestType)
{
    return ZQDI2::GetRange(handle, functionId, record, size, requestType, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetData(ZQDI2HANDLE handle, uint32_t functionId, void* record, uint32_t* size,
                                  uint32_t requestType)
{
    // The record is untyped when read, but ZQDI2_SetData takes a const ZQDI2DataRecord, so the
    // compiler checks the type only on writing.
    return ZQDI2::GetData(handle, functionId, record, size, requestType, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_SetData(ZQDI2HANDLE handle, uint32_t functionId, const ZQDI2DataRecord* record, uint32_t size,
                                  uint32_t requestType)
{
    return ZQDI2::SetData(handle, functionId, record, size, requestType, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetAttributeValue(ZQDI2HANDLE handle, uint32_t kind, uint32_t functionId, uint32_t elementId,
                                            uint32_t attributeId, ZQDI2AttributeRecord* record, uint32_t* size)
{
    // Four uint32_t values follow the handle in a row: kind, function, element, attribute. Only
    // their position tells them apart, so keep the order the same in both signatures.
    return ZQDI2::GetAttributeValue(handle, kind, functionId, elementId, attributeId, record, size, Wrappers());
}

ZQ_CFGX_API int32_t ZQDI2_GetRscStringW(ZQDI2HANDLE handle, uint32_t kind, uint32_t id1, uint32_t id2, char16_t* text,
                                        uint32_t* size)
{
    // Both ids are forwarded as given, with kind ahead of them; this export does not interpret any
    // of the three.
    return ZQDI2::GetRscStringW(handle, kind, id1, id2, text, size, Wrappers());
}

} // extern "C"
