/*
 * Tests a converter that writes the engine's current settings into a private DEVMODE record,
 * checks and merges such records, and loads them back into the settings. Most tests open a rig for
 * the ink or page line, change settings through its engine, take a record and compare its bytes,
 * the engine's values or the converter's cached default. A record leaves the converter with
 * scrambled strings and a state word saying so, so code that edits one has to keep the two in
 * step. A rig is loaded first and opened second; a test that prepares the stored DEVMODE or the
 * engine does so between the two.
 */
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datamgr/PrivateStrings.h"
#include "platform/DevMode.h"
#include "tests/datamgr/ConvDevFixture.h"

using namespace zq::test;
using ConvDev::kDevModeSize;
using ConvDev::ReadRecordU16;
using ConvDev::ReadRecordU32;
using ConvDev::WriteRecordU16;
using ConvDev::WriteRecordU32;

namespace {

// Gives these tests a suite name of their own. GoogleTest builds a new fixture object for each
// test, so settings changed in one test cannot reach the next through the fixture's members.
class ConvDevTest : public ConvDevFixture {};

LONG Element(ConverterRig& rig, DWORD id)
{
    // Starts at 0 so that a failed read that leaves it alone still returns a defined value. EXPECT
    // only records the failure and the caller goes on.
    DWORD eid = 0;
    EXPECT_EQ(S_OK, rig.engine->GetCurrentElementId(id, &eid, 0)) << id;
    return static_cast<LONG>(eid);
}

LONG Integer(ConverterRig& rig, DWORD id)
{
    LONG value = 0;
    EXPECT_EQ(S_OK, rig.engine->GetIntValue(id, &value, nullptr, nullptr, 0)) << id;
    return value;
}

} // namespace

TEST_F(ConvDevTest, DefaultRecordOfBothLinesChecksValid)
{
    // Both product lines are checked because each is opened with its own engine, converter and
    // default record.
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        auto rig = OpenRig(line);
        std::vector<BYTE> record = Record();
        ASSERT_EQ(1, rig->converter->GetDefaultDEVMODE(AsDevmode(record), kDevModeSize, 0));
        EXPECT_EQ(ConvDev::kCheckValid, rig->converter->CheckDEVMODE(AsDevmode(record), kDevModeSize));
        // A requested default must equal the cached one byte for byte, string scrambling included.
        // Later tests rely on this when they recognise the default by memcmp.
        EXPECT_EQ(0, std::memcmp(record.data(), rig->converter->CachedDefaultDEVMODE(), kDevModeSize));
        // The records leave the converter with their strings scrambled.
        EXPECT_NE(0u, ReadRecordU32(record.data(), ConvDev::DevOffset::kStateWord) & ConvDev::kStateStringsScrambled);
        std::vector<BYTE> property(ConvDev::kPropertySize, 0);
        ASSERT_EQ(1, rig->converter->GetDefaultPROPERTY(property.data(), ConvDev::kPropertySize, 0));
        EXPECT_EQ(ConvDev::kCheckValid, rig->converter->CheckPROPERTY(property.data(), ConvDev::kPropertySize));
    }
}

TEST_F(ConvDevTest, GetDEVMODEIntoTooSmallABufferWritesNothing)
{
    auto rig = OpenRig(DriverLine::Page);
    // The filler is not zero, so even a write of zero bytes into the refused buffer would be
    // noticed.
    std::vector<BYTE> record(4000, 0x5A);
    EXPECT_EQ(0, rig->converter->GetDEVMODE(AsDevmode(record), 4000));
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](BYTE b) { return b == 0x5A; }));
}

TEST_F(ConvDevTest, OneFailingFunctionGivesTheCachedDefault)
{
    auto rig = OpenRig(DriverLine::Ink);
    // Copies are set to 7 so that the settings differ from the default. Without this, a normal
    // record and the fallback record could look the same.
    ASSERT_EQ(S_OK, rig->engine->SetIntValue(14, 7, nullptr, 0));
    rig->converter->failingIds = {30};
    // Function 30 now fails to convert. GetDEVMODE still returns 1, which CurrentRecord expects,
    // but the whole record is the cached default and not a mix of converted and default fields.
    const std::vector<BYTE> record = CurrentRecord(*rig);
    EXPECT_EQ(0, std::memcmp(record.data(), rig->converter->CachedDefaultDEVMODE(), kDevModeSize));
    rig->converter->failingIds.clear();
    // With the failure gone the same call gives dmCopies 7: the fallback neither changed the
    // engine's settings nor stayed in force.
    EXPECT_EQ(7, reinterpret_cast<const DEVMODEW*>(CurrentRecord(*rig).data())->dmCopies);
}

