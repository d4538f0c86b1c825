// The colour adjustment dialog over a small colour model: the circle moved
// by the mouse, the spins kept on the circle, the density kept inside its
// range, the balance sliders and the circle in step, the right-to-left
// circle, the width by the adjustment method, the samples and the circle's
// cursor.
#include <cmath>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinCursor.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/ui_pages/LayoutControlsFixture.h"
#include "ui/pages/ColorAdjust.h"
#include "ui/pages/ColorCirclePicture.h"
#include "ui/pages/DialogColorManage.h"
#include "ui/pages/DialogColorManageControls.h"
#include "ui/pages/PreviewImage.h"

namespace {

using namespace UIProc;
using zq::test::IntegerFunction;
using zq::test::ListFunction;

constexpr WORD kDialogColorManageDialog = 1760;
// ColorIdsSubManager answers GetColorAdjustDialogIds with these same five ids in this same order,
// so a change here has to be made there and in the template below as well.
constexpr DWORD kWideGroup = 4131, kNarrowGroup = 4136, kOk = 4205, kCancel = 4206, kReset = 4207;
constexpr DWORD kSlidersRadio = 1761, kCircleRadio = 1762;
constexpr DWORD kCyanSlider = 1763, kMagentaSlider = 1764, kYellowSlider = 1765, kDensitySlider = 1766;
constexpr DWORD kSpinX = 4200, kUpDownX = 1767, kSpinY = 1768, kUpDownY = 1769;
constexpr DWORD kCircle = 1770, kBefore = 1771, kAfter = 1772, kBrightness = 1773, kDialogColorManagePhoto = 1776;
// Bounds function 94 itself, and in the density tests also each finished balance value, although
// functions 88 to 90 accept -25 to 25.
constexpr LONG kDensityLimit = 20;

// The colour dialog's id records, as a product line answers them.
class ColorIdsSubManager : public zq::test::TestSubManager {
public:
    ColorIdsSubManager() : TestSubManager(1, &kActive) {}
    void GetColorAdjustDialogIds(IdRecord r) override { Copy(r, {4131, 4136, 4205, 4206, 4207}); }
    void GetColorCircleImageIds(IdRecord r) override { Copy(r, {4255, 4256, 4200, 7570}); }
    // In the balance mode the before and after samples take the first two ids, 4251 and 4252; in
    // the extended mode they take the last two, 7571 and 7572.
    void GetColorPreviewImageIds(IdRecord r) override { Copy(r, {4251, 4252, 4253, 4254, 7571, 7572}); }
    // Only kinds 3 and 6 have a picture. The photo tests use 3 for a kind that loads one and 5 for
    // a kind that answers 0.
    UINT GetColorPreviewBitmapID(DWORD kind) override { return kind == 3 ? 4247 : kind == 6 ? 4243 : 0; }

private:
    // The base class is handed the address of this flag, so it is static and outlives every
    // instance.
    static constexpr bool kActive = true;
    // Stops at the end of the record, so surplus ids are dropped; entries past the end of the list
    // keep what they held.
    static void Copy(IdRecord record, std::initializer_list<WORD> ids)
    {
        std::size_t i = 0;
        for (WORD id : ids)
            if (i < record.size())
                record[i++] = id;
    }
};

std::string ColorModel()
{
    // The last argument of each function is its starting value, which the tests rely on. Function
    // 91 starts at 2, so the circle takes the mouse without a click on its radio button; function
    // 6 starts at 2, the balance mode, and 84 at 18, which the samples read as gamma 180.
    return ListFunction(6, {1, 2, 3}, 2) + IntegerFunction(82, 0, 10, 0) + ListFunction(84, {0, 15, 18, 22}, 18) +
           IntegerFunction(85, -25, 25, 0) + IntegerFunction(86, -25, 25, 0) + IntegerFunction(87, -25, 25, 0) +
           IntegerFunction(88, -25, 25, 0) + IntegerFunction(89, -25, 25, 0) + IntegerFunction(90, -25, 25, 0) +
           ListFunction(91, {1, 2}, 2) + IntegerFunction(92, -75, 75, 0) + IntegerFunction(93, -75, 75, 0) +
           IntegerFunction(94, -kDensityLimit, kDensityLimit, 0) + IntegerFunction(132, 0, 12, 0) +
           IntegerFunction(248, -25, 25, 0) + IntegerFunction(249, -25, 25, 0) + ListFunction(250, {0, 1}, 0) +
           IntegerFunction(251, -50, 0, 0);
}

// The f attribute ties a control to the function it edits, and BC names the up-down control of a
// spin. The two radio buttons share function 91 and are told apart by the element, 1 for the
// sliders and 2 for the circle. The circle has no f, because it writes a point to both 92 and 93.
// The CL numbers must agree with the constants above.
const char kDialogColorManageControls[] = R"(<CL f="91" CL="1761" T="249"><ON><E e="1"/></ON></CL>
<CL f="91" CL="1762" T="249"><ON><E e="2"/></ON></CL>
<CL f="88" CL="1763" T="251"/>
<CL f="89" CL="1764" T="251"/>
<CL f="90" CL="1765" T="251"/>
<CL f="94" CL="1766" T="252"/>
<CL f="92" CL="4200" T="253" BC="1767"/>
<CL f="93" CL="1768" T="253" BC="1769"/>
<CL CL="1770" T="256"/>
<CL CL="1771" T="254"/>
<CL CL="1772" T="255"/>
<CL f="85" CL="1773" T="4"/>
<CL f="86" CL="1774" T="4"/>
<CL f="87" CL="1775" T="4"/>
<CL f="132" CL="1776" T="257"/>
<CL CL="4207" T="250"/>
<CL CL="4205" T="17"/>
<CL CL="4206" T="18"/>)";

