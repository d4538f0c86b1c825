// The final passes of the lines, through the records the converters write:
// element words, margins, the ink group, the destination profile, the
// stamp-print bits, the colour-matching records and the decision bits.
#include <gtest/gtest.h>

#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineSectionMap.h"
#include "tests/datamgr/LineFixture.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// Checks what the last step of a conversion leaves in a record. Most cases choose function values,
// let the converter build a record and compare words at fixed offsets. The expected numbers belong
// to elements of the test models, so they change when a model does. Where the origin of a bit
// matters, a case also sends it through a merge, a load or a direct Finish call, to show whether
// the step clears it, keeps it or passes it on.
constexpr WORD kFlags1504 = 1504, kFlags1508 = 1508, kFlags1512 = 1512, kLineFinishFlags2308 = 2308,
               kLineFinishFlags3432 = 3432;
constexpr WORD kStateWord = 2316;

class LineFinishTest : public LineFixture {
protected:
    // Values stay set in the rig from one call to the next. A later call in a test names just what
    // differs, and anything it leaves out still has its earlier value.
    std::vector<BYTE> RecordWith(LineRig& rig, std::initializer_list<std::pair<DWORD, LONG>> values)
    {
        for (const auto& [id, value] : values) {
            EXPECT_TRUE(rig.Set(id, value)) << id;
        }
        return CurrentRecord(rig);
    }

    // Reads consecutive 16-bit words. The offset is in bytes, so word i lies at offset + 2 * i.
    static std::vector<WORD> Words(const std::vector<BYTE>& record, WORD offset, int count)
    {
        std::vector<WORD> words;
        for (int i = 0; i < count; ++i) {
            words.push_back(ReadRecordU16(record.data(), offset + 2 * i));
        }
        return words;
    }
};

} // namespace

TEST_F(LineFinishTest, InkElementWordsComeFromTheCurrentElements)
{
    auto rig = OpenRig(DriverLine::Ink);
    const std::vector<BYTE> plain = RecordWith(*rig, {{1, 0}});
    EXPECT_EQ(0x100u, ReadRecordU32(plain.data(), InkPlace::MediaFlag));
    EXPECT_EQ(0u, ReadRecordU16(plain.data(), 2412));
    EXPECT_EQ(4u, ReadRecordU32(plain.data(), 3452)) << "flag2 of the media";
    EXPECT_EQ(0x1000u, ReadRecordU32(plain.data(), InkPlace::ResolutionFlag));
    EXPECT_EQ(0x8102040u, ReadRecordU32(plain.data(), InkPlace::SourceFlag)) << "the flag of the paper source";
    EXPECT_EQ(3, ReadRecordU16(plain.data(), InkPlace::SourceParam)) << "prt_param1 of the paper source";
    EXPECT_EQ(2, ReadRecordU16(plain.data(), InkPlace::MediaWord)) << "the iid of the resolution's element";
    // Both conditions are met by the words checked above: 4 at 3452 is bit 2, and 0x1000 in the
    // resolution flag is bit 12.
    EXPECT_NE(0u, ReadRecordU32(plain.data(), kLineFinishFlags3432) & Bit(8))
        << "media flag2 bit 2 with resolution bit 12";
    EXPECT_EQ(std::vector<WORD>(4, 0), Words(plain, InkPlace::Circle, 4)) << "item 64 lacks bit 14";

    // Media 1: bit 11 of the flag's upper half takes the sub_iid; bits 9 and
    // 16 reach word D and the word at 2308.
    const std::vector<BYTE> media = RecordWith(*rig, {{1, 1}});
    // This value has bits 9, 16 and 27 set. Its upper half, 0x0801, is repeated at 2412, and bit
    // 27 is bit 11 of that half, which is why the media word becomes 12 and not the resolution's
    // 2.
    EXPECT_EQ(0x08010200u, ReadRecordU32(media.data(), InkPlace::MediaFlag));
    EXPECT_EQ(0x0801, ReadRecordU16(media.data(), 2412));
    EXPECT_EQ(12, ReadRecordU16(media.data(), InkPlace::MediaWord));
    EXPECT_NE(0u, ReadRecordU32(media.data(), InkPlace::FlagsD) & Bit(18));
    EXPECT_NE(0u, ReadRecordU32(media.data(), kLineFinishFlags2308) & Bit(4));
}

