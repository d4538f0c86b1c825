// The per-user records of a printer as the data manager saves and loads them:
// the protected confidential-job record, the job user records in printer data
// and in the user's key, their texts, the resets of a missing record, the
// deletion of the user's key, and the next job's record reaching the job user
// block that the PNG module writes.
#include "datamgr/StoredUserData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgr/LogPrinterCommon.h"
#include "formats/JobRecords.h"
#include "platform/DataProtection.h"
#include "platform/Identity.h"
#include "platform/Registry.h"
#include "pngout/DsplContext.h"
#include "pngout/JobUserBlock.h"
#include "services/ZQRegCtrl.h"
#include "tests/datamgr/ConverterRig.h"
#include "tests/datamgr/UserRecordValues.h"
#include "tests/support/ByteCompare.h"

using namespace zq::test;
using namespace DataMgr;

namespace {

// The data manager as the records see it: the rig's members, each either
// made already or not.
class TestHost : public IStoredUserDataHost {
public:
    explicit TestHost(ConverterRig& rig) : rig_(rig) {}

    HANDLE GetPrinterHandle() override { return rig_.Printer(); }
    // While made is false the Find methods answer null although the rig has its members; this is
    // how a test plays a data manager that has not made them yet.
    UICore::CUICore* FindUICore() override { return made ? rig_.engine.get() : nullptr; }
    CLogPrinterCommon* FindLogPrinter() override { return made ? rig_.summary.get() : nullptr; }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return made ? rig_.PrinterInfo() : nullptr; }
    // The one call that can turn made on, and it stays on afterwards. Each request is counted,
    // also one that ends in null, so a test can tell whether a save or a load asked for the
    // summary.
    CLogPrinterCommon* GetLogPrinter() override
    {
        ++summaryRequests;
        made = made || canMake;
        return FindLogPrinter();
    }

    // One flag covers the engine, the summary and the printer info: once GetLogPrinter has made
    // the summary, the other two are found as well.
    bool made = true;
    bool canMake = true;
    int summaryRequests = 0;

private:
    ConverterRig& rig_;
};

class StoredUserDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(rig_.Load());
        // The path comes from the same function as the tests of deletion use, and KeyExists,
        // RawValue and WriteValue all depend on it, so a failure here ends the test before its
        // body runs.
        ASSERT_TRUE(BuildUserKeyPath(rig_.Printer(), rig_.PrinterInfo(), userKey_));
    }

    UICore::CUICore& Engine() { return *rig_.engine; }

    void SetElement(DWORD id, DWORD eid)
    {
        // A failed assertion leaves this helper only; the test that called it runs on, with the id
        // in the message.
        ASSERT_EQ(S_OK, Engine().SetCurrentElement(id, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0)) << id;
    }
    void SetText(DWORD id, const std::u16string& text)
    {
        ASSERT_EQ(S_OK, Engine().SetStringValue(id, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0))
            << id;
    }
    DWORD Element(DWORD id)
    {
        // 99 is an element that no test expects, so a call that writes nothing shows up as a
        // mismatch and does not pass for element 0.
        DWORD eid = 99;
        Engine().GetCurrentElementId(id, &eid, 0);
        return eid;
    }
    std::u16string Text(DWORD id)
    {
        // The zeroed buffer makes a call that writes nothing read as an empty text.
        WCHAR text[300] = {};
        Engine().GetStringValue(id, text, 300, nullptr, 0);
        return text;
    }

    bool KeyExists() const
    {
        CZQRegCtrl key;
        // Opens the key for reading and does not create it, so asking leaves the answer unchanged
        // for the next check.
        return key.Open(HKEY_CURRENT_USER, userKey_.c_str(), 0, KEY_READ, false);
    }
    std::vector<BYTE> RawValue(const char16_t* name) const
    {
        CZQRegCtrl key;
        DWORD size = 0;
        // The first query has no buffer and only fetches the size; the second fills a vector of
        // that size. A missing key and a missing value both come back as an empty vector, which
        // the tests take as not stored.
        if (!key.Open(HKEY_CURRENT_USER, userKey_.c_str(), 0, KEY_READ, false) ||
            !key.QueryBinary(name, nullptr, &size)) {
            return {};
        }
        std::vector<BYTE> bytes(size);
        key.QueryBinary(name, bytes.data(), &size);
        return bytes;
    }
    void WriteValue(const char16_t* name, const std::vector<BYTE>& bytes)
    {
        CZQRegCtrl key;
        // Create rather than Open, because many tests write a value before anything has made the
        // user's key.
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, userKey_.c_str(), nullptr));
        ASSERT_TRUE(key.SetBinary(name, bytes.data(), static_cast<DWORD>(bytes.size())));
    }
    void WriteConfidential(const SUserRecord& record)
    {
        std::vector<BYTE> blob;
        // The blob is protected for the user the thread has at this moment, so the load must run
        // as the same user to read it.
        ASSERT_TRUE(ProtectUserRecord(record, blob));
        WriteValue(kConfidentialJobValue, blob);
    }
    static std::vector<BYTE> Bytes(const SUserRecord& record) { return {record.begin(), record.end()}; }
    // False means that the printer has no such record, which some tests expect.
    bool PrinterRecord(SUserRecord* record) { return ReadPrinterUserRecord(rig_.Printer(), *record); }

    // The order of these members matters: each of driver_, rig_, host_ and records_ is built with
    // or on top of what stands before it, and destruction runs the other way. Moving one up would
    // hand its constructor an object that does not exist yet.
    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ConverterRig rig_{driver_, DriverLine::Ink};
    TestHost host_{rig_};
    CStoredUserData records_{host_};
    std::u16string userKey_;
};

} // namespace