TEST_F(ConvDevTest, AForeignDevmodeGivesOnlyItsPublicFields)
{
    auto rig = OpenRig(DriverLine::Ink);
    // Moves function 2 away from its default first; otherwise the 0 expected at the end could not
    // be told from a value that was never touched.
    ASSERT_EQ(S_OK, rig->engine->SetCurrentElement(2, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    std::vector<BYTE> foreign = Record(ConvDev::kPublicDevModeSize);
    DEVMODEW* devmode = AsDevmode(foreign);
    devmode->dmSpecVersion = DM_SPECVERSION;
    devmode->dmSize = ConvDev::kPublicDevModeSize;
    // dmFields names the public members that hold a value. Copies 3 arrives as the integer of
    // function 14, and orientation 2 as element 2 of function 16.
    devmode->dmFields = DM_COPIES | DM_ORIENTATION;
    devmode->dmCopies = 3;
    devmode->dmOrientation = 2;
    ASSERT_EQ(1, rig->converter->CheckDEVMODE(devmode, ConvDev::kPublicDevModeSize));
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(devmode, ConvDev::kPublicDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(3, Integer(*rig, 14));
    EXPECT_EQ(2, Element(*rig, 16));
    // Function 2 came from the default private part, not from the setting before.
    EXPECT_EQ(0, Element(*rig, 2));
}

TEST_F(ConvDevTest, ARecordCheckingZeroLoadsTheDefault)
{
    auto rig = OpenRig(DriverLine::Ink);
    ASSERT_EQ(S_OK, rig->engine->SetCurrentElement(2, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    std::vector<BYTE> garbage(300, 0x33);
    // The load succeeds although the 300 bytes are no usable record: it replaces the settings with
    // the default, so function 2 goes from element 2 back to 0.
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(garbage), 300, nullptr, 0, 0));
    EXPECT_EQ(0, Element(*rig, 2));
}

TEST_F(ConvDevTest, ListModesChooseTheFunctionsLoaded)
{
    auto rig = OpenRig(DriverLine::Ink);
    std::vector<BYTE> record = CurrentRecord(*rig);
    // The record stays unscrambled for the three loads below, which all return 1 with it.
    ConvDev::UnscramblePrivateStrings(record.data());
    WriteRecordU16(record.data(), 366, 2); // function 2
    WriteRecordU16(record.data(), 382, 1); // function 8
    const std::vector<DWORD> only2 = {2};
    // Both edited functions differ from the settings, but the list names only function 2. It
    // becomes 2 while function 8 keeps element 0.
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, &only2, ConvDev::kListOnly, 0));
    EXPECT_EQ(2, Element(*rig, 2));
    EXPECT_EQ(0, Element(*rig, 8));
    // An empty list is not the null pointer that other tests pass to load without a list. With
    // kListOnly it selects no function, and the call still returns 1.
    const std::vector<DWORD> none;
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, &none, ConvDev::kListOnly, 0));
    EXPECT_EQ(2, Element(*rig, 2));
    // The same list now means everything but function 2, so the 1 written at offset 382 finally
    // reaches function 8.
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, &only2, ConvDev::kListExcept, 0));
    EXPECT_EQ(1, Element(*rig, 8));
}

TEST_F(ConvDevTest, MergeRefusesAPrivateRecordLargerThanItsLayout)
{
    auto rig = OpenRig(DriverLine::Page);
    std::vector<BYTE> input = CurrentRecord(*rig);
    // Adds zero bytes after the record. CheckDEVMODE accepts the longer buffer as valid, but
    // MergeDEVMODE refuses it, so a passed check does not promise that a merge will work.
    input.resize(4096, 0);
    ASSERT_EQ(ConvDev::kCheckValid, rig->converter->CheckDEVMODE(AsDevmode(input), 4096));
    std::vector<BYTE> output = Record();
    EXPECT_EQ(0, rig->converter->MergeDEVMODE(AsDevmode(input), 4096, AsDevmode(output), kDevModeSize));
}

