// The utility buttons: what the update programs are started with, which
// support target opens, the extended-settings chords, and the calls into the
// cloud-print connector and the device-operation core module.
#include "tests/ui_dialogs/UtilityFixture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideFormat.h"
#include "standins/StandinFiles.h"
#include "ui/dialogs/UtilityButtons.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
namespace cloud = zq::standin::cloudprint;

std::string Library(const char* name) { return BuiltModule(name).string(); }

// A file that does not exist reads as an empty string, so comparing with "" checks that a test
// module recorded no call.
std::string StandinFile(const char* folder, const char* name)
{
    const fs::path file = zq::SystemRoot() / folder / name;
    return fs::exists(file) ? ReadFileBytes(file) : std::string();
}

// Eight lower-case hex digits with leading zeros: a window handle 0x1a2b becomes "00001a2b". The
// cast keeps the low 32 bits of a wider handle.
std::u16string WindowDigits(HWND window)
{
    return zq::FormatWide(u"%08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
}

// ---- Quoting and support targets ----

TEST(UtilityArguments, NamesAreQuotedByTheArgumentRulesAndAQuoteIsRefused)
{
    // The two paths end in a backslash, which would escape a closing quote placed right after it.
    // The empty value must still arrive as an argument of its own.
    const struct {
        std::u16string value;
        bool accepted;
    } cases[] = {
        {u"Office", true},
        {u"Office Printer (Floor 2)", true},
        {u"\\\\server\\share\\", true},
        {u"C:\\Program Files\\", true},
        {u"", true},
        {u"Office\" /X \"", false},
        {u"\"", false},
    };
    for (const auto& c : cases) {
        std::u16string line = u"prog /P ";
        ASSERT_EQ(UIProc::AppendQuotedArgument(line, c.value), c.accepted) << zq::WideToUtf8(c.value);
        if (!c.accepted) {
            // A refused value must leave the line exactly as it was, without a half-written
            // argument.
            EXPECT_EQ(line, u"prog /P ") << "nothing appended";
            continue;
        }
        // The line is split again instead of being compared as text, so the test asks that the
        // value survives the round trip and leaves the exact quoting open.
        EXPECT_EQ(zq::SplitCommandLine(line), (std::vector<std::u16string>{u"prog", u"/P", c.value}))
            << zq::WideToUtf8(line);
    }
}

TEST(UtilityArguments, SupportTargetsAreWebAddressesOrDocumentsButNoPrograms)
{
    ScopedSystemRoot root;
    const fs::path folder = zq::MapWindowsPath(std::u16string_view(u"C:\\Support"));
    // A folder with a program's ending; creating it also creates the parent folder that the files
    // below are written into.
    fs::create_directories(folder / "docs.exe");
    // These files exist, so a refusal of setup.exe or run.BAT comes from the kind of file and not
    // from its absence. For missing.pdf it is the other way round: an accepted ending, but no
    // file.
    for (const char* name : {"guide.pdf", "key.txt", "setup.exe", "run.BAT", "start.lnk", "noextension"})
        WriteFileBytes(folder / name, "x");
    const struct {
        const char16_t* target;
        bool openable;
    } cases[] = {
        {u"https://support.orvix.example/", true},
        {u"HTTP://support.orvix.example/", true},
        {u"https://", false},
        {u"ftp://support.orvix.example/", false},
        {u"file:///C:/Support/setup.exe", false},
        {u"C:\\Support\\guide.pdf", true},
        {u"C:\\Support\\key.txt", true},
        {u"C:\\Support\\setup.exe", false},
        {u"C:\\Support\\run.BAT", false},
        {u"C:\\Support\\start.lnk", false},
        {u"C:\\Support\\noextension", false},
        {u"C:\\Support\\docs.exe", false}, // a folder
        {u"C:\\Support\\missing.pdf", false},
        {u"calc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIProc::IsOpenableSupportTarget(c.target), c.openable) << zq::WideToUtf8(c.target);
}

class UtilityButtonsTest : public UtilityFixture {
protected:
    // Everything starts as hidden, so a run whose script is never called reads as four hidden
    // buttons.
    struct States {
        bool download = false;
        bool navigator = false;
        bool buildInfo = false;
        bool support = false;
    };
    // The buttons are read inside the script, while the dialog's window exists, and handed out as
    // plain flags. Each call runs the dialog anew, so settings changed between two calls are seen
    // by the second.
    States Visible()
    {
        States states;
        RunUtility([&](HWND dialog) {
            states.download = IsWindowVisible(GetDlgItem(dialog, kDownloadButton));
            states.navigator = IsWindowVisible(GetDlgItem(dialog, kNavigatorButton));
            states.buildInfo = IsWindowVisible(GetDlgItem(dialog, kBuildInfoButton));
            states.support = IsWindowVisible(GetDlgItem(dialog, kSupportButton));
        });
        return states;
    }
    // Clicks the button; the dialog window the click came from.
    HWND Click(int button)
    {
        // Callers use the handle after the run only as a number, to compare it with the window
        // digits a program or module was given.
        HWND shown = nullptr;
        RunUtility([&](HWND dialog) {
            shown = dialog;
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, button)));
        });
        return shown;
    }
    // Returned by value: a list already taken does not grow when a later click starts something
    // else.
    static std::vector<LaunchRecord> Launches() { return zq::LaunchJournal(); }
    // Creates the key if needed and stores the text as REG_SZ. An ASSERT that fails here ends this
    // helper, not the test that called it.
    static void SetSupportValue(const std::u16string& key, const char16_t* name, const std::u16string& value)
    {
        HKEY handle = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
        // The size is in bytes and includes the terminating zero: "GOORVIX" has 7 characters and
        // is stored as 16 bytes.
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(handle);
    }
};

