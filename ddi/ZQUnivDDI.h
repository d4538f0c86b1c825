// The entry object made for one export call.
#pragma once

#include "ddi/ZQCommonDDI.h"

namespace DDI {

class CZQUnivDDI : public CZQCommonDDI {
public:
    HRESULT GetPrivateDevModeSize(DWORD* size) override;
    // Types outside the implementation table and a null out-parameter are
    // invalid arguments. The product-line implementation objects are not part
    // of this module yet, so every valid type answers E_NOTIMPL and the entry
    // operations answer their creation-failure values.
    HRESULT CreateImplementObject(int type, IImplementObject** object) override;
};

// True for the type numbers that name an implementation object.
bool IsImplementType(int type);

} // namespace DDI
