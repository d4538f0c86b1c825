/*
 * Collects output bytes in a buffer and passes them to a callback, a chain of temporary files, the
 * printer, or both of the last two. SpoolOutputWrite fills the buffer and calls SpoolOutputFlush
 * when it would run full; both send through SendAll, which repeats SpoolOutputSend until the block
 * is taken. The state lives in the block behind out, read and written at fixed offsets. A failed
 * send clears the open flag, after which further writes and flushes are refused. Bytes stay
 * buffered until a flush, so the last ones need an explicit one.
 */
#include "pngout/SpoolOutput.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"

#include "platform/spooler/Printers.h"
#include "pngout/DsplContext.h"

namespace zq::pngout {
namespace {

using namespace zq::dspl;

// The top bit of a length word is not part of the length: 0x8005 announces 5 payload bytes.
constexpr std::uint16_t kPacketLengthMask = 0x7FFF;
constexpr std::uint16_t kMarkerHeld = 13;
constexpr std::uint16_t kMarkerProgress = 14;
// A zero length word and the marker word; a held packet adds its own length word, which makes 6.
constexpr DWORD kMarkerBytes = 4;
constexpr DWORD kHeldHeaderBytes = 6;

std::uint32_t Flags(const void* out) { return ReadAt<std::uint32_t>(out, kOutFlags); }

void MarkClosed(void* out) { WriteAt<std::uint32_t>(out, kOutFlags, Flags(out) & ~kOutOpen); }

// The gate of SpoolOutputWrite and SpoolOutputFlush: both the open flag and a buffer are required.
bool IsUsable(const void* out)
{
    return out != nullptr && (Flags(out) & kOutOpen) != 0 && ReadPointerAt<BYTE>(out, kOutBuffer) != nullptr;
}

// With printing switched off in the guard this reports success without sending, so callers count
// the bytes as taken. A short write is a failure even if WritePrinter itself succeeds.
bool WriteToPrinter(void* out, const BYTE* bytes, DWORD length)
{
    DsplOutputGuard* guard = OutputGuard(out);
    if (guard != nullptr && !guard->writeToPrinter)
        return true;
    HANDLE printer = OutputPrinter(out);
    if (guard != nullptr && guard->useAlternate && guard->alternatePrinter != nullptr)
        printer = guard->alternatePrinter;
    DsplLockHold hold(guard != nullptr ? guard->writeLock : nullptr);
    DWORD written = 0;
    return WritePrinter(printer, const_cast<BYTE*>(bytes), length, &written) && written == length;
}

std::uint16_t U16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Packet stream: only payloads reach the printer. A packet cut by the block
// end, or a held packet still waiting for its marker, is left unconsumed.
bool SendPackets(void* out, const BYTE* bytes, DWORD length, DWORD* consumed)
{
    // pos is the next unread byte and heldStart the first one not yet settled; they move together
    // while no packet is held. For a 3-byte packet followed by a 5-byte one of which a single byte
    // is present, the block is 8 bytes long, the first packet is sent and consumed becomes 5.
    DWORD pos = 0;
    const BYTE* held = nullptr;
    DWORD heldLength = 0;
    DWORD heldStart = 0;
    while (pos + 2 <= length) {
        const std::uint16_t head = U16(bytes + pos);
        // A nonzero word starts an ordinary packet, which is sent at once, even ahead of a packet
        // still being held.
        if (head != 0) {
            const DWORD payload = head & kPacketLengthMask;
            if (pos + 2 + payload > length)
                break;
            if (!WriteToPrinter(out, bytes + pos + 2, payload)) {
                *consumed = held ? heldStart : pos;
                return false;
            }
            pos += 2 + payload;
            if (!held)
                heldStart = pos;
            continue;
        }
        if (pos + kMarkerBytes > length)
            break;
        const std::uint16_t marker = U16(bytes + pos + 2);
        if (marker == kMarkerHeld) {
            if (pos + kHeldHeaderBytes > length)
                break;
            const DWORD payload = U16(bytes + pos + 4) & kPacketLengthMask;
            if (pos + kHeldHeaderBytes + payload > length)
                break;
            if (!held)
                heldStart = pos;
            // Only the position is remembered; the bytes stay in the caller's block until the
            // progress marker arrives.
            held = bytes + pos + kHeldHeaderBytes;
            heldLength = payload;
            pos += kHeldHeaderBytes + payload;
            continue;
        }
        // Markers other than the held one are consumed without output, and so is a progress marker
        // when nothing is held.
        pos += kMarkerBytes;
        if (marker == kMarkerProgress && held) {
            // The payload is copied because its last byte is replaced while the caller's block is
            // const. If no progress value can be computed, it goes out unchanged.
            std::vector<BYTE> payload(held, held + heldLength);
            BYTE progress = 0;
            if (!payload.empty() && ComputeProgressByte(out, &progress))
                payload.back() = progress;
            if (!WriteToPrinter(out, payload.data(), heldLength)) {
                *consumed = heldStart;
                return false;
            }
            held = nullptr;
        }
        if (!held)
            heldStart = pos;
    }
    *consumed = held ? heldStart : pos;
    return true;
}

// kOutNoPacket overrides the other two flags. The temporary-file path implies packets even without
// kOutPacketA.
bool UsesPackets(std::uint32_t flags)
{
    if (flags & kOutNoPacket)
        return false;
    return (flags & (kOutPacketA | kOutTempPath)) != 0;
}

} // namespace

namespace {

// The name field need not end in a zero: a name that fills it is cut at kTempNameChars.
std::u16string TempBaseName(const void* out)
{
    std::u16string name;
    for (std::size_t i = 0; i < kTempNameChars; ++i) {
        const auto c = ReadAt<char16_t>(out, kOutTempBaseName + i * sizeof(char16_t));
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name;
}

// SetFilePointer returns the new position, so 0 means success here. The position is left just
// behind the header, as it is by WriteHeader.
bool ReadHeader(HANDLE file, BYTE (&header)[kTempHeaderBytes])
{
    DWORD read = 0;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
           ReadFile(file, header, kTempHeaderBytes, &read, nullptr) && read == kTempHeaderBytes;
}

bool WriteHeader(HANDLE file, const BYTE (&header)[kTempHeaderBytes])
{
    DWORD written = 0;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
           WriteFile(file, header, kTempHeaderBytes, &written, nullptr) && written == kTempHeaderBytes;
}

// The name must be shorter than kTempNameChars, which StartNextTempFile checks beforehand.
// Clearing the field first removes the rest of a longer name and supplies the terminating zero.
void SetHeaderName(BYTE (&header)[kTempHeaderBytes], const std::u16string& name)
{
    std::memset(header + kTempHeaderNameOffset, 0, kTempHeaderBytes - kTempHeaderNameOffset);
    std::memcpy(header + kTempHeaderNameOffset, name.data(), name.size() * sizeof(char16_t));
}

// Names the next file in the current one's header and makes it current.
bool StartNextTempFile(void* out)
{
    // The name is the base, the new count and ".tmp": base "a.b" with a stored count of 1 gives
    // "a.b2.tmp". A base without a dot is refused.
    const std::u16string base = TempBaseName(out);
    if (base.find(u'.') == std::u16string::npos)
        return false;
    const DWORD count = ReadAt<std::uint32_t>(out, kOutTempCount) + 1;
    const std::string digits = std::to_string(count);
    const std::u16string next = base + std::u16string(digits.begin(), digits.end()) + u".tmp";
    if (next.size() >= kTempNameChars)
        return false;
    HANDLE current = ReadPointerAt<void>(out, kOutTempFile);
    BYTE header[kTempHeaderBytes] = {};
    if (!ReadHeader(current, header))
        return false;
    SetHeaderName(header, next);
    if (!WriteHeader(current, header))
        return false;
    // Rewriting the header moved the position to the front. If the next file cannot be created,
    // this one stays current, and appending must not overwrite its data.
    SetFilePointer(current, 0, nullptr, FILE_END);
    HANDLE file = CreateFileW(next.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The new file inherits the other header fields and gets an empty name, as it has no successor
    // yet.
    SetHeaderName(header, u"");
    if (!WriteHeader(file, header)) {
        CloseHandle(file);
        return false;
    }
    // The first file stays open: the core holds it and reads the chain from it.
    if (count > 1)
        CloseHandle(current);
    // The state changes only once the new file and its header exist; an earlier failure leaves the
    // old file current. The written count excludes the header.
    WriteAt<std::uint32_t>(out, kOutTempCount, count);
    WritePointerAt(out, kOutTempFile, file);
    WriteAt<std::uint32_t>(out, kOutTempWritten, 0);
    return true;
}

} // namespace

INT WriteTempFile(void* out, const BYTE* bytes, DWORD length, DWORD* written)
{
    *written = 0;
    if (out == nullptr)
        return 0;
    // The switch happens before writing, so a block is not split between two files.
    const DWORD inFile = ReadAt<std::uint32_t>(out, kOutTempWritten);
    if (static_cast<std::uint64_t>(inFile) + length >= kTempFileLimit && !StartNextTempFile(out))
        return 0;
    HANDLE file = ReadPointerAt<void>(out, kOutTempFile);
    const BOOL ok = WriteFile(file, bytes, length, written, nullptr);
    // Read again because StartNextTempFile may have reset the count; inFile would carry over the
    // total of the previous file.
    WriteAt<std::uint32_t>(out, kOutTempWritten, ReadAt<std::uint32_t>(out, kOutTempWritten) + length);
    return ok ? 1 : 0;
}

// Both branches multiply by e when k is below 1 and otherwise divide by d, rounding up: with f =
// 5, d = 2 and h = 0, (2 + 5 - 1) / 2 = 3. A zero divisor matters only when dividing. On false,
// byte is left untouched.
bool ProgressByteOf(const ProgressParameters& q, std::int64_t p, std::int64_t t, BYTE* byte)
{
    const std::int64_t d = q.a ? 2 : q.d0;
    std::int64_t v = 0;
    if (q.g >= p + t || q.b) {
        if (q.f == -1)
            return false;
        if (q.k >= 1 && d == 0)
            return false;
        v = q.k < 1 ? std::int64_t{q.f} * q.e : (d + q.f + q.h - 1) / d;
        v += std::int64_t{q.j} + q.i;
    } else {
        if (q.k >= 1 && d == 0)
            return false;
        v = q.k < 1 ? (p + t) * q.e : (p + t + d + q.h - 1) / d;
        v += q.j;
    }
    // Continuing with v = 3, c = 1 and l = 0 gives 3 - 0 - 1 = 2. Larger results stop at 255, and
    // zero or less means there is no value to send.
    const std::int64_t value = std::min<std::int64_t>(v * q.c - q.l - 1, 255);
    if (value <= 0)
        return false;
    *byte = static_cast<BYTE>(value);
    return true;
}

INT ComputeProgressByte(void* out, BYTE* byte)
{
    if (out == nullptr || byte == nullptr)
        return 0;
    DsplOutputGuard* guard = OutputGuard(out);
    DsplLock* lock = guard != nullptr ? guard->writeLock : nullptr;
    HANDLE printer = OutputPrinter(out);
    const DWORD jobId = ReadAt<std::uint32_t>(out, kOutJobId);
    DWORD needed = 0;
    {
        // The first GetJobW call only asks for the size, which includes the strings behind the
        // structure. The lock is released between the calls; should the job data grow meanwhile,
        // the second call fails and no byte is produced.
        DsplLockHold hold(lock);
        GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    }
    if (needed < sizeof(JOB_INFO_1W))
        return 0;
    std::vector<BYTE> info(needed);
    {
        DsplLockHold hold(lock);
        if (!GetJobW(printer, jobId, 1, info.data(), needed, &needed))
            return 0;
    }
    const auto* job = reinterpret_cast<const JOB_INFO_1W*>(info.data());
    ProgressParameters q{};
    // The order must match the consecutive 32-bit values starting at kOutProgress; j, k and l are
    // stored apart from them.
    std::int32_t* fields[] = {&q.a, &q.b, &q.c, &q.d0, &q.e, &q.f, &q.g, &q.h, &q.i};
    std::size_t offset = kOutProgress;
    for (auto* field : fields) {
        *field = ReadAt<std::int32_t>(out, offset);
        offset += sizeof(std::int32_t);
    }
    q.j = ReadAt<std::int32_t>(out, kOutProgressJ);
    q.k = ReadAt<std::int32_t>(out, kOutProgressJ + 4);
    q.l = ReadAt<std::int32_t>(out, kOutProgressJ + 8);
    return ProgressByteOf(q, job->PagesPrinted, job->TotalPages, byte) ? 1 : 0;
}

INT SpoolOutputSend(void* out, const BYTE* bytes, DWORD length, DWORD* consumed)
{
    *consumed = 0;
    if (out == nullptr)
        return 0;
    const auto callback = ReadPointerAt<void>(out, kOutCallback);
    void* userData = ReadPointerAt<void>(out, kOutCallbackData);
    // A callback with its data replaces the other paths altogether, and its block counts as taken
    // whole or not at all.
    if (callback != nullptr && userData != nullptr) {
        DWORD written = 0;
        const BOOL ok = reinterpret_cast<DsplWriteCallback>(callback)(userData, bytes, length, &written);
        *consumed = ok ? length : 0;
        return ok ? 1 : 0;
    }
    const std::uint32_t flags = Flags(out);
    bool ok = true;
    DWORD taken = length;
    // The temporary file receives the block as it stands, packet headers included, whereas the
    // packet path to the printer strips them.
    if ((flags & kOutTempPath) && ReadAt<std::uint64_t>(out, kOutTempAvailable) != 0) {
        DWORD written = 0;
        ok = WriteTempFile(out, bytes, length, &written) != 0;
    }
    if (flags & kOutPrinterPath) {
        if (UsesPackets(flags)) {
            // The send comes before "&& ok" so that the printer is still tried after a failed file
            // write.
            ok = SendPackets(out, bytes, length, &taken) && ok;
        } else {
            ok = WriteToPrinter(out, bytes, length) && ok;
            if (!ok)
                taken = 0;
        }
    }
    *consumed = taken;
    return ok ? 1 : 0;
}

namespace {

// Sends a block until all of it is taken; a send that takes nothing while
// reporting success would otherwise spin forever, so it counts as failure.
bool SendAll(void* out, const BYTE* bytes, DWORD length, DWORD* sent)
{
    *sent = 0;
    while (*sent < length) {
        DWORD consumed = 0;
        if (!SpoolOutputSend(out, bytes + *sent, length - *sent, &consumed))
            return false;
        if (consumed == 0)
            return false;
        *sent += consumed;
    }
    return true;
}

} // namespace

INT SpoolOutputFlush(void* out)
{
    if (!IsUsable(out))
        return 0;
    BYTE* buffer = ReadPointerAt<BYTE>(out, kOutBuffer);
    const DWORD buffered = ReadAt<std::uint32_t>(out, kOutBuffered);
    DWORD sent = 0;
    const bool ok = SendAll(out, buffer, buffered, &sent);
    // Moves the untaken bytes to the front, so that the buffer again starts with the oldest byte.
    // The ranges may overlap, hence memmove.
    if (sent > 0 && sent < buffered)
        std::memmove(buffer, buffer + sent, buffered - sent);
    WriteAt<std::uint32_t>(out, kOutBuffered, buffered - sent);
    if (!ok) {
        MarkClosed(out);
        return 0;
    }
    return 1;
}

INT SpoolOutputWrite(void* out, const void* bytes, DWORD length)
{
    // Checked first, so an empty write succeeds even on a closed or null output.
    if (length == 0)
        return 1;
    if (!IsUsable(out) || bytes == nullptr)
        return 0;
    const DWORD capacity = ReadAt<std::uint32_t>(out, kOutCapacity);
    const DWORD buffered = ReadAt<std::uint32_t>(out, kOutBuffered);
    const auto* data = static_cast<const BYTE*>(bytes);
    // The test is ">=", so the buffer never becomes completely full: with capacity 100 and 60
    // buffered, 40 more bytes cause a flush and are then buffered, while 100 or more go out
    // directly. Flushing first keeps the bytes in order.
    if (static_cast<std::uint64_t>(buffered) + length >= capacity) {
        if (!SpoolOutputFlush(out))
            return 0;
        if (length >= capacity) {
            DWORD sent = 0;
            if (!SendAll(out, data, length, &sent)) {
                MarkClosed(out);
                return 0;
            }
            return 1;
        }
    }
    BYTE* buffer = ReadPointerAt<BYTE>(out, kOutBuffer);
    // Read again because a flush has changed it. Either the sum was below capacity, or the buffer
    // is now empty and length is below capacity, so the copy fits.
    const DWORD now = ReadAt<std::uint32_t>(out, kOutBuffered);
    std::memcpy(buffer + now, data, length);
    WriteAt<std::uint32_t>(out, kOutBuffered, now + length);
    return 1;
}

} // namespace zq::pngout
