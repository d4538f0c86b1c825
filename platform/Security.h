// Security of the emulated machine: access tokens, SIDs, access-control lists
// and security descriptors.
//
// Tokens are kernel objects (platform/Handles.h) that name a user. The
// process token names the process's user; a thread has a token only while it
// impersonates, and impersonating switches the thread's effective user
// (zq::SetThreadUser), so HKCU and the temporary folder follow it.
//
// SIDs and ACLs have the binary layout of the platform. User SIDs are derived
// from the user name (S-1-5-21-...), so every process of the machine agrees on
// them; SYSTEM is S-1-5-18. The discretionary ACL of a file or folder is kept
// per path in the machine state (<root>/.machine/security): set with
// SetFileSecurityW or SetNamedSecurityInfoW, or given in the security
// attributes that create the file or folder, and carried along when it is
// moved. A path that never had one stored answers the default list of the
// machine (inherited entries for SYSTEM, Administrators and Users) and is open
// to every user of the machine, whose files all belong to the one host account
// that runs it; a stored list is checked whenever an existing file is opened,
// replaced by a move or deleted.
// System access lists (mandatory labels) are accepted and not kept: the
// machine has no integrity levels. The Linux mode bits are never changed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/WinTypes.h"

using PSID = void*;

#pragma pack(push, 1)
struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];
};
struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
};
struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};
struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};
using ACCESS_DENIED_ACE = ACCESS_ALLOWED_ACE;
struct ACL_SIZE_INFORMATION {
    DWORD AceCount;
    DWORD AclBytesInUse;
    DWORD AclBytesFree;
};
struct ACL_REVISION_INFORMATION {
    DWORD AclRevision;
};
struct SECURITY_DESCRIPTOR_RELATIVE {
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    DWORD Owner;
    DWORD Group;
    DWORD Sacl;
    DWORD Dacl;
};
#pragma pack(pop)
static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6);
static_assert(sizeof(SID) == 12);
static_assert(sizeof(ACL) == 8);
static_assert(sizeof(ACE_HEADER) == 4);
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12);
static_assert(sizeof(ACL_SIZE_INFORMATION) == 12);
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);

using PACL = ACL*;
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
using PACCESS_ALLOWED_ACE = ACCESS_ALLOWED_ACE*;
using PACE_HEADER = ACE_HEADER*;
using SECURITY_DESCRIPTOR_CONTROL = WORD;
using PSECURITY_DESCRIPTOR_CONTROL = WORD*;
using SECURITY_INFORMATION = DWORD;

// The in-memory (absolute) form; its pointers lend the caller's SIDs and ACLs.
struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};
using PSECURITY_DESCRIPTOR = void*;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};
struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};
struct TOKEN_ELEVATION {
    DWORD TokenIsElevated;
};

enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };
enum SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous = 0,
    SecurityIdentification = 1,
    SecurityImpersonation = 2,
    SecurityDelegation = 3,
};
enum TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenType = 8,
    TokenImpersonationLevel = 9,
    TokenSessionId = 12,
    TokenElevation = 20,
};
enum ACL_INFORMATION_CLASS { AclRevisionInformation = 1, AclSizeInformation = 2 };
enum SE_OBJECT_TYPE { SE_UNKNOWN_OBJECT_TYPE = 0, SE_FILE_OBJECT = 1, SE_REGISTRY_KEY = 4 };

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68
#define ACL_REVISION 2
#define ACL_REVISION_DS 4
#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH 20

// clang-format off
#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_LOCAL_SID_AUTHORITY {{0, 0, 0, 0, 0, 2}}
#define SECURITY_CREATOR_SID_AUTHORITY {{0, 0, 0, 0, 0, 3}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}
// clang-format on
#define SECURITY_WORLD_RID 0x00000000
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220
#define DOMAIN_ALIAS_RID_USERS 0x00000221

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define SYSTEM_MANDATORY_LABEL_ACE_TYPE 0x11
#define SYSTEM_MANDATORY_LABEL_NO_WRITE_UP 0x1
#define SYSTEM_MANDATORY_LABEL_NO_READ_UP 0x2
#define SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP 0x4
#define SECURITY_MANDATORY_LABEL_AUTHORITY \
    {                                      \
        {                                  \
            0, 0, 0, 0, 0, 16              \
        }                                  \
    }
#define SECURITY_MANDATORY_LOW_RID 0x00001000
#define OBJECT_INHERIT_ACE 0x01
#define CONTAINER_INHERIT_ACE 0x02
#define NO_PROPAGATE_INHERIT_ACE 0x04
#define INHERIT_ONLY_ACE 0x08
#define INHERITED_ACE 0x10
#define VALID_INHERIT_FLAGS 0x1F

#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_DACL_AUTO_INHERIT_REQ 0x0100
#define SE_SACL_AUTO_INHERIT_REQ 0x0200
#define SE_DACL_AUTO_INHERITED 0x0400
#define SE_SACL_AUTO_INHERITED 0x0800
#define SE_DACL_PROTECTED 0x1000
#define SE_SACL_PROTECTED 0x2000
#define SE_SELF_RELATIVE 0x8000

#define OWNER_SECURITY_INFORMATION 0x00000001
#define GROUP_SECURITY_INFORMATION 0x00000002
#define DACL_SECURITY_INFORMATION 0x00000004
#define SACL_SECURITY_INFORMATION 0x00000008
#define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000
#define UNPROTECTED_DACL_SECURITY_INFORMATION 0x20000000

