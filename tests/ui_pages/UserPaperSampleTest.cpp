// The user paper size dialog of the installed sample ink printer, driven
// through its window as a user would drive it from the main page: a size
// typed, saved and chosen in millimetres and in inches, then carried by the
// printer's settings engine and its DEVMODE, and listed again by the next
// sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerUniv.h"
#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/UiDriver.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PageFactories.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace {

namespace fs = std::filesystem;
using namespace UIProc::UserPaper;
using zq::test::DriverInstallation;
using zq::test::DriverLine;

// The borderless dialog 8460 is driven with the same list, name and save ids as this one, so these
// must hold in both dialogs.
constexpr DWORD kUserPaperSampleDialog = 292;
constexpr int kUserPaperSampleList = 2921, kUserPaperSampleName = 2922, kUserPaperSampleWidth = 2923,
              kUserPaperSampleWidthSpin = 2924, kUserPaperSampleLength = 2925, kUserPaperSampleLengthSpin = 2926;
constexpr int kUserPaperSampleSave = 2930;
constexpr DWORD kInch = 1;

// One size as the user types it and as it is stored. The texts are compared with the fields
// character by character after saving, so they must be in the dialog's own format: "182.0" for
// 1820, not "182".
struct STyped {
    const char16_t* name;
    const char16_t* width;
    const char16_t* length;
    // What the engine stores, in tenths of a millimetre.
    LONG storedWidth;
    LONG storedLength;
};

