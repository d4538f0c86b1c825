/*
 * Reads printer records and printer data by asking for the size first and fetching second, and
 * builds a printer's per-user registry key path from its name. The two value readers share
 * ProbeValueSize, which settles missing and empty values before the caller's buffer is used.
 * BuildPrinterUserKeyPath chains the other helpers: it resolves a cluster name, turns backslashes
 * into commas, then formats and shortens the path. Nothing is kept between calls.
 */
#include "services/PrinterDataHelpers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"

namespace {

constexpr DWORD kProbeBytes = 4;
// Keeps byte counts inside a DWORD: the longest text accepted has 2147483646 characters, which
// with its terminator makes 4294967294 bytes.
constexpr std::size_t kMaxScanChars = 2147483647;
constexpr std::size_t kResolvedNameChars = 521;
constexpr std::size_t kMaxPlainNameChars = 520;
constexpr std::size_t kCommaNameChars = 261;
constexpr std::size_t kKeyPathChars = 520;
constexpr std::size_t kMaxKeyPathBytes = 510;
constexpr std::size_t kMaxKeyPathChars = 255;
constexpr char16_t kPublishedNameKey[] = u"DsSpooler";
constexpr char16_t kPublishedNameValue[] = u"printerName";

bool IsUsableHandle(HANDLE printer) { return printer != nullptr && printer != INVALID_HANDLE_VALUE; }

// Learns a value's stored size with a small read: the code to return at once
// (anything but 0/234, or 2 for an empty value), else 0 with the size.
DWORD ProbeValueSize(HANDLE printer, const WCHAR* valueName, DWORD& stored)
{
    BYTE scratch[kProbeBytes];
    DWORD type = 0;
    stored = 0;
    // A value of up to 4 bytes fits the scratch buffer and succeeds; a longer one answers
    // ERROR_MORE_DATA with its full size. Both show that the value exists, so both go on.
    DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, scratch, kProbeBytes, &stored);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return rc;
    if (rc == ERROR_SUCCESS && stored == 0)
        return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

// Length of a text that must end within kMaxScanChars characters.
bool BoundedLength(const WCHAR* text, std::size_t& length)
{
    for (length = 0; length < kMaxScanChars; ++length)
        if (text[length] == 0)
            return true;
    return false;
}

} // namespace

BYTE* GetPrinterInfoAlloc(HANDLE printer, DWORD level)
{
    if (!printer)
        return nullptr;
    DWORD needed = 0;
    if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    // The strings the record points to lie in this same buffer, so they are valid only until the
    // caller's delete[].
    BYTE* buffer = new (std::nothrow) BYTE[needed];
    if (!buffer)
        return nullptr;
    if (!GetPrinterW(printer, level, buffer, needed, &needed)) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

DWORD GetPrinterDataFixed(HANDLE printer, const WCHAR* valueName, void* buffer, DWORD expectedSize, DWORD* outSize)
{
    if (!valueName)
        return ERROR_INVALID_PARAMETER;
    DWORD stored = 0;
    if (DWORD rc = ProbeValueSize(printer, valueName, stored); rc != ERROR_SUCCESS)
        return rc;
    if (!buffer && outSize) {
        *outSize = stored;
        return ERROR_MORE_DATA;
    }
    // With 4 bytes expected and 8 stored, the caller gets the mismatch code and the buffer stays
    // untouched. Only the size is compared, not the registry type.
    if (expectedSize != stored)
        return kPrinterDataSizeMismatch;
    DWORD type = 0, got = 0;
    DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), expectedSize,
                               &got);
    if (outSize)
        *outSize = got;
    return rc;
}

