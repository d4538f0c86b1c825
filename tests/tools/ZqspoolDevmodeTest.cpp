// zqspool devmode show on records written byte by byte from the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;

using zq::test::Zqspool;

// Builds private DEVMODE records in memory, writes them to a file and compares what zqspool
// devmode show prints with the numbers put in. A new record already holds a frame of header and
// section values, so each test changes just the fields it is about. Offsets are absolute in the
// 4080 bytes, which are 220 of public header and 3860 of private part.
class DevmodeRecord {
public:
    DevmodeRecord() : bytes_(4080, '\0')
    {
        // The pairs from 244 on are section offsets and sizes, counted from the private part at
        // 220. Each section starts where the one before ends: 56 + 3456 = 3512, 3512 + 64 = 3576,
        // 3576 + 284 = 3860, the private size.
        const struct {
            std::size_t offset;
            int width;
            std::uint32_t value;
        } frame[] = {
            {64, 2, 0x401}, {66, 2, 0x200},        {68, 2, 220},          {70, 2, 3860},         {72, 4, 0x0380BF0F},
            {220, 4, 3860}, {224, 4, 0x01010101},  {228, 4, 0x200},       {232, 4, 12},          {244, 4, 56},
            {248, 4, 3456}, {252, 4, 3512},        {256, 4, 64},          {260, 4, 3576},        {264, 4, 284},
            {352, 2, 600},  {2444, 4, 0xFFFFFFFF}, {3728, 4, 0x88888888}, {4076, 4, 0x10101010},
        };
        for (const auto& f : frame) {
            Put(f.offset, f.width, f.value);
        }
    }
    // Stores the value low byte first: 0x401 in width 2 gives the bytes 01 04. Nothing checks
    // bounds, so offset + width must stay within 4080, and width may be 4 at most because the
    // shift works on 32 bits.
    void Put(std::size_t offset, int width, std::uint32_t value)
    {
        for (int i = 0; i < width; ++i) {
            bytes_[offset + i] = static_cast<char>(value >> (8 * i));
        }
    }
    // Each UTF-16 unit is XORed with the mask, so 'a' (0x0061) under 0xFFFF is stored as 0xFF9E.
    // No terminator is written; the units after the text stay as they were, zero in unused places.
    void PutText(std::size_t offset, const std::u16string& text, std::uint16_t mask = 0)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            Put(offset + 2 * i, 2, static_cast<std::uint16_t>(text[i] ^ mask));
        }
    }
    // The name is fixed, so run the program on one record before writing the next to the same
    // folder.
    std::string Write(const std::filesystem::path& folder) const
    {
        const std::string file = (folder / "record.dev").string();
        zq::test::WriteFileBytes(file, bytes_);
        return file;
    }

private:
    std::string bytes_;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Whole lines are compared, since a search for 14=5 in the raw output would also be met by 114=5.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(ZqspoolDevmode, ShowsTheCheckTheHeaderAndEverySetting)
{
    zq::test::ScopedTempDir dir;
    DevmodeRecord record;
    record.Put(2410, 2, 5);                     // function 14
    // The stored 9 is a code, not the count; the line expected for it is 20=5.
    record.Put(1536, 2, 9);                     // function 20: 5 pages per sheet ...
    record.Put(1508, 4, 0x100);                 // ... with its bit
    record.Put(2408, 2, 500);                   // function 144, read as at most 360
    record.PutText(464, u"Office.icm");         // function 101
    record.PutText(3212, u"alice", 0xFFFF);     // function 444, scrambled (mode 2 inverts)
    record.Put(2316, 4, 0x20000);               //   ... as the state bit says
    record.PutText(3308, u"topsecret", 0x1234); // function 452: never shown
    // The bytes 30 20 10 lie blue first, while the output has red in the high digits: 0x102030.
    record.Put(2392, 1, 0x30);                  // function 812: blue, green, red
    record.Put(2393, 1, 0x20);
    record.Put(2394, 1, 0x10);
    const ProcessResult shown = Zqspool({"devmode", "show", record.Write(dir.path())});
    ASSERT_EQ(0, shown.exitCode) << shown.err;
    const std::vector<std::string> lines = Lines(shown.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("check=3", lines.front());
    // 451 and 446 are not filled here and still show as **, so the stars do not tell whether a
    // text is set.
    for (const char* line : {"dmSize=220", "dmDriverExtra=3860", "dmFields=0x0380bf0f", "productCode=12",
                             "sections=56,3456 3512,64 3576,284", "14=5", "20=5", "144=360", "101=Office.icm",
                             "444=alice", "452=**", "451=**", "446=**", "812=0x102030"}) {
        EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << shown.out;
    }
    EXPECT_EQ(std::string::npos, shown.out.find("topsecret"));
    // The settings come in id order.
    int last = -1;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        // A setting line has nothing but digits before the equals sign. In dmSize=220 the first
        // non-digit is at 0 and the sign at 6, so it is skipped.
        if (equals == std::string::npos || line.find_first_not_of("0123456789") != equals) {
            continue;
        }
        const int id = std::stoi(line.substr(0, equals));
        // Strictly less, so an id printed twice fails as well.
        EXPECT_LT(last, id) << line;
        last = id;
    }
    // Also fails if the loop met no setting, since last would then still be -1.
    EXPECT_EQ(855, last);
}

