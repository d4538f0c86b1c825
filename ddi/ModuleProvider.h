// The PrintTicket provider as the module's COM server hands it out: it keeps
// the module loaded while it lives.
#pragma once

#include "ddi/ModuleObjects.h"
#include "platform/Com.h"
#include "printticket/PTProviderUniv.h"

namespace DDI {

class CModuleProvider final : public PTProvider::IPTProviderUniv {
public:
    explicit CModuleProvider(PTProvider::PTDataManagerMaker maker) : IPTProviderUniv(std::move(maker)) {}

private:
    CModuleObjectRef m_moduleObject;
};

// The data manager of a printer for the provider: a run-time-line data
// manager of the line asked for, bound to the printer; null when the printer
// cannot be bound.
std::unique_ptr<PTProvider::IPTDataManagerAccess> MakePrinterDataManager(HANDLE printer, int productLine);

// A provider with reference count 1 and no printer bound, for the class
// factory.
IUnknown* MakeModuleProvider();

} // namespace DDI
