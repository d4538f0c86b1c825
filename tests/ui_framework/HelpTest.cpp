// The help objects: the custom form hands topics to the outside help module
// as request records, the base form shows them in HTML Help window types of
// its own; both may ask first through a one-item context menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ole.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/ui/HtmlHelp.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_framework/StandinJournal.h"
#include "ui/framework/CustomHtmlHelp.h"

using namespace zq::test;
namespace HelpRequest = UIProc::HelpRequest;
namespace fs = std::filesystem;

namespace {

constexpr char16_t kResourceFile[] = u"C:\\Driver\\ZQHELPRES.DAT";
constexpr char16_t kHelpFile[] = u"C:\\Driver\\ZQHELP.CHM";

std::vector<std::string> HelpJournal() { return StandinJournal("helpmodule"); }

// Gives each test its own system root, empty menu and HTML Help records, and an existing resource
// file. The root is a member, so it is in place before SetUp maps a path and outlasts TearDown.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::ui::ClearMenus();
        zq::ui::ClearHtmlHelp();
        const fs::path resource = zq::MapWindowsPath(std::u16string_view(kResourceFile));
        fs::create_directories(resource.parent_path());
        // The file has to exist before InitializeHelpDll runs; with it removed, initialisation
        // returns 0. Its content is plain filler.
        std::ofstream(resource) << "help resources";
    }
    void TearDown() override
    {
        zq::ui::ClearMenus();
        zq::ui::ClearHtmlHelp();
    }
    // Makes a help object with its module loaded and its session opened, in that order. Pass
    // expected = 0 where initialisation has to fail; the object is returned then too, so that a
    // test can call it in that state. helpType comes back in each request record.
    std::unique_ptr<UIProc::CCustomHtmlHelp> CustomHelp(int expected = 1, DWORD helpType = 1)
    {
        auto help = std::make_unique<UIProc::CCustomHtmlHelp>();
        help->SetMenuText(u"What's This?");
        const std::string module = (fs::path(ZQ_BUILD_LIB_DIR) / "libzqhelpm.so").string();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(help->HelpModule().Load(zq::Utf8ToWide(module).c_str(), false));
        EXPECT_EQ(help->InitializeHelpDll(kResourceFile, helpType), expected);
        return help;
    }

    ScopedSystemRoot root;
};

} // namespace

TEST_F(HelpTest, RequestRecordOfAMainWindowTopic)
{
    auto help = CustomHelp();
    help->ShowHelp(nullptr, HelpRequest::MainWindow, 0x0208);
    // The record is journaled as 64 hex digits, 32 bytes, with the low byte first. 20000000 is
    // 0x20, the record's own size; 08020000 is topic 0x0208; 01000000 is help type 1; 0000 is the
    // mode of a main window request; 18 zero bytes fill the rest.
    const std::vector<std::string> expected = {
        "init C:\\Driver\\ZQHELPRES.DAT",
        "show 1 20000000"
        "08020000"
        "01000000"
        "0000" +
            std::string(36, '0'),
    };
    EXPECT_EQ(HelpJournal(), expected);
    EXPECT_TRUE(zq::ui::ShownMenus().empty());
}

TEST_F(HelpTest, OtherRequestTypesUseModeOne)
{
    auto help = CustomHelp(1, 7);
    help->ShowHelp(nullptr, HelpRequest::Topic, 0x31);
    // Has to be queued before the AfterMenu request, which reads the choice while it runs; 1 is
    // the id of the menu's only item.
    zq::ui::QueueMenuChoice(1);
    help->ShowHelp(nullptr, HelpRequest::AfterMenu, 0x32);
    help->ShowHelp(nullptr, 5, 0x33); // the module decides what another type means
    const std::vector<std::string> journal = HelpJournal();
    // Fatal, since the lines below index up to 3: one initialisation and three requests.
    ASSERT_EQ(journal.size(), 4u);
    // Against the main window record, the help type is now 7 and the two mode bytes are 0100
    // instead of 0000.
    EXPECT_EQ(journal[1], "show 1 20000000"
                          "31000000"
                          "07000000"
                          "0100" +
                              std::string(36, '0'));
    EXPECT_EQ(journal[2], "show 1 20000000"
                          "32000000"
                          "07000000"
                          "0100" +
                              std::string(36, '0'));
    // The first 23 characters are "show 1 " (7) and two fields of 8 digits, size and topic; the
    // help type and the mode of this request are left unchecked.
    EXPECT_EQ(journal[3].substr(0, 23), "show 1 2000000033000000");
}

TEST_F(HelpTest, DismissedMenuCallsNoExport)
{
    auto help = CustomHelp();
    // The menu opens at the cursor, so the position checked below comes from here.
    SetCursorPos(120, 80);
    zq::ui::QueueMenuChoice(0);
    help->ShowHelp(nullptr, HelpRequest::AfterMenu, 0x0208);
    help->ShowHelp(nullptr, HelpRequest::AfterMenu, 0x0208); // nothing queued: dismissed too
    EXPECT_EQ(HelpJournal().size(), 1u) << "only the initialisation";
    const auto& menus = zq::ui::ShownMenus();
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(menus[0].items.size(), 1u);
    EXPECT_EQ(menus[0].items[0].id, 1u);
    EXPECT_EQ(menus[0].items[0].text, u"What's This?");
    EXPECT_EQ(menus[0].position.x, 120);
    EXPECT_EQ(menus[0].position.y, 80);
    EXPECT_EQ(menus[0].owner, GetDesktopWindow()) << "no owner given";
}