// --- the confidential-job record --------------------------------------------------------------

TEST_F(StoredUserDataTest, TheConfidentialJobRecordIsStoredProtectedForItsUserOnly)
{
    // The entries come in pairs: function 443 goes with the password in 446, 448 with the user
    // name in 444, and 449 with the job name in 445. The reads further down find each of them in
    // its own field.
    SetElement(443, 1);
    SetText(446, u"pw12");
    SetElement(448, 1);
    SetText(444, u"alice");
    SetElement(449, 1);
    SetText(445, u"Quarterly");
    records_.SaveConfidentialJobData();

    const std::vector<BYTE> stored = RawValue(kConfidentialJobValue);
    ASSERT_FALSE(stored.empty());
    SUserRecord record{};
    ASSERT_TRUE(UnprotectUserRecord(stored.data(), static_cast<DWORD>(stored.size()), record));
    EXPECT_TRUE(zq::test::DifferentBytes(Bytes(record), stored)) << "not the record in clear";
    const std::u16string password = u"pw12";
    const auto* clearPassword = reinterpret_cast<const BYTE*>(password.data());
    // Looks for the eight bytes of the four UTF-16 characters in the stored blob; getting the end
    // iterator back means they do not occur.
    EXPECT_EQ(stored.end(),
              std::search(stored.begin(), stored.end(), clearPassword, clearPassword + 2 * password.size()));
    EXPECT_EQ(u"pw12", TakeInvertedText(record, ConfidentialJobField::Password, 8));
    // The password starts at byte 4, low byte first. The letter p is 0x0070 and inverted 0xFF8F,
    // so bytes 4 and 5 are 0x8F and 0xFF. The cast is needed because ~ works on int and would give
    // a negative number.
    EXPECT_EQ(static_cast<WORD>(~u'p'), record[4] | (record[5] << 8)) << "texts are kept inverted";
    EXPECT_EQ(1u, ReadRecordWord(record, ConfidentialJobField::UserKind));
    EXPECT_EQ(u"alice", TakeInvertedText(record, ConfidentialJobField::UserName, 16));
    EXPECT_EQ(1u, ReadRecordWord(record, ConfidentialJobField::JobNameKind));
    EXPECT_EQ(u"Quarterly", TakeInvertedText(record, ConfidentialJobField::JobName, 18));

    // From here to the end of the test the thread acts as another user. The very bytes that were
    // unprotected above must now be refused.
    zq::ScopedThreadUser bob(u"bob");
    SUserRecord stolen{};
    EXPECT_FALSE(UnprotectUserRecord(stored.data(), static_cast<DWORD>(stored.size()), stolen));
}

