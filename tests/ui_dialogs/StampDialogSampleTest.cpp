// The stamp dialog of the installed sample ink printer, driven through its
// window as a user would: a text stamp is chosen, a text with a placeholder
// typed, its size and angle moved. The preview shows ink where the stamp
// lies on the page (centred, as wide as its size asks, turned by its angle)
// and nowhere else; OK keeps the slot's functions and the stamp record equal
// to them. A user stamp saved from the dialog is element 10000, and deleting
// it switches the preset that used it. On both sample printers, a text typed
// while no stamp is chosen is previewed as soon as a stamp is chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "stamp/StampManager.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_dialogs/StampPreviewPixels.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/dialogs/StampMarkPicture.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using UICore::CNodeDataAccessor;

constexpr int kStampDialogSampleInkLine = 1, kStampDialogSamplePageLine = 2;
// The sample's stamp dialogs (slot 0 and slot 1) and their controls.
constexpr WORD kStampDialogSampleStampDialog = 300, kStampDialogSlot1 = 302, kUserStampDialog = 1900;
constexpr int kStampList = 3001, kStampDialogSampleText = 3002, kStampDialogSampleOK = 3003, kUserStamps = 3006,
              kStampDialogSampleTextRadio = 3007, kPreview = 3011;
constexpr int kStampDialogSampleSize = 37500, kStampDialogSampleAngle = 37501;
// The user stamp dialog's controls.
constexpr int kUserList = 1910, kUserName = 1911, kStampDialogSampleSave = 1918, kStampDialogSampleDelete = 1919,
              kUserOK = 4289;
constexpr DWORD kStampDialogSamplePresetFunction = 111;

class StampDialogSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        zq::ui::ClearMessageBoxes();
        UIProc::InstallFeatureDialogFactories();
        UseLine(DriverLine::Ink);
    }
    // The UI package of the sample printer of the line, with the stamp
    // manager of the line's stamp slot (slot 0 for ink, slot 1 for page).
    void UseLine(DriverLine line)
    {
        const bool ink = line == DriverLine::Ink;
        package = std::make_unique<UIProc::CUIDataPackageUniv>();
        ASSERT_EQ(package->InitializeForLine(ink ? kStampDialogSampleInkLine : kStampDialogSamplePageLine,
                                             driver.Printer(line), 1, 0),
                  1);
        ASSERT_NE(package->GetUIProcManager(), nullptr);
        auto* view = dynamic_cast<UIProc::CDataManagerUIView*>(package->GetDataManager());
        ASSERT_NE(view, nullptr);
        engine = view->GetUICore();
        ASSERT_NE(engine, nullptr);
        stamps = ink ? view->Get()->GetStampManager0() : view->Get()->GetStampManager1();
        ASSERT_NE(stamps, nullptr) << "the sample ink model has stamp slot 0, the page model slot 1";
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        package.reset();
    }

    int Run(WORD dialogId, const std::function<void(HWND)>& script)
    {
        bool ran = false;
        zq::ui::SetDialogScript(dialogId, [&](HWND dialog) {
            ran = true;
            script(dialog);
            // A dialog the script ended is hidden until the script returns.
            if (IsWindow(dialog) && IsWindowVisible(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        const int result = package->GetUIProcManager()->RunDialog(nullptr, package.get(), dialogId);
        EXPECT_TRUE(ran) << "dialog " << dialogId << " was not shown";
        return result;
    }

    DWORD Choice(DWORD fid)
    {
        DWORD eid = 0;
        engine->GetCurrentElementId(fid, &eid, 0);
        return eid;
    }
    LONG Int(DWORD fid)
    {
        LONG value = 0;
        engine->GetIntValue(fid, &value, nullptr, nullptr, 0);
        return value;
    }
    std::u16string String(DWORD fid)
    {
        WCHAR buffer[300] = {};
        engine->GetStringValue(fid, buffer, 299, nullptr, 0);
        return buffer;
    }

    // Selects the list entry of the element.
    static bool SelectElement(HWND list, DWORD eid)
    {
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (static_cast<DWORD>(SendMessageW(list, LB_GETITEMDATA, i, 0)) == eid)
                return zq::ui::SelectListItem(list, i);
        return false;
    }

    // The dialog as drawn, with the preview's printable part in the image's
    // coordinates.
    struct Preview {
        zq::PixelBuffer image;
        RECT paper{};
        RECT printable{};
    };
    static bool Draw(HWND dialog, Preview& out)
    {
        auto* picture = dynamic_cast<UIProc::CStampMarkPicture*>(DialogOf(dialog)->FindControl(kPreview));
        if (!picture || !picture->Layout().valid || !zq::ui::RenderWindow(dialog, out.image))
            return false;
        POINT origin{0, 0};
        MapWindowPoints(GetDlgItem(dialog, kPreview), dialog, &origin, 1);
        origin.y += zq::ui::kCaptionBarHeight;
        const auto shift = [&origin](const RECT& r) {
            return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
        };
        out.paper = shift(picture->Layout().paper);
        out.printable = shift(picture->Layout().printable);
        return true;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::unique_ptr<UIProc::CUIDataPackageUniv> package;
    UICore::CUICore* engine = nullptr;
    Stamp::CStampManager* stamps = nullptr;
};

TEST_F(StampDialogSampleTest, ATextStampWithItsSizeAndAngleIsPreviewedWhereItLiesAndKeptByOK)
{
    const int result = Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
        ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 9999)) << "the new stamp";
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleTextRadio)));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), u"OWNER 'user'"));
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, kStampDialogSampleSize), 80));

        Preview level;
        ASSERT_TRUE(Draw(dialog, level));
        EXPECT_EQ(PixelAt(level.image, level.paper.left, (level.paper.top + level.paper.bottom) / 2), RGB(0, 0, 0))
            << "the paper's frame sits where the layout puts it";
        const PixelBox frame = PixelsOf(level.image, level.paper, kPreviewFrameGrey, true);
        EXPECT_EQ(frame.box.left, level.printable.left) << "the printable part is framed grey";
        EXPECT_EQ(frame.box.bottom, level.printable.bottom - 1);
        const LONG pw = level.printable.right - level.printable.left;
        const LONG ph = level.printable.bottom - level.printable.top;
        const PixelBox ink = StampInk(level.image, level.printable);
        ASSERT_GT(ink.count, 0) << "the preview shows the stamp";
        // Unturned, a text stamp of 80 percent is 80 percent of the page
        // wide, centred on it, and lower than wide.
        EXPECT_LE(ink.Width(), pw * 80 / 100 + 2);
        EXPECT_GE(ink.Width(), pw * 80 / 100 * 3 / 4);
        EXPECT_LT(ink.Height(), ink.Width() / 2);
        EXPECT_NEAR((ink.box.left + ink.box.right + 1) / 2.0, (level.printable.left + level.printable.right) / 2.0, 3);
        EXPECT_NEAR((ink.box.top + ink.box.bottom + 1) / 2.0, (level.printable.top + level.printable.bottom) / 2.0, 3);
        // Nothing of the stamp outside the printable part: between the
        // paper's frame and the grey frame the paper stays white.
        const RECT margin{level.paper.left + 1, level.paper.top + 1, level.paper.right - 1, level.printable.top};
        EXPECT_EQ(PixelsOf(level.image, margin, RGB(255, 255, 255), false).count, 0);

        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, kStampDialogSampleSize), 40));
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, kStampDialogSampleAngle), 90));
        Preview turned;
        ASSERT_TRUE(Draw(dialog, turned));
        const PixelBox upright = StampInk(turned.image, turned.printable);
        ASSERT_GT(upright.count, 0);
        // Turned a quarter, the stamp stands: 40 percent of the page high.
        EXPECT_LE(upright.Height(), ph * 40 / 100 + 2);
        EXPECT_GE(upright.Height(), ph * 40 / 100 * 3 / 4);
        EXPECT_LT(upright.Width(), upright.Height() / 2);
        EXPECT_NEAR((upright.box.top + upright.box.bottom + 1) / 2.0,
                    (turned.printable.top + turned.printable.bottom) / 2.0, 3);
        const RECT outside{turned.printable.left + 1, turned.printable.top + 1, upright.box.left,
                           turned.printable.bottom - 1};
        EXPECT_EQ(PixelsOf(turned.image, outside, RGB(255, 255, 255), false).count, 0)
            << "left of the standing stamp the page is blank";

        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Choice(40), 9999u);
    EXPECT_EQ(String(41), u"OWNER 'user'");
    EXPECT_EQ(Choice(43), 2u);
    EXPECT_EQ(Int(47), 40);
    EXPECT_EQ(Int(49), 90) << "degrees";
    // The stamp record of the slot follows the functions.
    EXPECT_EQ(stamps->GetInt(Stamp::Id), 9999);
    EXPECT_EQ(stamps->GetItem(Stamp::Text).GetText(), u"OWNER 'user'");
    EXPECT_EQ(stamps->GetInt(Stamp::Type), 2);
    EXPECT_EQ(stamps->GetInt(Stamp::Scale), 40);
    EXPECT_EQ(stamps->GetInt(Stamp::Angle), 900) << "tenths of a degree";
    EXPECT_EQ(stamps->GetItem(Stamp::FaceName).GetText(), String(50));
}

