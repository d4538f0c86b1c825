/*
 * Checks the routines that scramble a zero-terminated text in place, one pair for wide and one for
 * narrow characters. Mode 0 changes nothing, mode 1 reverses the bit order of each character and
 * inverts it, and mode 2 just inverts it. Both changes undo themselves when applied again, so
 * scrambling and unscrambling can stand in for each other. The parameterized tests check single
 * characters, and the others cover empty text, refused input, whole texts and characters that turn
 * into a terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/Scramble.h"

namespace {

struct WideCase {
    int mode;
    char16_t in;
    char16_t out;
};

class ScrambleWideChar : public ::testing::TestWithParam<WideCase> {};

TEST_P(ScrambleWideChar, TransformsAndEitherRoutineRestores)
{
    const WideCase c = GetParam();
    // Reversing and inverting can be applied in either order, and each is its own inverse, so a
    // second pass in the same mode restores the text whichever routine does it.
    for (auto restore : {&ScrambleStringW, &UnscrambleStringW}) {
        WCHAR text[] = {c.in, 0};
        ASSERT_TRUE(ScrambleStringW(text, c.mode));
        EXPECT_EQ(text[0], c.out);
        EXPECT_EQ(text[1], 0) << "terminator must stay";
        ASSERT_TRUE(restore(text, c.mode));
        EXPECT_EQ(text[0], c.in);
    }
}

// 'A' is 0x0041. Reversed over 16 bits it is 0x8200 and inverted 0x7DFF; mode 2 inverts it
// directly to 0xFFBE.
INSTANTIATE_TEST_SUITE_P(Cases, ScrambleWideChar,
                         ::testing::Values(WideCase{1, u'A', 0x7DFF}, WideCase{2, u'A', 0xFFBE},
                                           WideCase{0, u'A', u'A'},
                                           // 0x0001 -> reversed 0x8000 -> inverted 0x7FFF
                                           WideCase{1, 0x0001, 0x7FFF}, WideCase{2, 0x00FF, 0xFF00},
                                           // 0x1234 reversed over 16 bits is 0x2C48
                                           WideCase{1, 0x1234, static_cast<char16_t>(~0x2C48 & 0xFFFF)}));

struct NarrowCase {
    int mode;
    unsigned char in;
    unsigned char out;
};

class ScrambleNarrowChar : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(ScrambleNarrowChar, TransformsAndEitherRoutineRestores)
{
    const NarrowCase c = GetParam();
    for (auto restore : {&ScrambleStringA, &UnscrambleStringA}) {
        // The 'z' makes sure that characters after the first are restored as well.
        char text[] = {static_cast<char>(c.in), 'z', 0};
        ASSERT_TRUE(ScrambleStringA(text, c.mode));
        // Plain char may be signed, and 0xBE would then compare as a negative number, hence the
        // cast.
        EXPECT_EQ(static_cast<unsigned char>(text[0]), c.out);
        EXPECT_EQ(text[2], 0);
        ASSERT_TRUE(restore(text, c.mode));
        EXPECT_EQ(static_cast<unsigned char>(text[0]), c.in);
        EXPECT_EQ(text[1], 'z');
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrambleNarrowChar,
                         ::testing::Values(NarrowCase{1, 'A', 0x7D}, // 0x41 -> 0x82 -> 0x7D
                                           NarrowCase{2, 'A', 0xBE}, NarrowCase{0, 'A', 'A'}, NarrowCase{1, 0x01, 0x7F},
                                           NarrowCase{2, 0x0F, 0xF0}));

TEST(Scramble, EmptyTextStaysEmptyInEveryMode)
{
    for (int mode : {0, 1, 2}) {
        // The 'x' behind the terminator must survive, which shows that the routines stop at the
        // first zero and do not use the size of the buffer.
        WCHAR wide[2] = {0, u'x'};
        char narrow[2] = {0, 'x'};
        EXPECT_TRUE(ScrambleStringW(wide, mode));
        EXPECT_TRUE(UnscrambleStringW(wide, mode));
        EXPECT_TRUE(ScrambleStringA(narrow, mode));
        EXPECT_TRUE(UnscrambleStringA(narrow, mode));
        EXPECT_EQ(wide[0], 0);
        EXPECT_EQ(wide[1], u'x');
        EXPECT_EQ(narrow[0], 0);
        EXPECT_EQ(narrow[1], 'x');
    }
}

TEST(Scramble, UnknownModesAndNullTextAreRefusedAndLeaveTheText)
{
    for (int mode : {3, -1, 100}) {
        // The text must be unchanged after a refusal, so the mode has to be checked before the
        // first character is touched.
        std::u16string wide = u"Secret";
        std::string narrow = "Secret";
        EXPECT_FALSE(ScrambleStringW(wide.data(), mode));
        EXPECT_FALSE(UnscrambleStringW(wide.data(), mode));
        EXPECT_FALSE(ScrambleStringA(narrow.data(), mode));
        EXPECT_FALSE(UnscrambleStringA(narrow.data(), mode));
        EXPECT_EQ(wide, u"Secret");
        EXPECT_EQ(narrow, "Secret");
    }
    EXPECT_FALSE(ScrambleStringW(nullptr, 1));
    EXPECT_FALSE(ScrambleStringA(nullptr, 2));
}

TEST(Scramble, RoundTripsAWholeTextInEveryOrder)
{
    const std::u16string original = u"Job \u00E9t\u00E9 \u4E2D 42";
    // Mode 0 is left out because it would not change the text and the check for a difference would
    // fail. No character here is 0xFFFF, so none of them turns into a terminator on the way.
    for (int mode : {1, 2}) {
        std::u16string text = original;
        ASSERT_TRUE(ScrambleStringW(text.data(), mode));
        EXPECT_NE(text, original);
        ASSERT_TRUE(ScrambleStringW(text.data(), mode));
        EXPECT_EQ(text, original) << "scramble twice";
        ASSERT_TRUE(UnscrambleStringW(text.data(), mode));
        ASSERT_TRUE(UnscrambleStringW(text.data(), mode));
        EXPECT_EQ(text, original) << "unscramble twice";
    }
}

TEST(Scramble, NarrowFFBecomesTerminatorAndCutsTheTextOnRemeasure)
{
    // 0xFF reads the same in reverse and inverts to 0, so both modes turn it into a terminator.
    // The second call measures the text again and stops there, leaving 'b' scrambled, as 0x9D in
    // mode 2. Narrow text that contains 0xFF does not survive a round trip.
    for (int mode : {1, 2}) {
        char text[] = {'a', static_cast<char>(0xFF), 'b', 0};
        ASSERT_TRUE(ScrambleStringA(text, mode));
        EXPECT_EQ(text[1], 0);
        ASSERT_TRUE(UnscrambleStringA(text, mode));
        // Only the part before the new terminator is restored.
        EXPECT_EQ(text[0], 'a');
        EXPECT_EQ(text[1], 0);
        EXPECT_NE(text[2], 'b');
    }
    // Wide text has the property only for 0xFFFF; 0x00FF survives.
    WCHAR wide[] = {0x00FF, u'b', 0};
    // Inverted over 16 bits, 0x00FF becomes 0xFF00, which is not zero, so the text keeps its
    // length.
    ASSERT_TRUE(ScrambleStringW(wide, 2));
    ASSERT_TRUE(UnscrambleStringW(wide, 2));
    EXPECT_EQ(wide[0], 0x00FF);
    EXPECT_EQ(wide[1], u'b');
    WCHAR ffff[] = {0xFFFF, u'b', 0};
    ASSERT_TRUE(ScrambleStringW(ffff, 1));
    EXPECT_EQ(ffff[0], 0);
}

TEST(Scramble, WideScrambledTextCannotBeRestoredByTheNarrowRoutine)
{
    // The wide routine turns 'A' into 0x7DFF. The narrow one works on the bytes 7D and FF
    // separately and gives 41 and 00, but the 16-bit reversal had also swapped the two halves, so
    // the result is 0x4100 and not 0x0041. Text must be restored in the width in which it was
    // scrambled.
    WCHAR text[] = {u'A', u'B', 0};
    ASSERT_TRUE(ScrambleStringW(text, 1));
    char bytes[sizeof text];
    std::memcpy(bytes, text, sizeof text);
    ASSERT_TRUE(UnscrambleStringA(bytes, 1));
    WCHAR back[3];
    std::memcpy(back, bytes, sizeof back);
    EXPECT_FALSE(back[0] == u'A' && back[1] == u'B');
}

} // namespace
