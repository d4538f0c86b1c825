/*
 * Queries the driver's DeviceCapabilities entry on the installed test printers and compares the
 * answers with the test model and driver INI. The queries go through Caps; list answers go through
 * List, which asks for a count and then the entries, and Names cuts such a list into strings. The
 * fixture records each data manager the entry asks for in lines, so a test can also tell whether a
 * model was needed and for which product line. Edits to the driver files come before the first
 * query of a test, because the answers are drawn from those files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/ddi/DdiLineFixture.h"
#include "uires/UIResource.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DevModeBytes;
using zq::test::DriverLine;
using zq::test::StoreProperty;

// Failure is -1 returned through an unsigned DWORD, that is 0xFFFFFFFF; the cast keeps the
// comparisons unsigned.
constexpr DWORD kError = static_cast<DWORD>(-1);
// Set as the last error before a call: finding it afterwards shows that the call left the last
// error alone, while a zero could also come from a reset.
constexpr DWORD kSentinel = 0x4321;

class DeviceCapabilities : public zq::test::DdiLineFixture {
protected:
    // Makes a new entry object for each query, so nothing kept in the object can carry over from
    // the count call to the fill call.
    DWORD Caps(HANDLE printer, WORD index, void* output = nullptr, DEVMODEW* devMode = nullptr)
    {
        DDI::CZQUnivDDI entry;
        return entry.DeviceCapabilities(printer, nullptr, index, output, devMode);
    }
    // A list answer: the count without a buffer, then the entries.
    template <class Entry>
    std::vector<Entry> List(HANDLE printer, WORD index, std::size_t perEntry = 1, DEVMODEW* devMode = nullptr)
    {
        const DWORD count = Caps(printer, index, nullptr, devMode);
        EXPECT_NE(count, kError) << index;
        if (count == kError)
            return {};
        // One entry more than counted: the pointer stays non-null for a count of 0, where null
        // would turn the fill call into another count call. With 5 resolutions of 2 values the
        // buffer holds 12 values, and the resize below trims it to 10.
        std::vector<Entry> entries(count * perEntry + perEntry);
        EXPECT_EQ(Caps(printer, index, entries.data(), devMode), count) << index;
        entries.resize(count * perEntry);
        return entries;
    }
    // Cuts the flat answer into slots of width characters. Each name is read up to its terminator,
    // so a name filling its slot without one would run on into the next slot.
    std::vector<std::u16string> Names(HANDLE printer, WORD index, std::size_t width, DEVMODEW* devMode = nullptr)
    {
        const auto slots = List<WCHAR>(printer, index, width, devMode);
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < slots.size(); i += width)
            names.emplace_back(slots.data() + i);
        return names;
    }
    // Takes the expected name from the ink model's own resources, so the tests need no copy of the
    // model's texts.
    std::u16string ElementName(DWORD functionId, DWORD eid)
    {
        auto hub = Open(DriverLine::Ink);
        std::u16string name;
        hub->GetLightUIResource()->GetElementName(functionId, eid, name);
        return name;
    }
};

// The sizes add up to the full record: 220 + 3860 = 4080 bytes. The version 1025 is 0x401, the
// dmSpecVersion that DevModeBytes writes.
TEST_F(DeviceCapabilities, ConstantsOnEveryLineWithoutADataManager)
{
    StoreProperty(Printer(DriverLine::Page), 2);
    StoreProperty(Printer(DriverLine::UnivLIJ), 3);
    const std::pair<WORD, DWORD> constants[] = {
        {DC_SIZE, 220}, {DC_EXTRA, 3860}, {DC_VERSION, 1025}, {DC_DRIVER, 512}, {DC_ORIENTATION, 90}, {DC_TRUETYPE, 0},
    };
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ})
        for (auto [index, answer] : constants)
            EXPECT_EQ(Caps(Printer(line), index), answer) << index;
    EXPECT_TRUE(lines.empty());
}

// An index without an answer gives -1 but sets no error, unlike the null printer handle, which
// sets one for part of the indexes.
TEST_F(DeviceCapabilities, IndexesWithoutAnAnswerLeaveTheLastError)
{
    for (WORD index : {0, 20, 21, 23, 24, 36, 1000}) {
        SetLastError(kSentinel);
        EXPECT_EQ(Caps(Printer(DriverLine::Ink), index), kError) << index;
        EXPECT_EQ(GetLastError(), kSentinel) << index;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(DeviceCapabilities, NullPrinterHandle)
{
    // Three outcomes without a printer: -1 with an error set, -1 with the last error untouched,
    // and a plain 0. DC_SIZE and DC_EXTRA are both constants on a real printer, yet only DC_EXTRA
    // sets the error here.
    const struct {
        WORD index;
        DWORD answer;
        DWORD error;
    } rows[] = {
        {DC_PAPERS, kError, ERROR_INVALID_PARAMETER},
        {DC_COPIES, kError, ERROR_INVALID_PARAMETER},
        {DC_PERSONALITY, kError, ERROR_INVALID_PARAMETER},
        {DC_EXTRA, kError, ERROR_INVALID_PARAMETER},
        {DC_ORIENTATION, kError, ERROR_INVALID_PARAMETER},
        {DC_SIZE, kError, kSentinel},
        {DC_VERSION, kError, kSentinel},
        {DC_DRIVER, kError, kSentinel},
        {DC_TRUETYPE, 0, kSentinel},
        {DC_FILEDEPENDENCIES, 0, kSentinel},
    };
    for (const auto& row : rows) {
        SetLastError(kSentinel);
        EXPECT_EQ(Caps(nullptr, row.index), row.answer) << row.index;
        EXPECT_EQ(GetLastError(), row.error) << row.index;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(DeviceCapabilities, FileDependenciesAreAnEmptyList)
{
    // Filled with letters so that a write shows: the empty list still puts one terminator in the
    // first character and must leave the second alone.
    WCHAR buffer[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(Caps(Printer(DriverLine::Ink), DC_FILEDEPENDENCIES, buffer), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'y');
}

// Callers match the three lists by position, so entry i has to mean the same paper in each. Sizes
// are in tenths of a millimetre: 2159 by 2794 is 215.9 by 279.4 mm.
TEST_F(DeviceCapabilities, PaperIdsNamesAndSizesCorrespond)
{
    HANDLE printer = Printer(DriverLine::Ink);
    const auto ids = List<WORD>(printer, DC_PAPERS);
    const auto names = Names(printer, DC_PAPERNAMES, 64);
    const auto sizes = List<POINT>(printer, DC_PAPERSIZE);
    ASSERT_EQ(ids, (std::vector<WORD>{1, 5, 11, 256, 300, 301}));
    ASSERT_EQ(names.size(), ids.size());
    ASSERT_EQ(sizes.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(names[i], ElementName(9, ids[i])) << ids[i];
    const std::vector<std::pair<LONG, LONG>> expected = {{2159, 2794},  {2159, 3556}, {1480, 2100},
                                                         {2159, 2794}, // the user size: functions 10 and 11
                                                         {40000, 2100}, {1000, 3000}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].x, expected[i].first) << ids[i];
        EXPECT_EQ(sizes[i].y, expected[i].second) << ids[i];
    }
}

TEST_F(DeviceCapabilities, ProhibitedPapersLeaveAllThreeListsAlike)
{
    // Envelopes (media type 3) prohibit paper 5; media types rank above papers.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "</p>",
                               "<P F=\"0x0\" m=\"120\"><E f=\"1\" e=\"3\"/><E f=\"9\" e=\"5\"/></P></p>"));
    // Takes function 9 out of its old place and puts it back directly behind function 1. The order
    // of these entries is the ranking that lets the media type rule out a paper.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<F f=\"9\"/>", ""));
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<F f=\"1\"/>", "<F f=\"1\"/><F f=\"9\"/>"));
    HANDLE printer = Printer(DriverLine::Ink);
    auto envelope = DevModeWith(DriverLine::Ink, 1, 3);
    const auto ids = List<WORD>(printer, DC_PAPERS, 1, AsDevMode(envelope));
    EXPECT_EQ(ids, (std::vector<WORD>{1, 11, 256, 300, 301}));
    EXPECT_EQ(Names(printer, DC_PAPERNAMES, 64, AsDevMode(envelope)).size(), ids.size());
    const auto sizes = List<POINT>(printer, DC_PAPERSIZE, 1, AsDevMode(envelope));
    ASSERT_EQ(sizes.size(), ids.size());
    // With paper 5 gone, index 1 is paper 11, 1480 wide. Had the size list kept paper 5, this
    // would be 2159.
    EXPECT_EQ(sizes[1].x, 1480);
    EXPECT_EQ(List<WORD>(printer, DC_PAPERS).size(), 6u) << "without the DEVMODE nothing is prohibited";
}

// Setting 120 in the DEVMODE cuts the four bins down to the current one, bin 7. Ids and names must
// shrink together, since callers pair them by position.
TEST_F(DeviceCapabilities, BinsShowTheirCamouflageAndOnlyTheCurrentOneWhenTheModelSaysSo)
{
    HANDLE printer = Printer(DriverLine::Ink);
    EXPECT_EQ(List<WORD>(printer, DC_BINS), (std::vector<WORD>{1, 2, 7, 257}));
    EXPECT_EQ(Names(printer, DC_BINNAMES, 24).size(), 4u);
    auto currentOnly = DevModeWith(DriverLine::Ink, 120, 1);
    EXPECT_EQ(List<WORD>(printer, DC_BINS, 1, AsDevMode(currentOnly)), (std::vector<WORD>{7}));
    EXPECT_EQ(Names(printer, DC_BINNAMES, 24, AsDevMode(currentOnly)), (std::vector{ElementName(7, 7)}));
}

// Answers from the model and the driver INI side by side. The DEVMODE asking for 5 copies must not
// change DC_COPIES, which tells what the printer can do and not what the job wants.
TEST_F(DeviceCapabilities, ModelAnswers)
{
    HANDLE printer = Printer(DriverLine::Ink);
    EXPECT_EQ(Caps(printer, DC_PRINTERMEM), 65536u);
    auto fiveCopies = DevModeWith(DriverLine::Ink, 14, 5);
    EXPECT_EQ(Caps(printer, DC_COPIES, nullptr, AsDevMode(fiveCopies)), 999u) << "the model's maximum";
    EXPECT_EQ(Caps(printer, DC_BINADJUST), 0u);
    EXPECT_EQ(Caps(printer, DC_PRINTRATEPPM), 30u) << "the driver INI";
    EXPECT_EQ(Caps(printer, DC_PRINTRATE), 30u) << "the driver INI's 0x1E";
    EXPECT_EQ(Caps(printer, DC_PRINTRATEUNIT), 1u);
    EXPECT_EQ(Caps(printer, DC_COLLATE), 1u);
    EXPECT_EQ(Caps(printer, DC_DUPLEX), 1u);
    EXPECT_EQ(Caps(printer, DC_COLORDEVICE), 1u);
    EXPECT_EQ(Caps(printer, DC_FIELDS), 0x0380BF0Fu);
    // Five resolutions as pairs of horizontal and vertical values, hence two values per entry and
    // ten in all.
    EXPECT_EQ(List<LONG>(printer, DC_ENUMRESOLUTIONS, 2),
              (std::vector<LONG>{300, 300, 600, 600, 600, 1200, 1200, 1200, 300, 300}));
    EXPECT_EQ(List<DWORD>(printer, DC_NUP), (std::vector<DWORD>{1, 2, 4, 6, 8, 9, 16}));
    EXPECT_EQ(List<DWORD>(printer, DC_MEDIATYPES).size(), Names(printer, DC_MEDIATYPENAMES, 64).size());
}

TEST_F(DeviceCapabilities, PrintRateFromTheDriverIniNeedsNoModel)
{
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "PrinterRateUnit=1", "PrinterRateUnit=4 pages"));
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "PrinterRatePPM=30", "PrinterRatePPM=fast"));
    // Breaks the model file on purpose: the three rates still answer from the INI, and DC_COPIES
    // at the end shows that the model really fails to load.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<f>", "<broken>"));
    HANDLE printer = Printer(DriverLine::Ink);
    EXPECT_EQ(Caps(printer, DC_PRINTRATE), 30u);
    EXPECT_EQ(Caps(printer, DC_PRINTRATEUNIT), 4u) << "the digits before the text";
    EXPECT_EQ(Caps(printer, DC_PRINTRATEPPM), 0u) << "no leading digits";
    EXPECT_EQ(Caps(printer, DC_COPIES), kError) << "the model does not load";
}

// With neither the INI key nor the model's item there is no source left, and the answer is -1 and
// not 0.
TEST_F(DeviceCapabilities, PrintRateOfAModelWithoutTheItem)
{
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "PrinterRate=0x1E\n", ""));
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<PR v=\"25\"/>", ""));
    EXPECT_EQ(Caps(Printer(DriverLine::Ink), DC_PRINTRATE), kError);
}

// The INI key wins when present (30); without it the model's value of 25 is used.
TEST_F(DeviceCapabilities, PrintRateWithoutItsIniKeyIsTheModelsItem)
{
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "PrinterRate=0x1E\n", ""));
    EXPECT_EQ(Caps(Printer(DriverLine::Ink), DC_PRINTRATE), 25u);
}

// The duplex field follows the duplex unit (function 164) the model defaults to.
class DuplexUnit : public DeviceCapabilities, public ::testing::WithParamInterface<bool> {};

TEST_P(DuplexUnit, FieldsAndDuplexFollowIt)
{
    const bool fitted = GetParam();
    // Only the default mark moves between the two elements, so both runs have the same function
    // and differ just in what the model starts with.
    const std::string unit = fitted ? "<E e=\"0\"/><E e=\"1\" D=\"t\"/>" : "<E e=\"0\" D=\"t\"/><E e=\"1\"/>";
    ASSERT_TRUE(
        EditDriverFile("ZQCFGXI.XML", "<F f=\"151\"", "<F f=\"164\" t=\"0\" F=\"0\">" + unit + "</F><F f=\"151\""));
    HANDLE printer = Printer(DriverLine::Ink);
    // 0x1000 is DM_DUPLEX. Without the unit the bit is dropped and 0x0380BF0F becomes 0x0380AF0F;
    // the other fields stay.
    EXPECT_EQ(Caps(printer, DC_FIELDS), fitted ? 0x0380BF0Fu : 0x0380BF0Fu & ~0x1000u);
    EXPECT_EQ(Caps(printer, DC_DUPLEX), fitted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(DeviceCapabilities, DuplexUnit, ::testing::Bool());

TEST_F(DeviceCapabilities, PagesPerSheetNeverCountMoreThanTheyWrite)
{
    // Adds elements 7 and 8, which give no pages-per-sheet value. The list must stay at seven
    // entries, and List checks that the count call and the fill call agree; a larger count would
    // leave the caller with unwritten entries.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<N li=\"1033\">Top Then Bottom</N></E>\n    </F>",
                               "<N li=\"1033\">Top Then Bottom</N></E><E e=\"7\"/><E e=\"8\"/>\n    </F>"));
    const auto entries = List<DWORD>(Printer(DriverLine::Ink), DC_NUP);
    EXPECT_EQ(entries, (std::vector<DWORD>{1, 2, 4, 6, 8, 9, 16}));
}

TEST_F(DeviceCapabilities, LineComesFromThePrinterNeverFromTheDevMode)
{
    auto pageDevMode = DevModeBytes(220, 3860, 12);
    Caps(Printer(DriverLine::Page), DC_PAPERS, nullptr, AsDevMode(pageDevMode));
    Caps(Printer(DriverLine::Page), DC_PERSONALITY);
    EXPECT_EQ(lines, (std::vector<int>{1, 1})) << "no record: the ink line";
    lines.clear();
    StoreProperty(Printer(DriverLine::Ink), 2);
    Caps(Printer(DriverLine::Ink), DC_COPIES);
    EXPECT_EQ(lines, std::vector<int>{2});
}

TEST_F(DeviceCapabilities, PersonalityThroughTheEntry)
{
    HANDLE printer = Printer(DriverLine::Page);
    StoreProperty(printer, 2);
    EXPECT_EQ(Caps(printer, DC_PERSONALITY), 1u);
    WCHAR names[32] = {};
    // A buffer for one name of 32 characters; the return value stays the count of names, as
    // without a buffer.
    EXPECT_EQ(Caps(printer, DC_PERSONALITY, names), 1u);
    EXPECT_EQ(std::u16string(names), u"VXL/Page") << "the page model shows none of the languages";
}

// Answers that need a data manager turn into -1 when none can be made, while the constant DC_SIZE
// still comes through.
TEST_F(DeviceCapabilities, NoDataManagerAnswersMinusOne)
{
    failMaker = true;
    for (WORD index : {DC_PAPERS, DC_COPIES, DC_PERSONALITY, DC_PRINTERMEM, DC_FIELDS, DC_PRINTRATE})
        EXPECT_EQ(Caps(Printer(DriverLine::Ink), index), kError) << index;
    EXPECT_EQ(Caps(Printer(DriverLine::Ink), DC_SIZE), 220u);
}

} // namespace
