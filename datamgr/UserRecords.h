// The per-user records of a printer, 96 bytes each: the confidential-job
// record (value Data001 of the user's key of the printer) and the job user
// record (printer data Data002, and the values Data002 and Data003 of the
// user's key). Their texts are kept inverted; the confidential-job record,
// which carries a password, is stored only as a whole protected with the
// platform's per-user data protection, so another user cannot read it and
// its bytes never stand in the registry in clear.
//
// The data manager saves and loads the records (StoredUserData.h), the
// converter copies them into the private DEVMODE (ConvDevCredentials.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

class CZQRegCtrl;

namespace UICore {
class CUICore;
}

namespace DataMgr {

inline constexpr DWORD kUserRecordSize = 96;
using SUserRecord = std::array<BYTE, kUserRecordSize>;

inline constexpr WCHAR kConfidentialJobValue[] = u"Data001";
inline constexpr WCHAR kUserAuthValue[] = u"Data002";
inline constexpr WCHAR kNextJobUserValue[] = u"Data003";

// The confidential-job record.
namespace ConfidentialJobField {
inline constexpr std::size_t Password = 4, PasswordChars = 8, UserKind = 20, UserName = 24, UserNameChars = 16;
inline constexpr std::size_t JobNameKind = 56, JobName = 60, JobNameChars = 18;
} // namespace ConfidentialJobField

// The job user record.
namespace UserAuthField {
inline constexpr std::size_t Flags = 0, Function801 = 4, Place = 8, UserId = 12, UserIdBytes = 84;
} // namespace UserAuthField

// Flag bits of the job user record: function 192 on, and (Data003 only) the
// next job's function 112.
inline constexpr DWORD kUserAuthOn = 0x1;
inline constexpr DWORD kUserAuthNextJob = 0x10000;

// Where the job user record is kept (the element of function 193).
inline constexpr DWORD kUserAuthPrinterWide = 1;
inline constexpr DWORD kUserAuthPerUser = 2;
inline constexpr DWORD kUserAuthPerUserNextJob = 3;

// Whether the settings ask for the job user's name at print time: the job
// user (function 192) on, its name asked for every job (function 193 at 3).
bool AsksForJobUserAtPrintTime(UICore::CUICore& engine);

DWORD ReadRecordWord(const SUserRecord& record, std::size_t offset);
void WriteRecordWord(SUserRecord& record, std::size_t offset, DWORD value);

// An inverted UTF-16 field of `chars` characters: at most `chars` characters
// are kept, so a text that fills its field has no terminator; every
// character before the terminator (or the end of the field) is inverted.
void PutInvertedText(SUserRecord& record, std::size_t offset, std::size_t chars, std::u16string_view text);
// The text of such a field turned back: its characters before the
// terminator, never more than the field holds.
std::u16string TakeInvertedText(const SUserRecord& record, std::size_t offset, std::size_t chars);
bool HasTerminator(const SUserRecord& record, std::size_t offset, std::size_t chars);

// The UTF-8 form of a text, cut to at most `most` bytes at a character
// boundary.
std::string Utf8Prefix(std::u16string_view text, std::size_t most);
// The job user id: UTF-8, at most 83 bytes and a terminator, inverted.
void PutInvertedUserId(SUserRecord& record, std::u16string_view text);
// The job user id turned back and converted to UTF-16; the bytes before the
// terminator, never past the record.
std::u16string TakeInvertedUserId(const SUserRecord& record);

// The name of the calling user (GetUserNameW, at most 260 characters).
bool CallingUserName(std::u16string* name);

// The protected form of a record, bound to the calling user.
bool ProtectUserRecord(const SUserRecord& record, std::vector<BYTE>& blob);
// False for a blob that does not unprotect, or not to exactly 96 bytes.
bool UnprotectUserRecord(const BYTE* blob, DWORD size, SUserRecord& record);

// The user's key of the printer below HKEY_CURRENT_USER.
bool BuildUserKeyPath(HANDLE printer, const PRINTER_INFO_2W* info, std::u16string& path);

// Values of an open user key. A record reads only when its value holds
// exactly 96 bytes (Data001: when it unprotects to them).
bool ReadUserRecord(CZQRegCtrl& key, const WCHAR* name, SUserRecord& record);
bool WriteUserRecord(CZQRegCtrl& key, const WCHAR* name, const SUserRecord& record);
bool ReadConfidentialJobRecord(CZQRegCtrl& key, SUserRecord& record);
bool WriteConfidentialJobRecord(CZQRegCtrl& key, const SUserRecord& record);

// The printer-wide job user record, printer data Data002.
bool ReadPrinterUserRecord(HANDLE printer, SUserRecord& record);
bool WritePrinterUserRecord(HANDLE printer, const SUserRecord& record);

} // namespace DataMgr
