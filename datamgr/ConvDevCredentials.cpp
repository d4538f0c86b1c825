// The job credentials of a DEVMODE merged for printing: the confidential-job
// user name, job name and password of the per-user record Data001 and the
// user id of the job user records Data002 and Data003, written into the
// private DEVMODE; the Windows user name or the cached default DEVMODE stand
// in for missing records. Also the next job's user record Data003, kept in
// step with the DEVMODE. Per-user values are read and written as the user of
// the active console session, since this runs inside the spooler too.
#include "datamgr/ConvDevCommon.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/PrivateStrings.h"
#include "datamgr/UserRecords.h"
#include "platform/Registry.h"
#include "services/Scramble.h"
#include "services/ZQRegCtrlImpersonate.h"

namespace ConvDev {

namespace {

using namespace ItemPlace;
using DataMgr::SUserRecord;

// PrinterCapsCommon2 bits.
constexpr DWORD kStoredDataOn = 0x1;
// Tested only after kStoredDataOn was found set, so with caps 0x2 alone nothing is written, while
// 0x3 runs the confidential-job step.
constexpr DWORD kConfidentialJobOn = 0x2;
constexpr DWORD kUserAuthRecordsOn = 0x4;

// Places of the credentials in the private DEVMODE.
constexpr WORD kUserAuthWord = 360;
constexpr DWORD kUserAuthBit = Bit(11);
// Byte offsets into the image. The wide fields adjoin: 8 characters of 2 bytes from 3196 end at
// 3212, and 16 characters from 3212 end at 3244, so a longer write would run into the next field.
constexpr WORD kPassword = 3196, kUserName = 3212, kJobName = 3244, kJobType466 = 3448, kUserId = 3536;
constexpr std::size_t kPasswordChars = 8, kNameChars = 16, kUserIdBytes = 84;
constexpr DWORD kJobOn = Bit(8);
constexpr DWORD kJobType443 = 3;
// Kinds 0 to 3 are accepted; from 4 on the confidential-job step gives up before it changes the
// image.
constexpr DWORD kFirstUnknownJobType = 4;
constexpr DWORD kUserKindBit = Bit(0), kJobNameKindBit = Bit(1);
constexpr DWORD kUserAuthOnBit = Bit(0), kUserIdFromRecordBit = Bit(1), kNextJobPlaceBit = Bit(2);
constexpr DWORD kUserNameFromRecord = 1;
constexpr DWORD kLoginKindFromRecord = 1;

// Each image carries its own flag, so the work image and the cached default have to be asked
// separately; they may keep their strings in different forms.
bool Scrambled(const BYTE* image) { return TestBits(image, StateWord, kStateStringsScrambled); }

// A clear text in the form the image keeps its strings in.
std::u16string WideInForm(std::u16string text, bool scrambled)
{
    if (scrambled) {
        // Works in place on the by-value parameter, so the caller's text stays clear.
        ScrambleStringW(text.data(), zq::services::kScrambleInvert);
    }
    return text;
}

std::string NarrowInForm(std::string text, bool scrambled)
{
    if (scrambled) {
        ScrambleStringA(text.data(), zq::services::kScrambleInvert);
    }
    return text;
}

// A wide text of one image converted for another whose strings are kept the
// other way.
std::u16string WideConverted(std::u16string text, bool fromScrambled, bool toScrambled)
{
    // Only differing forms need work. When both images are scrambled or both are clear, the text
    // passes through unchanged.
    if (fromScrambled && !toScrambled) {
        UnscrambleStringW(text.data(), zq::services::kScrambleInvert);
    } else if (!fromScrambled && toScrambled) {
        ScrambleStringW(text.data(), zq::services::kScrambleInvert);
    }
    return text;
}

std::string NarrowConverted(std::string text, bool fromScrambled, bool toScrambled)
{
    if (fromScrambled && !toScrambled) {
        UnscrambleStringA(text.data(), zq::services::kScrambleInvert);
    } else if (!fromScrambled && toScrambled) {
        ScrambleStringA(text.data(), zq::services::kScrambleInvert);
    }
    return text;
}

// The narrow text of a field before its terminator (all of it without one).
std::string NarrowField(const BYTE* image, std::size_t offset, std::size_t size)
{
    const char* start = reinterpret_cast<const char*>(image + offset);
    // The length is bounded by the field size, so a field filled to its last byte is not read past
    // its end.
    return std::string(start, strnlen(start, size));
}

// Clears the field and writes at most size - 1 bytes and a terminator.
void WriteNarrowField(BYTE* image, std::size_t offset, std::size_t size, const std::string& text)
{
    // Clearing first removes the tail of a longer old text and supplies the terminator: with 84
    // bytes at most 83 are copied and the last stays zero. The size must be at least 1, or size -
    // 1 would wrap.
    std::memset(image + offset, 0, size);
    std::memcpy(image + offset, text.data(), std::min(text.size(), size - 1));
}

void CopyBits(BYTE* image, const BYTE* source, std::size_t word, DWORD mask)
{
    // Bits outside the mask stay as the image has them. With image 0101, source 0010 and mask 0011
    // the result is 0110.
    const DWORD value = (ReadRecordU32(image, word) & ~mask) | (ReadRecordU32(source, word) & mask);
    WriteRecordU32(image, word, value);
}

// The user's key of the printer, opened as the console user.
bool OpenUserKey(HANDLE printer, const PRINTER_INFO_2W* info, CZQRegCtrlImpersonate& key)
{
    std::u16string path;
    // The key is opened only once the path could be built. Write access is needed because
    // UpdateNextJobUserRecord stores its record through this key.
    return DataMgr::BuildUserKeyPath(printer, info, path) &&
           key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false);
}

// The confidential-job entries of the cached default DEVMODE.
void CopyConfidentialJobDefaults(BYTE* image, const BYTE* cached)
{
    const bool scrambled = Scrambled(image);
    const bool cachedScrambled = Scrambled(cached);
    // The kind and its on bit are taken together, so that the image does not pair its own switch
    // with the default's kind.
    WriteRecordU32(image, JobKind, ReadRecordU32(cached, JobKind));
    CopyBits(image, cached, Flags2448, kJobOn);
    for (WORD field : {kUserName, kJobName}) {
        // A plain byte copy would leave the text in the wrong form whenever the two flags differ,
        // so each text is converted on its way.
        WriteWideField(image, field, kNameChars,
                       WideConverted(ReadWideField(cached, field, kNameChars), cachedScrambled, scrambled));
    }
    WriteWideField(image, kPassword, kPasswordChars,
                   WideConverted(ReadWideField(cached, kPassword, kPasswordChars), cachedScrambled, scrambled));
    CopyBits(image, cached, Flags3192, kUserKindBit | kJobNameKindBit);
}

void CopyUserAuthDefaults(BYTE* image, const BYTE* cached)
{
    // Only one bit of this word belongs to the user id, so the rest is kept, whereas Flags3532
    // below is taken over whole.
    CopyBits(image, cached, kUserAuthWord, kUserAuthBit);
    const std::string id = NarrowField(cached, kUserId, kUserIdBytes);
    WriteNarrowField(image, kUserId, kUserIdBytes, NarrowConverted(id, Scrambled(cached), Scrambled(image)));
    WriteRecordU32(image, Flags3532, ReadRecordU32(cached, Flags3532));
}

// The Windows user name as the job user id.
void WriteWindowsUserId(BYTE* image)
{
    // Cleared before the name is looked up: if the lookup fails, the field is left empty instead
    // of keeping an earlier id.
    std::memset(image + kUserId, 0, kUserIdBytes);
    SetBits(image, Flags3532, kUserIdFromRecordBit, false);
    std::u16string name;
    if (!DataMgr::CallingUserName(&name)) {
        return;
    }
    // The name is cut to 83 bytes of UTF-8 while still clear and scrambled afterwards, so the cut
    // is made on readable text.
    WriteNarrowField(image, kUserId, kUserIdBytes,
                     NarrowInForm(DataMgr::Utf8Prefix(name, kUserIdBytes - 1), Scrambled(image)));
}

} // namespace

