// Text, numeric, spin, decimal spin and slider texts, typed into key by key
// through the window layer.
#include "platform/WideString.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "ui/framework/controls/DecimalSpinText.h"
#include "ui/framework/controls/NumericText.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SliderText.h"
#include "ui/framework/controls/SpinText.h"
#include "ui/framework/controls/Text.h"

using namespace zq::test;

namespace {

// Types into the edit controls through the window layer and compares three things: the text shown,
// the value stored for the function, and what the control object reports. The plain, numeric, spin
// and slider texts store a value while keys are typed, whereas the decimal spin text waits for a
// step or for the loss of focus. Loss of focus is played by calling OnNotify with EN_KILLFOCUS on
// the control. Template edits and the control factory hook come before OpenControls, so that the
// dialog is built from them.
class TextsTest : public ControlsFixture {
protected:
    static std::pair<DWORD, DWORD> Selection(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        // The positions are read through the two pointers, because the message's return value
        // packs them into 16 bits each. Equal start and end mean a bare caret without a selection.
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
};

} // namespace

TEST_F(TextsTest, ARefusedKeystrokeLeavesTheTextAndTheCaretWhereTheyWere)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* text = ControlOf<UIProc::CText>(dialog, 706);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Text(dialog, 706), u"Draft") << "the function's string";
        // The range filters keystrokes from now on; the text already shown, Draft, has no digit in
        // it and is not checked again.
        text->AddAllowedCharRange(u'0', u'9');
        HWND edit = GetDlgItem(dialog, 706);
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"123"));
        EXPECT_EQ(StringValue(64), u"123") << "every passing keystroke is committed";
        // Puts the caret between 1 and 2. At the end of the text, a control that restored the text
        // but moved the caret to the end would go unnoticed.
        SendMessageW(edit, EM_SETSEL, 1, 1);
        ASSERT_TRUE(zq::ui::TypeAtCaret(edit, u"x"));
        EXPECT_EQ(Text(dialog, 706), u"123");
        EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 1}));
        EXPECT_EQ(StringValue(64), u"123");
        // The accepted key goes in at position 1 and turns 123 into 1423, which proves that the
        // refused x left the caret usable there.
        ASSERT_TRUE(zq::ui::TypeAtCaret(edit, u"4"));
        EXPECT_EQ(Text(dialog, 706), u"1423");

        // Range mode 0: the ranges list what is forbidden.
        text->SetRangeMode(UIProc::RangeMode::Forbidden);
        // The range 0 to 9 is still set, but the new mode turns its meaning round: letters pass
        // and the digit typed next is refused.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"abc"));
        EXPECT_EQ(Text(dialog, 706), u"abc");
        ASSERT_TRUE(zq::ui::TypeText(edit, u"1"));
        EXPECT_EQ(Text(dialog, 706), u"abc");

        // An empty text passes every filter.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u""));
        EXPECT_EQ(text->GetAcceptedText(), u"");
        EXPECT_EQ(StringValue(64), u"");
    });
}

// Bytes of UTF-8 for unit 3, characters above U+00FF counting twice for
// unit 1: the keystroke that passes the maximum is refused.
TEST_F(TextsTest, TheMaximumLengthCountsInTheUnitOfTheElement)
{
    ReplaceInTemplate("<CL f=\"64\" CL=\"706\" T=\"6\"/>", "<CL f=\"74\" CL=\"706\" T=\"6\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        struct Case {
            std::u16string typed;
            std::u16string shown;
        };
        // The maximum is 5 bytes and U+00E4 takes two. Three of them need 6, so the third is
        // refused; two and an a need exactly 5 and fit; of six plain letters the last is refused.
        const Case cases[] = {
            {u"\u00e4\u00e4\u00e4", u"\u00e4\u00e4"},
            {u"\u00e4\u00e4a", u"\u00e4\u00e4a"},
            {u"abcdef", u"abcde"},
        };
        HWND edit = GetDlgItem(dialog, 706);
        EXPECT_EQ(ControlOf<UIProc::CText>(dialog, 706)->GetMaximumLength(), 5);
        for (const Case& c : cases) {
            ASSERT_TRUE(zq::ui::ReplaceText(edit, c.typed));
            EXPECT_EQ(Text(dialog, 706), c.shown);
            EXPECT_EQ(StringValue(74), c.shown);
        }
    });
    package.reset();
    // The text searched for is again the node with function 64, so this counts on the replacement
    // starting from the unedited template and not from the one with 74.
    ReplaceInTemplate("<CL f=\"64\" CL=\"706\" T=\"6\"/>", "<CL f=\"75\" CL=\"706\" T=\"6\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, 706);
        // Each U+0100 counts two: a pair takes 4 and the third would make 6, which is refused.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"\u0100\u0100\u0100"));
        EXPECT_EQ(Text(dialog, 706), u"\u0100\u0100");
        // These four characters would be 6 bytes in UTF-8. That they pass where a count of 6 was
        // refused shows that this element does not count bytes.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"\u00ff\u00ffab"));
        EXPECT_EQ(Text(dialog, 706), u"\u00ff\u00ffab") << "up to U+00FF a character counts once";
    });
}

