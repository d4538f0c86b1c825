// stamp-bitmap: draws one stamp record of a DEVMODE file through the printer's
// driver module, as outside programs do with CreateStampBitmap, and writes it
// as a BMP file. The job information is that of the caller: the user, this
// computer, the printer and the clock.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateRecords.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Time.h"
#include "platform/gdi/WinGdi.h"
#include "stamp/StampSet.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DriverModule.h"

namespace {

using zq::spool::Args;
using zq::spool::Fail;

constexpr const char* kStampBitmapWhat = "stamp-bitmap";
// The record is larger than the fields JobInfo fills: the printer name ends at byte 1084 (562 +
// 261 * 2), and the bytes from there to 1636 stay zero.
constexpr std::size_t kJobInfoSize = 1636;
constexpr std::size_t kRequestSize = 40;
// The page when the DEVMODE gives no paper size: A4 at 100 dots per inch.
constexpr LONG kDefaultPageWidth = 827;
constexpr LONG kDefaultPageHeight = 1169;
// DEVMODE paper sizes are in tenths of a millimetre, and 254 of those make an inch.
constexpr LONG kTenthsPerInch = 254;
constexpr LONG kDotsPerInch = 100;

// Place of a text in the job record. The offset counts bytes, while units counts UTF-16 code units
// with the closing zero among them.
struct TextField {
    std::size_t offset;
    std::size_t units;
};
// The three fields lie end to end behind the 16 bytes of the SYSTEMTIME: 16 + 257 * 2 = 530 and
// 530 + 16 * 2 = 562. Changing the length of one moves those after it.
constexpr TextField kUser{16, 257};
constexpr TextField kComputer{530, 16};
constexpr TextField kPrinter{562, 261};

// Cuts the text to leave room for one closing zero. That zero is not written here: it is there
// because JobInfo hands over a zero-filled record, so a field must not be filled twice.
void PutText(std::vector<BYTE>& record, const TextField& field, const std::u16string& text)
{
    const std::size_t units = std::min(text.size(), field.units - 1);
    std::memcpy(record.data() + field.offset, text.data(), units * sizeof(char16_t));
}

// Takes GetUserNameW or GetComputerNameW, which share this signature. A failed query gives an
// empty text, which leaves the field zero and does not stop the command.
std::u16string Identity(BOOL (*query)(LPWSTR, LPDWORD))
{
    WCHAR buffer[260] = {};
    DWORD size = 260;
    return query(buffer, &size) ? std::u16string(buffer) : std::u16string();
}

std::vector<BYTE> JobInfo(const std::string& printer)
{
    std::vector<BYTE> job(kJobInfoSize);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::memcpy(job.data(), &now, sizeof(now));
    PutText(job, kUser, Identity(GetUserNameW));
    PutText(job, kComputer, Identity(GetComputerNameW));
    PutText(job, kPrinter, zq::spool::Wide(printer));
    return job;
}

// Copies the bytes, so the offset need not be aligned for T. The caller names T outright because
// it sets how many bytes are written, and must keep offset + sizeof(T) within the record, as
// nothing checks it here.
template <class T>
void Put(std::vector<BYTE>& record, std::size_t offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof(T));
}

// The bit counts the driver draws a stamp in (0: the stamp's own).
constexpr DWORD kBitCounts[] = {0, 1, 4, 8, 16, 24, 32};
// The deepest pixel a bit count of 0 can give.
constexpr DWORD kDeepestPixel = 32;

// The most pixel memory a stamp bitmap of --size may take (its rows padded to
// 4 bytes): a page at 600 dots per inch and 32 bits a pixel takes 139 MiB. The
// driver holds the bitmap more than once while it draws and writes it, so a
// bitmap near the 2 GiB a bitmap may hold would take several GiB.
constexpr std::uint64_t kMaxStampBitmapBytes = std::uint64_t{256} << 20;

