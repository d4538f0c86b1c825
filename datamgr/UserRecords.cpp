/*
 * Converts user records between their fixed byte layout and usable values, and moves them to and
 * from the registry and the printer data. Field helpers work at byte offsets within a record;
 * above them, storage functions transfer it whole. The confidential-job pair adds a protection
 * step between record and registry value, while the other records are stored as they are. Readers
 * report failure as false and leave the caller's record unchanged.
 */
#include "datamgr/UserRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/DataProtection.h"
#include "platform/Identity.h"
#include "platform/Memory.h"
#include "platform/WideString.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQRegCtrl.h"
#include "settings/UICore.h"

namespace DataMgr {

namespace {

constexpr std::size_t kKeyPathChars = 260;
// One byte of the field stays zero as the terminator: 84 - 1 = 83.
constexpr std::size_t kUserIdMostBytes = UserAuthField::UserIdBytes - 1;

WORD ReadChar(const SUserRecord& record, std::size_t offset)
{
    return static_cast<WORD>(record[offset] | (record[offset + 1] << 8));
}

void WriteChar(SUserRecord& record, std::size_t offset, WORD value)
{
    record[offset] = static_cast<BYTE>(value);
    record[offset + 1] = static_cast<BYTE>(value >> 8);
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx; Utf8Prefix uses this to find
// character boundaries.
bool IsUtf8Continuation(char byte)
{
    constexpr unsigned char kMask = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    return (static_cast<unsigned char>(byte) & kMask) == kContinuation;
}

// Frees a blob that the data protection allocated.
class CProtectedBlob {
public:
    CProtectedBlob() = default;
    // The protection calls allocate their output with LocalAlloc, so it must go back through
    // LocalFree; doing it here covers the early returns too.
    ~CProtectedBlob()
    {
        if (blob.pbData != nullptr) {
            LocalFree(blob.pbData);
        }
    }
    CProtectedBlob(const CProtectedBlob&) = delete;
    CProtectedBlob& operator=(const CProtectedBlob&) = delete;

    DATA_BLOB blob{0, nullptr};
};

} // namespace

DWORD ReadRecordWord(const SUserRecord& record, std::size_t offset)
{
    return static_cast<DWORD>(record[offset]) | (static_cast<DWORD>(record[offset + 1]) << 8) |
           (static_cast<DWORD>(record[offset + 2]) << 16) | (static_cast<DWORD>(record[offset + 3]) << 24);
}

// Lowest byte first, whatever the alignment of the offset: 0x00010001 is stored as 01 00 01 00.
// ReadRecordWord relies on the same order.
void WriteRecordWord(SUserRecord& record, std::size_t offset, DWORD value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<BYTE>(value >> (8 * i));
    }
}

// The whole field is zeroed first, so no remains of a longer earlier text follow the new one and
// the zeros serve as terminator. 'A' (0x0041) becomes 0xFFBE, stored as BE FF.
void PutInvertedText(SUserRecord& record, std::size_t offset, std::size_t chars, std::u16string_view text)
{
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), 2 * chars, BYTE{0});
    const std::size_t kept = std::min(text.size(), chars);
    for (std::size_t i = 0; i < kept && text[i] != 0; ++i) {
        WriteChar(record, offset + 2 * i, static_cast<WORD>(~static_cast<WORD>(text[i])));
    }
}

std::u16string TakeInvertedText(const SUserRecord& record, std::size_t offset, std::size_t chars)
{
    std::u16string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const WORD stored = ReadChar(record, offset + 2 * i);
        // The terminator is stored as a plain zero, not inverted, so it must be tested before the
        // character is turned back.
        if (stored == 0) {
            break;
        }
        text.push_back(static_cast<char16_t>(static_cast<WORD>(~stored)));
    }
    return text;
}

bool HasTerminator(const SUserRecord& record, std::size_t offset, std::size_t chars)
{
    for (std::size_t i = 0; i < chars; ++i) {
        if (ReadChar(record, offset + 2 * i) == 0) {
            return true;
        }
    }
    return false;
}

std::string Utf8Prefix(std::u16string_view text, std::size_t most)
{
    std::string utf8 = zq::WideToUtf8(text.substr(0, text.find(u'\0')));
    if (utf8.size() <= most) {
        return utf8;
    }
    // utf8[cut] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's start. With most = 83, 82 ASCII letters and a two-byte character make 84
    // bytes: byte 83 is a continuation, so the cut becomes 82 and the character is left out whole.
    std::size_t cut = most;
    while (cut > 0 && IsUtf8Continuation(utf8[cut])) {
        --cut;
    }
    utf8.resize(cut);
    return utf8;
}

void PutInvertedUserId(SUserRecord& record, std::u16string_view text)
{
    const std::string utf8 = Utf8Prefix(text, kUserIdMostBytes);
    std::fill_n(record.begin() + UserAuthField::UserId, UserAuthField::UserIdBytes, BYTE{0});
    // UTF-8 never contains the byte 0xFF, so no inverted byte is zero and none can be mistaken for
    // the terminator.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        record[UserAuthField::UserId + i] = static_cast<BYTE>(~static_cast<unsigned char>(utf8[i]));
    }
}

std::u16string TakeInvertedUserId(const SUserRecord& record)
{
    std::string utf8;
    // The field is the last of the record (12 + 84 = 96), so the record's end also bounds an id
    // without terminator.
    for (std::size_t i = UserAuthField::UserId; i < kUserRecordSize && record[i] != 0; ++i) {
        utf8.push_back(static_cast<char>(~record[i]));
    }
    return zq::Utf8ToWide(utf8);
}