// With the stamp None every setting of a stamp is greyed, the size and angle
// sliders with their labels and values and the weight radios with their label
// as much as the position, colour and font; the list, the user stamps and the
// dialog's buttons stay usable. A stamp chosen makes them usable.
TEST_F(StampDialogSampleTest, WithTheStampNoneEverySettingOfAStampIsGreyed)
{
    const int settings[] = {8123,
                            kStampDialogSampleSize,
                            8103,
                            8124,
                            kStampDialogSampleAngle,
                            8104,
                            8105,
                            8107,
                            8108,
                            8111,
                            8112,
                            8113,
                            8114,
                            8115,
                            8116};
    const int usable[] = {kStampList, kUserStamps, kStampDialogSampleOK};
    const auto states = [&](HWND dialog, bool enabled) {
        std::vector<int> wrong;
        for (int id : settings)
            if ((IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE) != enabled)
                wrong.push_back(id);
        return wrong;
    };
    Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
        ASSERT_EQ(Choice(40), 0u) << "the sample's stamp is None";
        EXPECT_EQ(states(dialog, false), std::vector<int>{}) << "usable with the stamp None";
        for (int id : usable)
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kStampList), 1));
        EXPECT_EQ(states(dialog, true), std::vector<int>{}) << "greyed with a stamp chosen";
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kStampList), 0));
        EXPECT_EQ(states(dialog, false), std::vector<int>{}) << "usable with the stamp None again";
    });
}

TEST_F(StampDialogSampleTest, CancelPutsTheStampBack)
{
    const LONG size = Int(47);
    const std::u16string text = String(41);
    const DWORD choice = Choice(40);
    Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
        // A stamp's text and size are edited once a stamp is chosen.
        ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 9999));
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), u"GONE"));
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, kStampDialogSampleSize), 20));
        EXPECT_EQ(stamps->GetInt(Stamp::Scale), 20) << "the record follows while the dialog is open";
    });
    EXPECT_EQ(Choice(40), choice);
    EXPECT_EQ(Int(47), size);
    EXPECT_EQ(String(41), text);
    EXPECT_EQ(stamps->GetInt(Stamp::Scale), size);
    EXPECT_EQ(stamps->GetItem(Stamp::Text).GetText(), text);
}

