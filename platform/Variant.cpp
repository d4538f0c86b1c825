/*
 * Manages what a tagged value owns: clearing frees it and copying duplicates it, so that two
 * variants do not free the same text or reference. Clearing ends in VariantInit, and copying
 * clears its destination first.
 */
#include "platform/Variant.h"

#include "platform/WinError.h"

namespace {

bool IsKnownKind(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

} // namespace

extern "C" {

void VariantInit(VARIANTARG* variant)
{
    if (!variant)
        return;
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
    // The widest member of the union, so the pointers read as null too.
    variant->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (!IsKnownKind(variant->vt))
        return DISP_E_BADVARTYPE;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    else if (variant->vt == VT_UNKNOWN && variant->punkVal)
        variant->punkVal->Release();
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // Checked before the destination is cleared, which therefore keeps its value when the source
    // is refused.
    if (!IsKnownKind(source->vt))
        return DISP_E_BADVARTYPE;
    // Clearing first would free the very value to be copied.
    if (destination == source)
        return S_OK;
    const HRESULT cleared = VariantClear(destination);
    if (FAILED(cleared))
        return cleared;
    if (source->vt == VT_BSTR && source->bstrVal) {
        BSTR copy = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy)
            return E_OUTOFMEMORY;
        // Set after the allocation succeeded; on failure the destination stays VT_EMPTY.
        destination->vt = VT_BSTR;
        destination->bstrVal = copy;
        return S_OK;
    }
    *destination = *source;
    if (source->vt == VT_UNKNOWN && source->punkVal)
        source->punkVal->AddRef();
    return S_OK;
}

} // extern "C"
