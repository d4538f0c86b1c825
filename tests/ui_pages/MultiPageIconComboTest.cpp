// The page-layout combo on an extended combo box: the plain combo's list,
// each entry with its picture, the greyed pictures while disabled, and no
// pictures at all when one of them cannot be loaded.
#include "ui/pages/MultiPageIconCombo.h"
#include "ui/pages/MultiPageCombo.h"

#include <string>

#include "platform/ui/CommCtrl.h"
#include "tests/ui_pages/PrintSettingsFixture.h"

using namespace zq::test;

namespace {

// Opens real dialogs whose style carries the page-layout combo twice, once on an extended combo
// box with pictures and once on a plain combo. SetUp prepares that style before a test opens the
// package, and the tests then compare the entries, the image index of each item and the image list
// attached to the window. Choices go in through SelectComboItem and come back as the values of
// function 20, pages per sheet, and function 23, the poster. The last test needs no dialog, as it
// asks the static ImageOf directly.
constexpr WORD kMultiPageIconComboIconCombo = 7615;

class MultiPageIconComboTest : public PrintSettingsFixture {
protected:
    void SetUp() override
    {
        PrintSettingsFixture::SetUp();
        // The icon combo on its extended item, and the same type on the
        // plain combo item of the page-layout combo.
        std::string style = PagesStyleTemplate();
        // This text has to match the template's item character for character. If it does not, find
        // gives npos and replace throws std::out_of_range, so a reworded template stops the tests
        // here in SetUp.
        const std::string plain = R"(<CL f="20" CL="7601" T="202"/>)";
        style.replace(style.find(plain), plain.size(),
                      R"(<CL f="20" CL="7601" T="499"/><CL f="20" CL="7615" T="499"/>)");
        WriteStyle(style);
    }
    static UIProc::CMultiPageIconCombo* Combo(HWND dialog)
    {
        return ControlOf<UIProc::CMultiPageIconCombo>(dialog, kMultiPageIconComboIconCombo);
    }
    // Asks the window itself which list is attached, so a test can tell the list on display from
    // the two lists the combo object merely holds.
    static HIMAGELIST ShownList(HWND dialog)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessageW(GetDlgItem(dialog, kMultiPageIconComboIconCombo), CBEM_GETIMAGELIST, 0, 0));
    }
    // Gives one image index per entry in list order, -1 standing for an entry without a picture. A
    // missing combo gives an empty vector, because the loop tests the pointer before it calls
    // GetCount.
    static std::vector<int> ItemImages(HWND dialog)
    {
        std::vector<int> images;
        UIProc::CMultiPageIconCombo* combo = Combo(dialog);
        for (int i = 0; combo && i < combo->GetCount(); ++i)
            images.push_back(combo->ItemImage(i));
        return images;
    }
};

} // namespace

TEST_F(MultiPageIconComboTest, EachEntryShowsItsPictureAndAChoiceWritesThePageLayout)
{
    ASSERT_TRUE(OpenPages());
    RunPages([&](HWND dialog) {
        UIProc::CMultiPageIconCombo* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Items(dialog, kMultiPageIconComboIconCombo),
                  (std::vector<std::u16string>{u"No poster", u"2 pages", u"4 pages", u"Poster 2 x 2"}));
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>{0, 1, 2, 3}))
            << "off, two pages, four pages and the poster each have their own picture";
        ASSERT_NE(combo->GetNormalList(), nullptr);
        EXPECT_EQ(ImageList_GetImageCount(combo->GetNormalList()), 4);
        EXPECT_EQ(ImageList_GetImageCount(combo->GetGreyedList()), 4);
        EXPECT_EQ(ShownList(dialog), combo->GetNormalList()) << "an enabled combo shows the normal pictures";

        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kMultiPageIconComboIconCombo), 3));
        EXPECT_EQ(Value(23), 1u);
        EXPECT_EQ(Value(20), 0u);
        EXPECT_EQ(Selection(dialog, kMultiPageIconComboIconCombo), 3);
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>{0, 1, 2, 3})) << "the rebuilt lists keep the pictures";
        // The lists are rebuilt after a choice, yet the combo pointer taken at the start is used
        // again below, so the control object has to outlive its refreshes.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, kMultiPageIconComboIconCombo), 0));
        EXPECT_EQ(Value(23), 0u);
        EXPECT_EQ(combo->GetElementID(), 0u);
    });
}

