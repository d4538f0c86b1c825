/*
 * Serves one COM class, the print ticket provider, through a class factory. DllGetClassObject
 * passes its call to GetClassObject with the module's provider maker, and DllCanUnloadNow answers
 * from the shared count of live module objects.
 */
#include "ddi/ComServer.h"

#include <new>

#include "ddi/ModuleProvider.h"
#include "platform/WinError.h"

namespace DDI {

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object, ProviderMaker maker)
{
    if (!(clsid == kPrintTicketProviderClsid)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    IZQUnivClassFactory* factory = nullptr;
    try {
        factory = new IZQUnivClassFactory(maker);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // QueryInterface takes the caller's reference, so the Release after it drops only the creating
    // one; if riid is refused, that Release frees the factory.
    const HRESULT result = factory->QueryInterface(riid, object);
    factory->Release();
    return result;
}

HRESULT CanUnloadNow() { return ModuleObjectCount() == 0 ? S_OK : S_FALSE; }

} // namespace DDI

extern "C" {

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    try {
        return DDI::GetClassObject(clsid, riid, object, &DDI::MakeModuleProvider);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return DDI::CanUnloadNow(); }

} // extern "C"
