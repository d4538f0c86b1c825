/*
 * Tests the string handling of the private device mode record: switching its text fields between
 * clear and scrambled, copying a job user name into it, and dumping it as text, to a file or to
 * the trace. Most tests start from a header made by the real builder, plant text at literal
 * offsets and compare the bytes after the call. One bit in the state word says which form the
 * strings are in, and the functions under test read it, so a test that changes the strings must
 * keep that bit in step. The dump tests also check that the credential fields are masked or zeroed
 * on the way out.
 */
#include "datamgr/PrivateStrings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudStoreData.h"
#include "services/Scramble.h"
#include "tests/services/TraceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace ConvDev;

namespace {

// Besides the scrambled bit this word holds other flags, such as the 0x10000 the header builder
// sets, so tests mask it or OR into it and do not overwrite it.
constexpr std::size_t kStateWord = 2316;
// The two stamp slots lie 892 bytes apart: 2280 and 3172 for these flags, 2146 and 3038 for the
// types, 1568 and 2460 for the texts. Bit 0x10 of the flags marks the stamp text as scrambled.
constexpr std::size_t kFlags2Slot0 = 2280;
constexpr std::size_t kFlags2Slot1 = 3172;
constexpr std::size_t kStampType0 = 2146;
constexpr std::size_t kStampType1 = 3038;

// Writes the text and a terminator, so it touches one unit more than the text has. A text that
// fills its field puts that zero into the next field.
void PutWide(std::vector<BYTE>& image, std::size_t offset, std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        WriteRecordU16(image.data(), offset + 2 * i, text[i]);
    }
    WriteRecordU16(image.data(), offset + 2 * text.size(), 0);
}

// Reads up to the first zero unit with no upper limit, so it suits only fields known to be
// terminated.
std::u16string GetWide(const std::vector<BYTE>& image, std::size_t offset)
{
    std::u16string text;
    for (WORD c; (c = ReadRecordU16(image.data(), offset + 2 * text.size())) != 0;) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

// A Page record with a driver name and no other text, in the clear state.
std::vector<BYTE> ValidRecord()
{
    std::vector<BYTE> image(4080, 0);
    SHeaderBuildInput input;
    input.driverName = u"ORVIX Office 7";
    BuildDEVMODEHeader(image.data(), kBuildFresh, ProductLine::Page, input);
    return image;
}

// A clear image with every string field filled and both stamps of a type
// whose text is transformed.
std::vector<BYTE> ClearImageWithTexts()
{
    std::vector<BYTE> image = ValidRecord();
    // Types 2 and 3 both have their text transformed; a type 1 stamp would keep it, as a later
    // test shows.
    WriteRecordU16(image.data(), kStampType0, 2);
    WriteRecordU16(image.data(), kStampType1, 3);
    PutWide(image, 1568, u"CONFIDENTIAL");
    PutWide(image, 2460, u"C:\\logo.bmp");
    PutWide(image, 3212, u"alice");
    PutWide(image, 3244, u"Quarterly");
    PutWide(image, 3196, u"12345");
    // The count of 10 takes in the terminator of the nine characters; the 14 used for the address
    // further down does the same.
    std::memcpy(image.data() + 3706, "ansi text", 10);
    PutWide(image, 3276, u"operator");
    PutWide(image, 3308, u"s3cret-pass");
    PutWide(image, 3368, u"account");
    PutWide(image, 3460, u"pt-user");
    std::memcpy(image.data() + 3536, "alice@example", 14);
    PutWide(image, 3644, u"note");
    return image;
}

// Works on its own copy and returns the expected stored form. The expectation uses the same
// scrambler as the code under test, so these tests prove which field gets which mode, not the
// transform itself.
std::u16string Transformed(std::u16string text, int mode)
{
    ScrambleStringW(text.data(), mode);
    return text;
}

std::string TransformedA(std::string text, int mode)
{
    ScrambleStringA(text.data(), mode);
    return text;
}

// Splits a dump into lines without their line ends. For "a\r\nb\r\n" the start moves 0, 3, 6 and
// ends at the text size; a last line without its line end would leave it short and fail the check.
std::vector<std::string> PrivateStringsLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text ends without a line end";
    return lines;
}

} // namespace

