/*
 * Emulates the Windows security calls on tokens, SIDs, ACLs, security descriptors and file DACLs.
 * A token carries a user name, and impersonation puts that name on the calling thread. SIDs and
 * ACLs are flat byte blocks built and walked here; descriptors come in an absolute and a
 * self-relative form, read through the same helpers. Setting a file's DACL reduces it to a
 * StoredDacl and writes it to a file named by the hash of the target's path. Reading it back fills
 * a new descriptor, and CheckStoredAccess weighs the stored list against the SIDs of the thread's
 * user.
 */
#include "platform/Security.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/FileRights.h"
#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace zq {
namespace {

// What a token handle refers to. It has no setters, so handles and threads may share one object
// without a lock, and a token keeps the user it was made with even when the thread or process user
// changes later. Duplicating makes a new object.
class AccessToken : public KernelObject {
public:
    AccessToken(std::u16string user, DWORD session, TOKEN_TYPE type, SECURITY_IMPERSONATION_LEVEL level)
        : user_(std::move(user)), session_(session), type_(type), level_(level)
    {
    }
    const std::u16string& User() const { return user_; }
    DWORD Session() const { return session_; }
    TOKEN_TYPE Type() const { return type_; }
    SECURITY_IMPERSONATION_LEVEL Level() const { return level_; }

private:
    std::u16string user_;
    DWORD session_;
    TOKEN_TYPE type_;
    // Meaningful for impersonation tokens: GetTokenInformation refuses to report it for a primary
    // one. The checks compare levels with <, so they rely on the enum's rising order from
    // anonymous to delegation.
    SECURITY_IMPERSONATION_LEVEL level_;
};

// Interactive users all sit in the console session of the emulated machine.
constexpr DWORD kInteractiveSession = 1;
// A SID stores its identifier authority as six bytes, most significant first, so the number 5 sits
// in the last byte.
constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
constexpr BYTE kWorldAuthority[6] = {0, 0, 0, 0, 0, 1};
constexpr BYTE kCreatorAuthority[6] = {0, 0, 0, 0, 0, 3};
constexpr DWORD kCreatorOwnerRid = 0;
constexpr DWORD kDomainRid = 21;
constexpr DWORD kFirstUserRid = 1000;

// Lays out a binary SID: revision, sub-authority count, six authority bytes, then four bytes for
// each sub-authority in the machine's byte order. With 32 and 544 under authority 5 it gives 8 + 4
// * 2 = 16 bytes, printed as S-1-5-32-544. Other SID code here reads these same offsets.
std::vector<BYTE> MakeSid(const BYTE (&authority)[6], std::initializer_list<DWORD> subs)
{
    std::vector<BYTE> sid(8 + 4 * subs.size());
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(subs.size());
    std::memcpy(&sid[2], authority, 6);
    std::size_t offset = 8;
    for (DWORD sub : subs) {
        std::memcpy(&sid[offset], &sub, 4);
        offset += 4;
    }
    return sid;
}

// Hashes byte by byte, xor before multiply, with the product wrapping modulo 2^64. The loop takes
// unsigned char so that UTF-8 bytes from 0x80 up are not sign-extended into the high bits of the
// hash.
std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Both names stand for the one system account and get the same SID, in whatever case they are
// written.
bool IsSystemAccount(const std::u16string& user)
{
    return WideEqualsNoCase(user, u"SYSTEM") || WideEqualsNoCase(user, u"root");
}

} // namespace

// Derives the SID from the name alone, so no account table is needed and each process arrives at
// the same bytes. Stored DACLs hold these bytes and CallerSids() compares against them: a change
// to the derivation would cut users off from the entries already stored for them.
std::vector<BYTE> UserSid(const std::u16string& user)
{
    if (IsSystemAccount(user))
        return SystemSidBytes();
    // Lower-cased first, so that "Bob" and "bob" are one user with one SID.
    const std::uint64_t h = Fnv1a(WideToUtf8(WideLower(user)));
    // A second hash, over the decimal text of the first, supplies the bits for the last two
    // sub-authorities.
    const std::uint64_t h2 = Fnv1a(std::to_string(h));
    // The shape is S-1-5-21-a-b-c-rid: a and b are the two halves of h, c the top 24 bits of h2.
    // The last number lies between 1000 and 100999; an h2 ending in 00042 gives 1042. Five
    // sub-authorities make a SID of 28 bytes.
    return MakeSid(kNtAuthority, {kDomainRid, static_cast<DWORD>(h >> 32), static_cast<DWORD>(h),
                                  static_cast<DWORD>(h2 >> 40), kFirstUserRid + static_cast<DWORD>(h2 % 100000)});
}

std::vector<BYTE> EveryoneSidBytes() { return MakeSid(kWorldAuthority, {SECURITY_WORLD_RID}); }
std::vector<BYTE> AdministratorsSidBytes()
{
    return MakeSid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}
std::vector<BYTE> UsersSidBytes()
{
    return MakeSid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
}
std::vector<BYTE> SystemSidBytes() { return MakeSid(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID}); }

// Writes the textual form, or an empty string when the SID is null or its header is not valid.
// ConvertStringSidToSidW does the reverse.
std::u16string SidToString(const void* sidPtr)
{
    if (!IsValidSid(const_cast<void*>(sidPtr)))
        return u"";
    const BYTE* sid = static_cast<const BYTE*>(sidPtr);
    std::uint64_t authority = 0;
    // The authority is big-endian, unlike the sub-authorities below: bytes 0,0,0,0,0,5 add up to
    // 5.
    for (int i = 0; i < 6; ++i)
        authority = (authority << 8) | sid[2 + i];
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
    for (int i = 0; i < sid[1]; ++i) {
        DWORD sub = 0;
        // Copied rather than read through a DWORD pointer, because a SID inside an ACE or a
        // caller's buffer need not be aligned.
        std::memcpy(&sub, sid + 8 + 4 * i, 4);
        text += "-" + std::to_string(sub);
    }
    return Utf8ToWide(text);
}

// Each call registers a new token object under a new handle, which the receiver has to close.
HANDLE CreateUserToken(const std::u16string& user, DWORD sessionId, TOKEN_TYPE type, SECURITY_IMPERSONATION_LEVEL level)
{
    return RegisterHandle(std::make_shared<AccessToken>(user, sessionId, type, level));
}

// Leaves `user` untouched when the handle is not that of a token.
bool TokenUserName(HANDLE token, std::u16string& user)
{
    auto object = LookupHandleAs<AccessToken>(token);
    if (!object)
        return false;
    user = object->User();
    return true;
}

} // namespace zq

// ---------------------------------------------------------------------------
// Tokens

namespace {

// A thread handle counts as the caller's own in either form, the value GetCurrentThread() returns
// or the pseudo-handle constant.
bool IsCurrentThread(HANDLE thread) { return thread == GetCurrentThread() || thread == zq::kCurrentThreadPseudoHandle; }

std::shared_ptr<zq::AccessToken> TokenOf(HANDLE token) { return zq::LookupHandleAs<zq::AccessToken>(token); }

// Answers TRUE so that a caller can store the handle and return in one expression; the callers
// have checked `out` for null before.
BOOL StoreHandle(PHANDLE out, HANDLE handle)
{
    *out = handle;
    return TRUE;
}

} // namespace