TEST_F(TextsTest, ADirectWriteNumberIsClampedToItsRangeAndWrittenAsTyped)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* number = ControlOf<UIProc::CNumericText>(dialog, 707);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->GetMaximumLength(), 4) << "three digits and a minus sign";
        EXPECT_EQ(Text(dialog, 707), u"10");
        HWND edit = GetDlgItem(dialog, 707);
        // The keys pass through 2 and 20, which lie within -50 to 100; the third makes 200, and
        // the control puts the limit 100 in its place without waiting for the loss of focus.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"200"));
        EXPECT_EQ(Text(dialog, 707), u"100");
        EXPECT_EQ(IntValue(65), 100);
        EXPECT_EQ(Text(dialog, 715), u"[-50 ... 100]") << "the range text of the same function";

        // Sets the whole text at once instead of typing it. The focus notification then rewrites
        // 007 as the plain number 7; the result 1 is what the control returns for it.
        SetWindowTextW(edit, u"007");
        EXPECT_EQ(number->OnNotify(EN_KILLFOCUS), 1);
        EXPECT_EQ(Text(dialog, 707), u"7");
        EXPECT_EQ(IntValue(65), 7);

        // The minus sign has to be allowed to stand, as it begins a negative number, but it stores
        // nothing. Only leaving the field settles it as 0.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"-"));
        EXPECT_EQ(IntValue(65), 7) << "a lone minus sign is no number yet";
        EXPECT_EQ(number->OnNotify(EN_KILLFOCUS), 1);
        EXPECT_EQ(Text(dialog, 707), u"0");
        EXPECT_EQ(IntValue(65), 0);
    });
}

TEST_F(TextsTest, ASpinTextStepsThroughItsUpDownControl)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* spin = ControlOf<UIProc::CSpinText>(dialog, 708);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMaximumLength(), 3);
        EXPECT_EQ(spin->GetMin(), 0);
        EXPECT_EQ(spin->GetMax(), 999);
        EXPECT_EQ(Text(dialog, 708), u"20");
        // The step has to reach both the stored value and the text: 20 becomes 21 in each, while
        // the limit texts 716 and 717 stay as they are.
        ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 709), true));
        EXPECT_EQ(IntValue(66), 21);
        EXPECT_EQ(Text(dialog, 708), u"21");
        EXPECT_EQ(Text(dialog, 716), u"999");
        EXPECT_EQ(Text(dialog, 717), u"0");
    });
}

// A number typed key by key is stored as typed: each committed key refreshes
// the field, and the up-down control leaves a text that shows its position.
TEST_F(TextsTest, ASpinTextStoresANumberTypedKeyByKey)
{
    // Each case types over the text of the one before, so a short number after a long one, 7 after
    // 999, also shows that no old digit remains.
    const std::pair<const char16_t*, LONG> cases[] = {
        {u"25", 25}, {u"123", 123}, {u"9999", 999} /* the fourth key is over the length */, {u"7", 7}};
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        for (const auto& [typed, stored] : cases) {
            SCOPED_TRACE(stored);
            // The refresh after each key must not move the caret. If it went back to the start
            // after the 2, typing 25 would end as 52.
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 708), typed));
            EXPECT_EQ(IntValue(66), stored);
            EXPECT_EQ(Text(dialog, 708), zq::Utf8ToWide(std::to_string(stored)));
        }
    });
}

// The same with a minus sign allowed (-5 to 20).
TEST_F(TextsTest, ASpinTextWithANegativeMinimumStoresANumberTypedKeyByKey)
{
    ReplaceInTemplate("<CL f=\"66\" CL=\"708\" T=\"8\" BC=\"709\"/>", "<CL f=\"85\" CL=\"708\" T=\"8\" BC=\"709\"/>");
    // The case -4 passes through a lone minus sign, which the refresh must not wipe out before the
    // digit arrives. The 12 after it checks that the sign does not linger.
    const std::pair<const char16_t*, LONG> cases[] = {{u"17", 17}, {u"-4", -4}, {u"12", 12}};
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        for (const auto& [typed, stored] : cases) {
            SCOPED_TRACE(stored);
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 708), typed));
            EXPECT_EQ(IntValue(85), stored);
            EXPECT_EQ(Text(dialog, 708), zq::Utf8ToWide(std::to_string(stored)));
        }
    });
}

