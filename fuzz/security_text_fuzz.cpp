// Untrusted bytes through the parsers of the security and text helpers: ACLs
// walked from stored descriptors, SID, descriptor and GUID texts, protected-data blobs,
// environment expansion and the configuration number parsers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/Guid.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/SystemInfo.h"
#include "services/CommonHelpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Data protection keeps its keys under the machine root.
    static std::string root = (std::filesystem::temp_directory_path() / "zq-fuzz-security-root").string();
    std::filesystem::create_directories(root);
    setenv("ZQ_SYSTEM_ROOT", root.c_str(), 1);
    setenv("ZQ_USER", "fuzz", 1);
    return 0;
}

namespace {

void WalkAcl(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    bytes.resize(std::max<size_t>(bytes.size(), sizeof(ACL)));
    auto* acl = reinterpret_cast<PACL>(bytes.data());
    // The ACL may claim more room than the buffer holds; keep the claim honest.
    acl->AclSize = static_cast<WORD>(std::min<size_t>(acl->AclSize, bytes.size()));
    if (!IsValidAcl(acl))
        return;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        if (GetAce(acl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceSize >= sizeof(ACCESS_ALLOWED_ACE))
            (void)IsValidSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
    }
    ACL_SIZE_INFORMATION info{};
    GetAclInformation(acl, &info, sizeof info, AclSizeInformation);
}

std::u16string AsWide(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WalkAcl(data, size);

    const std::u16string text = AsWide(data, size);
    PSID sid = nullptr;
    if (ConvertStringSidToSidW(text.c_str(), &sid))
        LocalFree(sid);
    // A descriptor made from any text is whole: valid, and as long as it says.
    PSECURITY_DESCRIPTOR sd = nullptr;
    ULONG sdSize = 0;
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    for (const std::u16string& sddl : {text, std::u16string(narrow.begin(), narrow.end())}) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, &sdSize))
            continue;
        if (!IsValidSecurityDescriptor(sd) || GetSecurityDescriptorLength(sd) != sdSize)
            __builtin_trap();
        LocalFree(sd);
    }
    CLSID clsid{};
    CLSIDFromString(text.c_str(), &clsid);
    WCHAR expanded[64];
    ExpandEnvironmentStringsW(text.c_str(), expanded, 64);

    int value = 0;
    int sign = 0;
    float number = 0;
    const int count = static_cast<int>(text.size()) + 1;
    ParseIntegerW(&value, text.c_str(), count);
    ParseSignedIntegerW(&value, &sign, text.c_str(), count);
    ParseFloatW(&number, text.c_str(), count);

    std::vector<BYTE> blob(data, data + size);
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB out{};
    LPWSTR description = nullptr;
    if (CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, 0, &out)) {
        LocalFree(description);
        LocalFree(out.pbData);
    }
    return 0;
}
