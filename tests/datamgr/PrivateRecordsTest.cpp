/*
 * Pins down the private device mode and property records byte by byte: what the checks accept, and
 * what the header builders write. Valid images are assembled from literal offsets and values, then
 * changed one field at a time and passed to a check that sorts them as invalid, foreign, damaged
 * or valid. The builder tests go the other way: they run a builder on a buffer and compare the
 * result with such a literal image or read single fields back. Because the expected numbers do not
 * come from the builder, a layout change there shows up here as a failure.
 */
#include "datamgr/PrivateRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ConvDev;

namespace {

// One field write. The offset counts from the start of the whole record, so in a device mode it
// includes the 220 public bytes.
struct SField {
    std::size_t offset;
    int width; // 2 or 4
    DWORD value;
};

// Stores the value low byte first, whatever the byte order of the host: 0x401 with width 2 becomes
// 01 04. Value bits above the width are dropped, and the offset is not range checked, so the image
// must already be large enough.
void Put(std::vector<BYTE>& image, const SField& field)
{
    for (int i = 0; i < field.width; ++i) {
        image[field.offset + i] = static_cast<BYTE>(field.value >> (8 * i));
    }
}

// Product code and line marker of each line.
void PutLineFrame(std::vector<BYTE>& image, ProductLine line)
{
    // Ink keeps its marker at 3920, while the other two lines share both the place and the value
    // at 4076. Between those two, only the code at 232 tells the records apart.
    switch (line) {
    case ProductLine::Ink:
        Put(image, {232, 4, 11});
        Put(image, {3920, 4, 0x01010101});
        break;
    case ProductLine::Page:
        Put(image, {232, 4, 12});
        Put(image, {4076, 4, 0x10101010});
        break;
    case ProductLine::UnivLIJ:
        Put(image, {232, 4, 13});
        Put(image, {4076, 4, 0x10101010});
        break;
    }
}

// A valid record of the given line, written byte by byte from the layout so
// that it does not depend on the header builder.
std::vector<BYTE> ValidDevMode(ProductLine line, std::size_t size = 4080)
{
    // The size must be at least 4080, because the last marker write covers bytes 4076 to 4079.
    // Extra bytes stay zero.
    std::vector<BYTE> image(size, 0);
    // The section entries at 244 to 264 count from the private part at byte 220 and chain
    // together: 56 + 3456 = 3512, 3512 + 64 = 3576, and 3576 + 284 = 3860, the private size.
    // Adding the 220 public bytes gives the 4080 of the whole record.
    const SField fields[] = {
        {64, 2, 0x401}, {66, 2, 0x200},       {68, 2, 220},          {70, 2, 3860},
        {220, 4, 3860}, {224, 4, 0x01010101}, {228, 4, 0x200},       {244, 4, 56},
        {248, 4, 3456}, {252, 4, 3512},       {256, 4, 64},          {260, 4, 3576},
        {264, 4, 284},  {352, 2, 600},        {2444, 4, 0xFFFFFFFF}, {3728, 4, 0x88888888},
    };
    for (const auto& f : fields) {
        Put(image, f);
    }
    PutLineFrame(image, line);
    return image;
}

// Builds a property record that passes CheckPROPERTY. The record has no public part, so its
// offsets count from its own first byte.
std::vector<BYTE> ValidProperty(std::size_t size = 1616)
{
    std::vector<BYTE> image(size, 0);
    // The same chaining as in the device mode: 56 + 1364 = 1420, 1420 + 64 = 1484, and 1484 + 132
    // = 1616, which is also the size field at offset 0.
    const SField fields[] = {
        {0, 4, 1616},  {4, 4, 0x01010101}, {8, 4, 336}, {12, 4, 11},   {24, 4, 56},
        {28, 4, 1364}, {32, 4, 1420},      {36, 4, 64}, {40, 4, 1484}, {44, 4, 132},
    };
    for (const auto& f : fields) {
        Put(image, f);
    }
    return image;
}

} // namespace

// The record sizes and field offsets are asserted where the records are
// declared; the section tables are checked here, as the compiler can: the
// sections follow the header without gaps and end at the record end.
static_assert(56u + kDevModeSection1.size + kDevModeSection2.size + kDevModeSection3.size == kPrivateDevModeSize);
static_assert(kDevModeSection2.offset == kDevModeSection1.offset + kDevModeSection1.size);
static_assert(kDevModeSection3.offset == kDevModeSection2.offset + kDevModeSection2.size);
// Only the end of the property table is tied to the record size here; the entries for its first
// two sections are exercised at run time by the CheckPROPERTY cases.
static_assert(kPropertySection3.offset + kPropertySection3.size == kPropertySize);

