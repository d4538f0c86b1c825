/*
 * Tests of the manager that owns a stamp record and, on demand, an image laid out from it. A test
 * fills the record item by item through SetItem, then reads back what the manager changed by
 * itself: usage flags, the offset of an anchored stamp, the position after a move, or the font
 * face. Offsets are laid out only once an image exists and has its output and page sizes, which is
 * why the anchoring tests go through OpenPreview or repeat its steps. The font tests at the end
 * use their own managers instead of the fixture.
 */
#include <gtest/gtest.h>

#include "stamp/StampManager.h"
#include "tests/stamp/StampTestSupport.h"

using namespace Stamp;

namespace {

using stamptest::Int;
using stamptest::Text;

// Packs two offsets as the Offset item holds them: x in the low 32 bits, y in the high 32. Each
// goes through DWORD first, because a negative x widened directly would fill the high half with
// ones and destroy y. OffsetOf(5, -2) gives 0xFFFFFFFE00000005.
LONGLONG OffsetOf(LONG x, LONG y)
{
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(static_cast<DWORD>(x)) |
                                 (static_cast<ULONGLONG>(static_cast<DWORD>(y)) << 32));
}

class StampManagerTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the root and the user variable
    // are in place for the manager's whole life. Keep the manager last.
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv user{"ZQ_USER", "alice"};
    CStampManager manager{0};

    // A visible user-text stamp, anchored at the given position.
    void MakeAnchored(LONG style, LONG position)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. No item written
        // here is a text, so there is still no image afterwards.
        for (auto [item, value] : {std::pair{Id, 1},
                                   {Type, 2},
                                   {Style, style},
                                   {Position, position},
                                   {Scale, 40},
                                   {Density, 100},
                                   {FitMode, 1},
                                   {Category, 1}})
            ASSERT_EQ(manager.SetItem(Int(value), item), 1);
    }
    // What the stamp dialogs do before they sync: an image with a preview size.
    void OpenPreview()
    {
        // EnsureImage has to come first, as image() is null until something makes one. Both sizes
        // are set before the sync, which places the stamp from them.
        ASSERT_EQ(manager.EnsureImage(), 1);
        ASSERT_EQ(manager.image()->SetOutputSize(1000, 1400), 1);
        ASSERT_EQ(manager.image()->SetPageSize(1000, 1400), 1);
        ASSERT_EQ(manager.SyncPositionItems(0), 1);
    }
};

TEST_F(StampManagerTest, NewRecordIsEmptyOfTheCurrentVersion)
{
    EXPECT_EQ(manager.GetInt(Version), 0x30000);
    EXPECT_EQ(manager.GetInt(Stamp::Size), 736);
    EXPECT_EQ(manager.GetInt(Id), 0);
    EXPECT_EQ(manager.slot(), 0);
    EXPECT_EQ(manager.image(), nullptr);
}

// The three ids fall into the three kinds: 9999 is kind 1, 5 is kind 2 and 12000 is kind 3. Kind
// is derived from the id, so it reads 3 after the last one.
TEST_F(StampManagerTest, SelectingAnIdChangesOnlyTheId)
{
    MakeAnchored(4, 3);
    const LONG scale = manager.GetInt(Scale);
    for (LONG id : {9999, 5, 12000}) {
        ASSERT_EQ(manager.SetItem(Int(id), Id), 1);
        EXPECT_EQ(manager.GetInt(Id), id);
        EXPECT_EQ(manager.GetInt(Scale), scale);
        EXPECT_EQ(manager.GetInt(Position), 3);
    }
    EXPECT_EQ(manager.GetInt(Kind), 3);
}

TEST_F(StampManagerTest, TextFieldsSetTheUsageFlags)
{
    MakeAnchored(1, 1);
    EXPECT_EQ(manager.image(), nullptr);
    // Plain Text is the value helper here, since the using-declaration in this namespace hides the
    // item of the same name; the item therefore has to be written Stamp::Text.
    ASSERT_EQ(manager.SetItem(Text(u"by 'user'"), Stamp::Text), 1);
    EXPECT_NE(manager.image(), nullptr) << "the first text write makes the image";
    EXPECT_EQ(manager.GetInt(UsesIdentityFields), 1);
    EXPECT_EQ(manager.GetInt(UsesCountField), 0);
    EXPECT_EQ(manager.image()->GetInt(UsesIdentityFields), 1) << "mirrored into the image";
    // The second text has 'col' but no 'user', so one flag must go off as the other comes on.
    // Flags that were only ever added would fail here, and again with the plain text.
    ASSERT_EQ(manager.SetItem(Text(u"copy 'col'"), Stamp::Text), 1);
    EXPECT_EQ(manager.GetInt(UsesIdentityFields), 0);
    EXPECT_EQ(manager.GetInt(UsesCountField), 1);
    ASSERT_EQ(manager.SetItem(Text(u"plain"), Stamp::Text), 1);
    EXPECT_EQ(manager.GetInt(UsesIdentityFields), 0);
    EXPECT_EQ(manager.GetInt(UsesCountField), 0);
}

