// The current-settings popup on the sample ink printer's document sheet, as
// a user meets it: opened with the sheet by the per-user choice, docked
// beside the sheet on the test monitor, following the sheet's drags, never
// dragged away itself, refreshed when a setting changes on the page, shown
// and hidden by its buttons, and untouched by Escape.
#include <gtest/gtest.h>

#include <functional>

#include "ddi/PropertySheetSteps.h"
#include "ddi/ZQUnivDDI.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowHooks.h"
#include "services/ZQRegCtrl.h"
#include "tests/ddi/SheetFixture.h"
#include "ui/framework/PropertySheetsManagerCommon.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogCurrentSettings.h"
#include "ui/pages/PageFactories.h"

namespace {

using namespace zq::test;

// Control ids. The show button and the paper size list are searched for below the sheet; the box
// and the close button are direct children of the popup.
constexpr int kShowButton = 1800;
constexpr int kFirstBox = 1802;
constexpr int kCloseButton = 1803;
constexpr int kPaperSizeCombo = 1006;
// The wParam that, sent with WM_USER, counts as a refresh of the popup.
constexpr WPARAM kRefresh = 2;
constexpr char16_t kUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

// Searches depth first and returns null if nothing matches. GetDlgItem sees direct children only,
// while the controls of a page sit deeper below the sheet, hence the recursion.
HWND FindChild(HWND root, int id)
{
    if (HWND direct = GetDlgItem(root, id))
        return direct;
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindChild(child, id))
            return found;
    return nullptr;
}

RECT WindowRect(HWND hwnd)
{
    // Zeroed first, so a failed call yields an empty rectangle instead of random numbers.
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Global because the subclass procedure is a plain function; a test resets it before counting.
int g_refreshes = 0;
// Passes every message on after counting, so the popup still refreshes as usual.
LRESULT CountRefreshes(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_USER && wParam == kRefresh)
        ++g_refreshes;
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The sheet's own loop: what the sheet's dialog takes, it takes.
void PumpAsTheSheet(HWND sheet)
{
    MSG msg{};
    // Takes the messages of all windows of this thread, the popup's included, and stops when the
    // queue is empty. IsDialogMessageW has to come first, since that is where a dialog turns keys
    // such as Escape into commands.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_NULL && !IsDialogMessageW(sheet, &msg))
            DispatchMessageW(&msg);
}

class CurrentSettingsSheetTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        UIProc::InstallDriverUIFactories();
        // One primary monitor of 1600 by 1000 whose work area ends at 960. The layout is shared
        // state, so TearDown has to put it back.
        zq::ui::SetMonitors({zq::ui::MonitorSpec{RECT{0, 0, 1600, 1000}, RECT{0, 0, 1600, 960}, true}});
    }
    void TearDown() override
    {
        zq::ui::ResetMonitors();
        SheetFixture::TearDown();
    }

    // Returns false when the key or the value is missing, which lets a test tell "no choice yet"
    // from a stored 0.
    static bool StoredChoice(DWORD* value)
    {
        CZQRegCtrl reg;
        return reg.Open(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, false) &&
               reg.QueryDWORD(UIProc::kShownAtFirstValue, value);
    }
    // Call this before opening the sheet, as the stored value decides whether the popup starts out
    // visible.
    static void StoreChoice(DWORD value) { ASSERT_TRUE(UIProc::WriteShownAtFirst(kUserKey, value)); }

    // Opens the ink printer's document sheet; the script gets the sheet and
    // the popup object. The sheet is cancelled after the script.
    void OpenDocumentSheet(const std::function<void(HWND, UIProc::CDialogCurrentSettings*)>& script)
    {
        DOCUMENTPROPERTYHEADER document{};
        document.cbSize = sizeof(document);
        document.hPrinter = Printer(DriverLine::Ink);
        document.pszPrinterName = const_cast<LPWSTR>(DriverInstallation::PrinterName(DriverLine::Ink));
        document.fMode = DM_IN_BUFFER;
        SSheetRun run;
        UIProc::CPropertySheetsManagerCommon* opened = nullptr;
        // Forwards every call to the driver. The sheets manager is fetched only after the INIT
        // call has returned, because that call sets it up.
        run.sheet = [&](PPROPSHEETUI_INFO info, LPARAM lParam) {
            // A new entry object serves each call, so whatever the sheet keeps between calls has
            // to hang on info.
            DDI::CZQUnivDDI entry;
            const LONG answer = entry.DocumentPropertySheets(info, lParam);
            if (info->Reason == PROPSHEETUI_REASON_INIT)
                opened = DDI::SheetsManagerOf(info);
            return answer;
        };
        // If the sheet never opened, the script and all its checks would be skipped without a
        // sound; this flag makes that a failure.
        bool ran = false;
        ShowSheet(run, reinterpret_cast<LPARAM>(&document), [&](HWND sheet) {
            ran = true;
            // Any missing link on the way gives a null popup, which the scripts test before using
            // it.
            UIProc::CUIProcManagerCommon* manager = opened && opened->GetPackage()
                                                        ? opened->GetPackage()->GetUIProcManager()
                                                        : nullptr;
            auto* popup = manager ? dynamic_cast<UIProc::CDialogCurrentSettings*>(manager->GetCurrentSettingsWindow())
                                  : nullptr;
            script(sheet, popup);
            // A failed ASSERT leaves only the script, so the sheet is still cancelled here, unless
            // the script has already closed it.
            if (IsWindow(sheet))
                PressCancel(sheet);
        });
        EXPECT_TRUE(ran) << "the sheet did not open";
    }
};

