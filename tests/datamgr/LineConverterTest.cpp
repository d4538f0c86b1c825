// What the line converters add beside the line sections: the administrator
// overrides of the ink line, the status-monitor flag, the special media
// value, the page line's user-name fill of a merge for printing and the
// stamp converter that the line's data manager hands in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgr/FieldText.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/UserRecords.h"
#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "services/AUDFCtrl.h"
#include "services/Scramble.h"
#include "tests/datamgr/LineFixture.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// Runs the ink and page converters through loads, reads and merges, and checks the function
// values, the settings store and the output records. The ink cases put values into the driver's
// settings or the printer's data first, since those decide over what a record says. The page cases
// merge in the document-event mode and look at whether an empty name or id received the Windows
// user. The last case shows that a converter without its stamp converter does not initialize.
constexpr WORD kFlagsA = 3804;
constexpr WORD kLineConverterUserName = 3212, kLineConverterUserId = 3536;

class LineConverterTest : public LineFixture {
protected:
    // The key of the driver in the settings store, made so that the
    // overrides can be read and written.
    static void MakeDriverKey(IAUDFCtrl& store)
    {
        const std::u16string path = std::u16string(kAUDFPrinterRoot) + kDriverName;
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(ERROR_SUCCESS, store.CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, &disposition));
        // What counts is that the key exists, so the handle is closed at once. Later calls address
        // the key again by root and driver name.
        store.CloseKey(key);
    }

    static bool StoredDword(IAUDFCtrl& store, const char16_t* name, DWORD* value)
    {
        return store.QueryDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, name, value) != FALSE;
    }

    void SetPrinterDword(HANDLE printer, const char16_t* name, DWORD value)
    {
        // SetPrinterDataW declares the value name as a non-const pointer, hence the cast.
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                                                                     reinterpret_cast<LPBYTE>(&value), sizeof(value)));
    }

    static std::u16string WindowsUser()
    {
        WCHAR name[261] = {};
        DWORD size = 260;
        EXPECT_TRUE(GetUserNameW(name, &size));
        return name;
    }
};

} // namespace

TEST_F(LineConverterTest, AMissingSilentModeIsStoredAsTheModelDefaultByTheFirstLoad)
{
    LineRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.base.Load());
    // The key is made between Load, which provides the store, and Open, which makes the converter.
    // Without the key there would be nowhere to store the defaults.
    MakeDriverKey(*rig.base.store);
    DWORD stored = 99;
    ASSERT_FALSE(StoredDword(*rig.base.store, u"SilentMode", &stored));
    ASSERT_TRUE(rig.Open());
    std::vector<BYTE> record = CurrentRecord(rig);
    ASSERT_FALSE(StoredDword(*rig.base.store, u"SilentMode", &stored)) << "building a record reads no override";

    // Loading a record is what reads the overrides and stores the missing ones. Opening the
    // converter and building a record, both done above, leave the store alone.
    ASSERT_EQ(1, rig.converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    ASSERT_TRUE(StoredDword(*rig.base.store, u"SilentMode", &stored));
    EXPECT_EQ(2u, stored) << "the default element of function 210";
    // The other four switches are stored as 0, that is, switched off.
    for (const char16_t* name : {u"FastFeedMode", u"CheckPaperThick", u"CheckPaperWidth", u"SelectiveCompBk"}) {
        EXPECT_TRUE(StoredDword(*rig.base.store, name, &stored));
        EXPECT_EQ(0u, stored);
    }
}

TEST_F(LineConverterTest, StoredOverridesWinOverTheRecordsBits)
{
    LineRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Open());
    IAUDFCtrl& store = *rig.base.store;
    std::vector<BYTE> record = CurrentRecord(rig); // 210 on its default 2, 211 and 228 off
    // Function 210 is kept as one bit per value: its default 2 sits at bit 3, and value 3 would
    // sit at bit 4. This confirms the starting point before any override is stored.
    ASSERT_EQ(Bit(3), ReadRecordU32(record.data(), kFlagsA) & (Bit(1) | Bit(2) | Bit(3) | Bit(4)));

    // Without the driver's key nothing overrides.
    ASSERT_EQ(1, rig.converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(2, rig.Value(210));

    MakeDriverKey(store);
    ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"SilentMode", 3));
    ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"FastFeedMode", 1));
    ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"CheckPaperThick", 2));
    // The same record is loaded again, still saying 2 for function 210. The stored 3 must win, and
    // only the store has changed between the two loads.
    ASSERT_EQ(1, rig.converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(3, rig.Value(210));
    EXPECT_EQ(1, rig.Value(211));
    EXPECT_EQ(0, rig.Value(228)) << "only the value 1 turns it on";
    // The override does not stay in the function values: a record built afterwards carries it too,
    // with bit 4 in place of bit 3.
    const std::vector<BYTE> written = CurrentRecord(rig);
    EXPECT_EQ(Bit(4), ReadRecordU32(written.data(), kFlagsA) & (Bit(2) | Bit(3) | Bit(4)));
}

