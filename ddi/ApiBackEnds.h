// Where the exported API families meet their back ends: one row per family,
// each the factory or dispatcher the family's entry frame calls. A row that
// is null stands for a back end this module does not contain; the family's
// exports then answer their value for a missing back-end object. Tests put
// their own back ends here, and nowhere else.
#pragma once

#include <cstdint>
#include <memory>

#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDI2Exports.h"
#include "platform/WinTypes.h"

namespace DevmodeAPI {
class CZQDIWrapperByZQDI2;
} // namespace DevmodeAPI

namespace UIExpFunc {
class IDRVUIExFunc;
class CPasswordDialogCommon;
} // namespace UIExpFunc

namespace DDI {

struct SApiBackEnds {
    // ZQDI2: with a handle, the wrapper of that open handle (null for a value
    // that is no open handle); without one, the wrapper that opens the
    // printer named on *line, where line 0 is read from the printer and the
    // resolved line written back.
    DevmodeAPI::ZQDI2WrapperFactory createZQDI2Wrapper;
    // ZQDD: the forwarder of the caller's context record.
    std::unique_ptr<DevmodeAPI::CZQDIWrapperByZQDI2> (*createZQDIWrapperByZQDI2)(void* context);
    // DRVUICustomizeFunc: the nine arguments unchanged.
    uint32_t (*dispatchDRVUICustomizeFunc)(void* handle, uint32_t type, uint32_t id, uintptr_t value,
                                           uint32_t valueSize, void* buffer, uint32_t* bufferSize, void* data,
                                           int32_t* dataSize);
    // DRVUIExFunc1: the ink-line object with nothing bound.
    std::unique_ptr<UIExpFunc::IDRVUIExFunc> (*createDRVUIExFunc)();
    // DispPasswordDialog: the page-line password dialog object.
    std::unique_ptr<UIExpFunc::CPasswordDialogCommon> (*createPasswordDialog)();
};

// The rows the module's exports use.
SApiBackEnds& ApiBackEnds();
// The rows of this module's own back ends.
SApiBackEnds ModuleApiBackEnds();

} // namespace DDI