TEST_F(StampDialogSampleTest, AUserStampSavedFromTheDialogIsElement10000AndDeletingItSwitchesItsPreset)
{
    Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
        ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 9999)) << "the new stamp";
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), u"MINE"));
        zq::ui::SetDialogScript(kUserStampDialog, [&](HWND users) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(users, kUserName), u"Mine"));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(users, kStampDialogSampleSave)));
            EXPECT_EQ(SendDlgItemMessageW(users, kUserList, LB_GETCOUNT, 0, 0), 1);
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(users, kUserOK)));
        });
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUserStamps)));
        EXPECT_EQ(Choice(40), 10000u) << "the user stamp dialog's OK chose the saved stamp";
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
    });
    ASSERT_NE(engine->FindElementNode(40, 10000), nullptr);
    WCHAR recorded[80] = {};
    engine->GetValueString(CNodeDataAccessor::RecommendEntry(41, 0, 40, 10000), UICore::NodeKind::String, recorded, 80);
    EXPECT_EQ(std::u16string(recorded), u"MINE");

    // A user preset that chooses the stamp.
    ASSERT_EQ(engine->AddCustomElement(kStampDialogSamplePresetFunction, 10000, nullptr), S_OK);
    ASSERT_EQ(
        engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kStampDialogSamplePresetFunction, 10000), {40}, 1),
        S_OK);

    Run(kUserStampDialog, [&](HWND users) {
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(users, kUserList), 0));
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(users, kStampDialogSampleDelete)));
        EXPECT_EQ(SendDlgItemMessageW(users, kUserList, LB_GETCOUNT, 0, 0), 0);
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(users, kUserOK)));
    });
    EXPECT_EQ(engine->FindElementNode(40, 10000), nullptr);
    DWORD presetStamp = 0;
    engine->GetRecommendedElementId(CNodeDataAccessor::Element(kStampDialogSamplePresetFunction, 10000), 40,
                                    &presetStamp);
    EXPECT_EQ(presetStamp, 9999u) << "the preset follows the deleted stamp to the new stamp";
    EXPECT_EQ(Choice(40), 9999u);
}

TEST_F(StampDialogSampleTest, TheTextWaitsForAStampAndIsDrawnWithIt)
{
    // Stamp 0 is no stamp and draws nothing, and its text box is greyed; the
    // text typed once a stamp of the user's own text is chosen is the
    // stamp's text, previewed with it (and no longer once no stamp is chosen
    // again). The ink printer's built-in stamps have their own texts: its
    // stamp of the user's text is the new stamp.
    const struct {
        DriverLine line;
        WORD dialog;
        DWORD choice, text, stamp;
    } lines[] = {{DriverLine::Ink, kStampDialogSampleStampDialog, 40, 41, 9999},
                 {DriverLine::Page, kStampDialogSlot1, 411, 412, 1}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.dialog);
        UseLine(l.line);
        if (HasFatalFailure())
            return;
        const int result = Run(l.dialog, [&](HWND dialog) {
            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 0));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStampDialogSampleText))) << "no stamp: no text";
            Preview none;
            ASSERT_TRUE(Draw(dialog, none));
            EXPECT_EQ(StampInk(none.image, none.printable).count, 0) << "no stamp chosen yet";

            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), l.stamp));
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), u"HELLO"));
            EXPECT_EQ(String(l.text), u"HELLO") << "the text typed is the stamp's";
            Preview chosen;
            ASSERT_TRUE(Draw(dialog, chosen));
            EXPECT_GT(StampInk(chosen.image, chosen.printable).count, 0) << "the chosen stamp is previewed";

            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 0));
            Preview again;
            ASSERT_TRUE(Draw(dialog, again));
            EXPECT_EQ(StampInk(again.image, again.printable).count, 0) << "no stamp chosen again: a blank page";
            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), l.stamp));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Choice(l.choice), l.stamp);
        EXPECT_EQ(String(l.text), u"HELLO");
        EXPECT_EQ(stamps->GetInt(Stamp::Id), static_cast<LONG>(l.stamp));
        EXPECT_EQ(stamps->GetItem(Stamp::Text).GetText(), u"HELLO");
        EXPECT_EQ(stamps->GetInt(Stamp::Type), Stamp::kTypeUserText);
        package.reset();
    }
}

