// The text form of security descriptors (SDDL) as far as the driver writes it:
// owner, group, a DACL of allow and deny entries and a SACL of mandatory
// labels, turned into a self-relative descriptor.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

// Turns SDDL text into one self-relative security descriptor and hands it out in LocalAlloc
// memory. The entry point converts the text to UTF-8, and Parse walks its components, passing each
// to ParseSid or ParseList, which store finished SID and ACL bytes in a ParsedDescriptor.
// SelfRelative then lays those parts out behind a header of offsets. A rejected text is thrown as
// a TextError from whatever depth finds it, and the entry point turns that into the last error.
struct SidAlias {
    std::string_view alias;
    // Goes into the last byte of the SID's six-byte, big-endian identifier authority, so only
    // authorities up to 255 fit in this table.
    BYTE authority;
    std::vector<DWORD> subs;
};

const SidAlias kSidAliases[] = {
    {"WD", 1, {SECURITY_WORLD_RID}},
    {"CO", 3, {0}},
    {"CG", 3, {1}},
    {"IU", 5, {4}},
    {"AU", 5, {11}},
    {"SY", 5, {SECURITY_LOCAL_SYSTEM_RID}},
    {"LS", 5, {19}},
    {"NS", 5, {20}},
    {"BA", 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}},
    {"BU", 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}},
    {"LW", 16, {SECURITY_MANDATORY_LOW_RID}},
    {"ME", 16, {0x2000}},
    {"HI", 16, {0x3000}},
    {"SI", 16, {0x4000}},
};

struct Token {
    std::string_view name;
    DWORD value;
};

constexpr DWORD kKeyAllAccess = 0xF003F;
constexpr DWORD kKeyRead = 0x20019;
constexpr DWORD kKeyWrite = 0x20006;

// Each name has two letters, which ParseRights relies on when it steps through a run of them. "WD"
// is also a SID alias; the field it stands in decides which table is searched.
constexpr Token kRights[] = {
    {"GA", GENERIC_ALL},
    {"GR", GENERIC_READ},
    {"GW", GENERIC_WRITE},
    {"GX", GENERIC_EXECUTE},
    {"RC", READ_CONTROL},
    {"SD", DELETE},
    {"WD", WRITE_DAC},
    {"WO", WRITE_OWNER},
    {"FA", FILE_ALL_ACCESS},
    {"FR", FILE_GENERIC_READ},
    {"FW", FILE_GENERIC_WRITE},
    {"FX", FILE_GENERIC_EXECUTE},
    {"KA", kKeyAllAccess},
    {"KR", kKeyRead},
    {"KW", kKeyWrite},
    {"KX", kKeyRead},
    {"NR", SYSTEM_MANDATORY_LABEL_NO_READ_UP},
    {"NW", SYSTEM_MANDATORY_LABEL_NO_WRITE_UP},
    {"NX", SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP},
};

// clang-format off
constexpr Token kAceFlags[] = {
    {"OI", OBJECT_INHERIT_ACE},
    {"CI", CONTAINER_INHERIT_ACE},
    {"NP", NO_PROPAGATE_INHERIT_ACE},
    {"IO", INHERIT_ONLY_ACE},
    {"ID", INHERITED_ACE},
};
// clang-format on

enum class ListKind { Dacl, Sacl };

struct AceType {
    std::string_view name;
    BYTE type;
    ListKind list;
};

// The name and the list must both match, so an "ML" entry in a "D:" list or an "A" entry in an
// "S:" list is rejected.
constexpr AceType kAceTypes[] = {
    {"A", ACCESS_ALLOWED_ACE_TYPE, ListKind::Dacl},
    {"D", ACCESS_DENIED_ACE_TYPE, ListKind::Dacl},
    {"ML", SYSTEM_MANDATORY_LABEL_ACE_TYPE, ListKind::Sacl},
};

// The control bits of the list flags P, AI and AR, per list.
struct ListFlagBits {
    std::string_view name;
    SECURITY_DESCRIPTOR_CONTROL dacl;
    SECURITY_DESCRIPTOR_CONTROL sacl;
};

