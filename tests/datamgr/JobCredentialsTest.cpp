// The job credentials of a DEVMODE merged for printing: the confidential-job
// entries of Data001, the user id of Data002, the Windows user name or the
// cached default DEVMODE in place of missing records, and the next job's
// record Data003.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgr/FieldText.h"
#include "datamgr/UserRecords.h"
#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "services/Scramble.h"
#include "services/ZQRegCtrl.h"
#include "tests/datamgr/LineFixture.h"
#include "tests/datamgr/UserRecordValues.h"

using namespace zq::test;
using namespace ConvDev;
using namespace DataMgr;

namespace {

// Exercises the steps that fill a record's job credentials by calling them on raw record bytes and
// reading words and texts back by offset. A case first stores the sources a step may draw on,
// which are values under the user's registry key, the printer-wide record or a cached default
// DEVMODE. It then calls the converter and checks which source won. The registry is what the store
// helpers and the converter share, so a value must be stored before the call that should see it.
// The last case reaches the next-job step through MergeDEVMODE instead of calling it directly.
constexpr WORD kJobCredentialsFlags2308 = 2308, kStateWord = 2316, kFlags2448 = 2448, kJobKind = 3188,
               kFlags3192 = 3192;
constexpr WORD kPassword = 3196, kJobCredentialsUserName = 3212, kJobName = 3244, kJobType466 = 3448;
constexpr WORD kUserAuthWord = 360, kFlags3532 = 3532, kJobCredentialsUserId = 3536;

class JobCredentialsTest : public LineFixture {
protected:
    // The user key path is built from the rig's open printer and its printer info, so the rig has
    // to exist first. A failed ASSERT here keeps the test body from running, so a test can use
    // Converter() without checking rig_.
    void SetUp() override
    {
        LineFixture::SetUp();
        rig_ = OpenRig(DriverLine::Ink);
        ASSERT_TRUE(BuildUserKeyPath(rig_->base.Printer(), rig_->base.PrinterInfo(), userKey_));
    }

    CConvDevCommon& Converter() { return *rig_->converter; }

    // A record of the converter with the confidential job on and its kind.
    std::vector<BYTE> JobRecord(DWORD kind)
    {
        std::vector<BYTE> record = CurrentRecord(*rig_);
        SetBits(record.data(), kFlags2448, Bit(8), true);
        // The cases pass 2 for a job without a password, 3 for one with a password, and 4 for a
        // kind that the step refuses.
        WriteRecordU32(record.data(), kJobKind, kind);
        return record;
    }

    // Gives the text in clear whatever form the record holds it in. The state word at 2316 tells
    // whether the strings are scrambled, so the same expectation works for both kinds of record.
    static std::u16string Wide(const std::vector<BYTE>& record, WORD offset, std::size_t chars)
    {
        std::u16string text = ReadWideField(record.data(), offset, chars);
        if ((ReadRecordU32(record.data(), kStateWord) & kStateStringsScrambled) != 0) {
            UnscrambleStringW(text.data(), zq::services::kScrambleInvert);
        }
        return text;
    }
    static std::string Narrow(const std::vector<BYTE>& record)
    {
        // The id field is 84 bytes long. strnlen stops at its end, so an id without a terminator
        // is not read on into the next field.
        std::string text(reinterpret_cast<const char*>(record.data() + kJobCredentialsUserId),
                         strnlen(reinterpret_cast<const char*>(record.data() + kJobCredentialsUserId), 84));
        if ((ReadRecordU32(record.data(), kStateWord) & kStateStringsScrambled) != 0) {
            UnscrambleStringA(text.data(), zq::services::kScrambleInvert);
        }
        return text;
    }
    // Stores the id in the form that the record's own state word announces. A clear id in a record
    // marked as scrambled would be turned into nonsense by the next reader, so set the state bit
    // before calling this.
    static void PutNarrow(std::vector<BYTE>& record, const std::string& text)
    {
        std::string stored = text;
        if ((ReadRecordU32(record.data(), kStateWord) & kStateStringsScrambled) != 0) {
            ScrambleStringA(stored.data(), zq::services::kScrambleInvert);
        }
        // Clearing the whole field removes the tail of a longer earlier id and supplies the
        // terminator. The text must be shorter than 84 bytes, since its full length is copied
        // next.
        std::memset(record.data() + kJobCredentialsUserId, 0, 84);
        std::memcpy(record.data() + kJobCredentialsUserId, stored.data(), stored.size());
    }