// Checks every planted field against the mode it must use, then the state bit and both stamp
// marks. The last comparison covers the whole image, so unscrambling must also take the bit and
// the marks back.
TEST(PrivateStrings, ScrambleTransformsEachFieldByItsModeAndUnscrambleRestores)
{
    const std::vector<BYTE> clear = ClearImageWithTexts();
    std::vector<BYTE> image = clear;
    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);

    struct SWide {
        std::size_t offset;
        std::u16string text;
        int mode;
    };
    // The mode belongs to the field: 3196, 3212 and 3244 use mode 2 and the other wide fields mode
    // 1. Swapping them would make stored records unreadable to code that expects the right mode.
    const SWide wide[] = {
        {1568, u"CONFIDENTIAL", 1}, {2460, u"C:\\logo.bmp", 1}, {3212, u"alice", 2},       {3244, u"Quarterly", 2},
        {3196, u"12345", 2},        {3276, u"operator", 1},     {3308, u"s3cret-pass", 1}, {3368, u"account", 1},
        {3460, u"pt-user", 1},      {3644, u"note", 1},
    };
    for (const auto& w : wide) {
        EXPECT_EQ(GetWide(image, w.offset), Transformed(w.text, w.mode)) << "field at " << w.offset;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data() + 3706)), TransformedA("ansi text", 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data() + 3536)), TransformedA("alice@example", 2));
    EXPECT_EQ(ReadRecordU32(image.data(), kStateWord) & kStateStringsScrambled, kStateStringsScrambled);
    EXPECT_NE(ReadRecordU32(image.data(), kFlags2Slot0) & 0x10, 0u);
    EXPECT_NE(ReadRecordU32(image.data(), kFlags2Slot1) & 0x10, 0u);

    ASSERT_EQ(UnscramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(image, clear);
}

// The state bit makes both calls repeatable. Without that test a second scramble would transform
// text that is already scrambled, and one unscramble would no longer restore it.
TEST(PrivateStrings, SwitchingToTheCurrentStateChangesNothing)
{
    std::vector<BYTE> image = ClearImageWithTexts();
    const std::vector<BYTE> clear = image;
    ASSERT_EQ(UnscramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(image, clear);

    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);
    const std::vector<BYTE> scrambled = image;
    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(image, scrambled);

    EXPECT_EQ(ScramblePrivateStrings(nullptr), 0);
    EXPECT_EQ(UnscramblePrivateStrings(nullptr), 0);
}

