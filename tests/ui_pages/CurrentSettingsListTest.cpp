// The lines of the current-settings lists, computed from a source whose
// answers each test sets: which settings appear, their labels and values, the
// line numbers that hidden and reserved lines leave, and the paper-source
// line of a paper that asks for a source of its own.
#include "ui/pages/CurrentSettingsList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace UIProc {
namespace {

// Checks the lists of current settings as plain data, without a window: FakeSource answers the
// builder's questions from maps, the builder turns the answers into numbered lines, and the tests
// look lines up by label. The fake makes its texts from the numbers asked for, so "S20004:" is the
// label with string id 20004 and "F9E4" is element 4 of function 9, and a mix-up shows in the text
// itself. Three lists are covered: the full one, the shorter finishing one and the simple preview.
// Tests fill the fake before building, and must build again after changing it.
class FakeSource : public ICurrentSettingsSource {
public:
    std::set<DWORD> shown{1, 5, 6, 7, 9, 14, 15, 16};
    // Empty by default, so the colour block, which asks for function 82 here, stays closed until a
    // test adds it.
    std::set<DWORD> enabled;
    std::map<DWORD, DWORD> types;   // absent: list
    std::map<DWORD, DWORD> current; // current element per function
    std::map<DWORD, LONG> integers; // values of integer functions
    // Kept apart from current: scaling, layout and the preview's colour mode are read as items,
    // and an item not listed reads as 0.
    std::map<DWORD, DWORD> items;   // settings items
    std::map<DWORD, std::vector<DWORD>> elements;
    // Keyed by function and element. A pair that is not listed can't be read, which is different
    // from a flag of 0.
    std::map<std::pair<DWORD, DWORD>, DWORD> flags;
    std::map<DWORD, std::u16string> functionNames; // shown instead of the label
    // String ids that fail to load, used to make the builder fall back to another label.
    std::set<UINT> missingStrings;
    // One answer for all functions. At 1 the colour mode offers no choice and its line is left
    // out; tests raise it to 2 to bring the line in.
    int selectable = 1;
    // Index of the active page, counted from 0. At -1 no page is active.
    int activePage = -1;

    bool IsShown(DWORD fid) override { return shown.count(fid) != 0; }
    bool IsEnabled(DWORD fid) override { return enabled.count(fid) != 0; }
    bool IsElementShown(DWORD, DWORD) override { return true; }
    int SelectableCount(DWORD) override { return selectable; }
    // Indexing adds an empty vector for an unknown function, so an unlisted function simply has no
    // elements.
    std::vector<DWORD> ElementIds(DWORD fid) override { return elements[fid]; }
    // Answers false and leaves the output alone for a function without an entry. The builder then
    // shows the label with an empty value.
    bool CurrentElement(DWORD fid, DWORD* eid) override
    {
        auto it = current.find(fid);
        if (it == current.end())
            return false;
        *eid = it->second;
        return true;
    }
    bool IntValue(DWORD fid, LONG* value) override
    {
        auto it = integers.find(fid);
        if (it == integers.end())
            return false;
        *value = it->second;
        return true;
    }
    // 0 is a list setting, 2 an integer and 4 a string, as far as these tests use them.
    DWORD ValueType(DWORD fid) override { return types.count(fid) ? types[fid] : 0; }
    bool ElementName(DWORD fid, DWORD eid, std::u16string& text) override
    {
        text = u"F" + Num(fid) + u"E" + Num(eid);
        return true;
    }
    bool ShownFunctionName(DWORD fid, std::u16string& text) override
    {
        auto it = functionNames.find(fid);
        if (it == functionNames.end())
            return false;
        text = it->second;
        return true;
    }
    bool ElementFlag(DWORD fid, DWORD eid, DWORD* flag) override
    {
        auto it = flags.find({fid, eid});
        if (it == flags.end())
            return false;
        *flag = it->second;
        return true;
    }
    bool String(UINT id, std::u16string& text) override
    {
        if (missingStrings.count(id))
            return false;
        // Id 4639 is the one string that has to be a real format: with 141 it gives "141 %". Other
        // ids just give their number.
        text = id == 4639 ? u"%d %%" : u"S" + Num(id);
        return true;
    }
    std::u16string QualityText() override { return u"Quality!"; }
    int ActivePageIndex() override { return activePage; }
    DWORD ItemValue(DWORD id) override { return items.count(id) ? items[id] : 0; }