constexpr ListFlagBits kListFlags[] = {
    {"P", SE_DACL_PROTECTED, SE_SACL_PROTECTED},
    {"AI", SE_DACL_AUTO_INHERITED, SE_SACL_AUTO_INHERITED},
    {"AR", SE_DACL_AUTO_INHERIT_REQ, SE_SACL_AUTO_INHERIT_REQ},
};

constexpr std::string_view kNoAccessControl = "NO_ACCESS_CONTROL";
// The largest multiple of four that fits the 16-bit size field of an ACL. The ACL header counts
// towards it.
constexpr std::size_t kMaxAclBytes = 0xFFFC;

// Thrown to the entry point with the error it reports.
struct TextError {
    DWORD code;
};

// Being noreturn, it can end a function that must return a value, as in AceTypeOf.
[[noreturn]] void Bad(DWORD code = ERROR_INVALID_PARAMETER) { throw TextError{code}; }

// Tries the alias table first, then the "S-..." form. The result is never empty, and ParseSid
// depends on that to notice a repeated component.
std::vector<BYTE> SidFromText(std::string_view text)
{
    for (const SidAlias& row : kSidAliases) {
        if (row.alias != text)
            continue;
        // Eight fixed bytes (revision, count, six of authority), then four per subauthority: "BA"
        // has two, so it takes 16 bytes. Bytes 2 to 6 stay zero from the vector's initialisation.
        std::vector<BYTE> sid(8 + 4 * row.subs.size());
        sid[0] = SID_REVISION;
        sid[1] = static_cast<BYTE>(row.subs.size());
        sid[7] = row.authority;
        std::memcpy(sid.data() + 8, row.subs.data(), 4 * row.subs.size());
        return sid;
    }
    // Two characters that are no known alias, such as "XX", report an unmapped name; any other
    // text without the "S-" prefix, including an empty one, is an invalid parameter.
    if (text.size() < 2 || (text[0] != 'S' && text[0] != 's') || text[1] != '-')
        Bad(text.size() == 2 ? ERROR_NONE_MAPPED : ERROR_INVALID_PARAMETER);
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(zq::Utf8ToWide(text).c_str(), &sid))
        Bad(ERROR_INVALID_SID);
    const auto* bytes = static_cast<const BYTE*>(sid);
    // The converted SID is a LocalAlloc block, so its bytes are copied before it is freed.
    std::vector<BYTE> copy(bytes, bytes + GetLengthSid(sid));
    LocalFree(sid);
    return copy;
}

// A row's value when the text at `at` starts with its name.
template <std::size_t N>
std::optional<Token> MatchToken(std::string_view text, std::size_t at, const Token (&rows)[N])
{
    // compare() clamps at the end of the text, so a single leftover letter matches no two-letter
    // name and the caller rejects it. `at` must not exceed the text's size, or compare() throws.
    for (const Token& row : rows)
        if (text.compare(at, row.name.size(), row.name) == 0)
            return row;
    return std::nullopt;
}

// An empty field gives 0, and "OICI" gives 1 | 2 = 3.
DWORD ParseFlags(std::string_view text)
{
    DWORD flags = 0;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const auto row = MatchToken(text, at, kAceFlags);
        if (!row)
            Bad();
        flags |= row->value;
    }
    return flags;
}

DWORD ParseRights(std::string_view text)
{
    if (text.empty())
        Bad();
    // Requiring a leading digit keeps out the signs and blanks that strtoull would accept.
    if (text[0] >= '0' && text[0] <= '9') {
        const std::string number(text);
        char* end = nullptr;
        // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10. On
        // overflow strtoull returns its maximum, which the range check below also rejects.
        const unsigned long long value = std::strtoull(number.c_str(), &end, 0);
        if (*end != '\0' || value > 0xFFFFFFFFull)
            Bad();
        return static_cast<DWORD>(value);
    }
    DWORD rights = 0;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const auto row = MatchToken(text, at, kRights);
        if (!row)
            Bad();
        rights |= row->value;
    }
    return rights;
}