TEST_F(ConvDevTest, MergeOfAPublicDevmodeTakesItsPublicFields)
{
    auto rig = OpenRig(DriverLine::Page);
    std::vector<BYTE> input = Record(ConvDev::kPublicDevModeSize);
    DEVMODEW* devmode = AsDevmode(input);
    devmode->dmSpecVersion = DM_SPECVERSION;
    devmode->dmSize = ConvDev::kPublicDevModeSize;
    devmode->dmFields = DM_COPIES | DM_PAPERSIZE;
    devmode->dmCopies = 5;
    devmode->dmPaperSize = 11;
    std::vector<BYTE> output = Record();
    ASSERT_EQ(1, rig->converter->MergeDEVMODE(devmode, ConvDev::kPublicDevModeSize, AsDevmode(output), kDevModeSize));
    const DEVMODEW* merged = AsDevmode(output);
    EXPECT_EQ(5, merged->dmCopies);
    EXPECT_EQ(11, merged->dmPaperSize);
    EXPECT_EQ(ConvDev::kCheckValid, rig->converter->CheckDEVMODE(merged, kDevModeSize));
    // The public values must also reach the private part: copies 5 is stored again at offset 2410
    // and paper size 11 at offset 386. Changing only the public members would leave the two halves
    // in disagreement.
    EXPECT_EQ(5, ReadRecordU16(output.data(), 2410));
    EXPECT_EQ(11, ReadRecordU16(output.data(), 386));
    // 219 bytes cannot even hold the 220-byte public DEVMODEW; 4000 bytes hold that part but not
    // the whole private record. Both outputs are refused.
    EXPECT_EQ(0, rig->converter->MergeDEVMODE(devmode, ConvDev::kPublicDevModeSize, AsDevmode(output), 219));
    EXPECT_EQ(0, rig->converter->MergeDEVMODE(devmode, ConvDev::kPublicDevModeSize, AsDevmode(output), 4000));
}

TEST_F(ConvDevTest, MergeIntoItsOwnInputBuffer)
{
    auto rig = OpenRig(DriverLine::Ink);
    ASSERT_EQ(S_OK, rig->engine->SetIntValue(14, 9, nullptr, 0));
    std::vector<BYTE> record = CurrentRecord(*rig);
    // Puts the engine back to 1 copy, so the 9 found afterwards can only come from the record.
    ASSERT_EQ(S_OK, rig->engine->SetIntValue(14, 1, nullptr, 0));
    // Input and output are the same buffer, so the merge must have taken in what it needs before
    // it overwrites the record.
    ASSERT_EQ(1, rig->converter->MergeDEVMODE(AsDevmode(record), kDevModeSize, AsDevmode(record), kDevModeSize));
    EXPECT_EQ(9, AsDevmode(record)->dmCopies);
    // The merge goes through the engine's settings and leaves the merged values there: copies went
    // from 1 to 9.
    EXPECT_EQ(9, Integer(*rig, 14));
}

TEST_F(ConvDevTest, TheClientMadeFlagSticks)
{
    auto rig = OpenRig(DriverLine::Ink);
    EXPECT_EQ(0, rig->converter->IsClientMade());
    std::vector<BYTE> record = CurrentRecord(*rig);
    // The bit is added with OR to keep the rest of the state word, above all the mark that the
    // strings are scrambled, which must go on matching the strings in the record.
    WriteRecordU32(record.data(), ConvDev::DevOffset::kStateWord,
                   ReadRecordU32(record.data(), ConvDev::DevOffset::kStateWord) | ConvDev::kStateClientSide);
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(1, rig->converter->IsClientMade());
    std::vector<BYTE> plain = rig->converter->CachedDefaultDEVMODE() != nullptr
                                  ? std::vector<BYTE>(rig->converter->CachedDefaultDEVMODE(),
                                                      rig->converter->CachedDefaultDEVMODE() + kDevModeSize)
                                  : Record();
    // Loading another record, the cached default, does not take the flag back; it stays 1 for this
    // converter.
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(plain), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(1, rig->converter->IsClientMade());
}