extern "C" {

// Serves the calling process alone; a handle to another process is refused with
// ERROR_ACCESS_DENIED. The access mask is ignored, so the token can be used for each call here
// whatever rights were asked for.
BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token)
{
    if (!token)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (process != GetCurrentProcess())
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    return StoreHandle(token, zq::CreateUserToken(zq::ProcessUserName(), zq::kInteractiveSession, TokenPrimary,
                                                  SecurityImpersonation));
}

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token)
{
    if (!token)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (!IsCurrentThread(thread))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // The thread has a user of its own only while it impersonates. Without one the answer is
    // ERROR_NO_TOKEN, the usual sign for a caller to fall back on OpenProcessToken.
    const auto user = zq::ThreadUserOverride();
    if (!user)
        return FailWith(ERROR_NO_TOKEN, FALSE);
    return StoreHandle(token,
                       zq::CreateUserToken(*user, zq::kInteractiveSession, TokenImpersonation, SecurityImpersonation));
}

// Makes an independent token for the same user and session with the type and level asked for. The
// access mask and the security attributes have no effect.
BOOL DuplicateTokenEx(HANDLE existing, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL level,
                      TOKEN_TYPE type, PHANDLE newToken)
{
    if (!newToken)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    auto source = TokenOf(existing);
    if (!source)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // Checked before the level rule, which assumes that `type` is one of these two values.
    if (type != TokenPrimary && type != TokenImpersonation)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // An identification-level token cannot be turned into one that acts for its user.
    if (source->Type() == TokenImpersonation && source->Level() < SecurityImpersonation &&
        (type == TokenPrimary || level > source->Level()))
        return FailWith(ERROR_BAD_IMPERSONATION_LEVEL, FALSE);
    return StoreHandle(newToken, zq::CreateUserToken(source->User(), source->Session(), type, level));
}

BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, PHANDLE newToken)
{
    return DuplicateTokenEx(existing, 0, nullptr, level, TokenImpersonation, newToken);
}

// A null `thread` means the calling thread, and no other thread can be given a user. A null token
// ends the impersonation, as RevertToSelf() does.
BOOL SetThreadToken(PHANDLE thread, HANDLE token)
{
    if (thread && !IsCurrentThread(*thread))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!token) {
        zq::SetThreadUser(std::nullopt);
        return TRUE;
    }
    auto object = TokenOf(token);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // A primary token must pass through DuplicateToken() first; ImpersonateLoggedOnUser() takes
    // one directly.
    if (object->Type() != TokenImpersonation)
        return FailWith(ERROR_BAD_TOKEN_TYPE, FALSE);
    // Identification level lets a server learn who the user is but not act as that user, so such a
    // token cannot be put on a thread.
    if (object->Level() < SecurityImpersonation)
        return FailWith(ERROR_BAD_IMPERSONATION_LEVEL, FALSE);
    zq::SetThreadUser(object->User());
    return TRUE;
}

// Works on the calling thread and keeps just the user's name: the token handle may be closed
// afterwards without ending the impersonation.
BOOL ImpersonateLoggedOnUser(HANDLE token)
{
    auto object = TokenOf(token);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    zq::SetThreadUser(object->User());
    return TRUE;
}

BOOL RevertToSelf()
{
    zq::SetThreadUser(std::nullopt);
    return TRUE;
}

