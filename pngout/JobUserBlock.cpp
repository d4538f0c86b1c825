/*
 * Fills a job's user block with a login user id taken from one of two places in the current user's
 * registry. The context's flags decide between the pending login record, which is read, deleted
 * and decoded, and the registered id, which is copied as stored; both reads first ask the printer
 * for its driver name to find their key. A read that fails leaves the id empty, and the rest of
 * the block is still filled.
 */
#include "pngout/JobUserBlock.h"

#include <cstring>
#include <vector>

#include "formats/JobRecords.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQRegCtrl.h"

namespace zq::pngout {
namespace {

constexpr std::size_t kKeyChars = 260;
constexpr std::size_t kDriverKeyChars = 521;
constexpr int kUserIdChars = 256;

// PRINTER_INFO_2 through the two-call protocol; empty on failure.
std::vector<BYTE> GetPrinterInfo2(HANDLE printer)
{
    if (printer == nullptr)
        return {};
    DWORD needed = 0;
    // Asking with no buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the
    // size; other outcomes give no usable size.
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return {};
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer, 2, info.data(), needed, &needed))
        return {};
    return info;
}

// The strings in the result point into bytes, so the vector must outlive each use of them.
const PRINTER_INFO_2W* InfoOf(const std::vector<BYTE>& bytes)
{
    return reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
}

} // namespace

bool ReadPendingLoginUser(HANDLE printer, BYTE (&record)[kPendingLoginBytes])
{
    const auto info = GetPrinterInfo2(printer);
    if (info.empty())
        return false;
    WCHAR key[kKeyChars] = {};
    DWORD size = sizeof(key);
    if (BuildPrinterUserKeyPath(printer, InfoOf(info)->pPrinterName, InfoOf(info)->pDriverName, key, &size) !=
        ERROR_SUCCESS)
        return false;
    CZQRegCtrl reg;
    if (!reg.Open(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, false))
        return false;
    std::memset(record, 0, sizeof(record));
    DWORD bytes = kPendingLoginBytes;
    if (!reg.QueryValue(u"Data003", record, &bytes))
        return false;
    // Removed once read, so the same login is not picked up by a second job.
    RegDeleteValueW(reg.Key(), u"Data003");
    // The name never reaches past the record; a name without terminator keeps
    // its first 83 bytes so that the decoded text always ends inside it.
    for (DWORD i = kPendingLoginNameOffset; i < kPendingLoginBytes - 1 && record[i] != 0; ++i)
        record[i] = static_cast<BYTE>(~record[i]);
    // Bytes 12 to 94 are inverted above, for example 0xBE to 0x41, and byte 95 is the terminator.
    record[kPendingLoginBytes - 1] = 0;
    return true;
}

bool ReadRegisteredUserId(HANDLE printer, BYTE (&id)[kRegisteredIdBytes])
{
    const auto info = GetPrinterInfo2(printer);
    if (info.empty() || InfoOf(info)->pDriverName == nullptr)
        return false;
    WCHAR key[kDriverKeyChars] = {};
    if (FAILED(StringCchPrintfW(key, kDriverKeyChars, u"SOFTWARE\\ORVIX\\PRINTER\\%s", InfoOf(info)->pDriverName)))
        return false;
    CZQRegCtrl reg;
    if (!reg.Open(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, false))
        return false;
    DWORD bytes = kRegisteredIdBytes;
    return reg.QueryValue(u"ZQUserID", id, &bytes);
}

void BuildJobUserBlock(const void* ctx, HANDLE printer, bool categoryMode, _SJobUserBlock* block)
{
    *block = {};
    const auto source = zq::dspl::ReadAt<std::uint32_t>(ctx, kCtxUserIdSource);
    if (source & kUserIdPresent) {
        // The pending login wins when both source bits are set.
        if (source & kUserIdFromPendingLogin) {
            BYTE record[kPendingLoginBytes] = {};
            if (ReadPendingLoginUser(printer, record) &&
                MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(record + kPendingLoginNameOffset), -1,
                                    reinterpret_cast<LPWSTR>(block->userId), kUserIdChars) == 0)
                block->userId[0] = 0;
        } else if (source & kUserIdFromRegistered) {
            // The buffer starts zeroed, so a shorter stored id is followed by zeros in the block.
            BYTE id[kRegisteredIdBytes] = {};
            if (ReadRegisteredUserId(printer, id))
                std::memcpy(block->userId, id, sizeof(id));
        }
    }
    // categoryMode true gives 0 in both fields, false gives 1.
    const std::uint8_t outside = categoryMode ? 0 : 1;
    block->DriverCategoryType = outside;
    block->XAttribute = outside;
}

} // namespace zq::pngout
