// The class object of CLSID_DOMDocument60 that CoCreateInstance finds in the
// platform's class table.
#pragma once

#include "platform/Com.h"
#include "platform/UnknownImpl.h"

namespace zq::xml {

class CDomDocumentFactory final : public CUnknownImpl<IClassFactory, IID_IClassFactory> {
public:
    // CLASS_E_NOAGGREGATION for an outer object.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

// A new class object (one reference); null when memory runs out.
IUnknown* CreateDomDocumentFactory();

} // namespace zq::xml