TEST_F(StoredUserDataTest, TheUsersKeyIsMadeOnlyForAConfidentialJob)
{
    records_.SaveConfidentialJobData();
    EXPECT_FALSE(KeyExists());
    // Function 441 alone is enough to have the key and the record made; no name or password has
    // been entered.
    SetElement(441, 1);
    records_.SaveConfidentialJobData();
    EXPECT_TRUE(KeyExists());
    EXPECT_FALSE(RawValue(kConfidentialJobValue).empty());
}

// Entries given without a confidential job (a user name typed for it) are
// kept too: loading resets every entry when the record is missing.
TEST_F(StoredUserDataTest, EntriesGivenWithoutAConfidentialJobAreKeptForTheNextLoad)
{
    SetElement(448, 1);
    SetText(444, u"alice");
    records_.SaveConfidentialJobData();
    ASSERT_TRUE(KeyExists());
    // Moves both entries away from the saved values, so that finding them again proves that the
    // load restored them.
    SetElement(448, 0);
    SetText(444, u"");
    records_.LoadConfidentialJobData();
    EXPECT_EQ(1u, Element(448));
    EXPECT_EQ(u"alice", Text(444));
    EXPECT_EQ(0u, Element(443)) << "no confidential job comes with them";
}

TEST_F(StoredUserDataTest, SavingNeedsTheMembersAsTheyAre)
{
    SetElement(441, 1);
    // Function 441 is already on, which by itself makes a save create the key, as an earlier test
    // shows. That no key appears is therefore due to the members not being found.
    host_.made = false;
    records_.SaveConfidentialJobData();
    records_.SaveUserAuthData(kSaveFromAuthenticationDialog);
    EXPECT_FALSE(KeyExists());
    EXPECT_EQ(0, host_.summaryRequests) << "saving makes no member";
}

TEST_F(StoredUserDataTest, AConfidentialRecordLoadsItsEntries)
{
    SUserRecord record{};
    PutInvertedText(record, ConfidentialJobField::Password, 8, u"1234");
    WriteRecordWord(record, ConfidentialJobField::UserKind, 1);
    // A name filling its field carries no terminator: the next field is not
    // part of it.
    PutInvertedText(record, ConfidentialJobField::UserName, 16, u"ABCDEFGHIJKLMNOPQRST");
    WriteRecordWord(record, ConfidentialJobField::JobNameKind, 1);
    PutInvertedText(record, ConfidentialJobField::JobName, 18, u"Minutes");
    WriteConfidential(record);
    records_.LoadConfidentialJobData();
    EXPECT_EQ(1u, Element(448));
    // The 20 letters are more than the field of 16 characters can hold. The load returns A to O,
    // one character fewer than the field, and the job name behind it still reads correctly.
    EXPECT_EQ(u"ABCDEFGHIJKLMNO", Text(444)) << "at most 15 characters";
    EXPECT_EQ(1u, Element(449));
    EXPECT_EQ(u"Minutes", Text(445));
    EXPECT_EQ(u"1234", Text(446));
}

TEST_F(StoredUserDataTest, APasswordFieldWithoutTerminatorLeavesThePasswordAlone)
{
    SetElement(443, 1);
    SetText(446, u"keep");
    SUserRecord record{};
    // Eight characters fill the field of 8 and leave no room for a terminator. A shorter password
    // such as 1234 in the test above leaves room and is loaded.
    PutInvertedText(record, ConfidentialJobField::Password, 8, u"12345678");
    WriteConfidential(record);
    records_.LoadConfidentialJobData();
    EXPECT_EQ(1u, Element(443));
    EXPECT_EQ(u"keep", Text(446));
}

TEST_F(StoredUserDataTest, AnEmptyPasswordResetsThePasswordFunctions)
{
    SetElement(443, 1);
    SetText(446, u"keep");
    // A record of zeros is protected and stored like any other, so the load does find a readable
    // record. The reset comes from the empty password in it, not from a missing record as in the
    // next test.
    WriteConfidential(SUserRecord{});
    records_.LoadConfidentialJobData();
    EXPECT_EQ(0u, Element(443));
    EXPECT_EQ(u"", Text(446));
}