// The client point of the circle control that the dialog reads as the
// circle point: it reads the cursor one pixel up and left.
POINT ClientFor(int x, int y) { return POINT{x + kCircleRadius + 1, kCircleRadius - y + 1}; }

int WidthOf(HWND window)
{
    // Screen pixels, frame included; the zeroed rectangle makes a failed call give width 0.
    RECT r{};
    GetWindowRect(window, &r);
    return r.right - r.left;
}

// Each test opens a fresh model, drives the real dialog through Run, and compares the model values
// read by Int with what the controls show. Values set before Run are what the dialog starts from;
// values read after it show what OK kept or Cancel undid.
class DialogColorManageTest : public zq::test::LayoutControlsFixture {
protected:
    void SetUp() override
    {
        LayoutControlsFixture::SetUp();
        const std::string dialog = "<DG DI=\"" + std::to_string(kDialogColorManageDialog) + "\" T=\"296\">" +
                                   kDialogColorManageControls + "</DG>";
        // The style and the id records are put in place before Open, which loads the model.
        WriteStyle(zq::test::LayoutTemplate(kDialogColorManageDialog, dialog, ""));
        pendingSubManagers.push_back(std::make_unique<ColorIdsSubManager>());
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // model that did not open.
        ASSERT_TRUE(Open("<f>" + ColorModel() + "</f>"));
    }
    // Runs the dialog with the script inside, then ends it with OK or Cancel.
    void Run(const std::function<void(HWND, CDialogColorManage*)>& script, bool ok = true)
    {
        // Set only from inside the script. Without this flag a dialog that never appeared would
        // pass, since none of the expectations in the script would have run.
        bool ran = false;
        zq::ui::SetDialogScript(kDialogColorManageDialog, [&](HWND dialog) {
            ran = true;
            // The cast checks the dialog's type before any script uses it. The assertion after it
            // leaves only this lambda, not the test that called Run.
            auto* object = dynamic_cast<CDialogColorManage*>(zq::test::DialogOf(dialog));
            ASSERT_NE(object, nullptr) << "the dialog is not the colour adjustment dialog";
            script(dialog, object);
            // A script may have closed the dialog itself, and then there is no button left to
            // press.
            if (IsWindow(dialog)) {
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, static_cast<int>(ok ? kOk : kCancel))));
            }
        });
        // Returns once the dialog has ended, so the flag and the captured references are still
        // valid here and the caller may read the final values straight away.
        manager->RunDialog(nullptr, package.get(), kDialogColorManageDialog);
        EXPECT_TRUE(ran) << "the colour adjustment dialog was not shown";
    }
    LONG Int(DWORD fid)
    {
        // The result code is not looked at; a read that leaves the value untouched shows up as 0.
        LONG value = 0;
        engine->GetIntValue(fid, &value, nullptr, nullptr, 0);
        return value;
    }
    // A negative result is a failure. The assertion ends only this helper, so the calling test
    // carries on after a refused value.
    void SetInt(DWORD fid, LONG value) { ASSERT_GE(engine->SetIntValue(fid, value, nullptr, 0), 0) << fid; }
    static LONG TrackPos(HWND dialog, DWORD id)
    {
        // Asks the trackbar itself rather than the model, which lets a test tell a slider that was
        // not refreshed from a function that was not written.
        return static_cast<LONG>(SendMessageW(GetDlgItem(dialog, static_cast<int>(id)), TBM_GETPOS, 0, 0));
    }
    static HWND Item(HWND dialog, DWORD id) { return GetDlgItem(dialog, static_cast<int>(id)); }
    // The x spin's up-down control moved to a position; its text commits it.
    static void SpinTo(HWND dialog, LONG position) { SendMessageW(Item(dialog, kUpDownX), UDM_SETPOS32, 0, position); }
    // The balance a circle point and density make.
    static std::array<LONG, 3> Balance(int x, int y, LONG density)
    {
        // The conversion gives the opposite sign to the one functions 88, 89 and 90 store, hence
        // the negation; the density is then added to all three. The point (0, 75) converts to (13,
        // 12, -25), so density 0 gives (-13, -12, 25) and density -5 gives (-18, -17, 20).
        int32_t p = 0, q = 0, r = 0;
        CirclePositionToBalance(x, y, &p, &q, &r);
        return {-p + density, -q + density, -r + density};
    }
};

