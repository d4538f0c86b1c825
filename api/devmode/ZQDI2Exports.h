// The back ends of the ZQDI2 exports: each makes the wrapper of the
// handle's product line through a wrapper factory (the module's own unless
// the caller names another), runs one operation in one frame that answers
// any exception with -4, and deletes the wrapper. No wrapper, also for a
// handle that is not open, answers -3.
#pragma once

#include <memory>

#include "api/ZQDriverAPI.h"
#include "platform/WinTypes.h"

namespace DevmodeAPI {

class CZQDI2WrapperCommon;
struct ZQDI2Handle;

// The wrapper of an open handle's line (1 ink, 3 the third line, any other
// page); null for no handle.
std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(ZQDI2Handle* handle);
// The wrapper for opening a printer: line 0 reads the printer's device
// property. Null without a name or when the printer cannot be opened.
std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(LPCWSTR printerName, DWORD line, DWORD* resolvedLine);

// With a handle, the wrapper of that open handle (null for a value that is no
// open handle); without one, the wrapper that opens the printer named on
// *line, where line 0 is read from the printer and the resolved line written
// back.
std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(ZQDI2HANDLE handle, LPCWSTR printerName, DWORD* line);
using ZQDI2WrapperFactory = std::unique_ptr<CZQDI2WrapperCommon> (*)(ZQDI2HANDLE handle, LPCWSTR printerName,
                                                                     DWORD* line);
inline constexpr ZQDI2WrapperFactory kModuleWrappers = &CreateZQDI2Wrapper;

namespace ZQDI2 {
int32_t OpenW(const char16_t* printerName, const char16_t* secondName, int32_t mode, ZQDI2HANDLE* handle,
              ZQDI2WrapperFactory create = kModuleWrappers);
int32_t Close(ZQDI2HANDLE handle, ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetDevModeW(ZQDI2HANDLE handle, DEVMODEW* devmode, uint32_t* size,
                    ZQDI2WrapperFactory create = kModuleWrappers);
int32_t SetDevModeW(ZQDI2HANDLE handle, const DEVMODEW* devmode, uint32_t size,
                    ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetDriverInfo(ZQDI2HANDLE handle, uint32_t type, void* data, uint32_t* size,
                      ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetSupportFunction(ZQDI2HANDLE handle, uint32_t* functions, uint32_t* count,
                           ZQDI2WrapperFactory create = kModuleWrappers);
int32_t SetSupportFunction(ZQDI2HANDLE handle, const uint32_t* functions, uint32_t count,
                           ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetFunctionInfo(ZQDI2HANDLE handle, uint32_t type, uint32_t functionId, uint32_t* value, uint32_t* size,
                        ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetRange(ZQDI2HANDLE handle, uint32_t functionId, ZQDI2RangeRecord* record, uint32_t* size,
                 uint32_t requestType, ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetData(ZQDI2HANDLE handle, uint32_t functionId, void* record, uint32_t* size, uint32_t requestType,
                ZQDI2WrapperFactory create = kModuleWrappers);
int32_t SetData(ZQDI2HANDLE handle, uint32_t functionId, const ZQDI2DataRecord* record, uint32_t size,
                uint32_t requestType, ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetAttributeValue(ZQDI2HANDLE handle, uint32_t kind, uint32_t functionId, uint32_t elementId,
                          uint32_t attributeId, ZQDI2AttributeRecord* record, uint32_t* size,
                          ZQDI2WrapperFactory create = kModuleWrappers);
int32_t GetRscStringW(ZQDI2HANDLE handle, uint32_t kind, uint32_t id1, uint32_t id2, char16_t* text, uint32_t* size,
                      ZQDI2WrapperFactory create = kModuleWrappers);
} // namespace ZQDI2

} // namespace DevmodeAPI