// Runs all nine pairs of record line and converter line. A record of another line is well formed
// but in the wrong place, so the line check must answer damaged, not foreign.
TEST(CheckDEVMODE, ValidRecordOfEachLineIsValidForItsOwnLineOnly)
{
    const ProductLine lines[] = {ProductLine::Ink, ProductLine::Page, ProductLine::UnivLIJ};
    for (ProductLine recordLine : lines) {
        const auto image = ValidDevMode(recordLine);
        EXPECT_EQ(CheckDEVMODE(image.data(), image.size()), kCheckValid);
        for (ProductLine converterLine : lines) {
            const int expected = recordLine == converterLine ? kCheckValid : kCheckDamaged;
            EXPECT_EQ(CheckDEVMODEForLine(image.data(), image.size(), converterLine), expected)
                << "record line " << static_cast<int>(recordLine) << " converter line "
                << static_cast<int>(converterLine);
        }
    }
}

// Each case breaks one field of a valid Page record, which shows the class that field decides.
// Wrong public version or size means invalid, wrong driver version or too small a private part
// means foreign, and a broken signature, marker, section entry or zero resolution means damaged.
TEST(CheckDEVMODE, ClassifiesEveryBrokenFieldOfTheFrame)
{
    struct SCase {
        const char* name;
        SField change;
        int expected;
    };
    // 3703 and 3704 sit on either side of the smallest private size accepted. The entry at 264 may
    // be wrong here because only CheckDEVMODEForLine looks at it.
    const SCase cases[] = {
        {"spec version 0x400", {64, 2, 0x400}, kCheckInvalid},
        {"public size 212", {68, 2, 212}, kCheckInvalid},
        {"driver version 0x150", {66, 2, 0x150}, kCheckForeign},
        {"driver extra 3703", {70, 2, 3703}, kCheckForeign},
        {"private size 3703", {220, 4, 3703}, kCheckForeign},
        {"private version 0x150", {228, 4, 0x150}, kCheckForeign},
        {"signature", {224, 4, 0x01010102}, kCheckDamaged},
        {"marker at 2444", {2444, 4, 0}, kCheckDamaged},
        {"marker at 3728", {3728, 4, 0x88888880}, kCheckDamaged},
        {"section 1 offset", {244, 4, 60}, kCheckDamaged},
        {"section 1 size", {248, 4, 3455}, kCheckDamaged},
        {"section 2 offset", {252, 4, 3500}, kCheckDamaged},
        {"section 2 size", {256, 4, 0}, kCheckDamaged},
        {"base resolution 0", {352, 2, 0}, kCheckDamaged},
        {"driver extra 3704 with private size 3704", {70, 2, 3704}, kCheckValid},
        {"section 3 entry is a line test only", {264, 4, 0}, kCheckValid},
    };
    for (const auto& c : cases) {
        // A new image for each case keeps one change from leaking into the next.
        auto image = ValidDevMode(ProductLine::Page);
        Put(image, c.change);
        // A case can carry only one change, but the shorter record needs both size fields lowered
        // together, so the second one is written here.
        if (c.change.offset == 70 && c.change.value == 3704) {
            Put(image, {220, 4, 3704});
        }
        EXPECT_EQ(CheckDEVMODE(image.data(), image.size()), c.expected) << c.name;
    }
}

// The byte count passed in is what matters, not the vector behind it: below 220 there is no full
// public part (invalid), from 220 to 4079 the private part is incomplete (foreign), and more than
// 4080 is accepted.
TEST(CheckDEVMODE, SizeHeldDecidesBeforeTheContents)
{
    // The image is longer than a record, so the shorter counts below are claims about the same
    // valid bytes and only the count can change the result.
    const auto image = ValidDevMode(ProductLine::Ink, 4096);
    EXPECT_EQ(CheckDEVMODE(nullptr, 4080), kCheckInvalid);
    EXPECT_EQ(CheckDEVMODE(image.data(), 219), kCheckInvalid);
    EXPECT_EQ(CheckDEVMODE(image.data(), 220), kCheckForeign);
    EXPECT_EQ(CheckDEVMODE(image.data(), 4079), kCheckForeign);
    EXPECT_EQ(CheckDEVMODE(image.data(), 4096), kCheckValid);
    EXPECT_EQ(CheckDEVMODEForLine(image.data(), 4096, ProductLine::Ink), kCheckValid);
    EXPECT_EQ(CheckDEVMODEForLine(image.data(), 0, ProductLine::Ink), kCheckInvalid);
    EXPECT_EQ(CheckDEVMODEForLine(nullptr, 4080, ProductLine::Ink), kCheckInvalid);
}