// Each test installs the driver into its own system root, opens a sheet package and scripts the
// dialog through Run. The result is then read from the package's engine, from the DEVMODE its
// converter writes, and from a second package opened over the same installation. That second
// package shares no objects with the first, so a size it knows has to have been stored.
class UserPaperSampleTest : public ::testing::Test {
protected:
    // The driver must be ready before modules and the product line are added to it. A failed
    // assertion ends the set-up and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_.Error();
        const fs::path folder = DriverInstallation::DriverFolder();
        DriverInstallation::InstallHelpModule();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
        // Scripts and recorded message boxes belong to the process, not to the fixture. Without
        // clearing them, a box from an earlier test would fail the check that no box was shown.
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
    }
    // The package of the ink printer's document sheet, its engine loaded
    // with the printer's default DEVMODE as the sheet loads its input.
    std::unique_ptr<UIProc::CUIDataPackageUniv> OpenSheetPackage()
    {
        // The factories go in before the package is made. Failures in here are reported but do not
        // stop the caller, so the tests check the package and its engine before they use them.
        UIProc::InstallDriverUIFactories();
        auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
        EXPECT_EQ(package->InitializeForLine(DataMgr::kProductLineInk, driver_.Printer(DriverLine::Ink), 1,
                                             UIProc::CallerKind::DocumentSheets),
                  1);
        ConvDev::IConvDev* converter = Converter(*package);
        // The converter is used at once below, so without one the package goes back unloaded and
        // the failure is recorded here.
        if (!converter) {
            ADD_FAILURE() << "the sheet's data manager has no DEVMODE converter";
            return package;
        }
        // The converter gives the size because a driver's DEVMODE can be longer than the public
        // DEVMODEW, with private data behind it. The cast below therefore points into a buffer
        // large enough for both.
        std::vector<BYTE> record(converter->GetDEVMODESize());
        auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
        const auto size = static_cast<DWORD>(record.size());
        EXPECT_EQ(converter->GetDefaultDEVMODE(devmode, size, 0), 1);
        EXPECT_EQ(converter->SetDEVMODEtoUICore(devmode, size, nullptr, ConvDev::kListOnly, 0), 1);
        return package;
    }
    // Answers null when the package has no universal data manager, so callers must test the
    // result.
    static ConvDev::IConvDev* Converter(UIProc::CUIDataPackageUniv& package)
    {
        DataMgr::CDataManagerUniv* manager = package.GetDataManagerUniv();
        return manager ? manager->GetConvDev() : nullptr;
    }
    static UICore::CUICore* Engine(UIProc::CUIDataPackageUniv& package)
    {
        return package.GetDataManager() ? package.GetDataManager()->GetUICore() : nullptr;
    }
    // Registers the script under the dialog's id and then runs the dialog, in that order, since
    // the script has to be in place when the window opens. The wrapper holds the script by
    // reference, which works because the dialog runs inside this same call. The scripts end with
    // OK or Escape, and the dialog's result is what comes back.
    static int Run(UIProc::CUIDataPackageUniv& package, const std::function<void(HWND)>& script,
                   DWORD dialogId = kUserPaperSampleDialog)
    {
        zq::ui::SetDialogScript(static_cast<WORD>(dialogId), [&](HWND dialog) { script(dialog); });
        return package.GetUIProcManager()->RunDialog(nullptr, &package, static_cast<WORD>(dialogId));
    }
    // Types the name and the size as a user does: each number is committed
    // by a click on its arrows, up and back down.
    static void TypeSize(HWND dialog, const STyped& size)
    {
        // The up and down clicks cancel out, so the committed number is the typed one.
        // SaveAndChoose relies on this when it compares the width field with the typed text.
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperSampleName), size.name));
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperSampleWidth), size.width));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperSampleWidthSpin), true));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperSampleWidthSpin), false));
        EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperSampleLength), size.length));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperSampleLengthSpin), true));
        EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, kUserPaperSampleLengthSpin), false));
    }
    // Types, saves and chooses the size; the dialog's result.
    int SaveAndChoose(UIProc::CUIDataPackageUniv& package, const STyped& size)
    {
        // The fields are read once after typing and again after saving, because saving must not
        // reformat or round what was typed. Save only makes the size; the OK click afterwards
        // makes it the current paper size and gives the result the caller checks for IDOK.
        return Run(package, [&](HWND dialog) {
            TypeSize(dialog, size);
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleWidth)), size.width)
                << "shown in the display unit";
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperSampleSave)));
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleWidth)), size.width) << "as saved";
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleLength)), size.length);
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
        });
    }
    // Follows the size through three stages: the engine's current element and attributes, the
    // DEVMODE written from them, and a new package loaded from that DEVMODE. It holds only for the
    // first size saved in an installation, since it expects the first user id.
    void ExpectChosen(UIProc::CUIDataPackageUniv& package, const STyped& size)
    {
        UICore::CUICore* engine = Engine(package);
        ASSERT_NE(engine, nullptr);
        DWORD current = 0;
        ASSERT_EQ(engine->GetCurrentElementId(kPaperFid, &current, 0), S_OK);
        EXPECT_EQ(current, kFirstUserEid) << "the saved size is the paper size";
        // The size lives in both the paper size and the output paper size function under one id,
        // and the two must agree on its dimensions.
        for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
            const auto element = UICore::CNodeDataAccessor::Element(fid, kFirstUserEid);
            LONG width = 0, length = 0;
            EXPECT_EQ(engine->GetAttribute(element, Attr::PaperWidth, &width), S_OK) << fid;
            EXPECT_EQ(engine->GetAttribute(element, Attr::PaperLength, &length), S_OK) << fid;
            EXPECT_EQ(width, size.storedWidth) << fid;
            EXPECT_EQ(length, size.storedLength) << fid;
        }
        // The DEVMODE names the saved size and its dimensions.
        ConvDev::IConvDev* converter = Converter(package);
        ASSERT_NE(converter, nullptr);
        std::vector<BYTE> record(converter->GetDEVMODESize());
        // The public DEVMODEW fields are read below, so the record must be at least that long.
        ASSERT_GE(record.size(), sizeof(DEVMODEW));
        auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
        ASSERT_EQ(converter->GetDEVMODE(devmode, static_cast<DWORD>(record.size())), 1);
        // The field is a signed short, which holds the user ids from 10000 up without loss. Width
        // and length in a DEVMODE are in tenths of a millimetre like the engine's attributes, so
        // they compare without conversion.
        EXPECT_EQ(devmode->dmPaperSize, static_cast<short>(kFirstUserEid));
        EXPECT_EQ(devmode->dmPaperWidth, size.storedWidth);
        EXPECT_EQ(devmode->dmPaperLength, size.storedLength);
        // The next sheet that opens over this DEVMODE has the size chosen.
        std::unique_ptr<UIProc::CUIDataPackageUniv> next = OpenSheetPackage();
        ASSERT_TRUE(next && Engine(*next) && Converter(*next));
        // The new package was opened with the default DEVMODE. Loading this record over it must
        // select the saved id, which works only if the new engine has the size in its list.
        ASSERT_EQ(Converter(*next)->SetDEVMODEtoUICore(devmode, static_cast<DWORD>(record.size()), nullptr,
                                                       ConvDev::kListOnly, 0),
                  1);
        ASSERT_EQ(Engine(*next)->GetCurrentElementId(kPaperFid, &current, 0), S_OK);
        EXPECT_EQ(current, kFirstUserEid) << "the DEVMODE carries the saved size";
    }
    // The next sheet's dialog lists the size under its name.
    void ExpectListedAgain(const STyped& size)
    {
        // Reads the size back in millimetres, the unit a new sheet starts in. A size typed in
        // inches would not match its own text here, so the inch test does its own reading.
        std::unique_ptr<UIProc::CUIDataPackageUniv> next = OpenSheetPackage();
        ASSERT_TRUE(next && Engine(*next));
        Run(*next, [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, kUserPaperSampleList);
            ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2) << "the custom size and the saved one";
            EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), static_cast<LRESULT>(kFirstUserEid));
            // Selecting the entry fills the name and size fields, which are then compared with
            // what was typed.
            ASSERT_TRUE(zq::ui::SelectListItem(list, 1));
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleName)), size.name);
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleWidth)), size.width);
            // Escape leaves the dialog without choosing anything, since this run only looks.
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
    }

    // Members are built in this order and destroyed in reverse, so the driver is installed with
    // the root and the locale already in place and is gone before they are restored. Keep the
    // driver last.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(UserPaperSampleTest, ASizeTypedInMillimetresIsSavedAndChosen)
{
    // 182.0 mm is 1820 tenths and 257.0 mm is 2570.
    const STyped size{u"Half sheet", u"182.0", u"257.0", 1820, 2570};
    std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenSheetPackage();
    ASSERT_TRUE(package && Engine(*package));
    EXPECT_EQ(SaveAndChoose(*package, size), IDOK);
    // The name and the size must be accepted without a question or a warning.
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
    ExpectChosen(*package, size);
    ExpectListedAgain(size);
}

