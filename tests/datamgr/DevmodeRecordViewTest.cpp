// The private DEVMODE as the conversion of earlier model versions sees it:
// the values a record is read as (a public field an application changed wins,
// as it does when the record is read), a change that keeps a public mirror
// agreeing, nothing for a function the model lacks, and the capability word
// and model version the record was written with.
#include <gtest/gtest.h>

#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/DevmodeRecordView.h"
#include "datamgr/PrivateRecords.h"
#include "platform/DevMode.h"
#include "tests/datamgr/InlineModel.h"

using namespace ConvDev;

namespace {

// Functions 26 and 117 are all this model has. The tests for a missing function depend on 32
// staying out of it.
constexpr char kModel[] = R"(<f>
  <F f="26" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
  <F f="117" t="0" F="0"><E e="1" D="t"/><E e="2"/><E e="3"/></F>
</f>)";

// Offset of the private copy of the public duplex field; function 117 is stored here.
constexpr std::size_t kDuplexCopy = 2320;

// Starts each test from a record in which the public duplex field and its private copy agree on 2,
// so neither side looks changed until a test alters one.
class DevmodeRecordViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model.Load(kModel));
        // The public duplex value counts only while this bit declares it; a test below clears the
        // bit to show that.
        WriteRecordU32(image.data(), PublicField::Fields, DM_DUPLEX);
        WriteRecordU16(image.data(), PublicField::Duplex, 2);
        WriteRecordU16(image.data(), kDuplexCopy, 2);
        WriteRecordU32(image.data(), ItemPlace::Flags1508, Bit(12)); // 26 on 2
    }
    LONG Read(const CDevmodeRecordView& view, DWORD fid)
    {
        // Starts at -1, which no test expects, so a failed read cannot pass for a real value.
        LONG value = -1;
        EXPECT_TRUE(view.Get(fid, &value)) << fid;
        return value;
    }

    zq::test::InlineModel model;
    std::vector<BYTE> image = std::vector<BYTE>(kDevModeSize, 0);
};

} // namespace

TEST_F(DevmodeRecordViewTest, AChangeOfAMirroredValueMovesThePublicFieldWithIt)
{
    CDevmodeRecordView view(*model.engine, image.data());
    EXPECT_EQ(Read(view, 26), 2);
    EXPECT_EQ(Read(view, 117), 2);
    // Both copies held 2, so the change has to reach both. Were the public field left at 2, it
    // would differ from the private 3 and win the next read.
    view.Set(117, 3);
    view.Set(26, 1);
    EXPECT_EQ(ReadRecordU16(image.data(), kDuplexCopy), 3);
    EXPECT_EQ(ReadRecordU16(image.data(), PublicField::Duplex), 3)
        << "the public field agrees, so that it does not win";
    // Value 1 of function 26 is bits 12 and 13 together, so going from 2 to 1 adds bit 13 and
    // keeps bit 12.
    EXPECT_EQ(ReadRecordU32(image.data(), ItemPlace::Flags1508), Bit(12) | Bit(13));
    EXPECT_EQ(Read(view, 117), 3);
}

TEST_F(DevmodeRecordViewTest, APublicFieldAnApplicationChangedWinsAndStays)
{
    // Now the public field says 1 and the private copy 2, which is how a change by an application
    // shows.
    WriteRecordU16(image.data(), PublicField::Duplex, 1);
    CDevmodeRecordView view(*model.engine, image.data());
    EXPECT_EQ(Read(view, 117), 1) << "as the record is read";
    // Because the two already differ, Set writes the private copy alone and leaves the
    // application's 1 in place.
    view.Set(117, 3);
    EXPECT_EQ(ReadRecordU16(image.data(), kDuplexCopy), 3);
    EXPECT_EQ(ReadRecordU16(image.data(), PublicField::Duplex), 1);

    // The existing view sees this write, since it reads the record afresh. With the duplex bit
    // gone, the private 3 is what counts.
    WriteRecordU32(image.data(), PublicField::Fields, 0);
    EXPECT_EQ(Read(view, 117), 3) << "a public field the record does not declare does not count";
}

TEST_F(DevmodeRecordViewTest, AFunctionTheModelLacksHoldsNothing)
{
    CDevmodeRecordView view(*model.engine, image.data());
    LONG value = -1;
    EXPECT_FALSE(view.Get(32, &value)) << "a function of the item map the model lacks";
    EXPECT_FALSE(view.Get(451, &value)) << "a text";
    EXPECT_FALSE(view.Get(4000, &value)) << "no row";
    // Set reports nothing for a function the model lacks; the unchanged flag word, still bit 12
    // from SetUp, is the evidence.
    view.Set(32, 1);
    EXPECT_EQ(ReadRecordU32(image.data(), ItemPlace::Flags1508), Bit(12)) << "nor written";
}

TEST_F(DevmodeRecordViewTest, TheCapabilityWordAndTheModelVersionAreTheRecordsOwn)
{
    WriteRecordU32(image.data(), DevOffset::kLogItem64, 0x04000D00);
    CDevmodeRecordView view(*model.engine, image.data());
    DWORD word = 0;
    ASSERT_TRUE(view.Capabilities(&word));
    EXPECT_EQ(word, 0x04000D00u);
    // A record that was never marked reads as version 0, so 0 has to be handled as "no version
    // written".
    EXPECT_EQ(RecordModelVersion(image.data()), 0u);
    MarkRecordModelVersion(image.data(), 4);
    // Pins the version to offset 240, so that moving it in both the writer and the reader would
    // still be noticed.
    EXPECT_EQ(ReadRecordU32(image.data(), 240), 4u);
    EXPECT_EQ(RecordModelVersion(image.data()), 4u);
}
