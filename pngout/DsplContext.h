// The rendering core's device context, its spool output object and the entry
// table this module installs. The core owns all three layouts; the module
// reaches them only by the byte offsets below, so they are accessed through
// small readers/writers instead of C++ structs (pointer slots are 8 bytes wide
// in the core's layout whatever the build's pointer size).
//
// The module's two sides meet at PageEngine.h:
//   - the document side: this header, SpoolOutput, the processor
//     (UMRProcPNGDatZQAManager), the entries (DsplEntries) and the record stream;
//   - the rendering side: the page engine behind PageEngine.h (rasterising
//     engine binding, drawing primitives, PNG page writer, page buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/WinTypes.h"

namespace zq::dspl {

// Byte offsets inside the core's device context.
inline constexpr std::size_t kCtxPageWidth = 12;
inline constexpr std::size_t kCtxPageHeight = 16;
inline constexpr std::size_t kCtxDebugWord = 44;
inline constexpr std::size_t kCtxDriverDataPath = 52;
inline constexpr std::size_t kCtxOrientation = 1296;
inline constexpr std::size_t kCtxPrintMode = 1312;
inline constexpr std::size_t kCtxDriverCategory = 1452;
inline constexpr std::size_t kCtxColourSetting = 1588;
inline constexpr std::size_t kCtxResolutionX = 1596;
inline constexpr std::size_t kCtxResolutionY = 1598;
inline constexpr std::size_t kCtxCorrectionMode = 1630;
inline constexpr std::size_t kCtxCorrectionKind = 1632;
inline constexpr std::size_t kCtxDeviceFlags = 3528;
inline constexpr std::size_t kCtxCategoryFlags = 5028;
inline constexpr std::size_t kCtxPrintFlags = 5332;
inline constexpr std::size_t kCtxSpoolOutput = 5344;
inline constexpr std::size_t kCtxEntryTable = 5376;
inline constexpr std::size_t kCtxColourControl = 5384;
inline constexpr std::size_t kCtxDocumentFlags = 5388;
inline constexpr std::size_t kCtxDriverData = 5424;
inline constexpr std::size_t kCtxEndOfJobControl = 5616;
inline constexpr std::size_t kCtxStoreFunctions = 5672;
inline constexpr std::size_t kContextSize = 5760;

// Byte offsets inside the driver-data record.
inline constexpr std::size_t kDrvJobUserName = 1048;
inline constexpr std::size_t kDrvPrinterKeyName = 2088;
inline constexpr std::size_t kDrvLock = 4128;
inline constexpr std::size_t kDriverDataSize = 4136;

// Byte offsets inside the spool output object.
inline constexpr std::size_t kOutPrinter = 0;
inline constexpr std::size_t kOutCapacity = 8;
inline constexpr std::size_t kOutBuffered = 12;
inline constexpr std::size_t kOutBuffer = 24;
inline constexpr std::size_t kOutFlags = 32;
inline constexpr std::size_t kOutCallback = 1408;
inline constexpr std::size_t kOutCallbackData = 1424;
inline constexpr std::size_t kOutTempAvailable = 1432;
inline constexpr std::size_t kOutGuard = 1440;
inline constexpr std::size_t kOutTempFile = 1456;
inline constexpr std::size_t kOutTempWritten = 1464;
inline constexpr std::size_t kOutTempCount = 1468;
inline constexpr std::size_t kOutTempBaseName = 1472;
inline constexpr std::size_t kTempNameChars = 260;
inline constexpr DWORD kTempHeaderBytes = 556;
inline constexpr DWORD kTempHeaderNameOffset = 36;
inline constexpr DWORD kTempFileLimit = 64u * 1024u * 1024u;
inline constexpr std::size_t kOutProgress = 1992;  // a..i, nine i32
inline constexpr std::size_t kOutProgressJ = 2032; // j, k, l
inline constexpr std::size_t kOutJobId = 2044;
inline constexpr std::size_t kSpoolOutputSize = 2048;

// Document flag word bits.
inline constexpr std::uint32_t kDocFirstOfJob = 1u << 8;
inline constexpr std::uint32_t kDocMonoInCategory = 1u << 11;
inline constexpr std::uint32_t kDocUseProcessTemp = 1u << 12;
// Colour-control flag word bits.
inline constexpr std::uint32_t kColourForceMono = 1u << 28;
inline constexpr std::uint32_t kColourKeepColour = 1u << 29;
// End-of-job control word (byte 8 of the object) bit.
inline constexpr std::uint32_t kSkipEndJob = 1u << 3;
inline constexpr std::size_t kEndOfJobWord = 8;
// Debug word bits.
inline constexpr std::uint32_t kDebugTraceOn = 1u << 0;
inline constexpr std::uint32_t kDebugTraceOff = 1u << 2;

// Spool output flag bits.
inline constexpr std::uint32_t kOutOpen = 1u << 0;
inline constexpr std::uint32_t kOutPacketA = 1u << 4;
inline constexpr std::uint32_t kOutNoPacket = 1u << 7;
inline constexpr std::uint32_t kOutPrinterPath = 1u << 30;
inline constexpr std::uint32_t kOutTempPath = 1u << 31;

template <class T>
T ReadAt(const void* base, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(T));
    return value;
}