// ---- Print queue ----

TEST_F(UtilityButtonsTest, ThePrintQueueOpensThroughTheShell)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    Click(kQueueButton);
    const std::vector<LaunchRecord> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].via, u"SHInvokePrinterCommandW");
    EXPECT_EQ(launches[0].program, u"Office");
    EXPECT_EQ(launches[0].argv, (std::vector<std::u16string>{u"0"})) << "the queue window";
}

TEST_F(UtilityButtonsTest, AnUnknownPrinterOpensNoQueue)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // Replaced after OpenUtility, so only the printer's name changes and the rest of the set-up
    // stays. The literal outlives the dialog run, and the cast is needed because the field is a
    // writable pointer; nothing may write through it.
    data->printerInfo.pPrinterName = const_cast<LPWSTR>(u"Nowhere");
    Click(kQueueButton);
    EXPECT_TRUE(Launches().empty());
}

// ---- Update programs ----

TEST_F(UtilityButtonsTest, TheNavigatorGetsRunManualThePrinterAndTheRootWindow)
{
    // Id 1002 alone names the navigator, and without id 1008 its button is the one shown instead
    // of the build information button.
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{1002, "tools/navigator.exe"}}));
    const States states = Visible();
    EXPECT_FALSE(states.download);
    EXPECT_TRUE(states.navigator) << "the second id stands for the navigator";
    EXPECT_FALSE(states.buildInfo) << "no build information: not the software update's";

    // The handle has to come from this run: Visible() above ran a dialog of its own, whose window
    // is not the one passed with /W.
    HWND dialog = Click(kNavigatorButton);
    const std::vector<LaunchRecord> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].via, u"ShellExecuteExW");
    EXPECT_EQ(launches[0].program, zq::Utf8ToWide((dir.path() / "tools/navigator.exe").string()));
    // The first argument is compared with itself, which leaves its spelling open, while the
    // switches, their order and their values are fixed.
    EXPECT_EQ(launches[0].argv, (std::vector<std::u16string>{launches[0].argv[0], u"/RUN", u"/MANUAL", u"/P", u"Office",
                                                             u"/W", WindowDigits(dialog)}));
}

TEST_F(UtilityButtonsTest, TheCommandLineKeepsTheSwitchesBlankSeparatedAndTheValuesQuoted)
{
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{1002, "tools/navigator.exe"}}));
    // The name holds a blank, so it needs quotes, and ends in a backslash, which stands right
    // before the closing quote.
    data->printerInfo.pPrinterName = const_cast<LPWSTR>(u"Office Printer \\");
    Click(kNavigatorButton);
    const std::vector<LaunchRecord> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    // Seven arguments are the program, /RUN, /MANUAL, /P, the name, /W and the window digits, so
    // the name is at index 4. If the backslash escaped the closing quote, /W and the digits would
    // run into the name and the count would be lower.
    ASSERT_EQ(launches[0].argv.size(), 7u);
    EXPECT_EQ(launches[0].argv[4], u"Office Printer \\") << "a trailing backslash does not eat the closing quote";
}