// Keeps empty fields, so positions stay fixed: "A;;GA;;;WD" gives six fields, of which the second,
// fourth and fifth are empty. The fields are views into the caller's text.
std::vector<std::string_view> SplitFields(std::string_view ace)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = ace.find(';', start);
        fields.push_back(ace.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

const AceType& AceTypeOf(std::string_view name, ListKind list)
{
    for (const AceType& row : kAceTypes)
        if (row.name == name && row.list == list)
            return row;
    Bad();
}

// One entry "type;flags;rights;object;inherited object;sid" appended to the list.
void AppendAce(std::string_view ace, ListKind list, std::vector<BYTE>& acl, WORD& count)
{
    const std::vector<std::string_view> fields = SplitFields(ace);
    // Object entries (with GUIDs) and resource attributes are not part of the subset.
    if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty())
        Bad();
    const AceType& type = AceTypeOf(fields[0], list);
    const DWORD flags = ParseFlags(fields[1]);
    const DWORD mask = ParseRights(fields[2]);
    const std::vector<BYTE> sid = SidFromText(fields[5]);
    // For "BA" this is 4 + 4 + 16 = 24 bytes. SIDs are multiples of four long, so the next entry
    // stays aligned.
    const std::size_t size = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sid.size();
    // Checked before the list grows; this limit also keeps the 16-bit size and count fields from
    // overflowing.
    if (acl.size() + size > kMaxAclBytes)
        Bad();
    const ACE_HEADER header{type.type, static_cast<BYTE>(flags), static_cast<WORD>(size)};
    const std::size_t at = acl.size();
    acl.resize(at + size);
    std::memcpy(&acl[at], &header, sizeof header);
    std::memcpy(&acl[at + sizeof header], &mask, sizeof mask);
    std::memcpy(&acl[at + sizeof header + sizeof mask], sid.data(), sid.size());
    ++count;
}

struct ParsedList {
    bool present = false;
    bool null = false; // NO_ACCESS_CONTROL: present without a list
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    // Empty when the list is absent or null. A list without entries still holds its ACL header,
    // and the difference matters: an empty DACL grants nobody access, a null one grants it to
    // everyone.
    std::vector<BYTE> acl;
};

struct ParsedDescriptor {
    std::vector<BYTE> owner;
    std::vector<BYTE> group;
    ParsedList dacl;
    ParsedList sacl;
};

// A colon must follow the letter, so the "S" of "SY" or of "S-1-5" is not taken for a component.
bool StartsComponent(std::string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at + 1] == ':' &&
           (text[at] == 'O' || text[at] == 'G' || text[at] == 'D' || text[at] == 'S');
}

