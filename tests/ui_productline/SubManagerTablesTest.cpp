// The ink and page sub-managers' answers: which line answers, the tables of
// each line as the UI manager combines them, the answers the ink line gives
// for every printer, the icon image list and the quality texts.
#include <array>
#include <functional>
#include <vector>

#include "tests/ui_productline/ProductLineFixture.h"

using namespace zq::test;
using UIProc::CUIProcManagerCommon;
using UIProc::IdRecord;

namespace {

// Checks the id tables and single answers of the ink and page sub-managers, both directly and as
// the UI manager combines them. Tests that open a line go through the fixture's model; others bind
// a sub-manager to hand-made data without an engine. Records are filled with this value before a
// question, and it is in none of the id tables, so a word that still holds it afterwards was left
// alone, while a 0 was written. The expected tables are literal lists, so a changed id has to be
// changed here too.
constexpr WORD kUntouched = 0xBEEF;

// clang-format off
const std::vector<WORD> kInkPaperSizes = {2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638, 3909, 3912, 3910, 3911, 1030, 1020, 1031, 1021};
// Used for both lines: the page records expect the same icons as the ink records.
const std::vector<WORD> kSubManagerTablesQualityIcons = {6956, 6957, 6962, 6958, 6959, 6960, 6963, 6961, 6955};
// Runs in pairs whose second id is the first plus 8: 7120 with 7128, up to 7127 with 7135.
const std::vector<WORD> kDirectionIcons = {7120, 7128, 7121, 7129, 7122, 7130, 7123, 7131, 7124, 7132, 7125, 7133, 7126, 7134, 7127, 7135};
const std::vector<WORD> kSimplePreview = {3770, 20000, 20001, 20002, 20003, 20004, 20300, 20301, 20009, 20302, 20303, 3774, 20304, 20025, 3334, 20305, 4639, 20016, 20040, 54427, 20082, 20233, 20083, 7517, 20127, 20232, 20111, 20080};
// clang-format on

// A record question of the UI manager, the record's length and what a
// record filled with kUntouched holds after it.
struct RecordCase {
    const char* name;
    std::function<void(UIProc::CUIProcManagerComponent&, IdRecord)> ask;
    // Its length is also the length of the record handed to the question, so a word the question
    // leaves alone must be listed as kUntouched and not dropped.
    std::vector<WORD> expected;
};

// Makes a fresh record for each question, so nothing written by an earlier one can pass for an
// answer. The fill decides how unwritten words show up in the comparison.
std::vector<WORD> Ask(UIProc::CUIProcManagerComponent& manager, const RecordCase& c, WORD fill)
{
    std::vector<WORD> record(c.expected.size(), fill);
    c.ask(manager, record);
    return record;
}

// Turns a method that takes just the record into the callable a RecordCase needs; a return value
// is dropped. A question with further arguments, such as GetStampDialogIds, needs a lambda of its
// own in the table.
template <auto Question>
std::function<void(UIProc::CUIProcManagerComponent&, IdRecord)> Q()
{
    return [](UIProc::CUIProcManagerComponent& m, IdRecord r) { (m.*Question)(r); };
}

std::vector<RecordCase> InkRecords()
{
    using M = UIProc::CUIProcManagerComponent;
    const std::vector<WORD> currentSettings = {3773,  20205, 3770,  20003, 20004, 20009, 20000, 20001, 20002,
                                               20016, 20101, 3772,  3774,  20007, 20008, 20010, 3771,  20025,
                                               3334,  20026, 4639,  20082, 20233, 20083, 20127, 20232, 20080,
                                               20111, 20244, 20040, 20150, 20272, 20011, 20100, 20012};
    // One word here stays unwritten even for an ink printer: the third of the paper source
    // settings. The paper sizes hold 3860 in fifth place, which is the answer while item 619 is
    // not available.
    return {
        {"current settings texts", Q<&M::GetCurrentSettingsImageIds>(), currentSettings},
        {"simple preview texts", Q<&M::GetPreviewImageIds>(), kSimplePreview},
        {"colour dialog controls", Q<&M::GetColorAdjustDialogIds>(), {4131, 4136, 4205, 4206, 4207}},
        {"quality icons", Q<&M::GetQualityIconIds>(), kSubManagerTablesQualityIcons},
        {"direction icons", Q<&M::GetDirectionIconIds>(), kDirectionIcons},
        {"preview bitmaps", Q<&M::GetColorPreviewImageIds>(), {4251, 4252, 4253, 4254, 7571, 7572}},
        {"colour circles", Q<&M::GetColorCircleImageIds>(), {4255, 4256, 4200, 7570}},
        {"binding positions", Q<&M::GetLineIdsA>(), {4010, 4011, 4012, 4013, 4014, 4015}},
        {"binding margins", Q<&M::GetBindingMarginIds>(), {3975, 3979}},
        {"n-up order", Q<&M::GetNupOrderIds>(), {3921, 3922, 3923}},
        {"stamp dialog",
         [](M& m, IdRecord r) { m.GetStampDialogIds(r, 0); },
         {4373, 4290, 4289, 4309, 4305, 20227, 20228, 20229, 20230, 20231}},
        {"stamp dialog, alternative",
         [](M& m, IdRecord r) { m.GetStampDialogIds(r, 1); },
         {6184, 6152, 6151, 4309, 4305, 20227, 20228, 20229, 20230, 20231}},
        {"preset icons", Q<&M::GetPresetIds>(), {4770, 4800, 4778, 3846, 3847, 3848, 7900}},
        {"settings output", Q<&M::GetOutputSettingsIds>(), {4610, 4612, 4611}},
        {"paper sizes", Q<&M::GetPaperSizeIds>(), kInkPaperSizes},
        {"about texts", Q<&M::GetLineIdsB>(), {4634, 4640}},
        {"language combo fonts", Q<&M::GetLanguageComboIds>(), {4631, 4632, 3432}},
        {"collate images", Q<&M::GetPageOrderIconIds>(), {3203, 3205, 3202, 3204, 3209, 3211, 3208, 3210}},
        {"sort icons", Q<&M::GetSortIconIds>(), {57472, 57473, 57471}},
        {"machine images", Q<&M::GetFinishingPreviewIds>(), {57451, 57452, 33, 4643, 4642}},
        {"update button", Q<&M::GetLineIdsC>(), {3384, 3392, 3399}},
        {"paper source settings", Q<&M::GetPaperSourceIds>(), {5580, 10279, kUntouched, 57900}},
        {"duplex texts", Q<&M::GetDuplexIds>(), {3050, 3051, 3052, 3053, 3054, 3055, 3063, 3064}},
        {"extended setting dialogs",
         Q<&M::GetExtendedSettingsDialogIds>(),
         {5660, 5680, 5662, 5663, 5664, 5665, 5682, 5683, 5684, 5685, 5692, 5695, 5696}},
        {"current settings ids", Q<&M::GetCurrentSettingsIds>(), {2856, 2857, 3490}},
        {"printer information list", Q<&M::GetPrinterInfoListIds>(), {10256}},
        {"manual option bins", Q<&M::GetPrinterInfoIds>(), {10274, 10275}},
        {"quality names", Q<&M::GetQualityNameTable>(), {5720,  5721,  5722,  10280, 10281, 10282, 10283, 10284,
                                                         10310, 10311, 10312, 8,     10285, 10286, 10287, 10288,
                                                         10289, 10313, 10314, 10315, 8,     10306, 10307, 5737}},
    };
}

// What the page line writes where it differs from the ink line; the
// quality, direction and simple-preview tables are the ink values.
std::vector<RecordCase> PageRecords()
{
    using M = UIProc::CUIProcManagerComponent;
    const WORD u = kUntouched;
    // A 0 and a u mean different things here. In the paper sizes the tenth word is written as 0,
    // where the ink line has 3912, and the last four are not written at all. The quality names
    // likewise end in a written 0 instead of 5737, while the sort icons and machine images are
    // left wholly untouched.
    return {
        {"simple preview texts", Q<&M::GetPreviewImageIds>(), kSimplePreview},
        {"quality icons", Q<&M::GetQualityIconIds>(), kSubManagerTablesQualityIcons},
        {"direction icons", Q<&M::GetDirectionIconIds>(), kDirectionIcons},
        {"preview bitmaps", Q<&M::GetColorPreviewImageIds>(), {4251, 4252, 4253, 4254, u, u}},
        {"colour circles", Q<&M::GetColorCircleImageIds>(), {4255, 4256, 4200, u}},
        {"paper sizes",
         Q<&M::GetPaperSizeIds>(),
         {2764, 3255, 3257, 4117, 3860, 4115, 3334, 4638, 3909, 0, 3910, 3911, u, u, u, u}},
        {"sort icons", Q<&M::GetSortIconIds>(), {u, u, u}},
        {"machine images", Q<&M::GetFinishingPreviewIds>(), {u, u, u, u, u}},
        {"update button", Q<&M::GetLineIdsC>(), {5402, 3392, 3399}},
        {"paper source settings", Q<&M::GetPaperSourceIds>(), {5580, 10279, u, u}},
        {"about texts", Q<&M::GetLineIdsB>(), {4634, 4640}},
        {"duplex texts", Q<&M::GetDuplexIds>(), {3050, 3051, 3052, 3053, 3054, 3055, 3063, 3064}},
        {"quality names", Q<&M::GetQualityNameTable>(), {5720,  5721,  5722,  10280, 10281, 10282, 10283, 10284,
                                                         10310, 10311, 10312, 8,     10285, 10286, 10287, 10288,
                                                         10289, 10313, 10314, 10315, 8,     10306, 10307, 0}},
    };
}

class SubManagerTablesTest : public ProductLineFixture {};

} // namespace

