// The header and footer controls: the face shown is the installed face the
// display draws with, the style list holds the switches the model has and a
// choice writes only the switch that changed, the size range and the resets.
#include <gtest/gtest.h>

#include "tests/settings/ValidatorFixture.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/pages/PageFactories.h"

namespace zq::test {
namespace {

// HeaderFooterTemplate spells out the same numbers for the dialog and its controls, so the two
// places have to change together.
constexpr WORD kPage = 8160;
constexpr int kText = 8161, kFace = 8162, kSize = 8163, kStyles = 8164;

// Element 0 is the default, so each style starts switched off, and a 1 read later was written by
// the test's choice.
std::string Named(DWORD fid, const char* name)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">" + name +
           "</N><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>";
}

// Text 810, face 811, size 812 (6 to 72), the styles 816 to 818 (817 only
// when asked for).
std::string HeaderFooterModel(const std::string& face, bool withItalic)
{
    std::string f = "<F f=\"810\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"64\">Page</S></E></F>";
    f += "<F f=\"811\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"32\">" + face + "</S></E></F>";
    f += IntFunction(812, 6, 72, 10);
    // Leaving 817 out moves 818 from the third to the second place, which the style list test
    // relies on.
    f += Named(816, "Bold") + (withItalic ? Named(817, "Italic") : "") + Named(818, "Underline");
    return "<f>" + f + "</f>";
}

// The style list 8164 is the one control of the four that names no function in the template. Its
// entries carry their function ids as item data instead.
std::string HeaderFooterTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600"><CL CL="1" T="17"/></DG>
    <DG DI="8160">
      <CL f="810" CL="8161" T="518"/>
      <CL f="811" CL="8162" T="516"/>
      <CL f="812" CL="8163" T="521"/>
      <CL CL="8164" T="517"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI><MG m="24" CI="5900" TI="5901" BT="1" c="-3"/></MI>
</s>)";
}

// SetUp writes the template first, then a test opens a model with OpenWith, and Run shows the page
// on that package. Each OpenWith starts from a fresh model, so nothing chosen in one round of a
// loop is carried into the next.
class HeaderFooterTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        UIProc::InstallDriverUIFactories();
        WriteStyle(HeaderFooterTemplate());
    }
    bool OpenWith(const std::string& face, bool withItalic = true) { return Open(HeaderFooterModel(face, withItalic)); }
    std::u16string String(DWORD fid)
    {
        // 79 of the 80 zeroed characters are offered, which leaves a zero at the end for the
        // conversion to a string.
        WCHAR buffer[80] = {};
        engine->GetStringValue(fid, buffer, 79, nullptr, 0);
        return buffer;
    }
    std::u16string Shown(HWND dialog, int id)
    {
        WCHAR buffer[80] = {};
        GetDlgItemTextW(dialog, id, buffer, 80);
        return buffer;
    }
    void Run(const std::function<void(HWND)>& script)
    {
        // The script is registered under the page's id before RunDialog, because it runs while
        // that call is still showing the dialog. Window handles are valid inside the script;
        // engine values can also be read after it.
        zq::ui::SetDialogScript(kPage, [&](HWND dialog) { script(dialog); });
        manager->RunDialog(nullptr, package.get(), kPage);
    }
};

TEST_F(HeaderFooterTest, AnInstalledFaceIsSelectedAndAMissingOneFallsBack)
{
    // The third name starts with that of an installed face, so a match by prefix would show DejaVu
    // Serif. Cut to 31 characters it still equals no installed name and falls back like the
    // second.
    const std::pair<std::string, std::u16string> cases[] = {
        {"DejaVu Serif", u"DejaVu Serif"},
        {"Nowhere Sans", u"DejaVu Sans"},
        {"DejaVu Serif 0123456789abcdefghi", u"DejaVu Sans"}, // 32 characters, compared as 31
    };
    for (const auto& [stored, shown] : cases) {
        ASSERT_TRUE(OpenWith(stored));
        Run([&](HWND dialog) { EXPECT_EQ(Shown(dialog, kFace), shown) << stored; });
    }
}