// CloseHelp sends one close and keeps the session; the destructor sends a close of its own and
// then the release, which is why two closes are expected.
TEST_F(HelpTest, SessionIsClosedAndReleasedWithTheObject)
{
    auto help = CustomHelp();
    help->CloseHelp();
    help.reset();
    const std::vector<std::string> expected = {"init C:\\Driver\\ZQHELPRES.DAT", "close", "close", "release"};
    EXPECT_EQ(HelpJournal(), expected);
}

TEST_F(HelpTest, RefusedInitialisationFreesTheModuleAndReleasesNothing)
{
    fs::create_directories(zq::SystemRoot() / "helpmodule");
    std::ofstream(zq::SystemRoot() / "helpmodule" / "refuse") << "";
    auto help = CustomHelp(0);
    EXPECT_FALSE(help->HelpModule().IsLoaded());
    help->ShowHelp(nullptr, HelpRequest::MainWindow, 0x0208);
    help->CloseHelp();
    help.reset();
    // The refused call itself is journaled. Showing, closing and destroying afterwards add
    // nothing, because the module has already been freed.
    EXPECT_EQ(HelpJournal(), std::vector<std::string>{"init C:\\Driver\\ZQHELPRES.DAT"});
}

TEST_F(HelpTest, MissingResourceFileOrModuleFails)
{
    fs::remove(zq::MapWindowsPath(std::u16string_view(kResourceFile)));
    auto help = CustomHelp(0);
    EXPECT_FALSE(help->HelpModule().IsLoaded());
    // An object whose module was never loaded reports failure, and a later ShowHelp on it does
    // nothing harmful.
    UIProc::CCustomHtmlHelp unloaded;
    EXPECT_EQ(unloaded.InitializeHelpDll(kResourceFile, 1), 0);
    unloaded.ShowHelp(nullptr, HelpRequest::MainWindow, 1);
}

TEST_F(HelpTest, TheObjectInitialisesOleWhileItLives)
{
    // OLE is initialised per thread, so a fresh thread starts without it and the count of 1 comes
    // from this object alone. The object is destroyed on the same thread, before the join.
    std::thread([] {
        auto help = std::make_unique<UIProc::CHelp>();
        EXPECT_EQ(zq::OleInitializeCount(), 1);
        help.reset();
        EXPECT_EQ(zq::OleInitializeCount(), 0);
    }).join();
}

namespace {

// The help file's own window type "main", whose strings the base form copies.
zq::ui::HelpWindowType MainType()
{
    zq::ui::HelpWindowType main;
    main.name = u"main";
    // The accented letter shows whether the caption survives conversion to wide characters.
    main.caption = u"ORVIX Help \u00e9";
    main.toc = u"toc.hhc";
    main.index = u"index.hhk";
    main.file = u"ZQHELP.CHM";
    main.home = u"home.htm";
    main.toolBarFlags = 0x3046;
    main.notExpanded = TRUE;
    main.navType = 2;
    return main;
}

// The base form needs no module, only a help file name and a menu text. The help object is
// destroyed before the system root of the parent fixture.
class BaseHelpTest : public HelpTest {
protected:
    void SetUp() override
    {
        HelpTest::SetUp();
        help.SetHelpFile(kHelpFile);
        help.SetMenuText(u"Help");
    }
    // Returns a copy, so a test has to call it again after a further ShowHelp to see the new
    // entries.
    std::vector<zq::ui::HtmlHelpCall> Calls() const { return zq::ui::HtmlHelpCalls(); }
    UIProc::CHelp help;
};

} // namespace