TEST_F(MultiPageIconComboTest, TheTypeMakesThePlainComboOnAPlainComboItem)
{
    ASSERT_TRUE(OpenPages());
    RunPages([&](HWND dialog) {
        ASSERT_NE(DialogOf(dialog), nullptr);
        UIProc::CComCtrl* plain = DialogOf(dialog)->FindControl(PagesId::MultiPage);
        EXPECT_NE(dynamic_cast<UIProc::CMultiPageCombo*>(plain), nullptr);
        // A null pointer would pass this check too; the cast before it is what rules that out.
        EXPECT_EQ(dynamic_cast<UIProc::CMultiPageIconCombo*>(plain), nullptr);
        EXPECT_NE(Combo(dialog), nullptr);
    });
}

TEST_F(MultiPageIconComboTest, ADisabledComboShowsTheGreyedPictures)
{
    auto functions = PagesModelFunctions();
    // With element 0 alone in both functions there is nothing to choose, which disables the combo
    // and so brings in the greyed list.
    functions[20] = R"(<E e="0" D="t" r="7610"/>)";
    functions[23] = R"(<E e="0" D="t" r="7613"/>)";
    ASSERT_TRUE(OpenPages(functions));
    RunPages([&](HWND dialog) {
        UIProc::CMultiPageIconCombo* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Items(dialog, kMultiPageIconComboIconCombo), (std::vector<std::u16string>{u"1 page"}));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kMultiPageIconComboIconCombo)));
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>{0})) << "the fallback is an off entry";
        ASSERT_NE(combo->GetGreyedList(), nullptr);
        EXPECT_EQ(ShownList(dialog), combo->GetGreyedList());
    });
}

TEST_F(MultiPageIconComboTest, APictureThatCannotBeLoadedLeavesTheComboWithoutPictures)
{
    auto functions = PagesModelFunctions();
    // Element 4 adds a second poster as the fifth entry. ImageOf does have icon numbers for it, so
    // what fails is the loading, and that one failure takes the pictures from all five entries.
    functions[23] = R"(<E e="0" D="t" r="7613"/><E e="1" r="7614"/><E e="4" r="7614"/>)";
    ASSERT_TRUE(OpenPages(functions));
    RunPages([&](HWND dialog) {
        UIProc::CMultiPageIconCombo* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Items(dialog, kMultiPageIconComboIconCombo).size(), 5u) << "the entries are listed all the same";
        EXPECT_EQ(combo->GetNormalList(), nullptr);
        EXPECT_EQ(combo->GetGreyedList(), nullptr);
        EXPECT_EQ(ItemImages(dialog), (std::vector<int>(5, -1)));
    });
}

TEST(MultiPageIconComboImages, EntriesMapToTheirNormalAndGreyedIcons)
{
    using UIProc::CMultiPageIconCombo;
    using UIProc::MultiPageEntry;
    struct Case {
        MultiPageEntry entry;
        DWORD normal;
        DWORD greyed;
    };
    // Both off entries share one icon. Each greyed number is the normal one plus 7, as in 57618
    // and 57625, and an element without a picture gives 0 for both.
    const Case cases[] = {
        {{20, 0, 0}, 57617, 57624}, {{23, 0, 0}, 57617, 57624}, {{20, 1, 0}, 57618, 57625}, {{20, 2, 0}, 57619, 57626},
        {{20, 3, 0}, 0, 0},         {{23, 1, 0}, 57620, 57627}, {{23, 4, 0}, 57623, 57630}, {{23, 5, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const UIProc::SEntryImage image = CMultiPageIconCombo::ImageOf(c.entry);
        EXPECT_EQ(image.normal, c.normal) << c.entry.functionId << "/" << c.entry.eid;
        EXPECT_EQ(image.greyed, c.greyed) << c.entry.functionId << "/" << c.entry.eid;
    }
}