TEST_F(StoredUserDataTest, AMissingOrForeignConfidentialRecordResetsItsEightFunctions)
{
    // Moves the functions off their defaults so that a reset becomes visible. It has to run again
    // before each of the three cases, since the load before has just put them back.
    const auto change = [this] {
        SetElement(441, 1);
        SetElement(443, 1);
        SetText(444, u"someone");
        SetText(446, u"pw34");
        SetElement(448, 1);
    };
    const auto expectDefaults = [this] {
        EXPECT_EQ(0u, Element(441));
        EXPECT_EQ(0u, Element(443));
        EXPECT_EQ(u"", Text(444));
        EXPECT_EQ(u"", Text(446));
        EXPECT_EQ(0u, Element(448));
    };
    // First case: nothing has been stored, so there is no value to read at all.
    change();
    records_.LoadConfidentialJobData();
    expectDefaults();

    change();
    WriteValue(kConfidentialJobValue, std::vector<BYTE>(96, 0x5A)); // a record in clear does not unprotect
    records_.LoadConfidentialJobData();
    expectDefaults();

    change();
    std::vector<BYTE> bobs;
    {
        // Only the protecting happens as bob. The block ends his turn before the value is written
        // and loaded, so the fixture's own user meets a well-formed blob that belongs to someone
        // else.
        zq::ScopedThreadUser bob(u"bob");
        ASSERT_TRUE(ProtectUserRecord(SUserRecord{}, bobs));
    }
    WriteValue(kConfidentialJobValue, bobs);
    records_.LoadConfidentialJobData();
    expectDefaults();
}

TEST_F(StoredUserDataTest, AJobTypeThatNeedsAPasswordIsDroppedWithoutOne)
{
    // Function 443 is still off here, and this is what makes type 3 fall back to 0. With 443 on,
    // the second case keeps the 3.
    ASSERT_EQ(S_OK, Engine().SetIntValue(466, 3, nullptr, 0));
    records_.ReconcileJobTypeAfterLoad(kReconcileAfterLoad);
    LONG value = -1;
    Engine().GetIntValue(466, &value, nullptr, nullptr, 0);
    EXPECT_EQ(0, value);

    ASSERT_EQ(S_OK, Engine().SetIntValue(466, 3, nullptr, 0));
    SetElement(443, 1);
    records_.ReconcileJobTypeAfterLoad(kReconcileAfterLoad);
    Engine().GetIntValue(466, &value, nullptr, nullptr, 0);
    EXPECT_EQ(3, value) << "the password job keeps it";
    // Brings back the state of the first case, type 3 with 443 off. Only the argument differs now,
    // so it alone decides that the type stays.
    SetElement(443, 0);
    records_.ReconcileJobTypeAfterLoad(2);
    Engine().GetIntValue(466, &value, nullptr, nullptr, 0);
    EXPECT_EQ(3, value) << "only after a load";
}

// --- the job user records ----------------------------------------------------------------------

TEST_F(StoredUserDataTest, TheAuthenticationDialogHandsTheRecordToTheNextJobAndTheSheetDoesNot)
{
    SetElement(192, 1);
    // With place 3 the document sheet leaves both per-user values unwritten. With place 2, in the
    // next test, the same kind of save does write kUserAuthValue.
    SetElement(193, 3);
    SetElement(801, 1);
    SetText(802, u"carol");
    records_.SaveUserAuthData(kSaveAfterDocumentSheet);
    EXPECT_TRUE(RawValue(kNextJobUserValue).empty());
    EXPECT_TRUE(RawValue(kUserAuthValue).empty());
    SUserRecord printer{};
    ASSERT_TRUE(PrinterRecord(&printer)) << "the printer-wide copy is kept up to date";
    EXPECT_EQ(kUserAuthOn, ReadRecordWord(printer, UserAuthField::Flags));
    EXPECT_EQ(3u, ReadRecordWord(printer, UserAuthField::Place));

    // Nothing in the engine has changed since the save above, which left both values empty, so
    // what is found now was written by this call. The two values receive identical bytes.
    records_.SaveUserAuthData(kSaveFromAuthenticationDialog);
    const std::vector<BYTE> next = RawValue(kNextJobUserValue);
    ASSERT_EQ(96u, next.size());
    EXPECT_EQ(next, RawValue(kUserAuthValue));
    SUserRecord record{};
    // The size was asserted to be 96 just before, so the copy stays within the vector.
    std::memcpy(record.data(), next.data(), 96);
    EXPECT_EQ(u"carol", TakeInvertedUserId(record));
    EXPECT_EQ(1u, ReadRecordWord(record, UserAuthField::Function801));
}

