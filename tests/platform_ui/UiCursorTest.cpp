// Cursors: the shared system cursors, a module's cursor resource, the current
// cursor, and class cursors that the default procedure sets over a window's
// client area.
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinCursor.h"
#include "tests/platform_ui/UiTestFixture.h"

namespace {

// Checks cursor handles from loading to destruction and the ways a window picks its cursor. System
// cursors are shared and outlive DestroyCursor, while those loaded here from the module belong to
// the caller and are gone after it. The current cursor and the cursor of a window class are state
// that outlasts a single window. TearDown therefore clears the current one, and a test that
// changes the dialog class puts the arrow back, because other tests expect to find it there.
constexpr WORD kModuleCursor = 1750;
constexpr WORD kModuleIcon = 601;

class UiCursorTest : public zq::test::UiTest {
protected:
    void TearDown() override
    {
        // Done before the base class tears down, so that no cursor set by one test is still
        // current when the next begins.
        SetCursor(nullptr);
        UiTest::TearDown();
    }
    HWND Dialog() { return OpenControls(rec); }
};

TEST_F(UiCursorTest, SystemCursorsAreSharedPerIdAndSurviveDestroy)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(hand, arrow);
    // Destroying a shared cursor reports success but leaves it in place, so the next load gives
    // the same handle.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
}

TEST_F(UiCursorTest, UnknownSystemCursorFailsWithTheReason)
{
    // Clears any earlier error, so that the code checked below must come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadCursorW(nullptr, nullptr), nullptr);
}

TEST_F(UiCursorTest, ModuleCursorLoadsFromItsOwnResourceType)
{
    HCURSOR cursor = LoadCursorW(Module(), MAKEINTRESOURCEW(kModuleCursor));
    ASSERT_NE(cursor, nullptr);
    // A cursor is a picture: it draws and tells its size like an icon.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    // GetIconInfo hands out bitmaps that the caller owns, so both have to be deleted here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Loaded without LR_SHARED, so this is a separate handle with its own size of 8 x 8, and it
    // needs its own DestroyCursor.
    HANDLE image = LoadImageW(Module(), MAKEINTRESOURCEW(kModuleCursor), IMAGE_CURSOR, 8, 8, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image, cursor);
    EXPECT_TRUE(DestroyCursor(static_cast<HCURSOR>(image)));
    EXPECT_TRUE(DestroyCursor(cursor));
    // A second destroy finds nothing.
    EXPECT_FALSE(DestroyCursor(cursor));
    // An icon of the module is not a cursor, nor the other way round.
    EXPECT_EQ(LoadCursorW(Module(), MAKEINTRESOURCEW(kModuleIcon)), nullptr);
    // The id exists, but as a cursor. Resources are looked up by type and id together, so asking
    // for an icon finds nothing.
    EXPECT_EQ(LoadImageW(Module(), MAKEINTRESOURCEW(kModuleCursor), IMAGE_ICON, 0, 0, 0), nullptr);
}

TEST_F(UiCursorTest, SetCursorAnswersThePreviousOne)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    SetCursor(nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SetCursor(cross), arrow);
    EXPECT_EQ(GetCursor(), cross);
}

TEST_F(UiCursorTest, DestroyingTheShownCursorClearsIt)
{
    HCURSOR cursor = LoadCursorW(Module(), MAKEINTRESOURCEW(kModuleCursor));
    ASSERT_NE(cursor, nullptr);
    SetCursor(cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    // The current cursor falls back to none and does not keep a handle that has been destroyed.
    EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(UiCursorTest, DialogClassStartsWithTheArrowAndTakesANewCursorForAllItsWindows)
{
    HWND dialog = Dialog();
    // This recorder is a local that the second dialog reports to, so that dialog is destroyed at
    // the end of the test, before the recorder goes out of scope.
    zq::test::DialogRecorder secondRecorder;
    HWND other = OpenControls(secondRecorder);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(dialog, GCLP_HCURSOR)), arrow);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(SetClassLongPtrW(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cross))),
              arrow);
    // Set through one dialog and read through the other: the cursor belongs to the class they
    // share, not to a window.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(other, GCLP_HCURSOR)), cross);
    // The class lives on after this test, so the arrow is restored for the tests that rely on it.
    SetClassLongPtrW(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(arrow));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(other, GCLP_HCURSOR)), arrow);
    DestroyWindow(other);
}

TEST_F(UiCursorTest, ClassLongRefusesOtherIndexesAndDeadWindows)
{
    HWND dialog = Dialog();
    SetLastError(0);
    // GWLP_USERDATA is an index into a window's data and not into its class, so it is refused with
    // ERROR_INVALID_INDEX.
    EXPECT_EQ(GetClassLongPtrW(dialog, GWLP_USERDATA), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(SetClassLongPtrW(dialog, GWLP_USERDATA, 1), 0u);
    EXPECT_EQ(GetClassLongPtrW(nullptr, GCLP_HCURSOR), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UiCursorTest, RegisteredClassKeepsItsCursor)
{
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZqCursorClass";
    wc.hCursor = hand;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    WNDCLASSEXW read{};
    EXPECT_TRUE(GetClassInfoExW(nullptr, u"ZqCursorClass", &read));
    EXPECT_EQ(read.hCursor, hand);
    HWND window = Track(
        CreateWindowExW(0, u"ZqCursorClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // With no cursor set beforehand, the hand can only come from the message below.
    SetCursor(nullptr);
    // The default procedure sets the class cursor and still answers FALSE, so the answer does not
    // tell whether the cursor changed.
    EXPECT_FALSE(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, 0)));
    EXPECT_EQ(GetCursor(), hand);
    // A class cannot be unregistered while one of its windows exists, so the window goes first.
    DestroyWindow(window);
    UnregisterClassW(u"ZqCursorClass", nullptr);
}

TEST_F(UiCursorTest, SetCursorMessageSetsTheClassCursorOnlyOverTheClientArea)
{
    HWND dialog = Dialog();
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(wait);
    constexpr WORD kCaption = 2;
    // The low word of lParam is the part of the window under the mouse. Outside the client area
    // the class cursor is not applied, so the wait cursor stays.
    SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(kCaption, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), wait);
    SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), arrow);
}

} // namespace