    // Creates the user's key when it is missing, because a test starts without it or has deleted
    // it. A failed ASSERT in this helper ends the helper but not the test that called it.
    void StoreConfidential(const SUserRecord& record)
    {
        CZQRegCtrl key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, userKey_.c_str(), nullptr));
        ASSERT_TRUE(WriteConfidentialJobRecord(key, record));
    }
    void StoreUserValue(const WCHAR* name, const SUserRecord& record)
    {
        CZQRegCtrl key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, userKey_.c_str(), nullptr));
        ASSERT_TRUE(WriteUserRecord(key, name, record));
    }
    // False means that either the key or the value could not be read. The tests use it to show
    // that no record was written, so a key that does not exist counts as no record.
    bool ReadUserValue(const WCHAR* name, SUserRecord* record)
    {
        CZQRegCtrl key;
        return key.Open(HKEY_CURRENT_USER, userKey_.c_str(), 0, KEY_READ, false) && ReadUserRecord(key, name, *record);
    }
    void StorePrinterRecord(const SUserRecord& record)
    {
        ASSERT_TRUE(WritePrinterUserRecord(rig_->base.Printer(), record));
    }

    // A converter whose cached default DEVMODE is the given record.
    std::unique_ptr<LineRig> RigWithCachedDefault(std::vector<BYTE>& cached)
    {
        auto rig = std::make_unique<LineRig>(driver_, DriverLine::Ink);
        EXPECT_TRUE(rig->base.Load());
        // The order matters: Load supplies the printer info, the replaced pDevMode must be in
        // place before Open, and Open makes the converter that caches it. The pointer leads into
        // the caller's vector, so the vector must outlive the rig's use of it and must not be
        // resized.
        rig->base.PrinterInfo()->pDevMode = AsDevmode(cached);
        EXPECT_TRUE(rig->Open());
        EXPECT_EQ(0, std::memcmp(rig->converter->CachedDefaultDEVMODE(), cached.data(), kDevModeSize));
        return rig;
    }

    static std::u16string WindowsUser()
    {
        WCHAR name[261] = {};
        DWORD size = 260;
        EXPECT_TRUE(GetUserNameW(name, &size));
        return name;
    }

    std::unique_ptr<LineRig> rig_;
    // Path below HKEY_CURRENT_USER under which the confidential-job record, the per-user record
    // and the next-job record are stored.
    std::u16string userKey_;
};

} // namespace

// --- the confidential job ---------------------------------------------------------------------

TEST_F(JobCredentialsTest, TheUserNameIsTheWindowsUserUnlessTheRecordKeepsOne)
{
    // Kind 0 clears bit 0 of the word at 3192 and takes the Windows user. Kind 2 sets the bit but
    // still takes the Windows user, and kind 1 sets it and takes the stored name. The bit alone
    // therefore does not tell where the name came from.
    const struct {
        DWORD userKind;
        bool bit;
        bool windows;
    } cases[] = {{0, false, true}, {2, true, true}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userKind);
        StoreConfidential(ConfidentialRecord(c.userKind, u"stored", 0, u"", u""));
        std::vector<BYTE> record = JobRecord(2);
        ASSERT_EQ(1, Converter().WriteConfidentialJobCredentials(record.data()));
        EXPECT_EQ(c.bit, (ReadRecordU32(record.data(), kFlags3192) & Bit(0)) != 0);
        // The field has 16 characters including the terminator, so a Windows user name longer than
        // 15 is expected in its cut form.
        EXPECT_EQ(c.windows ? WindowsUser().substr(0, 15) : u"stored", Wide(record, kJobCredentialsUserName, 16));
    }
}