// Builds the answer in a local buffer first, so that the size is known before the caller's buffer
// is touched. A call with a null `info` fails with ERROR_INSUFFICIENT_BUFFER but has set
// *returnLength, which is how a caller learns what to allocate.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                         PDWORD returnLength)
{
    auto object = TokenOf(token);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!returnLength)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<BYTE> data;
    auto putDword = [&data](DWORD v) {
        data.resize(4);
        std::memcpy(data.data(), &v, 4);
    };
    switch (infoClass) {
    case TokenUser: {
        // The SID follows directly behind the TOKEN_USER structure, in one block. An ordinary
        // user's SID adds 28 bytes to the structure's size.
        const std::vector<BYTE> sid = zq::UserSid(object->User());
        data.resize(sizeof(TOKEN_USER) + sid.size());
        std::memcpy(data.data() + sizeof(TOKEN_USER), sid.data(), sid.size());
        break;
    }
    case TokenType: putDword(static_cast<DWORD>(object->Type())); break;
    case TokenImpersonationLevel:
        if (object->Type() != TokenImpersonation)
            return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        putDword(static_cast<DWORD>(object->Level()));
        break;
    case TokenSessionId: putDword(object->Session()); break;
    // Elevation follows from the user being an administrator and is worked out at the time of the
    // query; the token itself does not store it.
    case TokenElevation: putDword(zq::IsAdministrator(object->User()) ? 1u : 0u); break;
    default: return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    *returnLength = static_cast<DWORD>(data.size());
    if (!info || length < data.size())
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::memcpy(info, data.data(), data.size());
    // The SID pointer can be set only now: it must point into the caller's buffer, not into the
    // local copy that ends with this call. Moving the buffer afterwards leaves the pointer behind
    // at the old place.
    if (infoClass == TokenUser) {
        auto* user = static_cast<TOKEN_USER*>(info);
        user->User.Sid = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
        user->User.Attributes = 0;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// SIDs

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid)
{
    // The call has eight sub-authority parameters, so a larger count would read past `subs` below.
    // Zero is refused as well.
    if (!authority || !sid || count == 0 || count > 8)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    // Allocated with new[], so it must go back through FreeSid(). The SID from
    // ConvertStringSidToSidW comes from LocalAlloc and needs LocalFree() instead; the two must not
    // be mixed.
    auto* bytes = new (std::nothrow) BYTE[8 + 4 * count];
    if (!bytes)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    bytes[0] = SID_REVISION;
    bytes[1] = count;
    std::memcpy(bytes + 2, authority->Value, 6);
    // Copies the first `count` values; the remaining arguments are ignored, whatever they hold.
    std::memcpy(bytes + 8, subs, 4 * count);
    *sid = bytes;
    return TRUE;
}

// Accepts null, which delete[] ignores, and returns null as the Windows call does on success.
PVOID FreeSid(PSID sid)
{
    delete[] static_cast<BYTE*>(sid);
    return nullptr;
}

// Looks at the revision and the count only. It cannot tell how much memory lies behind the
// pointer, so the caller must make sure that the full 8 + 4 * count bytes are there.
BOOL IsValidSid(PSID sid)
{
    if (!sid)
        return FALSE;
    const BYTE* b = static_cast<const BYTE*>(sid);
    return b[0] == SID_REVISION && b[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Answers 0 for a null or invalid SID. GetSecurityDescriptorLength relies on this to count a
// missing owner or group as nothing.
DWORD GetLengthSid(PSID sid)
{
    if (!IsValidSid(sid))
        return 0;
    return 8 + 4 * static_cast<const BYTE*>(sid)[1];
}

BOOL EqualSid(PSID a, PSID b)
{
    if (!IsValidSid(a) || !IsValidSid(b))
        return FailWith(ERROR_INVALID_SID, FALSE);
    const DWORD length = GetLengthSid(a);
    // FALSE has two meanings here. Clearing the last error lets a caller tell two different SIDs
    // (NO_ERROR) from an invalid one (ERROR_INVALID_SID).
    SetLastError(NO_ERROR);
    return length == GetLengthSid(b) && std::memcmp(a, b, length) == 0;
}

BOOL CopySid(DWORD length, PSID destination, PSID source)
{
    if (!IsValidSid(source) || !destination)
        return FailWith(ERROR_INVALID_SID, FALSE);
    const DWORD needed = GetLengthSid(source);
    if (length < needed)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::memcpy(destination, source, needed);
    return TRUE;
}

BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text)
{
    if (!text || !IsValidSid(sid))
        return FailWith(ERROR_INVALID_SID, FALSE);
    const std::u16string value = zq::SidToString(sid);
    // LPTR zeroes the memory, and the one extra character allocated therefore ends the string
    // without being written. The caller frees the text with LocalFree().
    auto* out = static_cast<LPWSTR>(LocalAlloc(LPTR, (value.size() + 1) * sizeof(WCHAR)));
    if (!out)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    std::copy(value.begin(), value.end(), out);
    *text = out;
    return TRUE;
}

// Parses "S-1-authority-sub-...", with decimal numbers only. "S-1-5-32-544" splits into five
// parts, of which two are sub-authorities, and becomes 16 bytes.
BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid)
{
    if (!text || !sid)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::stringstream in(zq::WideToUtf8(text));
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(in, part, '-'))
        parts.push_back(part);
    // The parts in front of the sub-authorities are S, the revision and the authority, hence the
    // 3. At least one sub-authority is required.
    if (parts.size() < 4 || (parts[0] != "S" && parts[0] != "s") || parts[1] != "1" ||
        parts.size() - 3 > SID_MAX_SUB_AUTHORITIES)
        return FailWith(ERROR_INVALID_SID, FALSE);
    std::vector<std::uint64_t> numbers;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        // The digit check comes first because std::stoull would take a sign or leading blanks, and
        // throws on text without digits. At most 15 digits keep the value far inside 64 bits, so
        // it cannot throw for overflow either.
        if (parts[i].empty() || parts[i].find_first_not_of("0123456789") != std::string::npos || parts[i].size() > 15)
            return FailWith(ERROR_INVALID_SID, FALSE);
        numbers.push_back(std::stoull(parts[i]));
    }
    // The authority has six bytes in the SID. 2^48 is itself a number of 15 digits, so the length
    // check above does not keep it out.
    if (numbers[0] >= (1ull << 48))
        return FailWith(ERROR_INVALID_SID, FALSE);
    const std::size_t count = numbers.size() - 1;
    auto* out = static_cast<BYTE*>(LocalAlloc(LPTR, 8 + 4 * count));
    if (!out)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    out[0] = SID_REVISION;
    out[1] = static_cast<BYTE>(count);
    // Stores the authority most significant byte first: i = 0 takes bits 40 to 47, i = 5 the
    // lowest eight.
    for (int i = 0; i < 6; ++i)
        out[2 + i] = static_cast<BYTE>(numbers[0] >> (8 * (5 - i)));
    for (std::size_t i = 0; i < count; ++i) {
        // A sub-authority has 32 bits: 4294967295 is accepted, 4294967296 refused. The block is
        // already allocated at this point and must be freed before leaving.
        if (numbers[i + 1] > 0xFFFFFFFFull) {
            LocalFree(out);
            return FailWith(ERROR_INVALID_SID, FALSE);
        }
        const DWORD sub = static_cast<DWORD>(numbers[i + 1]);
        std::memcpy(out + 8 + 4 * i, &sub, 4);
    }
    *sid = out;
    return TRUE;
}

} // extern "C"

// ---------------------------------------------------------------------------
// ACLs

namespace {

// The largest multiple of four that fits the 16-bit AclSize field.
constexpr DWORD kMaxAclSize = 0xFFFC;
// AddAce appends for any index at or past the ACE count; this value is past every possible one.
constexpr DWORD kAppendAtEnd = 0xFFFFFFFF;

BYTE* AclBytes(PACL acl) { return reinterpret_cast<BYTE*>(acl); }

// Offset of the end of the ACEs in use; 0 when the list is malformed.
DWORD AclBytesInUse(PACL acl)
{
    // An empty list therefore yields the header's size and not 0, which keeps 0 free as the mark
    // of a malformed list.
    DWORD offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        // The header must lie inside the list before its AceSize can be read, and the whole ACE
        // must lie inside it before the walk steps over it.
        if (offset + sizeof(ACE_HEADER) > acl->AclSize)
            return 0;
        ACE_HEADER header;
        std::memcpy(&header, AclBytes(acl) + offset, sizeof header);
        if (header.AceSize < sizeof(ACE_HEADER) || offset + header.AceSize > acl->AclSize)
            return 0;
        offset += header.AceSize;
    }
    return offset;
}

bool IsKnownAclRevision(DWORD revision) { return revision == ACL_REVISION || revision == ACL_REVISION_DS; }

// Builds one ACE in a scratch buffer and hands it to AddAce, which checks the room. Allow and deny
// entries share the layout header, mask, SID, so the type byte is all that differs. A bad list is
// reported ahead of a bad SID.
BOOL AddAllowedOrDenied(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid)
{
    if (!acl || !IsValidAcl(acl) || !IsValidSid(sid))
        return FailWith(!acl || !IsValidAcl(acl) ? ERROR_INVALID_ACL : ERROR_INVALID_SID, FALSE);
    if (!IsKnownAclRevision(revision) || (flags & ~VALID_INHERIT_FLAGS))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD sidLength = GetLengthSid(sid);
    // For the Everyone SID this is 4 + 4 + 12 = 20 bytes. The largest SID has 15 sub-authorities,
    // so the size stays well within the 16-bit AceSize.
    const DWORD aceSize = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLength;
    std::vector<BYTE> ace(aceSize);
    ACE_HEADER header{type, static_cast<BYTE>(flags), static_cast<WORD>(aceSize)};
    std::memcpy(ace.data(), &header, sizeof header);
    std::memcpy(ace.data() + sizeof header, &mask, sizeof mask);
    std::memcpy(ace.data() + sizeof header + sizeof mask, sid, sidLength);
    return AddAce(acl, revision, kAppendAtEnd, ace.data(), aceSize);
}

} // namespace

extern "C" {

// Writes just the header; the rest of the caller's memory stays as it was, since AceCount 0 says
// that none of it is in use.
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision)
{
    if (!acl || length < sizeof(ACL) || length > kMaxAclSize || !IsKnownAclRevision(revision))
        return FailWith(!acl || length < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER, FALSE);
    std::memset(acl, 0, sizeof(ACL));
    acl->AclRevision = static_cast<BYTE>(revision);
    // Rounded down to a multiple of four: a buffer of 30 bytes makes a list of 28.
    acl->AclSize = static_cast<WORD>(length & ~3u);
    return TRUE;
}

