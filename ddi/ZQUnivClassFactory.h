// The class factory of the PrintTicket provider, the one class the module
// serves through COM.
#pragma once

#include "ddi/ZQCommonClassFactory.h"

namespace DDI {

// Makes one provider object with reference count 1 and no printer bound, or
// null when it cannot be made (it may also throw).
using ProviderMaker = IUnknown* (*)();

class IZQUnivClassFactory : public IZQCommonClassFactory {
public:
    // Without a maker no provider can be made and CreateInstance answers
    // E_OUTOFMEMORY, as for any failed creation.
    explicit IZQUnivClassFactory(ProviderMaker maker = nullptr) : m_maker(maker) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;

private:
    ProviderMaker m_maker;
};

} // namespace DDI
