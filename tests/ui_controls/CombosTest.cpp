// Plain combo boxes over the element names, and the image combos: icon
// sizes by the image scale, the greyed list of a disabled combo, colour
// swatches and a colour element that cannot be drawn.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "ui/framework/controls/ColorComboEx.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/IconComboEx.h"

using namespace zq::test;

namespace {

// A combo that counts the items it inserted.
class CountingCombo : public UIProc::CCombo {
public:
    using CCombo::CCombo;
    // Counts the attempt before passing it on, so an insertion that the base class refuses is
    // counted as well.
    int InsertString(int index, LPCWSTR text) override
    {
        ++inserted;
        return CCombo::InsertString(index, text);
    }
    int inserted = 0;
};

class CombosTest : public ControlsFixture {
protected:
    // The sub-manager makes the class for the gallery's control id.
    template <typename Control>
    void MakeFor(DWORD controlId)
    {
        // The factory is called later, when the dialog makes its controls, so it holds its own
        // copy of the id. This must be set before the dialog is run, or the control would already
        // exist in its usual class.
        indicators->makeControl = [controlId](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                              UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
            // Starts at 0 so that a node without a control id compares as 0 and is not taken for
            // the wanted control. Null is the answer for each node that does not match.
            DWORD id = 0;
            node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
            return id == controlId ? std::make_unique<Control>(dialog, node, p) : nullptr;
        };
    }
    // Reads the texts back from the combo itself, in list order, so tests compare what is offered
    // rather than what the element data says.
    static std::vector<std::u16string> Items(UIProc::CCombo& combo)
    {
        std::vector<std::u16string> items;
        for (int i = 0; i < combo.GetCount(); ++i) {
            items.emplace_back();
            combo.GetItemText(i, items.back());
        }
        return items;
    }
    static SIZE ImageSize(HIMAGELIST list)
    {
        // The sizes start at zero, so a list that cannot be measured gives 0 by 0 and fails the
        // comparison instead of comparing stray values.
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        return SIZE{cx, cy};
    }
};

bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }

} // namespace

// Counts insertions to tell a kept list from one that was cleared and filled again with the same
// names, which would look identical from outside.
TEST_F(CombosTest, TheListKeepsItsItemsWhileTheElementsAreUnchanged)
{
    MakeFor<CountingCombo>(705);
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* combo = ControlOf<CountingCombo>(dialog, 705);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Items(*combo), (std::vector<std::u16string>{u"Plain", u"Glossy", u"Matte"}));
        // Item data holds the element id, while positions count from zero: position 2 carries
        // element 3. Selecting position 1 below therefore stores 2 in element 63.
        EXPECT_EQ(combo->GetItemData(2), 3u);
        EXPECT_EQ(combo->GetCurSel(), 0);
        // Taken after the dialog has filled the list, so the first fill is not counted against the
        // refresh that follows the selection.
        const int inserted = combo->inserted;
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 705), 1));
        EXPECT_EQ(Value(63), 2u);
        EXPECT_EQ(combo->inserted, inserted) << "the refresh kept the list";
        EXPECT_EQ(combo->GetCurSel(), 1);
        EXPECT_EQ(Text(dialog, 718), u"Glossy") << "the current-value text follows";

        // Opening the drop-down widens it for an item wider than the box.
        HWND window = GetDlgItem(dialog, 705);
        RECT box{};
        GetClientRect(window, &box);
        // Adds a long text straight to the combo, beyond the three element names, so that the
        // drop-down has a reason to grow.
        combo->AddString(u"A paper name that is far wider than the box itself");
        EXPECT_EQ(combo->OnNotify(CBN_DROPDOWN), 1);
        // A client rectangle starts at 0, so box.right is the width of the box. The drop-down must
        // exceed it by more than 17 pixels.
        EXPECT_GT(SendMessageW(window, CB_GETDROPPEDWIDTH, 0, 0), box.right + 17);
    });
}