// The vector ends right after the public part, so the check has to decide from the public fields
// and the size alone. The private signature at 224 would already lie outside the buffer.
TEST(CheckDEVMODE, PublicOnlyRecordIsForeignUnlessItsVersionIsWrong)
{
    std::vector<BYTE> image(220, 0);
    Put(image, {64, 2, 0x401});
    Put(image, {68, 2, 220});
    EXPECT_EQ(CheckDEVMODE(image.data(), image.size()), kCheckForeign);
    EXPECT_EQ(CheckDEVMODEForLine(image.data(), image.size(), ProductLine::Page), kCheckForeign);
    // The record is still too short, yet the result moves from foreign to invalid: the public
    // version outranks the missing private part.
    Put(image, {64, 2, 0x400});
    EXPECT_EQ(CheckDEVMODE(image.data(), image.size()), kCheckInvalid);
}

// These changes touch fields that belong to the line check, and each record is tested against its
// own line.
TEST(CheckDEVMODE, LineTestsTurnValidIntoDamaged)
{
    struct SCase {
        const char* name;
        ProductLine line;
        SField change;
        int expected;
    };
    // Ink accepts code 11 or the bare number 1, and Page accepts 12 or 2. The third line accepts
    // 13 but not 3, so its rule must not be merged with the others.
    const SCase cases[] = {
        {"ink marker", ProductLine::Ink, {3920, 4, 0x10101010}, kCheckDamaged},
        {"ink section 3", ProductLine::Ink, {260, 4, 3580}, kCheckDamaged},
        {"ink bare line number", ProductLine::Ink, {232, 4, 1}, kCheckValid},
        {"ink page code", ProductLine::Ink, {232, 4, 12}, kCheckDamaged},
        {"page marker", ProductLine::Page, {4076, 4, 0x01010101}, kCheckDamaged},
        {"page section 3 size", ProductLine::Page, {264, 4, 283}, kCheckDamaged},
        {"page bare line number", ProductLine::Page, {232, 4, 2}, kCheckValid},
        {"page third-line code", ProductLine::Page, {232, 4, 13}, kCheckDamaged},
        {"third line bare number", ProductLine::UnivLIJ, {232, 4, 3}, kCheckDamaged},
        {"third line marker", ProductLine::UnivLIJ, {4076, 4, 0}, kCheckDamaged},
    };
    for (const auto& c : cases) {
        auto image = ValidDevMode(c.line);
        Put(image, c.change);
        EXPECT_EQ(CheckDEVMODEForLine(image.data(), image.size(), c.line), c.expected) << c.name;
    }
    // A result below 3 passes the line tests unchanged.
    auto foreign = ValidDevMode(ProductLine::Ink);
    // Two changes at once: the private version makes the record foreign, and the cleared marker
    // would make a valid record damaged. The foreign result has to win.
    Put(foreign, {228, 4, 0x150});
    Put(foreign, {3920, 4, 0});
    EXPECT_EQ(CheckDEVMODEForLine(foreign.data(), foreign.size(), ProductLine::Ink), kCheckForeign);
}

