// The customisation back end behind DRVUICustomizeFunc: the nine arguments of
// the export, unchanged, and its result (api/ZQDriverAPI.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/WinTypes.h"

namespace DevmodeAPI {

class CUICFWrapperCommon;
struct UICFHandle;

// Defined by the customisation back end.
uint32_t DispatchDRVUICustomizeFunc(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize,
                                    void* buffer, uint32_t* bufferSize, void* data, int32_t* dataSize);

// With a handle (name and line null), the wrapper of that live handle's line;
// with a printer name and line, the wrapper of the line the printer's device
// property names, which is written to *line. Line 1 is ink, 3 the third line,
// anything else page. Null for arguments that do not fit, a handle that is
// not live or a printer that cannot be opened.
std::unique_ptr<CUICFWrapperCommon> CreateUICFWrapper(UICFHandle* handle, LPCWSTR printerName, DWORD* line);

} // namespace DevmodeAPI