TEST_F(StampManagerTest, AnchoredStampFollowsItsCornerUntilMoved)
{
    MakeAnchored(4, 3);
    ASSERT_EQ(manager.SetItem(Text(u"TOP LEFT"), Stamp::Text), 1);
    OpenPreview();
    // Kept to prove that the longer text below really moves the stamp. Comparing with
    // GetAnchorOffset alone would also pass if neither value changed.
    const LONGLONG first = manager.GetItem(Offset).GetInt64();
    EXPECT_LT(manager.GetInt(OffsetX), -20) << "kept in the left part of the page";
    EXPECT_LT(manager.GetInt(OffsetY), -40) << "and at the top";

    ASSERT_EQ(manager.SetItem(Text(u"A MUCH LONGER TOP LEFT TEXT"), Stamp::Text), 1);
    EXPECT_EQ(manager.GetInt(Position), 3);
    EXPECT_NE(manager.GetItem(Offset).GetInt64(), first) << "offset rewritten to stay in the corner";
    LONGLONG expected = 0;
    ASSERT_EQ(manager.image()->GetAnchorOffset(expected, 3), 1);
    EXPECT_EQ(manager.GetItem(Offset).GetInt64(), expected);

    // Writing an offset directly is a move by hand: Position falls from 3 to 1, so later text
    // changes no longer have a corner to return to. The old OffsetX was below -20, so 5 is a real
    // change.
    ASSERT_EQ(manager.SetItem(Int(5), OffsetX), 1);
    EXPECT_EQ(manager.GetInt(Position), 1) << "a moved stamp becomes free";
    EXPECT_EQ(manager.GetInt(OffsetX), 5);
}

TEST_F(StampManagerTest, ABuiltInStampIsLaidOutByTheTextItsSourceGives)
{
    // The same corner for a stamp of the text typed and for a built-in stamp
    // whose record names text 4001, which the source gives as that text;
    // without a source the built-in stamp has only its id to lay out.
    const auto anchored = [](bool builtIn, bool withSource) {
        // Each call has its own manager, so the three results share no record, image or text
        // source.
        CStampManager stamps{0};
        if (withSource) {
            // The return value tells whether the id is known; only 4001 is, and any other id gets
            // an empty text and false.
            stamps.SetBuiltInTextSource([](LONG id, std::u16string& text) {
                text = id == 4001 ? u"CONFIDENTIAL" : u"";
                return id == 4001;
            });
        }
        // EXPECT and not ASSERT, because the lambda returns a value and a fatal assertion expands
        // to a plain return, which would not compile.
        for (auto [item, value] : {std::pair{Id, 1},
                                   {Type, builtIn ? 1 : 2},
                                   {Style, 4},
                                   {Position, 3},
                                   {Scale, 40},
                                   {Density, 100},
                                   {FitMode, 1},
                                   {Category, 1}})
            EXPECT_EQ(stamps.SetItem(Int(value), item), 1);
        if (builtIn) {
            // With OwnText off, the text area is read as a resource id. The id shares its storage
            // with the typed text, so a record holds one or the other.
            EXPECT_EQ(stamps.SetItem(Int(0), OwnText), 1);
            EXPECT_EQ(stamps.SetItem(Int(4001), TextResourceId), 1);
        } else {
            EXPECT_EQ(stamps.SetItem(Text(u"CONFIDENTIAL"), Stamp::Text), 1);
        }
        EXPECT_EQ(stamps.EnsureImage(), 1);
        EXPECT_EQ(stamps.image()->SetOutputSize(1000, 1400), 1);
        EXPECT_EQ(stamps.image()->SetPageSize(1000, 1400), 1);
        EXPECT_EQ(stamps.SyncPositionItems(0), 1);
        return stamps.GetItem(Offset).GetInt64();
    };
    // The typed stamp gets the source as well, so the first comparison differs only in where the
    // text comes from.
    const LONGLONG typed = anchored(false, true);
    EXPECT_EQ(anchored(true, true), typed);
    EXPECT_NE(anchored(true, false), typed) << "the id alone is not the text";
}