TEST_F(StoredUserDataTest, ThePrinterWideCopyKeepsItsIdWhenTheSwitchChanges)
{
    // The printer starts with the flags at 0, place 2, function 801 at 1 and the id first, while
    // the engine says on, 0 and second. After the save only the flags have followed the engine;
    // the id and 801 keep their old values, and the new id goes to the user's own record.
    ASSERT_TRUE(WritePrinterUserRecord(rig_.Printer(), AuthRecord(0, 2, 1, u"first")));
    SetElement(192, 1);
    SetElement(193, 2);
    SetElement(801, 0);
    SetText(802, u"second");
    records_.SaveUserAuthData(kSaveAfterDocumentSheet);
    SUserRecord printer{};
    ASSERT_TRUE(PrinterRecord(&printer));
    EXPECT_EQ(kUserAuthOn, ReadRecordWord(printer, UserAuthField::Flags));
    EXPECT_EQ(u"first", TakeInvertedUserId(printer));
    EXPECT_EQ(1u, ReadRecordWord(printer, UserAuthField::Function801));
    EXPECT_EQ(RawValue(kUserAuthValue).size(), 96u) << "the document sheet keeps the per-user record";
    SUserRecord user{};
    std::memcpy(user.data(), RawValue(kUserAuthValue).data(), 96);
    EXPECT_EQ(u"second", TakeInvertedUserId(user));
}

// The administrator's place keeps no record of a user, but the sheets read
// the place back from the printer-wide copy: it follows the choice.
TEST_F(StoredUserDataTest, TheAdministratorsPlaceIsReadBackAfterAnotherPlace)
{
    // The copy starts with place 3 and an id, so the test can tell the field that must change, the
    // place, from the one that must not.
    ASSERT_TRUE(WritePrinterUserRecord(rig_.Printer(), AuthRecord(kUserAuthOn, 3, 1, u"first")));
    SetElement(192, 1);
    SetElement(193, 9);
    records_.SaveUserAuthData(kSaveAfterDeviceSheet);
    SUserRecord printer{};
    ASSERT_TRUE(PrinterRecord(&printer));
    EXPECT_EQ(9u, ReadRecordWord(printer, UserAuthField::Place));
    EXPECT_EQ(u"first", TakeInvertedUserId(printer)) << "the printer-wide id stays";
    EXPECT_FALSE(KeyExists()) << "no user's record for the administrator's place";

    // Sets another place in the engine only. The 9 that the load brings back can then come from
    // nowhere but the printer-wide copy.
    SetElement(193, 1);
    records_.LoadUserAuthData();
    EXPECT_EQ(9u, Element(193));
    EXPECT_EQ(1u, Element(192));
}

TEST_F(StoredUserDataTest, AtInstallationTheDefaultsGoPrinterWideWhenTheSwitchIsOn)
{
    // The engine is as loaded, with function 192 off, so neither the printer nor the user gets a
    // record.
    records_.SaveUserAuthData(kSaveAtInstallation);
    SUserRecord printer{};
    EXPECT_FALSE(PrinterRecord(&printer)) << "function 192 off writes nothing";
    EXPECT_FALSE(KeyExists());

    SetElement(192, 1);
    // Place 3 and the text differ from the defaults on purpose: the record ends up with place 1
    // and an empty id, so the current choices of 193 and 802 were not used.
    SetElement(193, 3);
    SetText(802, u"current");
    records_.SaveUserAuthData(kSaveAtInstallation);
    ASSERT_TRUE(PrinterRecord(&printer));
    EXPECT_EQ(1u, ReadRecordWord(printer, UserAuthField::Place)) << "function 193's default";
    EXPECT_EQ(u"", TakeInvertedUserId(printer)) << "function 802's default";
    EXPECT_FALSE(KeyExists());
}

