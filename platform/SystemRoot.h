// The system root: the folder that holds the whole state of the emulated
// machine (registry, printers, spool, well-known folders, locks), so that
// separate processes see one machine.
//
//   root = $ZQ_SYSTEM_ROOT, else ${XDG_STATE_HOME:-$HOME/.local/state}/zq-machine
//
// The root is looked up on every call (nothing is cached across roots). An
// existing empty folder is set up on first use; a root that does not exist is
// an error with one clear line (zqspool init creates it).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zq {

class SystemRootError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The configured root path, without checking it.
std::filesystem::path ConfiguredSystemRoot();

// The root, set up when it is an empty folder. Throws SystemRootError when it
// is missing or not usable.
std::filesystem::path SystemRoot();

// Like SystemRoot(), but reports the problem instead of throwing.
bool TrySystemRoot(std::filesystem::path& root, std::string& error);

// Creates the root (and its parents) and lays out the machine's folders.
// Returns false with a message when that is not possible. The root and what
// is laid out in it are its owner's alone (folders 0700), whatever the umask.
bool InitSystemRoot(const std::filesystem::path& root, std::string& error);

// The modes of what the machine keeps under its root: another user of the
// host reads none of it (the registry holds the users' settings, the spool
// their documents), whatever the umask of the process that wrote it.
inline constexpr unsigned kMachineFolderMode = 0700;
inline constexpr unsigned kMachineFileMode = 0600;

// Takes every right of the group and of others from the root and from what
// it holds (links are left alone, nothing is followed): the number of entries
// that had any. For a root made before its files were kept owner-only.
std::size_t NarrowSystemRoot(const std::filesystem::path& root);

// Creates a folder and its missing parents, each one it creates owner-only:
// false with the reason when the folder is not there afterwards.
bool CreateMachineFolders(const std::filesystem::path& folder, std::error_code& ec);

// Makes a file or folder the platform wrote below the root owner-only; a
// host path outside the root keeps the mode it was given.
void KeepToOwnerBelowRoot(const std::filesystem::path& hostPath);

// Maps a Windows path into the root:
//   "C:\X\Y"          -> <root>/c/X/Y   (each component matched case-insensitively
//                                        against what exists, else kept as written)
//   "\\server\share\x" -> <root>/unc/server/share/x
//   "/host/path"       -> unchanged (already a host path)
//   relative paths     -> relative, with backslashes turned into slashes
// "." and ".." are resolved lexically and never climb above the drive.
std::filesystem::path MapWindowsPath(std::u16string_view windowsPath);
std::filesystem::path MapWindowsPath(std::string_view windowsPathUtf8);

// Whether a host path lies inside the root; rest receives the part below it
// ("c/Windows/...").
bool PathBelowRoot(const std::filesystem::path& hostPath, std::string& rest);

// The Windows form of a host path inside the root ("C:\..."); host paths outside
// the root are returned with slashes turned into backslashes.
std::u16string ToWindowsPath(const std::filesystem::path& hostPath);

// Well-known locations of the emulated machine (Windows forms).
inline constexpr char16_t kProgramDataPath[] = u"C:\\ProgramData";
inline constexpr char16_t kWindowsPath[] = u"C:\\Windows";
inline constexpr char16_t kSystemPath[] = u"C:\\Windows\\System32";
inline constexpr char16_t kWindowsTempPath[] = u"C:\\Windows\\Temp";
inline constexpr char16_t kDriverPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char16_t kColorPath[] = u"C:\\Windows\\System32\\spool\\drivers\\color";
inline constexpr char16_t kUsersPath[] = u"C:\\Users";

// A user's profile folder C:\Users\<user> and temporary folder below it
// (Windows forms, no trailing backslash).
inline std::u16string UserProfilePath(std::u16string_view user)
{
    return std::u16string(kUsersPath) + u"\\" + std::u16string(user);
}
inline std::u16string UserTempPath(std::u16string_view user)
{
    return UserProfilePath(user) + u"\\AppData\\Local\\Temp";
}

// A host path below the root for the platform's own state (registry.db, locks,
// spool, journals): <root>/.machine/<name>.
std::filesystem::path MachineStatePath(std::string_view name);

} // namespace zq