TEST_F(SubManagerTablesTest, UnboundOrModellessSubManagersAnswerAsTheirLine)
{
    // Initialize is not called on these two, so they have no data to ask and answer by their class
    // alone.
    UIProc::CUIProcManagerInk unboundInk;
    UIProc::CUIProcManagerPage unboundPage;
    EXPECT_TRUE(unboundInk.IsInkLine());
    EXPECT_TRUE(unboundPage.IsPageLine());

    ProductLineData modelless;
    modelless.engine = nullptr;
    // Makes the fifth paper size 3860, as kInkPaperSizes has it; with item 619 available it would
    // be 6300.
    modelless.unavailable.insert(619);
    UIProc::CUIProcManagerInk boundInk;
    EXPECT_EQ(boundInk.Initialize(&modelless), 0) << "nothing to set up without a settings model";
    // Having no data and having data without an engine must lead to the same answers, so both
    // objects go through the same checks.
    for (UIProc::CUIProcManagerInk* sub : {&unboundInk, &boundInk}) {
        EXPECT_TRUE(sub->IsInkLine());
        EXPECT_EQ(sub->GetContextHelpTextID(), 4635u);
        EXPECT_EQ(sub->GetHelpType(), 1u);
        EXPECT_EQ(sub->GetCustomMessageDialogID(), 4090u);
        std::vector<WORD> sizes(16, 0);
        sub->GetPaperSizeIds(sizes);
        EXPECT_EQ(sizes, kInkPaperSizes);
        std::array<DWORD, 13> custom{};
        sub->GetCustomMessageDialogIds(custom);
        EXPECT_EQ(custom, (std::array<DWORD, 13>{4092, 4093, 4094, 4095, 4091, 4100, 4104, 4101, 4102, 4105, 4106, 3004,
                                                 3005}));
    }
    UIProc::CUIProcManagerPage boundPage;
    EXPECT_EQ(boundPage.Initialize(&modelless), 0);
    EXPECT_TRUE(boundPage.IsPageLine());
    EXPECT_EQ(boundPage.GetContextHelpTextID(), 4635u);
    EXPECT_EQ(boundPage.Initialize(nullptr), 0);
}