TEST_F(ConvDevTest, InitializeTakesAValidStoredDevmodeAsTheDefault)
{
    auto first = OpenRig(DriverLine::Page);
    ASSERT_EQ(S_OK, first->engine->SetIntValue(14, 12, nullptr, 0));
    std::vector<BYTE> stored = CurrentRecord(*first);

    // The recording stamp converter counts conversion passes, which shows whether a record was
    // built or merely taken over.
    RigOptions recording;
    recording.stampConverter = StampConversion::Recording;
    ConverterRig rig(driver_, DriverLine::Page);
    ASSERT_TRUE(rig.Load());
    // Must stand between Load and Open, because Open initialises the converter and that is when
    // the stored record is read. The printer info only points into the vector, so the vector has
    // to stay alive and keep its size.
    rig.PrinterInfo()->pDevMode = AsDevmode(stored);
    ASSERT_TRUE(rig.Open(recording));
    EXPECT_EQ(0, std::memcmp(stored.data(), rig.converter->CachedDefaultDEVMODE(), kDevModeSize));
    // Nothing was built: no pass wrote a DEVMODE.
    EXPECT_EQ(0, rig.converter->stamps->begins);

    // A damaged stored record is not taken.
    WriteRecordU16(stored.data(), ConvDev::DevOffset::kBaseResolution, 0);
    ConverterRig other(driver_, DriverLine::Page);
    ASSERT_TRUE(other.Load());
    other.PrinterInfo()->pDevMode = AsDevmode(stored);
    ASSERT_TRUE(other.Open(recording));
    EXPECT_NE(0, std::memcmp(stored.data(), other.converter->CachedDefaultDEVMODE(), kDevModeSize));
    // With a base resolution of 0 the stored record is rejected and the converter builds a default
    // of its own, which takes at least one pass.
    EXPECT_GT(other.converter->stamps->begins, 0);
}

TEST_F(ConvDevTest, LanguageOfAFreshDefaultComesFromTheCallback)
{
    // Static so that the lambda below can count its calls without capturing anything.
    static int asked = 0;
    RigOptions options;
    options.language = [](WORD* language, LPCWSTR driverName, LPCWSTR) {
        ++asked;
        *language = 1041;
        // Answers 1 only when asked with the name of the installed driver, so the test also covers
        // the name handed to the callback.
        return std::u16string(driverName) == kDriverName ? 1 : 0;
    };
    auto rig = OpenRig(DriverLine::Ink, options);
    EXPECT_EQ(1, asked);
    EXPECT_EQ(1041, ReadRecordU16(rig->converter->CachedDefaultDEVMODE(), ConvDev::DevOffset::kLanguage));
}

TEST_F(ConvDevTest, InitializeNeedsEveryCompanion)
{
    ConverterRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Load());
    TestConvDevLine converter(ConvDev::ProductLine::Ink);
    ConvDev::SConvDevCompanions companions = rig.Companions();
    companions.store = nullptr;
    // One missing companion is enough to refuse, and the converter stays uninitialised.
    EXPECT_EQ(0, converter.Initialize(rig.Printer(), 0, nullptr, 0, nullptr, 0, companions, nullptr));
    EXPECT_EQ(0, converter.IsInitialized());
    std::vector<BYTE> record = Record();
    // A record given together with size 0 is refused as well. The converter still has no settings
    // to write, so GetDEVMODE answers 0 next.
    EXPECT_EQ(0, converter.Initialize(rig.Printer(), 0, AsDevmode(record), 0, nullptr, 0, rig.Companions(), nullptr));
    EXPECT_EQ(0, converter.GetDEVMODE(AsDevmode(record), kDevModeSize));
    // The same object can be initialised after two refusals: a failed attempt leaves nothing
    // behind that blocks a later one.
    EXPECT_EQ(1, converter.Initialize(rig.Printer(), 0, nullptr, 0, nullptr, 0, rig.Companions(), nullptr));
}

