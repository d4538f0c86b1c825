/*
 * Supplies the reference counting, interface lookup and server lock of a class factory. The count
 * starts at one for the creator, and each successful QueryInterface adds one that the caller must
 * release. LockServer leaves that count alone and moves the module's object count instead.
 */
#include "ddi/ZQCommonClassFactory.h"

#include "platform/WinError.h"

namespace DDI {

HRESULT STDMETHODCALLTYPE IZQCommonClassFactory::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE IZQCommonClassFactory::AddRef() { return m_references.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE IZQCommonClassFactory::Release()
{
    // fetch_sub yields the old value, so an old count of 1 leaves 0. The local is returned because
    // the member is gone after the delete.
    const ULONG remaining = m_references.fetch_sub(1) - 1;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT STDMETHODCALLTYPE IZQCommonClassFactory::LockServer(BOOL lock)
{
    if (lock) {
        IncrementModuleObjects();
    } else {
        DecrementModuleObjects();
    }
    return S_OK;
}

} // namespace DDI