DWORD GetPrinterDataString(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, DWORD capacity)
{
    if (!valueName)
        return ERROR_INVALID_PARAMETER;
    DWORD stored = 0;
    if (DWORD rc = ProbeValueSize(printer, valueName, stored); rc != ERROR_SUCCESS)
        return rc;
    // Computed in 64 bits because 0x80000000 characters would wrap to 0 bytes in a DWORD. A
    // capacity of 0 is turned away here as well, so capacity - 1 below cannot wrap.
    std::uint64_t capacityBytes = std::uint64_t(capacity) * sizeof(WCHAR);
    if (capacityBytes < std::uint64_t(stored) + sizeof(WCHAR) || capacityBytes > 0xFFFFFFFFull)
        return ERROR_MORE_DATA;
    DWORD type = 0, got = 0;
    // "ab" stored without a terminator gives got = 4 and puts the zero at index 2; an odd 5 bytes
    // puts it at index 3, behind the half character.
    DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<LPBYTE>(buffer),
                               static_cast<DWORD>(capacityBytes), &got);
    // A value stored without its terminator must not run on into the caller's memory.
    if (rc == ERROR_SUCCESS && buffer)
        buffer[std::min<std::size_t>(capacity - 1, (got + 1) / sizeof(WCHAR))] = 0;
    return rc;
}

DWORD ResolveClusterPrinterName(HANDLE printer, const WCHAR* name, WCHAR* buffer, DWORD* size)
{
    // A failed size query reports 0 bytes, so the caller does not allocate by a stale size. When a
    // buffer was given, the size stays as it was.
    auto failWith = [&](DWORD code) {
        if (size && !buffer)
            *size = 0;
        return code;
    };
    if (!IsUsableHandle(printer) || !name || !size)
        return failWith(ERROR_INVALID_PARAMETER);
    const std::size_t prefixChars = std::char_traits<char16_t>::length(kClusterPrinterPrefix);
    std::size_t nameLength = 0;
    if (!BoundedLength(name, nameLength) || nameLength < prefixChars ||
        std::memcmp(name, kClusterPrinterPrefix, prefixChars * sizeof(WCHAR)) != 0)
        return failWith(ERROR_INVALID_DATA);
    const WCHAR* server = name + prefixChars;
    // Only the server is taken from the name: "\\CSR|srv\queue" yields "srv", and "queue" gives
    // way to the published name.
    const WCHAR* end = server;
    while (*end && *end != u'\\')
        ++end;
    std::size_t serverChars = static_cast<std::size_t>(end - server);
    if (*end != u'\\' || serverChars == 0)
        return ERROR_INVALID_PARAMETER;

    DWORD type = 0, published = 0;
    DWORD rc = GetPrinterDataExW(printer, kPublishedNameKey, kPublishedNameValue, &type, nullptr, 0, &published);
    if (rc != ERROR_MORE_DATA && published == 0)
        return failWith(ERROR_INVALID_DATA);
    // The 8 bytes are three backslashes and one spare terminator. Server "srv" and a published
    // "Q1" stored with its terminator need 6 + 6 + 8 = 20 bytes.
    std::uint64_t needed = std::uint64_t(published) + 2 * serverChars + 8;
    if (needed > 0xFFFFFFFFull)
        return failWith(ERROR_INVALID_DATA);
    if (!buffer || *size < needed) {
        *size = static_cast<DWORD>(needed);
        return ERROR_MORE_DATA;
    }
    std::size_t at = 0;
    buffer[at++] = u'\\';
    buffer[at++] = u'\\';
    std::memcpy(buffer + at, server, serverChars * sizeof(WCHAR));
    at += serverChars;
    buffer[at++] = u'\\';
    DWORD got = 0;
    rc = GetPrinterDataExW(printer, kPublishedNameKey, kPublishedNameValue, &type,
                           reinterpret_cast<LPBYTE>(buffer + at), published, &got);
    // The needed size keeps one character spare behind the published name.
    buffer[at + published / sizeof(WCHAR)] = 0;
    *size = static_cast<DWORD>(needed);
    return rc;
}

