#include "standins/rendercore/RenderCore.h"

#include <cstring>

#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WinError.h"

namespace zq::rendercore {
namespace {

// Layout of the core's blocks as the module reads them.
constexpr std::size_t kContextSize = 5760;
constexpr std::size_t kDriverDataSize = 4136;
constexpr std::size_t kSpoolOutputSize = 2048;
constexpr DWORD kOutputCapacity = 32768;
constexpr std::uint32_t kOutputOpen = 1u << 0;
constexpr std::uint32_t kOutputPrinter = 1u << 30;
constexpr std::uint32_t kFirstDocument = 1u << 8;
constexpr std::uint32_t kUseProcessTemp = 1u << 12;
constexpr std::uint32_t kDuplexOn = 1u << 12;
constexpr int kMaxBandsPerPage = 100000;
constexpr INT kLastBand = 2;

enum : std::size_t {
    kPageWidth = 12, kPageHeight = 16, kDriverDataPath = 52, kOrientation = 1296, kColour = 1588,
    kQualityCode = 1594, kResolutionX = 1596, kResolutionY = 1598, kDuplexKind = 3540, kCopies = 3630,
    kPrintFlags = 5332, kSpoolOutput = 5344, kEntryTable = 5376, kDocumentFlags = 5388, kDriverData = 5424,
    kJobUser = 1048, kPrinterKey = 2088,
    kOutPrinter = 0, kOutCapacity = 8, kOutBuffer = 24, kOutFlags = 32,
    kSlotEndDoc = 8, kSlotAbortDoc = 16, kSlotStartPage = 24, kSlotEndPage = 32, kSlotNextBand = 40,
    kSlotOutput = 104, kSlotSetBrush = 152,
};
constexpr BYTE kFillFigure = 1u << 3;
constexpr BYTE kWidePoints = 1u << 7;
constexpr WORD kRectangles = 6;

using StartDocFn = INT (*)(void*);
using EndDocFn = INT (*)(void*);
using StartPageFn = INT (*)(void*, INT*, INT*);
using EndPageFn = INT (*)(void*, INT);
using NextBandFn = INT (*)(void*, void*, INT);
using RecordFn = INT (*)(void*, const void*);
using OutputFn = INT (*)(void*, const void*, const void*);

template <class T>
void Put(std::vector<unsigned char>& block, std::size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof(T));
}

void PutPointer(std::vector<unsigned char>& block, std::size_t offset, const void* p) {
    Put<std::uint64_t>(block, offset, reinterpret_cast<std::uintptr_t>(p));
}

void PutText(std::vector<unsigned char>& block, std::size_t offset, const std::u16string& text, std::size_t maxChars) {
    const std::size_t n = std::min(text.size(), maxChars - 1);
    std::memcpy(block.data() + offset, text.data(), n * sizeof(char16_t));
}

template <class Fn>
Fn EntryOf(const void* ctx, std::size_t slot) {
    std::uint64_t table = 0;
    std::memcpy(&table, static_cast<const unsigned char*>(ctx) + kEntryTable, sizeof(table));
    if (table == 0) return nullptr;
    std::uint64_t entry = 0;
    std::memcpy(&entry, reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(table)) + slot, sizeof(entry));
    return reinterpret_cast<Fn>(static_cast<std::uintptr_t>(entry));
}

bool SendFills(void* ctx, const std::vector<RectangleFill>& fills) {
    auto setBrush = EntryOf<RecordFn>(ctx, kSlotSetBrush);
    auto output = EntryOf<OutputFn>(ctx, kSlotOutput);
    if (!setBrush || !output) return false;
    for (const RectangleFill& fill : fills) {
        std::vector<unsigned char> brush(16), command(8);
        Put<std::uint32_t>(brush, 4, fill.colour);
        Put<std::uint32_t>(brush, 8, 0xFFFFFF);
        command[1] = kFillFigure | kWidePoints;
        Put<WORD>(command, 2, kRectangles);
        Put<std::uint32_t>(command, 4, 2);
        const std::int32_t points[4] = {fill.left, fill.top, fill.right, fill.bottom};
        if (setBrush(ctx, brush.data()) == 0 || output(ctx, command.data(), points) == 0) return false;
    }
    return true;
}

