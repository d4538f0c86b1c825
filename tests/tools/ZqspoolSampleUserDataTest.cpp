// The driver's user data file (ZQUCFB.BIN) of the sample printers as every
// command meets it: one that cannot be read is set aside with one warning
// line by each command that loads it to work with it, and left as it is (with
// the same one line) by the listings; a listing makes no file where there is
// none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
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
using zq::test::ProcessResult;
using zq::test::Zqspool;

// The user paper size dialog (opened from the main page's button 2920) and
// its controls.
const std::vector<std::string> kSaveASize = {"--text", "2922=Kept size", "--text",  "2923=150.0", "--spin", "2924=up",
                                             "--spin", "2924=down",      "--text",  "2925=200.0", "--spin", "2926=up",
                                             "--spin", "2926=down",      "--click", "2930"};

class ZqspoolSampleUserDataTest : public zq::test::SamplePrintersTest {
protected:
    fs::path UserDataFile() const { return root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver/ZQUCFB.BIN"; }
    fs::path Aside() const { return UserDataFile().string() + ".unreadable"; }
    static std::string UserPapers() { return Zqspool({"user-papers", "Ink"}).out; }

    // A user data file that holds a saved size, as the main page's dialog saves it.
    void SaveASizeForGood()
    {
        std::vector<std::string> args = {"properties", "Ink", "--page", "1", "--click", "2920"};
        args.insert(args.end(), kSaveASize.begin(), kSaveASize.end());
        const ProcessResult saved = Zqspool(args);
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        ASSERT_EQ(UserPapers(), "10000 \"Kept size\" 1500 x 2000 user\n");
    }
};

// A file one bit of which flipped: every command that loads it sets it aside
// and says so in one line, naming where it went; the listings, which change
// nothing, leave it where it is and say that.
TEST_F(ZqspoolSampleUserDataTest, ADamagedFileIsToldOfOnceByEveryCommandThatMeetsIt)
{
    ASSERT_NO_FATAL_FAILURE(SaveASizeForGood());
    std::string damaged = zq::test::ReadFileBytes(UserDataFile());
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x01);
    const fs::path text = dir.path() / "hello.txt";
    zq::test::WriteFileBytes(text, "hello\n");
    const std::string out = (dir.path() / "out").string();
    const std::string start = "zqspool: warning: the driver's user data file " + UserDataFile().string() +
                              " could not be read (it is damaged); ";
    const std::string keptAside = start + "it was kept as " + Aside().string() +
                                  ", and the driver's user paper sizes and presets start again from none\n";
    const std::string leftAlone = start +
                                  "it was left as it is, and none of its user paper sizes or presets are shown\n";
    const struct {
        std::vector<std::string> args;
        bool setsAside;
    } cases[] = {
        {{"print", "Ink", text.string()}, true},
        {{"properties", "Ink"}, true},
        {{"devmode", "document", "Ink", "--out", out}, true},
        {{"caps", "Ink", "DC_PAPERNAMES"}, true},
        {{"settings", "Ink"}, true},
        {{"ticket", "caps", "Ink", "--out", out}, true},
        {{"zqdi2", "Ink"}, true},
        {{"screenshots", "Ink", (dir.path() / "shots").string()}, true},
        {{"presets", "Ink"}, false},
        {{"user-papers", "Ink"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        fs::remove(Aside());
        zq::test::WriteFileBytes(UserDataFile(), damaged);
        const ProcessResult r = Zqspool(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string& line = c.setsAside ? keptAside : leftAlone;
        const auto at = r.err.find(line);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(start, at + 1), std::string::npos) << "told once: " << r.err;
        if (c.setsAside) {
            EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(Aside()), damaged));
            EXPECT_TRUE(zq::test::DifferentBytes(zq::test::ReadFileBytes(UserDataFile()), damaged));
        } else {
            EXPECT_FALSE(fs::exists(Aside()));
            EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(UserDataFile()), damaged));
        }
    }
}

// Where there is no user data file, the listings make none.
TEST_F(ZqspoolSampleUserDataTest, TheListingsMakeNoUserDataFile)
{
    std::error_code ignored;
    fs::remove(UserDataFile(), ignored);
    ASSERT_FALSE(fs::exists(UserDataFile()));
    EXPECT_EQ(UserPapers(), NoUserPapers("Ink"));
    const ProcessResult presets = Zqspool({"presets", "Ink"});
    EXPECT_EQ(presets.exitCode, 0) << presets.err;
    EXPECT_FALSE(fs::exists(UserDataFile()));
}

// A user data file the driver may not open keeps nothing a dialog saves: the
// run says so, and why, before its Save changes nothing.
TEST_F(ZqspoolSampleUserDataTest, AFileTheDriverMayNotOpenIsToldOfBeforeASave)
{
    std::error_code ignored;
    fs::remove(UserDataFile(), ignored);
    PSECURITY_DESCRIPTOR denyAll = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(D;;FA;;;WD)", SDDL_REVISION_1, &denyAll, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), denyAll, FALSE};
    HANDLE made = CreateFileW(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver\\ZQUCFB.BIN", GENERIC_WRITE, 0,
                              &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(denyAll);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    std::vector<std::string> args = {"dialog", "Ink", "292"};
    args.insert(args.end(), kSaveASize.begin(), kSaveASize.end());
    const ProcessResult run = Zqspool(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("zqspool: warning: the driver's user data file " + UserDataFile().string() +
                           " cannot be opened (access denied"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("): user paper sizes and presets saved now are not kept\n"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(UserDataFile()), 0u);
}

} // namespace
