// The current-settings popup's own rules: where it docks beside the sheet,
// the per-user choice of opening with the sheet, and the two thread hooks
// with their process-wide tables.
#include "ui/pages/DialogCurrentSettings.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

#include "platform/Handles.h"
#include "platform/ui/WindowHooks.h"
#include "services/ZQRegCtrl.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_pages/PresetFixture.h"
#include "ui/pages/CurrentSettingsHooks.h"

namespace UIProc {
namespace {

// One docking case. The side is 1 for left and 0 for right. It goes in as the side last used and
// comes back as the side chosen, so a case can expect it to change.
struct PlacementCase {
    const char* name;
    RECT sheet;
    // Counted twice in the gap between sheet and popup: a margin of 5 puts the popup 10 pixels
    // away, at 710 beside a sheet ending at 700.
    LONG margin;
    int sideBefore;
    int sideAfter;
    LONG left;
};

class CurrentSettingsPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A popup 200 wide beside a sheet on a desktop 0..1000.
TEST_P(CurrentSettingsPlacementTest, ThePopupDocksOnTheSideWithRoom)
{
    const PlacementCase& c = GetParam();
    // Of this rectangle just the width of 200 may survive; its position and its height of 100 are
    // replaced by values taken from the sheet.
    const RECT popup{40, 30, 240, 130};
    const RECT desktop{0, 0, 1000, 800};
    int side = c.sideBefore;
    // The side is passed by reference and updated by the call, so it is checked together with the
    // rectangle.
    const RECT placed = PlaceBesideSheetRect(popup, c.sheet, desktop, c.margin, side);
    EXPECT_EQ(side, c.sideAfter);
    EXPECT_EQ(placed.left, c.left);
    EXPECT_EQ(placed.right - placed.left, 200); // the width stays
    EXPECT_EQ(placed.top, c.sheet.top);         // top and height of the sheet
    EXPECT_EQ(placed.bottom, c.sheet.bottom);
}

// With room on both sides the old side is kept; otherwise the popup changes over. A sheet at
// 205..705 would leave room on the left with no margin, as 205 - 200 = 5, but a margin of 5 needs
// 210 pixels, so the popup goes right to 705 + 10 = 715. With room on neither side it goes left,
// even to 50 - 200 = -150. The first field becomes the test's name, so it must be unique and hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentSettingsPlacementTest,
    ::testing::Values(PlacementCase{"BothSidesKeepLeft", RECT{300, 50, 700, 500}, 0, 1, 1, 100},
                      PlacementCase{"BothSidesKeepRight", RECT{300, 50, 700, 500}, 0, 0, 0, 700},
                      PlacementCase{"OnlyRightGoesRight", RECT{100, 50, 500, 500}, 0, 1, 0, 500},
                      PlacementCase{"OnlyLeftGoesLeft", RECT{400, 60, 900, 400}, 0, 0, 1, 200},
                      PlacementCase{"NoRoomGoesLeftPartlyOutside", RECT{50, 0, 950, 700}, 0, 0, 1, -150},
                      PlacementCase{"MarginsWidenTheGap", RECT{300, 50, 700, 500}, 5, 0, 0, 710},
                      PlacementCase{"MarginsNeedMoreRoom", RECT{205, 50, 705, 500}, 5, 1, 0, 715}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

class CurrentSettingsChoiceTest : public ::testing::Test {
protected:
    static constexpr char16_t kKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Test Driver";
    // Reads the value directly from the registry instead of through ReadShownAtFirst, which would
    // create a missing value and so hide that nothing was stored. 0xFFFF stands for a missing key
    // or value, as 0 and 1 are real choices.
    static DWORD Stored()
    {
        CZQRegCtrl reg;
        DWORD value = 0xFFFF;
        if (!reg.Open(HKEY_CURRENT_USER, kKey, 0, KEY_READ, false) || !reg.QueryDWORD(kShownAtFirstValue, &value))
            return 0xFFFF;
        return value;
    }
    // gtest builds a new fixture object for each test, so this lives for one test. Both tests
    // count on starting without a stored choice.
    zq::test::ScopedSystemRoot root;
};

TEST_F(CurrentSettingsChoiceTest, AUserWithoutAChoiceGetsOneFromTheUiFlag)
{
    // The read has a side effect: finding no choice, it derives one from the flag word and stores
    // it, as the next check shows. The extra bit 0x4 must not disturb the test of the flag.
    EXPECT_EQ(ReadShownAtFirst(kKey, kOpensWithSheetFlag | 0x4), 1);
    EXPECT_EQ(Stored(), 1u);
    // The stored choice wins over the flag from then on.
    EXPECT_TRUE(WriteShownAtFirst(kKey, 0));
    EXPECT_EQ(ReadShownAtFirst(kKey, kOpensWithSheetFlag), 0);
    EXPECT_EQ(Stored(), 0u);
}

TEST_F(CurrentSettingsChoiceTest, WithoutTheFlagTheChoiceIsCreatedAsNo)
{
    // The word is not zero but lacks the flag, so the flag's own bit must be tested, not the whole
    // word. The resulting 0 is stored like a 1 would be.
    EXPECT_EQ(ReadShownAtFirst(kKey, 0x10000000), 0);
    EXPECT_EQ(Stored(), 0u);
    // Only 1 opens the popup.
    EXPECT_TRUE(WriteShownAtFirst(kKey, 2));
    // The stored 2 counts as no, and the flag cannot turn it into yes, because a value that exists
    // is not derived again.
    EXPECT_EQ(ReadShownAtFirst(kKey, kOpensWithSheetFlag), 0);
    EXPECT_TRUE(WriteShownAtFirst(kKey, 1));
    EXPECT_EQ(ReadShownAtFirst(kKey, 0), 1);
    // A printer without a driver name has no key: nothing is read or written.
    EXPECT_EQ(ReadShownAtFirst(u"", kOpensWithSheetFlag), 0);
    EXPECT_FALSE(WriteShownAtFirst(u"", 1));
}

TEST(CurrentSettingsHookTableTest, ThreadsClaimingAtOnceNeverShareAnEntry)
{
    CCurrentSettingsHookTable table;
    // Four threads more than there are entries, so the table must fill up and exactly four claims
    // must be refused.
    constexpr int kThreads = static_cast<int>(kCurrentSettingsHookEntries) + 4;
    std::vector<SCurrentSettingsHookEntry*> claimed(kThreads, nullptr);
    std::vector<DWORD> ids(kThreads, 0);
    // Holds the threads back until the last one has arrived, so that the claims run against each
    // other rather than one after another.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Taken before the barrier, where all the threads are alive together, so no id can
            // have been reused and the ids are distinct. Each thread writes just its own element
            // of the two vectors, which needs no lock.
            ids[i] = GetCurrentThreadId();
            start.arrive_and_wait();
            claimed[i] = table.Claim(ids[i]);
        });
    // The vectors may be read only after the joins. The entries stay claimed although their
    // threads have ended, since nothing has released them.
    for (std::thread& t : threads)
        t.join();
    std::set<SCurrentSettingsHookEntry*> distinct;
    int refused = 0;
    for (int i = 0; i < kThreads; ++i) {
        if (!claimed[i]) {
            ++refused;
            continue;
        }
        // Inserting a pointer that is already in the set gives false, which would mean that two
        // threads hold the same entry.
        EXPECT_TRUE(distinct.insert(claimed[i]).second) << "an entry was taken twice";
        EXPECT_EQ(claimed[i]->threadId.load(), ids[i]);
        EXPECT_EQ(table.Find(ids[i]), claimed[i]);
    }
    EXPECT_EQ(distinct.size(), kCurrentSettingsHookEntries);
    EXPECT_EQ(refused, kThreads - static_cast<int>(kCurrentSettingsHookEntries));

