/*
 * Creates a provider through the supplied maker and hands out the interface asked for, turning
 * exceptions into a null provider.
 */
#include "ddi/ZQUnivClassFactory.h"

#include "platform/WinError.h"

namespace DDI {

namespace {

IUnknown* MakeProvider(ProviderMaker maker)
{
    if (maker == nullptr) {
        return nullptr;
    }
    try {
        return maker();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

HRESULT STDMETHODCALLTYPE IZQUnivClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    IUnknown* provider = MakeProvider(m_maker);
    if (provider == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = provider->QueryInterface(riid, object);
    // Drops the maker's own reference: after a successful query the caller's remains, after a
    // failed one the provider goes away.
    provider->Release();
    return result;
}

} // namespace DDI
