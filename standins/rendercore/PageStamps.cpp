/*
 * Has the printer's driver module draw a job's stamps and keeps them as RGB images with their
 * places on the page. StampRecordsOf first cuts the stamp records out of the job's DEVMODE. Draw
 * then binds the module's two exports, if that is not yet done, and calls them once per record
 * with a shared job information block and a fresh request block. The module stays loaded until the
 * PageStamps object is destroyed, because the stored function pointers point into it.
 */
#include "standins/rendercore/PageStamps.h"

#include <algorithm>
#include <cstring>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"

namespace zq::rendercore {
namespace {

// Where the driver's private DEVMODE keeps its stamp records, and where a
// record keeps its stamp id (0: no stamp).
constexpr std::size_t kSignatureAt = 224;
constexpr std::uint32_t kSignature = 0x01010101;
// In ascending order, which the size check in StampRecordsOf relies on: a DEVMODE that holds the
// last slot whole holds the first one too.
constexpr std::size_t kStampSlots[] = {1560, 2452};
constexpr std::size_t kStampIdAt = 584;

// The export's job information and bitmap request.
constexpr std::size_t kJobInfoBytes = 1636;
constexpr std::size_t kRequestBytes = 40;
// The offset counts bytes and the length counts UTF-16 units with the terminator. The fields
// adjoin: the computer name ends at 530 + 16 * 2 = 562, where the printer name starts.
struct TextField {
    std::size_t offset;
    std::size_t units;
};
constexpr TextField kJobUser{16, 257};
constexpr TextField kJobComputer{530, 16};
constexpr TextField kJobPrinter{562, 261};
constexpr TextField kJobDocument{1084, 262};
constexpr std::size_t kJobCount = 1608;
enum : std::size_t {
    kPageWidth = 0,
    kPageHeight = 4,
    kBitCount = 8,
    kClipToStamp = 10,
    kStampLeft = 12,
    kStampTop = 16,
};
// 24-bit pixels, and only the stamp's own box (the monochrome form of the
// request, which keeps the stamp's colours but gives its place).
constexpr SHORT kRequestBits = 24;
constexpr SHORT kBoxOnly = 1;

using CreateFn = int (*)(BITMAPINFO**, void**, const void*, std::size_t, const void*, std::size_t, void*, std::size_t);
using DeleteFn = int (*)(BITMAPINFO**, void**);

template <class T>
void Put(std::vector<BYTE>& block, std::size_t offset, T value)
{
    std::memcpy(block.data() + offset, &value, sizeof(T));
}

template <class T>
T At(const BYTE* bytes, std::size_t offset)
{
    // Copied instead of read through a cast pointer, since the offset need not be aligned for T.
    T value{};
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

void PutText(std::vector<BYTE>& block, const TextField& field, const std::u16string& text)
{
    // One unit is held back, so the zero-filled block always leaves a terminator: a field of 16
    // units takes at most 15, and longer text is cut.
    const std::size_t units = std::min(text.size(), field.units - 1);
    std::memcpy(block.data() + field.offset, text.data(), units * sizeof(char16_t));
}

std::u16string ComputerName()
{
    WCHAR buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // On failure the name is empty and its field in the job information stays zero.
    return GetComputerNameW(buffer, &size) ? std::u16string(buffer) : std::u16string();
}

std::vector<BYTE> JobInfo(const StampJob& job)
{
    std::vector<BYTE> info(kJobInfoBytes);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The local time takes the first 16 bytes, right up to the user name.
    std::memcpy(info.data(), &now, sizeof(now));
    PutText(info, kJobUser, job.user);
    PutText(info, kJobComputer, ComputerName());
    PutText(info, kJobPrinter, job.printer);
    PutText(info, kJobDocument, job.document);
    Put<std::uint32_t>(info, kJobCount, job.copies);
    return info;
}

// The DIB the export returned as rows of red, green and blue from the top;
// false for a pixel format it was not asked for.
bool TakePixels(const BITMAPINFO& info, const void* bits, DrawnStamp& stamp)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const WORD bytesPerPixel = h.biBitCount / 8;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 || bits == nullptr)
        return false;
    RgbImage& image = stamp.image;
    image.width = static_cast<std::uint32_t>(h.biWidth);
    image.height = static_cast<std::uint32_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // DIB rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // * 4 = 16 bytes, of which 15 hold pixels.
    const std::size_t stride = (static_cast<std::size_t>(h.biBitCount) * image.width + 31) / 32 * 4;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const auto* from = static_cast<const unsigned char*>(bits);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        // A negative height means the rows are stored from the top. Otherwise the bottom row comes
        // first, so with 3 rows output row 0 reads stored row 2.
        const std::uint32_t stored = h.biHeight < 0 ? row : image.height - 1 - row;
        const unsigned char* source = from + stored * stride;
        unsigned char* target = image.pixels.data() + static_cast<std::size_t>(row) * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // DIB pixels are blue, green, red; the fourth byte of a 32-bit pixel is dropped.
            const unsigned char* bgr = source + x * bytesPerPixel;
            target[x * 3] = bgr[2];
            target[x * 3 + 1] = bgr[1];
            target[x * 3 + 2] = bgr[0];
        }
    }
    return true;
}

} // namespace

