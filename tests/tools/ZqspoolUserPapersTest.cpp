// zqspool user-papers on the sample driver's ink printer: the user paper
// sizes a new data manager loads for the current user, and one error line
// for what cannot be listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "platform/SystemRoot.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

constexpr DWORD kPaper = 9;
constexpr SHORT kAttrPaperLength = 40, kAttrPaperWidth = 41;
// Saves of the user data alone, and with the administrator data.
constexpr DWORD kUserData = 0, kWithAdministratorData = 1;

ProcessResult Zqspool(const std::vector<std::string>& args) { return zq::test::RunProgram(ZQSPOOL_PATH, args); }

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
    void SaveSize(DWORD eid, const std::u16string& name, LONG width, LONG length, DWORD mode = kUserData)
    {
        auto manager = DataMgr::MakeDataManager(DataMgr::kProductLineInk);
        ASSERT_EQ(1, manager->Initialize(driver_.Printer(DriverLine::Ink), DataMgr::kCallerOther, nullptr, nullptr, 0,
                                         0, nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
        UICore::CUICore* engine = manager->GetUICore();
        ASSERT_NE(engine, nullptr);
        UICore::CNodeDataAccessor size;
        ASSERT_EQ(engine->AddCustomElement(kPaper, eid, &size), S_OK);
        ASSERT_EQ(engine->SetElementString(size, UICore::NodeKind::Name, name.c_str(), static_cast<DWORD>(name.size()),
                                           nullptr),
                  S_OK);
        ASSERT_EQ(engine->SetAttribute(size, kAttrPaperWidth, width), S_OK);
        ASSERT_EQ(engine->SetAttribute(size, kAttrPaperLength, length), S_OK);
        ASSERT_EQ(engine->SaveUserData(kPaper, mode), S_OK);
    }
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& reason)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: user-papers: " + reason + "\n");
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_TEST_DATA_DIR) / "driver"};
};

} // namespace

TEST_F(ZqspoolUserPapersTest, ListsTheSavedSizesWithTheirKind)
{
    const ProcessResult none = Zqspool({"user-papers", "Ink Printer"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");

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
    ExpectOneLineFailure(Zqspool({"user-papers"}), "usage: user-papers PRINTER");
    ExpectOneLineFailure(Zqspool({"user-papers", "Ink Printer", "Page Printer"}), "usage: user-papers PRINTER");
    ExpectOneLineFailure(Zqspool({"user-papers", "--all"}), "usage: user-papers PRINTER");
    const ProcessResult unknown = Zqspool({"user-papers", "No Such Printer"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_EQ(unknown.err.rfind("zqspool: user-papers: ", 0), 0u) << unknown.err;
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
}
