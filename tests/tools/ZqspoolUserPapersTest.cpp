// zqspool user-papers on the sample driver's ink printer: the user paper
// sizes a new data manager loads (those every user of the driver shares), and one error line
// for what cannot be listed. zqspool dialog on both sample printers: the
// user paper size dialog as PNG, its owner-drawn list included, and a run
// that ends without --ok stores nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/FifoReleaser.h"
#include "tests/tools/SavedUserPaper.h"
#include "tests/tools/UiDriverInstall.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

// What user-papers says of a printer without user paper sizes.
std::string NoUserPapers(const std::string& printer)
{
    return "no user paper sizes on " + printer +
           ": the driver's user data file, which every user of the driver shares, and the printer's administrator "
           "sizes hold none\n";
}

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

// Saves of the user data alone, and with the administrator data.
constexpr DWORD kUserData = 0, kWithAdministratorData = 1;

using zq::test::Zqspool;

class ZqspoolUserPapersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_.Error();
    }
    // Saves a size to the user data through the ink printer's own data
    // manager, as the dialog's Save does.
    void SaveSize(DWORD eid, const std::u16string& name, LONG width, LONG length, DWORD mode = kUserData,
                  DriverLine line = DriverLine::Ink)
    {
        zq::test::SaveUserPaperSize(driver_, line, eid, name, width, length, mode);
    }
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& reason)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: user-papers: " + reason + "\n");
    }

    // Installs the help module and the style template beside the driver, as
    // the sheets load them.
    void InstallSheetFiles()
    {
        const fs::path folder = DriverInstallation::DriverFolder();
        DriverInstallation::InstallHelpModule();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace

TEST_F(ZqspoolUserPapersTest, ListsTheSavedSizesWithTheirKind)
{
    const ProcessResult none = Zqspool({"user-papers", "Ink Printer"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, NoUserPapers("Ink Printer"));

    SaveSize(10000, u"Half sheet", 1820, 2570);
    {
        // Administrator sizes are kept in the printer data, which only an
        // administrator may write.
        zq::test::ScopedEnv administrator{"ZQ_USER", "root"};
        SaveSize(20000, u"Shared", 2000, 3000, kWithAdministratorData);
    }
    const ProcessResult listed = Zqspool({"user-papers", "Ink Printer"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "10000 \"Half sheet\" 1820 x 2570 user\n20000 \"Shared\" 2000 x 3000 administrator\n");
    EXPECT_EQ(Zqspool({"user-papers", "Ink Printer"}).out, listed.out) << "listing changes nothing";
}

TEST_F(ZqspoolUserPapersTest, BadInputIsOneLine)
{
    ExpectOneLineFailure(Zqspool({"user-papers"}), "usage: zqspool user-papers PRINTER");
    ExpectOneLineFailure(Zqspool({"user-papers", "Ink Printer", "Page Printer"}), "usage: zqspool user-papers PRINTER");
    ExpectOneLineFailure(Zqspool({"user-papers", "--all"}),
                         "--all is not an option: user-papers takes none (see 'zqspool help user-papers')");
    const ProcessResult unknown = Zqspool({"user-papers", "No Such Printer"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_EQ(unknown.err.rfind("zqspool: user-papers: ", 0), 0u) << unknown.err;
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
}

// The driver's user data file, which every printer of the driver and every
// user share.
namespace {
fs::path UserDataFile() { return DriverInstallation::DataFolder() / "ZQUCFB.BIN"; }
} // namespace

TEST_F(ZqspoolUserPapersTest, AUserDataFileThatIsAPipeOrADeviceIsRefusedInWords)
{
    fs::create_directories(UserDataFile().parent_path());
    fs::remove(UserDataFile());
    ASSERT_EQ(::mkfifo(UserDataFile().c_str(), 0600), 0);
    {
        const zq::test::FifoReleaser releaser(UserDataFile());
        for (const char* command : {"user-papers", "presets"}) {
            const ProcessResult r = Zqspool({command, "Ink Printer"});
            EXPECT_EQ(r.exitCode, 1) << command << ": " << r.err;
            EXPECT_EQ(r.err, std::string("zqspool: ") + command + ": the driver's user data file " +
                                 UserDataFile().string() +
                                 " is a pipe (FIFO): its user paper sizes and presets cannot be read or saved (put "
                                 "the file back or remove what stands in its place)\n");
        }
    }
    fs::remove(UserDataFile());
    fs::create_symlink("/dev/zero", UserDataFile());
    const ProcessResult endless = Zqspool({"user-papers", "Ink Printer"});
    EXPECT_EQ(endless.exitCode, 1) << endless.err;
    EXPECT_NE(endless.err.find(UserDataFile().string() + " is a device"), std::string::npos) << endless.err;
    EXPECT_TRUE(fs::is_symlink(UserDataFile())) << "nothing was written in its place";
}

TEST_F(ZqspoolUserPapersTest, UnreadableUserDataIsLeftByTheListingAndKeptAsideBeforeAnythingIsSavedOverIt)
{
    SaveSize(10000, u"Half sheet", 1820, 2570);
    ASSERT_TRUE(fs::is_regular_file(UserDataFile()));
    const std::string whole = zq::test::ReadFileBytes(UserDataFile());
    ASSERT_GT(whole.size(), 128u);
    std::string badHeader = whole;
    badHeader[0] = static_cast<char>(badHeader[0] ^ 0xFF);
    std::string zeroedHalf = whole;
    std::fill(zeroedHalf.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2), zeroedHalf.end(), '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage", std::string(4096, 'Z')},
        {"cut", whole.substr(0, whole.size() / 2)},
        {"bad header", badHeader},
        {"second half zeroed", zeroedHalf},
    };
    const fs::path aside = UserDataFile().string() + ".unreadable";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(aside);
        zq::test::WriteFileBytes(UserDataFile(), c.bytes);
        // The listing changes nothing on disk: the damaged file stays as it is.
        const ProcessResult listed = Zqspool({"user-papers", "Ink Printer"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.out, NoUserPapers("Ink Printer"));
        EXPECT_EQ(listed.err, "zqspool: warning: the driver's user data file " + UserDataFile().string() +
                                  " could not be read (it is damaged); it was left as it is, and none of its user "
                                  "paper sizes or presets are shown\n");
        EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(UserDataFile()), c.bytes));
        EXPECT_FALSE(fs::exists(aside));
        // A save keeps it aside first and starts a new file.
        SaveSize(10001, u"New sheet", 1000, 2000);
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(aside), c.bytes));
        EXPECT_EQ(Zqspool({"user-papers", "Ink Printer"}).out, "10001 \"New sheet\" 1000 x 2000 user\n");
    }
    // A second unreadable file does not replace the first one kept.
    zq::test::WriteFileBytes(UserDataFile(), "second");
    SaveSize(10002, u"Third sheet", 1000, 2000);
    EXPECT_EQ(zq::test::ReadFileBytes(UserDataFile().string() + ".unreadable-2"), "second");
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(aside), cases[3].bytes));
}

