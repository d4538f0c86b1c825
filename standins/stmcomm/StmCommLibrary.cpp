// Communication-library stand-in. Files under <system root>/stmcomm/:
//   channel        decimal answer of PrCheckCurrentChannel (missing: 0)
//   reply          bytes every send export answers with (missing: send fails)
//   last_query     written: the query bytes of the last send
//   last_export    written: "d4" or "remote"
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

} // namespace

extern "C" {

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

} // extern "C"
