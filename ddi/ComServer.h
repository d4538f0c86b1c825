// The in-process COM server of the printer interface module: the class id it
// serves and the two COM exports.
#pragma once

#include "ddi/ZQUnivClassFactory.h"
#include "formats/PrintTicketClass.h"
#include "platform/Com.h"

namespace DDI {

inline constexpr CLSID kPrintTicketProviderClsid = zq::formats::kPrintTicketProviderClsid;

// The work of DllGetClassObject with the provider maker the factory uses.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object, ProviderMaker maker);
// S_OK when no factory, provider or server lock is alive, else S_FALSE.
HRESULT CanUnloadNow();

} // namespace DDI

extern "C" {
ZQ_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object);
ZQ_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
}
