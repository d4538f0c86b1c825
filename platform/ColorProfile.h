// Colour profiles of the emulated machine: open a profile file, ask whether it
// is valid, whether it has a tag, and read a tag's data. A profile named
// without a folder is looked up in the colour folder (GetColorDirectoryW).
// The file stays open, with the share mode asked for, until the profile is
// closed.
#pragma once

#include "platform/WinTypes.h"

using HPROFILE = HANDLE;
using TAGTYPE = DWORD;
using PBOOL = BOOL*;

#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2

#define PROFILE_READ 1
#define PROFILE_READWRITE 2

#define ERROR_INVALID_PROFILE 2011L
#define ERROR_TAG_NOT_FOUND 2012L

struct PROFILE {
    DWORD dwType;
    PVOID pProfileData;
    DWORD cbDataSize;
};
using PPROFILE = PROFILE*;

// Null with the last error set: ERROR_INVALID_PARAMETER for a missing profile
// or a kind other than a file name, ERROR_NOT_SUPPORTED for write access, the
// file error when it cannot be opened, ERROR_INVALID_PROFILE when the file is
// too short to hold a header and a tag table. A name without folder that is
// "." or ".." names no profile (ERROR_INVALID_PARAMETER).
HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD shareMode, DWORD creationMode);
BOOL CloseColorProfile(HPROFILE profile);

BOOL IsColorProfileValid(HPROFILE profile, PBOOL valid);
BOOL IsColorProfileTagPresent(HPROFILE profile, TAGTYPE tag, PBOOL present);

// Copies up to *size bytes of the tag's data from offset on; *size becomes the
// number copied. Without a buffer *size becomes the size of the tag's data.
// FALSE with ERROR_TAG_NOT_FOUND for a missing tag, ERROR_INVALID_PROFILE for a
// tag whose data does not lie in the file, ERROR_INVALID_PARAMETER for an
// offset beyond the data.
BOOL GetColorProfileElement(HPROFILE profile, TAGTYPE tag, DWORD offset, PDWORD size, PVOID buffer, PBOOL reference);