    static std::u16string Num(DWORD n)
    {
        const std::string s = std::to_string(n);
        // Widening char by char is enough here, since the text holds nothing but ASCII digits.
        return std::u16string(s.begin(), s.end());
    }
};

// Returns the first line with that label, or null. The pointer goes into the given vector, so it
// ends with it: after a rebuild the line has to be looked up again, and a result taken from a
// temporary list is good only within the same expression.
const SCurrentSettingsLine* FindLabel(const std::vector<SCurrentSettingsLine>& lines, const std::u16string& label)
{
    for (const SCurrentSettingsLine& line : lines)
        if (line.label == label)
            return &line;
    return nullptr;
}

std::vector<SCurrentSettingsLine> Full(FakeSource& source)
{
    return BuildCurrentSettingsLines(source, CurrentSettingsListKind::Full);
}

TEST(CurrentSettingsListTest, AnIntegerSettingShowsItsNumberAndAStringSettingOnlyItsLabel)
{
    FakeSource source;
    // Function 14 becomes an integer setting, so its number is shown and no element name is looked
    // up.
    source.types[14] = 2;
    source.integers[14] = 37;
    source.types[15] = 4; // a string setting
    source.current[1] = 3;
    const auto lines = Full(source);
    const SCurrentSettingsLine* copies = FindLabel(lines, u"S20007:");
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->value, u"37");
    const SCurrentSettingsLine* collate = FindLabel(lines, u"S20008:");
    ASSERT_NE(collate, nullptr);
    EXPECT_TRUE(collate->value.empty());
    const SCurrentSettingsLine* media = FindLabel(lines, u"S20000:");
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->value, u"F1E3");
    // A list setting whose current element cannot be read shows its label alone.
    const SCurrentSettingsLine* size = FindLabel(lines, u"S20004:");
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->value.empty());
}

TEST(CurrentSettingsListTest, TheModelsOwnFunctionNameReplacesTheLabel)
{
    FakeSource source;
    // The colon is added by the builder: the name Direction comes out as "Direction:" and takes
    // the place of the label with id 20009.
    source.functionNames[16] = u"Direction";
    source.current[16] = 2;
    const auto lines = Full(source);
    const SCurrentSettingsLine* line = FindLabel(lines, u"Direction:");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value, u"F16E2");
    EXPECT_EQ(FindLabel(lines, u"S20009:"), nullptr);
}

// The rule under test: when the current paper's flag has the bit 0x8, the line names the first
// source whose flag has 0x40000000, and a fixed text if there is none. Without that bit it names
// the current source.
struct PaperSourceCase {
    const char* name;
    DWORD scaleMode;     // item 34
    DWORD paperFlag;     // of the current paper (function 35 when scaling, else 9)
    DWORD sourceFlag;    // of the second source
    std::u16string want; // the value of the paper-source line
};

class CurrentSettingsPaperSourceTest : public ::testing::TestWithParam<PaperSourceCase> {};