TEST_F(SubManagerTablesTest, FunctionOneFiftyEightChoosesTheLineThatAnswers)
{
    const struct {
        DWORD line; // 0: the model has no function 158
        bool ink;
        bool page;
    } cases[] = {{1, true, false}, {2, false, true}, {3, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenLine(c.line)) << c.line;
        EXPECT_EQ(ink->IsInkLine(), c.ink) << c.line;
        EXPECT_EQ(page->IsPageLine(), c.page) << c.line;
        EXPECT_EQ(ink->GetContextHelpTextID(), c.ink ? 4635u : 0u) << c.line;
        EXPECT_EQ(page->GetContextHelpTextID(), c.page ? 4635u : 0u) << c.line;
        EXPECT_EQ(manager->GetContextHelpTextID(), c.ink || c.page ? 4635u : 0u) << c.line;
        package.reset();
    }
}

TEST_F(SubManagerTablesTest, AnInkPrinterGetsEveryInkTableOnce)
{
    ASSERT_TRUE(OpenLine(1));
    // Each question is put twice, to the manager and to the page sub-manager alone. The second
    // must leave the whole record at the fill value, which shows that the manager's answer comes
    // from the ink line and is not written over by the page line.
    for (const RecordCase& c : InkRecords()) {
        EXPECT_EQ(Ask(*manager, c, kUntouched), c.expected) << c.name;
        EXPECT_EQ(Ask(*page, c, kUntouched), std::vector<WORD>(c.expected.size(), kUntouched))
            << c.name << ": the page line writes nothing for an ink printer";
    }
    EXPECT_EQ(manager->GetCustomMessageDialogID(), 4090u);
    EXPECT_EQ(manager->GetHelpType(), 1u);
    // The last two types, 1 and 4, have no bitmap and give 0.
    const std::pair<DWORD, UINT> bitmaps[] = {{3, 4247},  {6, 4243},  {7, 4248}, {10, 4244},
                                              {11, 4245}, {12, 4246}, {1, 0},    {4, 0}};
    for (const auto& [type, bitmap] : bitmaps)
        EXPECT_EQ(manager->GetColorPreviewBitmapID(type), bitmap) << type;
}

