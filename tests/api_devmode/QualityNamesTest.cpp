// Quality names on the sample ink printer: function 5's elements 1 to 5 are
// the levels in order, and function 3's element 9 ("Photo") is the one
// resolution that recommends quality 3.
#include "api/devmode/QualityNames.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/Ini.h"
#include "settings/UICoreDataValidater.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {
namespace {

// The tests check quality names on two levels: the free operations called with a data manager, and
// the string export called with a handle. Both see the same model, because DataManagerOf takes the
// manager out of the handle's record. UseRegion changes the installation and is called before the
// handle is opened, while NamePhoto changes the model of one open handle and so has to follow
// Open.
class QualityNamesTest : public ZQDI2Fixture {
protected:
    // The region the data manager reports: the INI's, once the language
    // module cannot tell.
    void UseRegion(const char16_t* region)
    {
        std::filesystem::remove(DriverInstallation::DriverFolder() / "libZQLMW.so");
        ASSERT_TRUE(
            WritePrivateProfileStringW(u"Region Setting", u"Region", region, DriverInstallation::IniPath().c_str()));
    }
    DataMgr::CDataManagerCommon* DataManagerOf(ZQDI2HANDLE handle) { return Record(handle).dataManager; }
    // Names resolution element 9 "Photo" (string 33009) in the handle's model.
    void NamePhoto(ZQDI2HANDLE handle)
    {
        constexpr SHORT kRscid = 13;
        // Element(3, 9) addresses element 9 of function 3. The change goes into the model of this
        // handle, so it has to be repeated for each handle that needs the name.
        ASSERT_EQ(S_OK, DataManagerOf(handle)->GetUICore()->SetAttribute(UICore::CNodeDataAccessor::Element(3, 9),
                                                                         kRscid, 9));
    }

    static std::u16string Text(ZQDI2HANDLE handle, uint32_t kind, uint32_t quality)
    {
        // The first call, without a buffer, only reports the size, and the second fills the text.
        // Copying through c_str() ends at the first null, which drops the terminator and any "#"
        // left behind it.
        uint32_t size = 0;
        EXPECT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetRscStringW(handle, kind, 5, quality, nullptr, &size));
        std::u16string text(size, u'#');
        EXPECT_EQ(ZQDI2_OK, ZQDI2::GetRscStringW(handle, kind, 5, quality, text.data(), &size));
        return std::u16string(text.c_str());
    }
};

TEST_F(QualityNamesTest, TheFreeOperationsFindTheResolutionAndTheLevel)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    DataMgr::CDataManagerCommon* dataManager = DataManagerOf(handle);
    DWORD resolution = 99;
    ASSERT_EQ(1, DevmodeAPI::FindResolutionElementForQuality(&resolution, 3, dataManager));
    EXPECT_EQ(9u, resolution);
    // A return of 1 means that the search could run, not that it found something: without a match
    // the element is 0. Only the missing data manager below gives a return of 0.
    ASSERT_EQ(1, DevmodeAPI::FindResolutionElementForQuality(&resolution, 5, dataManager));
    EXPECT_EQ(0u, resolution) << "no resolution recommends quality 5";
    LONG index = 99;
    // The index counts from zero in list order, so quality 3, the third level, is at 2. An unknown
    // quality gives -1, again with a return of 1.
    ASSERT_EQ(1, DevmodeAPI::GetQualityLevelIndex(&index, 3, dataManager));
    EXPECT_EQ(2, index);
    ASSERT_EQ(1, DevmodeAPI::GetQualityLevelIndex(&index, 77, dataManager));
    EXPECT_EQ(-1, index);
    DWORD flag = 0;
    ASSERT_EQ(S_OK, DevmodeAPI::HasQualityModeWithoutResolution(dataManager, &flag));
    EXPECT_EQ(1u, flag) << "quality 5 has no resolution";
    EXPECT_EQ(0, DevmodeAPI::FindResolutionElementForQuality(&resolution, 3, nullptr));
}

TEST_F(QualityNamesTest, RegionJGivesTheLevelNameWithTheResolutionName)
{
    UseRegion(u"J");
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    NamePhoto(handle);
    DataMgr::CDataManagerCommon* dataManager = DataManagerOf(handle);
    ASSERT_EQ(1, DevmodeAPI::IsRegionCodeJ(dataManager));
    const DevmodeAPI::SQualityNameTable table = DevmodeAPI::MakeQualityNameTable(true);
    std::u16string text;
    ASSERT_EQ(1, DevmodeAPI::FormatQualityName(&text, 0, 3, dataManager, table));
    EXPECT_EQ(u"High(Photo)", text) << "string 10282 and the resolution";
    ASSERT_EQ(1, DevmodeAPI::FormatQualityName(&text, 0, 5, dataManager, table));
    EXPECT_EQ(u"Maximum", text) << "the level name alone";

    // The export uses other level words than the table made above: quality 3 is "High" there and
    // "Quality" here. Kind 101 adds the resolution name in brackets, and kind 100 leaves it out.
    EXPECT_EQ(u"Quality(Photo)", Text(handle, 101, 3));
    EXPECT_EQ(u"Quality", Text(handle, 100, 3));
    EXPECT_EQ(u"Speed(Draft)", Text(handle, 101, 1));
    EXPECT_EQ(u"Best Quality", Text(handle, 101, 5)) << "no resolution recommends quality 5";
}

TEST_F(QualityNamesTest, OutsideRegionJOnlyTheResolutionNames)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    NamePhoto(handle);
    DataMgr::CDataManagerCommon* dataManager = DataManagerOf(handle);
    ASSERT_EQ(0, DevmodeAPI::IsRegionCodeJ(dataManager));
    // The old text shows that a quality without a resolution empties the string and does not leave
    // it as it was.
    std::u16string text = u"stale";
    ASSERT_EQ(1, DevmodeAPI::FormatQualityName(&text, 0, 3, dataManager, DevmodeAPI::MakeQualityNameTable(true)));
    EXPECT_EQ(u"Photo", text);
    ASSERT_EQ(1, DevmodeAPI::FormatQualityName(&text, 0, 5, dataManager, DevmodeAPI::MakeQualityNameTable(true)));
    EXPECT_EQ(u"", text);
    EXPECT_EQ(u"High", Text(handle, 101, 3)) << "the general list, no resolution";
}

} // namespace
} // namespace zq::test