TEST_F(HeaderFooterTest, ChoosingAFaceWritesItAndOKWritesItAgain)
{
    ASSERT_TRUE(OpenWith("Nowhere Sans"));
    Run([&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kFace);
        // A start of -1 searches the list from its first entry. A face that is not listed gives a
        // negative result, which the next check stops at before it is used as an index.
        const auto serif = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(u"DejaVu Serif"));
        ASSERT_GE(serif, 0);
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, static_cast<int>(serif)));
        // Read before OK is pressed: the choice itself writes the face. The check after the dialog
        // shows that OK keeps it.
        EXPECT_EQ(String(811), u"DejaVu Serif");
        zq::ui::ClickButton(GetDlgItem(dialog, 1));
    });
    EXPECT_EQ(String(811), u"DejaVu Serif");
}

// A face shown for an empty or missing stored face is the display's choice,
// not the user's: OK without a choice leaves the stored face as it was.
TEST_F(HeaderFooterTest, OKWithoutAChoiceLeavesTheStoredFace)
{
    for (const std::string stored : {"", "Nowhere Sans", "DejaVu Serif"}) {
        ASSERT_TRUE(OpenWith(stored));
        Run([&](HWND dialog) {
            EXPECT_NE(Shown(dialog, kFace), u"") << "a face is shown for \"" << stored << "\"";
            zq::ui::ClickButton(GetDlgItem(dialog, 1));
        });
        // The stored names are plain ASCII, so widening them character by character gives the
        // exact text to compare with.
        EXPECT_EQ(String(811), std::u16string(stored.begin(), stored.end())) << stored;
    }
}

TEST_F(HeaderFooterTest, TheStyleListHoldsTheSwitchesTheModelHas)
{
    for (bool withItalic : {true, false}) {
        ASSERT_TRUE(OpenWith("DejaVu Sans", withItalic));
        Run([&](HWND dialog) {
            // Entry 1 tells whether the gap closes: with italic it is 817, without it 818 moves up
            // from place 2 to place 1.
            EXPECT_EQ(SendDlgItemMessageW(dialog, kStyles, LB_GETCOUNT, 0, 0), withItalic ? 3 : 2);
            EXPECT_EQ(SendDlgItemMessageW(dialog, kStyles, LB_GETITEMDATA, 1, 0), withItalic ? 817 : 818);
        });
    }
}

TEST_F(HeaderFooterTest, ChoosingAStyleWritesOnlyThatSwitch)
{
    ASSERT_TRUE(OpenWith("DejaVu Sans"));
    Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kStyles);
        // LB_SETSEL sends the parent no notification, so the test sends LBN_SELCHANGE itself
        // below. Index 2 is function 818, after 816 and 817.
        SendMessageW(list, LB_SETSEL, TRUE, 2);
        zq::ui::ClearMessageBoxes();
        // The control id goes into the low word and the notification code into the high word: 8164
        // is 0x1FE4 and LBN_SELCHANGE is 1, which gives 0x11FE4.
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(kStyles | (LBN_SELCHANGE << 16)),
                     reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(data->GetItemValue(818, 0), 1u);
        EXPECT_EQ(data->GetItemValue(816, 0), 0u);
        EXPECT_EQ(data->GetItemValue(817, 0), 0u);
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty()) << "no message for a style";
    });
}

TEST_F(HeaderFooterTest, TheSizeRangeAndTheTextShowTheirFunctions)
{
    ASSERT_TRUE(OpenWith("DejaVu Sans"));
    Run([&](HWND dialog) {
        // The control shows the limits of function 812, not its value of 10.
        EXPECT_EQ(Shown(dialog, kSize), u"[6 ... 72]");
        EXPECT_EQ(Shown(dialog, kText), u"Page");
    });
}

} // namespace
} // namespace zq::test