TEST_F(BaseHelpTest, MainWindowTypeFromTheFilesOwn)
{
    zq::ui::SetHelpFileWindowType(kHelpFile, MainType(), true);
    help.ShowHelp(nullptr, HelpRequest::MainWindow, 0x0208);
    const auto calls = Calls();
    // One request makes three calls: read the file's window type, register a changed copy under
    // the object's own name, then display the topic in it.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].command, static_cast<UINT>(HH_GET_WIN_TYPE));
    EXPECT_EQ(calls[0].file, u"C:\\Driver\\ZQHELP.CHM>main");
    EXPECT_EQ(calls[0].caller, GetDesktopWindow());
    ASSERT_EQ(calls[1].command, static_cast<UINT>(HH_SET_WIN_TYPE));
    const zq::ui::HelpWindowType& type = calls[1].type;
    EXPECT_EQ(type.name, u"ZQHelpType1");
    EXPECT_EQ(type.caption, u"ORVIX Help \u00e9") << "narrow strings of the file converted";
    EXPECT_EQ(type.toc, u"toc.hhc");
    EXPECT_EQ(type.home, u"home.htm");
    EXPECT_TRUE(type.unicode);
    EXPECT_EQ(type.structSize, 280);
    EXPECT_EQ(type.showState, 9);
    EXPECT_EQ(type.properties, 13600u);
    EXPECT_EQ(type.validMembers, 3922u);
    EXPECT_EQ(type.toolBarFlags, 0x3046u);
    EXPECT_EQ(type.navType, 2);
    EXPECT_EQ(type.exStyles, 0u);
    // The window is 640 by 540 and sits at the right of a screen 1920 wide: left 1279, right 1919,
    // top 10, bottom 550.
    const RECT expected{1920 - 640 - 1, 10, 1919, 550};
    EXPECT_EQ(type.position.left, expected.left);
    EXPECT_EQ(type.position.top, expected.top);
    EXPECT_EQ(type.position.right, expected.right);
    EXPECT_EQ(type.position.bottom, expected.bottom);
    // Each position holds its own index, except 5 to 10, which hold 255.
    const std::array<BYTE, 20> tabs = {0, 1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    EXPECT_EQ(type.tabOrder, tabs);
    // The topic number becomes the page name as four hex digits, so 0x0208 gives 0X0208.htm,
    // followed by the window type to show it in.
    EXPECT_EQ(calls[2].file, u"C:\\Driver\\ZQHELP.CHM::/html/0X0208.htm>ZQHelpType1");
    EXPECT_EQ(help.MainTopicWindow(), calls[2].answer);
    EXPECT_TRUE(IsWindow(help.MainTopicWindow()));
}

TEST_F(BaseHelpTest, OtherWindowBesideTheCursorIsMovedWhileItExists)
{
    zq::ui::HelpWindowType main = MainType();
    zq::ui::SetHelpFileWindowType(kHelpFile, main, false);
    SetCursorPos(1800, 1000);
    help.ShowHelp(nullptr, HelpRequest::Topic, 0x31);
    auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    const zq::ui::HelpWindowType& type = calls[1].type;
    EXPECT_EQ(type.name, u"ZQHelpType2");
    EXPECT_EQ(type.exStyles, 128u);
    EXPECT_EQ(type.validMembers, 3416u);
    EXPECT_EQ(type.properties, 0u);
    // The window is 480 by 270. Placed right of and below the cursor it would reach 2280 and 1270,
    // so it is flipped on both axes to start at 1320 and 730.
    EXPECT_EQ(type.position.left, 1800 - 480) << "to the cursor's left near the right edge";
    EXPECT_EQ(type.position.top, 1000 - 270) << "above it near the bottom";
    EXPECT_EQ(type.position.right, 1800);
    EXPECT_EQ(calls[2].file, u"C:\\Driver\\ZQHELP.CHM::/html/0X0031.htm>ZQHelpType2");
    HWND window = help.OtherTopicWindow();
    ASSERT_TRUE(IsWindow(window));

    // Here the window fits, so its top left corner goes to the cursor and it ends at 580 and 320.
    SetCursorPos(100, 50);
    help.ShowHelp(nullptr, HelpRequest::Topic, 0x32);
    calls = Calls();
    ASSERT_EQ(calls.size(), 4u) << "no new window type while the window exists";
    EXPECT_EQ(calls[3].command, static_cast<UINT>(HH_DISPLAY_TOPIC));
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 100 + 480);
    EXPECT_EQ(r.bottom, 50 + 270);
}

TEST_F(BaseHelpTest, MenuUnknownTypesAndFilesWithoutWindowTypes)
{
    help.ShowHelp(nullptr, HelpRequest::AfterMenu, 0x10);
    // The base form ignores a request type it does not know, where the custom form passes it on to
    // its module.
    help.ShowHelp(nullptr, 7, 0x10);
    EXPECT_TRUE(Calls().empty());
    zq::ui::QueueMenuChoice(1);
    help.ShowHelp(nullptr, HelpRequest::AfterMenu, 0x10);
    const auto calls = Calls();
    // The failed lookup does not stop the request: the topic is still displayed, with the window
    // type named in the address.
    ASSERT_EQ(calls.size(), 2u) << "no window type of the file's own: none set";
    EXPECT_EQ(calls[0].command, static_cast<UINT>(HH_GET_WIN_TYPE));
    EXPECT_EQ(calls[1].file, u"C:\\Driver\\ZQHELP.CHM::/html/0X0010.htm>ZQHelpType2");
}

TEST_F(BaseHelpTest, CloseHelpClosesBothWindows)
{
    help.ShowHelp(nullptr, HelpRequest::MainWindow, 1);
    help.ShowHelp(nullptr, HelpRequest::Topic, 2);
    // The handles are kept here because the object forgets its main window once CloseHelp has run.
    HWND main = help.MainTopicWindow();
    HWND other = help.OtherTopicWindow();
    ASSERT_TRUE(IsWindow(main));
    ASSERT_TRUE(IsWindow(other));
    help.CloseHelp();
    EXPECT_EQ(help.MainTopicWindow(), nullptr);
    // Drains the message queue before checking the windows, so that closing requests still waiting
    // there take effect.
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&msg);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(other));
}
