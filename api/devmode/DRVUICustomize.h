// The customisation back end behind DRVUICustomizeFunc: the nine arguments of
// the export, unchanged, and its result (api/ZQDriverAPI.h).
#pragma once

#include <cstdint>

namespace DevmodeAPI {

// Defined by the customisation back end.
uint32_t DispatchDRVUICustomizeFunc(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize,
                                    void* buffer, uint32_t* bufferSize, void* data, int32_t* dataSize);

} // namespace DevmodeAPI