TEST_P(CurrentSettingsPaperSourceTest, ThePaperSourceLineFollowsTheFlagRule)
{
    const PaperSourceCase& c = GetParam();
    FakeSource source;
    source.items[34] = c.scaleMode;
    source.current[7] = 1;
    source.current[9] = 4;
    source.current[35] = 8;
    // With scale mode 1 or 2 the output paper, function 35, decides in place of the document
    // paper, function 9. The flag goes to that function alone, so a builder asking the wrong one
    // finds no flag to read.
    const DWORD paperFid = (c.scaleMode == 1 || c.scaleMode == 2) ? 35 : 9;
    source.flags[{paperFid, source.current[paperFid]}] = c.paperFlag;
    source.elements[7] = {1, 5, 6};
    // Source 1 is the current one and never suits the flagged paper. Source 5 takes the flag of
    // the case, and source 6 suits it whenever 5 does, which shows that the first match wins: F7E5
    // and not F7E6. With a source flag of 0 both are cleared and the text S2501 remains.
    source.flags[{7, 1}] = 0;
    source.flags[{7, 5}] = c.sourceFlag;
    source.flags[{7, 6}] = 0x40000000;
    if (c.sourceFlag == 0)
        source.flags[{7, 6}] = 0;
    const auto lines = Full(source);
    const SCurrentSettingsLine* line = FindLabel(lines, u"S20003:");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentSettingsPaperSourceTest,
    ::testing::Values(PaperSourceCase{"PlainPaperShowsTheSource", 0, 0, 0x40000000, u"F7E1"},
                      PaperSourceCase{"FlaggedPaperShowsTheFirstSourceForIt", 0, 0x8, 0x40000000, u"F7E5"},
                      PaperSourceCase{"NoSourceForFlaggedPaperShowsTheText", 0, 0x8, 0, u"S2501"},
                      PaperSourceCase{"ScaledOutputPaperDecides", 2, 0x8 | 0x1, 0x40000000, u"F7E5"},
                      PaperSourceCase{"OtherFlagBitsDoNotCount", 1, 0x4, 0x40000000, u"F7E1"}),
    [](const ::testing::TestParamInfo<PaperSourceCase>& info) { return std::string(info.param.name); });

TEST(CurrentSettingsListTest, HiddenLinesTakeNoNumberButReservedOnesDo)
{
    FakeSource source;
    // Index 1 is the second page, so heading B is underlined and the first heading is not.
    source.activePage = 1;
    auto lines = Full(source);
    // heading, 7, 9, 16, 1, quality on 1..6; colour mode (one selectable),
    // duplex and booklet are left out; the layout line keeps line 7 empty.
    const SCurrentSettingsLine* copies = FindLabel(lines, u"S20007:");
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->number, 8);
    EXPECT_EQ(FindLabel(lines, u"S20008:")->number, 9);
    // Page order is reserved (10); an empty line (11), the separator (12) and
    // heading B (13), underlined for the second page.
    const SCurrentSettingsLine* headingB = FindLabel(lines, u"S3771");
    ASSERT_NE(headingB, nullptr);
    EXPECT_EQ(headingB->number, 13);
    EXPECT_TRUE(headingB->underline);
    EXPECT_EQ(lines[0].kind, CurrentSettingsLineKind::Heading);
    EXPECT_FALSE(lines[0].underline);
    bool separator = false;
    for (const auto& line : lines)
        separator |= line.kind == CurrentSettingsLineKind::Separator && line.number == 12;
    EXPECT_TRUE(separator);

    source.shown.insert({26, 202});
    source.selectable = 2;
    lines = Full(source);
    EXPECT_EQ(FindLabel(lines, u"S20002:")->number, 7); // colour mode
    EXPECT_EQ(FindLabel(lines, u"S20007:")->number, 11);
}