TEST_F(UtilityButtonsTest, APrinterNameWithAQuoteStartsNothing)
{
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{1002, "tools/navigator.exe"}}));
    // Put between plain quotes, this name would end early and turn /SILENT into a switch. The name
    // is refused as a whole, so the program is not started at all.
    data->printerInfo.pPrinterName = const_cast<LPWSTR>(u"Office\" /SILENT \"x");
    Click(kNavigatorButton);
    EXPECT_TRUE(Launches().empty());
}

TEST_F(UtilityButtonsTest, TheDownloadProgramGetsTheDriverAndItsIniFile)
{
    // The download program is offered when both 1000 and 1001 are named; id 0 supplies the ini
    // file that is passed on after /D.
    ASSERT_TRUE(OpenUtility(UtilitySections(),
                            {{1000, "tools/download.exe"}, {1001, "tools/download.dll"}, {0, "driver/ZQDRV.INI"}}));
    const States states = Visible();
    EXPECT_TRUE(states.download);
    EXPECT_FALSE(states.navigator);
    HWND dialog = Click(kDownloadButton);
    const std::vector<LaunchRecord> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    // After /P this program gets the driver's name, where the navigator gets the printer's.
    EXPECT_EQ(launches[0].argv,
              (std::vector<std::u16string>{launches[0].argv[0], u"/P", u"ORVIX Universal Driver", u"/D",
                                           zq::Utf8ToWide((dir.path() / "driver/ZQDRV.INI").string()), u"/W",
                                           WindowDigits(dialog)}));
}

// The file ids a package names, and which of the three buttons must then be visible.
struct ProgramCase {
    std::map<FileUtil::FilePathId, std::string> files;
    bool download, navigator, buildInfo;
};

class UpdateProgramChoiceTest : public UtilityButtonsTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(UpdateProgramChoiceTest, WhichButtonStandsForWhichProgram)
{
    // The paths go in through the same file map as in the tests above, so a case differs from the
    // next only in which ids are present.
    ASSERT_TRUE(OpenUtility(UtilitySections(), GetParam().files));
    const States states = Visible();
    EXPECT_EQ(states.download, GetParam().download);
    EXPECT_EQ(states.navigator, GetParam().navigator);
    EXPECT_EQ(states.buildInfo, GetParam().buildInfo);
}

// With 1002 present the download button stays hidden even when 1000 and 1001 are there too. Adding
// 1008 to 1002 swaps the navigator button for the build information button, so no case shows two
// buttons at once.
INSTANTIATE_TEST_SUITE_P(Paths, UpdateProgramChoiceTest,
                         testing::Values(ProgramCase{{}, false, false, false},
                                         // the download program needs its library
                                         ProgramCase{{{1000, "d.exe"}}, false, false, false},
                                         ProgramCase{{{1000, "d.exe"}, {1001, "d.dll"}}, true, false, false},
                                         ProgramCase{{{1002, "n.exe"}}, false, true, false},
                                         ProgramCase{{{1002, "n.exe"}, {1008, "build.ini"}}, false, false, true},
                                         ProgramCase{
                                             {{1002, "n.exe"}, {1000, "d.exe"}, {1001, "d.dll"}}, false, true, false}));

// ---- Technical support ----

constexpr char16_t kSupportKey[] = u"SOFTWARE\\ORVIX\\ORVIX Universal Driver TS_URL";
// The tests complete this key with "\\E", whereas the support address key above is completed with
// a language in four hex digits, such as 0409 for US English or 0411 for Japanese.
constexpr char16_t kKeyFileKey[] = u"SOFTWARE\\ORVIX\\ORVIX Universal Driver QUINTAM";

TEST_F(UtilityButtonsTest, WithoutEitherRegistryValueTheSupportButtonIsHidden)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // The key of the language exists but holds a value of another name, so it is the value and not
    // the key that decides whether the button shows.
    SetSupportValue(std::u16string(kSupportKey) + u"\\0409", u"OtherValue", u"https://x.example/");
    EXPECT_FALSE(Visible().support);
}

