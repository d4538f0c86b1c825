// The duplex combo on an extended combo box: the plain combo's list and
// choices, pictures for the off entry and the two long-edge variants, and
// the greyed pictures while the combo is locked.
#include "ui/pages/DuplexIconCombo.h"
#include "ui/pages/DuplexCombo.h"

#include "platform/ui/CommCtrl.h"
#include "tests/ui_pages/LayoutControlsFixture.h"

namespace {

using zq::test::DuplexModel;

// The control string below and the ids here name the same items: 3909 is the icon combo under
// test, 3901 the plain combo beside it. A number changed on one side has to change on the other,
// or the lookups by id return nothing.
constexpr WORD kDuplexIconComboDialog = 3900;
constexpr WORD kDuplexIconComboIconCombo = 3909;

// The plain combo item carries the same type: it gets no control.
constexpr char kDuplexIconComboControls[] = R"(
<CL f="26" CL="3901" T="500"/>
<CL f="26" CL="3909" T="500"/>)";

// OpenDuplex must succeed before RunWith, since the dialog is run on the package it opens. Inside
// the script the tests compare two views of the control: the C++ object found by id, and the
// window itself asked through messages.
class DuplexIconComboTest : public zq::test::LayoutControlsFixture {
protected:
    bool OpenDuplex() { return OpenLayout(DuplexModel(), kDuplexIconComboControls, kDuplexIconComboDialog); }
    static UIProc::CDuplexIconCombo* Combo(HWND dialog)
    {
        return ControlOf<UIProc::CDuplexIconCombo>(dialog, kDuplexIconComboIconCombo);
    }
    static HIMAGELIST ShownList(HWND dialog)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessageW(GetDlgItem(dialog, kDuplexIconComboIconCombo), CBEM_GETIMAGELIST, 0, 0));
    }
    // The combo is tested in the loop condition, so a missing control gives an empty vector and
    // the comparison fails instead of the test crashing.
    static std::vector<int> ItemImages(HWND dialog)
    {
        std::vector<int> images;
        UIProc::CDuplexIconCombo* combo = Combo(dialog);
        for (int i = 0; combo && i < combo->GetCount(); ++i)
            images.push_back(combo->ItemImage(i));
        return images;
    }
};

} // namespace

TEST_F(DuplexIconComboTest, TheOffEntryAndBothEdgesOfPlainTwoSidedPrintingShowTheirPictures)
{
    ASSERT_TRUE(OpenDuplex());
    data->logPrinter.capsCommon = 0x400; // every entry is listed
    RunWith(kDuplexIconComboDialog, [&](HWND dialog) {
        UIProc::CDuplexIconCombo* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_NE(dynamic_cast<UIProc::CDuplexCombo*>(zq::test::DialogOf(dialog)->FindControl(3901)), nullptr)
            << "the plain duplex combo on the plain combo item";
        EXPECT_EQ(dynamic_cast<UIProc::CDuplexIconCombo*>(zq::test::DialogOf(dialog)->FindControl(3901)), nullptr);
        EXPECT_EQ(ComboTexts(GetDlgItem(dialog, kDuplexIconComboIconCombo)),
                  (std::vector<std::u16string>{u"Off", u"Long edge", u"Short edge", u"Booklet, long edge",
                                               u"Booklet, short edge", u"Second duplex"}));
        // Positions 0 to 2 are off, long edge and short edge; -1 means that an entry has no
        // picture, as for the two booklets and the second duplex. The three indexes fit the three
        // images counted in each list below.
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>{0, 1, 2, -1, -1, -1}));
        ASSERT_NE(combo->GetNormalList(), nullptr);
        EXPECT_EQ(ImageList_GetImageCount(combo->GetNormalList()), 3);
        EXPECT_EQ(ImageList_GetImageCount(combo->GetGreyedList()), 3);
        EXPECT_EQ(ShownList(dialog), combo->GetNormalList());

        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kDuplexIconComboIconCombo), 1));
        EXPECT_EQ(Value(26), 1u);
        // The model starts function 28 at 127, so a zero here can only come from the choice just
        // made.
        EXPECT_EQ(Value(28), 0u) << "duplex switched on clears the margin";
        EXPECT_EQ(combo->IsValueChanged(), 0);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kDuplexIconComboIconCombo), 0));
        EXPECT_EQ(Value(26), 0u);
        // The last entry belongs to function 202 and not to 26. Function 26 therefore stays at 0,
        // and the list must still stand at position 5 rather than fall back to the off entry that
        // 26 alone would suggest.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kDuplexIconComboIconCombo), 5));
        EXPECT_EQ(Value(202), 1u);
        EXPECT_EQ(Value(26), 0u);
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kDuplexIconComboIconCombo), CB_GETCURSEL, 0, 0), 5);
    });
}

TEST_F(DuplexIconComboTest, ALockedComboShowsTheGreyedPictures)
{
    ASSERT_TRUE(OpenDuplex());
    // Function 170 at 1 is what locks the combo in this test. It is set before the dialog opens
    // because the script sends no refresh that would make the combo look again.
    Set(170, 1);
    RunWith(kDuplexIconComboDialog, [&](HWND dialog) {
        UIProc::CDuplexIconCombo* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDuplexIconComboIconCombo)));
        ASSERT_NE(combo->GetGreyedList(), nullptr);
        // The handles themselves are compared: the window has to hold the greyed list that the
        // object owns up to, not another list with the same pictures.
        EXPECT_EQ(ShownList(dialog), combo->GetGreyedList());
    });
}

TEST_F(DuplexIconComboTest, ADuplexOnlyPrinterShowsItsSingleEntryWithoutAPicture)
{
    ASSERT_TRUE(OpenDuplex());
    // With function 232 at 1 the whole list shrinks to one entry, so position 0 is no longer the
    // off entry and must not take its picture.
    Set(232, 1);
    RunWith(kDuplexIconComboDialog, [&](HWND dialog) {
        EXPECT_EQ(ComboTexts(GetDlgItem(dialog, kDuplexIconComboIconCombo)),
                  (std::vector<std::u16string>{u"Duplex only"}));
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>{-1}))
            << "the duplex-only entry is element 1 of function 26 without a variant";
    });
}

TEST(DuplexIconComboImages, EntriesMapToTheirNormalAndGreyedIcons)
{
    // An expected 0 stands for no icon. ImageOf is static and takes the entry alone, so this test
    // needs neither a dialog nor a fixture.
    struct Case {
        UIProc::DuplexEntry entry;
        DWORD normal;
        DWORD greyed;
    };
    // Function, element and variant decide together. 26/1/2 and 26/1/3 differ in the variant alone
    // and get 57612 and 57613, while 26/1/0 gets none; 202/1/1 shows that the element and a
    // variant do not suffice without function 26. Each greyed icon is the normal one plus 3.
    const Case cases[] = {
        {{26, 0, 1, 3050}, 57611, 57614}, {{26, 1, 2, 3051}, 57612, 57615}, {{26, 1, 3, 3052}, 57613, 57616},
        {{26, 2, 2, 3053}, 0, 0},         {{26, 1, 0, 3063}, 0, 0},         {{202, 1, 1, 3055}, 0, 0},
    };
    for (const Case& c : cases) {
        const UIProc::SEntryImage image = UIProc::CDuplexIconCombo::ImageOf(c.entry);
        EXPECT_EQ(image.normal, c.normal) << c.entry.functionId << "/" << c.entry.elementId << "/" << c.entry.variant;
        EXPECT_EQ(image.greyed, c.greyed) << c.entry.functionId << "/" << c.entry.elementId << "/" << c.entry.variant;
    }
}
