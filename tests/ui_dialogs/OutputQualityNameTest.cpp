// The quality line of the output-settings list over the installed sample ink
// printer: the common dialog names the quality by its element, the ink
// line's dialog (kind 415) by the level name of the line's quality-name
// table; both end in the element id in parentheses without a blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/dialogs/DialogOutputSettings.h"
#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/dialogs/OutputSettings.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/ProductLineFactories.h"
#include "uires/UIResource.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

constexpr WORD kOutputDialog = 298;
constexpr DWORD kQuality = 5;

class OutputQualityNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_.Error();
        DriverInstallation::InstallHelpModule();
        WriteTemplate(false);
        UIProc::InstallFeatureDialogFactories();
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
    }
    void TearDown() override
    {
        package_.reset();
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        UIProc::InkLineFactories() = savedInk_;
        UIProc::PageLineFactories() = savedPage_;
    }
    // The sample's style template; with inkKind the output dialog is of the
    // ink line's kind.
    static void WriteTemplate(bool inkKind)
    {
        std::string xml = ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
        if (inkKind) {
            const std::string common = "<DG DI=\"298\" T=\"298\">";
            const std::size_t at = xml.find(common);
            ASSERT_NE(at, std::string::npos);
            xml.replace(at, common.size(), "<DG DI=\"298\" T=\"415\">");
        }
        WriteFileBytes(DriverInstallation::DriverFolder() / "ZQUSTX.XML", xml);
        // The compiled image of the earlier text goes with it.
        std::vector<fs::path> images;
        for (const auto& entry : fs::recursive_directory_iterator(SystemRoot()))
            if (entry.path().filename() == "ZQUSTB.BIN")
                images.push_back(entry.path());
        for (const fs::path& image : images)
            fs::remove(image);
    }
    void OpenPackage()
    {
        package_ = std::make_unique<UIProc::CUIDataPackageUniv>();
        ASSERT_EQ(package_->InitializeForLine(DataMgr::kProductLineInk, driver_.Printer(DriverLine::Ink), 1,
                                              UIProc::CallerKind::DocumentSheets),
                  1);
    }
    UIProc::SOutputSources Sources(int useTable) const
    {
        return {package_->GetDataManager(), package_->GetUIProcManager(), useTable};
    }
    // The value of the quality line, the one line that ends in the current
    // quality element in parentheses; the whole line when the name is not
    // followed by " : ".
    std::u16string QualityValue(int useTable)
    {
        const std::u16string id =
            u"(" + zq::Utf8ToWide(std::to_string(package_->GetDataManager()->GetItemValue(kQuality, 0))) + u")";
        std::u16string name;
        package_->GetDataManager()->GetUIResource()->GetFunctionName(kQuality, name);
        std::vector<std::u16string> lines;
        EXPECT_EQ(UIProc::BuildOutputLines(Sources(useTable), lines), S_OK);
        std::vector<std::u16string> found;
        for (const std::u16string& line : lines) {
            if (line.ends_with(id))
                found.push_back(line);
        }
        EXPECT_EQ(found.size(), 1u);
        if (found.empty())
            return u"<none>";
        const std::u16string head = name + u" : ";
        return found[0].starts_with(head) ? found[0].substr(head.size()) : found[0];
    }

    ScopedSystemRoot root_;
    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::unique_ptr<UIProc::CUIDataPackageUniv> package_;
    UIProc::CProductLineFactories savedInk_ = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage_ = UIProc::PageLineFactories();
};

TEST_F(OutputQualityNameTest, TheTableFormNamesTheLevelWhereThePlainFormNamesTheElement)
{
    OpenPackage();
    // The sample model names its resolution elements; the ink line's table
    // names the levels 1 to 4 Fast, Normal, High and Highest.
    struct Case {
        DWORD element;
        const char16_t* plain;
        const char16_t* table;
    };
    for (const Case& c : {Case{2, u"600 x 600 dpi(2)", u"Normal(2)"}, Case{4, u"1200 x 1200 dpi(4)", u"Highest(4)"},
                          Case{1, u"300 x 300 dpi(1)", u"Fast(1)"}}) {
        ASSERT_TRUE(package_->GetDataManager()->SetItemValue(kQuality, c.element, 0, nullptr, 0, 0, 0)) << c.element;
        EXPECT_EQ(QualityValue(0), c.plain);
        EXPECT_EQ(QualityValue(1), c.table);
    }
}

TEST_F(OutputQualityNameTest, TheInkLineKindMakesTheDialogOfTheTableForm)
{
    OpenPackage();
    auto common = package_->GetUIProcManager()->CreateDialog(kOutputDialog, package_.get(), nullptr, nullptr);
    auto* plain = dynamic_cast<UIProc::CDialogOutputSettings*>(common.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->UsesQualityNameTable(), 0);

    package_.reset();
    WriteTemplate(true);
    OpenPackage();
    auto ink = package_->GetUIProcManager()->CreateDialog(kOutputDialog, package_.get(), nullptr, nullptr);
    auto* table = dynamic_cast<UIProc::CDialogOutputSettings*>(ink.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->UsesQualityNameTable(), 1);
    EXPECT_EQ(table->Sources().useQualityNameTable, 1);
}

} // namespace
} // namespace zq::test
