// IUnknown for the platform's own COM objects: an atomic reference count and
// a QueryInterface that answers IUnknown and the listed interface ids with
// the one interface the object implements. The object deletes itself when
// the last reference goes.
#pragma once

#include <atomic>

#include "platform/Com.h"
#include "platform/WinError.h"

namespace zq {

template <class Interface, const IID&... Iids>
class CUnknownImpl : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    CUnknownImpl() = default;
    virtual ~CUnknownImpl() = default;

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace zq
