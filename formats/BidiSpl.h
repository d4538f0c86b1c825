// The bidirectional printer-communication interfaces of the spooler: a
// request object that carries one schema query and its answers, and the
// object that binds a printer and sends requests to it.
#pragma once

#include "platform/Com.h"
#include "platform/WinTypes.h"

#define BIDI_ACCESS_ADMINISTRATOR 0x1
#define BIDI_ACCESS_USER 0x2

inline constexpr WCHAR BIDI_ACTION_GET[] = u"Get";

enum BIDI_TYPE : DWORD {
    BIDI_NULL = 0,
    BIDI_INT = 1,
    BIDI_FLOAT = 2,
    BIDI_BOOL = 3,
    BIDI_STRING = 4,
    BIDI_TEXT = 5,
    BIDI_ENUM = 6,
    BIDI_BLOB = 7,
};

inline constexpr CLSID CLSID_BidiRequest = {
    0xB9162A23, 0x45F9, 0x47CC, {0x80, 0xF5, 0xFE, 0x0F, 0xE9, 0xB9, 0xE1, 0xA2}};
inline constexpr CLSID CLSID_BidiSpl = {0x2A614240, 0xA4C5, 0x4C33, {0xBD, 0x87, 0x1B, 0xC7, 0x09, 0x33, 0x16, 0x39}};
inline constexpr IID IID_IBidiRequest = {0x8F348BD7, 0x4B47, 0x4755, {0x8A, 0x9D, 0x0F, 0x42, 0x2D, 0xF3, 0xDC, 0x89}};
inline constexpr IID IID_IBidiSpl = {0xD580DC0E, 0xDE39, 0x4649, {0xBA, 0xA8, 0xBF, 0x0B, 0x85, 0xA0, 0x3A, 0x97}};

struct IBidiRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetSchema(LPCWSTR schema) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputData(DWORD type, const BYTE* data, UINT size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResult(HRESULT* result) = 0;
    // The schema and the data are CoTaskMemAlloc blocks that the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetOutputData(DWORD index, LPWSTR* schema, DWORD* type, BYTE** data,
                                                    ULONG* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnumCount(DWORD* total) = 0;
};

struct IBidiSpl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BindDevice(LPCWSTR deviceName, DWORD access) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnbindDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE SendRecv(LPCWSTR action, IBidiRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE MultiSendRecv(LPCWSTR action, IUnknown* requests) = 0;
};