TEST_F(UtilityButtonsTest, TheSupportAddressOfTheLanguageKeyOpens)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    SetSupportValue(std::u16string(kSupportKey) + u"\\0409", u"TSupportURL", u"https://support.orvix.example/zq");
    EXPECT_TRUE(Visible().support);
    Click(kSupportButton);
    const std::vector<LaunchRecord> launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, u"https://support.orvix.example/zq");
    EXPECT_EQ(launches[0].error, 0u);
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
}

TEST_F(UtilityButtonsTest, InRegionJTheUserMayStayAwayFromTheSupportSite)
{
    // Region J goes with the language key 0411 here, and opening the site is preceded by a
    // question.
    ASSERT_TRUE(OpenUtility(UtilitySections(), {}, u'J'));
    SetSupportValue(std::u16string(kSupportKey) + u"\\0411", u"TSupportURL", u"https://support.orvix.example/jp");
    zq::ui::QueueMessageBoxAnswer(IDNO);
    Click(kSupportButton);
    EXPECT_TRUE(Launches().empty());
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"You are leaving for the support site.");

    // The journal was still empty after the refusal, so the single launch found below belongs to
    // this second click.
    zq::ui::QueueMessageBoxAnswer(IDYES);
    Click(kSupportButton);
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_EQ(Launches()[0].program, u"https://support.orvix.example/jp");
}

TEST_F(UtilityButtonsTest, ThePortalWordOpensThePortalAddress)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // The portal's address has to be in place before the click that asks for it.
    zq::standin::AppendLine("portal", "url", "https://portal.orvix.example/support");
    // This value is neither a web address nor a path, but a word that is exchanged for the
    // portal's address before anything is opened.
    SetSupportValue(std::u16string(kSupportKey) + u"\\0409", u"TSupportURL", u"GOORVIX");
    Click(kSupportButton);
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_EQ(Launches()[0].program, u"https://portal.orvix.example/support");
}

TEST_F(UtilityButtonsTest, AKeyOfTheSameWordsStandsInForTheDriversOwn)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // The driver is "ORVIX Universal Driver". This key lacks "Universal", but each word it does
    // have occurs in the driver's name, and no key of the driver's own exists to be preferred.
    SetSupportValue(u"SOFTWARE\\ORVIX\\ORVIX Driver TS_URL\\0409", u"TSupportURL", u"https://words.example/");
    EXPECT_TRUE(Visible().support);
    Click(kSupportButton);
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_EQ(Launches()[0].program, u"https://words.example/");
}

TEST_F(UtilityButtonsTest, AKeyHoldingAllTheDriversWordsStandsInToo)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // The reverse of the test above: the key has the driver's three words and one more, "Plus".
    SetSupportValue(u"SOFTWARE\\ORVIX\\ORVIX Universal Driver Plus TS_URL\\0409", u"TSupportURL",
                    u"https://plus.example/");
    Click(kSupportButton);
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_EQ(Launches()[0].program, u"https://plus.example/");
}

TEST_F(UtilityButtonsTest, AKeyOfOtherWordsDoesNotStandIn)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // "Office Suite" shares no word with the driver's name, so its address is not taken and the
    // button stays hidden.
    SetSupportValue(u"SOFTWARE\\ORVIX\\Office Suite TS_URL\\0409", u"TSupportURL", u"https://other.example/");
    EXPECT_FALSE(Visible().support);
}

TEST_F(UtilityButtonsTest, AProgramNamedAsSupportTargetIsNotStarted)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    const fs::path tool = zq::MapWindowsPath(std::u16string_view(u"C:\\Tools\\helper.exe"));
    fs::create_directories(tool.parent_path());
    // The file must exist; otherwise the refusal could be put down to a missing target instead of
    // to its being a program.
    WriteFileBytes(tool, "#!/bin/sh\n");
    SetSupportValue(std::u16string(kKeyFileKey) + u"\\E", u"KeyFile", u"C:\\Tools\\helper.exe");
    // The button shows because the value is there. The target itself is judged at the click, which
    // is why the user gets a message and not a hidden button.
    EXPECT_TRUE(Visible().support);
    Click(kSupportButton);
    EXPECT_TRUE(Launches().empty());
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"The support site could not be opened (3).");
}

// ---- Extended settings ----