TEST(CurrentSettingsListTest, TheLayoutLineNamesTheNupOrThePosterChoice)
{
    // The label names what the value names: the poster label (3772) only
    // for a poster, the pages-per-sheet label (3774) for pages per sheet,
    // one page per sheet included ("Poster: 4 pages per sheet" is wrong).
    struct Row {
        DWORD nup, poster;
        const char16_t* label;
        std::u16string want;
    };
    // The last poster (4) and the last pages per sheet (6) are named, one
    // past either is not.
    const Row rows[] = {{0, 0, u"S3774:", u"F20E0"}, {0, 3, u"S3772:", u"F23E3"}, {0, 4, u"S3772:", u"F23E4"},
                        {4, 0, u"S3774:", u"F20E4"}, {6, 0, u"S3774:", u"F20E6"}, {7, 0, u"S3774:", u""},
                        {2, 2, u"S3774:", u""},      {0, 5, u"S3774:", u""}};
    for (const Row& row : rows) {
        FakeSource source;
        source.shown.insert({20, 23});
        // The layout choices are read as items and not as current elements. Function 23 is listed
        // as shown too, because a poster can only be named where the model offers it.
        source.items[20] = row.nup;
        source.items[23] = row.poster;
        const auto lines = Full(source);
        const SCurrentSettingsLine* line = FindLabel(lines, row.label);
        ASSERT_NE(line, nullptr) << row.nup << "/" << row.poster;
        EXPECT_EQ(line->value, row.want) << row.nup << "/" << row.poster;
        // The line number doesn't depend on the choice, not even where the value is empty, so the
        // lines below keep their places.
        EXPECT_EQ(line->number, 7);
        EXPECT_EQ(FindLabel(lines, std::u16string(row.label) == u"S3772:" ? u"S3774:" : u"S3772:"), nullptr);
    }
    // A model without posters still gets the pages-per-sheet line.
    FakeSource nupOnly;
    nupOnly.shown.insert(20);
    EXPECT_NE(FindLabel(Full(nupOnly), u"S3774:"), nullptr);
}

TEST(CurrentSettingsListTest, TheScalingBlockShowsPaperAndPercentOnlyWhenScaling)
{
    FakeSource source;
    auto lines = Full(source);
    const SCurrentSettingsLine* scaling = FindLabel(lines, u"S20025:");
    ASSERT_NE(scaling, nullptr);
    // Without scaling the line stays and shows a fixed text, and the percentage line is missing
    // altogether.
    EXPECT_EQ(scaling->value, u"S3334");
    EXPECT_EQ(FindLabel(lines, u"S20026:"), nullptr);

    source.items[34] = 1;
    source.items[35] = 12;
    source.items[36] = 141;
    lines = Full(source);
    // The lookup is repeated because the assignment above replaced the lines the old pointer led
    // into.
    scaling = FindLabel(lines, u"S20025:");
    ASSERT_NE(scaling, nullptr);
    EXPECT_EQ(scaling->value, u"F35E12");
    const SCurrentSettingsLine* percent = FindLabel(lines, u"S20026:");
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->value, u"141 %");
    EXPECT_EQ(percent->number, scaling->number + 1);
}

TEST(CurrentSettingsListTest, TheColourBlockFollowsTheColourChoice)
{
    FakeSource source;
    // Function 82 is shown but not enabled, and that alone must keep the block closed.
    source.shown.insert(82);
    // Not enabled: one empty line and nothing else.
    auto lines = Full(source);
    EXPECT_EQ(FindLabel(lines, u"S20082:"), nullptr);
    EXPECT_EQ(FindLabel(lines, u"S20233:"), nullptr);

    source.enabled.insert(82);
    // Without element 2 among the colour modes there is no colour choice to describe, so the block
    // shows the grey setting, function 81, instead.
    source.elements[6] = {1, 3};
    source.current[81] = 4;
    lines = Full(source);
    const SCurrentSettingsLine* grey = FindLabel(lines, u"S20233:");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->value, u"F81E4");

    source.elements[6] = {1, 2};
    // Choice 0 of function 82 is followed by the matching setting, function 83, on the next line.
    // Choice 1 below is followed by the adjustment, function 95.
    source.current[82] = 0;
    source.current[83] = 7;
    lines = Full(source);
    ASSERT_NE(FindLabel(lines, u"S20082:"), nullptr);
    EXPECT_EQ(FindLabel(lines, u"S20082:")->value, u"F82E0");
    ASSERT_NE(FindLabel(lines, u"S20083:"), nullptr);
    EXPECT_EQ(FindLabel(lines, u"S20083:")->number, FindLabel(lines, u"S20082:")->number + 1);

    source.current[82] = 1;
    source.current[95] = 9;
    // Makes the long label fail to load, so that the short one with id 20127 has to be used.
    source.missingStrings.insert(20232);
    lines = Full(source);
    const SCurrentSettingsLine* adjust = FindLabel(lines, u"S20127:"); // the short label stands in
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->value, u"F95E9");
}