TEST_F(SubManagerTablesTest, ThePreviewImageTableHoldsItsHundredAndThirteenIds)
{
    ASSERT_TRUE(OpenLine(1));
    std::vector<WORD> table(113, 0);
    manager->GetPreviewLayoutTable(table);
    // The spots include the first and last index and places where the ids jump: index 22 holds 47,
    // for instance, and index 23 starts again at 7. Words between the spots are not compared.
    const std::pair<std::size_t, WORD> spots[] = {
        {0, 31000}, {1, 1},      {6, 6},      {7, 32},     {22, 47},    {23, 7},     {28, 12},    {29, 20},
        {30, 100},  {31, 31200}, {32, 31228}, {38, 31202}, {65, 31259}, {72, 31251}, {73, 31206}, {74, 31207},
        {75, 4028}, {80, 4032},  {81, 31213}, {94, 31221}, {95, 31238}, {96, 31239}, {97, 3500},  {101, 4},
        {104, 30},  {105, 3540}, {108, 3630}, {109, 4641}, {110, 4642}, {111, 3645}, {112, 4644}};
    for (const auto& [index, id] : spots)
        EXPECT_EQ(table[index], id) << index;
    // Seven words longer than the table, so index 113 is the first one behind its end.
    std::vector<WORD> longer(120, kUntouched);
    manager->GetPreviewLayoutTable(longer);
    EXPECT_EQ(longer[113], kUntouched) << "nothing is written past the table";
}

