// What the build's bitness decides: the build names its bitness as the tree
// that built it was configured (ZQ_BITS), and each of the path ids that serve
// the two builds reads its own build's key of the driver INI file.
#include <gtest/gtest.h>

#include <string>

#include "platform/Bitness.h"
#include "services/FilePath.h"
#include "services/FilePathTable.h"

namespace {

using FileUtil::FilePathId;
using FileUtil::PathTableKind;

TEST(BuildTwinTest, TheBuildNamesTheBitnessItsTreeWasConfiguredFor)
{
    EXPECT_EQ(static_cast<int>(zq::kBuildBitness), ZQ_BITS);
    EXPECT_EQ(static_cast<int>(sizeof(void*)) * 8, ZQ_BITS);
    EXPECT_EQ(zq::kIsX64Build, ZQ_BITS == 64);
    EXPECT_EQ(zq::ForBuild(32, 64), ZQ_BITS);
}

TEST(BuildTwinTest, EachBuildReadsItsOwnKeyOfThePairs)
{
    struct Pair {
        FilePathId id;
        PathTableKind kind;
        const char16_t* section;
        const char16_t* x86Key;
        const char16_t* x64Key;
    };
    const Pair pairs[] = {
        {FilePathIds::MonitorInfoLibrary, PathTableKind::Light, u"CommonDrvInfo", u"STMModule32", u"STMModule64"},
        {FilePathIds::DIModule, PathTableKind::Light, u"ExportAPI", u"ZQDIModule32", u"ZQDIModule64"},
        {FilePathIds::BidiLibrary, PathTableKind::Ink, u"PrinterDriverData", u"KXAPIB6Namex86", u"KXAPIB6Name"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "id " << pair.id);
        FileUtil::PathTableEntry entry{};
        ASSERT_TRUE(FileUtil::LookupPathTable(pair.id, pair.kind, entry));
        EXPECT_EQ(std::u16string(entry.section), pair.section);
        EXPECT_EQ(std::u16string(entry.key), ZQ_BITS == 64 ? pair.x64Key : pair.x86Key);
    }
}

} // namespace