// Checks the header and that each ACE lies within AclSize. The SIDs inside the ACEs are not looked
// at; code that uses one checks it there.
BOOL IsValidAcl(PACL acl)
{
    if (!acl || !IsKnownAclRevision(acl->AclRevision) || acl->AclSize < sizeof(ACL))
        return FALSE;
    return AclBytesInUse(acl) != 0;
}

BOOL GetAclInformation(PACL acl, LPVOID info, DWORD length, ACL_INFORMATION_CLASS infoClass)
{
    if (!IsValidAcl(acl))
        return FailWith(ERROR_INVALID_ACL, FALSE);
    // A class that is known but comes with a null or too small buffer falls through to
    // ERROR_INVALID_PARAMETER at the end.
    if (infoClass == AclSizeInformation && info && length >= sizeof(ACL_SIZE_INFORMATION)) {
        const DWORD used = AclBytesInUse(acl);
        ACL_SIZE_INFORMATION size{acl->AceCount, used, acl->AclSize - used};
        std::memcpy(info, &size, sizeof size);
        return TRUE;
    }
    if (infoClass == AclRevisionInformation && info && length >= sizeof(ACL_REVISION_INFORMATION)) {
        ACL_REVISION_INFORMATION revision{acl->AclRevision};
        std::memcpy(info, &revision, sizeof revision);
        return TRUE;
    }
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
}

// ACEs vary in size, so the entry is found by walking from the first one. The pointer handed out
// leads into the list itself: it is not to be freed, and an AddAce in front of the entry makes it
// point at something else.
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace)
{
    if (!IsValidAcl(acl) || !ace)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (index >= acl->AceCount)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    DWORD offset = sizeof(ACL);
    for (DWORD i = 0; i < index; ++i) {
        ACE_HEADER header;
        std::memcpy(&header, AclBytes(acl) + offset, sizeof header);
        offset += header.AceSize;
    }
    *ace = AclBytes(acl) + offset;
    return TRUE;
}

// Inserts one or more ACEs, packed end to end in `aces`, in front of entry `startIndex`.
// Everything is checked before the first byte moves, so a refused call leaves the list as it was.
BOOL AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aces, DWORD length)
{
    if (!IsValidAcl(acl))
        return FailWith(ERROR_INVALID_ACL, FALSE);
    if (!aces || !IsKnownAclRevision(revision))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Count the ACEs given and check they fill the length exactly.
    DWORD count = 0;
    for (DWORD offset = 0; offset < length; ++count) {
        ACE_HEADER header;
        if (offset + sizeof header > length)
            return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        std::memcpy(&header, static_cast<BYTE*>(aces) + offset, sizeof header);
        // An AceSize below the header's size is refused: with a size of 0 this loop would never
        // advance.
        if (header.AceSize < sizeof header || offset + header.AceSize > length)
            return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        offset += header.AceSize;
    }
    const DWORD used = AclBytesInUse(acl);
    // A list of 48 bytes with 28 in use takes exactly one ACE of 20 bytes. The list is not grown;
    // the caller chose its size in InitializeAcl.
    if (used + length > acl->AclSize)
        return FailWith(ERROR_ALLOTTED_SPACE_EXCEEDED, FALSE);
    DWORD insertAt = used;
    if (startIndex < acl->AceCount) {
        LPVOID at = nullptr;
        GetAce(acl, startIndex, &at);
        insertAt = static_cast<DWORD>(static_cast<BYTE*>(at) - AclBytes(acl));
    }
    // Opens a gap of `length` bytes by shifting the later entries. The ranges can overlap, which
    // memmove allows and memcpy does not. When appending, nothing is shifted.
    std::memmove(AclBytes(acl) + insertAt + length, AclBytes(acl) + insertAt, used - insertAt);
    std::memcpy(AclBytes(acl) + insertAt, aces, length);
    acl->AceCount = static_cast<WORD>(acl->AceCount + count);
    // The revision is raised when the new entries need a higher one, but never lowered, as older
    // entries may depend on it.
    if (revision > acl->AclRevision)
        acl->AclRevision = static_cast<BYTE>(revision);
    return TRUE;
}

// The form without flags: the entry applies to the object itself and is not inherited.
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid)
{
    return AddAllowedOrDenied(acl, revision, ACCESS_ALLOWED_ACE_TYPE, 0, mask, sid);
}

BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid)
{
    return AddAllowedOrDenied(acl, revision, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid);
}

// The entry is appended like an allow. Grants() reads a list in order, so a caller who wants the
// denial to win must add it before the allows.
BOOL AddAccessDeniedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid)
{
    return AddAllowedOrDenied(acl, revision, ACCESS_DENIED_ACE_TYPE, flags, mask, sid);
}

} // extern "C"

// ---------------------------------------------------------------------------
// Security descriptors

namespace {

// The control word sits at byte 2 in both forms of a descriptor, so it can be read before the form
// is known.
bool IsSelfRelative(PSECURITY_DESCRIPTOR sd)
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    std::memcpy(&control, static_cast<BYTE*>(sd) + 2, sizeof control);
    return (control & SE_SELF_RELATIVE) != 0;
}

// Returns a reference into the descriptor, through which SetSecurityDescriptorControl changes the
// bits in place.
SECURITY_DESCRIPTOR_CONTROL& ControlOf(PSECURITY_DESCRIPTOR sd)
{
    return *reinterpret_cast<SECURITY_DESCRIPTOR_CONTROL*>(static_cast<BYTE*>(sd) + 2);
}

// A part of either form: its offset in the self-relative form, its pointer
// in the absolute one; null when absent.
template <typename Part>
Part* PartOf(PSECURITY_DESCRIPTOR sd, DWORD SECURITY_DESCRIPTOR_RELATIVE::*offset, Part* SECURITY_DESCRIPTOR::*pointer)
{
    if (IsSelfRelative(sd)) {
        SECURITY_DESCRIPTOR_RELATIVE relative;
        std::memcpy(&relative, sd, sizeof relative);
        const DWORD at = relative.*offset;
        // Offset 0 is where the header itself lies, so it can stand for an absent part.
        return at ? reinterpret_cast<Part*>(static_cast<BYTE*>(sd) + at) : nullptr;
    }
    return static_cast<SECURITY_DESCRIPTOR*>(sd)->*pointer;
}

// The DACL of either form; null when not present.
PACL DaclOf(PSECURITY_DESCRIPTOR sd)
{
    // The control bit decides, whatever the pointer or offset holds. Null comes back both without
    // a DACL and for a null DACL; a caller that must tell them apart looks at SE_DACL_PRESENT.
    if (!(ControlOf(sd) & SE_DACL_PRESENT))
        return nullptr;
    return PartOf(sd, &SECURITY_DESCRIPTOR_RELATIVE::Dacl, &SECURITY_DESCRIPTOR::Dacl);
}

