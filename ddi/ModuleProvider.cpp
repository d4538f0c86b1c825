/*
 * Connects the PrintTicket provider to the data managers of the product lines.
 */
#include "ddi/ModuleProvider.h"

#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerUniv.h"
#include "printticket/PTHubDataManager.h"

namespace DDI {

std::unique_ptr<PTProvider::IPTDataManagerAccess> MakePrinterDataManager(HANDLE printer, int productLine)
{
    // Built once, on the first call, and shared by later ones.
    static const PTProvider::PTDataManagerMaker maker = PTProvider::MakeHubDataManagerMaker(
        [](int line) -> std::unique_ptr<DataMgr::CDataManagerCommon> { return DataMgr::MakeDataManagerUniv(line); });
    return maker(printer, productLine);
}

IUnknown* MakeModuleProvider()
{
    // The cast chooses the interface through which the object is handed out as IUnknown.
    return static_cast<IPrintTicketProvider*>(new CModuleProvider(&MakePrinterDataManager));
}

} // namespace DDI
