// Finding and loading the driver's binary resource file from the printer's
// driver, and the paper-size overrides of the settings store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Bitness.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "pngout/ResourceFile.h"
#include "services/AUDFController.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;

namespace {

constexpr char16_t kDriver[] = u"PNG Driver";
constexpr char16_t kDriverResourceIni[] = u"PNGDRV.INI";
constexpr char16_t kGuid[] = u"{6A1F0C52-0D7E-4B0B-9E59-3C1E4B7D2A10}";

// A resource file whose paper record 9 carries the given media size id.
Bytes ResourceWithPaper(WORD mediaId)
{
    // The media size id of paper 9 tells the tests which file was loaded, so files that could be
    // confused are given different ids. Paper 4 is a second record for the override tests to
    // change.
    return BuildResourceFile({{kResPaperSizes, 128, {PaperRecord(9, "0", mediaId), PaperRecord(4, "0", 4)}}});
}

WORD MediaIdOfPaper9(const ResourceFile& file) { return RecordU16(file.FindResourceRecord(kResPaperSizes, 9), 108); }

class DriverResourceTest : public ::testing::Test {
protected:
    void Install(const char16_t* dataFile)
    {
        printer_ = AddDriverPrinter(u"Res Printer", kDriver, dataFile);
        ASSERT_NE(printer_, nullptr);
    }
    // The handle is still null when a test stopped before Install or when Install failed. Closing
    // happens here and not in a destructor, so the system root, a member, still exists at that
    // moment.
    void TearDown() override
    {
        if (printer_)
            ClosePrinter(printer_);
    }
    void SetIni(const char16_t* section, const char16_t* key, const char16_t* value,
                const char16_t* ini = kDriverResourceIni)
    {
        ASSERT_TRUE(SetDriverIni(ini, section, key, value));
    }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
};

TEST_F(DriverResourceTest, ResourceNumberChoosesTheKeyWithFallbackToZero)
{
    SetIni(u"DependDrvInfo", u"BinaryResFileID007", u"RES7.BIN");
    SetIni(u"DependDrvInfo", u"BinaryResFileID000", u"RES0.BIN");
    SetIni(u"DependDrvInfo", u"BinaryResFileID012", u"");
    WriteDriverFile(u"RES7.BIN", ResourceWithPaper(7));
    WriteDriverFile(u"RES0.BIN", ResourceWithPaper(100));
    Install(kDriverResourceIni);
    // Numbers 7 and 0 have their own keys. Number 12 has a key with an empty value and number 3
    // has none, and both fall back to BinaryResFileID000, whose file is recognised by media size
    // id 100.
    const std::vector<std::pair<WORD, WORD>> cases{{7, 7}, {0, 100}, {12, 100}, {3, 100}};
    for (const auto& [number, mediaId] : cases) {
        ResourceFile file;
        ASSERT_TRUE(file.LoadResourceFile(printer_, number)) << number;
        EXPECT_EQ(MediaIdOfPaper9(file), mediaId) << number;
        EXPECT_EQ(file.IniPath(), DriverFolder() + kDriverResourceIni);
    }
}

TEST_F(DriverResourceTest, LoadFailures)
{
    struct Case {
        const char* name;
        const char16_t* value; // BinaryResFileID000, null for none
        bool writeFile;
        Bytes content;
    };
    const std::vector<Case> cases{
        {"no key", nullptr, false, {}},
        {"empty key", u"", false, {}},
        {"missing file", u"ABSENT.BIN", false, {}},
        {"empty file", u"EMPTY.BIN", true, {}},
        {"file shorter than its header", u"SHORT.BIN", true, Bytes(20, 0)},
        {"name climbing out of the driver folder", u"..\\..\\RES.BIN", false, {}},
        {"name with a drive", u"C:\\RES.BIN", false, {}},
    };
    Install(kDriverResourceIni);
    // A file the climbing names would reach.
    const Bytes outside = ResourceWithPaper(1);
    // With this file in place, the climbing name can fail only because the name itself is refused,
    // not because nothing is there to open.
    zq::test::WriteFileBytes(zq::MapWindowsPath(std::u16string_view(u"C:\\Windows\\System32\\spool\\RES.BIN")),
                             std::string(outside.begin(), outside.end()));
    // Catches a loader that would cut a refused name down to its last part: "C:\RES.BIN" shortened
    // to "RES.BIN" would find this file and load.
    WriteDriverFile(u"RES.BIN", ResourceWithPaper(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetIni(u"DependDrvInfo", u"BinaryResFileID000", c.value);
        // The value may be null, which cannot be turned into a file name, so a case that writes a
        // file must also give a value.
        if (c.writeFile)
            WriteDriverFile(c.value, c.content);
        ResourceFile file;
        EXPECT_FALSE(file.LoadResourceFile(printer_, 0));
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_TRUE(file.FindResourceRecord(kResPaperSizes, 9).empty());
    }
    ResourceFile file;
    EXPECT_FALSE(file.LoadResourceFile(nullptr, 0));
}

TEST_F(DriverResourceTest, PpdDataFileLeadsToTheIniNamedInTheRegistry)
{
    SetIni(u"DependDrvInfo", u"BinaryResFileID000", u"FROMREG.BIN", u"REGNAMED.INI");
    WriteDriverFile(u"FROMREG.BIN", ResourceWithPaper(31));
    // In a 64-bit build this line names a usable INI as well, but PPDNAMED.INI is not written
    // here. Loading can therefore succeed only if the registry value is preferred to the line in
    // the PPD.
    WriteDriverFile(u"MODEL.Ppd", std::string("*PPD-Adobe: \"4.3\"\r\n*%VIFNAME64:PPDNAMED.INI\r\n"));
    Install(u"MODEL.Ppd");
    const std::u16string key = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriver;
    const std::u16string name = u"REGNAMED.INI";
    HKEY handle = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null: 12 characters and the null make 13 *
    // 2 = 26 bytes.
    ASSERT_EQ(RegSetValueExW(handle, u"VIFNAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    ResourceFile file;
    ASSERT_TRUE(file.LoadResourceFile(printer_, 0));
    EXPECT_EQ(MediaIdOfPaper9(file), 31);
    EXPECT_EQ(file.IniPath(), DriverFolder() + u"REGNAMED.INI");
}

TEST_F(DriverResourceTest, PpdDataFileNamesItsIniInALine)
{
    SetIni(u"DependDrvInfo", u"BinaryResFileID000", u"FROMPPD.BIN", u"PPDNAMED.INI");
    WriteDriverFile(u"FROMPPD.BIN", ResourceWithPaper(32));
    // The line of this build's tag names the INI; the other build's tag is no name.
    const std::string tag = zq::ForBuild<std::string>("*%VIFNAME32:", "*%VIFNAME64:");
    const std::string otherTag = zq::ForBuild<std::string>("*%VIFNAME64:", "*%VIFNAME32:");
    // Three lines compete: the other build's tag comes first and must be skipped, then the first
    // line with this build's tag wins over the later one. The winning line ends in CR LF, so the
    // name has to be taken without the carriage return.
    WriteDriverFile(u"MODEL.PPD", "*PPD-Adobe: \"4.3\"\n" + otherTag + "WRONG.INI\n" + tag + "PPDNAMED.INI\r\n" + tag +
                                      "LATER.INI\n");
    Install(u"MODEL.PPD");
    ResourceFile file;
    ASSERT_TRUE(file.LoadResourceFile(printer_, 0));
    EXPECT_EQ(MediaIdOfPaper9(file), 32);
    EXPECT_EQ(file.IniPath(), DriverFolder() + u"PPDNAMED.INI");
}

// The tagged line holds a name that climbs out of the driver folder, so it is passed over and the
// PPD itself becomes the INI path. SELF.BIN is then found through the section further down in the
// same file.
TEST_F(DriverResourceTest, PpdWithoutUsableNameIsReadAsTheIni)
{
    // The PPD itself then carries the key (an INI reader finds the section in it).
    WriteDriverFile(u"MODEL.ppd", zq::ForBuild<std::string>("*%VIFNAME32:", "*%VIFNAME64:") +
                                      "..\\..\\OUTSIDE.INI\r\n[DependDrvInfo]\r\nBinaryResFileID000=SELF.BIN\r\n");
    WriteDriverFile(u"SELF.BIN", ResourceWithPaper(33));
    Install(u"MODEL.ppd");
    ResourceFile file;
    ASSERT_TRUE(file.LoadResourceFile(printer_, 0));
    EXPECT_EQ(MediaIdOfPaper9(file), 33);
    EXPECT_EQ(file.IniPath(), DriverFolder() + u"MODEL.ppd");
}

// Runs the loader against paper overrides kept in the settings store. The store's key is made of
// the driver name and the GUID saved as printer data, and the library that reaches the store is
// named in the INI. SetUp puts all of these in place, so a test has only to store overrides and
// load.
class PaperOverrideTest : public DriverResourceTest {
protected:
    void SetUp() override
    {
        SetIni(u"DependDrvInfo", u"BinaryResFileID000", u"RES.BIN");
        SetIni(u"CommonDrvInfo", u"ZQAUDF01", u"ZQAUDF01.DLL");
        WriteDriverFile(u"RES.BIN", ResourceWithPaper(9));
        // The INI and the store name the library ZQAUDF01.DLL while the file on disk is
        // libZQAUDF01.so, so both depend on the module name being mapped to this form.
        std::filesystem::copy_file(std::filesystem::path(ZQ_BUILD_LIB_DIR) / "libzqaudf.so",
                                   zq::MapWindowsPath(std::u16string_view(DriverFolder() + u"libZQAUDF01.so")));
        Install(kDriverResourceIni);
        // The GUID is the last part of the key built by ModelKey. The size counts bytes with the
        // terminating null: 39 characters of 2 bytes, 78 in all.
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZQPQGUID"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(kGuid)), sizeof(kGuid)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_EQ(store_.Initialize(kAUDFModeLibrary, nullptr, (DriverFolder() + u"ZQAUDF01.DLL").c_str()), S_OK);
    }
    std::u16string ModelKey() const { return std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriver + u"\\" + kGuid; }
    // The count is given apart from the records, so a test can announce fewer or more than it
    // stores. The binary value holds the records back to back, and its length follows the vector,
    // not the count.
    void StoreOverrides(DWORD storeFlag, const std::vector<PaperSizeOverride>& overrides, DWORD count)
    {
        ASSERT_TRUE(store_.SetDWORDAt(ModelKey().c_str(), u"BIStoreFlag", storeFlag));
        ASSERT_TRUE(store_.SetDWORDAt(ModelKey().c_str(), u"BIPaperSizeNum", count));
        ASSERT_TRUE(store_.SetBinaryAt(ModelKey().c_str(), u"BIPaperSizeIDs",
                                       reinterpret_cast<const BYTE*>(overrides.data()),
                                       static_cast<DWORD>(overrides.size() * sizeof(PaperSizeOverride))));
    }
    // Loads the resource file afresh on every call, so a change to the store or the INI since the
    // last call shows. The result is the override flag, then the value; both are 0 in a record
    // that was not overridden.
    std::pair<std::int16_t, std::int16_t> Paper(WORD id)
    {
        ResourceFile file;
        EXPECT_TRUE(file.LoadResourceFile(printer_, 0));
        const auto record = file.FindResourceRecord(kResPaperSizes, id);
        return {RecordI16(record, kPaperOverrideFlagOffset), RecordI16(record, kPaperOverrideValueOffset)};
    }

    AUDF::CAUDFController store_;
};

TEST_F(PaperOverrideTest, StoreOverridesApplyWhenTheStoreFlagSaysSo)
{
    // A stored record gives paper id, value and flag in that order, so {9, 300, 1, 0} turns paper
    // 9 into flag 1 with value 300.
    StoreOverrides(4, {{9, 300, 1, 0}, {4, 310, 2, 0}}, 2);
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{1}, std::int16_t{300}));
    // A flag of 2 or more leaves byte 102 alone but still sets the value.
    EXPECT_EQ(Paper(4), std::make_pair(std::int16_t{0}, std::int16_t{310}));
}

TEST_F(PaperOverrideTest, NothingChangesWithoutStoreFlagBit2)
{
    // 3 sets bits 0 and 1 but not bit 2, so an otherwise valid record is ignored; the other tests
    // store 4, which is bit 2 alone.
    StoreOverrides(3, {{9, 300, 1, 0}}, 1);
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{0}, std::int16_t{0}));
}

