/*
 * Draws stamps into DIBs through StampExport and checks the answer, the geometry, the pixels and
 * what is written back. A test builds a stamp record, packs a raw job block with JobInfo, and
 * passes both with a Request to CreateStampBitmap, mostly through Draw; the Dib that receives the
 * pointers frees them when it goes. An answer of 0 comes with null pointers, while 1 may come with
 * a bitmap or, for a stamp that draws nothing, without one. Pixels are judged by comparing two
 * draws, not against stored pictures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/DrawStamp.h"
#include "ddi/StampBitmapExport.h"
#include "services/Scramble.h"
#include "tests/ddi/DdiLineFixture.h"
#include "tests/stamp/StampTestSupport.h"

namespace {

using Stamp::SStampSet;
using stamptest::TextStamp;

// The exact sizes the export asks for: 1635 or 39 bytes are refused.
constexpr std::size_t kJobSize = 1636;
constexpr std::size_t kRequestSize = 40;

// The request as raw bytes: 8 for the page, 4 for the two shorts, 16 for the placement and 12
// reserved make 40. left and top start at -7, a value no placement here should give, so a test can
// tell whether the export wrote to them.
struct Request {
    LONG pageWidth = 400;
    LONG pageHeight = 300;
    SHORT bitCount = 0;
    SHORT monochrome = 0;
    LONG left = -7;
    LONG top = -7;
    LONG width = 200;
    LONG height = 100;
    BYTE reserved[12] = {};
};
static_assert(sizeof(Request) == kRequestSize);

// Packs the job fields at fixed byte offsets into a zeroed block. The printer name is copied
// without its terminator, since the zeros after it end the string, and a field left at zero counts
// as not given.
std::vector<BYTE> JobInfo(const std::u16string& printer = u"", WORD year = 0, DWORD count = 0)
{
    std::vector<BYTE> job(kJobSize);
    std::memcpy(job.data(), &year, sizeof(year));
    std::memcpy(job.data() + 562, printer.c_str(), printer.size() * sizeof(char16_t));
    std::memcpy(job.data() + 1608, &count, sizeof(count));
    return job;
}

// A drawn DIB, freed with the export.
struct Dib {
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    // Neither of the export's answers, so a Dib that was never drawn is not taken for a refusal.
    int result = -1;
    // Also runs after a refused draw or an explicit delete, when both pointers are already null.
    ~Dib() { StampExport::DeleteStampBitmap(&info, &bits); }
    // Copies the pixel bytes out for comparison. Without a bitmap the result is empty, so two
    // draws that gave none compare equal.
    std::vector<BYTE> Pixels() const
    {
        if (!info)
            return {};
        const auto& h = info->bmiHeader;
        // Rows are padded to four bytes: 200 pixels at 1 bit give (200 + 31) / 32 * 4 = 28 bytes,
        // and 100 rows 2800. The height is taken without its sign because a top-down DIB has a
        // negative one.
        const std::size_t size = (static_cast<std::size_t>(h.biBitCount) * h.biWidth + 31) / 32 * 4 *
                                 static_cast<std::size_t>(std::abs(h.biHeight));
        const BYTE* p = static_cast<const BYTE*>(bits);
        return std::vector<BYTE>(p, p + size);
    }
};

// Takes the job and the request by value, so anything the export writes into them is lost to the
// caller. A test that reads the placement has to call the export itself.
void Draw(Dib& dib, const SStampSet& record, std::vector<BYTE> job, Request request, std::size_t jobSize = kJobSize,
          std::size_t requestSize = kRequestSize)
{
    dib.result = StampExport::CreateStampBitmap(&dib.info, &dib.bits, &record, sizeof(record), job.data(), jobSize,
                                                &request, requestSize);
}

class StampBitmap : public zq::test::DdiLineFixture {};

TEST_F(StampBitmap, RefusesMissingOrShortArgumentsWithoutAllocating)
{
    const SStampSet record = TextStamp(u"A");
    auto job = JobInfo();
    Request request;
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    const auto create = [&](BITMAPINFO** i, void** b, const void* r, std::size_t rs, const void* j, std::size_t js,
                            void* q,
                            std::size_t qs) { return StampExport::CreateStampBitmap(i, b, r, rs, j, js, q, qs); };
    // Each call spoils one argument and leaves the others good, so a 0 can be traced to that
    // argument. The last two pass sizes one byte short.
    EXPECT_EQ(create(nullptr, &bits, &record, 736, job.data(), kJobSize, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, nullptr, &record, 736, job.data(), kJobSize, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, nullptr, 736, job.data(), kJobSize, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 0, job.data(), kJobSize, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, nullptr, kJobSize, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, job.data(), 0, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, job.data(), kJobSize, nullptr, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, job.data(), kJobSize, &request, 0), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, job.data(), kJobSize - 1, &request, kRequestSize), 0);
    EXPECT_EQ(create(&info, &bits, &record, 736, job.data(), kJobSize, &request, kRequestSize - 1), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(request.left, -7) << "nothing was written into the request";
}

TEST_F(StampBitmap, GeometryOfTheRequest)
{
    const SStampSet record = TextStamp(u"GEOMETRY");
    // A width and height both 0 take the page size, 400 x 300, but a 0 width with a height of 100
    // is refused. A negative height is kept as a top-down bitmap, while a negative width and a
    // depth of 2 bits are refused.
    const struct {
        LONG width, height;
        SHORT bitCount;
        int result;
        LONG dibWidth, dibHeight;
    } rows[] = {
        {200, 100, 0, 1, 200, 100}, {0, 0, 24, 1, 400, 300}, {0, 100, 24, 0, 0, 0},      {200, -200, 24, 1, 200, -200},
        {200, 100, 2, 0, 0, 0},     {-5, 100, 24, 0, 0, 0},  {200, 100, 1, 1, 200, 100}, {200, 100, 32, 1, 200, 100},
    };
    for (const auto& row : rows) {
        Request request;
        request.width = row.width;
        request.height = row.height;
        request.bitCount = row.bitCount;
        Dib dib;
        Draw(dib, record, JobInfo(), request);
        EXPECT_EQ(dib.result, row.result) << row.width << "x" << row.height << "@" << row.bitCount;
        if (row.result != 1) {
            EXPECT_EQ(dib.info, nullptr);
            EXPECT_EQ(dib.bits, nullptr);
            continue;
        }
        ASSERT_NE(dib.info, nullptr);
        EXPECT_EQ(dib.info->bmiHeader.biWidth, row.dibWidth);
        EXPECT_EQ(dib.info->bmiHeader.biHeight, row.dibHeight);
        // A request of 0 bits leaves the depth to the export, so there is no asked depth to
        // compare with.
        if (row.bitCount != 0) {
            EXPECT_EQ(dib.info->bmiHeader.biBitCount, row.bitCount);
        }
    }
}

TEST_F(StampBitmap, ABitmapLargerThanTwoGigabytesIsRefusedBeforeDrawing)
{
    Request request;
    // 70000 x 70000 pixels at 4 bytes are 19,600,000,000 bytes; the pixel count alone no longer
    // fits in 32 bits.
    request.width = 70000;
    request.height = 70000;
    request.bitCount = 32;
    Dib dib;
    Draw(dib, TextStamp(u"HUGE"), JobInfo(), request);
    EXPECT_EQ(dib.result, 0);
    EXPECT_EQ(dib.info, nullptr);
}

TEST_F(StampBitmap, AStampThatDrawsNothingGivesNoBitmap)
{
    Request request;
    request.monochrome = 1;
    Dib dib;
    // Drawing nothing is a success with null pointers, so a caller must look at the pointers as
    // well as the answer.
    Draw(dib, TextStamp(u""), JobInfo(), request);
    EXPECT_EQ(dib.result, 1);
    EXPECT_EQ(dib.info, nullptr);
    EXPECT_EQ(dib.bits, nullptr);
    EXPECT_EQ(request.left, -7) << "the caller's request is copied by value here";
}

TEST_F(StampBitmap, MonochromePlacementIsWrittenIntoTheRequest)
{
    SStampSet record = TextStamp(u"PLACED");
    Request request;
    request.monochrome = 1;
    auto job = JobInfo();
    Dib dib;
    // Called directly, not through Draw, because the placement is written into this very request.
    dib.result = StampExport::CreateStampBitmap(&dib.info, &dib.bits, &record, sizeof(record), job.data(), kJobSize,
                                                &request, kRequestSize);
    ASSERT_EQ(dib.result, 1);
    EXPECT_GE(request.left, 0);
    EXPECT_GE(request.top, 0);
    EXPECT_NE(request.left, -7);
}

TEST_F(StampBitmap, ScrambledUserTextIsDrawnUnscrambled)
{
    SStampSet plain = TextStamp(u"SECRET");
    SStampSet scrambled = plain;
    ASSERT_TRUE(ScrambleStringW(scrambled.textArea, 1));
    // Makes sure the scrambling changed the text; otherwise equal pixels below would prove
    // nothing.
    ASSERT_NE(std::u16string(scrambled.textArea), u"SECRET");
    scrambled.flags2 |= Stamp::kFlags2TextScrambled;
    Dib expected;
    Dib drawn;
    Draw(expected, plain, JobInfo(), Request{});
    Draw(drawn, scrambled, JobInfo(), Request{});
    ASSERT_EQ(drawn.result, 1);
    EXPECT_EQ(drawn.Pixels(), expected.Pixels());

    SStampSet builtIn = scrambled; // a built-in text type draws its text as stored
    builtIn.type = Stamp::kTypeBuiltInText;
    Dib stored;
    Draw(stored, builtIn, JobInfo(), Request{});
    EXPECT_NE(stored.Pixels(), expected.Pixels());
}

TEST_F(StampBitmap, BuiltInTextComesFromThePrintersResources)
{
    const std::u16string printer = zq::test::DriverInstallation::PrinterName(zq::test::DriverLine::Ink);
    std::u16string text;
    {
        // The expected text is read from the page line although the printer is an ink one, since a
        // printer without a stored record is served by the page line. The text is copied out
        // before the hub goes.
        auto hub = Open(zq::test::DriverLine::Page);
        ASSERT_TRUE(hub->GetUIResource()->LoadString(10001, text));
    }
    SStampSet builtIn = TextStamp(u"");
    builtIn.type = Stamp::kTypeBuiltInText;
    std::memcpy(builtIn.textArea, u"\x2711", sizeof(char16_t)); // the resource id 10001
    Dib drawn;
    Draw(drawn, builtIn, JobInfo(printer), Request{});
    ASSERT_EQ(drawn.result, 1);
    Dib expected;
    // The expected stamp carries at most 63 characters, so a longer resource text has to be cut at
    // the same place for the pixels to match.
    Draw(expected, TextStamp(text.substr(0, 63)), JobInfo(), Request{});
    EXPECT_EQ(drawn.Pixels(), expected.Pixels());
    EXPECT_EQ(lines, std::vector<int>{2}) << "no stored record: the page line";

    std::memcpy(builtIn.textArea, u"\xFDE8", sizeof(char16_t)); // 65000: no such string
    Dib missing;
    Draw(missing, builtIn, JobInfo(printer), Request{});
    EXPECT_EQ(missing.result, 0);
    Dib noPrinter;
    // Puts the valid id back, so that the unknown printer name is the only reason left for the
    // refusal.
    std::memcpy(builtIn.textArea, u"\x2711", sizeof(char16_t));
    Draw(noPrinter, builtIn, JobInfo(u"No Such Printer"), Request{});
    EXPECT_EQ(noPrinter.result, 0);
}

// A paletted BMP of the given depth with a full colour table (biClrUsed 0),
// its pixels alternating between the first two entries by row.
std::string PalettedBmp(WORD bitCount, int width, int height)
{
    const int entries = 1 << bitCount;
    // For the 40-pixel width used below, a row takes 8 bytes at 1 bit, 20 at 4 bits and 40 at 8
    // bits.
    const int stride = (bitCount * width + 31) / 32 * 4;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = bitCount;
    fh.bfType = 0x4D42;
    // The pixels follow the two headers and the full table: 14 + 40 + 2 * 4 = 62 bytes at 1 bit,
    // and 1078 at 8 bits with 256 entries.
    fh.bfOffBits = static_cast<DWORD>(sizeof(fh) + sizeof(ih) + entries * sizeof(RGBQUAD));
    fh.bfSize = fh.bfOffBits + stride * height;
    std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
    out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    for (int i = 0; i < entries; ++i) {
        // The members run blue, green, red. Blue wraps at a byte, so entry 37 gets 259 - 256 = 3,
        // while green differs in every entry and keeps the colours distinct.
        const RGBQUAD colour{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), 0, 0};
        out.append(reinterpret_cast<const char*>(&colour), sizeof(colour));
    }
    // The byte 0x11 on odd rows means entry 1 for both pixels at 4 bits, entry 17 at 8 bits, and
    // entry 1 for every fourth pixel at 1 bit.
    for (int y = 0; y < height; ++y)
        out.append(static_cast<std::size_t>(stride), static_cast<char>(y % 2 ? 0x11 : 0));
    return out;
}

TEST_F(StampBitmap, PalettedPictureInMonochromeAtEveryDepthAndDensity)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "logo.bmp";
    for (WORD fileBits : {1, 4, 8})
        for (SHORT bitCount : {0, 1, 4, 8, 24, 32})
            for (SHORT density : {100, 50}) {
                zq::test::WriteFileBytes(file, PalettedBmp(fileBits, 40, 20));
                SStampSet record = stamptest::ImageStamp(file);
                record.density = density;
                Request request;
                request.bitCount = bitCount;
                request.monochrome = 1;
                Dib dib;
                Draw(dib, record, JobInfo(), request);
                EXPECT_EQ(dib.result, 1) << fileBits << "-bit file, " << bitCount << " bits, density " << density;
                // Checked besides the answer, because 1 is also given when nothing was drawn.
                EXPECT_NE(dib.info, nullptr) << fileBits << "-bit file, " << bitCount << " bits, density " << density;
            }
}

TEST_F(StampBitmap, DeleteNullsBothPointers)
{
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    EXPECT_EQ(StampExport::DeleteStampBitmap(nullptr, &bits), 0);
    EXPECT_EQ(StampExport::DeleteStampBitmap(&info, nullptr), 0);
    Dib dib;
    Draw(dib, TextStamp(u"FREE"), JobInfo(), Request{});
    ASSERT_NE(dib.info, nullptr);
    EXPECT_EQ(StampExport::DeleteStampBitmap(&dib.info, &dib.bits), 1);
    EXPECT_EQ(dib.info, nullptr);
    EXPECT_EQ(dib.bits, nullptr);
}

// The drawing driver with the image kept for a look after drawing.
class KeepingDraw : public StampExport::CDrawStamp {
public:
    // The image is still whole when the drawing driver comes to release it, so its text is
    // expanded here, before the base class lets it go. The pointer may be null, and then expanded
    // stays empty.
    void ReleaseStampImage(std::unique_ptr<Stamp::CStampImage>& image) override
    {
        if (image)
            image->ExpandText(expanded, nullptr);
        CDrawStamp::ReleaseStampImage(image);
    }
    std::u16string expanded;
};

TEST_F(StampBitmap, JobInformationFillsTheSecurityStrings)
{
    const SStampSet record = TextStamp(u"['date'|'time'|'col'|'user'|'doc']");
    // Fields the job does not give stay as typed; the others are the job's.
    const struct {
        // A zero year leaves both the date and the time as typed, and a zero count leaves 'col'.
        // The job gives no document name, so 'doc' stays in both rows.
        WORD year;
        DWORD count;
        std::u16string expanded;
    } rows[] = {
        {0, 0, u"['date'|'time'|'col'|alice|'doc']"},
        {2026, 42, u"[3/4/2026|12:00:00 AM|42|alice|'doc']"},
    };
    for (const auto& row : rows) {
        auto job = JobInfo(u"", row.year, row.count);
        const std::u16string user = u"alice";
        std::memcpy(job.data() + 16, user.c_str(), user.size() * sizeof(char16_t));
        if (row.year) {
            const WORD month = 3, day = 4;
            // The date follows the SYSTEMTIME layout: year at 0, month at 2, day at 6, with the
            // day of the week at 4 left zero. The hours stay zero too, hence 12:00:00 AM.
            std::memcpy(job.data() + 2, &month, sizeof(month));
            std::memcpy(job.data() + 6, &day, sizeof(day));
        }
        Request request;
        KeepingDraw draw;
        BITMAPINFO* info = nullptr;
        void* bits = nullptr;
        // Goes through the object instead of the export function, so that the override above is
        // the one called. The raw pointers are then freed by hand.
        ASSERT_EQ(
            draw.Draw(&info, &bits, &record, job.data(), kJobSize, reinterpret_cast<BYTE*>(&request), kRequestSize), 1);
        StampExport::DeleteStampBitmap(&info, &bits);
        EXPECT_EQ(draw.expanded, row.expanded) << row.year;
    }
}

} // namespace