TEST(CurrentSettingsListTest, TheFinishingListIsShorterAndInItsOwnOrder)
{
    FakeSource source;
    // The added functions are offered to both lists, so a line that appears in one and not in the
    // other is down to the list and not to the source.
    source.shown.insert({80, 411, 202, 17});
    source.current[9] = 2;
    const auto full = Full(source);
    const auto finishing = BuildCurrentSettingsLines(source, CurrentSettingsListKind::Finishing);
    EXPECT_LT(finishing.size(), full.size());
    // The scaling block follows the paper size there.
    EXPECT_EQ(FindLabel(finishing, u"S20025:")->number, FindLabel(finishing, u"S20004:")->number + 1);
    EXPECT_EQ(FindLabel(finishing, u"S20080:"), nullptr); // function 80 is not in it
    EXPECT_EQ(FindLabel(finishing, u"S20101:"), nullptr); // nor booklet
    EXPECT_EQ(FindLabel(finishing, u"S20008:"), nullptr); // nor collate
    EXPECT_NE(FindLabel(finishing, u"S20244:"), nullptr); // 411 is
    EXPECT_NE(FindLabel(full, u"S20080:"), nullptr);
    // The quality text must stand as a value beside its label and never as a label itself.
    EXPECT_EQ(FindLabel(finishing, u"Quality!"), nullptr);
    EXPECT_EQ(FindLabel(finishing, u"S20001:")->value, u"Quality!");
}

// ---- The ink line's simple-preview list ----

// The label ids the ink line gives its simple-preview list.
constexpr SimplePreviewTextIds kPreviewLabels = {3770,  20000, 20001, 20002, 20003, 20004, 20300, 20301, 20009, 20302,
                                                 20303, 3774,  20304, 20025, 3334,  20305, 4639,  20016, 20040, 54427,
                                                 20082, 20233, 20083, 7517,  20127, 20232, 20111, 20080};

std::vector<SCurrentSettingsLine> Preview(FakeSource& source, bool rightToLeft = false)
{
    return BuildSimplePreviewLines(source, kPreviewLabels, rightToLeft);
}

// A source whose colour mode lists the elements.
FakeSource PreviewSource(std::vector<DWORD> modes = {1, 2})
{
    // Fills only the colour modes, because a preview list without any stays empty. The default {1,
    // 2} has a colour element but not the extended element 3.
    FakeSource source;
    source.elements[6] = std::move(modes);
    return source;
}

// Gives -1 for a line that isn't drawn, so tables can state absence as a number. If a label occurs
// twice, the first one counts.
int NumberOf(const std::vector<SCurrentSettingsLine>& lines, const std::u16string& label)
{
    const SCurrentSettingsLine* line = FindLabel(lines, label);
    return line ? line->number : -1;
}

TEST(SimplePreviewListTest, WithoutColourModesNothingIsDrawn)
{
    FakeSource source;
    // The default source shows several settings, so the empty result comes from the missing colour
    // modes alone.
    EXPECT_TRUE(Preview(source).empty());
}

TEST(SimplePreviewListTest, TheExtendedColourModePutsTheColourLineBeforeTheQualityAndKeepsItsPlace)
{
    struct Row {
        std::vector<DWORD> modes;
        int selectable;
        int colour, quality, source; // line numbers, -1: not drawn
    };
    const Row rows[] = {
        {{1, 2}, 2, 4, 3, 5},
        {{1, 2}, 1, -1, 3, 4},
        {{1, 2, 3}, 2, 3, 4, 5},
        {{1, 2, 3}, 1, -1, 4, 5}, // the colour line's place stays empty
    };
    for (const Row& row : rows) {
        FakeSource source = PreviewSource(row.modes);
        source.selectable = row.selectable;
        const auto lines = Preview(source);
        // Names the row in a failure message as modes * 10 + selectable: 31 is three modes with
        // one selectable.
        SCOPED_TRACE(row.modes.size() * 10 + row.selectable);
        EXPECT_EQ(NumberOf(lines, u"S3770"), 1);
        EXPECT_EQ(NumberOf(lines, u"S20000:"), 2);
        EXPECT_EQ(NumberOf(lines, u"S20002:"), row.colour);
        EXPECT_EQ(NumberOf(lines, u"S20001:"), row.quality);
        EXPECT_EQ(FindLabel(lines, u"S20001:")->value, u"Quality!");
        EXPECT_EQ(NumberOf(lines, u"S20003:"), row.source);
    }
}

