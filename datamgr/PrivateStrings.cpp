/*
 * Switches the text fields of a private DEVMODE image between scrambled and clear, fills in its
 * job user id, and writes diagnostic dumps. A single table says where each text lies and how it is
 * transformed, and one bit of the record's state word tells which form the image is in, so
 * scrambling and unscrambling run through the same routine and the user id copy consults the same
 * bit. The trace dump checks the record, then renders it as hex with credential bytes starred out.
 * The file dump copies the record, clears the credentials in the copy and hands it to the general
 * file writer.
 */
#include "datamgr/PrivateStrings.h"
#include "platform/WideString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/Scramble.h"
#include "services/TraceLog.h"
#include "stamp/StampSet.h"

namespace ConvDev {

namespace {

// Offsets inside one stamp set; adding a slot's start gives the place in the record. With the type
// at 586, slot 0 has it at 1560 + 586 = 2146 and slot 1 at 2452 + 586 = 3038, which the asserts
// below pin.
constexpr std::size_t kStampTextOffset = offsetof(Stamp::SStampSet, textArea);
constexpr std::size_t kStampTypeOffset = offsetof(Stamp::SStampSet, type);
constexpr std::size_t kStampFlags2Offset = offsetof(Stamp::SStampSet, flags2);

constexpr std::size_t kJobUserNameOffset = 3536;
// Counts the terminator, so a copied name has at most 83 bytes.
constexpr std::size_t kJobUserNameBytes = 84;

// Capacity counts units, not bytes: a wide entry of 21 units covers 42 bytes, a narrow one of 21
// covers 21. Some fields touch (3196 + 16 = 3212, the start of the next), so a capacity too large
// by one would transform a neighbour's text as well.
constexpr SPrivateStringField kFields[] = {
    {DevOffset::kStampSlot0 + kStampTextOffset, true, 1, Stamp::kTextAreaUnits,
     DevOffset::kStampSlot0 + kStampTypeOffset},
    {DevOffset::kStampSlot1 + kStampTextOffset, true, 1, Stamp::kTextAreaUnits,
     DevOffset::kStampSlot1 + kStampTypeOffset},
    {3212, true, 2, 16, 0},  // confidential-job user name
    {3244, true, 2, 16, 0},  // confidential-job name
    {3196, true, 2, 8, 0},   // confidential-job password
    {3706, false, 1, 21, 0}, // system code page text
    {3276, true, 1, 16, 0},  // restricted-function user
    {3308, true, 1, 21, 0},  // restricted-function password
    {3368, true, 1, 32, 0},
    {3460, true, 1, 24, 0},
    {kJobUserNameOffset, false, 2, kJobUserNameBytes, 0}, // job user id (UTF-8)
    {3644, true, 1, 22, 0},
};
static_assert(DevOffset::kStampSlot0 + kStampTypeOffset == 2146);
static_assert(DevOffset::kStampSlot1 + kStampTypeOffset == 3038);
static_assert(DevOffset::kStampSlot0 + kStampFlags2Offset == 2280);
static_assert(DevOffset::kStampSlot1 + kStampFlags2Offset == 3172);

constexpr std::size_t kJobUserFlagsOffset = 3532;
constexpr DWORD kJobUserFromRecordBit = 0x2;
constexpr std::size_t kJobUserRecordSize = 96;
constexpr std::size_t kJobUserRecordNameOffset = 12;
constexpr DWORD kJobUserRecordValid = 0x1;

constexpr std::size_t kDumpBytesPerLine = 32;
constexpr std::size_t kDumpLineChars = 260;
constexpr std::size_t kPrivateCommonEnd = DevOffset::kLine;
// The backslash is missing here because DevModeDumpFileName has already turned it into a comma by
// the time the name is tested.
constexpr std::u16string_view kForbiddenNameChars = u"/:*?\"<>|";

// The stamp type is not itself a transformed field, so this answers the same before scrambling and
// before unscrambling. That keeps the two directions working on the same set of fields.
bool FieldApplies(const BYTE* image, const SPrivateStringField& field)
{
    if (field.stampTypeOffset == 0) {
        return true;
    }
    const auto type = static_cast<SHORT>(ReadRecordU16(image, field.stampTypeOffset));
    return type == Stamp::kTypeUserText || type == Stamp::kTypeImage;
}

// The transform runs over the characters before the terminator, but never
// past the field: an unterminated field must not spill into its neighbours.
void TransformWideField(BYTE* image, const SPrivateStringField& field, bool scramble)
{
    // One unit more than the field holds, so that a full field still gets a terminator in the
    // buffer. For capacity 8 with no zero found, length ends at 8 and text[8] is the terminator.
    std::vector<WCHAR> text(field.capacity + 1, 0);
    std::size_t length = 0;
    for (; length < field.capacity; ++length) {
        text[length] = static_cast<WCHAR>(ReadRecordU16(image, field.offset + 2 * length));
        if (text[length] == 0) {
            break;
        }
    }
    text[length] = 0;
    if (scramble) {
        ScrambleStringW(text.data(), field.mode);
    } else {
        UnscrambleStringW(text.data(), field.mode);
    }
    // Writes back just the units before the terminator. The terminator and whatever follows it in
    // the field keep their bytes.
    for (std::size_t i = 0; i < length; ++i) {
        WriteRecordU16(image, field.offset + 2 * i, static_cast<WORD>(text[i]));
    }
}

// The 8-bit counterpart: strnlen stops at the capacity, and the std::string copy supplies the
// terminator that a full field lacks.
void TransformNarrowField(BYTE* image, const SPrivateStringField& field, bool scramble)
{
    char* start = reinterpret_cast<char*>(image + field.offset);
    const std::size_t length = strnlen(start, field.capacity);
    std::string text(start, length);
    if (scramble) {
        ScrambleStringA(text.data(), field.mode);
    } else {
        UnscrambleStringA(text.data(), field.mode);
    }
    std::memcpy(start, text.data(), length);
}

// Keeps the mark inside both stamp sets in step with the record's state word; the other bits of
// flags2 are preserved.
void SetStampMarks(BYTE* image, bool scrambled)
{
    for (std::size_t slot : {DevOffset::kStampSlot0, DevOffset::kStampSlot1}) {
        const std::size_t offset = slot + kStampFlags2Offset;
        DWORD flags = ReadRecordU32(image, offset);
        flags = scrambled ? (flags | Stamp::kFlags2TextScrambled) : (flags & ~Stamp::kFlags2TextScrambled);
        WriteRecordU32(image, offset, flags);
    }
}

// Does nothing when the image is already in the wanted form, so a repeated call cannot transform
// the texts twice. The state word has to change together with the texts: if it were left stale,
// the next call would either skip needed work or transform the texts a second time.
int SwitchPrivateStrings(BYTE* image, bool scramble)
{
    if (image == nullptr) {
        return 0;
    }
    const DWORD state = ReadRecordU32(image, DevOffset::kStateWord);
    const bool scrambled = (state & kStateStringsScrambled) != 0;
    if (scrambled == scramble) {
        return 1;
    }
    for (const auto& field : kFields) {
        if (!FieldApplies(image, field)) {
            continue;
        }
        if (field.wide) {
            TransformWideField(image, field, scramble);
        } else {
            TransformNarrowField(image, field, scramble);
        }
    }
    SetStampMarks(image, scramble);
    WriteRecordU32(image, DevOffset::kStateWord,
                   scramble ? (state | kStateStringsScrambled) : (state & ~kStateStringsScrambled));
    return 1;
}

// Formats that have no place for value may still be used, since printf functions ignore surplus
// arguments. Text beyond 259 characters is cut.
void AppendLine(std::string& text, const char* format, const char* label, int value = 0)
{
    char line[kDumpLineChars];
    std::snprintf(line, sizeof(line), format, label, value);
    text += line;
}

bool IsCredentialByte(std::size_t offset)
{
    // Ranges are half open: for the field at 3196 with 16 bytes, offset 3211 is masked and 3212 is
    // not.
    return std::any_of(std::begin(kCredentialFields), std::end(kCredentialFields), [offset](const auto& field) {
        return offset >= field.offset && offset < field.offset + field.size;
    });
}

// The offset must count from the start of the record, because the masking compares it with record
// offsets. A masked byte takes two characters like a hex one, so the columns stay aligned.
void AppendDumpByte(std::string& text, const BYTE* record, std::size_t offset, const char* separator)
{
    char cell[8];
    if (IsCredentialByte(offset)) {
        std::snprintf(cell, sizeof(cell), "**%s", separator);
    } else {
        std::snprintf(cell, sizeof(cell), "%02x%s", record[offset], separator);
    }
    text += cell;
}

// Full lines of 32 bytes, then the rest one "%02x " at a time.
void AppendDumpBlock(std::string& text, const BYTE* record, std::size_t begin, std::size_t end)
{
    std::size_t offset = begin;
    // The subtraction is unsigned, so end must not lie below begin. The public part, 0 to 220,
    // gives six full lines and a last one of 28 bytes.
    for (; end - offset >= kDumpBytesPerLine; offset += kDumpBytesPerLine) {
        for (std::size_t i = 0; i < kDumpBytesPerLine; ++i) {
            AppendDumpByte(text, record, offset + i, i + 1 == kDumpBytesPerLine ? "\r\n" : " ");
        }
    }
    if (offset == end) {
        return;
    }
    for (; offset < end; ++offset) {
        AppendDumpByte(text, record, offset, " ");
    }
    text += "\r\n";
}

bool WriteOwnerOnlyFile(const std::filesystem::path& path, const std::vector<BYTE>& data)
{
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, so a dump is not written
    // through it to another file. The mode given here takes effect only when the file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // An older dump of the same name may have been made with a wider mode.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so the loop continues from where it stopped. An
    // error or a zero result ends it as a failure.
    while (ok && written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Closing comes first in the condition so that the descriptor is released after a failure too;
    // an error reported by close also counts as failure.
    return ::close(fd) == 0 && ok;
}

} // namespace

// The pointer refers to the static table, so the caller must not free it and may keep it.
const SPrivateStringField* PrivateStringFields(std::size_t& count)
{
    count = std::size(kFields);
    return kFields;
}

int ScramblePrivateStrings(BYTE* image) { return SwitchPrivateStrings(image, true); }

int UnscramblePrivateStrings(BYTE* image) { return SwitchPrivateStrings(image, false); }

// Leaves the image untouched when either pointer is null or the record's valid bit is clear. The
// image must be a whole ZQDEVMODE and the job-user record 96 bytes, as neither size is checked.
void CopyJobUserName(BYTE* image, const BYTE* jobUserRecord)
{
    if (image == nullptr || jobUserRecord == nullptr) {
        return;
    }
    if ((ReadRecordU32(jobUserRecord, 0) & kJobUserRecordValid) == 0) {
        return;
    }
    // Work on a copy: the caller's record stays as it was read.
    const char* source = reinterpret_cast<const char*>(jobUserRecord + kJobUserRecordNameOffset);
    // The name may fill the record to its end without a terminator, hence the bound of 96 - 12 =
    // 84 bytes.
    std::string name(source, strnlen(source, kJobUserRecordSize - kJobUserRecordNameOffset));
    // The name has to match the form of the image's other texts: it is unscrambled for an image in
    // clear and goes in as read when the state word says scrambled.
    if ((ReadRecordU32(image, DevOffset::kStateWord) & kStateStringsScrambled) == 0) {
        UnscrambleStringA(name.data(), zq::services::kScrambleInvert);
    }
    name.resize(std::min(name.size(), kJobUserNameBytes - 1));
    // Clearing the whole field first removes the tail of a longer earlier name and leaves a
    // terminator after at most 83 copied bytes.
    std::memset(image + kJobUserNameOffset, 0, kJobUserNameBytes);
    std::memcpy(image + kJobUserNameOffset, name.data(), name.size());

    const DWORD flags = ReadRecordU32(image, kJobUserFlagsOffset);
    const bool fromRecord = ReadRecordU32(jobUserRecord, 4) != 0;
    WriteRecordU32(image, kJobUserFlagsOffset,
                   fromRecord ? (flags | kJobUserFromRecordBit) : (flags & ~kJobUserFromRecordBit));
}

// Appends to text without clearing it. A record that does not pass the check as valid yields one
// line with the check result and none of its bytes.
void DumpDEVMODE(const BYTE* record, std::size_t size, int direction, std::string& text)
{
    const char* label = direction == kDumpDirectionIn ? "IN" : "OUT";
    if (record == nullptr) {
        AppendLine(text, "%s DEVMODE invalid paramter error\r\n", label);
        return;
    }
    const int check = CheckDEVMODE(record, size);
    if (check != kCheckValid) {
        AppendLine(text, "%s DEVMODE invalid devmode error(%d)\r\n", label, check);
        return;
    }
    AppendLine(text, "%s DEVMODE dump data \r\n", label);
    text += ">- PublicDM data -------------------------------------------< \r\n";
    AppendDumpBlock(text, record, 0, kPublicDevModeSize);
    text += ">- PrivateDM common data ------------------------------------< \r\n";
    AppendDumpBlock(text, record, kPublicDevModeSize, kPrivateCommonEnd);
    text += ">- PrivateDM depned data ---------------------------------< \r\n";
    AppendDumpBlock(text, record, kPrivateCommonEnd, size);
}

void TraceDEVMODE(const BYTE* record, std::size_t size)
{
    // Tested first so that no record is checked or formatted while dumps are off.
    if (!IsTraceDumpEnabled()) {
        return;
    }
    std::string text;
    DumpDEVMODE(record, size, kDumpDirectionIn, text);
    WriteTraceLog(nullptr, text.c_str());
}

std::u16string DevModeDumpFileName(std::optional<DWORD> counter, std::u16string_view printerName,
                                   std::u16string_view dumpName)
{
    std::u16string name;
    if (counter) {
        name = zq::Utf8ToWide(std::to_string(*counter)) + u'.';
    }
    std::u16string base = std::u16string(printerName) + u"_" + std::u16string(dumpName);
    // Runs over the joined printer and dump names. Counter 7, printer \\srv\p1 and dump name in
    // give 7.,,srv,p1_in.
    std::replace(base.begin(), base.end(), u'\\', u',');
    std::replace(base.begin(), base.end(), u'/', u',');
    return name + base;
}

void MaskCredentialFields(BYTE* record, std::size_t size)
{
    // The size test comes before the fixed offsets are used, the last of which ends at 3308 + 42 =
    // 3350. The comparison relies on the order of CheckResult: invalid (0) and foreign (1) records
    // are left alone, damaged (2) and valid (3) ones are cleared.
    if (record == nullptr || size < kDevModeSize || CheckDEVMODE(record, size) < kCheckDamaged) {
        return;
    }
    for (const auto& field : kCredentialFields) {
        std::memset(record + field.offset, 0, field.size);
    }
}

HRESULT WriteDevModeDumpFile(std::u16string_view folder, std::optional<DWORD> counter, std::u16string_view printerName,
                             std::u16string_view dumpName, const BYTE* record, std::size_t size)
{
    if (record == nullptr || size == 0) {
        return E_INVALIDARG;
    }
    // Masking runs on a copy, so the caller's record keeps its credentials and stays usable after
    // the dump.
    std::vector<BYTE> data(record, record + size);
    MaskCredentialFields(data.data(), data.size());
    return WriteDumpFile(folder, counter, printerName, dumpName, data.data(), data.size());
}

// Writes the bytes as given, so a DEVMODE should go through WriteDevModeDumpFile, which clears the
// credentials first. Bad arguments or a refused name give E_INVALIDARG before any file is opened;
// a failed open, mode change, write or close gives E_FAIL.
HRESULT WriteDumpFile(std::u16string_view folder, std::optional<DWORD> counter, std::u16string_view printerName,
                      std::u16string_view dumpName, const BYTE* record, std::size_t size)
{
    if (folder.empty() || printerName.empty() || dumpName.empty() || record == nullptr || size == 0) {
        return E_INVALIDARG;
    }
    std::u16string windowsPath(folder);
    // The separator is added only when missing, so a folder may be passed with or without its
    // closing backslash.
    if (windowsPath.back() != u'\\') {
        windowsPath += u'\\';
    }
    const std::u16string fileName = DevModeDumpFileName(counter, printerName, dumpName);
    // The name comes from the printer's name: a character that would change
    // the folder or is no file-name character refuses the dump.
    if (fileName.find_first_of(kForbiddenNameChars) != std::u16string::npos) {
        return E_INVALIDARG;
    }
    windowsPath += fileName;
    return WriteOwnerOnlyFile(zq::MapWindowsPath(windowsPath), std::vector<BYTE>(record, record + size)) ? S_OK
                                                                                                         : E_FAIL;
}

} // namespace ConvDev