bool CallingUserName(std::u16string* name)
{
    constexpr DWORD kMostUserNameChars = 260;
    WCHAR buffer[kMostUserNameChars + 1] = {};
    DWORD size = kMostUserNameChars;
    if (name == nullptr || !GetUserNameW(buffer, &size)) {
        return false;
    }
    *name = buffer;
    return true;
}

bool ProtectUserRecord(const SUserRecord& record, std::vector<BYTE>& blob)
{
    SUserRecord copy = record;
    DATA_BLOB in{kUserRecordSize, copy.data()};
    CProtectedBlob out;
    // With UI forbidden, the call fails instead of showing a prompt. The same flag is used when
    // unprotecting.
    const BOOL done = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
    // The clear copy does not outlive the call.
    std::fill(copy.begin(), copy.end(), BYTE{0});
    if (!done || out.blob.pbData == nullptr) {
        return false;
    }
    blob.assign(out.blob.pbData, out.blob.pbData + out.blob.cbData);
    return true;
}

// The size check comes before the copy, because record has room for exactly kUserRecordSize bytes.
// The clear bytes are wiped before the blob is freed.
bool UnprotectUserRecord(const BYTE* blob, DWORD size, SUserRecord& record)
{
    if (blob == nullptr || size == 0) {
        return false;
    }
    std::vector<BYTE> copy(blob, blob + size);
    DATA_BLOB in{size, copy.data()};
    CProtectedBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob) ||
        out.blob.pbData == nullptr || out.blob.cbData != kUserRecordSize) {
        return false;
    }
    std::memcpy(record.data(), out.blob.pbData, kUserRecordSize);
    std::memset(out.blob.pbData, 0, out.blob.cbData);
    return true;
}

bool BuildUserKeyPath(HANDLE printer, const PRINTER_INFO_2W* info, std::u16string& path)
{
    if (info == nullptr || info->pPrinterName == nullptr || info->pDriverName == nullptr) {
        return false;
    }
    WCHAR buffer[kKeyPathChars] = {};
    // The size is passed in bytes, not characters: 260 characters are 520 bytes.
    DWORD size = sizeof(buffer);
    if (BuildPrinterUserKeyPath(printer, info->pPrinterName, info->pDriverName, buffer, &size) != ERROR_SUCCESS) {
        return false;
    }
    path = buffer;
    return true;
}

bool ReadUserRecord(CZQRegCtrl& key, const WCHAR* name, SUserRecord& record)
{
    // The first query asks only for the size, which rejects a value of another length before any
    // data is read. The size is checked again after the second query, since the value may change
    // in between.
    DWORD size = 0;
    if (!key.QueryBinary(name, nullptr, &size) || size != kUserRecordSize) {
        return false;
    }
    SUserRecord read{};
    if (!key.QueryBinary(name, read.data(), &size) || size != kUserRecordSize) {
        return false;
    }
    record = read;
    return true;
}

bool WriteUserRecord(CZQRegCtrl& key, const WCHAR* name, const SUserRecord& record)
{
    return key.SetBinary(name, record.data(), kUserRecordSize);
}

// The buffer is sized from the value: a protected record is longer than the
// record itself.
bool ReadConfidentialJobRecord(CZQRegCtrl& key, SUserRecord& record)
{
    constexpr DWORD kMostBlobBytes = 4096;
    DWORD size = 0;
    // The limit keeps a damaged or foreign value from causing a large allocation; an empty value
    // counts as no record.
    if (!key.QueryBinary(kConfidentialJobValue, nullptr, &size) || size == 0 || size > kMostBlobBytes) {
        return false;
    }
    std::vector<BYTE> blob(size, 0);
    // The query may update size, so the number of bytes unprotected follows this read and not the
    // first one.
    if (!key.QueryBinary(kConfidentialJobValue, blob.data(), &size)) {
        return false;
    }
    return UnprotectUserRecord(blob.data(), size, record);
}

bool WriteConfidentialJobRecord(CZQRegCtrl& key, const SUserRecord& record)
{
    std::vector<BYTE> blob;
    // Nothing is written when protection fails, so the value already in the key stays.
    return ProtectUserRecord(record, blob) &&
           key.SetBinary(kConfidentialJobValue, blob.data(), static_cast<DWORD>(blob.size()));
}

bool ReadPrinterUserRecord(HANDLE printer, SUserRecord& record)
{
    SUserRecord read{};
    if (printer == nullptr ||
        GetPrinterDataFixed(printer, kUserAuthValue, read.data(), kUserRecordSize, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    record = read;
    return true;
}

bool WritePrinterUserRecord(HANDLE printer, const SUserRecord& record)
{
    // SetPrinterDataW takes non-const pointers, hence the copy of the record and the cast of the
    // value name.
    SUserRecord copy = record;
    return printer != nullptr && SetPrinterDataW(printer, const_cast<LPWSTR>(kUserAuthValue), REG_BINARY, copy.data(),
                                                 kUserRecordSize) == ERROR_SUCCESS;
}

bool AsksForJobUserAtPrintTime(UICore::CUICore& engine)
{
    constexpr DWORD kJobUserFunction = 192, kJobUserPlaceFunction = 193;
    DWORD on = 0;
    // The place is queried only when function 192 is on, and a failed query counts as no. With on
    // = 1 and place = 2 the answer is false; only place 3 gives true.
    DWORD place = 0;
    return engine.GetCurrentElementId(kJobUserFunction, &on, 0) == S_OK && on == 1 &&
           engine.GetCurrentElementId(kJobUserPlaceFunction, &place, 0) == S_OK && place == kUserAuthPerUserNextJob;
}

} // namespace DataMgr
