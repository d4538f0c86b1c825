// The base of the forwarding DEVMODE-API objects: bound to the caller's
// context record for one call. The forwarders bind no data manager of their
// own: the product line is the outside module's business.
#pragma once

#include "api/devmode/DevmodeAPI.h"

namespace DevmodeAPI {

class CZQDIWrapperCommon : public CDevmodeAPI {
public:
    explicit CZQDIWrapperCommon(void* context) : context_(context) {}

    // None: no forwarding operation binds a data manager.
    DataMgr::CDataManagerCommon* CreateDataManager() override;

    void* Context() const { return context_; }

private:
    void* context_;
};

} // namespace DevmodeAPI