TEST_F(LineFinishTest, APaperElementWithoutMarginsGivesThirty)
{
    auto rig = OpenRig(DriverLine::Ink);
    const std::vector<BYTE> record = RecordWith(*rig, {{9, 5}});
    // Paper 5 has no margins of its own in the model, so top and bottom both fall back to 30,
    // where an unhandled gap would leave some other number.
    EXPECT_EQ(30, ReadRecordU16(record.data(), InkPlace::MarginTop));
    EXPECT_EQ(30, ReadRecordU16(record.data(), InkPlace::MarginBottom));
}

// The step pairs function 35 with the id at 386 and function 9 with the id at
// 1532; on this model the two lists give element 11 different margins.
TEST_F(LineFinishTest, InkMarginsPairEachPaperListWithTheOtherPapersId)
{
    auto rig = OpenRig(DriverLine::Ink);
    // With function 34 off, the id 11 set through function 9 is looked up in the list of function
    // 35 and gives 55 and 56. Function 9's own element 11 would give 44 and 45, so pairing each id
    // with its own list would change the margins.
    const std::vector<BYTE> plain = RecordWith(*rig, {{34, 0}, {9, 11}});
    ASSERT_EQ(0u, ReadRecordU32(plain.data(), kFlags1508) & Bit(6));
    EXPECT_EQ(55, ReadRecordU16(plain.data(), InkPlace::MarginTop)) << "function 35's element 11";
    EXPECT_EQ(56, ReadRecordU16(plain.data(), InkPlace::MarginBottom));

    // With function 34 on, bit 6 at 1508 is set and the pairing turns round: the 11 from function
    // 35 is stored at 1532 and looked up in the list of function 9, giving 44 and 45.
    const std::vector<BYTE> zoomed = RecordWith(*rig, {{34, 1}, {9, 1}, {35, 11}});
    ASSERT_NE(0u, ReadRecordU32(zoomed.data(), kFlags1508) & Bit(6));
    ASSERT_EQ(11, ReadRecordU16(zoomed.data(), 1532));
    EXPECT_EQ(44, ReadRecordU16(zoomed.data(), InkPlace::MarginTop)) << "function 9's element 11";
    EXPECT_EQ(45, ReadRecordU16(zoomed.data(), InkPlace::MarginBottom));
}

TEST_F(LineFinishTest, TheInkGroupComesFromTheMatchingBorderlessEntry)
{
    auto rig = OpenRig(DriverLine::Ink);
    // Element 1 of function 35 expands with id 7; entry 3 (7, 0) has no
    // group value, so its rectangle is converted to dots at 600 dpi.
    const std::vector<BYTE> matched = RecordWith(*rig, {{213, 1}, {214, 0}, {215, 0}});
    EXPECT_EQ((std::vector<WORD>{47, 50, 52, 54}), Words(matched, InkPlace::InkGroupRect, 4));
    EXPECT_EQ(0, ReadRecordU16(matched.data(), InkPlace::InkGroupValue));
    EXPECT_EQ(1, ReadRecordU16(matched.data(), InkPlace::StructVersion));

    // Only function 214 changes. No entry pairs id 7 with size 1, so rectangle and group value are
    // both zero, with no fallback to a near entry.
    const std::vector<BYTE> none = RecordWith(*rig, {{214, 1}});
    EXPECT_EQ(std::vector<WORD>(4, 0), Words(none, InkPlace::InkGroupRect, 4));
    EXPECT_EQ(0, ReadRecordU16(none.data(), InkPlace::InkGroupValue));

    // Function 215 on asks for the size-kept expansion (9) with size 2: none.
    const std::vector<BYTE> kept = RecordWith(*rig, {{214, 0}, {215, 1}});
    EXPECT_EQ(std::vector<WORD>(4, 0), Words(kept, InkPlace::InkGroupRect, 4));

    // Paper 5 expands with id 5; entry 2 (5, 2) carries group value 4.
    const std::vector<BYTE> grouped = RecordWith(*rig, {{215, 0}, {9, 5}, {214, 2}});
    // An entry with a group value writes that value and leaves the rectangle at zero. The first
    // record shows the reverse, so a reader can expect one of the two but not both.
    EXPECT_EQ(4, ReadRecordU16(grouped.data(), InkPlace::InkGroupValue));
    EXPECT_EQ(std::vector<WORD>(4, 0), Words(grouped, InkPlace::InkGroupRect, 4));

    // Paper 1 and size 0 are selected again, with function 215 still at 0 from the call before.
    // Function 213 is what now keeps the rectangle at zero.
    const std::vector<BYTE> off = RecordWith(*rig, {{213, 0}, {9, 1}, {214, 0}});
    EXPECT_EQ(std::vector<WORD>(4, 0), Words(off, InkPlace::InkGroupRect, 4)) << "function 213 off";
}