TEST_F(CombosTest, AnIconComboScalesItsImagesWithTheSharedImageScale)
{
    struct Case {
        double scale;
        SIZE size;
    };
    // The unscaled image is 40 by 25. At 1.5 it becomes 60 by 37, with 37.5 rounded down; at 0.8
    // it stays 40 by 25, so a scale below 1 does not shrink it.
    for (const Case c : {Case{1.5, {60, 37}}, Case{0.8, {40, 25}}}) {
        SCOPED_TRACE(c.scale);
        package.reset();
        ASSERT_TRUE(OpenControls());
        // Set before the dialog is run, because the combo's image lists take their size from the
        // scale when they are built.
        manager->SetImageScale(c.scale);
        RunWith(700, [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CIconComboEx>(dialog, 722);
            ASSERT_NE(combo, nullptr) << "a ComboBoxEx32 item makes the icon combo";
            ASSERT_NE(combo->GetNormalList(), nullptr);
            EXPECT_TRUE(ImageSize(combo->GetNormalList()) == c.size);
            EXPECT_EQ(ImageList_GetImageCount(combo->GetNormalList()), 2);
            EXPECT_EQ(ImageList_GetImageCount(combo->GetGreyedList()), 2);
            COMBOBOXEXITEMW item{};
            // The mask asks for the image index alone, so no text buffer is needed. Item 1 must
            // point at image 1, which shows that items and images run in the same order.
            item.mask = CBEIF_IMAGE;
            item.iItem = 1;
            ASSERT_TRUE(SendMessageW(GetDlgItem(dialog, 722), CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(item.iImage, 1);
            EXPECT_EQ(combo->GetCount(), 2);
        });
    }
}

// Follows the list attached to the window through Normal, Disabled and Normal again, then compares
// pixels of the two lists to show that the greyed one really is paler.
TEST_F(CombosTest, ADisabledImageComboShowsTheGreyedImages)
{
    MakeFor<UIProc::CColorComboEx>(722);
    ReplaceInTemplate("<CL f=\"71\" CL=\"722\" T=\"498\"/>", "<CL f=\"79\" CL=\"722\" T=\"498\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CColorComboEx>(dialog, 722);
        ASSERT_NE(combo, nullptr);
        HWND window = GetDlgItem(dialog, 722);
        // Asks the window each time instead of keeping the handle, since the state changes swap
        // the list that it holds.
        auto shown = [window] { return reinterpret_cast<HIMAGELIST>(SendMessageW(window, CBEM_GETIMAGELIST, 0, 0)); };
        ASSERT_NE(combo->GetNormalList(), nullptr);
        EXPECT_EQ(shown(), combo->GetNormalList());
        EXPECT_EQ(combo->AdjustState(UIProc::ControlState::Disabled), UIProc::ControlState::Disabled);
        EXPECT_EQ(shown(), combo->GetGreyedList());
        combo->AdjustState(UIProc::ControlState::Normal);
        EXPECT_EQ(shown(), combo->GetNormalList());

        // The red swatch inside its black frame, and halfway to white greyed.
        HICON red = ImageList_GetIcon(combo->GetNormalList(), 0, 0);
        HICON pale = ImageList_GetIcon(combo->GetGreyedList(), 0, 0);
        ASSERT_NE(red, nullptr);
        ASSERT_NE(pale, nullptr);
        ICONINFO redInfo{};
        ICONINFO paleInfo{};
        ASSERT_TRUE(GetIconInfo(red, &redInfo));
        ASSERT_TRUE(GetIconInfo(pale, &paleInfo));
        zq::PixelBuffer redPixels;
        zq::PixelBuffer palePixels;
        ASSERT_TRUE(zq::BitmapToPixels(redInfo.hbmColor, redPixels));
        ASSERT_TRUE(zq::BitmapToPixels(paleInfo.hbmColor, palePixels));
        // Halfway down but only at column 2, just inside the frame on the left. The same offset is
        // used for the pale picture, which relies on both images having the same size.
        const std::size_t centre = (static_cast<std::size_t>(redPixels.height / 2) * redPixels.width + 2) * 4;
        EXPECT_EQ(redPixels.rgba[centre], 255);
        EXPECT_EQ(redPixels.rgba[centre + 1], 0);
        // Green shows the greying: (0 + 255) / 2 rounds down to 127. Red would prove nothing,
        // because 255 averaged with 255 is still 255.
        EXPECT_EQ(palePixels.rgba[centre + 1], 127);
        EXPECT_EQ(redPixels.rgba[1], 0) << "the corner is the black frame";
        // GetIconInfo hands out new colour and mask bitmaps for each icon, and ImageList_GetIcon
        // creates new icons. The caller owns them all, so four bitmaps and two icons are released
        // here.
        for (HBITMAP b : {redInfo.hbmColor, redInfo.hbmMask, paleInfo.hbmColor, paleInfo.hbmMask})
            DeleteObject(b);
        DestroyIcon(red);
        DestroyIcon(pale);
    });
}

// The build stops at the element without blue: no images at all.
TEST_F(CombosTest, AColourElementWithoutBlueLeavesTheComboWithoutImages)
{
    MakeFor<UIProc::CColorComboEx>(722);
    ReplaceInTemplate("<CL f=\"71\" CL=\"722\" T=\"498\"/>", "<CL f=\"80\" CL=\"722\" T=\"498\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CColorComboEx>(dialog, 722);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetNormalList(), nullptr);
        EXPECT_EQ(combo->GetGreyedList(), nullptr);
        // The window must have no list either, so that the items cannot point at images of a
        // half-built one.
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 722), CBEM_GETIMAGELIST, 0, 0), 0);
        // Element 1 is offered by name, yet it has no image to point at, and -1 says so.
        EXPECT_EQ(combo->ImageIndexOf(1), -1);
        EXPECT_EQ(combo->GetCount(), 2) << "the names are still offered";
    });
}