// Returns 0 only without a summary or an image. The results of the two steps are not passed on, so
// a step that gives up does not stop the other.
int CConvDevCommon::WriteJobCredentials(BYTE* image)
{
    if (companions_.summary == nullptr || image == nullptr) {
        return 0;
    }
    const DWORD caps = companions_.summary->PrinterCapsCommon2();
    if ((caps & kStoredDataOn) == 0) {
        return 1;
    }
    if ((caps & kConfidentialJobOn) != 0) {
        WriteConfidentialJobCredentials(image);
        // Read after the call above, which may have replaced the kind and the on bit with the
        // cached defaults.
        const bool password443 = TestBits(image, Flags2448, kJobOn) && ReadRecordU32(image, JobKind) == kJobType443;
        // Offset 3448 may still say 3 although the job is no longer an active kind 3, for example
        // after defaults with the job off were copied in. All three places are then reset together
        // so that they agree.
        if (ReadRecordU16(image, kJobType466) == kJobType443 && !password443) {
            WriteRecordU16(image, kJobType466, 0);
            WriteRecordU32(image, JobKind, 0);
            SetBits(image, Flags2448, kJobOn, false);
        }
    }
    if ((caps & kUserAuthRecordsOn) != 0) {
        WriteUserAuthCredentials(image);
    }
    return 1;
}

