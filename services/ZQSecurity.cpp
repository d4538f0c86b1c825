/*
 * Adds an access entry to a folder by building a new list and storing it in place of the old one.
 * GrantEveryoneAccess reads the current descriptor, copies the old entries around the new one,
 * carries the inheritance flags over and writes the result. The folder is touched only by that
 * last call, so a failure in an earlier step leaves its permissions as they were. GetEveryoneSid
 * supplies a SID for it, though any valid one is accepted.
 */
#include "services/ZQSecurity.h"

#include <memory>
#include <vector>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace {

// An empty list: only the header.
constexpr DWORD kEmptyAclBytes = sizeof(ACL);
constexpr DWORD kAllowedAceFixedBytes = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
constexpr DWORD kAtTheEnd = 0xFFFFFFFF;

bool ReadDescriptor(LPCWSTR folder, std::vector<BYTE>& descriptor)
{
    DWORD needed = 0;
    // The first call has no buffer and is meant to fail with ERROR_INSUFFICIENT_BUFFER, which
    // yields the size; any other outcome gives nothing to read.
    if (GetFileSecurityW(folder, DACL_SECURITY_INFORMATION, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return false;
    descriptor.resize(needed);
    return GetFileSecurityW(folder, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed) != FALSE;
}

bool CopyAce(PACL from, DWORD index, PACL to)
{
    LPVOID ace = nullptr;
    if (!GetAce(from, index, &ace))
        return false;
    return AddAce(to, ACL_REVISION, kAtTheEnd, ace, static_cast<ACE_HEADER*>(ace)->AceSize) != FALSE;
}

bool IsInherited(PACL acl, DWORD index)
{
    LPVOID ace = nullptr;
    // An entry that cannot be read counts as explicit; CopyAce then fails on it and the whole
    // build is given up.
    return GetAce(acl, index, &ace) && (static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE);
}

// Explicit entries come before inherited ones in a canonical list; the new
// entry is explicit, so it goes in between.
bool BuildListWithEntry(PACL old, PSID sid, std::vector<BYTE>& storage)
{
    DWORD inUse = kEmptyAclBytes;
    DWORD count = 0;
    if (old) {
        ACL_SIZE_INFORMATION info{};
        if (!GetAclInformation(old, &info, sizeof info, AclSizeInformation))
            return false;
        inUse = info.AclBytesInUse;
        count = info.AceCount;
    }
    // Room for the old entries plus one. Starting from an empty list with the SID S-1-1-0, that is
    // 8 bytes of header, 12 of SID and 8 of fixed entry part, 28 in all.
    const DWORD size = inUse + GetLengthSid(sid) + kAllowedAceFixedBytes;
    storage.assign(size, 0);
    auto* acl = reinterpret_cast<PACL>(storage.data());
    if (!InitializeAcl(acl, size, ACL_REVISION))
        return false;
    DWORD index = 0;
    for (; index < count && !IsInherited(old, index); ++index)
        if (!CopyAce(old, index, acl))
            return false;
    if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                               CZQSecurity::kEveryoneFolderAccess, sid))
        return false;
    // Goes on from the index where the first loop stopped, so the entries are copied once each and
    // in their old order.
    for (; index < count; ++index)
        if (!CopyAce(old, index, acl))
            return false;
    return true;
}

bool CarryInheritanceControl(PSECURITY_DESCRIPTOR from, PSECURITY_DESCRIPTOR to)
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(from, &control, &revision))
        return false;
    if (control & SE_DACL_AUTO_INHERITED) {
        // The request bit goes along with the flag, because Windows keeps the auto-inherited state
        // on storing only when both are set.
        const SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ;
        return SetSecurityDescriptorControl(to, bits, bits) != FALSE;
    }
    if (control & SE_DACL_PROTECTED)
        return SetSecurityDescriptorControl(to, SE_DACL_PROTECTED, SE_DACL_PROTECTED) != FALSE;
    return true;
}

} // namespace

bool CZQSecurity::GetEveryoneSid(PSID* sid)
{
    if (!sid)
        return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID made = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &made))
        return false;
    *sid = made;
    return true;
}

bool CZQSecurity::GrantEveryoneAccess(LPCWSTR folder, PSID sid)
{
    if (!folder || !IsValidSid(sid))
        return false;
    std::vector<BYTE> oldDescriptor;
    if (!ReadDescriptor(folder, oldDescriptor))
        return false;
    SECURITY_DESCRIPTOR newDescriptor;
    if (!InitializeSecurityDescriptor(&newDescriptor, SECURITY_DESCRIPTOR_REVISION))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL oldList = nullptr;
    if (!GetSecurityDescriptorDacl(oldDescriptor.data(), &present, &oldList, &defaulted))
        return false;
    std::vector<BYTE> newList;
    // Without a list to copy, the new one holds just the added entry.
    if (!BuildListWithEntry(present ? oldList : nullptr, sid, newList))
        return false;
    // The descriptor keeps only a pointer to the list, so newList must live until SetFileSecurityW
    // has returned.
    if (!SetSecurityDescriptorDacl(&newDescriptor, TRUE, reinterpret_cast<PACL>(newList.data()), FALSE))
        return false;
    if (!CarryInheritanceControl(oldDescriptor.data(), &newDescriptor))
        return false;
    return SetFileSecurityW(folder, DACL_SECURITY_INFORMATION, &newDescriptor) != FALSE;
}