PACL SaclOf(PSECURITY_DESCRIPTOR sd)
{
    if (!(ControlOf(sd) & SE_SACL_PRESENT))
        return nullptr;
    return PartOf(sd, &SECURITY_DESCRIPTOR_RELATIVE::Sacl, &SECURITY_DESCRIPTOR::Sacl);
}

// Owner and group have no present bit: a null pointer or a zero offset alone means that they are
// absent.
PSID OwnerOf(PSECURITY_DESCRIPTOR sd)
{
    return PartOf(sd, &SECURITY_DESCRIPTOR_RELATIVE::Owner, &SECURITY_DESCRIPTOR::Owner);
}

PSID GroupOf(PSECURITY_DESCRIPTOR sd)
{
    return PartOf(sd, &SECURITY_DESCRIPTOR_RELATIVE::Group, &SECURITY_DESCRIPTOR::Group);
}

// What the machine keeps of a file's security: the DACL and its control bits.
struct StoredDacl {
    SECURITY_DESCRIPTOR_CONTROL control = 0; // SE_DACL_* bits
    // Three cases must stay apart: not present, present with empty bytes (a null DACL, which
    // grants everything), and present with a bare ACL header (no entries, which grants nothing).
    bool present = false;
    std::vector<BYTE> acl; // empty with present: a null DACL

    // Lets SaveDacl recognise a list that is already stored.
    bool operator==(const StoredDacl&) const = default;
};

// The control bits that a stored list may pass on to a descriptor; bits about owner, group or SACL
// in a stored file are dropped.
constexpr SECURITY_DESCRIPTOR_CONTROL kKeptDaclBits = SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED |
                                                      SE_DACL_DEFAULTED;

// Builds the descriptor handed to callers: the header, then the ACL directly behind it. Owner,
// group and SACL offsets stay zero because none of them is kept. Without `withDacl` the result is
// the bare header.
std::vector<BYTE> ToSelfRelative(const StoredDacl& stored, bool withDacl)
{
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = SE_SELF_RELATIVE;
    // A null DACL keeps SE_DACL_PRESENT in the control word but gets offset 0, which DaclOf() and
    // the callers read as a null DACL.
    const bool withAcl = withDacl && stored.present && !stored.acl.empty();
    if (withDacl)
        header.Control |= stored.control & kKeptDaclBits;
    if (withAcl)
        header.Dacl = sizeof header;
    std::vector<BYTE> out(sizeof header + (withAcl ? stored.acl.size() : 0));
    std::memcpy(out.data(), &header, sizeof header);
    if (withAcl)
        std::memcpy(out.data() + sizeof header, stored.acl.data(), stored.acl.size());
    return out;
}

// Appends one allow entry marked as inherited and passed on to files and folders. It does not
// touch the ACL header in front, so the caller has to set the size and count once the entries are
// in.
void AddInheritedAce(std::vector<BYTE>& acl, DWORD mask, const std::vector<BYTE>& sid)
{
    const DWORD size = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + static_cast<DWORD>(sid.size());
    const std::size_t at = acl.size();
    // Resizing may move the buffer, so the writes below take their addresses after it.
    acl.resize(at + size);
    ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERITED_ACE,
                      static_cast<WORD>(size)};
    std::memcpy(&acl[at], &header, sizeof header);
    std::memcpy(&acl[at + sizeof header], &mask, sizeof mask);
    std::memcpy(&acl[at + sizeof header + sizeof mask], sid.data(), sid.size());
}

// What a file without a stored list reports: full access for SYSTEM and Administrators, read and
// execute for Users. It is for display; CheckStoredAccess does not apply it.
StoredDacl DefaultDacl()
{
    std::vector<BYTE> acl(sizeof(ACL));
    AddInheritedAce(acl, FILE_ALL_ACCESS, zq::SystemSidBytes());
    AddInheritedAce(acl, FILE_ALL_ACCESS, zq::AdministratorsSidBytes());
    AddInheritedAce(acl, FILE_GENERIC_READ_EXECUTE, zq::UsersSidBytes());
    // Written last, when the size is known: 8 bytes of header and entries of 20, 24 and 24 bytes
    // make 76. The count of 3 must match the calls above.
    ACL header{ACL_REVISION, 0, static_cast<WORD>(acl.size()), 3, 0};
    std::memcpy(acl.data(), &header, sizeof header);
    return StoredDacl{SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED, true, std::move(acl)};
}

// Names the store file by the SHA-256 of the target's path: 64 hex digits, whatever the path's
// length or characters. The same target must give the same key on each call, or its list is not
// found again.
fs::path StoreFileFor(const fs::path& target)
{
    // Resolves links and ".." so that different spellings of one path share a list. The weak form
    // also takes a path whose last parts do not exist, as after a removal.
    const std::string key = fs::weakly_canonical(target).string();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // OpenSSL's one-shot SHA256() fetches the digest through its provider
    // machinery, whose first use loads the library's configuration and
    // providers: some 2 MB of a printing process, for a file name. The
    // digest routine itself needs none of that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, key.data(), key.size());
    SHA256_Final(digest, &context);
#pragma GCC diagnostic pop
    static const char* hex = "0123456789abcdef";
    std::string name;
    for (unsigned char b : digest) {
        // High half first, so the byte 0xA7 becomes "a7".
        name += hex[b >> 4];
        name += hex[b & 15];
    }
    return zq::MachineStatePath("security") / (name + ".sd");
}

// The mapped path of an existing file or folder; ERROR_FILE_NOT_FOUND otherwise.
DWORD ResolveExisting(LPCWSTR path, fs::path& target)
{
    if (!path || !*path)
        return ERROR_INVALID_PARAMETER;
    target = zq::MapWindowsPath(std::u16string_view(path));
    // With an error code, a path that cannot be examined counts as not found instead of throwing.
    std::error_code ec;
    if (!fs::exists(target, ec))
        return ERROR_FILE_NOT_FOUND;
    return NO_ERROR;
}