TEST_F(LineFinishTest, AnInkMergeKeepsTheInputsDestinationProfileOnlyForFunction82OnFour)
{
    auto rig = OpenRig(DriverLine::Ink);
    auto* ink = dynamic_cast<CConvDevInk*>(rig->converter.get());
    ASSERT_NE(ink, nullptr);
    for (const auto& [function82, kept] : {std::pair{4, true}, std::pair{3, false}}) {
        SCOPED_TRACE(function82);
        std::vector<BYTE> input = RecordWith(*rig, {{82, function82}});
        // Flags 1 and index 7 are put into the input alone. They can reach the output only if the
        // merge carries them over, which it does with function 82 on 4 and not on 3.
        ASSERT_EQ(1, ink->SetDestinationProfile(AsDevmode(input), kDevModeSize, 1, 7));
        SetBits(input.data(), kFlags1504, Bit(2), true);
        std::vector<BYTE> output = Record();
        ASSERT_EQ(1, rig->converter->MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(output), kDevModeSize));
        // Both start at 9, which is neither of the expected results, so the comparison also shows
        // that the call filled them in.
        WORD flags = 9;
        WORD index = 9;
        ASSERT_EQ(1, ink->GetDestinationProfile(AsDevmode(output), kDevModeSize, &flags, &index));
        EXPECT_EQ(kept ? 1 : 0, flags);
        EXPECT_EQ(kept ? 7 : 0, index);
        EXPECT_EQ(kept, (ReadRecordU32(output.data(), kFlags1504) & Bit(2)) != 0);
    }
    WORD flags = 0;
    WORD index = 0;
    // One byte less than a full record is refused with 0, and so is a null record when setting the
    // profile.
    std::vector<BYTE> small = Record(kDevModeSize - 1);
    EXPECT_EQ(0, ink->GetDestinationProfile(AsDevmode(small), kDevModeSize - 1, &flags, &index));
    EXPECT_EQ(0, ink->SetDestinationProfile(nullptr, kDevModeSize, 1, 1));
}

TEST_F(LineFinishTest, Bit29OfTheWordAt2308IsClearAfterEveryInkPass)
{
    auto rig = OpenRig(DriverLine::Ink);
    // Function 460 has its storage in bit 29, yet switching it on does not show in the finished
    // record, because the ink pass clears the bit afterwards.
    ASSERT_TRUE(rig->Set(460, 1)) << "a function stored in that bit";
    const std::vector<BYTE> record = CurrentRecord(*rig);
    EXPECT_EQ(0u, ReadRecordU32(record.data(), kLineFinishFlags2308) & Bit(29));
    std::vector<BYTE> input = record;
    // A bit that arrives with the input of a merge must be cleared too, not just one written from
    // a function.
    SetBits(input.data(), kLineFinishFlags2308, Bit(29), true);
    std::vector<BYTE> merged = Record();
    ASSERT_EQ(1, rig->converter->MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(merged), kDevModeSize));
    EXPECT_EQ(0u, ReadRecordU32(merged.data(), kLineFinishFlags2308) & Bit(29));
    BYTE* image = rig->FreshImage();
    SetBits(image, kLineFinishFlags2308, Bit(29), true);
    // Calls the final pass on an image with the bit set by hand. No other step runs in between, so
    // the clearing belongs to this pass.
    ASSERT_EQ(1, rig->access->Finish(0, nullptr, 0));
    EXPECT_EQ(0u, ReadRecordU32(image, kLineFinishFlags2308) & Bit(29));
}

TEST_F(LineFinishTest, PagePrintModes306To309SetTheStampPrintBit)
{
    auto rig = OpenRig(DriverLine::Page);
    for (LONG mode : {306, 308}) {
        const std::vector<BYTE> record = RecordWith(*rig, {{8, mode}});
        EXPECT_NE(0u, ReadRecordU32(record.data(), kFlags1512) & Bit(5)) << mode;
        EXPECT_NE(0u, ReadRecordU32(record.data(), kFlags1508) & Bit(0)) << mode;
    }
    // With print mode 1 the bit is clear again in the same rig, so it follows the mode and does
    // not stick from the earlier records.
    const std::vector<BYTE> plain = RecordWith(*rig, {{8, 1}, {15, 0}});
    EXPECT_EQ(0u, ReadRecordU32(plain.data(), kFlags1512) & Bit(5));
}