TEST_F(DialogColorManageTest, DragInsideTheCircleMovesThePointAndTheThreeBalanceSliders)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        // The target is 50 from the centre, as 30 * 30 + 40 * 40 = 2500, well within the radius of
        // 75.
        ASSERT_TRUE(zq::ui::DragAt(Item(dialog, kCircle), ClientFor(0, 0), ClientFor(30, 40)));
        EXPECT_EQ(Int(92), 30);
        EXPECT_EQ(Int(93), 40);
        const auto balance = Balance(30, 40, 0);
        EXPECT_EQ(Int(88), balance[0]);
        EXPECT_EQ(Int(89), balance[1]);
        EXPECT_EQ(Int(90), balance[2]);
        // With density 0 the three values cancel out. A common shift of all three is what the
        // density stands for.
        EXPECT_EQ(Int(88) + Int(89) + Int(90), 0);
        // The sliders show what the circle wrote.
        EXPECT_EQ(TrackPos(dialog, kCyanSlider), balance[0]);
        EXPECT_EQ(TrackPos(dialog, kMagentaSlider), balance[1]);
        EXPECT_EQ(TrackPos(dialog, kYellowSlider), balance[2]);
        // The circle is a disabled window and cannot hold the focus, so the dialog hands it to the
        // x spin.
        EXPECT_EQ(GetFocus(), Item(dialog, kSpinX));
    });
    // Kept with OK.
    EXPECT_EQ(Int(92), 30);
}

// The click writes to the model at once, while the dialog is still open. Cancel therefore has to
// undo both the point and the balance derived from it.
TEST_F(DialogColorManageTest, CancelRollsTheCircleBack)
{
    Run(
        [&](HWND dialog, CDialogColorManage*) {
            ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(-20, 10)));
            EXPECT_EQ(Int(92), -20);
        },
        false);
    EXPECT_EQ(Int(92), 0);
    EXPECT_EQ(Int(88), 0);
}

TEST_F(DialogColorManageTest, DragOutsideTheCircleChangesNothing)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        // The corners of the square control lie outside the circle.
        ASSERT_TRUE(zq::ui::DragAt(Item(dialog, kCircle), POINT{3, 3}, POINT{12, 8}));
        // The opposite corner, and a plain click instead of a drag, so neither the start of a drag
        // nor a single press out there is taken up.
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), POINT{kCircleSide - 3, kCircleSide - 3}));
        for (DWORD fid : {88u, 89u, 90u, 92u, 93u, 94u})
            EXPECT_EQ(Int(fid), 0) << fid;
    });
}

TEST_F(DialogColorManageTest, CircleOffWithTheSlidersRadioIgnoresTheMouse)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        ASSERT_TRUE(zq::ui::ClickButton(Item(dialog, kSlidersRadio)));
        // Makes sure the radio button has really switched function 91; otherwise the ignored click
        // below would prove nothing.
        ASSERT_EQ(data->GetItemValue(91, 0), 1u);
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(20, 20)));
        EXPECT_EQ(Int(92), 0);
        // The same click works once the circle is switched back on, so the 0 above came from the
        // switch and not from a badly aimed point.
        ASSERT_TRUE(zq::ui::ClickButton(Item(dialog, kCircleRadio)));
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(20, 20)));
        EXPECT_EQ(Int(92), 20);
    });
}

TEST_F(DialogColorManageTest, CircleIsADisabledSquareOfTheCircleSize)
{
    Run([&](HWND dialog, CDialogColorManage* object) {
        HWND circle = Item(dialog, kCircle);
        RECT r{};
        GetClientRect(circle, &r);
        EXPECT_EQ(r.right, kCircleSide);
        EXPECT_EQ(r.bottom, kCircleSide);
        // Windows sends the mouse input of a disabled child to its parent, which is how the dialog
        // itself gets to follow the mouse over the circle.
        EXPECT_FALSE(IsWindowEnabled(circle));
        EXPECT_NE(object->FindCircle(), nullptr);
    });
}