TEST_F(SubManagerTablesTest, APagePrinterGetsThePageTablesAndTheInkIconAndPreviewTables)
{
    ASSERT_TRUE(OpenLine(2));
    for (const RecordCase& c : PageRecords())
        EXPECT_EQ(Ask(*manager, c, kUntouched), c.expected) << c.name;
    // The five questions the page line answers with 0 take the ink answers.
    EXPECT_EQ(manager->IsCurrentMediaMarked(), 1);
    EXPECT_EQ(manager->IsFixedQualityIcon(), 1);
    EXPECT_EQ(manager->NeedsPaperSourceCheck(nullptr, 0, 0), 1);
    EXPECT_EQ(manager->GetPaperSourceInfoDialogID(), 7700u);
    EXPECT_EQ(manager->GetPaperAlertDialogID(), 7850u);
    // Asked directly, the page sub-manager gives 0 to the same questions, so the values above can
    // only have come from the ink one, although the printer is a page printer.
    EXPECT_EQ(page->IsFixedQualityIcon(), 0);
    EXPECT_EQ(page->IsCurrentMediaMarked(), 0);
    EXPECT_EQ(page->NeedsPaperSourceCheck(nullptr, 0, 0), 0);
    EXPECT_EQ(page->GetPaperSourceInfoDialogID(), 0u);
    EXPECT_EQ(page->GetPaperAlertDialogID(), 0u);
    EXPECT_EQ(manager->GetSupportUrl(0, 0, nullptr, 0), 0) << "no support address for a page printer";
}

TEST_F(SubManagerTablesTest, TheFollowUpDialogDependsOnHowManySourcesReportTheirPaper)
{
    // One reporting source leads to dialog 7830 and two lead to 7700; with none there is no check
    // and no dialog. The alert dialog stays 7850 throughout, so it does not depend on the count.
    const struct {
        int reporting;
        int needsCheck;
        UINT followUp;
    } cases[] = {{0, 0, 0}, {1, 1, 7830}, {2, 1, 7700}};
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenLine(1, c.reporting));
        EXPECT_EQ(manager->NeedsPaperSourceCheck(nullptr, 0, 0), c.needsCheck) << c.reporting;
        EXPECT_EQ(manager->GetPaperSourceInfoDialogID(), c.followUp) << c.reporting;
        EXPECT_EQ(manager->GetPaperAlertDialogID(), 7850u) << c.reporting;
        package.reset();
    }
}

TEST_F(SubManagerTablesTest, TheSingleQualityIconNeedsEveryCondition)
{
    // Each case changes at most one thing in a freshly opened line, so a 0 can be traced to that
    // one condition. Setting item 95 to 10 keeps the single icon, while 0 loses it. In the last
    // two cases the media mark goes as well, and the single icon with it.
    const struct {
        const char* name;
        std::function<void()> change;
        int marked;
        int single;
    } cases[] = {
        {"all hold", [] {}, 1, 1},
        {"item 95 at 10", [this] { Select(95, 10); }, 1, 1},
        {"item 95 at 0", [this] { Select(95, 0); }, 1, 0},
        {"colour mode 1", [this] { Select(6, 1); }, 1, 0},
        {"item 82 at 0", [this] { Select(82, 0); }, 1, 0},
        {"unmarked media", [this] { Select(1, 2); }, 0, 0},
        {"summary without the bit", [this] { data->logPrinter.capsCommon = 0; }, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenLine(1)) << c.name;
        // Has to follow OpenLine, because the changes act on the model and data that call has just
        // set up.
        c.change();
        EXPECT_EQ(manager->IsCurrentMediaMarked(), c.marked) << c.name;
        EXPECT_EQ(manager->IsFixedQualityIcon(), c.single) << c.name;
        package.reset();
    }
}

