// Access-control helpers for the folders the driver shares between users.
#pragma once

#include "platform/Security.h"
#include "platform/WinTypes.h"

class CZQSecurity {
public:
    // Read, write, execute and delete for everyone, but no change of the
    // folder's permissions or owner.
    static constexpr DWORD kEveryoneFolderAccess = 0x12019F;

    CZQSecurity() = default;
    virtual ~CZQSecurity() = default;

    // Builds S-1-1-0 into a new SID the caller frees with FreeSid; false with
    // nothing stored on failure.
    bool GetEveryoneSid(PSID* sid);
    // Adds one access-allowed entry for the SID (kEveryoneFolderAccess,
    // inherited by files and folders) to the folder's DACL, ahead of the
    // inherited entries. An entry is added on every call. True when the new
    // list was stored.
    bool GrantEveryoneAccess(LPCWSTR folder, PSID sid);
};