// The user types 12,0 over 10,5 and clicks the up arrow: the step starts at
// the typed number.
TEST_F(TextsTest, ADecimalSpinStepsFromTheTypedNumber)
{
    ReplaceInTemplate("<CL f=\"66\" CL=\"708\" T=\"8\" BC=\"709\"/>", "<CL f=\"76\" CL=\"708\" T=\"8\" BC=\"709\"/>");
    // Installed before the dialog is built. It replaces the class of control 708 alone and returns
    // null for the other nodes. The id starts at 0, so a node without one is also passed over.
    indicators->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                 UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
        DWORD id = 0;
        node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
        if (id != 708)
            return nullptr;
        auto spin = std::make_unique<UIProc::CDecimalSpinText>(dialog, node, 709, p);
        // One decimal: the stored number is in tenths, so 105 is shown as 10,5.
        spin->SetDecimals(1);
        return spin;
    };
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, 708);
        EXPECT_EQ(Text(dialog, 708), u"10,5") << "the module's separator is a comma";
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"12,0"));
        EXPECT_EQ(IntValue(76), 105) << "typing never commits";
        // The step must read the text first: 12,0 is 120 and one up gives 121. Stepping from the
        // stored 105 would give 106 and lose what was typed.
        ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 709), true));
        EXPECT_EQ(IntValue(76), 121);
        EXPECT_EQ(Text(dialog, 708), u"12,1");

        // 150 stands for 1500 tenths, beyond the maximum of 999. It is cut to 99,9 when the focus
        // is lost, which is also when it is stored.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"150"));
        auto* spin = ControlOf<UIProc::CDecimalSpinText>(dialog, 708);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->OnNotify(EN_KILLFOCUS), 1);
        EXPECT_EQ(Text(dialog, 708), u"99,9") << "clamped to the range";
        EXPECT_EQ(IntValue(76), 999);
    });
}

TEST_F(TextsTest, ASliderTextInAMirroredDialogMovesTheThumbToTheMirroredPosition)
{
    ASSERT_TRUE(OpenControls());
    RunWith(740, [&](HWND dialog) {
        HWND track = GetDlgItem(dialog, 741);
        EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMIN, 0, 0), -10);
        EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMAX, 0, 0), 10);
        auto* text = ControlOf<UIProc::CSliderText>(dialog, 742);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetMin(), -10);
        EXPECT_EQ(text->GetMax(), 10);
        // The text and the stored value keep the true number, and only the thumb is mirrored: in
        // the range -10 to 10 the mirror of 4 is -10 + 10 - 4 = -4.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 742), u"4"));
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), -4);
        EXPECT_EQ(IntValue(77), 4);
    });
}

// A slider text whose slider is missing writes its value itself.
TEST_F(TextsTest, ASliderTextWithoutItsSliderStoresItsValueDirectly)
{
    // II names the slider that the text works with. No control 799 is found, so GetSlider gives
    // null and the text has to clamp and store by itself.
    ReplaceInTemplate("<CL f=\"67\" CL=\"711\" T=\"9\" II=\"710\"/>", "<CL f=\"67\" CL=\"711\" T=\"9\" II=\"799\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* text = ControlOf<UIProc::CSliderText>(dialog, 711);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetSlider(), nullptr);
        EXPECT_EQ(Text(dialog, 711), u"50");
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 711), u"170"));
        EXPECT_EQ(IntValue(67), 100) << "clamped to the function's range";
        EXPECT_EQ(Text(dialog, 711), u"100");
    });
}

// A text whose element names a resource string shows that string; a
// forbidden character is refused like a character outside the ranges.
TEST_F(TextsTest, AResourceStringIsShownAndForbiddenCharactersAreRefused)
{
    ReplaceInTemplate("<CL f=\"64\" CL=\"706\" T=\"6\"/>", "<CL f=\"82\" CL=\"706\" T=\"6\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* text = ControlOf<UIProc::CText>(dialog, 706);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Text(dialog, 706), u"Print in colour or in black and white.");
        text->AddForbiddenChar(u'!');
        HWND edit = GetDlgItem(dialog, 706);
        // No allowed range is set here, so the letters pass. Refusing the exclamation mark must
        // not stop the keys after it: the c still lands behind ab.
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u"ab!c"));
        EXPECT_EQ(Text(dialog, 706), u"abc");
    });
}

// A spin text for -5 to 20 takes two digits and a minus sign.
TEST_F(TextsTest, ASpinTextWithANegativeMinimumAllowsTheMinusSign)
{
    ReplaceInTemplate("<CL f=\"66\" CL=\"708\" T=\"8\" BC=\"709\"/>", "<CL f=\"85\" CL=\"708\" T=\"8\" BC=\"709\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* spin = ControlOf<UIProc::CSpinText>(dialog, 708);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMaximumLength(), 3);
        // An edit control with ES_NUMBER takes typed digits only, so the minus sign would be
        // turned away by the window itself, whatever the control's own filter allows.
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, 708), GWL_STYLE) & ES_NUMBER, 0) << "the minus sign needs it off";
        // False clicks the down arrow. The step goes below zero, so the sign has to survive both
        // in the stored value and in the text.
        ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 709), false));
        EXPECT_EQ(IntValue(85), -1);
        EXPECT_EQ(Text(dialog, 708), u"-1");
    });
}