DWORD ReplaceBackslashWithComma(const WCHAR* source, WCHAR* destination, DWORD* size)
{
    if (!size || !source)
        return ERROR_INVALID_PARAMETER;
    std::size_t length = 0;
    if (!BoundedLength(source, length))
        return ERROR_INVALID_DATA;
    std::uint64_t neededBytes = (std::uint64_t(length) + 1) * sizeof(WCHAR);
    // Saved first, because *size is about to be overwritten with the needed bytes, which are
    // reported whatever the result.
    DWORD capacity = *size;
    *size = static_cast<DWORD>(std::min<std::uint64_t>(neededBytes, 0xFFFFFFFFull));
    bool hasBackslash = std::find(source, source + length, u'\\') != source + length;
    bool fits = destination && capacity >= neededBytes;
    // ERROR_NOT_FOUND is returned whether or not the text was copied; the caller tells by
    // comparing the returned size with its capacity.
    if (!hasBackslash) {
        if (fits)
            std::memmove(destination, source, neededBytes);
        return ERROR_NOT_FOUND;
    }
    if (!fits)
        return ERROR_MORE_DATA;
    // memmove permits working in place. "\\srv\Q1" becomes ",,srv,Q1" and needs 18 bytes.
    std::memmove(destination, source, neededBytes);
    std::replace(destination, destination + length, u'\\', u',');
    return ERROR_SUCCESS;
}

DWORD BuildPrinterUserKeyPath(HANDLE printer, const WCHAR* printerName, const WCHAR* driverName, WCHAR* buffer,
                              DWORD* size)
{
    if (!printerName || !driverName || !size)
        return ERROR_INVALID_PARAMETER;
    WCHAR resolved[kResolvedNameChars] = {};
    DWORD resolvedSize = sizeof resolved;
    // Any failure, not just a name without the cluster prefix, falls back to the name as given.
    // That includes a null handle.
    if (ResolveClusterPrinterName(printer, printerName, resolved, &resolvedSize) != ERROR_SUCCESS) {
        std::size_t length = zq::services::kMaxTextCapacity;
        if (!BoundedLength(printerName, length) || length >= kMaxPlainNameChars)
            return ERROR_INVALID_DATA;
        std::memcpy(resolved, printerName, (length + 1) * sizeof(WCHAR));
    }
    if (resolved[0] == 0)
        return ERROR_INVALID_DATA;

    WCHAR comma[kCommaNameChars] = {};
    DWORD commaSize = sizeof comma;
    DWORD rc = ReplaceBackslashWithComma(resolved, comma, &commaSize);
    // ERROR_NOT_FOUND only means that there was no backslash to replace, as with a local printer's
    // plain name.
    if (rc != ERROR_SUCCESS && rc != ERROR_NOT_FOUND)
        return rc;
    // A name too long for the comma buffer was not copied; a key path built from
    // the empty buffer would name another printer's key.
    if (commaSize > sizeof comma)
        return ERROR_MORE_DATA;

    WCHAR path[kKeyPathChars];
    if (FAILED(FormatStringWHr(path, kKeyPathChars, u"%s%s\\%s", kPrinterUserKeyRoot, driverName, comma)))
        return ERROR_INVALID_DATA;
    std::size_t pathChars = StringLengthW(path, kKeyPathChars);
    // A path of 40 characters needs 82 bytes and is copied whole. One of 300 is capped at 510 + 2
    // = 512 bytes; room is then 255 and kept is 254. Since needed is at least 2 bytes, room is at
    // least 1 and room - 1 cannot wrap.
    DWORD needed = static_cast<DWORD>(std::min<std::size_t>(2 * pathChars, kMaxKeyPathBytes) + sizeof(WCHAR));
    if (*size < needed) {
        *size = needed;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!buffer)
        return ERROR_INVALID_PARAMETER;
    std::size_t room = std::min<std::size_t>(*size / sizeof(WCHAR), kMaxKeyPathChars);
    std::size_t kept = std::min(pathChars, room - 1);
    std::memcpy(buffer, path, kept * sizeof(WCHAR));
    buffer[kept] = 0;
    return ERROR_SUCCESS;
}