// The bytes of the bitmap of --size (0 x 0: the page's, which is always
// small), its rows padded to 4 bytes.
std::uint64_t BitmapBytes(DWORD bits, LONG width, LONG height)
{
    const std::uint64_t pixelBits = bits == 0 ? kDeepestPixel : bits;
    // Rounds a row up to whole 32-bit words: 101 pixels at 24 bits are 2424 bits, which take 76
    // words or 304 bytes. The sum is done in 64 bits so that large sides do not wrap before the
    // limit is compared. A width of 0 gives 0.
    const std::uint64_t stride = (pixelBits * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    return stride * static_cast<std::uint64_t>(height);
}

// "WxH" in pixels; false for anything else.
bool ParseSize(const std::string& text, LONG& width, LONG& height)
{
    // The first x splits the text, so a hexadecimal width such as 0x10x20 is cut after its 0 and
    // refused. The upper bound of 0x7FFFFFFF keeps both casts to LONG positive, and the results
    // are left untouched on failure.
    const auto x = text.find('x');
    DWORD w = 0;
    DWORD h = 0;
    if (x == std::string::npos || !zq::spool::ParseDword(text.substr(0, x), w) ||
        !zq::spool::ParseDword(text.substr(x + 1), h) || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<LONG>(w);
    height = static_cast<LONG>(h);
    return true;
}

// The page of the DEVMODE's paper size, at 100 dots per inch.
void PageOf(const DEVMODEW& devMode, LONG& width, LONG& height)
{
    // Each side falls back to its default by itself when it is zero or negative. The division
    // rounds down: a width of 2100 gives 210000 / 254 = 826, a length of 2970 gives 1169.
    width = devMode.dmPaperWidth > 0 ? devMode.dmPaperWidth * kDotsPerInch / kTenthsPerInch : kDefaultPageWidth;
    height = devMode.dmPaperLength > 0 ? devMode.dmPaperLength * kDotsPerInch / kTenthsPerInch : kDefaultPageHeight;
}

// Builds the whole file in memory as file header, info header with colour table, then pixels. The
// result is a copy, so the driver's bitmap can be released before the file is written.
std::vector<BYTE> BmpFile(const BITMAPINFO* info, const void* bits)
{
    const auto& h = info->bmiHeader;
    // A biClrUsed of 0 stands for a full table, so 8 bits a pixel give 256 entries and 1 bit gives
    // 2. Deeper bitmaps are written without a table.
    const int table = h.biBitCount <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount) : 0;
    const std::size_t infoBytes = sizeof(BITMAPINFOHEADER) + table * sizeof(RGBQUAD);
    // The height is negative for a bitmap stored from the top row down, so its size is taken from
    // the absolute value; the header keeps the sign.
    const std::size_t bitsBytes = zq::DibStride(h.biBitCount, static_cast<std::size_t>(h.biWidth)) *
                                  static_cast<std::size_t>(std::abs(h.biHeight));
    BITMAPFILEHEADER file{};
    // Stored low byte first, this is the "BM" that opens a BMP file.
    file.bfType = 0x4D42;
    file.bfOffBits = static_cast<DWORD>(sizeof(file) + infoBytes);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bitsBytes);
    std::vector<BYTE> out(file.bfSize);
    std::memcpy(out.data(), &file, sizeof(file));
    std::memcpy(out.data() + sizeof(file), info, infoBytes);
    std::memcpy(out.data() + file.bfOffBits, bits, bitsBytes);
    return out;
}