TEST(SimplePreviewListTest, TheSheetPictureTakesSevenLinesBeforeTheHeadingBelowIt)
{
    FakeSource source = PreviewSource();
    source.shown.insert({80, 212});
    const auto lines = Preview(source);
    // Heading, media, quality, source, size, ink set, heading, orientation,
    // copies; the layout, duplex and stamp lines keep their places empty.
    EXPECT_EQ(NumberOf(lines, u"S20301"), 7);
    EXPECT_EQ(NumberOf(lines, u"S20302:"), 9);
    int picture = -1, pictures = 0;
    for (const SCurrentSettingsLine& line : lines)
        if (line.kind == CurrentSettingsLineKind::Picture) {
            picture = line.number;
            ++pictures;
        }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(picture, 13);
    const SCurrentSettingsLine* heading = FindLabel(lines, u"S54427");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->kind, CurrentSettingsLineKind::Heading);
    EXPECT_FALSE(heading->underline);
    EXPECT_EQ(heading->number, picture + 7);
    // A disabled colour choice leaves one empty line before 212 and 80.
    EXPECT_EQ(NumberOf(lines, u"S20111:"), picture + 9);
    EXPECT_EQ(NumberOf(lines, u"S20080:"), picture + 10);
    for (const SCurrentSettingsLine& line : lines)
        EXPECT_FALSE(line.kind == CurrentSettingsLineKind::Heading && line.underline) << "no heading is underlined";
}

TEST(SimplePreviewListTest, TheInkSetNamesItsDetailInBracketsForTheReadingDirection)
{
    struct Row {
        DWORD set, detailSwitch;
        bool rightToLeft;
        std::u16string want;
    };
    // For right-to-left reading the brackets themselves are swapped in the stored text, since
    // drawing in that direction mirrors them.
    const Row rows[] = {
        {1, 0, false, u"F213E1(F214E5)"},
        {1, 0, true, u"F213E1)F214E5("},
        {1, 1, false, u"F213E1"}, // the detail is switched off
        {2, 0, false, u"F213E2"}, // only the first set has a detail
    };
    for (const Row& row : rows) {
        FakeSource source = PreviewSource();
        source.current[213] = row.set;
        source.current[214] = 5;
        source.current[215] = row.detailSwitch;
        const auto lines = Preview(source, row.rightToLeft);
        const SCurrentSettingsLine* line = FindLabel(lines, u"S20300:");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->value, row.want);
    }
    FakeSource unreadable = PreviewSource();
    unreadable.current[213] = 1;
    unreadable.current[214] = 5;
    // Function 215 has no current element here. An unreadable switch counts as no detail, although
    // the detail itself could be read.
    EXPECT_EQ(FindLabel(Preview(unreadable), u"S20300:")->value, u"F213E1") << "no detail switch to read";
    FakeSource number = PreviewSource();
    // An ink set held as an integer is shown as its number, with no element name and no brackets.
    number.types[213] = 2;
    number.integers[213] = 12;
    EXPECT_EQ(FindLabel(Preview(number), u"S20300:")->value, u"12");
}

