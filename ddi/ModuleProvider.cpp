#include "ddi/ModuleProvider.h"

namespace DDI {

std::unique_ptr<PTProvider::IPTDataManagerAccess> MakePrinterDataManager(HANDLE, int) { return nullptr; }

IUnknown* MakeModuleProvider()
{
    return static_cast<IPrintTicketProvider*>(new CModuleProvider(&MakePrinterDataManager));
}

} // namespace DDI
