// Bidirectional communication library stand-in. Files under
// <system root>/kxapi/:
//   init        decimal answer of KXInitialize (missing: 0)
//   channels    channel kinds that open, one per line (missing: none opens)
//   available   channel kinds KXGetAvailableChannel lists (missing: none)
//   reply       bytes KXGetStatus answers with (missing: size 0)
//   calls       written: "open <printer> <kind>", "close <channel>", "release"
// An opened channel's handle is 100 plus its kind.
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Answers a channel interface to a printer from files and keeps nothing in memory between calls. A
// caller lists or opens a channel kind, passes the number it got to KXGetStatus and closes it at
// the end. The number is computed from the kind alone, and the status bytes are the same for every
// channel. Failures are reported as -1.
constexpr char kFolder[] = "kxapi";
// Kind 2 opens as channel 102. KXGetStatus accepts only numbers above this base, which rules out
// the -1 of a failed open.
constexpr INT kChannelBase = 100;
constexpr INT kMoreEntries = -4;
// Size of one list entry: the kind in the first four bytes, then four zero bytes.
constexpr DWORD kEntryBytes = 8;

void Record(const std::string& line) { zq::standin::AppendLine(kFolder, "calls", line); }

} // namespace

extern "C" {

__attribute__((visibility("default"))) INT KXInitialize()
{
    return static_cast<INT>(zq::standin::ReadNumber(kFolder, "init", 0));
}

__attribute__((visibility("default"))) INT KXRelease()
{
    Record("release");
    return 0;
}

__attribute__((visibility("default"))) INT KXOpenChannel(INT version, const char* printerName, INT kind)
{
    try {
        // Recorded before the arguments are checked, so refused attempts show up too.
        Record("open " + std::string(printerName != nullptr ? printerName : "<null>") + " " + std::to_string(kind));
        if (version != 1 || printerName == nullptr)
            return -1;
        const auto kinds = zq::standin::ReadNumbers(kFolder, "channels");
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ? kChannelBase + kind : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// Meant to be called twice. With three kinds listed, a null buffer gives size 24 and kMoreEntries;
// a second call with a buffer of at least 24 bytes fills it and returns 3.
__attribute__((visibility("default"))) INT KXGetAvailableChannel(INT version, const char* printerName, BYTE* buffer,
                                                                 DWORD* size)
{
    try {
        if (version != 1 || printerName == nullptr || size == nullptr)
            return -1;
        const auto kinds = zq::standin::ReadNumbers(kFolder, "available");
        const DWORD needed = static_cast<DWORD>(kinds.size()) * kEntryBytes;
        if (buffer == nullptr) {
            *size = needed;
            // An empty list answers 0, so the caller needs no second call.
            return kinds.empty() ? 0 : kMoreEntries;
        }
        // The size is left unchanged here; the needed size is learned from a call with a null
        // buffer.
        if (*size < needed)
            return -1;
        std::memset(buffer, 0, needed);
        for (size_t i = 0; i < kinds.size(); ++i) {
            const uint32_t kind = static_cast<uint32_t>(kinds[i]);
            // Copied bytewise because the caller's buffer need not be aligned for a 32-bit value.
            std::memcpy(buffer + i * kEntryBytes, &kind, sizeof(kind));
        }
        *size = needed;
        return static_cast<INT>(kinds.size());
    } catch (const std::exception&) {
        return -1;
    }
}

// Returns 1 on success, both when it copies the reply and when a null buffer only asks for its
// size. Without a reply file the size becomes 0 and the result is -1, while a buffer that is too
// small leaves the size as it was.
__attribute__((visibility("default"))) INT KXGetStatus(INT channel, BYTE* buffer, DWORD* size)
{
    try {
        if (channel <= kChannelBase || size == nullptr)
            return -1;
        std::string bytes;
        if (!zq::standin::ReadAll(kFolder, "reply", bytes)) {
            *size = 0;
            return -1;
        }
        if (buffer == nullptr) {
            *size = static_cast<DWORD>(bytes.size());
            return 1;
        }
        if (*size < bytes.size())
            return -1;
        std::memcpy(buffer, bytes.data(), bytes.size());
        *size = static_cast<DWORD>(bytes.size());
        return 1;
    } catch (const std::exception&) {
        return -1;
    }
}

// Open channels are not tracked, so any number is accepted and recorded.
__attribute__((visibility("default"))) INT KXCloseChannel(INT channel)
{
    Record("close " + std::to_string(channel));
    return 0;
}

} // extern "C"
