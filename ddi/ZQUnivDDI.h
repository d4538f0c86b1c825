// The entry object made for one export call.
#pragma once

#include "ddi/ZQCommonDDI.h"

namespace DDI {

class CZQUnivDDI : public CZQCommonDDI {
public:
    HRESULT GetPrivateDevModeSize(DWORD* size) override;
    // Types outside the implementation table and a null out-parameter are
    // invalid arguments. The printer, document and driver events are not
    // served yet: their types answer E_NOTIMPL and their entry operations
    // answer their creation-failure values.
    HRESULT CreateImplementObject(int type, IImplementObject** object) override;
};

// True for the type numbers that name an implementation object.
bool IsImplementType(int type);

} // namespace DDI