TEST_F(JobCredentialsTest, ANameFillingItsRecordFieldIsCutToFifteen)
{
    // The record keeps 16 of the 20 characters, without a terminator.
    StoreConfidential(ConfidentialRecord(1, u"ABCDEFGHIJKLMNOPQRST", 1, u"JobNameOfEighteen!!", u"4321"));
    std::vector<BYTE> record = JobRecord(3);
    ASSERT_EQ(1, Converter().WriteConfidentialJobCredentials(record.data()));
    EXPECT_EQ(u"ABCDEFGHIJKLMNO", Wide(record, kJobCredentialsUserName, 16));
    EXPECT_EQ(u"JobNameOfEighte", Wide(record, kJobName, 16));
    EXPECT_NE(0u, ReadRecordU32(record.data(), kFlags3192) & Bit(1));
    EXPECT_EQ(u"4321", Wide(record, kPassword, 8)) << "the password of a password job";

    // The stored record still holds the password 4321, but the job is now of kind 2. The password
    // must stay out of the record, and the 0 in third place must clear bit 1.
    StoreConfidential(ConfidentialRecord(1, u"x", 0, u"other", u"4321"));
    record = JobRecord(2);
    Converter().WriteConfidentialJobCredentials(record.data());
    EXPECT_EQ(0u, ReadRecordU32(record.data(), kFlags3192) & Bit(1));
    EXPECT_EQ(u"", Wide(record, kPassword, 8)) << "no password for a job without one";
}

TEST_F(JobCredentialsTest, APasswordJobWithoutAStoredPasswordTakesTheCachedDefault)
{
    // A kind 3 job cannot go on without a stored password. The step then still succeeds, but takes
    // the job kind and the confidential switch from the cached default, and the stored user name
    // is not used either.
    StoreConfidential(ConfidentialRecord(1, u"stored", 1, u"name", u""));
    std::vector<BYTE> record = JobRecord(3);
    ASSERT_EQ(1, Converter().WriteConfidentialJobCredentials(record.data()));
    const BYTE* cached = Converter().CachedDefaultDEVMODE();
    EXPECT_EQ(ReadRecordU32(cached, kJobKind), ReadRecordU32(record.data(), kJobKind));
    EXPECT_EQ(ReadRecordU32(cached, kFlags2448) & Bit(8), ReadRecordU32(record.data(), kFlags2448) & Bit(8));
    EXPECT_EQ(u"", Wide(record, kJobCredentialsUserName, 16));
}