template <class T>
void WriteAt(void* base, std::size_t offset, T value)
{
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof(T));
}

template <class T>
T* ReadPointerAt(const void* base, std::size_t offset)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(ReadAt<std::uint64_t>(base, offset)));
}

template <class T>
void WritePointerAt(void* base, std::size_t offset, T* pointer)
{
    WriteAt<std::uint64_t>(base, offset, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

// Lock objects of the core: acquire and release, as the core exposes them.
class DsplLock {
public:
    virtual ~DsplLock() = default;
    virtual void Acquire() = 0;
    virtual void Release() = 0;
};

// Holds a core lock for a scope; a missing lock is no lock.
class DsplLockHold {
public:
    explicit DsplLockHold(DsplLock* lock) : lock_(lock)
    {
        if (lock_)
            lock_->Acquire();
    }
    ~DsplLockHold()
    {
        if (lock_)
            lock_->Release();
    }
    DsplLockHold(const DsplLockHold&) = delete;
    DsplLockHold& operator=(const DsplLockHold&) = delete;

private:
    DsplLock* lock_;
};

// The spool output's guard object: itself a lock (taken around the
// temporary-folder choice) and the keeper of the printer-write lock.
class DsplOutputGuard : public DsplLock {
public:
    DsplLock* writeLock = nullptr;
    BOOL writeToPrinter = TRUE;
    BOOL useAlternate = FALSE;
    HANDLE alternatePrinter = nullptr;
};

using DsplWriteCallback = BOOL (*)(void* userData, const BYTE* bytes, DWORD length, DWORD* written);

} // namespace zq::dspl

// The core's device context and spool output are opaque byte blocks.
struct DsplContext;
struct DsplSpoolOutput;

// Entry table slot offsets (the core reads the table; 240 bytes).
namespace zq::dspl {
inline constexpr std::size_t kEntryTableSize = 240;
inline constexpr std::size_t kTableCapability0 = 200;
inline constexpr std::size_t kTableCapability1 = 204;
inline constexpr std::size_t kTableCapability2 = 208;
inline constexpr std::size_t kTableCapability3 = 212;
inline constexpr std::size_t kTableReserved = 216;
inline constexpr std::size_t kTableOriginScale = 224;
inline constexpr std::size_t kTableProcessor = 232;

enum EntrySlot : std::size_t {
    kSlotStartDoc = 0,
    kSlotEndDoc = 8,
    kSlotAbortDoc = 16,
    kSlotStartPage = 24,
    kSlotEndPage = 32,
    kSlotNextBand = 40,
    kSlotBeginPath = 48,
    kSlotEndPath = 56,
    kSlotTextOut16 = 64,
    kSlotTextOut32 = 72,
    kSlotDrawGlyphBmp16 = 80,
    kSlotDrawGlyphBmp32 = 88,
    kSlotClearGlyphBmp = 96,
    kSlotOutput = 104,
    kSlotBitBlt16 = 112,
    kSlotBitBlt32 = 120,
    kSlotSetOrigin = 128,
    kSlotSetClip = 136,
    kSlotSetPen = 144,
    kSlotSetBrush = 152,
    kSlotSetTextColor = 160,
    kSlotSetRop2Mix = 168,
    kSlotUnused176 = 176,
    kSlotResetDevice = 184,
    kSlotUnused192 = 192,
};

// Context accessors used across the module.
inline void* ContextSpoolOutput(const void* ctx) { return ReadPointerAt<void>(ctx, kCtxSpoolOutput); }
inline void* ContextEntryTable(const void* ctx) { return ReadPointerAt<void>(ctx, kCtxEntryTable); }
inline void* ContextDriverData(const void* ctx) { return ReadPointerAt<void>(ctx, kCtxDriverData); }
inline std::uint32_t ContextDocumentFlags(const void* ctx) { return ReadAt<std::uint32_t>(ctx, kCtxDocumentFlags); }
inline bool IsCategoryMode(const void* ctx)
{
    const auto category = ReadAt<std::int32_t>(ctx, kCtxDriverCategory);
    return category == 1 || category == 11;
}
inline bool IsTraceOn(const void* ctx)
{
    const auto debug = ReadAt<std::uint32_t>(ctx, kCtxDebugWord);
    return (debug & kDebugTraceOn) != 0 && (debug & kDebugTraceOff) == 0;
}
inline HANDLE OutputPrinter(const void* out) { return ReadPointerAt<void>(out, kOutPrinter); }
inline DsplOutputGuard* OutputGuard(const void* out) { return ReadPointerAt<DsplOutputGuard>(out, kOutGuard); }

} // namespace zq::dspl
