// A record of settings as the conversion of earlier model versions sees it
// (a DEVMODE, a user preset): what it holds of each function, and the model
// capability word it was written with where it keeps one.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {

class IRecordView {
public:
    virtual ~IRecordView() = default;

    // The value the record holds for the function (an element id, or an
    // integer); false when it holds none.
    virtual bool Get(DWORD functionId, LONG* value) const = 0;
    virtual void Set(DWORD functionId, LONG value) = 0;
    // The model's PrinterCapsCommon word when the record was written; false
    // when the record keeps none.
    virtual bool Capabilities(DWORD* word) const = 0;
};

} // namespace UICore
