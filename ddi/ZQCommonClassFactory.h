// The reference-counted class factory base of the module's COM server. It
// answers IUnknown and IClassFactory, counts itself among the module objects
// and deletes itself on its last Release; the product of CreateInstance is the
// derived factory's.
#pragma once

#include <atomic>

#include "ddi/ModuleObjects.h"
#include "platform/Com.h"

namespace DDI {

class IZQCommonClassFactory : public IClassFactory {
public:
    IZQCommonClassFactory() = default;
    IZQCommonClassFactory(const IZQCommonClassFactory&) = delete;
    IZQCommonClassFactory& operator=(const IZQCommonClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
    virtual ~IZQCommonClassFactory() = default;

private:
    std::atomic<ULONG> m_references{1};
    CModuleObjectRef m_moduleObject;
};

} // namespace DDI
