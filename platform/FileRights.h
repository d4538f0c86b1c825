// Who may change what on the machine's file system. The platform's file calls
// ask here before they change anything (CreateFileW for writing, CopyFileW,
// MoveFileExW, DeleteFileW, RemoveDirectoryW, CreateDirectoryW,
// SetFileAttributesW, SetFileSecurityW and SetNamedSecurityInfoW, the
// shell's delete, the profile writers and the XML document's save), as the
// real platform's file system refuses a write to its caller whatever program
// asks. These places are written only by administrators (SYSTEM among them):
//
//   spool            <root>/.machine/spool and below: the jobs' files
//   machine records  <root>/.machine and below (registry database, security
//                    records, locks, pending operations, ...) and the list
//                    of administrators <root>/admins
//   driver folders   C:\Windows\System32\spool\drivers and below
//   other profiles   C:\Users\<user> and below, for any user but the caller
//                    (C:\Users\Public is everyone's)
//
// A folder that holds such a place is guarded against being moved or
// removed, which would take the place with it. The platform's own state is
// written by the platform itself, not through these calls, and is not asked
// about. A tool that checks at its own door gives a clearer message; this is
// the guard that holds whatever the door.
#pragma once

#include <filesystem>
#include <string>

#include "platform/WinTypes.h"

namespace zq {

enum class GuardedPlace {
    None,
    Spool,
    MachineRecords,
    AdministratorList,
    DriverFolder,
    OtherProfile,
};

// How a call reaches the path it is given: through a last symbolic link to
// what the link names (opening, copying onto, setting attributes), or to the
// entry itself (deleting, renaming, making a folder, which change the folder
// that holds the name).
enum class WriteReach { Target, Entry };

// The guarded place a write to the host path lands in for the calling
// thread's user (whose own profile is no other's), links followed as the
// reach says.
GuardedPlace GuardedPlaceOf(const std::filesystem::path& host, WriteReach reach);

// ERROR_ACCESS_DENIED when the calling thread's user may not write there,
// else ERROR_SUCCESS. An administrator may write everywhere.
DWORD CheckWriteRights(const std::filesystem::path& host, WriteReach reach);

// Why such a write is refused, in words that complete "it is ..." (for
// instance "in the spool's folder, whose files only the spooler and
// administrators write"); empty for GuardedPlace::None.
std::string GuardedPlaceText(GuardedPlace place);

} // namespace zq
