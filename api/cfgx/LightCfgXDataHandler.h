// Reads three numbers of a configuration (CfgX) file without building a
// settings model: the product line it was made for (the root's
// printer_category), the version of the model (the root's version) and the
// value of its CustomDriverInfo item. Never writes.
// Use: Load, then any getter any number of times, on one thread.
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "settings/ThreadComInit.h"

class CZQXmlHandler;

namespace CFGXAPI {

class CLightCfgXDataHandler {
public:
    CLightCfgXDataHandler();
    virtual ~CLightCfgXDataHandler();
    CLightCfgXDataHandler(const CLightCfgXDataHandler&) = delete;
    CLightCfgXDataHandler& operator=(const CLightCfgXDataHandler&) = delete;

    bool Load(LPCWSTR path);
    // The magnitude of the root's printer_category, decimal or "0x"
    // hexadecimal; 0 (and true) for a text that is no number; false when the
    // root lacks the attribute.
    bool GetPrinterCategory(DWORD* category);
    // The root's version (a model's version, which the records written under
    // it keep); false when the root has none or it is no number.
    bool GetModelVersion(DWORD* version);
    // The CustomDriverInfo value; true with the value left as it was when the
    // item has no value attribute; false when the file has no such item.
    bool GetCustomDriverInfo(DWORD* value);

private:
    UICore::ThreadComInit com_;
    std::unique_ptr<CZQXmlHandler> xml_;
    bool loaded_ = false;
};

} // namespace CFGXAPI