TEST_F(ConvDevTest, StampFunctionsReachTheStampConverterWithTheirRecords)
{
    RigOptions recording;
    recording.stampConverter = StampConversion::Recording;
    auto rig = OpenRig(DriverLine::Ink, recording);
    auto& log = *rig->converter->stamps;
    // Opening the rig may already have logged calls, so the log is emptied. The pass counter is
    // not reset, hence the saved value.
    log.calls.clear();
    const int begins = log.begins;
    CurrentRecord(*rig);
    EXPECT_EQ(begins + 1, log.begins);
    EXPECT_EQ(log.begins, log.ends);
    std::vector<DWORD> written;
    for (const StampCall& call : log.calls) {
        EXPECT_FALSE(call.toSettings);
        // The stamp converter works on the converter's own image, at offset 1560, and not on the
        // buffer of the caller.
        EXPECT_EQ(rig->converter->DevmodeImage() + 1560, call.record);
        written.push_back(call.functionId);
    }
    // Sorted because the order of the calls is not checked, only which functions are written.
    std::sort(written.begin(), written.end());
    EXPECT_EQ((std::vector<DWORD>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 65, 68}),
              written);

    log.calls.clear();
    std::vector<BYTE> record = CurrentRecord(*rig);
    // Cleared again, as producing the record logged its own calls; what follows must come from the
    // load alone.
    log.calls.clear();
    ASSERT_EQ(1, rig->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    ASSERT_EQ(written.size(), log.calls.size());
    for (const StampCall& call : log.calls) {
        EXPECT_TRUE(call.toSettings);
        EXPECT_EQ(736u, call.size);
    }
}

TEST_F(ConvDevTest, ServesTheLaunchersAsTheirItemReader)
{
    auto rig = OpenRig(DriverLine::Ink);
    // Sets function 113 so that the preview item read through the launchers' interface below is 1.
    ASSERT_EQ(S_OK, rig->engine->SetCurrentElement(113, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    std::vector<BYTE> record = CurrentRecord(*rig);
    DataMgr::IDevmodeItemReader& reader = *rig->converter;
    EXPECT_EQ(DataMgr::kDevmodeLayoutCurrent, reader.CheckDEVMODE(AsDevmode(record), kDevModeSize));
    DWORD value = 0;
    ASSERT_TRUE(reader.GetDEVMODEItem(AsDevmode(record), kDevModeSize, DataMgr::kDevmodeItemPreview, &value));
    EXPECT_EQ(1u, value);
    ASSERT_TRUE(reader.GetDEVMODEItem(AsDevmode(record), kDevModeSize, DataMgr::kDevmodeItemLanguage, &value));
    EXPECT_EQ(1033u, value);
    // The page line's record is damaged for the ink line's converter.
    auto page = OpenRig(DriverLine::Page);
    std::vector<BYTE> pageRecord = CurrentRecord(*page);
    EXPECT_EQ(ConvDev::kCheckDamaged, reader.CheckDEVMODE(AsDevmode(pageRecord), kDevModeSize));
}

TEST_F(ConvDevTest, InstallationBuildsTheDeviceDefaultsWithTheLockOff)
{
    ConverterRig rig(driver_, DriverLine::Page);
    ASSERT_TRUE(rig.Load());
    // Done before Open so that the initialisation meets function 170 on. The qualified call goes
    // straight to CUICore and skips an override in the engine's own class.
    ASSERT_EQ(S_OK, rig.engine->UICore::CUICore::SetCurrentElement(170, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    RigOptions options;
    options.mode = ConvDev::kConvModeInstall;
    ASSERT_TRUE(rig.Open(options));
    // Opening in install mode has turned function 170 from 1 to 0, and bit 0 of the property word
    // at offset 56 is clear to match.
    EXPECT_EQ(0, Element(rig, 170));
    EXPECT_EQ(ConvDev::kCheckValid,
              rig.converter->CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(rig.converter->CachedDefaultDEVMODE()),
                                          kDevModeSize));
    std::vector<BYTE> property(ConvDev::kPropertySize, 0);
    ASSERT_EQ(1, rig.converter->GetDefaultPROPERTY(property.data(), ConvDev::kPropertySize, 0));
    EXPECT_EQ(0u, ReadRecordU32(property.data(), 56) & 1);
}
