// The text fields of the private DEVMODE that hold user and job information:
// kept scrambled while a record is stored or travels and in clear while the
// converter works on its image. Also the diagnostic dumps of a DEVMODE (the
// trace-log hex text and the raw dump files), which never carry the
// credential fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace ConvDev {

// One transformed field: a UTF-16 text of capacity units or an 8-bit text of
// capacity bytes at offset. A stamp text is transformed only when the stamp
// type at stampTypeOffset is a user text or a user image path.
struct SPrivateStringField {
    std::size_t offset;
    bool wide;
    int mode;
    std::size_t capacity;
    std::size_t stampTypeOffset; // 0: always transformed
};

// The fields in the order they are transformed.
const SPrivateStringField* PrivateStringFields(std::size_t& count);

// A byte range of the private DEVMODE that holds a credential.
struct SCredentialField {
    std::size_t offset;
    std::size_t size;
};
inline constexpr SCredentialField kCredentialFields[] = {
    {3196, 16}, // confidential-job password
    {3276, 32}, // restricted-function user
    {3308, 42}, // restricted-function password
};

// image holds a whole ZQDEVMODE (4080 bytes). 0 for no image, else 1.
int ScramblePrivateStrings(BYTE* image);
int UnscramblePrivateStrings(BYTE* image);

// Copies the login name of a 96-byte job-user record into the user id field.
void CopyJobUserName(BYTE* image, const BYTE* jobUserRecord);

inline constexpr int kDumpDirectionOut = 0;
inline constexpr int kDumpDirectionIn = 1;

// Appends the text dump of a record; credential bytes are written as "**".
void DumpDEVMODE(const BYTE* record, std::size_t size, int direction, std::string& text);
// Writes the dump of the record to the trace log when DEVMODE dumps are on.
void TraceDEVMODE(const BYTE* record, std::size_t size);

// The name of a DEVMODE dump file: "<counter>.<printer>_<dump name>" with
// every path separator (backslash or slash) of the printer name turned into a
// comma, so that a dump always lands in the folder it is written to; without
// a counter the counter and its full stop are left out.
std::u16string DevModeDumpFileName(std::optional<DWORD> counter, std::u16string_view printerName,
                                   std::u16string_view dumpName);
// Writes the raw record into folder (a Windows path) under that name, created
// anew and readable by its owner only, with the credential fields of a record
// of this driver's layout cleared. S_OK, E_INVALIDARG or E_FAIL.
HRESULT WriteDevModeDumpFile(std::u16string_view folder, std::optional<DWORD> counter, std::u16string_view printerName,
                             std::u16string_view dumpName, const BYTE* record, std::size_t size);
// The same for bytes that are no DEVMODE record (nothing is cleared).
HRESULT WriteDumpFile(std::u16string_view folder, std::optional<DWORD> counter, std::u16string_view printerName,
                      std::u16string_view dumpName, const BYTE* data, std::size_t size);
// Clears the credential fields of a record of this driver's layout (a whole
// ZQDEVMODE the check takes for at least damaged); other records stay.
void MaskCredentialFields(BYTE* record, std::size_t size);

} // namespace ConvDev