TEST_F(DialogColorManageTest, SpinOutsideTheCircleIsPulledOntoIt)
{
    Run([&](HWND dialog, CDialogColorManage* object) {
        // With y at 60 the circle leaves x only the range -45 to 45, so a request for 70 has to be
        // cut. The balance check further down subtracts function 94, which leaves the part that
        // comes from the point alone, whatever density is in force.
        SetInt(93, 60);
        auto* spin = ControlOf<CColorCirclePosSpinText>(dialog, kSpinX);
        ASSERT_NE(spin, nullptr);
        SpinTo(dialog, 70);
        // sqrt(75 * 75 - 60 * 60) = 45
        EXPECT_EQ(Int(92), 45);
        EXPECT_EQ(spin->GetPos(), 45);
        EXPECT_EQ(zq::ui::WindowText(Item(dialog, kSpinX)), u"45");
        // Only the edited coordinate is corrected; the other one stays where the user put it.
        EXPECT_EQ(Int(93), 60);
        // The balance follows the corrected point.
        EXPECT_EQ(Int(88) - Int(94), Balance(45, 60, 0)[0]);
        // The other side keeps its sign.
        SpinTo(dialog, -70);
        EXPECT_EQ(Int(92), -45);
        // A point inside stays as typed.
        SpinTo(dialog, 10);
        EXPECT_EQ(Int(92), 10);
        EXPECT_EQ(object->GetCirclePoint(), (CirclePoint{10, 60}));
    });
}

TEST_F(DialogColorManageTest, SpinYMovesYOntoTheCircle)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        // With x at -45 the limit for y is sqrt(75 * 75 - 45 * 45) = 60, so the -75 sent below
        // ends as -60 with its sign kept.
        SetInt(92, -45);
        auto* spin = ControlOf<CColorCirclePosSpinText>(dialog, kSpinY);
        ASSERT_NE(spin, nullptr);
        SendMessageW(Item(dialog, kUpDownY), UDM_SETPOS32, 0, -75);
        EXPECT_EQ(Int(93), -60);
        EXPECT_EQ(spin->GetPos(), -60);
        EXPECT_EQ(Int(92), -45);
    });
}

TEST_F(DialogColorManageTest, DensityCannotPushTheLargestBalanceAboveItsMaximum)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        // The point is written straight to the model, on the rim, where one balance value reaches
        // 25 before any density is added.
        SetInt(92, 0);
        SetInt(93, 75);
        auto* density = ControlOf<CColorCircleDensitySlider>(dialog, kDensitySlider);
        ASSERT_NE(density, nullptr);
        // 10 is within the slider's own range of -20 to 20, yet it would lift the largest balance
        // to 35. The limit comes from the point: 20 - 25 = -5.
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kDensitySlider), 10));
        // The point (0, 75) makes the balance (-13, -12, 25): the largest is
        // already above the maximum 20, so the density goes down to -5.
        EXPECT_EQ(Int(94), -5);
        EXPECT_EQ(Int(88), -18);
        EXPECT_EQ(Int(89), -17);
        EXPECT_EQ(Int(90), kDensityLimit);
        EXPECT_LE(std::max({Int(88), Int(89), Int(90)}), kDensityLimit);
        // The slider is moved back to the corrected value and does not stay at the 10 it was
        // dragged to.
        EXPECT_EQ(TrackPos(dialog, kDensitySlider), -5);
    });
}

TEST_F(DialogColorManageTest, DensityCannotPushTheSmallestBalanceBelowItsMinimum)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        SetInt(92, 0);
        SetInt(93, -75);
        // The mirror image of the case above: the lower bound for the density is -20 + 25 = 5, so
        // a request for -10 ends on the other side of zero.
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kDensitySlider), -10));
        // (0, -75) makes (13, 12, -25); -25 + h may not pass -20.
        EXPECT_EQ(Int(94), 5);
        EXPECT_EQ(Int(90), -kDensityLimit);
    });
}

TEST_F(DialogColorManageTest, BalanceSlidersMoveThePoint)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        // Cyan -12, magenta -12, yellow 24 is the point (0, 72).
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kCyanSlider), -12));
        // The first two moves leave triples whose sum is not zero; only the one after the third
        // move, with sum -12 - 12 + 24 = 0, is checked, and it needs no density.
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kMagentaSlider), -12));
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kYellowSlider), 24));
        EXPECT_EQ(Int(92), 0);
        EXPECT_EQ(Int(93), 72);
        EXPECT_EQ(Int(94), 0);
        EXPECT_EQ(zq::ui::WindowText(Item(dialog, kSpinY)), u"72");
    });
}

TEST_F(DialogColorManageTest, BalanceWithACommonShiftBecomesTheDensity)
{
    // Cyan and magenta are set before the dialog opens, so a single slider move completes the
    // triple. A third of the sum -10 - 9 + 25 = 6 is the common shift 2, and each difference is
    // that shift less the value, such as 2 + 10 = 12.
    SetInt(88, -10);
    SetInt(89, -9);
    Run([&](HWND dialog, CDialogColorManage*) {
        // (-10, -9, 25): the sum 6 gives the density 2 and the differences
        // (12, 11, -23), a point that converts back within 1.
        ASSERT_TRUE(zq::ui::MoveTrackbar(Item(dialog, kYellowSlider), 25));
        EXPECT_EQ(Int(94), 2);
        int32_t p = 0, q = 0, r = 0;
        CirclePositionToBalance(Int(92), Int(93), &p, &q, &r);
        // The point is stored in whole numbers, so the way back through it may be off by one.
        EXPECT_LE(std::abs(p - 12), 1);
        EXPECT_LE(std::abs(q - 11), 1);
        EXPECT_LE(std::abs(r + 23), 1);
    });
}