TEST(SimplePreviewListTest, TheLayoutLineShowsOnlyWhilePagesShareASheetOrAPosterIsMade)
{
    struct Row {
        DWORD nup, poster;
        bool posterShown;
        const char16_t* label; // nullptr: not drawn
        std::u16string value;
    };
    // Unlike the full list, this one draws no layout line for one page per sheet without a poster.
    // A valid poster together with another layout value keeps the poster label but leaves the
    // value empty, as in {9, 2} and {2, 2}.
    const Row rows[] = {
        {0, 0, true, nullptr, u""},
        {2, 0, false, u"S3774:", u"F20E2"},
        {0, 3, true, u"S20304:", u"F23E3"},
        {9, 2, true, u"S20304:", u""}, // another layout value with a poster: no value to name
        {2, 2, true, u"S20304:", u""},
        {0, 5, true, nullptr, u""},
        // The last poster and the last pages per sheet draw the line, one past either does not.
        {0, 4, true, u"S20304:", u"F23E4"},
        {6, 0, false, u"S3774:", u"F20E6"},
        {7, 0, false, nullptr, u""},
    };
    for (const Row& row : rows) {
        FakeSource source = PreviewSource();
        if (row.posterShown)
            source.shown.insert(23);
        source.items[20] = row.nup;
        source.items[23] = row.poster;
        const auto lines = Preview(source);
        SCOPED_TRACE(std::to_string(row.nup) + "/" + std::to_string(row.poster));
        if (!row.label) {
            EXPECT_EQ(FindLabel(lines, u"S3774:"), nullptr);
            EXPECT_EQ(FindLabel(lines, u"S20304:"), nullptr);
        } else {
            const SCurrentSettingsLine* line = FindLabel(lines, row.label);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->value, row.value);
            // The line has a fixed place at 10, whichever of the two labels it carries.
            EXPECT_EQ(line->number, 10);
        }
        // The copies stand before the layout line, so they must stay on 9 whether or not it is
        // drawn.
        EXPECT_EQ(NumberOf(lines, u"S20302:"), 9) << "copies";
    }
}

TEST(SimplePreviewListTest, ScaledOutputRepeatsThePaperSizeWithTheTextFromTheMiddle)
{
    FakeSource source = PreviewSource();
    source.current[9] = 4;
    source.items[34] = 1;
    source.items[35] = 12;
    source.items[36] = 141;
    const auto lines = Preview(source);
    // Collects the number of each paper size line, since FindLabel would stop at the first. Both
    // must name the document paper F9E4 and not the output paper.
    std::vector<int> sizes;
    for (const SCurrentSettingsLine& line : lines)
        if (line.label == u"S20004:") {
            EXPECT_EQ(line.value, u"F9E4");
            sizes.push_back(line.number);
        }
    ASSERT_EQ(sizes.size(), 2u);
    // Found by its kind, because this text shares a line number with the repeated paper size and
    // is told apart by where on that line it starts.
    const auto middle = std::find_if(lines.begin(), lines.end(), [](const SCurrentSettingsLine& line) {
        return line.kind == CurrentSettingsLineKind::TextFromMiddle;
    });
    // Has to stop the test here, because the lines below read through the iterator.
    ASSERT_NE(middle, lines.end());
    EXPECT_EQ(middle->value, u"S20303");
    EXPECT_EQ(middle->number, sizes[1]) << "on the repeated paper size's line";
    EXPECT_EQ(NumberOf(lines, u"S20025:"), sizes[1] + 1);
    EXPECT_EQ(FindLabel(lines, u"S20025:")->value, u"F35E12");
    EXPECT_EQ(FindLabel(lines, u"S20305:")->value, u"141 %");

    FakeSource unscaled = PreviewSource();
    const auto plain = Preview(unscaled);
    EXPECT_EQ(FindLabel(plain, u"S20025:"), nullptr) << "no scaling block without scaling";
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                            [](const SCurrentSettingsLine& line) { return line.label == u"S20004:"; }),
              1);
}