// A type 1 stamp keeps its text in both states, yet its mark is still set and cleared. The mark
// therefore tells the state of the record, not whether this text was changed.
TEST(PrivateStrings, BuiltInStampTextStaysButItsMarkFollowsTheState)
{
    std::vector<BYTE> image = ClearImageWithTexts();
    WriteRecordU16(image.data(), kStampType0, 1);
    PutWide(image, 1568, u"101");
    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(GetWide(image, 1568), u"101");
    EXPECT_NE(ReadRecordU32(image.data(), kFlags2Slot0) & 0x10, 0u);
    // The second slot still has type 3 and is transformed as usual, so the exception applies to
    // each slot on its own.
    EXPECT_EQ(GetWide(image, 2460), Transformed(u"C:\\logo.bmp", 1));
    ASSERT_EQ(UnscramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(GetWide(image, 1568), u"101");
    EXPECT_EQ(ReadRecordU32(image.data(), kFlags2Slot0) & 0x10, 0u);
    EXPECT_EQ(ReadRecordU32(image.data(), kFlags2Slot1) & 0x10, 0u);
}

// Walks the field table of the code under test, so a field added there is covered without a change
// here. A first byte that is no longer zero would mean the terminator itself was transformed.
TEST(PrivateStrings, EmptyFieldsStayEmpty)
{
    std::vector<BYTE> image = ValidRecord();
    const std::vector<BYTE> clear = image;
    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);
    std::size_t count = 0;
    const SPrivateStringField* fields = PrivateStringFields(count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(image[fields[i].offset], 0) << "field at " << fields[i].offset;
    }
    ASSERT_EQ(UnscramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(image, clear);
}

// Fills two fields to their last unit with no terminator, so only the field size can stop the
// transform.
TEST(PrivateStrings, UnterminatedFieldsDoNotSpillIntoTheirNeighbours)
{
    std::vector<BYTE> image = ValidRecord();
    // 3644 holds 22 units and is followed by the flag word at 3688; 3706
    // holds 21 bytes and is followed by the marker at 3728.
    for (std::size_t i = 0; i < 22; ++i) {
        WriteRecordU16(image.data(), 3644 + 2 * i, u'A');
    }
    // The neighbour is set to look like two more letters A. A transform that ran on past 3687
    // would change it, while a zero here would have stopped it and hidden the mistake.
    WriteRecordU32(image.data(), 3688, 0x00410041);
    std::memset(image.data() + 3706, 'B', 21);
    const std::vector<BYTE> clear = image;

    ASSERT_EQ(ScramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(ReadRecordU32(image.data(), 3688), 0x00410041u);
    EXPECT_EQ(ReadRecordU32(image.data(), 3728), 0x88888888u);
    // The last unit of each field must still be transformed, so the limit may not stop one short.
    // Comparing with a one-letter text relies on mode 1 treating a letter the same at any
    // position.
    EXPECT_EQ(ReadRecordU16(image.data(), 3644 + 2 * 21), Transformed(u"A", 1)[0]);
    EXPECT_EQ(static_cast<char>(image[3706 + 20]), TransformedA("B", 1)[0]);
    ASSERT_EQ(UnscramblePrivateStrings(image.data()), 1);
    EXPECT_EQ(image, clear);
}

namespace {

// Lays out a 96 byte job record: flags at 0, the second word at 4 and the name from 12, stored
// scrambled in mode 2. Names shorter than 84 bytes are ended by the zeroed buffer; one of 84 bytes
// has no terminator.
std::vector<BYTE> JobUserRecord(DWORD flags, DWORD fromUser, const std::string& clearName)
{
    std::vector<BYTE> record(96, 0);
    WriteRecordU32(record.data(), 0, flags);
    WriteRecordU32(record.data(), 4, fromUser);
    std::string stored = TransformedA(clearName, 2);
    std::memcpy(record.data() + 12, stored.data(), std::min<std::size_t>(stored.size(), 84));
    return record;
}

// Limits the search to the 84 bytes of the field, so an unterminated name is returned whole and
// the read stays inside it.
std::string UserIdField(const std::vector<BYTE>& image)
{
    return std::string(reinterpret_cast<const char*>(image.data() + 3536),
                       strnlen(reinterpret_cast<const char*>(image.data() + 3536), 84));
}

} // namespace

// The stored name is scrambled, so a clear image needs it unscrambled, and a scrambled image must
// end up with the mode 2 form. Either way the work may not happen in the caller's record.
TEST(CopyJobUserName, CopiesInTheImagesStringState)
{
    const auto record = JobUserRecord(1, 1, "bob");
    const auto recordBefore = record;

    std::vector<BYTE> clear = ValidRecord();
    CopyJobUserName(clear.data(), record.data());
    EXPECT_EQ(UserIdField(clear), "bob");
    EXPECT_EQ(ReadRecordU32(clear.data(), 3532) & 0x2, 0x2u);
    EXPECT_EQ(record, recordBefore) << "the caller's record is not changed";

    std::vector<BYTE> scrambled = ValidRecord();
    // Setting the bit by hand is enough, because this record has no filled text field that would
    // have to match it.
    WriteRecordU32(scrambled.data(), kStateWord, ReadRecordU32(scrambled.data(), kStateWord) | kStateStringsScrambled);
    CopyJobUserName(scrambled.data(), record.data());
    EXPECT_EQ(UserIdField(scrambled), TransformedA("bob", 2));
}

// A first word of 0 makes the record unusable and a null pointer counts the same: the old name
// stays.
TEST(CopyJobUserName, InvalidRecordNothingAndFlagFollowsSecondWord)
{
    std::vector<BYTE> image = ValidRecord();
    std::memcpy(image.data() + 3536, "old", 4);
    // Both low bits are set beforehand, so the final 0x1 shows that a second word of 0 clears bit
    // 0x2 and leaves its neighbour alone.
    WriteRecordU32(image.data(), 3532, 0x3);
    CopyJobUserName(image.data(), JobUserRecord(0, 1, "bob").data());
    EXPECT_EQ(UserIdField(image), "old");
    CopyJobUserName(image.data(), nullptr);
    EXPECT_EQ(UserIdField(image), "old");

    CopyJobUserName(image.data(), JobUserRecord(1, 0, "carol").data());
    EXPECT_EQ(UserIdField(image), "carol");
    EXPECT_EQ(ReadRecordU32(image.data(), 3532), 0x1u);
}

// The field covers 3536 to 3619. An 84 byte name loses its last byte so that 3619 can hold the
// terminator, and the fill from 3620 on must stay as it was.
TEST(CopyJobUserName, LongNameKeeps83BytesAndATerminator)
{
    std::vector<BYTE> image = ValidRecord();
    std::memset(image.data() + 3620, 0x5A, 4); // the bytes after the field
    CopyJobUserName(image.data(), JobUserRecord(1, 1, std::string(84, 'x')).data());
    EXPECT_EQ(UserIdField(image), std::string(83, 'x'));
    EXPECT_EQ(image[3536 + 83], 0);
    EXPECT_EQ(image[3620], 0x5A);
}

// The number in the message is the result of the record check: 0 invalid, 1 foreign, 2 damaged. A
// null record has its own message and no number.
TEST(DumpDEVMODE, UnusableRecordsGiveOneLine)
{
    std::vector<BYTE> publicOnly(220, 0);
    WriteRecordU16(publicOnly.data(), 64, 0x401);
    WriteRecordU16(publicOnly.data(), 68, 220);
    struct SCase {
        const BYTE* record;
        std::size_t size;
        int direction;
        const char* expected;
    };
    const std::vector<BYTE> valid = ValidRecord();
    std::vector<BYTE> damaged = valid;
    WriteRecordU16(damaged.data(), 352, 0);
    const SCase cases[] = {
        {publicOnly.data(), 220, kDumpDirectionIn, "IN DEVMODE invalid devmode error(1)\r\n"},
        {publicOnly.data(), 100, kDumpDirectionOut, "OUT DEVMODE invalid devmode error(0)\r\n"},
        {damaged.data(), damaged.size(), kDumpDirectionIn, "IN DEVMODE invalid devmode error(2)\r\n"},
        {nullptr, 4080, kDumpDirectionIn, "IN DEVMODE invalid paramter error\r\n"},
    };
    for (const auto& c : cases) {
        // The text already there must survive, since the dump appends to the caller's string.
        std::string text = "before|";
        DumpDEVMODE(c.record, c.size, c.direction, text);
        EXPECT_EQ(text, std::string("before|") + c.expected);
    }
}

// Each block prints 32 bytes a line and puts the rest on a shorter last line. The public part is 6
// * 32 + 28 bytes, so 7 lines; the common part is 3576 = 111 * 32 + 24, so 112 lines.
TEST(DumpDEVMODE, ValidRecordBlocksAndLineShapes)
{
    struct SCase {
        std::size_t size;
        std::size_t thirdFullLines;
        std::size_t thirdSingles;
    };
    // The third block starts at 3796. A 4080 byte record leaves 284 = 8 * 32 + 28 bytes and a 4096
    // byte one 300 = 9 * 32 + 12, so bytes beyond the record proper are dumped too.
    for (const SCase c : {SCase{4080, 8, 28}, SCase{4096, 9, 12}}) {
        std::vector<BYTE> record = ValidRecord();
        record.resize(c.size, 0xAB);
        for (std::size_t i = 0; i < 32; ++i) {
            // Bytes 32 to 63 lie before the version field at 64, so this pattern does not upset
            // the record check.
            record[32 + i] = static_cast<BYTE>(i); // the second line of the public block
        }
        std::string text;
        DumpDEVMODE(record.data(), record.size(), kDumpDirectionIn, text);
        const auto lines = PrivateStringsLines(text);
        ASSERT_EQ(lines.size(), 1u + 1 + 7 + 1 + 112 + 1 + c.thirdFullLines + (c.thirdSingles ? 1 : 0)) << c.size;
        EXPECT_EQ(lines[0], "IN DEVMODE dump data ");
        EXPECT_EQ(lines[1], ">- PublicDM data -------------------------------------------< ");
        EXPECT_EQ(lines[3], "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f "
                            "10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f");
        // Last 28 bytes of the public part: 220 - 192; dmICMMethod 1 sits at 188.
        std::ostringstream tail;
        for (std::size_t i = 192; i < 220; ++i) {
            char cell[4];
            std::snprintf(cell, sizeof(cell), "%02x ", record[i]);
            tail << cell;
        }
        EXPECT_EQ(lines[8], tail.str());
        EXPECT_EQ(lines[9], ">- PrivateDM common data ------------------------------------< ");
        EXPECT_EQ(lines[9 + 112].size(), 24u * 3) << "24 single bytes end the common block";
        EXPECT_EQ(lines[9 + 113], ">- PrivateDM depned data ---------------------------------< ");
        // A full line has no space after its last cell, giving 32 * 3 - 1 = 95 characters. On a
        // short line every cell keeps its space, which makes 3 characters per byte.
        EXPECT_EQ(lines[9 + 114].size(), 32u * 3 - 1);
        if (c.thirdSingles) {
            EXPECT_EQ(lines.back().size(), c.thirdSingles * 3) << c.size;
        }
        // The 4080 byte record ends with the Page marker 0x10101010, the longer one with the 0xAB
        // fill.
        EXPECT_EQ(lines.back().substr(lines.back().size() - 3), c.size == 4096 ? "ab " : "10 ") << c.size;
    }
}

// Credentials must be masked whether the strings are clear or scrambled, so both states are
// dumped.
TEST(DumpDEVMODE, CredentialFieldsNeverReachTheDump)
{
    std::vector<BYTE> record = ValidRecord();
    PutWide(record, 3196, u"1234567");
    // This name fills all 16 units, so its terminator lands at 3308, the start of the next field.
    // The password has to be written after it to put that right.
    PutWide(record, 3276, u"operator-name-15");
    PutWide(record, 3308, u"a-very-long-password!");
    PutWide(record, 3212, u"alice");
    for (bool scramble : {false, true}) {
        std::vector<BYTE> image = record;
        if (scramble) {
            ScramblePrivateStrings(image.data());
        }
        std::string text;
        DumpDEVMODE(image.data(), image.size(), kDumpDirectionIn, text);
        const auto lines = PrivateStringsLines(text);
        // The common block starts at byte 220 on line 10; byte 3196 starts
        // line 93 of the block, 3276 is 16 bytes into line 95.
        const std::string& passwordLine = lines[10 + 93];
        // The text takes up 14 bytes with its 7 digits, but all 16 bytes of the field are masked,
        // so the dump does not give away the length.
        std::string maskedCells;
        for (int i = 0; i < 16; ++i) {
            maskedCells += "** ";
        }
        EXPECT_EQ(passwordLine.substr(0, 16 * 3), maskedCells);
        // The user name right after the password is dumped as it is.
        char cell[4];
        std::snprintf(cell, sizeof(cell), "%02x", image[3212]);
        EXPECT_EQ(passwordLine.substr(16 * 3, 2), cell);
        std::size_t masked = 0;
        // Each masked byte prints as two stars followed by a space or a line end, so stepping by 2
        // counts every cell once.
        for (std::size_t at = text.find("**"); at != std::string::npos; at = text.find("**", at + 2)) {
            ++masked;
        }
        // One cell for each byte of the three fields at 3196, 3276 and 3308, 90 in total. A higher
        // count would mean that neighbouring data was hidden as well.
        EXPECT_EQ(masked, 16u + 32 + 42) << "scrambled " << scramble;
    }
}

namespace {

// Gives each test a C:\Temp folder of its own under the scoped system root. The root is a member,
// so it exists before SetUp creates the folder and lasts until the test is over.
class DevModeDumpFile : public ::testing::Test {
protected:
    fs::path Folder() const { return zq::MapWindowsPath(u"C:\\Temp"); }
    void SetUp() override { fs::create_directories(Folder()); }

    zq::test::ScopedSystemRoot root_;
};

} // namespace

TEST(DevModeDumpFileName, CounterPrinterAndDumpName)
{
    struct SCase {
        std::optional<DWORD> counter;
        std::u16string printer;
        std::u16string expected;
    };
    // The counter and its dot are left out only when there is no counter; 0 is still printed. Each
    // slash of either kind becomes one comma, so two in a row give two commas, and dots stay.
    const SCase cases[] = {
        {7u, u"Office", u"7.Office_CreateDCPre_inDev.dev"},
        {std::nullopt, u"Office", u"Office_CreateDCPre_inDev.dev"},
        {0u, u"\\\\server\\Office 2", u"0.,,server,Office 2_CreateDCPre_inDev.dev"},
        {1u, u"//server/Office", u"1.,,server,Office_CreateDCPre_inDev.dev"},
        {2u, u"a\\..//b", u"2.a,..,,b_CreateDCPre_inDev.dev"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevModeDumpFileName(c.counter, c.printer, u"CreateDCPre_inDev.dev"), c.expected);
    }
}

// Covers the whole path for a valid record: an existing file is replaced, access is narrowed and
// the credential fields are blanked in the file.
TEST_F(DevModeDumpFile, WritesRawRecordOwnerOnlyWithoutCredentials)
{
    std::vector<BYTE> record = ClearImageWithTexts();
    ScramblePrivateStrings(record.data());
    const fs::path file = Folder() / "3.Office_CreateDCPre_outDev.dev";
    zq::test::WriteFileBytes(file, "stale");
    // The old file starts out readable by group and others, so the test fails if the writer merely
    // reuses it with its old permissions.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    ASSERT_EQ(
        WriteDevModeDumpFile(u"C:\\Temp\\", 3u, u"Office", u"CreateDCPre_outDev.dev", record.data(), record.size()),
        S_OK);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<BYTE> expected = record;
    // Each credential field is expected as zeros over its full size, and every other byte as it
    // was in the scrambled record.
    for (const auto& field : kCredentialFields) {
        std::memset(expected.data() + field.offset, 0, field.size);
    }
    const std::string written = zq::test::ReadFileBytes(file);
    EXPECT_EQ(std::vector<BYTE>(written.begin(), written.end()), expected);
    // The job user name is no credential and stays as it travels.
    EXPECT_EQ(std::memcmp(written.data() + 3212, record.data() + 3212, 32), 0);
}

// The fill does not form a valid record, so the field offsets have no meaning in it and the bytes
// go out unchanged. The folder is given without its final backslash, which must work as well as
// with it.
TEST_F(DevModeDumpFile, ForeignRecordIsWrittenAsGiven)
{
    std::vector<BYTE> record(4080, 0x31);
    ASSERT_EQ(WriteDevModeDumpFile(u"C:\\Temp", std::nullopt, u"Office", u"CreateDCPre_inDev.dev", record.data(),
                                   record.size()),
              S_OK);
    const std::string written = zq::test::ReadFileBytes(Folder() / "Office_CreateDCPre_inDev.dev");
    EXPECT_EQ(written, std::string(4080, 0x31));
}

// Bad arguments are told apart from a failed write: empty names, null data and a colon in the
// printer name give E_INVALIDARG, a folder that does not exist gives E_FAIL.
TEST_F(DevModeDumpFile, RefusesBadArgumentsAndNamesThatLeaveTheFolder)
{
    const std::vector<BYTE> record = ValidRecord();
    struct SCase {
        const char* name;
        std::u16string folder;
        std::u16string printer;
        const BYTE* data;
        HRESULT expected;
    };
    const SCase cases[] = {
        {"no folder", u"", u"Office", record.data(), E_INVALIDARG},
        {"no printer", u"C:\\Temp", u"", record.data(), E_INVALIDARG},
        {"no data", u"C:\\Temp", u"Office", nullptr, E_INVALIDARG},
        {"colon", u"C:\\Temp", u"C:Office", record.data(), E_INVALIDARG},
        {"missing folder", u"C:\\NoSuchFolder", u"Office", record.data(), E_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteDevModeDumpFile(c.folder, 1u, c.printer, u"CreateDCPre_inDev.dev", c.data, record.size()),
                  c.expected)
            << c.name;
    }
    // No refused call may leave a file behind, not even an empty one.
    EXPECT_TRUE(fs::is_empty(Folder()));
}

// With its slashes turned into commas, "../../etc/x" is one plain file name. The three dots after
// the 1 are the separator of the counter and the two of the first "..".
TEST_F(DevModeDumpFile, SlashesOfThePrinterNameStayInTheFolder)
{
    const std::vector<BYTE> record = ValidRecord();
    ASSERT_EQ(
        WriteDevModeDumpFile(u"C:\\Temp", 1u, u"../../etc/x", u"CreateDCPre_inDev.dev", record.data(), record.size()),
        S_OK);
    EXPECT_TRUE(fs::exists(Folder() / "1...,..,etc,x_CreateDCPre_inDev.dev"));
}

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class TraceDEVMODETest : public zq::test::TraceLogFixture {};

} // namespace

// Of the modes tried, only 1 turns dumps on; 3 must stay silent like 0, so the mode cannot be
// tested as a bit mask on its lowest bit.
TEST_F(TraceDEVMODETest, DumpGoesToTheTraceOnlyWhenDumpsAreOn)
{
    const std::vector<BYTE> record = ValidRecord();
    std::string expected;
    // The trace must hold exactly what DumpDEVMODE produces for the inward direction, so the
    // expected text comes from that function.
    DumpDEVMODE(record.data(), record.size(), kDumpDirectionIn, expected);

    for (DWORD mode : {0u, 3u}) {
        SetTraceMode(mode);
        TraceDEVMODE(record.data(), record.size());
        EXPECT_EQ(TraceText(), "") << "mode " << mode;
    }
    SetTraceMode(1);
    TraceDEVMODE(record.data(), record.size());
    EXPECT_EQ(TraceText(), expected);
}