namespace {

constexpr int kNameId = 2922, kWidthId = 2923, kWidthSpinId = 2924, kLengthId = 2925;
constexpr int kLengthSpinId = 2926, kSaveId = 2930;
// The list box and the lock box of the dialog's template, in dialog units.
constexpr RECT kListUnits{7, 17, 167, 107};
constexpr RECT kLockUnits{175, 66, 303, 76};

// The dialog's pictures: the sample driver's UI on both printers.
class ZqspoolUserPaperDialogTest : public ZqspoolUserPapersTest {
protected:
    void SetUp() override
    {
        ZqspoolUserPapersTest::SetUp();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Page, DataMgr::kProductLinePage)) << driver_.Error();
        InstallSheetFiles();
    }
    std::string Picture(const std::string& name) const { return (dir_.path() / (name + ".png")).string(); }
    // Runs zqspool dialog 292 on the printer with the actions and loads the
    // picture it wrote.
    zq::PixelBuffer Shot(const std::string& printer, std::vector<std::string> actions, const std::string& name)
    {
        std::vector<std::string> args{"dialog", printer, "292"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.insert(args.end(), {"--screenshot", Picture(name)});
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "result: 2\n") << "cancelled at the end";
        zq::PixelBuffer image;
        EXPECT_TRUE(zq::LoadPng(Picture(name), image)) << name;
        return image;
    }
    // Dialog units to the picture's pixels (base units 6 x 13, below the
    // title bar).
    static RECT Pixels(const RECT& units)
    {
        return RECT{units.left * 6 / 4, units.top * 13 / 8 + zq::ui::kCaptionBarHeight, units.right * 6 / 4,
                    units.bottom * 13 / 8 + zq::ui::kCaptionBarHeight};
    }
    static COLORREF At(const zq::PixelBuffer& image, int x, int y)
    {
        const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return RGB(p[0], p[1], p[2]);
    }
    // Rows of the list's inside that hold a pixel other than the window
    // colour, counted from the top of the list.
    static std::vector<int> PaintedRows(const zq::PixelBuffer& image)
    {
        const RECT list = Pixels(kListUnits);
        std::vector<int> rows;
        const COLORREF background = GetSysColor(COLOR_WINDOW);
        for (int y = list.top + 2; y < list.bottom - 2; ++y) {
            for (int x = list.left + 2; x < list.right - 2; ++x) {
                if (At(image, x, y) != background) {
                    rows.push_back(y - list.top);
                    break;
                }
            }
        }
        return rows;
    }
    // Pixels of the rectangle that differ between the two pictures.
    static int Differing(const zq::PixelBuffer& a, const zq::PixelBuffer& b, const RECT& units)
    {
        const RECT r = Pixels(units);
        int differing = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                differing += At(a, x, y) != At(b, x, y);
        return differing;
    }

    zq::test::ScopedTempDir dir_;
};

} // namespace

