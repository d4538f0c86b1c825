// Status exports of the status monitor's communication library. Files under
// <system root>/stmstatus/:
//   reply      bytes every status export answers with (missing: failure, 0)
//   extra      decimal extra value of the newer exports (missing: 0)
//   channel2   decimal answer of PrCheckCurrentChannel2 (missing: -1)
//   deviceid   the device ID PrGetDeviceID answers (missing: failure)
//   calls      written: one line "<export>|<printer name>" per call
// The older build has only PrGetPrinterStatus and PrGetDeviceID; a middle one
// lacks PrGetPrinterStatus3.
#include "platform/Memory.h"
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr char kFolder[] = "stmstatus";

void Record(const char* exportName, const std::string& printer)
{
    zq::standin::AppendLine(kFolder, "calls", std::string(exportName) + "|" + printer);
}

std::string Utf8(LPCWSTR text) { return text != nullptr ? zq::WideToUtf8(text) : std::string("<null>"); }

// The reply in a block of `allocate`; its size, or 0 without a reply.
template <typename Allocate>
INT AnswerReply(BYTE** reply, Allocate allocate)
{
    *reply = nullptr;
    std::string bytes;
    if (!zq::standin::ReadAll(kFolder, "reply", bytes) || bytes.empty())
        return 0;
    auto* copy = static_cast<BYTE*>(allocate(bytes.size()));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, bytes.data(), bytes.size());
    *reply = copy;
    return static_cast<INT>(bytes.size());
}

} // namespace

#ifndef ZQ_STMSTATUS_OLD
namespace {

INT NewerStatus(const char* exportName, LPCWSTR printerName, BYTE** reply, DWORD* extra)
{
    try {
        Record(exportName, Utf8(printerName));
        if (printerName == nullptr || reply == nullptr || extra == nullptr)
            return 0;
        *extra = static_cast<DWORD>(zq::standin::ReadNumber(kFolder, "extra", 0));
        return AnswerReply(reply, [](size_t size) { return std::malloc(size); });
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace
#endif

extern "C" {

#ifndef ZQ_STMSTATUS_OLD
#ifndef ZQ_STMSTATUS_NO3
__attribute__((visibility("default"))) INT PrGetPrinterStatus3(LPCWSTR printerName, BYTE** reply, DWORD* extra,
                                                               HANDLE printer)
{
    return printer == nullptr ? 0 : NewerStatus("PrGetPrinterStatus3", printerName, reply, extra);
}
#endif

__attribute__((visibility("default"))) INT PrGetPrinterStatus2(LPCWSTR printerName, BYTE** reply, DWORD* extra)
{
    return NewerStatus("PrGetPrinterStatus2", printerName, reply, extra);
}

__attribute__((visibility("default"))) void PrReleasePrinterStatus(BYTE* reply) { std::free(reply); }

__attribute__((visibility("default"))) INT PrCheckCurrentChannel2(LPCWSTR printerName)
{
    try {
        Record("PrCheckCurrentChannel2", Utf8(printerName));
        return printerName == nullptr ? -1 : static_cast<INT>(zq::standin::ReadNumber(kFolder, "channel2", -1));
    } catch (const std::exception&) {
        return -1;
    }
}
#endif

__attribute__((visibility("default"))) INT PrGetPrinterStatus(const char* printerName, BYTE** reply)
{
    try {
        Record("PrGetPrinterStatus", printerName != nullptr ? printerName : "<null>");
        if (printerName == nullptr || reply == nullptr)
            return 0;
        return AnswerReply(reply, [](size_t size) { return static_cast<void*>(GlobalAlloc(GMEM_FIXED, size)); });
    } catch (const std::exception&) {
        return 0;
    }
}

__attribute__((visibility("default"))) BOOL PrGetDeviceID(LPCWSTR printerName, char* buffer, DWORD* size)
{
    try {
        Record("PrGetDeviceID", Utf8(printerName));
        if (printerName == nullptr || size == nullptr)
            return FALSE;
        std::string id;
        if (!zq::standin::ReadAll(kFolder, "deviceid", id)) {
            *size = 0;
            return FALSE;
        }
        if (buffer == nullptr) {
            *size = static_cast<DWORD>(id.size());
            return TRUE;
        }
        if (*size < id.size())
            return FALSE;
        std::memcpy(buffer, id.data(), id.size());
        *size = static_cast<DWORD>(id.size());
        return TRUE;
    } catch (const std::exception&) {
        return FALSE;
    }
}

} // extern "C"
