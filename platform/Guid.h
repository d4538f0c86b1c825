// GUIDs: random version-4 values and their text forms.
//   StringFromGUID2: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
//   UuidToStringW:   "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case.
#pragma once

#include "platform/Com.h"
#include "platform/WinTypes.h"

using UUID = GUID;
using RPC_WSTR = WCHAR*;
using RPC_STATUS = LONG;
using LPCLSID = CLSID*;
using LPIID = IID*;

#define RPC_S_OK 0
#define RPC_S_INVALID_STRING_UUID 1705
#define CO_E_CLASSSTRING ZqHr(0x800401F3)
#define CHARS_IN_GUID 39

extern "C" {
HRESULT CoCreateGuid(GUID* guid);
// Characters written including the terminator; 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
// The text is CoTaskMemAlloc'd.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
// Braced form only; CO_E_CLASSSTRING (CLSID) / E_INVALIDARG (IID) otherwise.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

RPC_STATUS UuidCreate(UUID* uuid);
// The text is freed with RpcStringFreeW.
RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid);
RPC_STATUS RpcStringFreeW(RPC_WSTR* text);
}

namespace zq {

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters, any case).
bool ParseGuidText(const WCHAR* text, GUID& guid);

} // namespace zq