TEST_F(DialogColorManageTest, UnrepresentableBalanceGivesTheCentreAndNoDensity)
{
    // The point and the density start away from zero, so the zeros expected below must have been
    // written. The balance (25, -25, 25) sums to 25; with the whole third 8 its middle difference
    // is 33, past the 25 that the rim point (0, 75) gives.
    SetInt(92, 30);
    SetInt(93, 30);
    SetInt(94, 4);
    SetInt(88, 25);
    SetInt(89, -25);
    SetInt(90, 25);
    Run([&](HWND, CDialogColorManage* object) {
        object->BalanceToCircle();
        EXPECT_EQ(Int(92), 0);
        EXPECT_EQ(Int(93), 0);
        EXPECT_EQ(Int(94), 0);
    });
}

TEST_F(DialogColorManageTest, ExtendedColourModeLeavesBalanceAndCircleAlone)
{
    // Element 3 of function 6 is the extended mode.
    ASSERT_GE(engine->SetCurrentElement(6, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), 0);
    // The balance of 7 does not match the point at the centre. Either conversion, if it ran, would
    // overwrite one side from the other, so both values staying put shows that neither did.
    SetInt(88, 7);
    Run([&](HWND dialog, CDialogColorManage* object) {
        object->BalanceToCircle();
        object->CircleToBalance();
        EXPECT_EQ(Int(88), 7);
        EXPECT_EQ(Int(92), 0);
        // The circle is active in the extended mode whatever the switch says.
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(10, 10)));
        EXPECT_EQ(Int(92), 10);
        // The click moves the point, but in this mode the balance is not derived from it.
        EXPECT_EQ(Int(88), 7);
    });
}

TEST_F(DialogColorManageTest, RightToLeftStoresANegativeXRightOfTheCentre)
{
    Run([&](HWND dialog, CDialogColorManage* object) {
        // The style is changed on the open dialog, and the next call already sees it, so the
        // direction is not remembered from when the dialog was created.
        SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_RTLREADING);
        ASSERT_TRUE(object->IsRightToLeft());
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(25, 5)));
        EXPECT_EQ(Int(92), -25);
        EXPECT_EQ(Int(93), 5);
        // The balance follows the stored point.
        EXPECT_EQ(Int(88), Balance(-25, 5, 0)[0]);
        // The stored x is -25, but the point handed back for the circle is mirrored again, to the
        // place that was clicked. Code that needs the stored value has to read function 92.
        EXPECT_EQ(object->GetCirclePoint(), (CirclePoint{25, 5}));
    });
}

TEST_F(DialogColorManageTest, RightToLeftDialogDrawsTheCircleMirrored)
{
    // Declared outside the script so that the two pictures can be compared after the dialog has
    // gone.
    zq::PixelBuffer plain, mirrored;
    Run([&](HWND dialog, CDialogColorManage*) {
        // The plain picture is taken first, while the dialog still reads left to right.
        ASSERT_TRUE(zq::ui::RenderWindow(Item(dialog, kCircle), plain));
        SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_RTLREADING);
        ASSERT_TRUE(zq::ui::RenderWindow(Item(dialog, kCircle), mirrored));
    });
    ASSERT_EQ(plain.width, kCircleSide);
    ASSERT_EQ(mirrored.width, kCircleSide);
    const auto pixel = [](const zq::PixelBuffer& image, int x, int y) {
        // Four bytes a pixel, row after row from the top; the fourth byte is left out of the
        // comparison.
        const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return RGB(p[0], p[1], p[2]);
    };
    // Off the marker in the middle row: left and right change places.
    constexpr int kRow = kCircleRadius + 20;
    // Column x of one picture must equal column kCircleSide - 1 - x of the other, so column 10 is
    // held against the eleventh column from the right.
    for (int x : {10, 40, 110, 140})
        EXPECT_EQ(pixel(mirrored, x, kRow), pixel(plain, kCircleSide - 1 - x, kRow)) << x;
    // A picture that is the same on both sides would pass the loop above without any mirroring, so
    // this rules that out.
    EXPECT_NE(pixel(plain, 20, kRow), pixel(plain, kCircleSide - 21, kRow)) << "the circle is not symmetric";
}

