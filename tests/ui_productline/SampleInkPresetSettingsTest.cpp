// The ink line's preset settings list in the user preset dialog of the
// installed sample ink driver: the universal package's ink sub-manager names
// the current print quality, and a saved user preset names its quality level
// from the line's quality-level table with its resolution in brackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WinUser.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/ListViewItems.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PageFactories.h"
#include "ui/productline/ProductLineFactories.h"
#include "uires/UIResource.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSampleInkPresetSettingsInkLine = 1;
// The sample's user preset dialog and its controls.
constexpr WORD kPresetDialog = 291;
constexpr int kPresetList = 1850, kName = 1852, kSettings = 1855, kSave = 1856;
// Print quality, quality mode and the flag that lets the quality name its
// resolution.
constexpr DWORD kQuality = 3, kQualityMode = 5, kNamesResolution = 201;
// The sample's quality "Photo" (element 9) and the quality mode it recommends.
constexpr DWORD kPhoto = 9, kPhotoMode = 3;

class SampleInkPresetSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        // The sample's dialog with the ink line's settings list (474) in
        // place of the generic one (237).
        InstallChangedTemplate("<CL f=\"111\" CL=\"1855\" T=\"237\"/>", "<CL f=\"111\" CL=\"1855\" T=\"474\"/>");
        if (HasFatalFailure())
            return;

        UIProc::InstallDriverUIFactories();
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, kSampleInkPresetSettingsInkLine)) << driver.Error();
        ASSERT_EQ(package.InitializeForLine(kSampleInkPresetSettingsInkLine, driver.Printer(DriverLine::Ink), 1, 0), 1);
        manager = package.GetUIProcManager();
        data = package.GetDataManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(data, nullptr);
        resources = data->GetUIResource();
        ASSERT_NE(resources, nullptr);
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        UIProc::InkLineFactories() = savedInk;
        UIProc::PageLineFactories() = savedPage;
    }

    void Set(DWORD fid, DWORD eid)
    {
        ASSERT_TRUE(data->SetItemValue(fid, eid, 0, nullptr, 0, 0, 0)) << fid << "=" << eid;
        ASSERT_EQ(data->GetItemValue(fid, 0), eid) << fid;
    }
    // Runs the user preset dialog with the script and cancels it.
    void Run(const std::function<void(HWND)>& script)
    {
        bool ran = false;
        zq::ui::SetDialogScript(kPresetDialog, [&](HWND dialog) {
            ran = true;
            script(dialog);
            if (IsWindow(dialog))
                zq::ui::ClickButton(GetDlgItem(dialog, IDCANCEL));
        });
        manager->RunDialog(nullptr, &package, kPresetDialog);
        EXPECT_TRUE(ran) << "the user preset dialog did not open";
    }
    // The current and the preset column of the row titled `title`, as
    // "current|preset"; empty when there is no such row.
    static std::u16string Cells(HWND list, const std::u16string& title)
    {
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            if (ListViewCellText(list, row, 0) == title)
                return ListViewCellText(list, row, 1) + u"|" + ListViewCellText(list, row, 2);
        }
        return {};
    }
    std::u16string String(UINT id)
    {
        std::u16string text;
        EXPECT_TRUE(resources->LoadString(id, text)) << id;
        return text;
    }
    std::u16string ElementName(DWORD fid, DWORD eid)
    {
        std::u16string text;
        EXPECT_TRUE(resources->GetElementName(fid, eid, text)) << fid << "/" << eid;
        return text;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    UIProc::CProductLineFactories savedInk = UIProc::InkLineFactories();
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
    UIProc::CUIDataPackageUniv package;
    UIProc::CUIProcManagerCommon* manager = nullptr;
    UIProc::IUIDataManager* data = nullptr;
    IUIResource* resources = nullptr;
};

TEST_F(SampleInkPresetSettingsTest, TheQualityRowNamesTheCurrentQualityAndThePresetsLevelWithItsResolution)
{
    // Saved with Photo, whose mode is the sample's third quality level, and
    // with the resolution named; the current settings then go back to Fine.
    Set(kQuality, kPhoto);
    Set(kQualityMode, kPhotoMode);
    Set(kNamesResolution, 1);
    const DWORD fine = 3;
    std::u16string title;
    ASSERT_TRUE(resources->GetFunctionName(kQuality, title));
    const std::u16string photo = ElementName(kQuality, kPhoto);
    // The line's table names the levels by the second list of quality names.
    const std::u16string level = String(10287);
    const std::u16string saved = level + u"(" + photo + u")";

    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kSettings);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Cells(list, title), photo + u"|-") << "the ink sub-manager's quality text; no preset chosen";
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kName), u"Photo prints"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kSave)));
        EXPECT_EQ(Cells(list, title), photo + u"|" + saved) << "the new preset is the dialog's selection";
    });

    Set(kQuality, fine);
    Set(kNamesResolution, 0);
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kSettings);
        HWND presets = GetDlgItem(dialog, kPresetList);
        const std::vector<DWORD> ids = ListViewItemData(presets);
        const auto user = std::find(ids.begin(), ids.end(), 10000u);
        ASSERT_NE(user, ids.end()) << "the saved preset is listed";
        EXPECT_EQ(Cells(list, title), ElementName(kQuality, fine) + u"|-");
        ASSERT_TRUE(zq::ui::ClickListViewItem(presets, static_cast<int>(user - ids.begin())));
        EXPECT_EQ(Cells(list, title), ElementName(kQuality, fine) + u"|" + saved)
            << "the current quality beside the preset's level and resolution";
    });
}

TEST_F(SampleInkPresetSettingsTest, APresetThatDoesNotNameTheResolutionShowsTheLevelAlone)
{
    Set(kQuality, kPhoto);
    Set(kQualityMode, kPhotoMode);
    Set(kNamesResolution, 0);
    std::u16string title;
    ASSERT_TRUE(resources->GetFunctionName(kQuality, title));
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kSettings);
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kName), u"Photo level"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kSave)));
        EXPECT_EQ(Cells(list, title), ElementName(kQuality, kPhoto) + u"|" + String(10287));
    });
}

} // namespace