TEST_F(JobCredentialsTest, TheCachedDefaultsTextsAreTurnedToTheImagesForm)
{
    std::vector<BYTE> cached = CurrentRecord(*rig_);
    // The case needs the two records to differ in form: the cached default scrambled, the image in
    // clear. If the rig's records were already in clear, the conversion would not be tested at
    // all.
    ASSERT_NE(0u, ReadRecordU32(cached.data(), kStateWord) & kStateStringsScrambled);
    std::u16string eve = u"eve";
    // WriteWideField stores characters as they are given, so the name has to be scrambled
    // beforehand to match the cached record's state bit.
    ScrambleStringW(eve.data(), zq::services::kScrambleInvert);
    WriteWideField(cached.data(), kJobCredentialsUserName, 16, eve);
    SetBits(cached.data(), kFlags3192, Bit(0), true);
    // Kind 1 differs from the 2 that JobRecord asks for below, so the result shows which record
    // supplied it.
    WriteRecordU32(cached.data(), kJobKind, 1);
    PutNarrow(cached, "frank");
    WriteRecordU32(cached.data(), kFlags3532, 0x5);
    SetBits(cached.data(), kUserAuthWord, Bit(11), true);
    // The cached default is fixed when a converter is opened, so the rig made in SetUp cannot be
    // used for this.
    auto rig = RigWithCachedDefault(cached);

    // An image with its strings in clear, no confidential record, no job user record.
    std::vector<BYTE> record = JobRecord(2);
    // From here on the image counts as clear. A step that copied the cached bytes unchanged would
    // leave scrambled text under a state word that denies it.
    SetBits(record.data(), kStateWord, kStateStringsScrambled, false);
    ASSERT_EQ(1, rig->converter->WriteConfidentialJobCredentials(record.data()));
    EXPECT_EQ(u"eve", ReadWideField(record.data(), kJobCredentialsUserName, 16));
    EXPECT_EQ(1u, ReadRecordU32(record.data(), kJobKind));
    EXPECT_EQ(0u, ReadRecordU32(record.data(), kFlags2448) & Bit(8)) << "the cached default's switch";
    EXPECT_NE(0u, ReadRecordU32(record.data(), kFlags3192) & Bit(0));

    // No printer-wide record is stored in this case, so the user id, the word at 3532 and bit 11
    // of the word at 360 come from the cached default as well. The id must also arrive in clear.
    ASSERT_EQ(1, rig->converter->WriteUserAuthCredentials(record.data()));
    EXPECT_EQ(std::string("frank"), std::string(reinterpret_cast<const char*>(record.data() + kJobCredentialsUserId)));
    EXPECT_EQ(0x5u, ReadRecordU32(record.data(), kFlags3532));
    EXPECT_NE(0u, ReadRecordU32(record.data(), kUserAuthWord) & Bit(11));
}

TEST_F(JobCredentialsTest, AnUnknownJobKindFailsWithoutChange)
{
    // Kind 4 is refused before anything is written: the copy taken beforehand must match byte for
    // byte, not just in the credential fields. A null record gives 0 from both entry points.
    std::vector<BYTE> record = JobRecord(4);
    const std::vector<BYTE> before = record;
    EXPECT_EQ(0, Converter().WriteConfidentialJobCredentials(record.data()));
    EXPECT_EQ(before, record);
    EXPECT_EQ(0, Converter().WriteConfidentialJobCredentials(nullptr));
    EXPECT_EQ(0, Converter().WriteJobCredentials(nullptr));
}

TEST_F(JobCredentialsTest, AJobTypeOfAPasswordJobIsDroppedForAnotherJobKind)
{
    StoreConfidential(ConfidentialRecord(0, u"", 0, u"", u""));
    std::vector<BYTE> record = JobRecord(2);
    // Job type 3 belongs to a password job. With kind 2 the type is reset to 0, and the job kind
    // and the confidential switch are cleared along with it.
    WriteRecordU16(record.data(), kJobType466, 3);
    ASSERT_EQ(1, Converter().WriteJobCredentials(record.data()));
    EXPECT_EQ(0, ReadRecordU16(record.data(), kJobType466));
    EXPECT_EQ(0u, ReadRecordU32(record.data(), kJobKind));
    EXPECT_EQ(0u, ReadRecordU32(record.data(), kFlags2448) & Bit(8));

    // The password 99 must be stored, because a kind 3 job without one would take its kind from
    // the cached default and the type check would then see another kind.
    StoreConfidential(ConfidentialRecord(0, u"", 0, u"", u"99"));
    record = JobRecord(3);
    WriteRecordU16(record.data(), kJobType466, 3);
    ASSERT_EQ(1, Converter().WriteJobCredentials(record.data()));
    EXPECT_EQ(3, ReadRecordU16(record.data(), kJobType466)) << "a password job keeps it";
}

// --- the job user ------------------------------------------------------------------------------