TEST(ZqspoolDevmode, ADamagedOrForeignRecordIsRefusedWithItsCheck)
{
    // What a damaged private part holds is not read as settings.
    zq::test::ScopedTempDir dir;
    DevmodeRecord damaged;
    // Replaces the frame's 600. The header stays intact, so the record is still recognised and
    // gives check=2, not the check=1 of a foreign one.
    damaged.Put(352, 2, 0); // no base resolution
    const ProcessResult shown = Zqspool({"devmode", "show", damaged.Write(dir.path())});
    EXPECT_EQ(1, shown.exitCode);
    EXPECT_EQ("check=2\n", shown.out);
    EXPECT_NE(std::string::npos, shown.err.find("is a damaged private DEVMODE: its private part fails its check"))
        << shown.err;

    DevmodeRecord foreign;
    foreign.Put(66, 2, 0x300); // another driver's version
    const ProcessResult refused = Zqspool({"devmode", "show", foreign.Write(dir.path())});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ("check=1\n", refused.out);
    EXPECT_NE(std::string::npos, refused.err.find("not a private DEVMODE")) << refused.err;
}

TEST(ZqspoolDevmode, TheProductCodeNamesTheLineSectionShown)
{
    zq::test::ScopedTempDir dir;
    DevmodeRecord page;
    page.Put(3916, 4, 3);          // 311 on ...
    page.Put(4000, 4, 1u << 20);   // ... with its bit
    // Stored low byte first as 41 42 43 00, which reads as ABC and a terminating zero.
    page.Put(3928, 4, 0x00434241); // 312: "ABC"
    const ProcessResult shown = Zqspool({"devmode", "show", page.Write(dir.path())});
    ASSERT_EQ(0, shown.exitCode) << shown.err;
    const std::vector<std::string> lines = Lines(shown.out);
    for (const char* line : {"page.301=0", "page.310=0", "page.311=1", "page.312=ABC", "page.330=1"}) {
        EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << shown.out;
    }
    EXPECT_EQ(std::string::npos, shown.out.find("ink.")) << "only the line of the product code";

    DevmodeRecord ink;
    ink.Put(232, 4, 11);
    // The frame is changed along with product code 11: the word at 4076 is cleared and 3920 is
    // filled, and check=3 is expected of the result.
    ink.Put(4076, 4, 0);
    ink.Put(3920, 4, 0x01010101);
    ink.Put(3812, 4, 1u << 16); // 232 on 1
    ink.Put(3848, 2, 1);        // 202 on 1
    const ProcessResult inkShown = Zqspool({"devmode", "show", ink.Write(dir.path())});
    ASSERT_EQ(0, inkShown.exitCode) << inkShown.err;
    const std::vector<std::string> inkLines = Lines(inkShown.out);
    for (const char* line : {"check=3", "ink.202=1", "ink.232=1", "ink.255=0"}) {
        EXPECT_TRUE(HasLine(inkLines, line)) << line << "\n" << inkShown.out;
    }

    DevmodeRecord third;
    third.Put(232, 4, 13);
    third.Put(3432, 4, 0);
    third.Put(3524, 4, 3); // 228 from the word at 3524
    const ProcessResult thirdShown = Zqspool({"devmode", "show", third.Write(dir.path())});
    ASSERT_EQ(0, thirdShown.exitCode) << thirdShown.err;
    const std::vector<std::string> thirdLines = Lines(thirdShown.out);
    for (const char* line : {"lij.228=3", "lij.203=0", "lij.301=0"}) {
        EXPECT_TRUE(HasLine(thirdLines, line)) << line << "\n" << thirdShown.out;
    }
    EXPECT_FALSE(HasLine(thirdLines, "lij.222=0")) << "222 has no place of its own";

    DevmodeRecord unnamed;
    unnamed.Put(232, 4, 7);
    const ProcessResult unnamedShown = Zqspool({"devmode", "show", unnamed.Write(dir.path())});
    EXPECT_EQ(std::string::npos, unnamedShown.out.find("page.")) << unnamedShown.out;
}