// The current element is not selectable: it is not offered, nothing is
// selected and the control's element is the combo's error value.
TEST_F(CombosTest, ACurrentValueOutsideTheListLeavesNoSelection)
{
    // Ties the combo to element 84 instead of 63 before the controls are opened. Its list has two
    // items and starts with element 2, so element 1 is the one left out.
    ReplaceInTemplate("<CL f=\"63\" CL=\"705\" T=\"1\"/>", "<CL f=\"84\" CL=\"705\" T=\"1\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CCombo>(dialog, 705);
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetItemData(0), 2u);
        EXPECT_EQ(combo->GetCurSel(), CB_ERR);
        // With no selection there is no item data to read, so CB_ERR, which is -1, comes back as
        // the unsigned value 4294967295. Callers must not take it for an element id.
        EXPECT_EQ(combo->GetElementID(), static_cast<DWORD>(CB_ERR));
        // Having no selection is reported as a change, even though the user has not touched the
        // combo.
        EXPECT_EQ(combo->IsValueChanged(), 1);
    });
}

// An image combo's drop-down also makes room for the image of every item.
TEST_F(CombosTest, AnImageCombosDropDownMakesRoomForTheImages)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* icons = ControlOf<UIProc::CIconComboEx>(dialog, 722);
        ASSERT_NE(icons, nullptr);
        // Both combos get the same long text, and it is the widest item in each. Its width cancels
        // out in the subtraction below, leaving only the room made for the image.
        const std::u16string wide = u"A paper name that is far wider than the box itself";
        icons->AddString(wide.c_str());
        // The handler is called directly, so the width is worked out without a list having to open
        // on screen.
        ASSERT_EQ(icons->OnNotify(CBN_DROPDOWN), 1);
        const auto withImages = SendMessageW(GetDlgItem(dialog, 722), CB_GETDROPPEDWIDTH, 0, 0);
        auto* plain = ControlOf<UIProc::CCombo>(dialog, 705);
        ASSERT_NE(plain, nullptr);
        plain->AddString(wide.c_str());
        ASSERT_EQ(plain->OnNotify(CBN_DROPDOWN), 1);
        const auto withoutImages = SendMessageW(GetDlgItem(dialog, 705), CB_GETDROPPEDWIDTH, 0, 0);
        EXPECT_EQ(withImages - withoutImages, 40) << "the icon width at scale 1";
    });
}