// The list flags and entries of "D:" or "S:" from `at` up to the next component.
std::size_t ParseList(std::string_view text, std::size_t at, ListKind kind, ParsedList& list)
{
    // A second "D:" or "S:" is an error; the lists are not merged.
    if (list.present)
        Bad();
    list.present = true;
    // In "D:PAI(A;;GA;;;SY)" this takes "P" at 2 and "AI" at 3, then stops at the parenthesis at
    // 5.
    while (at < text.size() && text[at] != '(' && !StartsComponent(text, at)) {
        if (text.compare(at, kNoAccessControl.size(), kNoAccessControl) == 0) {
            list.null = true;
            at += kNoAccessControl.size();
            continue;
        }
        bool matched = false;
        for (const ListFlagBits& flag : kListFlags) {
            if (text.compare(at, flag.name.size(), flag.name) == 0) {
                list.control |= kind == ListKind::Dacl ? flag.dacl : flag.sacl;
                at += flag.name.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            Bad();
    }
    // Leaves room for the ACL header, which is filled in once the total size and count are known.
    std::vector<BYTE> entries(sizeof(ACL));
    WORD count = 0;
    while (at < text.size() && text[at] == '(') {
        const std::size_t close = text.find(')', at);
        if (close == std::string_view::npos)
            Bad();
        AppendAce(text.substr(at + 1, close - at - 1), kind, entries, count);
        at = close + 1;
    }
    if (list.null && count > 0)
        Bad();
    if (!list.null) {
        const ACL header{ACL_REVISION, 0, static_cast<WORD>(entries.size()), count, 0};
        std::memcpy(entries.data(), &header, sizeof header);
        list.acl = std::move(entries);
    }
    // Anything after the last entry that does not start a component is rejected by Parse.
    return at;
}

std::size_t ParseSid(std::string_view text, std::size_t at, std::vector<BYTE>& sid)
{
    if (!sid.empty())
        Bad();
    std::size_t end = at;
    // In "O:BAG:SY" the owner runs from 2 up to the "G" at 4, leaving "BA".
    while (end < text.size() && !StartsComponent(text, end))
        ++end;
    sid = SidFromText(text.substr(at, end - at));
    return end;
}

// Components may come in any order and each is optional; empty text gives a descriptor with
// nothing present.
ParsedDescriptor Parse(std::string_view text)
{
    ParsedDescriptor parsed;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!StartsComponent(text, at))
            Bad();
        const char component = text[at];
        at += 2;
        switch (component) {
        case 'O': at = ParseSid(text, at, parsed.owner); break;
        case 'G': at = ParseSid(text, at, parsed.group); break;
        case 'D': at = ParseList(text, at, ListKind::Dacl, parsed.dacl); break;
        // Only "S" can arrive here, as StartsComponent admits just four letters.
        default: at = ParseList(text, at, ListKind::Sacl, parsed.sacl); break;
        }
    }
    return parsed;
}

// Appends a part and answers its offset (0 for an empty part).
DWORD AppendPart(std::vector<BYTE>& out, const std::vector<BYTE>& part)
{
    if (part.empty())
        return 0;
    // Never 0 for a real part, because SelfRelative has already reserved the header at the start
    // of `out`.
    const auto offset = static_cast<DWORD>(out.size());
    out.insert(out.end(), part.begin(), part.end());
    return offset;
}

std::vector<BYTE> SelfRelative(const ParsedDescriptor& parsed)
{
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_SELF_RELATIVE | parsed.dacl.control |
                                                              parsed.sacl.control);
    // Follows `present`, not the bytes: a null DACL sets the bit while its offset stays 0, which
    // is how it differs from a missing one.
    if (parsed.dacl.present)
        header.Control |= SE_DACL_PRESENT;
    if (parsed.sacl.present)
        header.Control |= SE_SACL_PRESENT;
    std::vector<BYTE> out(sizeof header);
    header.Owner = AppendPart(out, parsed.owner);
    header.Group = AppendPart(out, parsed.group);
    header.Sacl = AppendPart(out, parsed.sacl.acl);
    header.Dacl = AppendPart(out, parsed.dacl.acl);
    // Written last, since the offsets are known only after the parts are appended. For "O:BAG:SY"
    // the owner lies at 20, the group at 36, and the whole takes 48 bytes.
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

} // namespace

// `size` may be null. On failure neither output is written; on success the caller owns the block
// and releases it with LocalFree.
extern "C" BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                                     PSECURITY_DESCRIPTOR* sd, ULONG* size)
{
    if (!text || !sd)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (revision != SDDL_REVISION_1)
        return FailWith(ERROR_UNKNOWN_REVISION, FALSE);
    try {
        // The parsed parts own their bytes, so none of them points into the converted text after
        // this statement.
        const std::vector<BYTE> bytes = SelfRelative(Parse(zq::WideToUtf8(text)));
        auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.size()));
        if (!out)
            return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
        std::memcpy(out, bytes.data(), bytes.size());
        *sd = out;
        if (size)
            *size = static_cast<ULONG>(bytes.size());
        return TRUE;
    } catch (const TextError& error) {
        return FailWith(error.code, FALSE);
    } catch (const std::bad_alloc&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    } catch (...) {
        // No exception may leave this C entry point, so whatever else is thrown becomes an error
        // code as well.
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
}
