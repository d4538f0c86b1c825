// What the document and default operations of a configuration-API handle
// need of the handle that owns them: its two documents and the settings model
// of its data manager. The handle (its data manager, work folder and
// product-line classes) implements it; the operations never own what it gives.
#pragma once

namespace UICore {
class CUICore;
}

namespace CFGXAPI {

class CCfgXUstXDataHandler;

class IConfigHandleContext {
public:
    virtual ~IConfigHandleContext() = default;
    // The handle's documents; null until the handle is initialised.
    virtual CCfgXUstXDataHandler* GetDataHandler() = 0;
    // False while the handle has no data manager.
    virtual bool HasDataManager() = 0;
    // The data manager's settings model; null when there is none (yet).
    virtual UICore::CUICore* GetSettingsModel() = 0;
};

} // namespace CFGXAPI