TEST_F(CurrentSettingsSheetTest, AUserWithoutAChoiceGetsOneAndThePopupOpensOnlyWhenItIsYes)
{
    DWORD before = 0;
    ASSERT_FALSE(StoredChoice(&before));
    bool shown = true;
    OpenDocumentSheet([&](HWND, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(IsWindow(popup->GetHwnd()));
        shown = IsWindowVisible(popup->GetHwnd()) != FALSE;
        EXPECT_EQ(popup->CanOpen(), shown ? 1 : 0);
    });
    // 7 is no valid choice, so a value that was never read fails the check below.
    DWORD created = 7;
    ASSERT_TRUE(StoredChoice(&created));
    // Either default is accepted; what counts is that the popup's visibility agrees with the value
    // that was written.
    EXPECT_TRUE(created == 0 || created == 1);
    EXPECT_EQ(shown, created == 1);
}

TEST_F(CurrentSettingsSheetTest, ThePopupDocksBesideTheSheetAndFollowsItsDrags)
{
    StoreChoice(1);
    OpenDocumentSheet([&](HWND sheet, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        HWND window = popup->GetHwnd();
        ASSERT_TRUE(IsWindowVisible(window));
        SetForegroundWindow(sheet);
        const RECT desktop = WindowRect(GetDesktopWindow());
        // No room on the left: the popup goes to the right.
        ASSERT_TRUE(zq::ui::DragWindowTo(sheet, POINT{desktop.left + 20, 40}));
        RECT s = WindowRect(sheet), p = WindowRect(window);
        const LONG gap = p.left - s.right; // twice the frame margin
        EXPECT_TRUE(gap == 0 || gap == 10) << gap;
        // 0 means docked on the right of the sheet, 1 on the left.
        EXPECT_EQ(popup->SideFlag(), 0);
        EXPECT_EQ(p.top, 40);
        EXPECT_EQ(p.bottom - p.top, s.bottom - s.top);

        // No room on the right: to the left.
        const LONG width = s.right - s.left;
        // Puts the sheet's right edge 20 pixels from the desktop's, too little for the popup.
        ASSERT_TRUE(zq::ui::DragWindowTo(sheet, POINT{desktop.right - width - 20, 120}));
        s = WindowRect(sheet);
        p = WindowRect(window);
        EXPECT_EQ(popup->SideFlag(), 1);
        EXPECT_EQ(p.right, s.left - gap);
        EXPECT_EQ(p.top, 120);

        // Room on both sides: the popup keeps its side.
        ASSERT_TRUE(zq::ui::DragWindowTo(sheet, POINT{(desktop.right - width) / 2, 60}));
        s = WindowRect(sheet);
        p = WindowRect(window);
        // Centred, the sheet would allow either side. Staying on the left keeps the popup from
        // jumping across during a drag.
        EXPECT_EQ(popup->SideFlag(), 1);
        EXPECT_EQ(p.right, s.left - gap);
        EXPECT_EQ(p.top, 60);

        // The popup itself cannot be dragged away.
        ASSERT_TRUE(zq::ui::DragWindowTo(window, POINT{1000, 500}));
        const RECT kept = WindowRect(window);
        EXPECT_EQ(kept.left, p.left);
        EXPECT_EQ(kept.top, p.top);

        // A sheet as wide as the screen leaves no room: left, partly outside.
        ASSERT_TRUE(zq::ui::DragWindowTo(sheet, POINT{desktop.left + 20, 40}));
        ASSERT_EQ(popup->SideFlag(), 0);
        // With the desktop at 0 to 1600 the sheet now spans 10 to 1590, leaving 10 pixels on each
        // side.
        ASSERT_TRUE(SetWindowPos(sheet, nullptr, 10, 0, desktop.right - 20, s.bottom - s.top, SWP_NOZORDER));
        PostMessageW(sheet, WM_MOUSEMOVE, 0, 0);
        // The posted message waits in the queue until it is pumped, so the popup's position is
        // read only afterwards.
        PumpAsTheSheet(sheet);
        p = WindowRect(window);
        EXPECT_EQ(popup->SideFlag(), 1);
        // The popup ends at 10 minus the gap, and being wider than that it starts left of the
        // screen.
        EXPECT_LT(p.left, 0);
        EXPECT_EQ(p.right, 10 - gap);
    });
}