TEST_F(PaperOverrideTest, ValueLongerThanTheCountIsNotRead)
{
    // The value is queried with room for the announced records only.
    StoreOverrides(4, {{4, 11, 1, 0}, {9, 300, 1, 0}}, 1);
    // Paper 4 is the first stored record and lies within the announced count of 1, yet it stays
    // unchanged too: a value that does not fit is dropped whole, not cut to the count.
    EXPECT_EQ(Paper(4), std::make_pair(std::int16_t{0}, std::int16_t{0}));
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{0}, std::int16_t{0}));
    StoreOverrides(4, {{4, 11, 1, 0}, {9, 300, 1, 0}}, 2);
    EXPECT_EQ(Paper(4), std::make_pair(std::int16_t{1}, std::int16_t{11}));
}

TEST_F(PaperOverrideTest, CountBeyondTheStoredRecordsUsesOnlyThoseStored)
{
    StoreOverrides(4, {{9, 300, 1, 0}}, 50);
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{1}, std::int16_t{300}));
}

TEST_F(PaperOverrideTest, MissingStoreValuesOrLibraryLeaveThePapersAlone)
{
    // No BIPaperSizeNum.
    ASSERT_TRUE(store_.SetDWORDAt(ModelKey().c_str(), u"BIStoreFlag", 4));
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{0}, std::int16_t{0}));
    // A count of 0.
    StoreOverrides(4, {{9, 300, 1, 0}}, 0);
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{0}, std::int16_t{0}));
    // Without the library key the overrides are not read, and loading still succeeds.
    StoreOverrides(4, {{9, 300, 1, 0}}, 1);
    SetIni(u"CommonDrvInfo", u"ZQAUDF01", u"Error");
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{0}, std::int16_t{0}));
    SetIni(u"CommonDrvInfo", u"ZQAUDF01", u"ZQAUDF01.DLL");
    // Restoring the library key brings the override back, which shows that the zeros before came
    // from the missing key and not from a damaged store.
    EXPECT_EQ(Paper(9), std::make_pair(std::int16_t{1}, std::int16_t{300}));
}

} // namespace