TEST_F(LineConverterTest, TheMonitorFlagsFollowTheStoredSwitch)
{
    LineRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Open());
    // The monitor flags are asked through the ink class, so the common converter pointer has to be
    // cast first. A null result would mean that the rig opened another line.
    auto* ink = dynamic_cast<CConvDevInk*>(rig.converter.get());
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(kMonitorFlagNone, ink->GetMonitorFlags()) << "no status monitor is installed";
    // Function 222 is switched on beforehand, so the 0 after Read shows that the read itself
    // turned it off for lack of a monitor.
    ASSERT_TRUE(rig.Set(222, 1));
    rig.FreshImage();
    ASSERT_EQ(1, rig.access->Read(222));
    EXPECT_EQ(0, rig.Value(222));

    HANDLE printer = rig.base.Printer();
    SetPrinterDword(printer, u"STMSetting", 4);
    // The flags are looked up anew on each call, so a changed STMSetting takes effect without
    // reopening the converter. Of the two values tried, 4 turns function 222 on and 1 leaves it
    // off, although both come back as flags.
    EXPECT_EQ(4u, ink->GetMonitorFlags());
    ASSERT_EQ(1, rig.access->Read(222));
    EXPECT_EQ(1, rig.Value(222));
    SetPrinterDword(printer, u"STMSetting", 1);
    EXPECT_EQ(1u, ink->GetMonitorFlags());
    ASSERT_EQ(1, rig.access->Read(222));
    EXPECT_EQ(0, rig.Value(222));
}

TEST_F(LineConverterTest, TheSpecialMediaValueChangesOnlyWithItsEnablingBits)
{
    LineRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Open());
    const std::vector<BYTE> base = CurrentRecord(rig); // function 5 on element 2
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, DWORD>> bits;
        WORD function73;
        int result;
        DWORD value;
    };
    // The starting value is 2, the element of function 5. The first change gives 4 and needs bit
    // 17 or 18 of the word at 3808 with bit 1 of 3452 and bit 11 of 3872. The second gives 5 and
    // needs bit 6 of 3452, bit 15 of 3872 and a fitting function 73: 5 fits, 12 does not. In the
    // last case the first change has already made it 4, so the second no longer applies.
    const Case cases[] = {
        {"no enabling bits", {}, 0, 0, 2},
        {"two of the three first bits", {{3808, Bit(17)}, {3452, Bit(1)}}, 0, 0, 2},
        {"the first change", {{3808, Bit(18)}, {3452, Bit(1)}, {3872, Bit(11)}}, 0, 1, 4},
        {"the second change with its case bit", {{3452, Bit(6)}, {3872, Bit(15)}}, 5, 1, 5},
        {"the second change without its case bit", {{3452, Bit(6)}, {3872, Bit(15)}}, 12, 0, 2},
        {"both: the second asks the changed element",
         {{3808, Bit(17)}, {3452, Bit(1) | Bit(6)}, {3872, Bit(11) | Bit(15)}},
         5,
         1,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> record = base;
        for (const auto& [offset, bits] : c.bits) {
            SetBits(record.data(), offset, bits, true);
        }
        WriteRecordU16(record.data(), 3526, c.function73);
        DWORD value = 0;
        // A result of 0 is not an error here: the value is still delivered, as the unchanged
        // element 2. A result of 1 says that a change was made.
        EXPECT_EQ(c.result, rig.converter->GetInkSpecialValue(AsDevmode(record), kDevModeSize, &value));
        EXPECT_EQ(c.value, value);
    }
    std::vector<BYTE> record = base;
    // The remaining ways to get 0 are a null target, a size one byte short of a full record, and a
    // converter of the page line.
    EXPECT_EQ(0, rig.converter->GetInkSpecialValue(AsDevmode(record), kDevModeSize, nullptr));
    DWORD value = 0;
    EXPECT_EQ(0, rig.converter->GetInkSpecialValue(AsDevmode(record), kDevModeSize - 1, &value));
    auto page = OpenRig(DriverLine::Page);
    EXPECT_EQ(0, page->converter->GetInkSpecialValue(AsDevmode(record), kDevModeSize, &value));
}

