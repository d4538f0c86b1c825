// The reset button puts every function not excluded back to its default once
// the user confirms, lets suppressed messages show again and clears
// MESDLG_FLAG only where it exists; the about texts show the version, the
// copyright year and the product name.
#include "tests/ui_dialogs/MessageDialogFixture.h"

#include <filesystem>
#include <fstream>

#include "datamgr/LogPrinterCommon.h"
#include "ui/dialogs/ButtonResetDefault.h"

namespace zq::test {
namespace {

constexpr WORD kSettingsDialog = 600;
constexpr int kResetButton = 603;

// Functions 40 to 43 with the reset's attributes: 40 has none (reset), 41
// has the flag bit but an explicit false (reset), 42 an explicit true (kept), 43
// the flag bit alone (kept); 112 the mode whose value 2 keeps it.
std::string ResetModelSections()
{
    auto list = [](int fid, const std::string& attributes, int count) {
        std::string f = "<F f=\"" + std::to_string(fid) + "\" t=\"0\"" + attributes + "><E e=\"0\" D=\"t\"/>";
        for (int e = 1; e < count; ++e)
            f += "<E e=\"" + std::to_string(e) + "\"/>";
        return f + "</F>";
    };
    // Colour on (40 = 1) raises the custom message 200, which has a check box.
    return "<f><F f=\"40\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\" m=\"200\"/></F>" +
           list(41, " RE=\"f\" F=\"0x1\"", 2) + list(42, " RE=\"t\"", 2) + list(43, " F=\"0x1\"", 2) +
           list(112, "", 3) +
           "<F f=\"110\" t=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/></F></f>"
           "<y><F f=\"40\"/><F f=\"41\"/><F f=\"42\"/><F f=\"43\"/><F f=\"112\"/></y>";
}

class ResetDefaultTest : public MessageDialogFixture {
protected:
    void SetUp() override
    {
        MessageDialogFixture::SetUp();
        ASSERT_TRUE(OpenWith(ResetModelSections()));
    }
    void SetAll(DWORD mode)
    {
        for (DWORD fid : {40u, 41u, 42u, 43u})
            ASSERT_TRUE(data->SetItemValue(fid, 1, 0, nullptr, 0, 0, 0));
        ASSERT_TRUE(data->SetItemValue(112, mode, 0, nullptr, 0, 0, 0));
    }
    std::vector<DWORD> Values()
    {
        std::vector<DWORD> values;
        for (DWORD fid : {40u, 41u, 42u, 43u, 112u})
            values.push_back(data->GetItemValue(fid, 0));
        return values;
    }
    // Clicks the reset button with the answer to its confirmation; the
    // values right after the click, before the dialog is cancelled.
    std::vector<DWORD> ClickReset(int answer)
    {
        std::vector<DWORD> after;
        zq::ui::SetDialogScript(kSettingsDialog, [&](HWND dialog) {
            zq::ui::QueueMessageBoxAnswer(answer);
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kResetButton)));
            after = Values();
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kSettingsDialog);
        return after;
    }
};

TEST_F(ResetDefaultTest, TheExplicitExclusionWinsOverTheFlagBit)
{
    SetAll(1);
    EXPECT_EQ(ClickReset(IDOK), (std::vector<DWORD>{0, 0, 1, 1, 0}));
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"Reset every setting to its default?");
}

TEST_F(ResetDefaultTest, FunctionOneHundredTwelveAtTwoKeepsItsValue)
{
    SetAll(2);
    EXPECT_EQ(ClickReset(IDOK), (std::vector<DWORD>{0, 0, 1, 1, 2}));
}

TEST_F(ResetDefaultTest, CancellingTheConfirmationChangesNothing)
{
    SetAll(1);
    SetUserValue(u"200", 1);
    SetUserValue(u"MESDLG_FLAG", 5);
    EXPECT_EQ(ClickReset(IDCANCEL), (std::vector<DWORD>{1, 1, 1, 1, 1}));
    EXPECT_EQ(UserValue(u"200"), 1);
    EXPECT_EQ(UserValue(u"MESDLG_FLAG"), 5);
}

TEST_F(ResetDefaultTest, SuppressedMessagesShowAgainAndOnlyAnExistingMessageFlagIsCleared)
{
    SetUserValue(u"200", 1);
    SetUserValue(u"777", 1);
    ClickReset(IDOK);
    EXPECT_EQ(UserValue(u"200"), -1);
    EXPECT_EQ(UserValue(u"777"), 1) << "not a message of the template";
    EXPECT_EQ(UserValue(u"MESDLG_FLAG"), -1) << "an absent flag stays absent";

    SetUserValue(u"MESDLG_FLAG", 3);
    ClickReset(IDOK);
    EXPECT_EQ(UserValue(u"MESDLG_FLAG"), 0);
}