TEST_F(UserPaperSampleTest, ASizeTypedInInchesIsStoredInTenthsOfAMillimetre)
{
    // 8.00 inches are 203.2 mm, stored as 2032, and 11.00 inches are 279.4 mm, stored as 2794.
    // Both convert exactly, so no rounding is involved.
    const STyped size{u"Eight inch", u"8.00", u"11.00", 2032, 2794};
    std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenSheetPackage();
    ASSERT_TRUE(package && Engine(*package));
    // The unit is switched before the dialog opens, so the typed texts are read as inches and
    // shown as such.
    ASSERT_EQ(Engine(*package)->SetCurrentElement(kInchUnitFid, kInch, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(SaveAndChoose(*package, size), IDOK);
    ExpectChosen(*package, size);
    // The next sheet starts in millimetres again (the unit was not stored):
    // the size shows as 203.2 mm.
    std::unique_ptr<UIProc::CUIDataPackageUniv> next = OpenSheetPackage();
    ASSERT_TRUE(next && Engine(*next));
    Run(*next, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kUserPaperSampleList), 1));
        EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleWidth)), u"203.2");
        EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleLength)), u"279.4");
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
}

// The ink line's borderless user sizes, in the user paper size dialog (its
// Borderless radio) and in the borderless user paper size dialog (its
// Borderless box): the size saved borderless can be chosen at once (OK is
// usable), is the paper size, and is offered borderless again under its
// whole name by the next sheet's dialog.
TEST_F(UserPaperSampleTest, ABorderlessSizeIsSavedChosenAndOfferedBorderlessAgain)
{
    // The control that makes a size borderless is a radio button in one dialog and a check box in
    // the other. Clicking and reading the check state work alike for both, so one script serves
    // the two rows.
    const struct {
        DWORD dialog;
        int borderless;
        const char16_t* name;
    } dialogs[] = {{kUserPaperSampleDialog, 2936, u"Custom size (Borderless)"},
                   {8460, 8465, u"Letter borderless, photo"}};
    // Both rows run in one installation, so the second finds the size saved by the first. That is
    // why the checks below ask for at least the first user id and at least two entries, not for
    // exact values.
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenSheetPackage();
        ASSERT_TRUE(package && Engine(*package));
        const std::u16string name = d.name;
        const int result = Run(
            *package,
            [&](HWND dialog) {
                // The borderless choice is made before the name is read, so the comparison below
                // sees the name that the dialog shows for a borderless size. It is typed only when
                // it differs.
                ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, d.borderless)));
                if (zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleName)) != d.name) {
                    ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kUserPaperSampleName), d.name));
                }
                ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserPaperSampleSave)));
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "the saved size can be chosen";
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
                // If OK did not close the window, the script closes it with IDCANCEL. The test
                // then fails on the result below and does not wait for a dialog that stays open.
                if (IsWindowVisible(dialog))
                    EndDialog(dialog, IDCANCEL);
            },
            d.dialog);
        EXPECT_EQ(result, IDOK);
        DWORD current = 0;
        ASSERT_EQ(Engine(*package)->GetCurrentElementId(kPaperFid, &current, 0), S_OK);
        EXPECT_GE(current, kFirstUserEid) << "the saved size is the paper size";

        std::unique_ptr<UIProc::CUIDataPackageUniv> next = OpenSheetPackage();
        ASSERT_TRUE(next && Engine(*next));
        Run(
            *next,
            [&](HWND dialog) {
                HWND list = GetDlgItem(dialog, kUserPaperSampleList);
                const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
                ASSERT_GE(count, 2) << "the custom size and the saved ones";
                // The list counts from zero, so with three entries the last saved size is at index
                // 2.
                ASSERT_TRUE(zq::ui::SelectListItem(list, count - 1)) << "the size saved last";
                EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kUserPaperSampleName)), name);
                EXPECT_EQ(SendMessageW(GetDlgItem(dialog, d.borderless), BM_GETCHECK, 0, 0), BST_CHECKED)
                    << "the size is borderless";
                // The entry's whole name fits the list.
                HDC dc = GetDC(list);
                // A fresh device context does not have the list's font selected, so the width
                // would be measured in the wrong font. A null answer means the list uses the
                // system font, which the context already has.
                const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
                HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
                SIZE extent{};
                GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent);
                // The old font goes back before the context is released, so the list's font is not
                // left selected in it.
                if (old)
                    SelectObject(dc, old);
                ReleaseDC(list, dc);
                RECT client{};
                GetClientRect(list, &client);
                EXPECT_GT(extent.cx, 0);
                // The scroll bar's width is taken off so that the name still fits once the list is
                // long enough to scroll.
                EXPECT_LT(extent.cx, client.right - client.left - GetSystemMetrics(SM_CXVSCROLL))
                    << "the name is cut in the list";
                zq::ui::PressKey(dialog, VK_ESCAPE);
            },
            d.dialog);
    }
}

} // namespace
