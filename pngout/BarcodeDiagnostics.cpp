/*
 * Collects step timings during barcode detection and writes the texts and bitmaps selected by a
 * bit field in the printer's registry key. ReadFor supplies the bits and the output folder;
 * StartTiming has to run before the StepDone calls, which measure from the ticks it sets.
 * WriteOutputs comes last, after the attribute bytes have been filled, because some pictures are
 * made from them. Text and pictures both go through WriteFileBytes, and a failed write does not
 * hold up the other outputs.
 */
#include "pngout/BarcodeDiagnostics.h"

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/WideFormat.h"
#include "services/ZQDirCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kDebugKeyHead[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr char16_t kDebugKeyTail[] = u"\\PrinterDriverData\\BarcodeDebugInfo";
constexpr size_t kMaxPrinterNameChars = 260;
constexpr DWORD kMaxFolderBytes = 520;
constexpr size_t kTextPieceChars = 2048;
constexpr size_t kTimingGrowChars = 2048;
constexpr UINT kFileHeaderBytes = 14;
constexpr UINT kInfoHeaderBytes = 40;

// Stores the low byte first, so 0x1234 in two bytes becomes 34 12. The vector must already reach
// past the last byte written.
void PutLe(std::vector<BYTE>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<BYTE>(value >> (8 * i));
    }
}

// The printer name becomes one folder name: separators in it must not lead
// the output anywhere else.
std::u16string AsFolderName(const char16_t* printerName)
{
    std::u16string name = printerName;
    for (char16_t& c : name) {
        if (c == u'\\' || c == u'/' || c == u':') {
            c = u'_';
        }
    }
    // These two names contain no separator but would still mean the log folder's parent or the one
    // above it. An ordinary network name such as \\server\printer becomes __server_printer.
    if (name == u"." || name == u"..") {
        name = u"_";
    }
    return name;
}

std::u16string DefaultFolder(const char16_t* printerName)
{
    WCHAR common[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) {
        return {};
    }
    return zq::FormatWide(u"%ls\\ORVIX\\%ls\\BarcodeLog", common, AsFolderName(printerName).c_str());
}

} // namespace

BarcodeDiagnostics BarcodeDiagnostics::ReadFor(LPCWSTR printerName)
{
    if (printerName == nullptr || std::char_traits<char16_t>::length(printerName) > kMaxPrinterNameChars) {
        return {};
    }
    std::u16string path = kDebugKeyHead;
    path += printerName;
    path += kDebugKeyTail;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    DWORD bits = 0;
    DWORD size = sizeof bits;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"OutputBitField", nullptr, &type, reinterpret_cast<BYTE*>(&bits), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof bits) {
        // A missing value or one of another type counts as no output selected.
        bits = 0;
    }
    // One element more than the query may fill, so the text ends in a zero even if the stored
    // string has none.
    WCHAR folder[kMaxFolderBytes / sizeof(WCHAR) + 1] = {};
    size = kMaxFolderBytes;
    if (RegQueryValueExW(key, u"OutputFolderPath", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        // A failed query, for example for a path over 520 bytes, may leave anything in the buffer;
        // emptying it selects the default folder.
        folder[0] = 0;
    }
    RegCloseKey(key);
    if (bits == 0) {
        return {};
    }
    std::u16string chosen = folder[0] != 0 ? std::u16string(folder) : DefaultFolder(printerName);
    return BarcodeDiagnostics(bits, chosen);
}

void BarcodeDiagnostics::StartTiming()
{
    // Both ticks start equal, so the first entry shows zero or nearly zero for total and step.
    startTick_ = lastTick_ = timeGetTime();
    timings_.reserve(kTimingGrowChars);
    StepDone(u"Process Start");
}

void BarcodeDiagnostics::StepDone(const char16_t* label)
{
    if ((bits_ & kBarcodeDiagTimings) == 0) {
        return;
    }
    DWORD now = timeGetTime();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms. The step time runs from the previous call, so the label names the stage that has just
    // ended.
    timings_ += zq::FormatWide(u"Total=%lums, %ls=%lums\n", static_cast<unsigned long>(now - startTick_), label,
                               static_cast<unsigned long>(now - lastTick_));
    // Grows the buffer ahead of need, so that appending a typical line does not have to
    // reallocate.
    if (timings_.capacity() - timings_.size() < 128) {
        timings_.reserve(timings_.capacity() + kTimingGrowChars);
    }
    lastTick_ = now;
}