// A change raises the custom message; ticked and confirmed, it stays away on
// the same change until the reset, confirmed, lets it show again.
TEST_F(ResetDefaultTest, ASwitchedOffMessageStaysAwayUntilTheReset)
{
    int messages = 0;
    zq::ui::SetDialogScript(kCustomMessageDialog, [&](HWND message) {
        ++messages;
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(message, 4093)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(message, 4093)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(message, 4094)));
    });
    zq::ui::SetDialogScript(kSettingsDialog, [&](HWND dialog) {
        HWND colour = GetDlgItem(dialog, 601);
        ASSERT_TRUE(zq::ui::ClickButton(colour));
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(UserValue(u"200"), 1);
        EXPECT_EQ(data->GetItemValue(40, 0), 1u);

        ASSERT_TRUE(zq::ui::ClickButton(colour));
        ASSERT_TRUE(zq::ui::ClickButton(colour));
        EXPECT_EQ(messages, 1) << "the same change again: no window";
        EXPECT_EQ(data->GetItemValue(40, 0), 1u);

        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kResetButton)));
        EXPECT_EQ(data->GetItemValue(40, 0), 0u);
        EXPECT_EQ(UserValue(u"200"), -1);
        EXPECT_EQ(SendMessageW(colour, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the dialog shows the defaults";
        ASSERT_TRUE(zq::ui::ClickButton(colour));
        EXPECT_EQ(messages, 2);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kSettingsDialog);
    EXPECT_EQ(messages, 2);
}

TEST_F(ResetDefaultTest, TheProductLineHearsAConfirmedResetOnly)
{
    auto* line = AddSubManager(9);
    package.reset();
    ASSERT_TRUE(OpenWith(ResetModelSections()));
    ClickReset(IDCANCEL);
    EXPECT_EQ(line->calls["OnSettingsReset"], 0);
    ClickReset(IDOK);
    EXPECT_EQ(line->calls["OnSettingsReset"], 1);
}

// The about page: a model whose logical printer may carry a version string,
// and the driver's version, copyright year and build information.
class AboutTextTest : public MessageDialogFixture {
protected:
    // The fixture's data manager with a logical-printer summary of the model.
    class SummaryData : public TestUIDataManager {
    public:
        DataMgr::ILogPrinterSummary* GetLogPrinter() override { return &summary; }
        DataMgr::CLogPrinterCommon summary;
    };

    static std::map<FileUtil::FilePathId, std::string> AboutFiles()
    {
        auto files = FrameworkFiles();
        files[1008] = "BUILD.INI";
        return files;
    }

    bool OpenModel(const std::string& modelVersion)
    {
        package.reset();
        const std::string items = modelVersion.empty() ? "" : "<i><l><CV sd=\"" + modelVersion + "\"/></l></i>";
        return OpenWith(items + DialogModelSections());
    }
    // The three texts of the about dialog, read while it is open.
    std::vector<std::u16string> AboutTexts()
    {
        auto owned = std::make_unique<SummaryData>();
        owned->engine = engine.get();
        owned->printerInfo = data->printerInfo;
        owned->driverInfo = data->driverInfo;
        owned->uiResource = data->uiResource;
        owned->templates = data->templates;
        owned->paths = &aboutPaths;
        owned->uiInfo = data->uiInfo;
        owned->summary.Bind(engine.get());
        owned->summary.Load();
        auto ownedManager = std::make_unique<UIProc::CUIProcManagerCommon>(1);
        UIProc::CUIProcManagerCommon* aboutManager = ownedManager.get();
        UIProc::IUIDataManager* aboutData = owned.get();
        TestPackage aboutPackage(std::move(owned), std::move(ownedManager));
        EXPECT_EQ(aboutManager->Initialize(aboutData), 1);

        std::vector<std::u16string> texts;
        zq::ui::SetDialogScript(4200, [&](HWND dialog) {
            for (int id : {4201, 4202, 4203})
                texts.push_back(zq::ui::WindowText(GetDlgItem(dialog, id)));
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        aboutManager->RunDialog(nullptr, &aboutPackage, 4200);
        return texts;
    }
    void WriteBuildInfo(const std::string& build)
    {
        std::ofstream(aboutPaths.File("BUILD.INI")) << "[version]\r\nBuild=" << build << "\r\n";
    }

    FolderPaths aboutPaths{dir.path(), AboutFiles()};
};

TEST_F(AboutTextTest, AShortModelVersionIsShownALongOneGivesWayToTheDriverVersion)
{
    aboutPaths.SetIniString(400, u"5.2.0");
    aboutPaths.SetIniString(402, u"2024");
    ASSERT_TRUE(OpenModel("3.1.4 special"));
    std::vector<std::u16string> texts = AboutTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"Version 3.1.4 special");
    // Only the year is supplied: the format's second conversion stays empty.
    EXPECT_EQ(texts[1], u"Copyright (C) 2024 ORVIX ");
    EXPECT_EQ(texts[2], u"ORVIX Universal") << "no region: the template's name stands";

    ASSERT_TRUE(OpenModel(std::string(32, 'v')));
    texts = AboutTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"Version 5.2.0");
}

TEST_F(AboutTextTest, ABuildNumberIsAppendedWithAPoint)
{
    aboutPaths.SetIniString(400, u"5.2.0");
    aboutPaths.SetIniString(402, u"2024");
    WriteBuildInfo("1234");
    ASSERT_TRUE(OpenModel(""));
    const std::vector<std::u16string> texts = AboutTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"Version 5.2.0.1234");
}

TEST_F(AboutTextTest, WithoutTheDriverVersionOrYearTheTemplateTextsStay)
{
    ASSERT_TRUE(OpenModel(""));
    const std::vector<std::u16string> texts = AboutTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"");
    EXPECT_EQ(texts[1], u"");
}

} // namespace
} // namespace zq::test