bool RunPage(void* ctx, const std::vector<RectangleFill>& fills) {
    auto startPage = EntryOf<StartPageFn>(ctx, kSlotStartPage);
    auto nextBand = EntryOf<NextBandFn>(ctx, kSlotNextBand);
    auto endPage = EntryOf<EndPageFn>(ctx, kSlotEndPage);
    if (!startPage || !nextBand || !endPage) return false;
    INT bandHeight = 0, bandsPerStrip = 0;
    if (startPage(ctx, &bandHeight, &bandsPerStrip) == 0) return false;
    unsigned char band[16] = {};
    for (int i = 0; i < kMaxBandsPerPage; ++i) {
        const INT more = nextBand(ctx, band, 0);
        if (more == 0) return false;
        if (i == 0 && !SendFills(ctx, fills)) return false;
        if (more == kLastBand) return endPage(ctx, 0) != 0;
    }
    return false; // a page that never reports its last band
}

} // namespace

RenderCore::~RenderCore() {
    if (module_) FreeLibrary(module_);
}

DWORD RenderCore::Load(const std::u16string& driverIni) {
    WCHAR name[MAX_PATH] = {};
    GetPrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", u"", name, MAX_PATH, driverIni.c_str());
    if (name[0] == 0) return ERROR_NOT_FOUND;
    HMODULE module = LoadLibraryW(name);
    if (module == nullptr) return ERROR_MOD_NOT_FOUND;
    void* startDoc = reinterpret_cast<void*>(GetProcAddress(module, "DsplStartDoc"));
    if (startDoc == nullptr) {
        FreeLibrary(module);
        return ERROR_PROC_NOT_FOUND;
    }
    if (module_) FreeLibrary(module_);
    module_ = module;
    startDoc_ = startDoc;
    return ERROR_SUCCESS;
}

bool RenderCore::PrintDocument(const DocumentSetup& setup, int pages) {
    if (startDoc_ == nullptr || setup.printer == nullptr) return false;
    std::vector<unsigned char> ctx(kContextSize), driverData(kDriverDataSize), out(kSpoolOutputSize),
        buffer(kOutputCapacity);
    Put<std::int32_t>(ctx, kPageWidth, setup.pageWidth);
    Put<std::int32_t>(ctx, kPageHeight, setup.pageHeight);
    PutText(ctx, kDriverDataPath, setup.driverIni, 260);
    Put<WORD>(ctx, kOrientation, setup.orientation);
    Put<WORD>(ctx, kColour, setup.colour);
    Put<WORD>(ctx, kQualityCode, setup.qualityCode);
    Put<WORD>(ctx, kResolutionX, setup.dpi);
    Put<WORD>(ctx, kResolutionY, setup.dpi);
    Put<WORD>(ctx, kCopies, setup.copies);
    Put<WORD>(ctx, kDuplexKind, setup.duplexKind);
    Put<std::uint32_t>(ctx, kPrintFlags, setup.duplex ? kDuplexOn : 0);
    Put<std::uint32_t>(ctx, kDocumentFlags, (setup.firstDocument ? kFirstDocument : 0) | kUseProcessTemp);
    PutText(driverData, kJobUser, setup.jobUser, 256);
    PutText(driverData, kPrinterKey, setup.printerKey, 260);
    PutPointer(ctx, kDriverData, driverData.data());
    PutPointer(out, kOutPrinter, setup.printer);
    Put<std::uint32_t>(out, kOutCapacity, kOutputCapacity);
    PutPointer(out, kOutBuffer, buffer.data());
    Put<std::uint32_t>(out, kOutFlags, kOutputOpen | kOutputPrinter);
    PutPointer(ctx, kSpoolOutput, out.data());

    if (reinterpret_cast<StartDocFn>(startDoc_)(ctx.data()) == 0) return false;
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) ok = RunPage(ctx.data(), setup.fills);
    if (!ok) {
        if (auto abortDoc = EntryOf<EndDocFn>(ctx.data(), kSlotAbortDoc)) abortDoc(ctx.data());
        return false;
    }
    auto endDoc = EntryOf<EndDocFn>(ctx.data(), kSlotEndDoc);
    return endDoc != nullptr && endDoc(ctx.data()) != 0;
}

} // namespace zq::rendercore
