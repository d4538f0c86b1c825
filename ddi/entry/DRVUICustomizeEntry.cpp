// The customisation export and its retired companion. The call goes whole to
// the customisation back end; without one, or when the call is abandoned,
// the answer is the family's failure.
#include "api/ZQDriverAPI.h"
#include "ddi/ApiBackEnds.h"

extern "C" {

ZQ_CFGX_API uint32_t DRVUICustomizeFunc(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize,
                                        void* buffer, uint32_t* bufferSize, void* data, int32_t* dataSize)
{
    try {
        auto* dispatch = DDI::ApiBackEnds().dispatchDRVUICustomizeFunc;
        if (dispatch == nullptr)
            return DRVUI_CUSTOMIZE_FAILED;
        return dispatch(handle, type, id, value, valueSize, buffer, bufferSize, data, dataSize);
    } catch (...) {
        return DRVUI_CUSTOMIZE_FAILED;
    }
}

ZQ_CFGX_API int32_t ShowUIfromCFGX(void*, void*)
{
    // The configuration UI it once opened is no longer offered.
    return -1;
}

} // extern "C"