class ExtendedChordTest : public UtilityButtonsTest {
protected:
    // The chord dialog the click opened, 0 for none.
    WORD ClickWith(WORD digit)
    {
        WORD opened = 0;
        // Both chord dialogs get a script before the click, so a chord that opens the wrong one is
        // reported by its id instead of passing as none.
        for (WORD chord : {kFirstChordDialog, kSecondChordDialog}) {
            // The script runs after the loop has ended, so the loop's variable is captured by
            // value; the result outlives the run and can be captured by reference. Escape closes
            // the chord dialog, which lets the click return.
            zq::ui::SetDialogScript(chord, [&opened, chord](HWND dialog) {
                opened = chord;
                zq::ui::PressKey(dialog, VK_ESCAPE);
            });
        }
        RunUtility([&](HWND dialog) {
            // The keys have to be down before the click, since the button looks at them while it
            // is handled.
            zq::ui::SetKeyDown(VK_CONTROL, true);
            zq::ui::SetKeyDown(digit, true);
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kExtendedButton)));
            // Released inside the script, so that held keys do not reach whatever runs next. The
            // EXPECT above does not leave the script when it fails, so this line is still reached.
            zq::ui::ReleaseAllKeys();
        });
        return opened;
    }
};

// The entries put into the utility sections, the digit held with Ctrl, and the dialog that must
// open, 0 meaning none.
struct ChordCase {
    const char* items;
    WORD digit;
    WORD opened;
};

class ExtendedChordCaseTest : public ExtendedChordTest, public testing::WithParamInterface<ChordCase> {};

TEST_P(ExtendedChordCaseTest, ADigitChordOpensItsDialogOnlyWhileItsEntryIsThree)
{
    ASSERT_TRUE(OpenUtility(UtilitySections(GetParam().items)));
    EXPECT_EQ(ClickWith(GetParam().digit), GetParam().opened);
}

// Digit 1 goes with entry 510 and digit 2 with entry 512; the wrong digit for an entry opens
// nothing. The same entry 510 opens the first dialog as it stands, but nothing once it carries
// E="f".
INSTANTIATE_TEST_SUITE_P(Entries, ExtendedChordCaseTest,
                         testing::Values(ChordCase{"", '1', 0}, ChordCase{"<J i=\"510\" E=\"f\"/>", '1', 0},
                                         ChordCase{"<J i=\"510\"/>", '1', kFirstChordDialog},
                                         ChordCase{"<J i=\"510\"/>", '2', 0},
                                         ChordCase{"<J i=\"512\"/>", '2', kSecondChordDialog},
                                         ChordCase{"<J i=\"512\"/>", '1', 0}));

// ---- Cloud-print connector and device-operation core ----

TEST_F(UtilityButtonsTest, TheRemotePrintLogAsksTheConnectorForThePrinter)
{
    // A language other than the 0409 used elsewhere, so that the 0407 in the recorded call must
    // come from these sections and cannot be a fixed value.
    ASSERT_TRUE(OpenUtility(UtilitySections("", 0x0407), {{47, Library("zqcloudprint")}}));
    HWND dialog = Click(kRemoteLogButton);
    EXPECT_EQ(StandinFile(cloud::kFolder, cloud::kCalls),
              "WMTServerQueue Office " + zq::WideToUtf8(WindowDigits(dialog)) + " 0407\n");
}

TEST_F(UtilityButtonsTest, AConnectorWithoutTheQueueExportIsNotCalled)
{
    // This connector library can be found but lacks the queue export, so the click must end
    // quietly without any recorded call.
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{47, Library("zqcloudprintnoqueue")}}));
    Click(kRemoteLogButton);
    EXPECT_EQ(StandinFile(cloud::kFolder, cloud::kCalls), "");
}

TEST_F(UtilityButtonsTest, AFailedSignInLeavesTheDeviceOperationModuleAlone)
{
    // Both modules are in place, so an untouched core module can only be due to the failed
    // sign-in.
    ASSERT_TRUE(
        OpenUtility(UtilitySections("", 0x0409), {{47, Library("zqcloudprint")}, {35, Library("zqextmodule")}}));
    // Makes the connector answer the sign-in with 5. The answer has to be written before the click
    // that reads it.
    zq::standin::AppendLine(cloud::kFolder, cloud::kResults, "WMTAuthenticate 5");
    HWND dialog = Click(kDestinationButton);
    // The call is recorded although it failed: window, language, a 2, the printer and the driver.
    EXPECT_EQ(StandinFile(cloud::kFolder, cloud::kCalls),
              "WMTAuthenticate " + zq::WideToUtf8(WindowDigits(dialog)) + " 0409 2 Office ORVIX Universal Driver\n");
    EXPECT_EQ(StandinFile("extmodule", "calls"), "");
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
}

