/*
 * Reads the logged-on user's name into a wiped scratch buffer and copies it, or a fixed fallback,
 * into a 16-byte field.
 */
#include "api/uiexp/JobUserName.h"

#include <cstring>

#include "api/uiexp/PasswordDialogWipe.h"
#include "platform/Identity.h"

namespace UIExpFunc {

namespace {

constexpr DWORD kUserNameBuffer = 260;
constexpr char kFallbackUserName[] = "ORVIXUser";

} // namespace

void SetDefaultJobUserName(char (&field)[kJobUserNameField])
{
    char name[kUserNameBuffer] = {};
    const CSecretWipe wipeName(name, sizeof(name));
    DWORD size = kUserNameBuffer;
    if (!GetUserNameA(name, &size) || name[0] == '\0') {
        std::memcpy(field, kFallbackUserName, sizeof(kFallbackUserName));
        return;
    }
    // At most 15 bytes are kept, so the terminator lands at index 15 at the latest.
    const std::size_t length = strnlen(name, kJobUserNameField - 1);
    std::memcpy(field, name, length);
    field[length] = '\0';
}

} // namespace UIExpFunc
