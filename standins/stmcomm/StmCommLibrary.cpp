// Communication-library stand-in. Files under <system root>/stmcomm/:
//   channel        decimal answer of PrCheckCurrentChannel (missing: 0)
//   reply          bytes every send export answers with (missing: send fails)
//   last_query     written: the query bytes of the last send
//   last_export    written: "d4" or "remote"
//   support_url    the support address PrGetGoOrvixUrlForDriver answers
//                  (UTF-8, first line; missing: the call fails)
//   last_url_call  written: "<printer>|<kind>|<value>" of the last address query
//   url_freed      written: the number of answers given back to the free export
//   channel2       decimal answer of PrCheckCurrentChannel2 (missing: -1, as
//                  a library without the export)
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr char kFolder[] = "stmcomm";

bool ReadAll(const char* name, std::string& bytes) { return zq::standin::ReadAll(kFolder, name, bytes); }

void WriteAll(const char* name, const void* data, size_t size)
{
    std::ofstream out(zq::standin::DataFile(kFolder, name), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

INT SendReceive(const char* exportName, LPCWSTR printerName, const BYTE* query, DWORD queryLength, BYTE** reply,
                DWORD* replyLength)
{
    try {
        if (printerName == nullptr || query == nullptr || reply == nullptr || replyLength == nullptr)
            return -1;
        *reply = nullptr;
        *replyLength = 0;
        WriteAll("last_query", query, queryLength);
        WriteAll("last_export", exportName, std::strlen(exportName));
        std::string bytes;
        if (!ReadAll("reply", bytes))
            return -1;
        auto* copy = static_cast<BYTE*>(std::malloc(bytes.size() + 1));
        if (copy == nullptr)
            return -1;
        std::memcpy(copy, bytes.data(), bytes.size());
        *reply = copy;
        *replyLength = static_cast<DWORD>(bytes.size());
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

// The address query's failure code; 0 is success.
constexpr INT kUrlMissing = -1;

void RecordUrlCall(LPCWSTR printerName, BYTE kind, DWORD value)
{
    const std::string line = zq::WideToUtf8(printerName != nullptr ? printerName : u"") + "|" +
                             std::to_string(static_cast<unsigned>(kind)) + "|" + std::to_string(value);
    WriteAll("last_url_call", line.data(), line.size());
}

// A copy of the address the caller gives back to the free export.
LPWSTR NewAddress(const std::string& utf8)
{
    const std::u16string wide = zq::Utf8ToWide(utf8.substr(0, utf8.find_first_of("\r\n")));
    auto* copy = static_cast<LPWSTR>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return copy;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) INT PrGetGoOrvixUrlForDriver(LPCWSTR printerName, BYTE kind, DWORD value,
                                                                    DWORD* reserved, LPWSTR* answer)
{
    try {
        if (answer == nullptr)
            return kUrlMissing;
        *answer = nullptr;
        if (reserved != nullptr)
            *reserved = 0;
        RecordUrlCall(printerName, kind, value);
        std::string address;
        if (!ReadAll("support_url", address))
            return kUrlMissing;
        *answer = NewAddress(address);
        return *answer != nullptr ? 0 : kUrlMissing;
    } catch (const std::exception&) {
        return kUrlMissing;
    }
}

__attribute__((visibility("default"))) void PrGoOrvixUrlFreeForDriver(LPWSTR answer)
{
    try {
        std::string count;
        const long freed = ReadAll("url_freed", count) ? std::atol(count.c_str()) : 0;
        const std::string next = std::to_string(freed + 1);
        WriteAll("url_freed", next.data(), next.size());
    } catch (const std::exception&) {
    }
    std::free(answer);
}

__attribute__((visibility("default"))) INT PrSendReceiveD4Command(LPCWSTR printerName, const BYTE* query,
                                                                  DWORD queryLength, BYTE** reply, DWORD* replyLength)
{
    return SendReceive("d4", printerName, query, queryLength, reply, replyLength);
}

__attribute__((visibility("default"))) void PrD4ReplyFree(BYTE* reply) { std::free(reply); }

#ifndef ZQ_STMCOMM_D4_ONLY
__attribute__((visibility("default"))) INT PrSendReceiveRemoteCommand(LPCWSTR printerName, const BYTE* query,
                                                                      DWORD queryLength, BYTE** reply,
                                                                      DWORD* replyLength)
{
    return SendReceive("remote", printerName, query, queryLength, reply, replyLength);
}

__attribute__((visibility("default"))) void PrRemoteReplyFree(BYTE* reply) { std::free(reply); }

__attribute__((visibility("default"))) INT PrCheckCurrentChannel(LPCWSTR printerName)
{
    try {
        if (printerName == nullptr)
            return -1;
        std::string text;
        if (!ReadAll("channel", text))
            return 0;
        return std::atoi(text.c_str());
    } catch (const std::exception&) {
        return -1;
    }
}
#endif

__attribute__((visibility("default"))) INT PrCheckCurrentChannel2(LPCWSTR printerName)
{
    try {
        std::string text;
        if (printerName == nullptr || !ReadAll("channel2", text))
            return -1;
        return std::atoi(text.c_str());
    } catch (const std::exception&) {
        return -1;
    }
}

} // extern "C"