// The list stored for a path; nothing when none (or only a damaged one) is.
std::optional<StoredDacl> StoredDaclOf(const fs::path& target)
{
    std::ifstream in(StoreFileFor(target), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds two bytes of control bits, one byte for `present` and then the ACL. Three
    // bytes alone are complete: no DACL, or a null one.
    if (bytes.size() < 3)
        return std::nullopt;
    StoredDacl stored;
    std::memcpy(&stored.control, bytes.data(), 2);
    stored.present = bytes[2] != 0;
    stored.acl.assign(bytes.begin() + 3, bytes.end());
    if (!stored.acl.empty() && !IsValidAcl(reinterpret_cast<PACL>(stored.acl.data())))
        return std::nullopt;
    return stored;
}

// For callers that report security and need some answer. The access check uses StoredDaclOf()
// itself, since there a missing list means that nothing was restricted.
StoredDacl LoadDacl(const fs::path& target) { return StoredDaclOf(target).value_or(DefaultDacl()); }

// Replaces the stored list by writing a temporary file and renaming it over the old one, so that a
// reader finds either the old list or the new one and not half of each.
DWORD SaveDacl(const fs::path& target, const StoredDacl& stored)
{
    // Setting the DACL a file already has changes nothing: the store is not
    // rewritten (each rewrite replaces a file on disk).
    if (StoredDaclOf(target) == stored)
        return NO_ERROR;
    const fs::path file = StoreFileFor(target);
    std::error_code ec;
    // A failure here is not examined: without the folder the temporary file cannot be opened, and
    // that is reported below.
    zq::CreateMachineFolders(file.parent_path(), ec);
    // Process and thread number keep two writers of the same list from sharing a temporary file.
    // It lies in the store's own folder because a rename cannot cross file systems.
    const fs::path temp = file.string() + ".tmp." + std::to_string(GetCurrentProcessId()) + "." +
                          std::to_string(GetCurrentThreadId());
    {
        // The inner block ends the stream's life, so the file is flushed and closed before it is
        // renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return ERROR_ACCESS_DENIED;
        // Narrowed to the owner before any content is written.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
        out.write(reinterpret_cast<const char*>(&stored.control), 2);
        out.put(stored.present ? 1 : 0);
        out.write(reinterpret_cast<const char*>(stored.acl.data()), static_cast<std::streamsize>(stored.acl.size()));
        if (!out)
            return ERROR_WRITE_FAULT;
    }
    fs::rename(temp, file, ec);
    return ec ? ERROR_WRITE_FAULT : NO_ERROR;
}

// Builds what is kept from a DACL and the control bits that come with it.
DWORD MakeStored(BOOL present, PACL dacl, SECURITY_DESCRIPTOR_CONTROL control, StoredDacl& stored)
{
    // Expects a fresh `stored`: with a null `dacl` the bytes are left alone, and being empty is
    // what marks a null DACL.
    stored.present = present != FALSE;
    stored.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(control & (SE_DACL_PROTECTED | SE_DACL_DEFAULTED));
    // A request for automatic inheritance is kept as the inherited bit; the request bit itself is
    // not stored.
    if (control & (SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ))
        stored.control |= SE_DACL_AUTO_INHERITED;
    if (stored.present)
        stored.control |= SE_DACL_PRESENT;
    if (stored.present && dacl) {
        if (!IsValidAcl(dacl))
            return ERROR_INVALID_ACL;
        const DWORD used = AclBytesInUse(dacl);
        // Takes the bytes in use and cuts AclSize to match. A list of 256 bytes with one ACE of 20
        // is kept as 28 bytes, so two lists that differ only in spare room compare equal in
        // SaveDacl.
        stored.acl.assign(AclBytes(dacl), AclBytes(dacl) + used);
        reinterpret_cast<PACL>(stored.acl.data())->AclSize = static_cast<WORD>(used);
    }
    return NO_ERROR;
}

template <typename Fn>
DWORD GuardedWin32(Fn&& fn)
{
    // Turns exceptions into Win32 codes. The callers are C functions whose own callers do not
    // expect an exception, and path or file work inside `fn` may throw.
    try {
        return fn();
    } catch (const zq::SystemRootError&) {
        return ERROR_PATH_NOT_FOUND;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

// For the calls that report through the last error. On success the last error stays as it was.
BOOL AsBool(DWORD error)
{
    if (error != NO_ERROR)
        return FailWith(error, FALSE);
    return TRUE;
}

} // namespace

extern "C" {

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision)
{
    // Makes an absolute descriptor with nothing in it: no SE_DACL_PRESENT and null pointers. It
    // has to come before the Set calls, which read the control word to learn the form.
    if (!sd || revision != SECURITY_DESCRIPTOR_REVISION)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *static_cast<SECURITY_DESCRIPTOR*>(sd) = SECURITY_DESCRIPTOR{
        SECURITY_DESCRIPTOR_REVISION, 0, 0, nullptr, nullptr, nullptr, nullptr};
    return TRUE;
}

// A descriptor without ACLs is valid. Owner and group are not examined here; code that uses them
// checks the SID itself.
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd)
{
    if (!sd || static_cast<BYTE*>(sd)[0] != SECURITY_DESCRIPTOR_REVISION)
        return FALSE;
    PACL dacl = DaclOf(sd);
    PACL sacl = SaclOf(sd);
    return (!dacl || IsValidAcl(dacl)) && (!sacl || IsValidAcl(sacl));
}

// The size the descriptor takes in self-relative form, also when it is absolute now. ACLs count
// with their full AclSize, spare room included.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd)
{
    if (!sd)
        return 0;
    PACL dacl = DaclOf(sd);
    PACL sacl = SaclOf(sd);
    return static_cast<DWORD>(sizeof(SECURITY_DESCRIPTOR_RELATIVE)) + (dacl ? dacl->AclSize : 0) +
           (sacl ? sacl->AclSize : 0) + GetLengthSid(OwnerOf(sd)) + GetLengthSid(GroupOf(sd));
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision)
{
    if (!sd || !control || !revision)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *control = ControlOf(sd);
    *revision = static_cast<BYTE*>(sd)[0];
    return TRUE;
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits)
{
    constexpr SECURITY_DESCRIPTOR_CONTROL kSettable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ |
                                                      SE_DACL_AUTO_INHERITED | SE_SACL_AUTO_INHERITED |
                                                      SE_DACL_PROTECTED | SE_SACL_PROTECTED;
    // `mask` names the bits to change and `bits` their new values; a bit set outside the mask is
    // refused. With mask SE_DACL_PROTECTED and bits 0 the protection is cleared. The present bits
    // are not settable here because they belong to the pointers.
    if (!sd || (mask & ~kSettable) || (bits & ~mask))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    ControlOf(sd) = static_cast<SECURITY_DESCRIPTOR_CONTROL>((ControlOf(sd) & ~mask) | bits);
    return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* dacl, LPBOOL defaulted)
{
    if (!sd || !present || !dacl || !defaulted)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // *present TRUE with a null *dacl reports a null DACL; *present FALSE reports none. The list
    // still belongs to the descriptor and is not freed separately.
    const SECURITY_DESCRIPTOR_CONTROL control = ControlOf(sd);
    *present = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
    *dacl = DaclOf(sd);
    *defaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted)
{
    if (!sd)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // A self-relative descriptor has offsets where the absolute one has pointers, so a caller's
    // list cannot be attached to it.
    if (IsSelfRelative(sd))
        return FailWith(ERROR_INVALID_SECURITY_DESCR, FALSE);
    auto* absolute = static_cast<SECURITY_DESCRIPTOR*>(sd);
    absolute->Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(absolute->Control &
                                                                 ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    // Stores the pointer without copying, so the list must live as long as the descriptor is used.
    // With `present` FALSE a list passed in is dropped, and `defaulted` has no effect.
    absolute->Dacl = present ? dacl : nullptr;
    if (present)
        absolute->Control |= SE_DACL_PRESENT;
    if (present && defaulted)
        absolute->Control |= SE_DACL_DEFAULTED;
    return TRUE;
}

BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* sacl, LPBOOL defaulted)
{
    if (!sd || !present || !sacl || !defaulted)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *present = (ControlOf(sd) & SE_SACL_PRESENT) ? TRUE : FALSE;
    *sacl = SaclOf(sd);
    *defaulted = FALSE;
    return TRUE;
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, LPBOOL defaulted)
{
    // A descriptor without an owner is no failure: the call succeeds with a null *owner.
    if (!sd || !owner || !defaulted)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *owner = OwnerOf(sd);
    *defaulted = (ControlOf(sd) & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

// Answers with a self-relative descriptor that holds the DACL at most. A file that never had a
// list gets the default one, so a caller sees a plausible DACL for each existing path.
BOOL GetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD length, LPDWORD needed)
{
    if (!needed)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return AsBool(GuardedWin32([&]() -> DWORD {
        fs::path target;
        if (DWORD error = ResolveExisting(path, target))
            return error;
        const std::vector<BYTE> bytes = ToSelfRelative(LoadDacl(target), (info & DACL_SECURITY_INFORMATION) != 0);
        *needed = static_cast<DWORD>(bytes.size());
        // The size is set before this check, so a first call with a null or short buffer tells the
        // caller how much to bring. For the default list that is 20 + 76 = 96 bytes.
        if (!sd || length < bytes.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(sd, bytes.data(), bytes.size());
        return NO_ERROR;
    }));
}

BOOL SetFileSecurityW(LPCWSTR path, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd)
{
    // The descriptor is checked before the path is resolved, so a bad one is reported even for a
    // file that does not exist.
    if (!sd || !IsValidSecurityDescriptor(sd))
        return FailWith(ERROR_INVALID_SECURITY_DESCR, FALSE);
    if (!(info & DACL_SECURITY_INFORMATION))
        return TRUE; // only the DACL is kept
    return AsBool(GuardedWin32([&]() -> DWORD {
        fs::path target;
        if (DWORD error = ResolveExisting(path, target))
            return error;
        // A list that grants nobody anything locks the owners of a guarded
        // place out of it: setting one is a write to the place.
        if (DWORD error = zq::CheckWriteRights(target, zq::WriteReach::Target))
            return error;
        // A descriptor without SE_DACL_PRESENT is stored too, as a list that is not present;
        // Grants() then lets everything through.
        StoredDacl stored;
        const SECURITY_DESCRIPTOR_CONTROL control = ControlOf(sd);
        if (DWORD error = MakeStored((control & SE_DACL_PRESENT) != 0, DaclOf(sd), control, stored))
            return error;
        return SaveDacl(target, stored);
    }));
}

DWORD GetNamedSecurityInfoW(LPCWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                            PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd)
{
    // This call and its Set counterpart return the error code itself and do not go through
    // FailWith.
    if (type != SE_FILE_OBJECT)
        return ERROR_NOT_SUPPORTED;
    // The DACL lives inside the descriptor, so the caller must take the descriptor to free it.
    if (!sd)
        return ERROR_INVALID_PARAMETER;
    return GuardedWin32([&]() -> DWORD {
        fs::path target;
        if (DWORD error = ResolveExisting(name, target))
            return error;
        const std::vector<BYTE> bytes = ToSelfRelative(LoadDacl(target), (info & DACL_SECURITY_INFORMATION) != 0);
        // The caller frees *sd with LocalFree(). The pointer given out in *dacl leads into the
        // same block and ends with it.
        auto* copy = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.size()));
        if (!copy)
            return ERROR_NOT_ENOUGH_MEMORY;
        std::memcpy(copy, bytes.data(), bytes.size());
        *sd = copy;
        // Owner, group and SACL are not kept, so they are answered as null instead of being left
        // unset.
        if (owner)
            *owner = nullptr;
        if (group)
            *group = nullptr;
        if (sacl)
            *sacl = nullptr;
        // Null when the caller did not ask for the DACL, because ToSelfRelative then leaves
        // SE_DACL_PRESENT out.
        if (dacl)
            *dacl = DaclOf(copy);
        return NO_ERROR;
    });
}

DWORD SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID, PSID, PACL dacl, PACL)
{
    if (type != SE_FILE_OBJECT)
        return ERROR_NOT_SUPPORTED;
    if (!(info & DACL_SECURITY_INFORMATION))
        return NO_ERROR;
    return GuardedWin32([&]() -> DWORD {
        fs::path target;
        if (DWORD error = ResolveExisting(name, target))
            return error;
        if (DWORD error = zq::CheckWriteRights(target, zq::WriteReach::Target))
            return error;
        // The list counts as automatically inherited unless the caller asks for protection, which
        // replaces that bit. The entries are stored as given; none are added from the parent
        // folder.
        SECURITY_DESCRIPTOR_CONTROL control = SE_DACL_AUTO_INHERITED;
        if (info & PROTECTED_DACL_SECURITY_INFORMATION)
            control = SE_DACL_PROTECTED;
        StoredDacl stored;
        // The DACL is always marked present here, so a null `dacl` is stored as a null DACL and
        // grants everything.
        if (DWORD error = MakeStored(TRUE, dacl, control, stored))
            return error;
        return SaveDacl(target, stored);
    });
}

} // extern "C"