TEST_F(DialogColorManageTest, AdjustmentMethodDecidesTheWidth)
{
    Run([&](HWND dialog, CDialogColorManage* object) {
        const int wide = WidthOf(dialog);
        const int difference = object->GetWidthDifference();
        RECT a{}, b{};
        GetWindowRect(Item(dialog, kWideGroup), &a);
        GetWindowRect(Item(dialog, kNarrowGroup), &b);
        ASSERT_GT(difference, 0);
        // Left plus right is twice the centre of a group. For groups at 10 to 410 and 10 to 210
        // this gives 420 - 220 = 200, which is the difference in width when both start at the same
        // left edge.
        EXPECT_EQ(difference, (a.left + a.right) - (b.left + b.right));
        EXPECT_TRUE(object->IsExpanded());
        RECT okBefore{};
        GetWindowRect(Item(dialog, kOk), &okBefore);

        // Method 5 leaves the width as it finds it, so it is tried twice: here from the wide state
        // and near the end from the narrow one.
        SetInt(82, 5);
        object->RefreshControls(nullptr);
        EXPECT_EQ(WidthOf(dialog), wide) << "method 5 keeps the width";

        // Only the first method actually narrows the dialog. The others find it narrow already and
        // must not take the difference off a second time.
        for (LONG method : {1, 2, 3, 4, 9, 10}) {
            SetInt(82, method);
            object->RefreshControls(nullptr);
            EXPECT_EQ(WidthOf(dialog), wide - difference) << "method " << method;
            EXPECT_FALSE(object->IsExpanded());
        }
        RECT okAfter{};
        GetWindowRect(Item(dialog, kOk), &okAfter);
        // These are screen coordinates, so the check holds only if the dialog's own left edge
        // stays in place while its right edge moves in.
        EXPECT_EQ(okAfter.left, okBefore.left - difference);
        EXPECT_EQ(WidthOf(Item(dialog, kWideGroup)), a.right - a.left - difference);

        SetInt(82, 5);
        object->RefreshControls(nullptr);
        EXPECT_EQ(WidthOf(dialog), wide - difference) << "method 5 keeps the narrow width too";
        SetInt(82, 0);
        object->RefreshControls(nullptr);
        // Widening must restore the exact starting sizes; an error of a pixel would add up with
        // every change of method.
        EXPECT_EQ(WidthOf(dialog), wide);
        GetWindowRect(Item(dialog, kOk), &okAfter);
        EXPECT_EQ(okAfter.left, okBefore.left);
    });
}

// The collapsed dialog hides the controls its narrower window cuts off, so
// that no slider is reached with Tab without being seen, and shows them
// again when it expands.
TEST_F(DialogColorManageTest, TheCollapsedDialogHidesWhatLiesBeyondItsEdge)
{
    Run([&](HWND dialog, CDialogColorManage* object) {
        // Collects the ids of child windows that are visible although their right edge passes the
        // dialog's client area; an empty list is the wanted result.
        auto shownBeyondTheEdge = [&] {
            std::vector<int> ids;
            RECT client{};
            GetClientRect(dialog, &client);
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(c, &r);
                // GetWindowRect gives screen coordinates. The rectangle is passed as two points,
                // so both corners are mapped into the dialog's client area.
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
                if (IsWindowVisible(c) && r.right > client.right)
                    ids.push_back(GetDlgCtrlID(c));
            }
            return ids;
        };
        auto shown = [&] {
            int count = 0;
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                count += IsWindowVisible(c) ? 1 : 0;
            return count;
        };
        const int expanded = shown();
        SetInt(82, 1);
        object->RefreshControls(nullptr);
        ASSERT_FALSE(object->IsExpanded());
        EXPECT_EQ(shownBeyondTheEdge(), std::vector<int>{});
        // Guards the check before it: if no control had been hidden, an empty list would only mean
        // that nothing lies beyond the edge.
        EXPECT_LT(shown(), expanded) << "the template has controls in the part that is cut off";
        // Refreshes with the method unchanged, so the width does not change either, and the hidden
        // controls must not be shown again by the ordinary update.
        object->RefreshControls(nullptr);
        EXPECT_EQ(shownBeyondTheEdge(), std::vector<int>{}) << "a second refresh keeps them hidden";
        SetInt(82, 0);
        object->RefreshControls(nullptr);
        EXPECT_TRUE(object->IsExpanded());
        EXPECT_EQ(shown(), expanded);
    });
}

TEST_F(DialogColorManageTest, ResetGivesTheColourFunctionsTheirDefaults)
{
    // Brightness and function 87 are changed before the dialog opens, so Reset has to go back to
    // the model's defaults and not to the values the dialog started with.
    SetInt(85, 9);
    SetInt(87, -4);
    Run([&](HWND dialog, CDialogColorManage*) {
        ASSERT_TRUE(zq::ui::ClickAt(Item(dialog, kCircle), ClientFor(20, -30)));
        // Confirms that the click changed the balance, so that the zeros after Reset mean
        // something.
        ASSERT_NE(Int(88), 0);
        ASSERT_TRUE(zq::ui::ClickButton(Item(dialog, kReset)));
        for (DWORD fid : {85u, 86u, 87u, 88u, 89u, 90u, 92u, 93u, 94u})
            EXPECT_EQ(Int(fid), 0) << fid;
        EXPECT_EQ(TrackPos(dialog, kCyanSlider), 0);
        EXPECT_EQ(TrackPos(dialog, kBrightness), 0);
    });
}