TEST(SimplePreviewListTest, TheInkColourBlockFollowsTheModeTheChoiceAndItsParts)
{
    using Lines = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Row {
        const char* name;
        std::vector<DWORD> modes;
        DWORD mode, choice; // items 6 and 82
        bool enabled;
        Lines want; // the lines after the heading, in order
    };
    // Modes lists the elements the model offers and mode is the one in use. {1, 2} and {1, 2, 3}
    // with the same mode 2 and choice 0 give different blocks: two lines for the first, and for
    // the second a single line with the value of function 83 under the label 20082. Mode 3 reads
    // functions 246 and 247 instead.
    const Row rows[] = {
        {"NoColourElement", {1, 3}, 1, 0, true, {{u"S20233:", u"F81E3"}}},
        {"ColourWithMatching", {1, 2}, 2, 0, true, {{u"S20082:", u"F82E0"}, {u"S20083:", u"F83E7"}}},
        {"ColourWithExtendedElement", {1, 2, 3}, 2, 0, true, {{u"S20082:", u"F83E7"}}},
        {"ExtendedMode", {1, 2, 3}, 3, 0, true, {{u"S20082:", u"F246E4"}, {u"S7517:", u"F247E5"}}},
        {"Adjusted", {1, 2}, 2, 1, true, {{u"S20082:", u"F82E1"}, {u"S20232:", u"F95E9"}}},
        {"Disabled", {1, 2}, 2, 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeSource source = PreviewSource(row.modes);
        if (row.enabled)
            source.enabled.insert(82);
        source.items[6] = row.mode;
        source.current[82] = row.choice;
        // The values are filled in for each row, whether its block uses them or not. A block that
        // reads the wrong function then shows a wrong text, not an empty one.
        source.current[81] = 3;
        source.current[83] = 7;
        source.current[95] = 9;
        source.current[246] = 4;
        source.current[247] = 5;
        const auto lines = Preview(source);
        const int heading = NumberOf(lines, u"S54427");
        ASSERT_GT(heading, 0);
        Lines got;
        int next = heading + 1;
        for (const SCurrentSettingsLine& line : lines) {
            // Skips everything down to the heading, so that what is left is the colour block
            // alone.
            if (line.number <= heading)
                continue;
            // Numbers must run on without a gap from the line after the heading, so none of these
            // blocks may reserve an empty line between its parts.
            EXPECT_EQ(line.number, next++) << "each on its own line";
            got.emplace_back(line.label, line.value);
        }
        // Compares label, value and order in one go. For the disabled row the list must be empty:
        // the line left free there is not drawn.
        EXPECT_EQ(got, row.want);
    }
    // The long adjustment label missing: the short one stands in.
    FakeSource source = PreviewSource();
    source.enabled.insert(82);
    source.items[6] = 2;
    source.current[82] = 1;
    source.current[95] = 9;
    source.missingStrings.insert(20232);
    EXPECT_EQ(FindLabel(Preview(source), u"S20127:")->value, u"F95E9");
}

// Two-sided printing names the edge the sheet is turned over on (function
// 117, 2 long and 3 short) beside its own value, in every list: its value
// alone ("On") would read the same for both edges. One-sided printing, and
// an edge that names none, show the value alone.
TEST(CurrentSettingsListTest, TwoSidedPrintingNamesTheEdgeTheSheetIsTurnedOverOn)
{
    // The edge is added for a two-sided value of 1 or 2 and an edge of 2 or 3. {0, 2} shows that
    // one-sided printing ignores an edge that could be named, and {1, 1} that edge 1 adds nothing.
    const struct {
        DWORD twoSided, edge;
        const char16_t* value;
    } rows[] = {
        {1, 2, u"F26E1 (F117E2)"}, {1, 3, u"F26E1 (F117E3)"}, {2, 3, u"F26E2 (F117E3)"},
        {0, 1, u"F26E0"},          {0, 2, u"F26E0"},          {1, 1, u"F26E1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.twoSided << " " << row.edge);
        FakeSource source = PreviewSource();
        source.shown.insert(26);
        source.current[26] = row.twoSided;
        source.current[117] = row.edge;
        // The three lists are built once for each row and kept until the loop ends, so the pointer
        // taken from them stays valid. The same label, 20016, is used in all three.
        for (const auto& lines :
             {Full(source), BuildCurrentSettingsLines(source, CurrentSettingsListKind::Finishing), Preview(source)}) {
            const SCurrentSettingsLine* line = FindLabel(lines, u"S20016:");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->value, row.value);
        }
    }
}

} // namespace
} // namespace UIProc
