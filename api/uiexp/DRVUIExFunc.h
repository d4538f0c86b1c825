// The object behind DRVUIExFunc1: made for one call with nothing bound, asked
// once to serve the call's code and deleted.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace UIExpFunc {

class IDRVUIExFunc {
public:
    virtual ~IDRVUIExFunc() = default;
    // The code's own result; 0 for a code or sub-code it does not serve.
    virtual LONG Dispatch(LONG code, LONG subCode, void* input, void* output) = 0;
};

// The ink-line object (CDRVUIExFuncInk) with its data manager and printer
// still unset; null when it cannot be made. Defined by the extended-UI back
// end.
std::unique_ptr<IDRVUIExFunc> CreateDRVUIExFuncInk();

} // namespace UIExpFunc