TEST_F(CurrentSettingsSheetTest, OnASecondMonitorThePopupDocksWithinItsWorkArea)
{
    StoreChoice(1);
    const RECT desktop = WindowRect(GetDesktopWindow());
    // Begins where the first monitor ends, so the 20 or more pixels left of its edge belong to the
    // other screen and must not count as room.
    const RECT second{desktop.right, 0, desktop.right + 1280, 1024};
    zq::ui::SetMonitors({zq::ui::MonitorSpec{desktop, desktop, true},
                         zq::ui::MonitorSpec{second, RECT{second.left, 0, second.right, 984}, false}});
    OpenDocumentSheet([&](HWND sheet, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        HWND window = popup->GetHwnd();
        SetForegroundWindow(sheet);
        // Beside the second monitor's left edge there is no room: to the right,
        // though the desktop alone would leave room on the left.
        ASSERT_TRUE(zq::ui::DragWindowTo(sheet, POINT{second.left + 10, 30}));
        const RECT s = WindowRect(sheet), p = WindowRect(window);
        EXPECT_EQ(popup->SideFlag(), 0);
        EXPECT_GE(p.left, s.right);
        EXPECT_EQ(p.top, 30);
    });
}

TEST_F(CurrentSettingsSheetTest, ThePopupRefreshesWhenASettingChangesOnThePage)
{
    StoreChoice(1);
    OpenDocumentSheet([&](HWND sheet, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(SetWindowSubclass(popup->GetHwnd(), CountRefreshes, 1, 0));
        // Reset after the sheet has opened, so refreshes caused by opening it are left out.
        g_refreshes = 0;
        HWND combo = FindChild(sheet, kPaperSizeCombo);
        ASSERT_NE(combo, nullptr);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        ASSERT_GT(count, 1);
        const int now = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        // Picks an entry other than the current one, since choosing the same again would change
        // nothing; this needs the two entries checked above.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, now == 0 ? 1 : 0));
        // A single change may refresh the popup more than once, so no exact number is required.
        EXPECT_GT(g_refreshes, 0);
        RemoveWindowSubclass(popup->GetHwnd(), CountRefreshes, 1);
    });
}

TEST_F(CurrentSettingsSheetTest, TheButtonsShowAndHideThePopupAndTheBoxWritesTheChoiceAtOnce)
{
    StoreChoice(1);
    OpenDocumentSheet([&](HWND sheet, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        HWND window = popup->GetHwnd();
        HWND show = FindChild(sheet, kShowButton);
        ASSERT_NE(show, nullptr);
        // The label names what a click will do, so a visible popup goes with "Hide Settings".
        EXPECT_EQ(zq::ui::WindowText(show), u"Hide Settings");
        ASSERT_TRUE(zq::ui::ClickButton(show));
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(popup->CanOpen(), 0);
        EXPECT_EQ(zq::ui::WindowText(show), u"Show Settings");
        ASSERT_TRUE(zq::ui::ClickButton(show));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(zq::ui::WindowText(show), u"Hide Settings");

        HWND box = GetDlgItem(window, kFirstBox);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
        ASSERT_TRUE(zq::ui::ClickButton(box));
        // Starts at 9, so the expected 0 must really have been read from the registry.
        DWORD stored = 9;
        ASSERT_TRUE(StoredChoice(&stored));
        EXPECT_EQ(stored, 0u) << "written at once";

        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(window, kCloseButton)));
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(zq::ui::WindowText(show), u"Show Settings") << "the page refreshed";
    });
    // Read again after the helper has cancelled the sheet: the choice is stored by the click
    // itself and does not depend on OK.
    DWORD stored = 9;
    ASSERT_TRUE(StoredChoice(&stored));
    EXPECT_EQ(stored, 0u) << "kept though the sheet was cancelled";
}

TEST_F(CurrentSettingsSheetTest, EscapeInThePopupClosesNeitherThePopupNorTheSheet)
{
    StoreChoice(1);
    // Both start false, so the test also fails if the script never reaches its end.
    bool sheetOpen = false, popupShown = false;
    OpenDocumentSheet([&](HWND sheet, UIProc::CDialogCurrentSettings* popup) {
        ASSERT_NE(popup, nullptr);
        HWND window = popup->GetHwnd();
        SetForegroundWindow(window);
        // Escape goes once to a control inside the popup and once to the popup window itself, as
        // focus may be on either.
        PostMessageW(GetDlgItem(window, kFirstBox), WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        PumpAsTheSheet(sheet);
        // Copied out here because the helper cancels the sheet as soon as the script returns.
        sheetOpen = IsWindow(sheet) != FALSE;
        popupShown = IsWindow(window) && IsWindowVisible(window);
    });
    EXPECT_TRUE(sheetOpen);
    EXPECT_TRUE(popupShown);
}

} // namespace
