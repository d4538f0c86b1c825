/*
 * Makes document objects for COM clients, refusing aggregation and turning lack of memory into an
 * HRESULT.
 */
#include "platform/xml/DomDocumentFactory.h"

#include <new>

#include "platform/xml/DomDocument.h"

namespace zq::xml {

HRESULT STDMETHODCALLTYPE CDomDocumentFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    CDomDocument* document = nullptr;
    try {
        document = new CDomDocument();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // QueryInterface adds the caller's reference before the construction reference is dropped; if
    // riid is refused, that Release drops the document instead of leaking it.
    const HRESULT result = document->QueryInterface(riid, object);
    document->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE CDomDocumentFactory::LockServer(BOOL)
{
    // The class lives in the platform library, which is never unloaded.
    return S_OK;
}

IUnknown* CreateDomDocumentFactory() { return new (std::nothrow) CDomDocumentFactory(); }

} // namespace zq::xml