    // A thread finds its own entry again; a released entry is free for another.
    SCurrentSettingsHookEntry* first = *distinct.begin();
    const DWORD owner = first->threadId;
    // The table is full here, so a claim must look for the thread's existing entry before it looks
    // for a free one.
    EXPECT_EQ(table.Claim(owner), first);
    CCurrentSettingsHookTable::Release(*first);
    EXPECT_EQ(table.Find(owner), nullptr);
    // The entry just released is the one free entry in the table, so a new id must be given
    // exactly that one.
    EXPECT_EQ(table.Claim(0x7777777), first);
    EXPECT_EQ(table.Claim(0), nullptr);
}

// A popup stand-in: a window that records its WM_USER and WM_COMMAND messages.
std::vector<std::pair<UINT, WPARAM>> g_heard;

// Key presses are recorded as well, so a test can tell whether Escape reached a window. Both test
// windows share this procedure and one list, so a record does not say which window heard it.
LRESULT CALLBACK HearingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER || message == WM_COMMAND || message == WM_KEYDOWN)
        g_heard.emplace_back(message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class CurrentSettingsHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is global and would otherwise still hold the messages of the test before.
        g_heard.clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HearingProc;
        wc.lpszClassName = u"ZqTestHearing";
        RegisterClassExW(&wc);
        popup_ = CreateWindowExW(0, u"ZqTestHearing", u"popup", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        other_ = CreateWindowExW(0, u"ZqTestHearing", u"sheet", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    // The order matters: the hooks go while the popup they serve still exists, and the windows go
    // before their class, which cannot be unregistered while a window of it is left.
    void TearDown() override
    {
        RemoveCurrentSettingsHooks();
        DestroyWindow(popup_);
        DestroyWindow(other_);
        UnregisterClassW(u"ZqTestHearing", nullptr);
    }
    // Empties the thread's queue, including messages posted while it runs, such as those a hook
    // adds. Thread hooks see a posted message when it is fetched here. Without TranslateMessage a
    // key press produces no extra character message.
    static void Pump()
    {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    HWND popup_ = nullptr;
    HWND other_ = nullptr;
};

TEST_F(CurrentSettingsHooksTest, TheSheetsDragMakesThePopupPlaceItself)
{
    InstallCurrentSettingsHooks(popup_, 0, nullptr);
    // Both messages go to the other window, yet the popup has to react: the hooks cover the
    // thread, not one window. A move with the left button down is the drag, and the button's
    // release asks for a final placement.
    PostMessageW(other_, WM_MOUSEMOVE, MK_LBUTTON, 0);
    PostMessageW(other_, WM_LBUTTONUP, 0, 0);
    Pump();
    const std::vector<std::pair<UINT, WPARAM>> want{{WM_USER, kPlaceBesideSheet}, {WM_USER, kPlaceBesideSheet}};
    EXPECT_EQ(g_heard, want);

    RemoveCurrentSettingsHooks();
    // Removal must also give back the thread's entry in both tables, or the entries would stay
    // taken for an id that no longer has hooks.
    EXPECT_EQ(CurrentSettingsMouseHookTable().Find(GetCurrentThreadId()), nullptr);
    EXPECT_EQ(CurrentSettingsKeyHookTable().Find(GetCurrentThreadId()), nullptr);
    g_heard.clear();
    PostMessageW(other_, WM_MOUSEMOVE, MK_LBUTTON, 0);
    Pump();
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(CurrentSettingsHooksTest, EscapeInTheActivePopupBecomesItsOwnCommandAndNothingElse)
{
    InstallCurrentSettingsHooks(popup_, 0, nullptr);
    // The hook acts on Escape just while the popup is the active window, so it is brought to the
    // front before the key is fetched.
    SetForegroundWindow(popup_);
    PostMessageW(popup_, WM_KEYDOWN, VK_ESCAPE, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL)); // the key never reaches a window
    DispatchMessageW(&msg);
    Pump();
    // One command with id 0 and no key press: Escape was replaced, not passed on as well.
    const std::vector<std::pair<UINT, WPARAM>> want{{WM_COMMAND, 0}};
    EXPECT_EQ(g_heard, want);

    // A key looked at without being removed is left alone.
    g_heard.clear();
    PostMessageW(popup_, WM_KEYDOWN, VK_ESCAPE, 0);
    // PM_NOREMOVE leaves the key in the queue, where it will be fetched again. Turning it into a
    // command at this point would handle one key press twice.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    // Takes out the key that was only looked at, while the popup is still active. What it leaves
    // in the list is cleared before the next part.
    Pump();

    // Escape while another window is active goes its own way.
    SetForegroundWindow(other_);
    g_heard.clear();
    PostMessageW(other_, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    const std::vector<std::pair<UINT, WPARAM>> passed{{WM_KEYDOWN, VK_ESCAPE}};
    EXPECT_EQ(g_heard, passed);
}

// The first open of the popup for a user without a choice follows the UI
// flag word, the summary's flag getter, and not the second flag word (whose
// bit 0x20000000 is about the print-time user name).
class CurrentSettingsDefaultTest : public zq::test::PresetFixture {};

TEST_F(CurrentSettingsDefaultTest, AUserWithoutAChoiceGetsTheOneOfTheUiFlagWord)
{
    ASSERT_TRUE(OpenPresets());
    // Set before the popup is asked, because the first question stores the answer and later
    // changes of the flag no longer count.
    data->logPrinter.uiFlags = kOpensWithSheetFlag;
    CDialogCurrentSettings popup(3490, package.get());
    EXPECT_EQ(popup.IsShownAtFirst(), 1);
    // Neither 0 nor 1, so a value that was not written cannot pass for a stored choice.
    DWORD stored = 7;
    DWORD size = sizeof(stored);
    // Reads the preset user's key without the popup's own code. RRF_RT_REG_DWORD makes the call
    // fail if the value has another type.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, zq::test::kPresetUserKey, kShownAtFirstValue, RRF_RT_REG_DWORD, nullptr,
                           &stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, 1u);
}

TEST_F(CurrentSettingsDefaultTest, WithoutTheFlagTheFirstOpenIsWithoutThePopup)
{
    ASSERT_TRUE(OpenPresets());
    data->logPrinter.uiFlags = 0;
    CDialogCurrentSettings popup(3490, package.get());
    EXPECT_EQ(popup.IsShownAtFirst(), 0);
}

} // namespace
} // namespace UIProc