#ifndef FILE_ALL_ACCESS
#define FILE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF)
#endif
#ifndef FILE_GENERIC_READ_EXECUTE
#define FILE_GENERIC_READ_EXECUTE 0x001200A9
#endif
#define FILE_GENERIC_READ (STANDARD_RIGHTS_READ | SYNCHRONIZE | 0x0089)
#define FILE_GENERIC_WRITE (STANDARD_RIGHTS_WRITE | SYNCHRONIZE | 0x0116)
#define FILE_GENERIC_EXECUTE (STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE | 0x00A0)

#define SDDL_REVISION_1 1

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x01FF)

#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#define ERROR_BAD_TOKEN_TYPE 1349L
#define ERROR_NO_IMPERSONATION_TOKEN 1309L
#define ERROR_INVALID_SECURITY_DESCR 1338L
#define ERROR_UNKNOWN_REVISION 1305L
#define ERROR_NONE_MAPPED 1332L

namespace zq {

// Binary SIDs of the machine's principals.
std::vector<BYTE> UserSid(const std::u16string& user);
std::vector<BYTE> EveryoneSidBytes();
std::vector<BYTE> AdministratorsSidBytes();
std::vector<BYTE> UsersSidBytes();
std::vector<BYTE> SystemSidBytes();
// "S-1-..." text of a binary SID ("" when it is not valid).
std::u16string SidToString(const void* sid);

// A new token handle naming a user (for the terminal-services calls and tests).
HANDLE CreateUserToken(const std::u16string& user, DWORD sessionId, TOKEN_TYPE type,
                       SECURITY_IMPERSONATION_LEVEL level);
// The user a token handle names; false for a handle that is no token.
bool TokenUserName(HANDLE token, std::u16string& user);

// The file system's side of the stored access lists (host paths). The check
// answers ERROR_ACCESS_DENIED when the stored list of an existing file or
// folder does not grant the calling thread's user every right asked for
// (generic rights mapped as for files), else NO_ERROR.
DWORD CheckStoredAccess(const std::filesystem::path& target, ACCESS_MASK desired);
// Keeps the DACL of the descriptor a new file or folder was created with;
// NO_ERROR when there is none to keep.
DWORD KeepCreationSecurity(const std::filesystem::path& target, PSECURITY_DESCRIPTOR sd);
// True when the descriptor's DACL grants access to nobody but the calling
// user (or the descriptor's owner, or CREATOR OWNER): a folder created with
// it gets the host mode 0700.
bool GrantsOwnerOnly(PSECURITY_DESCRIPTOR sd);
// A moved file keeps its list, a replaced or deleted one loses it.
void MoveStoredSecurity(const std::filesystem::path& from, const std::filesystem::path& to);
void ForgetStoredSecurity(const std::filesystem::path& target);

} // namespace zq

extern "C" {

// --- tokens ---
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// ERROR_NO_TOKEN when the thread is not impersonating.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
BOOL DuplicateTokenEx(HANDLE existing, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE newToken);
BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE newToken);
// thread null = the calling thread (the only one this platform can change);
// token null ends impersonation. The token must be an impersonation token.
BOOL SetThreadToken(PHANDLE thread, HANDLE token);
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                         PDWORD returnLength);

// --- SIDs ---
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
PVOID FreeSid(PSID sid);
BOOL IsValidSid(PSID sid);
BOOL EqualSid(PSID a, PSID b);
DWORD GetLengthSid(PSID sid);
BOOL CopySid(DWORD length, PSID destination, PSID source);
// The text is LocalAlloc'd; free it with LocalFree.
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text);
// The SID is LocalAlloc'd; free it with LocalFree.
BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid);

// --- ACLs ---
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
BOOL IsValidAcl(PACL acl);
BOOL GetAclInformation(PACL acl, LPVOID info, DWORD length, ACL_INFORMATION_CLASS infoClass);
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);
// Inserts aces (length bytes of whole ACEs) before startIndex (MAXDWORD = at the end).
BOOL AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aces, DWORD length);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid);
BOOL AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid);

// --- security descriptors ---
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd);
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* dacl, LPBOOL defaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* sacl, LPBOOL defaulted);
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, LPBOOL defaulted);

// The descriptor written as text (SDDL, revision 1) as a self-relative
// descriptor, LocalAlloc'd (free it with LocalFree); size may be null. The
// text holds an owner "O:", a group "G:", a DACL "D:" and a SACL "S:", each at
// most once: SIDs as aliases (WD, SY, BA, BU, AU, IU, CO, CG, LS, NS and the
// integrity levels LW, ME, HI, SI) or "S-1-..."; list flags P, AI, AR or
// NO_ACCESS_CONTROL; entries (type;flags;rights;;;sid) of the types A and D
// (DACL) and ML (SACL), the flags CI, OI, NP, IO, ID, and rights as a number
// or as two-letter names (GA GR GW GX RC SD WD WO FA FR FW FX KA KR KW KX NR
// NW NX). Anything else fails with ERROR_INVALID_PARAMETER (an unknown SID
// alias with ERROR_NONE_MAPPED, another revision with ERROR_UNKNOWN_REVISION).
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision, PSECURITY_DESCRIPTOR* sd,
                                                          ULONG* size);

// Files and folders: only DACL_SECURITY_INFORMATION is kept. GetFileSecurityW
// answers a self-relative descriptor (two-call size protocol with
// ERROR_INSUFFICIENT_BUFFER); SetFileSecurityW takes either form. Setting a
// list is a write to the file: where platform/FileRights.h keeps a plain user
// out, both setters refuse with ERROR_ACCESS_DENIED.
BOOL GetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed);
BOOL SetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd);
// Win32 error results. The descriptor is LocalAlloc'd (free with LocalFree) and
// the DACL pointer points into it.
DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                            PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd);
DWORD SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group,
                            PACL dacl, PACL sacl);

} // extern "C"
