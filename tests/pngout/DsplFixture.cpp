/*
 * Builds the memory a rendering core would hand to the module and takes apart the record stream
 * that comes back. The context points to the spool output, which points to a buffer and a write
 * callback; bytes passed to the callback collect in a string, and the rest is still in the buffer.
 * A test sets fields, runs an entry on the context, then splits the stream into records to compare
 * types and payloads.
 */
#include "DsplFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/spooler/Printers.h"

namespace zq::pngout::test {

using namespace zq::dspl;

namespace {
constexpr DWORD kDefaultCapacity = 4096;
constexpr std::size_t kEndOfJobObjectSize = 16;
// Copies the bytes because a payload of odd length can leave the next header unaligned. There is
// no bounds check, so the caller makes sure that 4 bytes remain at the offset.
std::uint32_t U32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, s.data() + at, sizeof(v));
    return v;
}
} // namespace

std::vector<Record> ParseRecords(const std::string& stream)
{
    std::vector<Record> records;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        if (stream.size() - pos < 16) {
            ADD_FAILURE() << "truncated header at " << pos;
            break;
        }
        Record r;
        r.version = U32(stream, pos);
        r.type = U32(stream, pos + 4);
        const std::uint32_t size = U32(stream, pos + 8);
        r.reserved = U32(stream, pos + 12);
        pos += 16;
        // Compares with what is left instead of adding the size to the position, so a huge size in
        // a damaged header cannot wrap around. The records read so far are still returned.
        if (stream.size() - pos < size) {
            ADD_FAILURE() << "payload of record " << records.size() << " shorter than its header says";
            break;
        }
        r.payload = stream.substr(pos, size);
        pos += size;
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<std::uint32_t> TypesOf(const std::vector<Record>& records)
{
    std::vector<std::uint32_t> types;
    for (const auto& r : records)
        types.push_back(r.type);
    return types;
}

HANDLE AddTestPrinter(const char16_t* name, const char16_t* driver)
{
    DRIVER_INFO_2W d{};
    d.pName = const_cast<LPWSTR>(driver);
    // The driver goes in first because the printer refers to it by name.
    if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)))
        return nullptr;
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pDriverName = const_cast<LPWSTR>(driver);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// The buffers start zeroed, so a field not set here reads as 0. The context holds pointers into
// this object's own members, so the object has to stay where it was built while the context is in
// use.
CoreContext::CoreContext()
    : ctx_(kContextSize), driverData_(kDriverDataSize), out_(kSpoolOutputSize), buffer_(kDefaultCapacity),
      endOfJob_(kEndOfJobObjectSize)
{
    WritePointerAt(ctx_.data(), kCtxSpoolOutput, out_.data());
    WritePointerAt(ctx_.data(), kCtxDriverData, driverData_.data());
    WriteAt<WORD>(ctx_.data(), kCtxColourSetting, 2);
    WriteAt<WORD>(ctx_.data(), kCtxResolutionX, 600);
    WriteAt<WORD>(ctx_.data(), kCtxResolutionY, 600);
    WriteAt<std::int32_t>(ctx_.data(), kCtxPageWidth, 4960);
    WriteAt<std::int32_t>(ctx_.data(), kCtxPageHeight, 7016);
    WriteAt<WORD>(ctx_.data(), kCtxOrientation, 1);
    SetDocumentFlags(kDocFirstOfJob | kDocUseProcessTemp);
    // The core's printer handle; no printer data is behind it in these tests.
    WritePointerAt(out_.data(), kOutPrinter, reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5151)));
    WritePointerAt(out_.data(), kOutBuffer, buffer_.data());
    WriteAt<std::uint32_t>(out_.data(), kOutCapacity, kDefaultCapacity);
    WriteAt<std::uint32_t>(out_.data(), kOutFlags, kOutOpen);
    WritePointerAt(out_.data(), kOutCallback, reinterpret_cast<void*>(&Capture));
    WritePointerAt(out_.data(), kOutCallbackData, &captured_);
    endOfJobPointer_ = endOfJob_.data();
    // The context holds the address of a pointer, not of the object: the end-of-job word is
    // reached through two steps.
    WritePointerAt(ctx_.data(), kCtxEndOfJobControl, &endOfJobPointer_);
}

// The captured bytes left first, so they precede those still buffered; the other order would put
// the records out of step.
std::string CoreContext::Stream() const
{
    const auto buffered = ReadAt<std::uint32_t>(out_.data(), kOutBuffered);
    return captured_ + std::string(reinterpret_cast<const char*>(buffer_.data()), buffered);
}

void CoreContext::SetDocumentFlags(std::uint32_t flags) { WriteAt(ctx_.data(), kCtxDocumentFlags, flags); }

void CoreContext::SetColour(WORD setting, std::uint32_t control)
{
    WriteAt(ctx_.data(), kCtxColourSetting, setting);
    WriteAt(ctx_.data(), kCtxColourControl, control);
}

void CoreContext::SetCategory(std::int32_t category) { WriteAt(ctx_.data(), kCtxDriverCategory, category); }

void CoreContext::SetSkipEndJob(bool skip)
{
    // Bit 0 stays set either way, so the word is 1 without the skip flag and not 0.
    WriteAt<std::uint32_t>(endOfJob_.data(), kEndOfJobWord, skip ? (kSkipEndJob | 1u) : 1u);
}

std::uint32_t CoreContext::EndOfJobWord() const { return ReadAt<std::uint32_t>(endOfJob_.data(), kEndOfJobWord); }

BOOL CoreContext::Capture(void* userData, const BYTE* bytes, DWORD length, DWORD* written)
{
    static_cast<std::string*>(userData)->append(reinterpret_cast<const char*>(bytes), length);
    *written = length;
    return TRUE;
}

} // namespace zq::pngout::test