std::vector<std::vector<BYTE>> StampRecordsOf(const std::vector<BYTE>& devMode)
{
    std::vector<std::vector<BYTE>> records;
    if (devMode.size() < kStampSlots[1] + kStampRecordBytes ||
        At<std::uint32_t>(devMode.data(), kSignatureAt) != kSignature)
        return records;
    for (std::size_t slot : kStampSlots) {
        const BYTE* record = devMode.data() + slot;
        if (At<std::int16_t>(record, kStampIdAt) != 0)
            records.emplace_back(record, record + kStampRecordBytes);
    }
    return records;
}

PageStamps::~PageStamps()
{
    if (module_)
        FreeLibrary(module_);
}

// The driver module is the printer's configuration module, the one its
// applications load; the export is found by its name, as outside programs
// find it.
DWORD PageStamps::BindExport(HANDLE printer)
{
    // Once bound, the exports are reused whatever printer is passed, so one object stays with the
    // driver it bound first.
    if (create_ && release_)
        return ERROR_SUCCESS;
    DWORD needed = 0;
    // The first call only asks for the buffer size; the strings that the structure points to lie
    // in the same buffer, which must therefore outlive `path`.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_UNKNOWN_PRINTER_DRIVER;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    const WCHAR* path = driver->pConfigFile && driver->pConfigFile[0] ? driver->pConfigFile : driver->pDriverPath;
    if (!path || !path[0])
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    HMODULE module = LoadLibraryW(path);
    if (!module)
        return ERROR_MOD_NOT_FOUND;
    void* create = reinterpret_cast<void*>(GetProcAddress(module, "CreateStampBitmap"));
    void* release = reinterpret_cast<void*>(GetProcAddress(module, "DeleteStampBitmap"));
    if (!create || !release) {
        FreeLibrary(module);
        return ERROR_PROC_NOT_FOUND;
    }
    // Stored only after both exports are found, so the three members are set together and a failed
    // attempt can be repeated.
    module_ = module;
    create_ = create;
    release_ = release;
    return ERROR_SUCCESS;
}

DWORD PageStamps::Draw(HANDLE printer, const std::vector<std::vector<BYTE>>& records, const StampJob& job,
                       std::int32_t width, std::int32_t height)
{
    // Each call starts afresh. After a failure part way, the stamps drawn before it remain in the
    // list.
    stamps_.clear();
    if (records.empty())
        return ERROR_SUCCESS;
    // Reached only with records to draw, so a job without stamps never loads the driver module.
    if (const DWORD bound = BindExport(printer); bound != ERROR_SUCCESS)
        return bound;
    const std::vector<BYTE> info = JobInfo(job);
    for (const std::vector<BYTE>& record : records) {
        std::vector<BYTE> request(kRequestBytes);
        Put<std::int32_t>(request, kPageWidth, width);
        Put<std::int32_t>(request, kPageHeight, height);
        Put<SHORT>(request, kBitCount, kRequestBits);
        Put<SHORT>(request, kClipToStamp, kBoxOnly);
        BITMAPINFO* bitmap = nullptr;
        void* bits = nullptr;
        if (!reinterpret_cast<CreateFn>(create_)(&bitmap, &bits, record.data(), record.size(), info.data(), info.size(),
                                                 request.data(), request.size()))
            return ERROR_INVALID_DATA;
        if (!bitmap)
            continue; // the stamp draws nothing on this page
        DrawnStamp stamp;
        // The export writes the stamp's place into the request block, so these are read only after
        // the call.
        stamp.left = At<std::int32_t>(request.data(), kStampLeft);
        stamp.top = At<std::int32_t>(request.data(), kStampTop);
        const bool taken = TakePixels(*bitmap, bits, stamp);
        // Released before the result is checked, so a bitmap in an unexpected format is freed as
        // well; the pixels have already been copied.
        reinterpret_cast<DeleteFn>(release_)(&bitmap, &bits);
        if (!taken)
            return ERROR_INVALID_DATA;
        stamps_.push_back(std::move(stamp));
    }
    return ERROR_SUCCESS;
}

} // namespace zq::rendercore
