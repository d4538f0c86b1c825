/*
 * Converts GUIDs to and from text and makes random ones, behind the COM and RPC entry points. Both
 * text directions share one core: FormatGuid writes the plain 36-character form and ParseGuidText
 * reads it, while the COM functions add or demand braces around it and the RPC ones use it bare.
 * Text handed out is allocated here in two different ways, so how it must be released depends on
 * the function that returned it.
 */
#include "platform/Guid.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/WideString.h"
#include "platform/WinError.h"

namespace {

constexpr std::size_t kPlainGuidChars = 36;

std::string FormatGuid(const GUID& g, bool upper)
{
    char text[40];
    std::snprintf(text, sizeof text,
                  upper ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                        : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return text;
}

int HexValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Takes exactly the given number of digits, most significant first: "1aF" gives 0x1, 0x1A, then
// 0x1AF. Eight digits fill the 32-bit value, so callers never ask for more.
bool ReadHex(const WCHAR* text, int digits, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[i]);
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    return true;
}

bool ParseBraced(LPCOLESTR text, GUID& guid)
{
    if (!text || text[0] != u'{')
        return false;
    // Stopping at the first terminator keeps the fixed indexes below from reading past the end of
    // a shorter string.
    for (std::size_t i = 1; i <= kPlainGuidChars; ++i)
        if (text[i] == 0)
            return false;
    return text[kPlainGuidChars + 1] == u'}' && text[kPlainGuidChars + 2] == 0 && zq::ParseGuidText(text + 1, guid);
}

WCHAR* CopyToWide(const std::string& ascii, WCHAR* out)
{
    for (std::size_t i = 0; i < ascii.size(); ++i)
        out[i] = static_cast<WCHAR>(ascii[i]);
    out[ascii.size()] = 0;
    return out;
}

} // namespace

namespace zq {

// Looks at the first 36 characters only and accepts whatever follows, so each caller checks the
// end of the text itself. The result is built in a local copy, leaving guid untouched on failure.
bool ParseGuidText(const WCHAR* text, GUID& guid)
{
    if (!text)
        return false;
    for (std::size_t i = 0; i < kPlainGuidChars; ++i)
        if (text[i] == 0)
            return false;
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return false;
    std::uint32_t v = 0;
    GUID g{};
    if (!ReadHex(text, 8, v))
        return false;
    g.Data1 = v;
    if (!ReadHex(text + 9, 4, v))
        return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text + 14, 4, v))
        return false;
    g.Data3 = static_cast<WORD>(v);
    // Data4 is stored byte by byte in text order; the jump from 21 to 24 steps over the dash at
    // 23.
    static const int kByteOffsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text + kByteOffsets[i], 2, v))
            return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    guid = g;
    return true;
}

} // namespace zq

extern "C" {

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    GUID g{};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&g), sizeof g) != 1)
        return E_FAIL;
    // Only the top four bits are replaced: 0xABCD becomes 0x4BCD.
    g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);   // version 4
    // The top two bits become binary 10, so 0xFF turns into 0xBF.
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    *guid = g;
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity)
{
    if (!text || capacity < CHARS_IN_GUID)
        return 0;
    CopyToWide("{" + FormatGuid(guid, true) + "}", text);
    return CHARS_IN_GUID;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    // COM convention: the caller releases this string with CoTaskMemFree.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, out, CHARS_IN_GUID);
    *text = out;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    return ParseBraced(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid)
{
    if (!iid)
        return E_INVALIDARG;
    return ParseBraced(text, *iid) ? S_OK : E_INVALIDARG;
}

RPC_STATUS UuidCreate(UUID* uuid) { return SUCCEEDED(CoCreateGuid(uuid)) ? RPC_S_OK : ERROR_INVALID_PARAMETER; }

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text)
{
    if (!uuid || !text)
        return ERROR_INVALID_PARAMETER;
    // Must be released through RpcStringFreeW, whose delete[] matches this allocation.
    auto* out = new (std::nothrow) WCHAR[kPlainGuidChars + 1];
    if (!out)
        return ERROR_OUTOFMEMORY;
    *text = CopyToWide(FormatGuid(*uuid, false), out);
    return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid)
{
    if (!uuid)
        return ERROR_INVALID_PARAMETER;
    // A null string stands for the nil UUID and is no error.
    if (!text) {
        *uuid = GUID{};
        return RPC_S_OK;
    }
    // Rejects longer text, which ParseGuidText alone would accept.
    if (zq::WideLengthBounded(text, kPlainGuidChars + 1) != kPlainGuidChars)
        return RPC_S_INVALID_STRING_UUID;
    return zq::ParseGuidText(text, *uuid) ? RPC_S_OK : RPC_S_INVALID_STRING_UUID;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text)
{
    if (text) {
        delete[] * text;
        *text = nullptr;
    }
    return RPC_S_OK;
}

} // extern "C"
