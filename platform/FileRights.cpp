#include "platform/FileRights.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;

namespace zq {
namespace {

// As many links as the host follows before it gives up on a path (ELOOP).
constexpr int kMostLinksFollowed = 40;

constexpr char kMachineFolder[] = ".machine";
constexpr char kSpoolFolder[] = "spool";
constexpr char kAdministratorList[] = "admins";
constexpr char kSharedProfile[] = "Public";
// Below the root, as the drive maps Windows paths: C:\Windows\System32\spool\drivers, C:\Users.
constexpr std::array<std::string_view, 5> kDriverFolders = {"c", "Windows", "System32", "spool", "drivers"};
constexpr std::array<std::string_view, 2> kProfiles = {"c", "Users"};

// The path as the host reaches it: every folder on the way with its links
// followed, and the last name too when the call follows it.
fs::path ReachedPath(const fs::path& host, WriteReach reach)
{
    std::error_code ec;
    fs::path path = fs::absolute(host, ec);
    if (ec)
        return host.lexically_normal();
    for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
        const fs::path name = path.filename();
        if (name.empty() || name == "." || name == "..") {
            const fs::path whole = fs::weakly_canonical(path, ec);
            return ec ? path.lexically_normal() : whole;
        }
        fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
        if (ec)
            folder = path.parent_path().lexically_normal();
        const fs::path entry = folder / name;
        struct stat status {};
        if (reach == WriteReach::Entry || ::lstat(entry.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return entry;
        // A link that leads nowhere yet is still where a write through it lands.
        const fs::path target = fs::read_symlink(entry, ec);
        if (ec)
            return entry;
        path = target.is_absolute() ? target : folder / target;
    }
    return path.lexically_normal();
}

bool SameName(const fs::path& component, std::string_view name)
{
    return WideEqualsNoCase(Utf8ToWide(component.string()), Utf8ToWide(name));
}

// How a path below the root stands to a folder given by its components: the
// folder itself or inside it, a folder that holds it, or neither.
enum class Standing { Unrelated, Inside, Holds };

template <std::size_t N>
Standing StandingTo(const std::vector<fs::path>& parts, const std::array<std::string_view, N>& folder)
{
    const std::size_t shared = std::min(parts.size(), N);
    for (std::size_t i = 0; i < shared; ++i)
        if (!SameName(parts[i], folder[i]))
            return Standing::Unrelated;
    return parts.size() >= N ? Standing::Inside : Standing::Holds;
}

// The components of the path below the root; empty when it lies outside the
// root or is the root itself.
std::vector<fs::path> PartsBelowRoot(const fs::path& reached)
{
    fs::path root;
    std::string why;
    if (!TrySystemRoot(root, why))
        return {};
    std::error_code ec;
    const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
    const fs::path inside = reached.lexically_relative(ec ? root.lexically_normal() : canonicalRoot);
    std::vector<fs::path> parts;
    for (const fs::path& part : inside) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        parts.push_back(part);
    }
    return parts;
}

GuardedPlace MachinePlace(const std::vector<fs::path>& parts)
{
    if (parts[0] == kAdministratorList && parts.size() == 1)
        return GuardedPlace::AdministratorList;
    if (parts[0] != kMachineFolder)
        return GuardedPlace::None;
    return parts.size() >= 2 && parts[1] == kSpoolFolder ? GuardedPlace::Spool : GuardedPlace::MachineRecords;
}

GuardedPlace ProfilePlace(const std::vector<fs::path>& parts, WriteReach reach)
{
    if (StandingTo(parts, kProfiles) == Standing::Unrelated)
        return GuardedPlace::None;
    // C:\Users and the folders above it hold every user's profile.
    if (parts.size() <= kProfiles.size())
        return reach == WriteReach::Entry ? GuardedPlace::OtherProfile : GuardedPlace::None;
    const fs::path& owner = parts[kProfiles.size()];
    if (SameName(owner, kSharedProfile) || WideEqualsNoCase(Utf8ToWide(owner.string()), CurrentUserName()))
        return GuardedPlace::None;
    return GuardedPlace::OtherProfile;
}

} // namespace

GuardedPlace GuardedPlaceOf(const fs::path& host, WriteReach reach)
{
    if (host.empty())
        return GuardedPlace::None;
    const std::vector<fs::path> parts = PartsBelowRoot(ReachedPath(host, reach));
    if (parts.empty())
        return GuardedPlace::None;
    if (const GuardedPlace machine = MachinePlace(parts); machine != GuardedPlace::None)
        return machine;
    switch (StandingTo(parts, kDriverFolders)) {
    case Standing::Inside: return GuardedPlace::DriverFolder;
    // Moving or removing a folder on the way takes the driver folders with it.
    case Standing::Holds:
        if (reach == WriteReach::Entry)
            return GuardedPlace::DriverFolder;
        break;
    case Standing::Unrelated: break;
    }
    return ProfilePlace(parts, reach);
}

DWORD CheckWriteRights(const fs::path& host, WriteReach reach)
{
    if (GuardedPlaceOf(host, reach) == GuardedPlace::None || IsCurrentUserAdministrator())
        return ERROR_SUCCESS;
    return ERROR_ACCESS_DENIED;
}

std::string GuardedPlaceText(GuardedPlace place)
{
    switch (place) {
    case GuardedPlace::None: return {};
    case GuardedPlace::Spool: return "in the spool's folder, whose files only the spooler and administrators write";
    case GuardedPlace::MachineRecords:
        return "among the machine's own records (registry database, security records, locks), which only "
               "administrators write";
    case GuardedPlace::AdministratorList:
        return "the machine's list of administrators, which only administrators change";
    case GuardedPlace::DriverFolder: return "in the printer drivers' folder, whose files only administrators write";
    case GuardedPlace::OtherProfile: return "in another user's profile, which only that user and administrators write";
    }
    return {};
}

} // namespace zq