TEST_F(LineConverterTest, APageMergeForPrintingFillsOnlyAnEmptyUserId)
{
    auto rig = OpenRig(DriverLine::Page, RigOptions{kConvModeDocumentEvent});
    // The job user record is kept per user and handed to the next job: the
    // credentials leave the user id of the record as it is.
    DataMgr::SUserRecord printerRecord{};
    DataMgr::WriteRecordWord(printerRecord, DataMgr::UserAuthField::Flags, DataMgr::kUserAuthOn);
    DataMgr::WriteRecordWord(printerRecord, DataMgr::UserAuthField::Place, DataMgr::kUserAuthPerUserNextJob);
    ASSERT_TRUE(DataMgr::WritePrinterUserRecord(rig->base.Printer(), printerRecord));

    for (const std::string& stored : {std::string("carol"), std::string()}) {
        SCOPED_TRACE(stored);
        std::vector<BYTE> input = CurrentRecord(*rig);
        std::string scrambled = stored;
        // The record holds its strings scrambled, so the id must be scrambled before it is copied
        // in. The field is cleared first to keep the id terminated.
        ScrambleStringA(scrambled.data(), zq::services::kScrambleInvert);
        std::memset(input.data() + kLineConverterUserId, 0, 84);
        std::memcpy(input.data() + kLineConverterUserId, scrambled.data(), scrambled.size());
        std::vector<BYTE> output = Record();
        ASSERT_EQ(1, rig->converter->MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(output), kDevModeSize));
        std::string id(reinterpret_cast<const char*>(output.data() + kLineConverterUserId));
        UnscrambleStringA(id.data(), zq::services::kScrambleInvert);
        // Carol must come through the merge unchanged, while the empty id is replaced by the
        // Windows user.
        EXPECT_EQ(stored.empty() ? zq::WideToUtf8(WindowsUser()) : stored, id);
    }
}

TEST_F(LineConverterTest, APageMergeForPrintingFillsOnlyAnEmptyConfidentialUserName)
{
    // Without the confidential-job record step the job keeps its own entries.
    ChangeModel(DriverLine::Page, "<PC2 v=\"0x7\"/>", "<PC2 v=\"0x5\"/>");
    auto rig = OpenRig(DriverLine::Page, RigOptions{kConvModeDocumentEvent});
    for (const std::u16string& stored : {std::u16string(u"dave"), std::u16string()}) {
        ASSERT_TRUE(rig->Set(443, 1)) << "a confidential job with a password";
        ASSERT_TRUE(rig->Set(448, 0));
        // The length passed includes the terminator, so an empty name is passed with length 1.
        ASSERT_EQ(S_OK,
                  rig->Engine().SetStringValue(444, stored.c_str(), static_cast<DWORD>(stored.size() + 1), nullptr, 0));
        std::vector<BYTE> input = CurrentRecord(*rig);
        // Makes sure that the confidential job really reached the input record. Without that bit
        // the merge would be handling an ordinary job.
        ASSERT_NE(0u, ReadRecordU32(input.data(), 2448) & Bit(8));
        std::vector<BYTE> output = Record();
        ASSERT_EQ(1, rig->converter->MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(output), kDevModeSize));
        std::u16string name = ReadWideField(output.data(), kLineConverterUserName, 16);
        UnscrambleStringW(name.data(), zq::services::kScrambleInvert);
        // Dave stays. The Windows user is compared by its first 15 characters, since the field of
        // 16 needs one for the terminator.
        EXPECT_EQ(stored.empty() ? WindowsUser().substr(0, 15) : stored, name);
    }
}

TEST_F(LineConverterTest, ALineConverterWithoutItsStampConverterDoesNotInitialize)
{
    LineRig rig(driver_, DriverLine::Page);
    // Load alone provides the printer handle and the companions that Initialize is given, so the
    // missing stamp converter is the one thing that differs from a normal start.
    ASSERT_TRUE(rig.base.Load());
    CConvDevPage page;
    EXPECT_EQ(0, page.Initialize(rig.base.Printer(), 0, nullptr, 0, nullptr, 0, rig.base.Companions(), nullptr));
    EXPECT_EQ(0, page.IsInitialized());
    ASSERT_TRUE(rig.Open());
    // The count is above zero right after Open, so the passes run while opening already went
    // through the rig's stamp converter.
    EXPECT_GT(rig.stamps->begins, 0) << "the handed-in stamp converter serves the passes";
}