bool BarcodeDiagnostics::WriteFileBytes(const char16_t* name, const void* data, size_t size) const
{
    std::u16string path = folder_ + u"\\" + name;
    // CREATE_ALWAYS replaces the file of an earlier page, so the folder holds the latest output.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Written in pieces so that no single write grows without bound.
    constexpr size_t kPieceBytes = kTextPieceChars * sizeof(char16_t);
    const auto* bytes = static_cast<const BYTE*>(data);
    bool ok = true;
    // With 4096-byte pieces, 10000 bytes go out as 4096, 4096 and 1808. A short write counts as a
    // failure and ends the loop, and the handle is closed either way.
    for (size_t at = 0; ok && at < size; at += kPieceBytes) {
        DWORD piece = static_cast<DWORD>(std::min(kPieceBytes, size - at));
        DWORD written = 0;
        ok = WriteFile(file, bytes + at, piece, &written, nullptr) && written == piece;
    }
    CloseHandle(file);
    return ok;
}

bool BarcodeDiagnostics::WriteText(const char16_t* name, const std::u16string& text) const
{
    // The text goes out as raw UTF-16 units without a byte order mark.
    return WriteFileBytes(name, text.data(), text.size() * sizeof(char16_t));
}

std::vector<BYTE> BarcodeDiagnostics::EncodeBmp(UINT width, UINT height, UINT bitsPerPixel,
                                                const std::vector<BYTE>& pixels)
{
    const size_t packedRow = static_cast<size_t>(width) * (bitsPerPixel / 8);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy
    // 16.
    const size_t paddedRow = (packedRow + 3) & ~size_t(3);
    const size_t offset = kFileHeaderBytes + kInfoHeaderBytes;
    // Zero filling covers the row padding and the header fields not set below. No colour table is
    // written, so bitsPerPixel has to be a depth without a palette, such as the 24 and 32 used
    // here.
    std::vector<BYTE> file(offset + paddedRow * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLe(file, 2, static_cast<uint32_t>(file.size()), 4);
    PutLe(file, 10, static_cast<uint32_t>(offset), 4);
    PutLe(file, 14, kInfoHeaderBytes, 4);
    PutLe(file, 18, width, 4);
    PutLe(file, 22, static_cast<uint32_t>(-static_cast<int32_t>(height)), 4); // top-down rows
    PutLe(file, 26, 1, 2);
    PutLe(file, 28, bitsPerPixel, 2);
    PutLe(file, 34, static_cast<uint32_t>(paddedRow * height), 4);
    // Source rows are packed and file rows padded, so each is copied on its own. If the pixels run
    // out early, the remaining rows stay zero.
    for (UINT y = 0; y < height && (y + 1) * packedRow <= pixels.size(); ++y) {
        std::memcpy(&file[offset + y * paddedRow], &pixels[y * packedRow], packedRow);
    }
    return file;
}

bool BarcodeDiagnostics::WriteBmp(const char16_t* name, UINT width, UINT height, UINT bitsPerPixel,
                                  const std::vector<BYTE>& pixels) const
{
    std::vector<BYTE> file = EncodeBmp(width, height, bitsPerPixel, pixels);
    return WriteFileBytes(name, file.data(), file.size());
}

namespace {

std::u16string LinesText(const std::vector<BarcodeLine>& lines, bool horizontal)
{
    std::u16string text;
    for (const BarcodeLine& l : lines) {
        // End minus start, the same measure the detector compares with its limits; the line covers
        // one pixel more.
        int length = horizontal ? l.x2 - l.x1 : l.y2 - l.y1;
        text += zq::FormatWide(u"(%d, %d) - (%d, %d) [%d]\n", l.x1, l.y1, l.x2, l.y2, length);
    }
    return text;
}

std::vector<BYTE> PageAsBgr(const BarcodeImage& image)
{
    std::vector<BYTE> bgr(static_cast<size_t>(image.width) * image.height * 3);
    const BYTE* p = image.pixels;
    for (size_t i = 0; i < bgr.size(); i += 3, p += 4) {
        // The first and third bytes change places because BMP stores blue first; the attribute
        // byte is dropped.
        bgr[i] = p[2];
        bgr[i + 1] = p[1];
        bgr[i + 2] = p[0];
    }
    return bgr;
}

void PaintRed(std::vector<BYTE>& bgr, size_t pixel)
{
    bgr[pixel * 3] = 0;
    bgr[pixel * 3 + 1] = 0;
    bgr[pixel * 3 + 2] = 255;
}

std::vector<BYTE> PageWithLines(const BarcodeImage& image, const std::vector<BarcodeLine>& lines)
{
    std::vector<BYTE> bgr = PageAsBgr(image);
    for (const BarcodeLine& l : lines) {
        // Line ends are inclusive and clipped to the image, so PaintRed gets only valid pixel
        // indexes.
        for (int32_t y = std::max(l.y1, 0); y <= std::min<int32_t>(l.y2, image.height - 1); ++y) {
            for (int32_t x = std::max(l.x1, 0); x <= std::min<int32_t>(l.x2, image.width - 1); ++x) {
                PaintRed(bgr, static_cast<size_t>(y) * image.width + x);
            }
        }
    }
    return bgr;
}

} // namespace

void BarcodeDiagnostics::WriteOutputs(const BarcodeImage& image, const std::vector<BYTE>& lightMap,
                                      const std::vector<BarcodeLine>& horizontal,
                                      const std::vector<BarcodeLine>& vertical, const std::vector<BarcodeRect>& rects,
                                      BYTE barcodeAttribute) const
{
    // The tree helper creates the folder part of a file path.
    std::u16string folderAsFilePath = folder_ + u"\\";
    // Enabled is tested first, so no folder is created when nothing is to be written.
    if (!Enabled() || !CZQDirCtrl().CreateDirectoryTree(folderAsFilePath.c_str(), nullptr)) {
        return;
    }
    if (bits_ & kBarcodeDiagTimings) {
        WriteText(u"DetectProcess.txt",
                  timings_ + zq::FormatWide(u"Detected Barcode Num=%d\n", static_cast<int>(rects.size())));
    }
    if (bits_ & kBarcodeDiagLines) {
        WriteText(u"LineX.txt", LinesText(horizontal, true));
        WriteText(u"LineY.txt", LinesText(vertical, false));
    }
    if (bits_ & kBarcodeDiagRects) {
        std::u16string text;
        for (const BarcodeRect& r : rects) {
            text += zq::FormatWide(r.direction == 0 ? u"(%d, %d) - (%d, %d) [H]\n" : u"(%d, %d) - (%d, %d) [V]\n",
                                   r.left, r.top, r.right, r.bottom);
        }
        WriteText(u"Rects.txt", text);
    }
    // The size test keeps the picture from being built from a map that does not match the image;
    // Run therefore releases the map only after this call.
    if ((bits_ & kBarcodeDiagBinary) && lightMap.size() == static_cast<size_t>(image.width) * image.height) {
        std::vector<BYTE> bgr(lightMap.size() * 3);
        for (size_t i = 0; i < lightMap.size(); ++i) {
            std::memset(&bgr[i * 3], (lightMap[i] & 1) ? 255 : 0, 3);
        }
        WriteBmp(u"Binary.bmp", image.width, image.height, 24, bgr);
    }
    if (bits_ & kBarcodeDiagLinePictures) {
        WriteBmp(u"LinesH.bmp", image.width, image.height, 24, PageWithLines(image, horizontal));
        WriteBmp(u"LinesV.bmp", image.width, image.height, 24, PageWithLines(image, vertical));
    }
    if (bits_ & kBarcodeDiagRectPicture) {
        std::vector<BYTE> bgr = PageAsBgr(image);
        for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
            // Shows what was really marked in the page, not the rectangle list. If the normal
            // attribute had the same value, the whole page would be red.
            if (image.pixels[i * 4 + 3] == barcodeAttribute) {
                PaintRed(bgr, i);
            }
        }
        WriteBmp(u"Rects+Edges.bmp", image.width, image.height, 24, bgr);
    }
    if (bits_ & kBarcodeDiagResult) {
        // Works on a copy, so the swap of red and blue does not reach the page. The attribute byte
        // is kept as the fourth byte of each pixel.
        std::vector<BYTE> bgra(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
        for (size_t i = 0; i < bgra.size(); i += 4) {
            std::swap(bgra[i], bgra[i + 2]);
        }
        WriteBmp(u"Result.bmp", image.width, image.height, 32, bgra);
    }
}