TEST_F(UtilityButtonsTest, ASignedInDestinationAsksTheCoreModuleWhetherTheModelChanged)
{
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{47, Library("zqcloudprint")}, {35, Library("zqextmodule")}}));
    Click(kDestinationButton);
    // No answers are prepared, so the sign-in succeeds and the model counts as unchanged. The
    // release must follow the check in this case too, or the module would stay initialised.
    EXPECT_EQ(StandinFile("extmodule", "calls"), "init Office 18\ncheck\nrelease\n");
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty()) << "the same model: nothing to tell";
}

// Another model behind the destination: the printer's information and then
// its configuration file are taken over, and the user hears which way it went.
TEST_F(UtilityButtonsTest, AChangedModelTakesTheNewInformationOver)
{
    struct Case {
        const char* updateInfo;
        const char* updateCfgx;
        const char16_t* message; // none: nothing shown
    };
    // An information answer of 0 lets the configuration step decide: 1 reports the change, 0 shows
    // nothing. An information answer of 5 reports a failure even though the configuration answer
    // is 1.
    const Case cases[] = {
        {"0", "1", u"The destination printer changed."},
        {"5", "1", u"The destination printer could not be changed."},
        {"0", "0", nullptr},
    };
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{47, Library("zqcloudprint")}, {35, Library("zqextmodule")}}));
    // AppendLine adds to what is there, so the old file is removed first and holds just the answer
    // of the current case. Removing a file that does not exist yet is no error.
    const auto answer = [](const char* file, const char* value) {
        std::filesystem::remove(zq::standin::DataFile(zq::standin::extmodule::kFolder, file));
        zq::standin::AppendLine(zq::standin::extmodule::kFolder, file, value);
    };
    // Set once before the loop: the model counts as changed in each case, and only the two update
    // answers vary.
    answer(zq::standin::extmodule::kModelChanged, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.updateInfo) + "/" + c.updateCfgx);
        answer(zq::standin::extmodule::kUpdateInfo, c.updateInfo);
        answer(zq::standin::extmodule::kUpdateCfgx, c.updateCfgx);
        // The boxes of the case before are dropped, so that a count of one means one message from
        // this click.
        zq::ui::ClearMessageBoxes();
        Click(kDestinationButton);
        const auto& shown = zq::ui::ShownMessageBoxes();
        if (c.message == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.message);
        }
    }
}

TEST_F(UtilityButtonsTest, TheRetryButtonIsDisabledWithoutTheCoreModule)
{
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    // Starts as the opposite of what is expected, so the test also fails if the script never runs.
    bool enabled = true;
    RunUtility([&](HWND dialog) { enabled = IsWindowEnabled(GetDlgItem(dialog, kRetryButton)); });
    EXPECT_FALSE(enabled);
}

TEST_F(UtilityButtonsTest, TheRetryButtonIsDisabledWithoutTheCoreModuleFile)
{
    // Here the id is named but its file does not exist: a path in the set-up is not enough to
    // enable the button.
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{35, "missing/core.dll"}}));
    bool enabled = true;
    RunUtility([&](HWND dialog) { enabled = IsWindowEnabled(GetDlgItem(dialog, kRetryButton)); });
    EXPECT_FALSE(enabled);
}

TEST_F(UtilityButtonsTest, TheRetryButtonIsEnabledWithTheCoreModuleFile)
{
    ASSERT_TRUE(OpenUtility(UtilitySections(), {{35, Library("zqextmodule")}}));
    // Starts as false, so that the button must really have been seen enabled.
    bool enabled = false;
    RunUtility([&](HWND dialog) { enabled = IsWindowEnabled(GetDlgItem(dialog, kRetryButton)); });
    EXPECT_TRUE(enabled);
}

} // namespace
} // namespace zq::test