// The held size and the size field inside the record are judged apart. Held bytes below 1548 are
// invalid and 1548 to 1615 foreign, while a size field of 1548 is still valid when all 1616 bytes
// are there.
TEST(CheckPROPERTY, ClassifiesSizesVersionsAndSections)
{
    struct SCase {
        const char* name;
        std::size_t held;
        SField change;
        int expected;
    };
    // Rows about the held size write the product code 11 that is already in the image, which
    // leaves the contents valid.
    const SCase cases[] = {
        {"valid", 1616, {12, 4, 11}, kCheckValid},
        {"1600 bytes held", 1600, {12, 4, 11}, kCheckForeign},
        {"1547 bytes held", 1547, {12, 4, 11}, kCheckInvalid},
        {"1548 bytes held", 1548, {12, 4, 11}, kCheckForeign},
        {"version 335", 1616, {8, 4, 335}, kCheckForeign},
        {"size field 1547", 1616, {0, 4, 1547}, kCheckForeign},
        {"size field 1548", 1616, {0, 4, 1548}, kCheckValid},
        {"signature", 1616, {4, 4, 0}, kCheckDamaged},
        {"section 1 size", 1616, {28, 4, 1365}, kCheckDamaged},
        {"section 2 offset", 1616, {32, 4, 1419}, kCheckDamaged},
        {"section 3 is not tested", 1616, {44, 4, 0}, kCheckValid},
        {"product code is not tested", 1616, {12, 4, 12}, kCheckValid},
    };
    for (const auto& c : cases) {
        auto image = ValidProperty();
        Put(image, c.change);
        EXPECT_EQ(CheckPROPERTY(image.data(), c.held), c.expected) << c.name;
    }
    EXPECT_EQ(CheckPROPERTY(nullptr, 1616), kCheckInvalid);
}

namespace {

// Input whose parts can be recognised in the output: each value chosen here turns up at a known
// offset in ExpectedFreshImage.
SHeaderBuildInput PlainInput()
{
    SHeaderBuildInput input;
    input.uiInfoFields = 0;
    // With zero here a fresh header gets 3600 in both resolution words, at 352 and 2442.
    input.logItem63 = 0;
    input.logItem64 = 0x104;
    input.logItem80 = 0xA5A5;
    input.driverName = u"ORVIX Office 7";
    input.langIdText = "0x411";
    input.hasFunction26 = true;
    input.hasFunction450 = true;
    return input;
}

// The bytes a fresh header of the line must hold, written from the layout.
std::vector<BYTE> ExpectedFreshImage(ProductLine line, const SHeaderBuildInput& input)
{
    // Starting from zero makes every byte not listed below an expected zero, including the
    // terminator of the driver name.
    std::vector<BYTE> image(4080, 0);
    // The model has function 26, so the duplex bit makes the fields non-zero
    // and the line default is not applied.
    const DWORD fields = 0x1000 | 0x2400;
    // clang-format off
    const SField common[] = {
        {64, 2, 0x401}, {66, 2, 0x200}, {68, 2, 220}, {70, 2, 3860}, {72, 4, fields},
        {84, 2, 100}, {188, 4, 1},
        {220, 4, 3860}, {224, 4, 0x01010101}, {228, 4, 0x200},
        {244, 4, 56}, {248, 4, 3456}, {252, 4, 3512}, {256, 4, 64}, {260, 4, 3576}, {264, 4, 284},
        {278, 2, 0x411}, {352, 2, 3600}, {2312, 4, 0x104}, {2316, 4, 0x10000}, {2442, 2, 3600},
        {2444, 4, 0xFFFFFFFF}, {2448, 4, 0x2000}, {3528, 4, 0xA5A5}, {3728, 4, 0x88888888},
    };
    // clang-format on
    for (const auto& f : common) {
        Put(image, f);
    }
    // One 16-bit unit per character from offset 280, so the last of the 14 characters of the plain
    // name lands at 306.
    for (std::size_t i = 0; i < input.driverName.size(); ++i) {
        Put(image, {280 + 2 * i, 2, input.driverName[i]});
    }
    PutLineFrame(image, line);
    return image;
}

} // namespace

// Compares all 4080 bytes, so a stray write fails as surely as a missing one, and the message
// gives the first offset that differs. The same header must then pass the check for its line.
TEST(BuildDEVMODEHeader, FreshHeaderOfEachLineHoldsExactlyTheFrame)
{
    const ProductLine lines[] = {ProductLine::Ink, ProductLine::Page, ProductLine::UnivLIJ};
    for (ProductLine line : lines) {
        const SHeaderBuildInput input = PlainInput();
        std::vector<BYTE> image(4080, 0);
        ASSERT_EQ(BuildDEVMODEHeader(image.data(), kBuildFresh, line, input), 1);
        const auto expected = ExpectedFreshImage(line, input);
        for (std::size_t i = 0; i < image.size(); ++i) {
            ASSERT_EQ(image[i], expected[i]) << "line " << static_cast<int>(line) << " byte " << i;
        }
        EXPECT_EQ(CheckDEVMODEForLine(image.data(), image.size(), line), kCheckValid);
    }
}

