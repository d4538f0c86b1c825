// The in-process COM server of the printer interface module: the class id it
// serves and the two COM exports.
#pragma once

#include "ddi/ZQUnivClassFactory.h"
#include "platform/Com.h"

namespace DDI {

// {46AC151B-8490-4531-96CC-55BF2BF19E11}
inline constexpr CLSID kPrintTicketProviderClsid = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

// The work of DllGetClassObject with the provider maker the factory uses.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object, ProviderMaker maker);
// S_OK when no factory, provider or server lock is alive, else S_FALSE.
HRESULT CanUnloadNow();

} // namespace DDI

extern "C" {
ZQ_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object);
ZQ_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
}