TEST_F(StampManagerTest, CentredStampKeepsTheZeroOffset)
{
    MakeAnchored(4, 2);
    ASSERT_EQ(manager.SetItem(Text(u"MIDDLE"), Stamp::Text), 1);
    OpenPreview();
    // A short and a long text differ in size, yet a centred stamp grows evenly to both sides, so
    // its offset stays zero and Position stays 2.
    for (const char16_t* text : {u"A", u"SOMETHING RATHER LONGER"}) {
        ASSERT_EQ(manager.SetItem(Text(text), Stamp::Text), 1);
        EXPECT_EQ(manager.GetItem(Offset).GetInt64(), OffsetOf(0, 0));
        EXPECT_EQ(manager.GetInt(Position), 2);
    }
}

TEST_F(StampManagerTest, PatternStampsHaveNoAnchor)
{
    MakeAnchored(2, 3);
    // This write also makes the image. Without one Position would stay 3 for any style, and the
    // check below would prove nothing about style 2.
    ASSERT_EQ(manager.SetItem(Text(u"ROWS"), Stamp::Text), 1);
    ASSERT_EQ(manager.SetItem(Int(17), OffsetX), 1);
    EXPECT_EQ(manager.GetInt(OffsetX), 17);
    EXPECT_EQ(manager.GetInt(Position), 3);
}

// Number items do not create an image, and without one nothing is laid out: the offset stays 0
// although the stamp is anchored. Kind is derived, so writing it returns 0.
TEST_F(StampManagerTest, WithoutAnImageOnlyTheItemChanges)
{
    MakeAnchored(4, 3);
    ASSERT_EQ(manager.SetItem(Int(75), Scale), 1);
    EXPECT_EQ(manager.GetInt(Scale), 75);
    EXPECT_EQ(manager.GetInt(Position), 3);
    EXPECT_EQ(manager.GetItem(Offset).GetInt64(), 0);
    EXPECT_EQ(manager.image(), nullptr);
    EXPECT_EQ(manager.SetItem(Int(1), Kind), 0);
}

TEST_F(StampManagerTest, CreateImageCopiesTheCurrentRecord)
{
    MakeAnchored(1, 1);
    ASSERT_EQ(manager.SetItem(Int(33), Scale), 1);
    // The caller owns the image it receives. The later write of 44 must not reach it, so it keeps
    // the 33 it was made with.
    std::unique_ptr<CStampImage> image;
    ASSERT_EQ(manager.CreateImage(image), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetInt(Scale), 33);
    manager.SetItem(Int(44), Scale);
    EXPECT_EQ(image->GetInt(Scale), 33) << "a copy, not the manager's own image";
}

} // namespace

namespace {

// The record's face after the manager adjusted it to what the display offers.
std::u16string AdjustedFace(const char16_t* stored)
{
    CStampManager manager(0);
    EXPECT_EQ(manager.SetItem(stamptest::Text(stored), FaceName), 1);
    EXPECT_EQ(manager.AdjustFontItems(), 1);
    return manager.GetItem(FaceName).GetText();
}

} // namespace

TEST(StampManagerFont, AnOfferedFaceStaysAndAMissingOneIsReplaced)
{
    zq::test::ScopedSystemRoot root;
    EXPECT_EQ(AdjustedFace(u"DejaVu Serif"), u"DejaVu Serif");
    EXPECT_EQ(AdjustedFace(u"Nowhere Sans"), u"DejaVu Sans") << "the display's first outline face stands in";
    EXPECT_EQ(AdjustedFace(u""), u"DejaVu Sans") << "an empty face gets the display's face as well";
}

TEST(StampManagerFont, TheImageFollowsTheAdjustedFace)
{
    zq::test::ScopedSystemRoot root;
    CStampManager manager(0);
    // The image is made before the face is set, so it can show the replaced face only if the
    // adjustment is passed on to it, not by copying a finished record.
    ASSERT_EQ(manager.EnsureImage(), 1);
    ASSERT_EQ(manager.SetItem(stamptest::Text(u"Missing Face"), FaceName), 1);
    ASSERT_EQ(manager.AdjustFontItems(), 1);
    EXPECT_EQ(manager.image()->GetItem(FaceName).GetText(), u"DejaVu Sans");
}