TEST_F(StoredUserDataTest, TheUserIdIsCutToWholeCharactersWithinEightyThreeBytes)
{
    SUserRecord record{};
    PutInvertedUserId(record, std::u16string(84, u'a'));
    EXPECT_EQ(std::u16string(83, u'a'), TakeInvertedUserId(record));
    // The id starts at byte 12, so its 83 bytes occupy 12 to 94 and the terminator falls on 95,
    // the last byte of the 96-byte record. The terminator is a plain 0, although the characters
    // before it are inverted.
    EXPECT_EQ(0, record[12 + 83]) << "terminated";

    // 82 one-byte characters and a two-byte one: the last does not fit whole.
    SetElement(192, 1);
    SetElement(193, 1);
    SetText(802, std::u16string(82, u'b') + u"\u00e9");
    records_.SaveUserAuthData(kSaveFromAuthenticationDialog);
    SUserRecord printer{};
    ASSERT_TRUE(PrinterRecord(&printer));
    EXPECT_EQ(std::u16string(82, u'b'), TakeInvertedUserId(printer));
    // Byte 94 is the last one an id may use. Cutting by bytes alone would put the first half of
    // the two-byte character there; the terminator shows that it was dropped as a whole.
    EXPECT_EQ(0, printer[12 + 82]);
}

TEST_F(StoredUserDataTest, LoadingTheJobUserByItsPlace)
{
    // No printer-wide record: the three functions go back to their defaults.
    SetElement(192, 1);
    SetElement(801, 1);
    SetText(802, u"old");
    // Nothing has been written to the printer yet, so this load runs without any record.
    records_.LoadUserAuthData();
    EXPECT_EQ(0u, Element(192));
    EXPECT_EQ(0u, Element(801));
    EXPECT_EQ(u"", Text(802));

    // Printer-wide.
    ASSERT_TRUE(WritePrinterUserRecord(rig_.Printer(), AuthRecord(kUserAuthOn, 1, 1, u"printer-id")));
    records_.LoadUserAuthData();
    EXPECT_EQ(1u, Element(192));
    EXPECT_EQ(1u, Element(193));
    EXPECT_EQ(1u, Element(801));
    EXPECT_EQ(u"printer-id", Text(802));

    // Per user, without the user's key: the id is emptied.
    ASSERT_TRUE(WritePrinterUserRecord(rig_.Printer(), AuthRecord(kUserAuthOn, 2, 1, u"printer-id")));
    records_.LoadUserAuthData();
    EXPECT_EQ(2u, Element(193));
    EXPECT_EQ(u"", Text(802));
    // The printer-wide record has 801 at 1, so the 0 shows that with place 2 this function, like
    // the id, is not taken from the printer.
    EXPECT_EQ(0u, Element(801));

    // Per user and for the next job.
    ASSERT_TRUE(WritePrinterUserRecord(rig_.Printer(), AuthRecord(kUserAuthOn, 3, 0, u"")));
    WriteValue(kUserAuthValue, Bytes(AuthRecord(kUserAuthOn, 3, 1, u"user-id")));
    // Only this record carries kUserAuthNextJob. Function 112 is cleared below before the load, so
    // finding it at 1 shows that the flag was read from here. The id can only come from the user's
    // key, since the printer-wide one is empty.
    WriteValue(kNextJobUserValue, Bytes(AuthRecord(kUserAuthOn | kUserAuthNextJob, 3, 1, u"user-id")));
    SetElement(112, 0);
    records_.LoadUserAuthData();
    EXPECT_EQ(u"user-id", Text(802));
    EXPECT_EQ(1u, Element(112)) << "bit 16 of the next job's record";
    EXPECT_EQ(96u, RawValue(kNextJobUserValue).size()) << "loading does not consume the next job's record";
}

TEST_F(StoredUserDataTest, TheStoredUserDataLoadsAsTheSummaryAllows)
{
    // With both flags off GetLogPrinter counts the request and still returns null, which stands
    // for a summary that cannot be made.
    host_.made = false;
    host_.canMake = false;
    SetElement(443, 1);
    records_.LoadStoredUserData();
    EXPECT_EQ(1, host_.summaryRequests);
    EXPECT_EQ(1u, Element(443)) << "no summary, nothing loaded";

    // Now the request itself turns made on, so the load continues with the engine found and resets
    // 443.
    host_.canMake = true;
    records_.LoadStoredUserData();
    EXPECT_EQ(0u, Element(443)) << "no confidential record: reset";
    SUserRecord printer{};
    // Loading with no record present must not create one on the printer.
    EXPECT_FALSE(PrinterRecord(&printer));
}