namespace {

// With 736 bytes to a record, the slots cover 1560 to 2295 and 2452 to 3187.
constexpr std::size_t kSlot0 = 1560;
constexpr std::size_t kSlot1 = 2452;

void PutStampHeader(DevmodeRecord& record, std::size_t slot, std::uint32_t version = 0x30000)
{
    record.Put(slot, 4, version);
    record.Put(slot + 4, 4, 736);
}

} // namespace

TEST(ZqspoolDevmode, ShowsBothStampRecords)
{
    zq::test::ScopedTempDir dir;
    DevmodeRecord record;
    PutStampHeader(record, kSlot0);
    // Resource id and text share the place at +8: slot 0 with type 1 is shown as textResourceId,
    // slot 1 with type 2 as text.
    record.Put(kSlot0 + 8, 4, 2001);       // a built-in text: its resource id
    record.Put(kSlot0 + 586, 2, 1);        // type
    record.Put(kSlot0 + 588, 2, 4);        // style
    record.Put(kSlot0 + 590, 2, 2);        // position
    // 455 tenths are 45.5 degrees, shown rounded as 46.
    record.Put(kSlot0 + 606, 2, 455);      // angle in tenths
    record.Put(kSlot0 + 672, 4, 0x1E140A); // blue 0x0A, green 0x14, red 0x1E
    PutStampHeader(record, kSlot1);
    record.PutText(kSlot1 + 8, u"COPY");
    record.Put(kSlot1 + 586, 2, 2);
    // 1900 tenths are 190 degrees, shown as 190 - 360 = -170.
    record.Put(kSlot1 + 606, 2, 1900);
    const ProcessResult shown = Zqspool({"devmode", "show", record.Write(dir.path())});
    ASSERT_EQ(0, shown.exitCode) << shown.err;
    const std::vector<std::string> lines = Lines(shown.out);
    for (const char* line :
         {"stamp0.type=1", "stamp0.textResourceId=2001", "stamp0.style=4", "stamp0.position=2", "stamp0.angle=46",
          "stamp0.color=0x1e140a", "stamp1.type=2", "stamp1.text=COPY", "stamp1.angle=-170", "stamp1.color=0x000000"}) {
        EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << shown.out;
    }
}

TEST(ZqspoolDevmode, ADamagedStampRecordFailsTheCommand)
{
    zq::test::ScopedTempDir dir;
    DevmodeRecord record;
    // The size stays at 736, so the version alone makes this record damaged. Slot 0 keeps its
    // zeros and is reported as none.
    PutStampHeader(record, kSlot1, 0x20000);
    const ProcessResult shown = Zqspool({"devmode", "show", record.Write(dir.path())});
    EXPECT_EQ(1, shown.exitCode);
    const std::vector<std::string> lines = Lines(shown.out);
    EXPECT_TRUE(HasLine(lines, "stamp0=none")) << shown.out;
    EXPECT_TRUE(HasLine(lines, "stamp1=damaged (version 0x20000, size 736)")) << shown.out;
    EXPECT_NE(std::string::npos, shown.err.find("damaged stamp record")) << shown.err;
}