TEST_F(SubManagerTablesTest, TheFifthPaperSizeIsTheBorderlessSizeExactlyWhenItem619IsAvailable)
{
    ASSERT_TRUE(OpenLine(1));
    ProductLineData lineData;
    // Assigns only the TestUIDataManager part of the object, which gives lineData the opened
    // model. Where item 619 belongs is then settled in the loop.
    static_cast<TestUIDataManager&>(lineData) = *data;
    for (bool available : {true, false}) {
        // Both sets are emptied first, so that 619 is in exactly one of them on each pass.
        lineData.available.clear();
        lineData.unavailable.clear();
        (available ? lineData.available : lineData.unavailable).insert(619);
        UIProc::CUIProcManagerInk sub;
        sub.Initialize(&lineData);
        std::vector<WORD> sizes(16, 0);
        sub.GetPaperSizeIds(sizes);
        std::vector<WORD> expected = kInkPaperSizes;
        // Index 4 is the fifth size; the other fifteen must be the same in both passes.
        expected[4] = available ? 6300 : 3860;
        EXPECT_EQ(sizes, expected) << available;
    }
}

TEST_F(SubManagerTablesTest, IconSizesFollowTheScale)
{
    ASSERT_TRUE(OpenLine(1));
    ProductLineData modelless;
    // The icon list needs the resources but no engine, so it can be tested on data without a
    // model.
    modelless.engine = nullptr;
    OverlayResources icons(&resources);
    modelless.uiResource = &icons;
    // The size is 16 times the scale, so 1.5 gives 24. At 0.75 the lines differ: the ink list
    // shrinks to 12, while the page list stays at 16.
    const struct {
        double scale;
        int ink;
        int page;
    } cases[] = {{1.5, 24, 24}, {0.75, 12, 16}, {1.0, 16, 16}, {2.0, 32, 32}};
    for (const auto& c : cases) {
        // New sub-managers are needed for each scale, because one that has made its list returns
        // the same list whatever scale is asked next.
        UIProc::CUIProcManagerInk inkSub;
        UIProc::CUIProcManagerPage pageSub;
        inkSub.Initialize(&modelless);
        pageSub.Initialize(&modelless);
        const std::pair<UIProc::CUIProcManagerLine*, int> subs[] = {{&inkSub, c.ink}, {&pageSub, c.page}};
        for (const auto& [sub, size] : subs) {
            HIMAGELIST list = sub->GetImageList(c.scale);
            ASSERT_NE(list, nullptr) << c.scale;
            int cx = 0;
            int cy = 0;
            ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
            EXPECT_EQ(cx, size) << c.scale;
            EXPECT_EQ(cy, size) << c.scale;
        }
    }
}