// ---------------------------------------------------------------------------
// Stored lists on the file system's side

namespace {

// Most machines never store a list: one look at the state folder spares the
// lookup of every opened path.
bool AnyStoredSecurity(fs::path& folder)
{
    fs::path root;
    std::string error;
    // Without a system root there can be no stored lists. The form that reports failure by its
    // result is used since this runs for opened paths outside GuardedWin32.
    if (!zq::TrySystemRoot(root, error))
        return false;
    // Must be the folder StoreFileFor() writes into; if the two differed, stored lists would be
    // passed over.
    folder = root / ".machine" / "security";
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

// What the ACEs of the generic rights mean for a file.
ACCESS_MASK MapFileGenericRights(ACCESS_MASK mask)
{
    struct Row {
        ACCESS_MASK generic;
        ACCESS_MASK specific;
    };
    // Grants() compares rights bit by bit, and a generic bit shares none with the specific rights
    // it stands for. GENERIC_READ (0x80000000) becomes FILE_GENERIC_READ (0x00120089), so an entry
    // and a request meet on the same bits.
    static constexpr Row kRows[] = {{GENERIC_READ, FILE_GENERIC_READ},
                                    {GENERIC_WRITE, FILE_GENERIC_WRITE},
                                    {GENERIC_EXECUTE, FILE_GENERIC_EXECUTE},
                                    {GENERIC_ALL, FILE_ALL_ACCESS}};
    for (const Row& row : kRows) {
        if (mask & row.generic)
            mask = (mask & ~row.generic) | row.specific;
    }
    return mask;
}

// The SIDs the calling thread's user acts as: the user's own, the groups every
// user of the machine belongs to, and Administrators for its administrators.
constexpr DWORD kInteractiveRid = 4;
constexpr DWORD kAuthenticatedUsersRid = 11;

std::vector<BYTE> NtAuthoritySid(DWORD rid)
{
    // A ready SID of 12 bytes under authority 5 with one sub-authority, whose value is filled in
    // at offset 8.
    std::vector<BYTE> sid{SID_REVISION, 1, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0};
    std::memcpy(&sid[8], &rid, sizeof rid);
    return sid;
}

// Worked out anew for each check, so a change of the thread's user takes effect at the next one.
// Creator Owner is not among the SIDs, so an entry for it matches nobody in Grants().
std::vector<std::vector<BYTE>> CallerSids()
{
    const std::u16string user = zq::CurrentUserName();
    std::vector<std::vector<BYTE>> sids = {zq::UserSid(user), zq::EveryoneSidBytes(), zq::UsersSidBytes(),
                                           NtAuthoritySid(kInteractiveRid), NtAuthoritySid(kAuthenticatedUsersRid)};
    if (zq::IsAdministrator(user))
        sids.push_back(zq::AdministratorsSidBytes());
    return sids;
}

bool MatchesAny(const BYTE* sid, std::size_t room, const std::vector<std::vector<BYTE>>& sids)
{
    const DWORD length = GetLengthSid(const_cast<BYTE*>(sid));
    // `room` is what the ACE has left for its SID. A SID that claims more sub-authorities than fit
    // would make the comparison read into the next entry.
    if (length == 0 || length > room)
        return false;
    for (const auto& candidate : sids)
        if (candidate.size() == length && std::memcmp(candidate.data(), sid, length) == 0)
            return true;
    return false;
}

// The discretionary check: entries in order, a deny of any right still asked
// for refuses, allows add up until every right asked for is granted.
bool Grants(const StoredDacl& stored, ACCESS_MASK desired)
{
    // An absent or null DACL restricts nothing. `desired` can be 0 when SYNCHRONIZE was the only
    // right asked for.
    if (!stored.present || stored.acl.empty() || desired == 0)
        return true;
    const auto sids = CallerSids();
    auto* acl = reinterpret_cast<PACL>(const_cast<BYTE*>(stored.acl.data()));
    ACCESS_MASK granted = 0;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID entry = nullptr;
        if (!GetAce(acl, i, &entry))
            return false;
        ACCESS_ALLOWED_ACE ace;
        std::memcpy(&ace, entry, sizeof ace);
        const BYTE* sid = static_cast<const BYTE*>(entry) + offsetof(ACCESS_ALLOWED_ACE, SidStart);
        const std::size_t room = ace.Header.AceSize - offsetof(ACCESS_ALLOWED_ACE, SidStart);
        // An inherit-only entry is meant for what is created below a folder and says nothing about
        // the folder itself.
        if ((ace.Header.AceFlags & INHERIT_ONLY_ACE) || !MatchesAny(sid, room, sids))
            continue;
        const ACCESS_MASK mask = MapFileGenericRights(ace.Mask);
        // Rights already granted are left out, so order matters. For a read and write request, an
        // allow for read followed by a deny for write refuses, while an allow for both in front of
        // that deny has already answered true.
        if (ace.Header.AceType == ACCESS_DENIED_ACE_TYPE && (mask & desired & ~granted))
            return false;
        if (ace.Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            granted |= mask;
        if ((desired & ~granted) == 0)
            return true;
    }
    // Some right was never granted. A list without entries ends here as well and refuses every
    // request.
    return false;
}

} // namespace

namespace zq {

// The check made for a path's stored list; a path without one passes. It returns a code and leaves
// it to the caller to report it.
DWORD CheckStoredAccess(const fs::path& target, ACCESS_MASK desired)
{
    fs::path folder;
    if (!AnyStoredSecurity(folder))
        return NO_ERROR;
    const std::optional<StoredDacl> stored = StoredDaclOf(target);
    if (!stored)
        return NO_ERROR;
    // SYNCHRONIZE comes with every open and is no right a list withholds.
    return Grants(*stored, MapFileGenericRights(desired) & ~SYNCHRONIZE) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

// Keeps the DACL a caller gave when creating a file. A null descriptor or one without a DACL
// stores nothing, so the file goes on reporting the default list. A null DACL that is marked
// present is stored.
DWORD KeepCreationSecurity(const fs::path& target, PSECURITY_DESCRIPTOR sd)
{
    if (!sd)
        return NO_ERROR;
    if (!IsValidSecurityDescriptor(sd))
        return ERROR_INVALID_SECURITY_DESCR;
    const SECURITY_DESCRIPTOR_CONTROL control = ControlOf(sd);
    if (!(control & SE_DACL_PRESENT))
        return NO_ERROR;
    StoredDacl stored;
    if (DWORD error = MakeStored(TRUE, DaclOf(sd), control, stored))
        return error;
    return GuardedWin32([&] { return SaveDacl(target, stored); });
}

// True when each allow entry names the current user, Creator Owner or the descriptor's own owner.
// Entry flags are not considered, so an inherit-only grant to someone else also makes it false.
bool GrantsOwnerOnly(PSECURITY_DESCRIPTOR sd)
{
    if (!sd || !IsValidSecurityDescriptor(sd))
        return false;
    PACL dacl = DaclOf(sd);
    // A null DACL grants everyone and an empty one nobody; neither is a grant to the owner.
    if (!dacl || dacl->AceCount == 0)
        return false;
    const std::vector<BYTE> user = UserSid(CurrentUserName());
    // S-1-3-0, which Windows replaces by the creator's SID when an entry is inherited.
    std::vector<BYTE> creatorOwner = MakeSid(kCreatorAuthority, {kCreatorOwnerRid});
    PSID owner = OwnerOf(sd);
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        LPVOID entry = nullptr;
        if (!GetAce(dacl, index, &entry))
            return false;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue; // a denial grants nobody anything
        PSID sid = &ace->SidStart;
        const bool mine = EqualSid(sid, const_cast<BYTE*>(user.data())) || EqualSid(sid, creatorOwner.data()) ||
                          (owner && EqualSid(sid, owner));
        if (!mine)
            return false;
    }
    return true;
}

// Lets a stored list follow its file to a new path. The store is keyed by path, so a rename of the
// file alone would leave the list behind under the old name.
void MoveStoredSecurity(const fs::path& from, const fs::path& to)
{
    fs::path folder;
    if (!AnyStoredSecurity(folder))
        return;
    std::error_code ec;
    const fs::path source = StoreFileFor(from);
    // When the moved file has no list, one left at the destination belonged to the file that was
    // there before and is removed, or the moved file would take it over. Failures are not
    // reported.
    if (fs::exists(source, ec))
        fs::rename(source, StoreFileFor(to), ec);
    else
        fs::remove(StoreFileFor(to), ec);
}

// For a removed file: otherwise a new file created later at the same path would start with the old
// one's list. A target without a list is no error.
void ForgetStoredSecurity(const fs::path& target)
{
    fs::path folder;
    if (!AnyStoredSecurity(folder))
        return;
    std::error_code ec;
    fs::remove(StoreFileFor(target), ec);
}

} // namespace zq