int CConvDevCommon::WriteConfidentialJobCredentials(BYTE* image)
{
    using namespace DataMgr::ConfidentialJobField;
    if (Printer() == nullptr || image == nullptr) {
        return 0;
    }
    const bool scrambled = Scrambled(image);
    // With the job off the credential fields stay as they are, and this counts as success.
    if (!TestBits(image, Flags2448, kJobOn)) {
        return 1;
    }
    const DWORD type = ReadRecordU32(image, JobKind);
    if (type >= kFirstUnknownJobType) {
        return 0;
    }
    std::u16string path;
    if (!DataMgr::BuildUserKeyPath(Printer(), companions_.printerInfo, path)) {
        return 1;
    }
    CZQRegCtrlImpersonate key;
    SUserRecord record{};
    const bool read = key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false) &&
                      DataMgr::ReadConfidentialJobRecord(key, record);
    std::u16string password = DataMgr::TakeInvertedText(record, Password, PasswordChars);
    // Kind 3 cannot do without a password, so an empty one is treated like an unreadable record
    // and the cached defaults step in. Kinds 0 to 2 go on with an empty password.
    if (!read || (type == kJobType443 && password.empty())) {
        if (CachedDefaultDEVMODE() != nullptr) {
            CopyConfidentialJobDefaults(image, CachedDefaultDEVMODE());
        }
        return 1;
    }
    const DWORD userKind = DataMgr::ReadRecordWord(record, UserKind);
    // Any nonzero kind sets the bit, but only 1 takes the name from the record. A kind of 2 would
    // set the bit and still write the Windows name.
    SetBits(image, Flags3192, kUserKindBit, userKind != 0);
    std::u16string user;
    if (userKind == kUserNameFromRecord) {
        WriteWideField(image, kUserName, kNameChars,
                       WideInForm(DataMgr::TakeInvertedText(record, UserName, UserNameChars), scrambled));
    } else if (DataMgr::CallingUserName(&user)) {
        // If the Windows name cannot be had either, the field keeps its former content.
        WriteWideField(image, kUserName, kNameChars, WideInForm(user, scrambled));
    }
    const DWORD nameKind = DataMgr::ReadRecordWord(record, JobNameKind);
    SetBits(image, Flags3192, kJobNameKindBit, nameKind != 0);
    // The same value 1 selects the record's text here. There is no substitute for the job name:
    // with another kind the field stays as it was.
    if (nameKind == kUserNameFromRecord) {
        WriteWideField(image, kJobName, kNameChars,
                       WideInForm(DataMgr::TakeInvertedText(record, JobName, JobNameChars), scrambled));
    }
    if (type == kJobType443) {
        WriteWideField(image, kPassword, kPasswordChars, WideInForm(password, scrambled));
    }
    // Must follow the last use of both buffers, since the names and the password above are taken
    // from them.
    std::fill(password.begin(), password.end(), u'\0');
    std::fill(record.begin(), record.end(), BYTE{0});
    return 1;
}