TEST_F(SubManagerTablesTest, TheImageListCountsTheIconsOfEachGroupAndIsMadeOnce)
{
    ASSERT_TRUE(OpenLine(1));
    ProductLineData modelless;
    modelless.engine = nullptr;
    OverlayResources icons(&resources);
    // Three of these ids count for the first group (4770, 4799 and 7904) and one for the second
    // (4849). They sit at the edges of the ranges: 30 ids from 4770 end at 4799, 5 from 7900 end
    // at 7904 and 50 from 4800 end at 4849. 4700 is in none of them and must not be counted.
    icons.icons = {{4770, 7400}, {4799, 7401}, {7904, 7402}, {4849, 7400}, {4700, 7400}};
    modelless.uiResource = &icons;
    UIProc::CUIProcManagerInk sub;
    sub.Initialize(&modelless);
    HIMAGELIST list = sub.GetImageList(1.0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sub.GetImageListFirstCount(), 3);
    EXPECT_EQ(sub.GetImageListSecondCount(), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    const int loads = icons.imageLoads;
    // That is 85 requests, including those for ids that have no icon; missing icons are asked for
    // but add nothing to the counts.
    EXPECT_EQ(loads, 30 + 5 + 50) << "each id of the two groups is asked once";
    EXPECT_EQ(sub.GetImageList(2.0), list);
    EXPECT_EQ(icons.imageLoads, loads) << "the list is not filled again";

    // Changed only after the checks on sub, which is bound to the same data object.
    modelless.uiResource = nullptr;
    UIProc::CUIProcManagerInk withoutResources;
    withoutResources.Initialize(&modelless);
    EXPECT_EQ(withoutResources.GetImageList(1.0), nullptr);
    HIMAGELIST empty = withoutResources.GetImageList(1.0);
    ASSERT_NE(empty, nullptr) << "the list made by the first call is kept";
    EXPECT_EQ(ImageList_GetImageCount(empty), 0);
    EXPECT_EQ(withoutResources.GetImageListFirstCount(), 0);
}

TEST_F(SubManagerTablesTest, ThePageQualityTextNamesTheModeInBracketsWithDirectionMarks)
{
    ASSERT_TRUE(OpenLine(2));
    overlay->strings[10306] = u"Quality";
    // The keys are an item and its element, the same pairs that Select takes.
    overlay->elementNames[{5, 2}] = u"Fine";
    overlay->elementNames[{3, 1}] = u"600 dpi";
    const struct {
        const char* name;
        DWORD rtl;
        // Right to left, a mark stands at each change between bracket and text: U+200E before the
        // space and the opening bracket, U+200F behind that bracket, U+200E after the name and
        // U+200F after the closing bracket.
        std::u16string expected;
    } cases[] = {
        {"left to right", 0, u"Quality (Fine)"},
        {"right to left", 1, u"Quality\u200E (\u200FFine\u200E)\u200F"},
    };
    for (const auto& c : cases) {
        // The old content shows that the text is replaced and not added to.
        std::u16string text = u"stale";
        manager->GetQualityText(text, c.rtl);
        EXPECT_EQ(text, c.expected) << c.name;
    }
    // 259 characters and the terminating null make 260. The label alone is longer than that, so
    // nothing of the bracketed mode is left.
    overlay->strings[10306] = std::u16string(300, u'q');
    std::u16string text;
    manager->GetQualityText(text, 0);
    EXPECT_EQ(text, std::u16string(259, u'q')) << "at most what a buffer of 260 characters holds";

    // The long label is still set at this point, yet it must not appear on its own.
    overlay->elementNames.erase({5, 2});
    text = u"stale";
    manager->GetQualityText(text, 1);
    EXPECT_EQ(text, u"") << "without the mode's name the text stays empty";

    // With item 3 selected the text is the bare name, without label or brackets, and without
    // direction marks although right to left is asked for.
    Select(3, 1);
    manager->GetQualityText(text, 1);
    EXPECT_EQ(text, u"600 dpi") << "a resolution element is named as it stands";
}

TEST_F(SubManagerTablesTest, TheInkQualityTextOfAResolutionIsItsName)
{
    ASSERT_TRUE(OpenLine(1));
    overlay->elementNames[{3, 1}] = u"600 dpi";
    Select(3, 1);
    std::u16string text = u"stale";
    manager->GetQualityText(text, 1);
    EXPECT_EQ(text, u"600 dpi");
    // The page sub-manager is called on the text the manager has just filled; it must neither
    // clear nor change it, since the manager asks both lines.
    page->GetQualityText(text, 0);
    EXPECT_EQ(text, u"600 dpi") << "the page line leaves an ink printer's text alone";
}

TEST_F(SubManagerTablesTest, ResetToDefaultsSelectsTheModelQuietModeOnInkPrintersOnly)
{
    for (DWORD line : {1u, 2u}) {
        ASSERT_TRUE(OpenLine(line));
        // Starts from 1 so that the reset can be seen: an ink printer goes to 2, while a page
        // printer keeps the 1.
        Select(210, 1);
        manager->OnSettingsReset();
        EXPECT_EQ(data->GetItemValue(210, 0), line == 1 ? 2u : 1u) << line;
        package.reset();
    }
}