TEST(BuildDEVMODEHeader, FreshBuildClearsOldSettingsButKeepsTheLineSection)
{
    // A non-zero fill lets cleared bytes be told from untouched ones; on a zeroed buffer the two
    // would look alike.
    std::vector<BYTE> image(4080, 0xCC);
    ASSERT_EQ(BuildDEVMODEHeader(image.data(), kBuildFresh, ProductLine::Page, PlainInput()), 1);
    EXPECT_EQ(image[500], 0);     // common section
    EXPECT_EQ(image[3740], 0);    // extra area
    EXPECT_EQ(image[3800], 0xCC); // line section belongs to the line converter
    EXPECT_EQ(image[272], 0xCC);  // reserved header bytes are not written
    // Bits of the flag word that belong to settings are cleared with the section.
    EXPECT_EQ(ReadRecordU32(image.data(), 2448), 0x2000u);
}

// Covers how the fields word at 72 is put together from the input, the model functions and the
// line default.
TEST(BuildDEVMODEHeader, FieldsAndDuplexFollowTheModel)
{
    struct SCase {
        const char* name;
        DWORD uiFields;
        DWORD logItem64;
        bool has26;
        bool has164;
        int element164;
        DWORD expected;
    };
    // Duplex is bit 0x1000. Function 26 adds it, 0x103 becoming 0x1103, and without that function
    // a bit already set is removed. Function 164 at element 0 removes it again, but the element
    // counts only if the model has that function. The Ink default 0x0380BF0F appears only when the
    // result would otherwise be zero.
    const SCase cases[] = {
        {"ui fields kept", 0x00000103, 0, true, false, 0, 0x00001103},
        {"no function 26 drops duplex", 0x00001103, 0, false, false, 0, 0x00000103},
        {"function 164 at element 0 drops duplex", 0x00000103, 0, true, true, 0, 0x00000103},
        {"function 164 at element 1 keeps duplex", 0x00000103, 0, true, true, 1, 0x00001103},
        {"line default when nothing else is set", 0, 0, false, false, 0, 0x0380BF0F},
        {"item 64 bit 0x100 adds 0x2400", 0x00000001, 0x100, false, false, 0, 0x00002401},
    };
    for (const auto& c : cases) {
        SHeaderBuildInput input = PlainInput();
        input.uiInfoFields = c.uiFields;
        input.logItem64 = c.logItem64;
        input.hasFunction26 = c.has26;
        input.hasFunction164 = c.has164;
        input.function164Element = c.element164;
        std::vector<BYTE> image(4080, 0);
        ASSERT_EQ(BuildDEVMODEHeader(image.data(), kBuildFresh, ProductLine::Ink, input), 1) << c.name;
        EXPECT_EQ(ReadRecordU32(image.data(), 72), c.expected) << c.name;
    }
}

// The name field holds 32 units including the terminator. With 31 characters the last one is at
// 340 and the zero at 342.
TEST(BuildDEVMODEHeader, DriverNameOf31CharactersFitsAnd32Fails)
{
    SHeaderBuildInput input = PlainInput();
    input.driverName = std::u16string(31, u'N');
    std::vector<BYTE> image(4080, 0);
    ASSERT_EQ(BuildDEVMODEHeader(image.data(), kBuildFresh, ProductLine::Ink, input), 1);
    EXPECT_EQ(ReadRecordU16(image.data(), 280 + 2 * 30), u'N');
    EXPECT_EQ(ReadRecordU16(image.data(), 280 + 2 * 31), 0);

    input.driverName = std::u16string(32, u'N');
    // The fill shows that the length is refused before anything is written, since the whole buffer
    // must come back unchanged.
    std::vector<BYTE> other(4080, 0x5A);
    EXPECT_EQ(BuildDEVMODEHeader(other.data(), kBuildFresh, ProductLine::Ink, input), 0);
    EXPECT_EQ(std::vector<BYTE>(4080, 0x5A), other) << "a failed build must not leave half a header";
}