TEST_F(StampDialogSampleTest, ABuiltInStampIsItsOwnKindWithItsTextFromTheResources)
{
    // The ink printer's DRAFT (1) and CONFIDENTIAL (2) are built-in stamps:
    // choosing one makes the stamp a built-in text whose text is the UI
    // string its record names, previewed as that text (as wide and high as
    // the same words typed as a stamp of one's own), whatever text an
    // earlier stamp had, and the text box is greyed: there is nothing to
    // type.
    IUIResource* resources = package->GetDataManager()->GetUIResource();
    ASSERT_NE(resources, nullptr);
    const auto builtInText = [&]() -> std::u16string {
        WCHAR text[80] = {};
        const LONG id = stamps->GetInt(Stamp::TextResourceId);
        return id > 0 && resources->GetString(static_cast<UINT>(id), text, 80) ? text : u"";
    };
    const struct {
        DWORD stamp;
        const char16_t* text;
    } builtIns[] = {{1, u"DRAFT"}, {2, u"CONFIDENTIAL"}};
    for (const auto& b : builtIns) {
        SCOPED_TRACE(b.stamp);
        const int result = Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
            // A stamp of one's own text first, whose text the built-in
            // stamp must not take.
            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 9999));
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), b.text));
            Preview typed;
            ASSERT_TRUE(Draw(dialog, typed));
            const PixelBox own = StampInk(typed.image, typed.printable);
            ASSERT_GT(own.count, 0);
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kStampDialogSampleText), u"MY TEXT"));

            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), b.stamp));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStampDialogSampleText)));
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kStampDialogSampleText)), b.text);
            Preview builtIn;
            ASSERT_TRUE(Draw(dialog, builtIn));
            const PixelBox drawn = StampInk(builtIn.image, builtIn.printable);
            EXPECT_EQ(drawn.Width(), own.Width()) << "the preview draws the built-in stamp's own text";
            EXPECT_EQ(drawn.Height(), own.Height());
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Choice(40), b.stamp);
        EXPECT_EQ(Choice(43), 1u) << "a built-in text";
        EXPECT_EQ(stamps->GetInt(Stamp::Id), static_cast<LONG>(b.stamp));
        EXPECT_EQ(stamps->GetInt(Stamp::Type), Stamp::kTypeBuiltInText);
        EXPECT_EQ(stamps->GetInt(Stamp::OwnText), 0);
        EXPECT_EQ(builtInText(), b.text) << "the record names the stamp's text in the UI resources";
    }
}

TEST_F(StampDialogSampleTest, TheEditedStampChosenAfterABuiltInStampKeepsItsTextAndIsOKd)
{
    // The ink printer's edited stamp (9999) is a built-in stamp made the
    // user's own: chosen after DRAFT or CONFIDENTIAL it is a stamp of the
    // user's text holding that stamp's words, which can be typed over, and
    // OK takes it. Every entry of the list can so be chosen and OK'd.
    const struct {
        DWORD stamp;
        const char16_t* text;
    } builtIns[] = {{1, u"DRAFT"}, {2, u"CONFIDENTIAL"}};
    for (const auto& b : builtIns) {
        SCOPED_TRACE(b.stamp);
        ASSERT_EQ(Run(kStampDialogSampleStampDialog,
                      [&](HWND dialog) {
                          ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), b.stamp));
                          ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
                      }),
                  IDOK);
        zq::ui::ClearMessageBoxes();
        const int result = Run(kStampDialogSampleStampDialog, [&](HWND dialog) {
            ASSERT_TRUE(SelectElement(GetDlgItem(dialog, kStampList), 9999));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStampDialogSampleText))) << "its text can be typed";
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, kStampDialogSampleText)), b.text);
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kStampDialogSampleOK)));
        });
        EXPECT_EQ(result, IDOK) << "OK takes the edited stamp";
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty()) << "no text is asked for";
        EXPECT_EQ(Choice(40), 9999u);
        EXPECT_EQ(Choice(43), 2u) << "a stamp of the user's text";
        EXPECT_EQ(String(41), b.text);
        EXPECT_EQ(stamps->GetItem(Stamp::Text).GetText(), b.text);
    }
}

} // namespace
} // namespace zq::test