// Checks the arguments and the DEVMODE file before the driver module is opened, so a mistake in
// them is reported without running driver code. After that it builds the request and job records,
// lets the driver draw, copies the result and writes it.
int RunStampBitmap(const Args& args)
{
    zq::spool::Options options;
    std::string bad;
    if (!zq::spool::ParseOptions(args, zq::spool::ValuedOptions("stamp-bitmap"), options, bad))
        return Fail(kStampBitmapWhat, bad);
    const std::string* devModeFile = options.Find("--devmode");
    const std::string* slot = options.Find("--slot");
    const std::string* out = options.Find("--out");
    if (options.positional.size() != 1 || !devModeFile || !slot || !out)
        return Fail(kStampBitmapWhat, zq::spool::CommandUsage(kStampBitmapWhat));
    if (*slot != "0" && *slot != "1")
        return Fail(kStampBitmapWhat, "the slot must be 0 or 1, not '" + *slot + "'");
    // Both stay 0 when --size is not given, and ParseSize refuses a zero side, so 0 x 0 in the
    // request means that no size was asked for.
    LONG width = 0;
    LONG height = 0;
    if (const std::string* size = options.Find("--size"); size && !ParseSize(*size, width, height))
        return Fail(kStampBitmapWhat, "the size must be WIDTHxHEIGHT in pixels, not '" + *size + "'");
    // A side can exceed the limit only when --size was given, so the option looked up for the
    // message is there. The same holds for the memory check below, as 0 x 0 takes 0 bytes.
    if (width > zq::kMaxBitmapSide || height > zq::kMaxBitmapSide)
        return Fail(kStampBitmapWhat, "a bitmap of " + *options.Find("--size") + " pixels is larger than a bitmap " +
                                          "may be: at most " + std::to_string(zq::kMaxBitmapSide) + " pixels a side");
    DWORD bits = 24;
    if (const std::string* text = options.Find("--bits");
        text && (!zq::spool::ParseDword(*text, bits) ||
                 std::find(std::begin(kBitCounts), std::end(kBitCounts), bits) == std::end(kBitCounts)))
        return Fail(kStampBitmapWhat, "the bit count must be 0, 1, 4, 8, 16, 24 or 32, not '" + *text + "'");
    // The size in the message is rounded up to whole MiB: one byte over the limit reads as 257
    // MiB, not as a confusing 256.
    if (const std::uint64_t bytes = BitmapBytes(bits, width, height); bytes > kMaxStampBitmapBytes)
        return Fail(kStampBitmapWhat, "a bitmap of " + *options.Find("--size") + " pixels at " +
                                          std::to_string(bits == 0 ? kDeepestPixel : bits) + " bits a pixel takes " +
                                          std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB, more than the " +
                                          std::to_string(kMaxStampBitmapBytes >> 20) + " MiB a stamp bitmap may take");
    std::vector<BYTE> devMode;
    if (std::string error; !zq::spool::ReadDevModeFile(*devModeFile, devMode, error))
        return Fail(kStampBitmapWhat, error);
    // Has to come before the buffer is used: the code below reads it as a DEVMODEW and passes on a
    // pointer at a fixed offset into it, with no further check of its length.
    if (devMode.size() < ConvDev::kDevModeSize)
        return Fail(kStampBitmapWhat, *devModeFile + " holds " + std::to_string(devMode.size()) +
                                          " bytes, fewer than the " + std::to_string(ConvDev::kDevModeSize) +
                                          " of a private DEVMODE");
    const std::size_t slotOffset = *slot == "0" ? ConvDev::ItemPlace::StampSlot0 : ConvDev::ItemPlace::StampSlot1;

    const std::string& printer = options.positional[0];
    zq::spool::PrinterHandle handle;
    zq::spool::ModuleHandle module;
    using CreateFn = int(BITMAPINFO**, void**, const void*, std::size_t, const void*, std::size_t, void*, std::size_t);
    using DeleteFn = int(BITMAPINFO**, void**);
    // Both point into the module, so it has to stay loaded until the last call through them. They
    // are bound together before drawing, so that no bitmap is made without the means to release
    // it.
    CreateFn* create = nullptr;
    DeleteFn* release = nullptr;
    std::string reason;
    if (!zq::spool::OpenDriverModule(printer, handle, module, reason) ||
        !zq::spool::BindExport(module.get(), "CreateStampBitmap", create, reason) ||
        !zq::spool::BindExport(module.get(), "DeleteStampBitmap", release, reason))
        return Fail(kStampBitmapWhat, reason);

    // Starts zero-filled, so the bytes not set below reach the driver as 0. The offsets and the
    // widths given to Put are the layout of the record and must change together.
    std::vector<BYTE> request(kRequestSize);
    LONG pageWidth = 0;
    LONG pageHeight = 0;
    PageOf(*reinterpret_cast<const DEVMODEW*>(devMode.data()), pageWidth, pageHeight);
    Put<LONG>(request, 0, pageWidth);
    Put<LONG>(request, 4, pageHeight);
    Put<SHORT>(request, 8, static_cast<SHORT>(bits));
    Put<LONG>(request, 20, width);
    Put<LONG>(request, 24, height);
    const std::vector<BYTE> job = JobInfo(printer);
    BITMAPINFO* info = nullptr;
    void* pixels = nullptr;
    // Cleared so that an error code read after a failed call is not one left by an earlier call.
    SetLastError(ERROR_SUCCESS);
    if (!create(&info, &pixels, devMode.data() + slotOffset, Stamp::kStampSetSize, job.data(), job.size(),
                request.data(), request.size()))
        return zq::spool::FailDriver(kStampBitmapWhat, "CreateStampBitmap");
    // Success without a bitmap is a valid outcome: the command ends with 0, writes no file and has
    // nothing to release.
    if (!info) {
        std::printf("the stamp draws nothing; %s not written\n", out->c_str());
        return 0;
    }
    // The copy must be made before the release, as info and pixels belong to the driver until
    // then. Releasing ahead of the write means a failed write needs no cleanup.
    const std::vector<BYTE> file = BmpFile(info, pixels);
    release(&info, &pixels);
    if (!zq::spool::WriteOutputFile(*out, file, reason))
        return Fail(kStampBitmapWhat, reason);
    std::printf("%zu bytes written to %s\n", file.size(), out->c_str());
    return 0;
}

const zq::spool::GroupRegistrar kStampBitmapGroup(
    "stamp-bitmap",
    {
        {"stamp-bitmap",
         "stamp-bitmap PRINTER --devmode FILE --slot 0|1 --out FILE.bmp "
         "[--size WxH] [--bits N]",
         "draws a stamp of a DEVMODE through the printer's driver",
         RunStampBitmap,
         true,
         {{"--devmode", "FILE"}, {"--slot", "0|1"}, {"--out", "FILE.bmp"}, {"--size", "WxH"}, {"--bits", "N"}}},
    });

} // namespace
