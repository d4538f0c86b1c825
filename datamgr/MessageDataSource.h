// The part of a data manager that the message descriptions and the
// style-template condition evaluators read. The data manager implements it;
// every getter answers null when its companion cannot be made.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "services/LogPrinterSummary.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace UIRes {
class CUIStyleTemplateManager;
}

namespace DataMgr {

class IMessageDataSource {
public:
    virtual ~IMessageDataSource() = default;
    virtual UICore::CUICore* GetUICore() = 0;
    virtual const PRINTER_INFO_2W* GetPrinterInfo2() = 0;
    virtual IUIResource* GetUIResource() = 0;
    virtual IUIResource* GetLightUIResource() = 0;
    virtual UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() = 0;
    virtual ILogPrinterSummary* GetLogPrinter() = 0;
    // The value of an integer function, else the current element id; 0
    // without an engine.
    virtual DWORD GetItemValue(DWORD id, DWORD flags) = 0;
    virtual BOOL IsItemAvailable(DWORD id) = 0;
};

} // namespace DataMgr