TEST_F(JobCredentialsTest, TheUserIdComesFromTheRecordOfItsPlace)
{
    // The id field holds narrow text, so the Windows name is compared as UTF-8. It is not cut to
    // 15 as in the 16-character user name field.
    const std::string windows = zq::WideToUtf8(WindowsUser());
    struct Case {
        const char* what;
        SUserRecord printer;
        bool perUser;
        SUserRecord user;
        std::string id;
        DWORD bits3532;
    };
    // The second argument of AuthRecord is the place: 1 reads the printer-wide record, 2 the
    // per-user one, and 3 leaves the id to the next job. In the expected bits, bit 0 means
    // switched on, bit 1 an id taken from a record, and bit 2 the next-job place. So 0x3 goes with
    // a stored id, 0x1 with the Windows user, and 0x5 with an id left as it was.
    const Case cases[] = {
        {"printer-wide with its id", AuthRecord(kUserAuthOn, 1, 1, u"pw-id"), false, {}, "pw-id", 0x3},
        {"printer-wide without", AuthRecord(kUserAuthOn, 1, 0, u"pw-id"), false, {}, windows, 0x1},
        {"per user with its id", AuthRecord(kUserAuthOn, 2, 0, u""), true, AuthRecord(kUserAuthOn, 2, 1, u"user-id"),
         "user-id", 0x3},
        {"per user without a record", AuthRecord(kUserAuthOn, 2, 0, u""), false, {}, windows, 0x1},
        {"for the next job: the id stays", AuthRecord(kUserAuthOn, 3, 1, u"pw-id"), false, {}, "zed", 0x5},
        {"switched off", AuthRecord(0, 1, 1, u"pw-id"), false, {}, "zed", 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StorePrinterRecord(c.printer);
        if (c.perUser) {
            StoreUserValue(kUserAuthValue, c.user);
        }
        std::vector<BYTE> record = CurrentRecord(*rig_);
        // The id zed and a zeroed word at 3532 are known starting values, so an id that the step
        // leaves alone can be told from one that it writes.
        PutNarrow(record, "zed");
        WriteRecordU32(record.data(), kFlags3532, 0);
        ASSERT_EQ(1, Converter().WriteUserAuthCredentials(record.data()));
        EXPECT_EQ(c.id, Narrow(record));
        EXPECT_EQ(c.bits3532, ReadRecordU32(record.data(), kFlags3532) & 0x7);
        EXPECT_EQ(c.bits3532 != 0, (ReadRecordU32(record.data(), kUserAuthWord) & Bit(11)) != 0);
        // The per-user record would outlive its case. Without this deletion the next case, which
        // expects no such record, would find user-id instead of falling back to the Windows user.
        CZQRegCtrl().DeleteRegistryKeyTree(HKEY_CURRENT_USER, userKey_.c_str());
    }
}

TEST_F(JobCredentialsTest, WithoutAPrinterWideRecordTheCachedDefaultGivesTheUserId)
{
    std::vector<BYTE> record = CurrentRecord(*rig_);
    PutNarrow(record, "zed");
    // All three low bits are set beforehand, so a match with the cached default's word shows that
    // the word was copied and not merely left.
    WriteRecordU32(record.data(), kFlags3532, 0x7);
    ASSERT_EQ(1, Converter().WriteUserAuthCredentials(record.data()));
    EXPECT_EQ(std::string(), Narrow(record)) << "the cached default's empty id";
    EXPECT_EQ(ReadRecordU32(Converter().CachedDefaultDEVMODE(), kFlags3532), ReadRecordU32(record.data(), kFlags3532));
}

// --- the next job's record ----------------------------------------------------------------------

TEST_F(JobCredentialsTest, TheNextJobsRecordFollowsFunction112)
{
    std::vector<BYTE> record = CurrentRecord(*rig_);
    // Bit 0 of the word at 2308 holds function 112. Setting it is not enough: without a
    // printer-wide record the step reports success and stores nothing.
    SetBits(record.data(), kJobCredentialsFlags2308, Bit(0), true);
    EXPECT_EQ(1, Converter().UpdateNextJobUserRecord(record.data()));
    SUserRecord next{};
    EXPECT_FALSE(ReadUserValue(kNextJobUserValue, &next)) << "no printer-wide record";

    StorePrinterRecord(AuthRecord(kUserAuthOn, 3, 1, u"pw-id"));
    // The per-user record carries a different id, so finding pw-id in the new record proves that
    // it was made from the printer-wide one.
    StoreUserValue(kUserAuthValue, AuthRecord(kUserAuthOn, 3, 1, u"user-id"));
    EXPECT_EQ(1, Converter().UpdateNextJobUserRecord(record.data()));
    ASSERT_TRUE(ReadUserValue(kNextJobUserValue, &next)) << "made from the printer-wide record";
    EXPECT_EQ(kUserAuthOn | kUserAuthNextJob, ReadRecordWord(next, UserAuthField::Flags));
    EXPECT_EQ(u"pw-id", TakeInvertedUserId(next));

    // An existing next-job record is changed in place. With function 112 off it loses the
    // kUserAuthNextJob flag but keeps its id, mine, where a rebuilt record would show pw-id.
    StoreUserValue(kNextJobUserValue, AuthRecord(kUserAuthOn | kUserAuthNextJob, 3, 1, u"mine"));
    SetBits(record.data(), kJobCredentialsFlags2308, Bit(0), false);
    EXPECT_EQ(1, Converter().UpdateNextJobUserRecord(record.data()));
    ASSERT_TRUE(ReadUserValue(kNextJobUserValue, &next));
    EXPECT_EQ(kUserAuthOn, ReadRecordWord(next, UserAuthField::Flags));
    EXPECT_EQ(u"mine", TakeInvertedUserId(next));

    StorePrinterRecord(AuthRecord(kUserAuthOn, 2, 1, u"pw-id"));
    // Removing the key also removes the next-job record left by the steps above. Otherwise the
    // check below would find that old record, and the per-user value has to be stored again for
    // the same reason.
    CZQRegCtrl().DeleteRegistryKeyTree(HKEY_CURRENT_USER, userKey_.c_str());
    StoreUserValue(kUserAuthValue, AuthRecord(kUserAuthOn, 2, 1, u"user-id"));
    EXPECT_EQ(1, Converter().UpdateNextJobUserRecord(record.data()));
    EXPECT_FALSE(ReadUserValue(kNextJobUserValue, &next)) << "only for the next-job place";
    EXPECT_EQ(0, Converter().UpdateNextJobUserRecord(nullptr));
}

TEST_F(JobCredentialsTest, OnlyAMergeForPrintingOfAJobMadeHereWritesCredentials)
{
    // Place 3 is the one that leads to a next-job record, so the presence of that value shows
    // whether a merge ran the credential steps.
    StorePrinterRecord(AuthRecord(kUserAuthOn, 3, 1, u"pw-id"));
    StoreUserValue(kUserAuthValue, AuthRecord(kUserAuthOn, 3, 1, u"user-id"));
    std::vector<BYTE> input = CurrentRecord(*rig_);
    std::vector<BYTE> output = Record();
    SUserRecord next{};

    ASSERT_EQ(1, Converter().MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(output), kDevModeSize));
    EXPECT_FALSE(ReadUserValue(kNextJobUserValue, &next)) << "converter mode 0";

    auto printing = OpenRig(DriverLine::Ink, RigOptions{kConvModeDocumentEvent});
    std::vector<BYTE> clientMade = input;
    SetBits(clientMade.data(), kStateWord, kStateClientSide, true);
    ASSERT_EQ(1,
              printing->converter->MergeDEVMODE(AsDevmode(clientMade), kDevModeSize, AsDevmode(output), kDevModeSize));
    EXPECT_FALSE(ReadUserValue(kNextJobUserValue, &next)) << "a job made on a client";

    // A new converter is used so that nothing the previous one kept from the client-made input can
    // affect the result. The merge that writes comes last, because its value would stay in the
    // registry and defeat the two checks for absence.
    auto fresh = OpenRig(DriverLine::Ink, RigOptions{kConvModeDocumentEvent});
    ASSERT_EQ(1, fresh->converter->MergeDEVMODE(AsDevmode(input), kDevModeSize, AsDevmode(output), kDevModeSize));
    EXPECT_TRUE(ReadUserValue(kNextJobUserValue, &next));
}
