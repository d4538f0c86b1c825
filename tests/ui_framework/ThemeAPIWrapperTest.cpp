// The visual-styles library is bound at run time: without it every call
// answers 0 or null; with the library in the system folder the calls reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/ui/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_framework/StandinJournal.h"
#include "ui/framework/ThemeAPIWrapper.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// If no call was recorded the file does not exist, the read loop ends at once and the list is
// empty.
std::vector<std::string> ThemeAPIWrapperJournal() { return StandinJournal("uxtheme"); }

class ThemeAPIWrapperTest : public ::testing::Test {
protected:
    // Tests call this before they create the wrapper, so that the library is already in place.
    // Call it once per test: copy_file fails when the target exists.
    void InstallLibrary()
    {
        const fs::path folder = zq::MapWindowsPath(std::u16string_view(zq::kSystemPath));
        fs::create_directories(folder);
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzquxtheme.so", folder / "UxTheme.dll");
    }

    // A new fixture object is built for each test, so each starts with a newly made root and has
    // to install the library itself.
    ScopedSystemRoot root;
};

} // namespace

TEST_F(ThemeAPIWrapperTest, WithoutTheLibraryEveryCallAnswersNothing)
{
    UIProc::CThemeAPIWrapper theme;
    EXPECT_FALSE(theme.IsLoaded());
    EXPECT_EQ(theme.IsThemeActive(), 0);
    EXPECT_EQ(theme.OpenThemeData(nullptr), nullptr);
    // The handle is not null, so the 0 cannot be put down to a null argument.
    EXPECT_EQ(theme.CloseThemeData(reinterpret_cast<UIProc::HTHEME>(1)), 0);
    EXPECT_EQ(theme.EnableThemeDialogTexture(nullptr, 6), 0);
    EXPECT_EQ(theme.IsThemeBackgroundPartiallyTransparent(nullptr, 1, 1), 0);
    EXPECT_EQ(theme.DrawThemeParentBackground(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(theme.DrawThemeBackground(nullptr, nullptr, 1, 1, nullptr, nullptr), 0);
    // S_OK is 0 as well, so the zeros above do not prove that nothing was called. The empty
    // journal does.
    EXPECT_TRUE(ThemeAPIWrapperJournal().empty());
}

TEST_F(ThemeAPIWrapperTest, CallsReachTheLibraryOfTheSystemFolder)
{
    InstallLibrary();
    UIProc::CThemeAPIWrapper theme;
    ASSERT_TRUE(theme.IsLoaded());
    EXPECT_EQ(theme.IsThemeActive(), 1);
    // A real window is needed because the library records its class name, which appears as
    // "OpenThemeData Button" in the expected list.
    HWND button = CreateWindowExW(0, u"Button", u"OK", WS_POPUP, 0, 0, 50, 14, nullptr, nullptr, nullptr, nullptr);
    UIProc::HTHEME handle = theme.OpenThemeData(button);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(theme.IsThemeBackgroundPartiallyTransparent(handle, 1, 3), TRUE);
    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(theme.DrawThemeBackground(handle, nullptr, 1, 3, &r, nullptr), S_OK);
    EXPECT_EQ(theme.EnableThemeDialogTexture(button, 6), S_OK);
    EXPECT_EQ(theme.DrawThemeParentBackground(button, nullptr, &r), S_OK);
    EXPECT_EQ(theme.CloseThemeData(handle), S_OK);
    DestroyWindow(button);
    const std::vector<std::string> expected = {
        "IsThemeActive",           "OpenThemeData Button",       "IsThemeBackgroundPartiallyTransparent 1 3",
        "DrawThemeBackground 1 3", "EnableThemeDialogTexture 6", "DrawThemeParentBackground",
        "CloseThemeData",
    };
    // The comparison covers order as well as content. IsLoaded leaves no entry, so the list starts
    // with IsThemeActive.
    EXPECT_EQ(ThemeAPIWrapperJournal(), expected);
}

TEST_F(ThemeAPIWrapperTest, AnInactiveThemeAnswersZero)
{
    InstallLibrary();
    // The folder must exist first, since ofstream creates a file but not its directories. The
    // presence of the empty file is what makes the library report an inactive theme.
    fs::create_directories(zq::SystemRoot() / "uxtheme");
    std::ofstream(zq::SystemRoot() / "uxtheme" / "inactive") << "";
    UIProc::CThemeAPIWrapper theme;
    EXPECT_EQ(theme.IsThemeActive(), 0);
    EXPECT_EQ(theme.IsThemeActive(), 0);
    // A missing library would also answer 0. Two journal entries prove that both calls got
    // through.
    EXPECT_EQ(ThemeAPIWrapperJournal().size(), 2u) << "each call forwarded, the export looked up once";
}