TEST_F(LineFinishTest, PageColourMatchingRecordsKeepOnlyTheirAttributeWordsWhenFunction82IsSet)
{
    auto rig = OpenRig(DriverLine::Page);
    // Function 85 is given 7, yet the first six words of the records must stay zero because
    // function 82 is set. The last two words are still filled from functions 301 and 83.
    const std::vector<BYTE> set = RecordWith(*rig, {{82, 1}, {85, 7}, {301, 1}, {83, 1}});
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // There are four records of 16 bytes, eight words each, one behind the other. Record 2
        // starts 32 bytes in, and its attribute words are expected as 13 and 7.
        const std::vector<WORD> words = Words(set, static_cast<WORD>(PagePlace::ColourMatching + 16 * r), 8);
        EXPECT_EQ(std::vector<WORD>(6, 0), std::vector<WORD>(words.begin(), words.begin() + 6));
        EXPECT_EQ(11 + r, words[6]) << "cminfo of function 301's element";
        EXPECT_EQ(5 + r, words[7]) << "cminfo of function 83's element";
    }
    // Function 85 still has its 7 from the first call. With function 82 at 0 it now appears as the
    // first word of the records.
    const std::vector<BYTE> values = RecordWith(*rig, {{82, 0}, {301, 2}, {83, 2}});
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const std::vector<WORD> words = Words(values, static_cast<WORD>(PagePlace::ColourMatching + 16 * r), 8);
        EXPECT_EQ(7, words[0]) << "function 85 at 416";
        // The negation is cut back to 16 bits, so a 3 at offset 422 would be expected as 0xFFFD.
        EXPECT_EQ(static_cast<WORD>(-ReadRecordU16(values.data(), 422)), words[3]);
        // Elements without the attribute give the fixed words 1 and 2, the same in the four
        // records, instead of counting up with the record number.
        EXPECT_EQ(1, words[6]) << "no attribute: 1";
        EXPECT_EQ(2, words[7]) << "no attribute: 2";
    }
}

TEST_F(LineFinishTest, ThirdLineAddsTheIidOfTheResolutionElement)
{
    auto rig = OpenRig(DriverLine::UnivLIJ);
    const std::vector<BYTE> record = RecordWith(*rig, {{5, 2}});
    EXPECT_EQ(2, ReadRecordU16(record.data(), LinePlace::MediaIidLIJ));
    // A second element is chosen so that the word is seen to follow function 5: it goes from 2 to
    // 1.
    const std::vector<BYTE> other = RecordWith(*rig, {{5, 1}});
    EXPECT_EQ(1, ReadRecordU16(other.data(), LinePlace::MediaIidLIJ));
}

TEST_F(LineFinishTest, ARecordMadeOnAClientSideMarksEveryLaterRecord)
{
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        auto rig = OpenRig(line);
        std::vector<BYTE> record = CurrentRecord(*rig);
        EXPECT_EQ(0u, ReadRecordU32(record.data(), kStateWord) & kStateClientSide);
        // The mark is set by hand in a record that came out without it, so the converter can know
        // of it only through the load that follows.
        SetBits(record.data(), kStateWord, kStateClientSide, true);
        ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
        // This record is built anew by the converter. The mark therefore lives on in the converter
        // after the load, and is not just copied along with one record.
        const std::vector<BYTE> later = CurrentRecord(*rig);
        EXPECT_NE(0u, ReadRecordU32(later.data(), kStateWord) & kStateClientSide);
    }
}

TEST_F(LineFinishTest, AFinalPassOfAPrivateInputNeedsTheInput)
{
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ}) {
        auto rig = OpenRig(line);
        rig->FreshImage();
        // With a first argument of 1 the pass works on a private input and needs both its bytes
        // and a size. A null pointer with the full size and a valid record with size 0 are each
        // refused.
        EXPECT_EQ(0, rig->access->Finish(1, nullptr, kDevModeSize));
        const std::vector<BYTE> input = Record();
        EXPECT_EQ(0, rig->access->Finish(1, input.data(), 0));
        // With 0 the missing input does not matter. Success here also shows that the two refused
        // calls left the image fit for use.
        EXPECT_EQ(1, rig->access->Finish(0, nullptr, 0));
    }
}