TEST_F(ZqspoolUserPaperDialogTest, BothPrintersWriteTheDialogWithItsOwnerDrawnRows)
{
    struct Row {
        DriverLine line;
        std::string printer;
    };
    const Row rows[] = {{DriverLine::Ink, "Ink Printer"}, {DriverLine::Page, "Page Printer"}};
    for (const Row& row : rows) {
        SaveSize(10000, u"Half sheet", 1820, 2570, kUserData, row.line);
        const zq::PixelBuffer image = Shot(row.printer, {}, row.printer);
        ASSERT_FALSE(image.rgba.empty()) << row.printer;
        // 350 x 170 dialog units, and the title bar.
        EXPECT_EQ(image.width, 525) << row.printer;
        EXPECT_EQ(image.height, 276 + zq::ui::kCaptionBarHeight) << row.printer;
        // The custom size (selected) and the saved size are painted by the
        // list's owner; below them the list is empty.
        const std::vector<int> painted = PaintedRows(image);
        ASSERT_FALSE(painted.empty()) << row.printer << ": the rows are not drawn";
        EXPECT_LT(painted.front(), 6) << row.printer << ": the first row starts at the top";
        EXPECT_GT(painted.size(), 15u) << row.printer << ": two rows";
        const RECT list = Pixels(kListUnits);
        EXPECT_LT(painted.back(), (list.bottom - list.top) / 2) << row.printer << ": nothing below the two rows";
    }
}