// Text is read as decimal, or as hexadecimal after 0x or 0X. Absent, empty, malformed, negative or
// too large text gives 0 and does not fail the build; 65535 is the largest value that fits the
// word.
TEST(BuildDEVMODEHeader, LanguageWordFromLangIdText)
{
    struct SCase {
        std::optional<std::string> text;
        WORD expected;
    };
    // clang-format off
    const SCase cases[] = {
        {"1041", 1041}, {"0x409", 0x409}, {"0X40a", 0x40A}, {std::nullopt, 0}, {"", 0},
        {"0x", 0}, {"12ab", 0}, {"-5", 0}, {"65536", 0}, {"65535", 65535},
        {"00000000000001041", 0}, // longer than the 16 characters the INI read yields
    };
    // clang-format on
    for (const auto& c : cases) {
        SHeaderBuildInput input = PlainInput();
        input.langIdText = c.text;
        std::vector<BYTE> image(4080, 0);
        // The common builder is enough, because the language word at 278 does not depend on the
        // line.
        ASSERT_EQ(BuildCommonHeader(image.data(), kBuildFresh, input), 1);
        EXPECT_EQ(ReadRecordU16(image.data(), 278), c.expected) << c.text.value_or("(none)");
    }
}

// A refresh updates the words taken from the input and must leave the user's settings alone, here
// the value at 1000.
TEST(BuildDEVMODEHeader, RefreshModeOnlyRewritesSummaryWords)
{
    auto image = ValidDevMode(ProductLine::Ink);
    Put(image, {72, 4, 0x1000});
    Put(image, {278, 2, 0x411});
    Put(image, {1000, 4, 0xDEADBEEF});
    SHeaderBuildInput input = PlainInput();
    input.logItem63 = 1200;
    input.logItem64 = 7;
    input.logItem80 = 9;
    input.hasFunction26 = false;
    ASSERT_EQ(BuildDEVMODEHeader(image.data(), kBuildRefresh, ProductLine::Ink, input), 1);
    EXPECT_EQ(ReadRecordU16(image.data(), 352), 1200);
    EXPECT_EQ(ReadRecordU16(image.data(), 2442), 1200);
    EXPECT_EQ(ReadRecordU32(image.data(), 2312), 7u);
    EXPECT_EQ(ReadRecordU32(image.data(), 3528), 9u);
    // The word ends at zero because the model lacks function 26, and a refresh does not fall back
    // to the line default as a fresh Ink build would.
    EXPECT_EQ(ReadRecordU32(image.data(), 72), 0u);
    EXPECT_EQ(ReadRecordU32(image.data(), 2316), 0x10000u);
    EXPECT_EQ(ReadRecordU16(image.data(), 278), 0x411);
    EXPECT_EQ(ReadRecordU32(image.data(), 1000), 0xDEADBEEFu);
    EXPECT_EQ(ReadRecordU32(image.data(), 232), 11u);
}

// The converters' data in sections one (56 to 1419) and two (1420 to 1483) must survive, so one
// byte is planted in each.
TEST(BuildPropertyHeader, FreshHeaderKeepsSectionsOneAndTwo)
{
    std::vector<BYTE> image(1616, 0);
    image[56 + 100] = 0x42;
    image[1430] = 0x17;
    // Section three, bytes 1484 to 1615, is the part a fresh build does rewrite. The fill must be
    // gone afterwards, leaving zeros and the three markers expected below.
    std::memset(image.data() + 1484, 0xEE, 132);
    ASSERT_EQ(BuildPropertyHeader(image.data(), kBuildFresh), 1);

    std::vector<BYTE> expected = ValidProperty();
    expected[56 + 100] = 0x42;
    expected[1430] = 0x17;
    Put(expected, {1544, 4, 0x77777777});
    Put(expected, {1608, 4, 0x88888888});
    Put(expected, {1612, 4, 0x77777777});
    EXPECT_EQ(image, expected);
    EXPECT_EQ(CheckPROPERTY(image.data(), image.size()), kCheckValid);
}

// A mode other than fresh counts as success but writes nothing, so a return of 1 does not prove
// that a header was built. Only the null image fails.
TEST(BuildPropertyHeader, OtherModesAndNullImage)
{
    std::vector<BYTE> image(1616, 0x33);
    EXPECT_EQ(BuildPropertyHeader(image.data(), 0), 1);
    EXPECT_EQ(BuildPropertyHeader(image.data(), 2), 1);
    EXPECT_EQ(image, std::vector<BYTE>(1616, 0x33));
    EXPECT_EQ(BuildPropertyHeader(nullptr, kBuildFresh), 0);
}
