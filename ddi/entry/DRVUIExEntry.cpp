// The extended UI export: one ink-line object per call, made through the
// module's back-end rows, asked once and deleted. 0 when there is no object
// or the call is abandoned.
#include "api/ZQDriverAPI.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "ddi/ApiBackEnds.h"

namespace {
constexpr int32_t kNotServed = 0;
}

extern "C" {

ZQ_CFGX_API int32_t DRVUIExFunc1(int32_t code, int32_t subCode, void* input, void* output)
{
    try {
        auto* create = DDI::ApiBackEnds().createDRVUIExFunc;
        std::unique_ptr<UIExpFunc::IDRVUIExFunc> served = create != nullptr ? create() : nullptr;
        if (served == nullptr)
            return kNotServed;
        return served->Dispatch(code, subCode, input, output);
    } catch (...) {
        return kNotServed;
    }
}

} // extern "C"
