/*
 * Creates and removes a temporary folder whose access list names only the calling user. Create
 * reserves a unique name in the user's temporary folder, builds that access list and creates the
 * folder with it; path_ is set only after the last step has worked. A non-empty path_ is the one
 * sign that a folder exists, and Create, Remove and Holds all go by it.
 */
#include "api/cfgx/ConfigWorkFolder.h"

#include <vector>

#include "api/ZQDriverAPI.h"
#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/Security.h"

namespace CFGXAPI {

namespace {

constexpr DWORD kPathCapacity = 384;
constexpr WCHAR kPrefix[] = u"CAT";
constexpr FILEOP_FLAGS kQuietDelete = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;

// A descriptor whose list grants the calling user every right and nobody
// else anything.
class COwnerOnlyDescriptor {
public:
    COwnerOnlyDescriptor()
    {
        userSid_ = zq::UserSid(zq::CurrentUserName());
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + userSid_.size());
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        ready_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                 AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, userSid_.data()) &&
                 InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    LPSECURITY_ATTRIBUTES Attributes() { return ready_ ? &attributes_ : nullptr; }

private:
    std::vector<BYTE> userSid_;
    std::vector<BYTE> acl_;
    // Points into acl_, and attributes_ points here, so the object must stay alive and in place
    // until the folder has been created.
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

} // namespace

LONG CConfigWorkFolder::Create()
{
    if (Exists())
        return ZQ_CFGX_ERR_FAILED;
    WCHAR temp[kPathCapacity] = {};
    const DWORD length = GetTempPathW(kPathCapacity, temp);
    // GetTempPathW answers 0 on failure and the size it needs when the buffer is too small, so
    // temp holds no usable path in either case.
    if (length == 0 || length >= kPathCapacity)
        return ZQ_CFGX_ERR_FAILED;
    WCHAR name[kPathCapacity] = {};
    if (GetTempFileNameW(temp, kPrefix, 0, name) == 0)
        return ZQ_CFGX_ERR_FAILED;
    // The empty file only reserved the name; the folder takes it over. When
    // someone else takes the name in between, creating the folder fails.
    if (!DeleteFileW(name))
        return ZQ_CFGX_ERR_FAILED;
    COwnerOnlyDescriptor ownerOnly;
    if (ownerOnly.Attributes() == nullptr || !CreateDirectoryW(name, ownerOnly.Attributes()))
        return ZQ_CFGX_ERR_FAILED;
    path_ = name;
    return ZQ_CFGX_OK;
}

bool CConfigWorkFolder::Remove()
{
    if (!Exists())
        return true;
    std::u16string list = path_;
    list.push_back(u'\0'); // the shell's list ends with an empty name
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = kQuietDelete;
    // A failed delete leaves path_ set, so the folder still counts as existing and Remove can be
    // called again.
    if (SHFileOperationW(&operation) != 0)
        return false;
    path_.clear();
    return true;
}

bool CConfigWorkFolder::Holds(const std::u16string& path) const
{
    // With path_ C:\T\CAT1.tmp (13 characters) a path needs at least 15: C:\T\CAT1.tmp\a passes,
    // while C:\T\CAT1.tmpx\a fails because character 13 is no backslash. The comparison is exact,
    // so another letter case is refused too.
    if (!Exists() || path.size() <= path_.size() + 1 || path.compare(0, path_.size(), path_) != 0 ||
        path[path_.size()] != u'\\')
        return false;
    const std::u16string name = path.substr(path_.size() + 1);
    return name.find_first_of(u"\\/") == std::u16string::npos && name != u"." && name != u"..";
}

} // namespace CFGXAPI
