// The automation VARIANT: a tagged value that DOM calls take and give (node
// values, attribute values, load and save targets, node kinds, references
// to other nodes). Only the kinds those calls use are offered.
#pragma once

#include "platform/Com.h"
#include "platform/WinTypes.h"

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        SHORT iVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        LONGLONG llVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

extern "C" {
// Makes the variant VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* variant);
// Frees a BSTR, releases an interface, then makes the variant VT_EMPTY.
// DISP_E_BADVARTYPE for a kind this layer does not know (nothing freed).
HRESULT VariantClear(VARIANTARG* variant);
// Clears the destination, then copies the source (a new BSTR, one more
// reference to an interface). E_OUTOFMEMORY when the text cannot be copied.
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
}

#define DISP_E_BADVARTYPE ZqHr(0x80020008)
#define DISP_E_TYPEMISMATCH ZqHr(0x80020005)