TEST_F(ZqspoolUserPaperDialogTest, ASelectedSizeShowsItsNameAndItsLockBox)
{
    SaveSize(10000, u"Half sheet", 1820, 2570);
    {
        zq::test::ScopedEnv administrator{"ZQ_USER", "root"};
        SaveSize(20000, u"Shared", 2000, 3000, kWithAdministratorData);
    }
    const zq::PixelBuffer custom = Shot("Ink Printer", {}, "custom");
    const zq::PixelBuffer user = Shot("Ink Printer", {"--select", "2921=1"}, "user");
    const zq::PixelBuffer locked = Shot("Ink Printer", {"--select", "2921=2"}, "locked");
    ASSERT_FALSE(custom.rgba.empty() || user.rgba.empty() || locked.rgba.empty());
    EXPECT_GT(Differing(custom, user, kListUnits), 0) << "the selection moved to the saved size";
    EXPECT_GT(Differing(custom, user, RECT{115, 17, 243, 29}), 0) << "the name box shows the saved size's name";
    EXPECT_EQ(Differing(custom, user, kLockUnits), 0) << "a user's size is not locked";
    EXPECT_GT(Differing(user, locked, kLockUnits), 0) << "the administrator's size checks the lock box";
}

TEST_F(ZqspoolUserPaperDialogTest, ASizeTypedAndSavedInARunWithoutOkIsNotStored)
{
    const auto control = [](int id, const std::string& value) { return std::to_string(id) + "=" + value; };
    // A name, a width and a length typed and committed by the arrows, then
    // Save, which writes the user data at once; the run ends with Cancel.
    const auto typeAndSave = [&] {
        const ProcessResult typed = Zqspool(
            {"dialog", "Ink Printer", "292", "--text", control(kNameId, "Typed size"), "--text",
             control(kWidthId, "150.0"), "--spin", control(kWidthSpinId, "up"), "--spin", control(kWidthSpinId, "down"),
             "--text", control(kLengthId, "200.0"), "--spin", control(kLengthSpinId, "up"), "--spin",
             control(kLengthSpinId, "down"), "--click", std::to_string(kSaveId)});
        EXPECT_EQ(typed.exitCode, 0) << typed.err;
        EXPECT_EQ(typed.out, "result: 2\n");
    };
    typeAndSave();
    EXPECT_EQ(Zqspool({"user-papers", "Ink Printer"}).out, NoUserPapers("Ink Printer"))
        << "no user data before, none after";

    SaveSize(10000, u"Half sheet", 1820, 2570);
    const ProcessResult before = Zqspool({"user-papers", "Ink Printer"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_EQ(before.out, "10000 \"Half sheet\" 1820 x 2570 user\n");
    typeAndSave();
    EXPECT_EQ(Zqspool({"user-papers", "Ink Printer"}).out, before.out) << "the saved sizes as they were";
}

namespace {

using zq::test::BackgroundRun;

// Waits until the user data file holds a saved image; false after a minute.
bool WaitForSavedUserData(const std::string& before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (fs::is_regular_file(UserDataFile(), ec) && zq::test::ReadFileBytes(UserDataFile()) != before)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits until the process holds the folder open (a descriptor on it, as a
// run waiting for its turn over the user data does); false when it ended or
// a minute passed.
bool WaitUntilHeldOpen(pid_t pid, const fs::path& folder)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (!fs::exists(descriptors, ec))
            return false;
        for (const auto& entry : fs::directory_iterator(descriptors, ec)) {
            std::error_code gone;
            if (fs::read_symlink(entry.path(), gone) == folder)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

// A run that saves a size and then waits: ended by a signal, or overlapped
// by a second run, or outlived by another program's save, it takes back its
// own size and nothing else.
TEST_F(ZqspoolUserPaperDialogTest, ARunTakesBackItsOwnSizeAlsoWhenEndedBySignalsOrOverlapped)
{
    const auto saving = [](const std::string& name, const std::string& waitMs) {
        std::vector<std::string> args{"dialog",
                                      "Ink Printer",
                                      "292",
                                      "--text",
                                      std::to_string(kNameId) + "=" + name,
                                      "--text",
                                      std::to_string(kWidthId) + "=150.0",
                                      "--spin",
                                      std::to_string(kWidthSpinId) + "=up",
                                      "--spin",
                                      std::to_string(kWidthSpinId) + "=down",
                                      "--text",
                                      std::to_string(kLengthId) + "=200.0",
                                      "--spin",
                                      std::to_string(kLengthSpinId) + "=up",
                                      "--spin",
                                      std::to_string(kLengthSpinId) + "=down",
                                      "--click",
                                      std::to_string(kSaveId)};
        if (!waitMs.empty()) {
            args.push_back("--wait");
            args.push_back(waitMs);
        }
        return args;
    };
    const auto userPapers = [] { return Zqspool({"user-papers", "Ink Printer"}).out; };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string before = fs::exists(UserDataFile()) ? zq::test::ReadFileBytes(UserDataFile()) : "";
        BackgroundRun run(saving("Stopped size", "30000"), dir_.path() / "stopped.err");
        ASSERT_TRUE(WaitForSavedUserData(before)) << run.ErrorText();
        run.Signal(signal);
        EXPECT_EQ(run.Wait(), 128 + signal) << run.ErrorText();
        EXPECT_NE(run.ErrorText().find("interrupted; what the run stored was put back"), std::string::npos)
            << run.ErrorText();
        EXPECT_EQ(userPapers(), NoUserPapers("Ink Printer"));
    }

    // A second run that starts while the first holds its size waits for the
    // first to take it back, and takes back its own. The first ends only once
    // the second waits for its turn (holds the user data's folder open).
    {
        const std::string before = zq::test::ReadFileBytes(UserDataFile());
        BackgroundRun first(saving("First size", "600000"), dir_.path() / "first.err");
        ASSERT_TRUE(WaitForSavedUserData(before)) << first.ErrorText();
        const std::string firstSaved = zq::test::ReadFileBytes(UserDataFile());
        BackgroundRun second(saving("Second size", ""), dir_.path() / "second.err");
        ASSERT_TRUE(WaitUntilHeldOpen(second.Pid(), UserDataFile().parent_path())) << second.ErrorText();
        EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(UserDataFile()), firstSaved))
            << "the second run waits for its turn";
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(), 128 + SIGTERM) << first.ErrorText();
        EXPECT_EQ(second.Wait(), 0) << second.ErrorText();
        EXPECT_EQ(userPapers(), NoUserPapers("Ink Printer"));
    }

    // What another program saves during a run is not taken back with it: the
    // other program saves while the run is stopped inside its wait.
    {
        const std::string before = zq::test::ReadFileBytes(UserDataFile());
        std::string reason;
        const std::unique_ptr<BackgroundRun> run = zq::test::StoppedInsideItsWait(
            UserDataFile(),
            [&](int waitMs) {
                return std::make_unique<BackgroundRun>(saving("Run size", std::to_string(waitMs)),
                                                       dir_.path() / "outlived.err");
            },
            [&] { return userPapers().find("\"Run size\"") != std::string::npos; }, reason);
        ASSERT_TRUE(run) << reason;
        SaveSize(10000, u"Half sheet", 1820, 2570);
        run->Continue();
        EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        EXPECT_NE(userPapers().find("10000 \"Half sheet\" 1820 x 2570 user\n"), std::string::npos);
        EXPECT_NE(run->ErrorText().find("was saved by another program during the run"), std::string::npos)
            << run->ErrorText();
    }
}

TEST_F(ZqspoolUserPaperDialogTest, TheMainPagesButtonOpensTheDialog)
{
    const ProcessResult r = Zqspool(
        {"properties", "Ink Printer", "--page", "1", "--click", "2920", "--screenshot", Picture("opened")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("result: cancel\n"), std::string::npos) << r.out;
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::LoadPng(Picture("opened"), image));
    // The picture is the opened dialog's: 350 x 170 dialog units.
    EXPECT_EQ(image.width, 525);
    EXPECT_EQ(image.height, 276 + zq::ui::kCaptionBarHeight);
    EXPECT_FALSE(PaintedRows(image).empty()) << "the custom size's row";
}