// The pixels of a bitmap; empty when it cannot be read.
std::vector<BYTE> PixelsOf(HBITMAP bitmap)
{
    zq::PixelBuffer pixels;
    // The null test comes first, so the reader is not called without a bitmap. Callers treat the
    // empty result as a missing sample.
    if (!bitmap || !zq::BitmapToPixels(bitmap, pixels))
        return {};
    return pixels.rgba;
}

TEST_F(DialogColorManageTest, AfterSampleFollowsTheCircleAndTheBeforeSampleStays)
{
    Run([&](HWND dialog, CDialogColorManage*) {
        auto* before = ControlOf<CPreviewImage>(dialog, kBefore);
        auto* after = ControlOf<CPreviewImage>(dialog, kAfter);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(before->GetForm(), PreviewForm::Reference);
        EXPECT_EQ(before->GetSampleId(), 4251u);
        EXPECT_EQ(after->GetSampleId(), 4252u);
        // A copy of the pixels is kept, not the bitmap handle, because the control makes its
        // adjusted bitmap anew when the circle moves.
        const std::vector<BYTE> first = PixelsOf(after->GetAdjustedBitmap());
        ASSERT_FALSE(first.empty()) << "no adjusted sample";
        // The reference form is only computed in the extended mode.
        EXPECT_EQ(before->GetAdjustedBitmap(), nullptr);
        ASSERT_TRUE(zq::ui::DragAt(Item(dialog, kCircle), ClientFor(0, 0), ClientFor(-40, 50)));
        const std::vector<BYTE> second = PixelsOf(after->GetAdjustedBitmap());
        // Equal sizes make the next check one of content; vectors of different length would differ
        // in any case.
        ASSERT_EQ(second.size(), first.size());
        EXPECT_NE(second, first);
        // The sample is shown at its size.
        RECT r{};
        GetClientRect(Item(dialog, kAfter), &r);
        EXPECT_EQ(r.right, 64);
        EXPECT_EQ(r.bottom, 48);
    });
}

TEST_F(DialogColorManageTest, AdjustedSampleCarriesTheBalanceAndTone)
{
    SetInt(88, 5);
    SetInt(85, 7);
    Run([&](HWND dialog, CDialogColorManage*) {
        auto* after = ControlOf<CPreviewImage>(dialog, kAfter);
        ASSERT_NE(after, nullptr);
        const auto params = after->CurrentParams();
        ASSERT_TRUE(params.has_value());
        EXPECT_EQ(params->mode, kColorModeBalance);
        // The gamma list stores tenths and the parameters hundredths, so the default element 18
        // becomes 180.
        EXPECT_EQ(params->gamma, 180);
        // The sign turns round between the function and the parameter: a stored 5 is handed on as
        // -5.
        EXPECT_EQ(params->redOrShadows, -Int(88));
        EXPECT_EQ(params->brightness, 7);
        auto* before = ControlOf<CPreviewImage>(dialog, kBefore);
        const auto reference = before->CurrentParams();
        ASSERT_TRUE(reference.has_value());
        // The reference sample ignores the settings made above and keeps neutral values, so it
        // remains something to compare with.
        EXPECT_EQ(reference->brightness, 0);
        EXPECT_EQ(reference->redOrShadows, 0);
    });
}

TEST_F(DialogColorManageTest, WithoutAChosenGammaTheAdjustedSampleTakesThePrintersOwn)
{
    // Element 0 of function 84 means that no gamma has been chosen, and only then does the
    // printer's default count.
    ASSERT_GE(engine->SetCurrentElement(84, 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0), 0);
    const struct {
        DWORD printerGamma; // the model's default gamma, 0: none
        int32_t want;
    } cases[] = {{22, 220}, {15, 150}, {0, 180}};
    std::vector<std::vector<BYTE>> samples;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printerGamma);
        // Set before each dialog opens. 22 becomes 220 and 15 becomes 150, while 0 falls back to
        // 180.
        data->logPrinter.defaultGamma = c.printerGamma;
        Run([&](HWND dialog, CDialogColorManage*) {
            auto* after = ControlOf<CPreviewImage>(dialog, kAfter);
            auto* before = ControlOf<CPreviewImage>(dialog, kBefore);
            ASSERT_NE(after, nullptr);
            ASSERT_NE(before, nullptr);
            const auto params = after->CurrentParams();
            ASSERT_TRUE(params.has_value());
            EXPECT_EQ(params->gamma, c.want);
            const auto reference = before->CurrentParams();
            ASSERT_TRUE(reference.has_value());
            EXPECT_EQ(reference->gamma, 180) << "the sample before keeps the default element";
            samples.push_back(PixelsOf(after->GetAdjustedBitmap()));
            EXPECT_FALSE(samples.back().empty()) << "the sample after is made";
        });
    }
    // A failed assertion in the script would skip its push, so the count is checked before the
    // samples are indexed.
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_NE(samples[0], samples[2]) << "the printer's 2.2 shows in the sample after";
    EXPECT_NE(samples[1], samples[0]);
}