int CConvDevCommon::WriteUserAuthCredentials(BYTE* image)
{
    using namespace DataMgr::UserAuthField;
    if (Printer() == nullptr || image == nullptr) {
        return 0;
    }
    SUserRecord record{};
    // Without a printer record there is neither a switch nor a place to go by, so the cached
    // defaults supply bit, id and flags.
    if (!DataMgr::ReadPrinterUserRecord(Printer(), record)) {
        if (CachedDefaultDEVMODE() != nullptr) {
            CopyUserAuthDefaults(image, CachedDefaultDEVMODE());
        }
        return 1;
    }
    const bool on = (DataMgr::ReadRecordWord(record, Flags) & DataMgr::kUserAuthOn) != 0;
    // Both on bits are written before the early return below, so a record that is off also clears
    // an on state left in the image. The user id itself is then not touched.
    SetBits(image, kUserAuthWord, kUserAuthBit, on);
    SetBits(image, Flags3532, kUserAuthOnBit, on);
    const DWORD place = DataMgr::ReadRecordWord(record, Place);
    SetBits(image, Flags3532, kNextJobPlaceBit, place == DataMgr::kUserAuthPerUserNextJob);
    if (!on) {
        return 1;
    }
    // The place decides whose login counts: the printer's record here, the user's own record
    // further down. In both cases a login kind other than 1 leads to the Windows name.
    if (place == DataMgr::kUserAuthPrinterWide) {
        if (DataMgr::ReadRecordWord(record, Function801) == kLoginKindFromRecord) {
            CopyJobUserName(image, record.data());
            return 1;
        }
        WriteWindowsUserId(image);
        return 1;
    }
    // For other places, the next-job one among them, the id is left alone; that place has only its
    // bit set above.
    if (place != DataMgr::kUserAuthPerUser) {
        return 1;
    }
    std::u16string path;
    if (!DataMgr::BuildUserKeyPath(Printer(), companions_.printerInfo, path)) {
        return 1;
    }
    CZQRegCtrlImpersonate key;
    SUserRecord userRecord{};
    // The chain stops at the first failure, so a key that does not open, a missing record and
    // another login kind all end at the Windows name below.
    if (key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false) &&
        DataMgr::ReadUserRecord(key, DataMgr::kUserAuthValue, userRecord) &&
        DataMgr::ReadRecordWord(userRecord, Function801) == kLoginKindFromRecord) {
        CopyJobUserName(image, userRecord.data());
        return 1;
    }
    WriteWindowsUserId(image);
    return 1;
}

int CConvDevCommon::UpdateNextJobUserRecord(BYTE* image)
{
    if (Printer() == nullptr || image == nullptr || companions_.summary == nullptr) {
        return 0;
    }
    const DWORD wanted = kStoredDataOn | kUserAuthRecordsOn;
    // Both bits are required: the mask is 0x5, so caps of 0x4 give 0x4 and the method ends without
    // touching the registry.
    if ((companions_.summary->PrinterCapsCommon2() & wanted) != wanted) {
        return 1;
    }
    SUserRecord printerRecord{};
    if (!DataMgr::ReadPrinterUserRecord(Printer(), printerRecord) ||
        (DataMgr::ReadRecordWord(printerRecord, DataMgr::UserAuthField::Flags) & DataMgr::kUserAuthOn) == 0) {
        return 1;
    }
    CZQRegCtrlImpersonate key;
    if (!OpenUserKey(Printer(), companions_.printerInfo, key)) {
        return 1;
    }
    SUserRecord record{};
    if (!DataMgr::ReadUserRecord(key, DataMgr::kNextJobUserValue, record)) {
        // When the user has no record yet, the printer's serves as the template and is stored
        // under the user's key below, provided its place matches.
        record = printerRecord;
    }
    // The place is checked in the user's record once there is one, so it may differ from the
    // printer's.
    if (DataMgr::ReadRecordWord(record, DataMgr::UserAuthField::Place) == DataMgr::kUserAuthPerUserNextJob) {
        const DWORD flags = DataMgr::ReadRecordWord(record, DataMgr::UserAuthField::Flags);
        const bool nextJob = TestBits(image, Flags2308, Bit(0));
        // Only the next-job flag follows bit 0 of Flags2308; the record's other flags are written
        // back unchanged.
        DataMgr::WriteRecordWord(record, DataMgr::UserAuthField::Flags,
                                 nextJob ? (flags | DataMgr::kUserAuthNextJob) : (flags & ~DataMgr::kUserAuthNextJob));
        DataMgr::WriteUserRecord(key, DataMgr::kNextJobUserValue, record);
    }
    return 1;
}

void CConvDevCommon::WriteMergeCredentials()
{
    // Both results are dropped, so a missing record or key does not fail the merge from here.
    WriteJobCredentials(DevmodeImage());
    UpdateNextJobUserRecord(DevmodeImage());
}

} // namespace ConvDev