// --- the next job ------------------------------------------------------------------------------

TEST_F(StoredUserDataTest, TheNextJobsRecordReachesThePngModulesJobUserBlockOnce)
{
    // Same choices as for the dialog test above: on, place 3, and a save from the authentication
    // dialog, which is what leaves a record for the next job.
    SetElement(192, 1);
    SetElement(193, 3);
    SetElement(801, 1);
    // The letter outside ASCII checks that the id survives both conversions, into the record and
    // out of it again in the PNG module.
    SetText(802, u"d\u00f6rte");
    records_.SaveUserAuthData(kSaveFromAuthenticationDialog);
    ASSERT_EQ(96u, RawValue(kNextJobUserValue).size());

    std::vector<unsigned char> context(zq::dspl::kContextSize, 0);
    // The rest of the context stays zero; these two flags say that there is an id and that it is
    // to be taken from the pending login.
    zq::dspl::WriteAt(context.data(), zq::pngout::kCtxUserIdSource,
                      zq::pngout::kUserIdPresent | zq::pngout::kUserIdFromPendingLogin);
    _SJobUserBlock block{};
    zq::pngout::BuildJobUserBlock(context.data(), rig_.Printer(), false, &block);
    EXPECT_EQ(std::u16string(u"d\u00f6rte"), std::u16string(block.userId));
    EXPECT_TRUE(RawValue(kNextJobUserValue).empty()) << "the record is used by one job";

    // Context and printer are the same as before, and only the stored value is gone. A new zeroed
    // block is used so that the id of the first job cannot show through.
    _SJobUserBlock second{};
    zq::pngout::BuildJobUserBlock(context.data(), rig_.Printer(), false, &second);
    EXPECT_EQ(std::u16string(), std::u16string(second.userId));
}

// --- the user's key of a deleted printer ---------------------------------------------------------

TEST_F(StoredUserDataTest, DeletingThePrinterDeletesTheUsersKeyWithItsSubkeys)
{
    WriteValue(kUserAuthValue, std::vector<BYTE>(96, 1));
    {
        CZQRegCtrl sub;
        // A plain RegDeleteKey fails on a key that has subkeys, so this one makes sure that the
        // whole tree is removed.
        ASSERT_TRUE(sub.Create(HKEY_CURRENT_USER, (userKey_ + u"\\Presets").c_str(), nullptr));
    }
    // The calls with a missing handle or missing printer info must delete nothing. They come
    // first, because after the complete call there is no key left to check them against.
    DeletePerUserPrinterKey(nullptr, rig_.PrinterInfo());
    DeletePerUserPrinterKey(rig_.Printer(), nullptr);
    EXPECT_TRUE(KeyExists());
    DeletePerUserPrinterKey(rig_.Printer(), rig_.PrinterInfo());
    EXPECT_FALSE(KeyExists());
}

TEST_F(StoredUserDataTest, AKeyPathThatCutsTheDriverNameDeletesNothing)
{
    const std::u16string longDriver(240, u'D');
    PRINTER_INFO_2W info = *rig_.PrinterInfo();
    // The structure is a shallow copy with just the driver name replaced. The pointer refers to
    // longDriver, which therefore has to live as long as info is used.
    info.pDriverName = const_cast<LPWSTR>(longDriver.c_str());
    std::u16string path;
    ASSERT_TRUE(BuildUserKeyPath(rig_.Printer(), &info, path));
    // The path is still built, but without the full name. Two drivers whose long names begin alike
    // would share such a path, so deleting it could take away the key of another driver.
    ASSERT_EQ(std::u16string::npos, path.find(longDriver)) << "the path is cut inside the driver name";
    {
        CZQRegCtrl key;
        // The key is made at exactly the cut path, so a deletion that went ahead would be noticed
        // by the Open at the end.
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, path.c_str(), nullptr));
    }
    DeletePerUserPrinterKey(rig_.Printer(), &info);
    CZQRegCtrl key;
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, false));
}