TEST_F(DialogColorManageTest, ExtendedModeComputesBothSamplesFromTheirOwnBitmaps)
{
    ASSERT_GE(engine->SetCurrentElement(6, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), 0);
    ASSERT_GE(engine->SetCurrentElement(250, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0), 0);
    Run([&](HWND dialog, CDialogColorManage*) {
        auto* before = ControlOf<CPreviewImage>(dialog, kBefore);
        auto* after = ControlOf<CPreviewImage>(dialog, kAfter);
        EXPECT_EQ(before->GetSampleId(), 7571u);
        EXPECT_EQ(after->GetSampleId(), 7572u);
        // In the balance mode the before sample has no adjusted bitmap; in the extended mode it is
        // computed like the other one.
        EXPECT_NE(before->GetAdjustedBitmap(), nullptr);
        const auto params = after->CurrentParams();
        ASSERT_TRUE(params.has_value());
        EXPECT_EQ(params->mode, kColorModeExtended);
        // This field carries the value of function 250, set to 1 above.
        EXPECT_EQ(params->saturationOrWhiteStep, 1);
    });
}

TEST_F(DialogColorManageTest, CursorOverTheCircleIsTheCirclesAndGoesBackWithTheDialog)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    Run([&](HWND dialog, CDialogColorManage*) {
        HWND circle = Item(dialog, kCircle);
        // Moves the real cursor and then sends a move message whose coordinates are zero, because
        // the dialog reads the cursor position itself. What comes back is the cursor of the window
        // class, which is where the dialog puts the circle's cursor.
        const auto moveTo = [&](POINT client) {
            ClientToScreen(circle, &client);
            SetCursorPos(client.x, client.y);
            SendMessageW(dialog, WM_MOUSEMOVE, 0, 0);
            return reinterpret_cast<HCURSOR>(GetClassLongPtrW(dialog, GCLP_HCURSOR));
        };
        // The class must start with the arrow, or the comparisons below would say nothing about
        // the change.
        ASSERT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(dialog, GCLP_HCURSOR)), arrow);
        const HCURSOR inside = moveTo(ClientFor(0, 0));
        EXPECT_NE(inside, arrow);
        EXPECT_NE(inside, nullptr);
        EXPECT_EQ(moveTo(POINT{2, 2}), arrow) << "outside the circle";
        // Coming back into the circle gives the same handle as before, not a second cursor.
        EXPECT_EQ(moveTo(ClientFor(5, 5)), inside);
        // Moving without the button changes no setting.
        EXPECT_EQ(Int(92), 0);
    });
    // Every dialog shares the class: the arrow is back once this one is gone.
    WNDCLASSEXW dialogClass{};
    // #32770 is the class name Windows gives its dialogs. It is looked up by name because the
    // dialog window no longer exists at this point.
    ASSERT_TRUE(GetClassInfoExW(nullptr, u"#32770", &dialogClass));
    EXPECT_EQ(dialogClass.hCursor, arrow);
}

TEST_F(DialogColorManageTest, PhotoCorrectionPictureFollowsItsFunction)
{
    // Kind 3 is one of the two that GetColorPreviewBitmapID answers with a picture id.
    SetInt(132, 3);
    Run([&](HWND dialog, CDialogColorManage* object) {
        auto* photo = ControlOf<CQMVImage>(dialog, kDialogColorManagePhoto);
        ASSERT_NE(photo, nullptr);
        EXPECT_TRUE(photo->HasLoaded());
        EXPECT_NE(photo->GetBitmap(), nullptr);
        // Kind 5 is answered with 0. The refresh then leaves the loaded picture alone instead of
        // clearing it.
        SetInt(132, 5);
        object->RefreshControls(nullptr);
        EXPECT_NE(photo->GetBitmap(), nullptr) << "a kind without a picture keeps the last one";
    });
}

TEST_F(DialogColorManageTest, PhotoCorrectionPictureStaysEmptyForOtherKinds)
{
    // The same kind as above, but set before the dialog opens, so there is no earlier picture to
    // keep and nothing is loaded.
    SetInt(132, 5);
    Run([&](HWND dialog, CDialogColorManage*) {
        auto* photo = ControlOf<CQMVImage>(dialog, kDialogColorManagePhoto);
        ASSERT_NE(photo, nullptr);
        EXPECT_FALSE(photo->HasLoaded());
    });
}

} // namespace
