/*
 * Maps Windows paths to host paths below one root folder and back, and sets that folder up.
 * TrySystemRoot finds the configured root, accepts one that has a .machine folder and lays out an
 * empty or half-made one through InitSystemRoot. SystemRoot turns its failure into an exception,
 * and the path mapping builds on these two. Drives become one-letter folders and network shares go
 * under "unc"; components are matched without regard to case, since the host may tell cases apart.
 * The remaining functions keep folders and files below the root closed to other users.
 */
#include "platform/SystemRoot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/WideString.h"

namespace fs = std::filesystem;

namespace zq {
namespace {

// Folders every machine has; created when a root is set up.
const char16_t* const kSkeleton[] = {
    kProgramDataPath, kWindowsPath, kSystemPath, kWindowsTempPath, kDriverPath, kColorPath, kUsersPath,
};

bool IsEmptyDirectory(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::directory_iterator(p, ec) == fs::directory_iterator();
}

bool EqualsNoCaseUtf8(const std::string& a, const std::string& b)
{
    return WideEqualsNoCase(Utf8ToWide(a), Utf8ToWide(b));
}

// Appends one component, preferring an existing entry whose name matches it
// case-insensitively.
fs::path AppendMatched(const fs::path& base, const std::string& component)
{
    // An exact match comes first: it saves the scan of the folder and wins when two entries differ
    // only in case.
    std::error_code ec;
    if (fs::exists(base / component, ec))
        return base / component;
    if (fs::is_directory(base, ec)) {
        for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (EqualsNoCaseUtf8(name, component))
                return base / name;
        }
    }
    // A name without a match is kept as written, so paths that are yet to be created can be mapped
    // too.
    return base / component;
}

// Splits at both kinds of slash and drops empty parts, so doubled separators do no harm. Working
// on UTF-8 bytes is sound because no byte of a multi-byte character equals a slash or backslash.
std::vector<std::string> SplitComponents(std::string_view rest)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    // Lexical "." and ".." that never climb above the first component's base.
    std::vector<std::string> out;
    for (auto& p : parts) {
        if (p == ".")
            continue;
        // A ".." with nothing left to remove is dropped: "..\..\Windows" gives "Windows", and
        // "a\b\..\c" gives "a", "c". This keeps the result below the base that MapUnder starts
        // from.
        if (p == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(p);
    }
    return out;
}

fs::path MapUnder(const fs::path& base, std::string_view rest)
{
    fs::path p = base;
    // Matches one component at a time, because the folder searched for the next name is the one
    // found for the previous name.
    for (auto& c : SplitComponents(rest))
        p = AppendMatched(p, c);
    return p;
}

} // namespace

fs::path ConfiguredSystemRoot()
{
    // A variable that is set but empty counts as not set, here and for the two below.
    if (const char* env = std::getenv("ZQ_SYSTEM_ROOT"); env && *env)
        return fs::path(env);
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = fs::path(home) / ".local" / "state";
    else
        state = "/tmp";
    return state / "zq-machine";
}

// Creates missing parents first by calling itself, then the folder. A folder that already exists
// is accepted with its mode unchanged.
bool CreateMachineFolders(const fs::path& folder, std::error_code& ec)
{
    ec.clear();
    if (folder.empty())
        return false;
    std::error_code look;
    if (fs::is_directory(folder, look))
        return true;
    const fs::path parent = folder.parent_path();
    // The recursion ends at an existing folder, at "/" (its own parent) or at the first part of a
    // relative path, whose parent is empty.
    if (!parent.empty() && parent != folder && !CreateMachineFolders(parent, ec))
        return false;
    if (::mkdir(folder.c_str(), kMachineFolderMode) == 0) {
        // The umask may have taken the owner's rights too.
        ::chmod(folder.c_str(), kMachineFolderMode);
        return true;
    }
    const int error = errno;
    // Another process may have created the folder since the look above; that counts as success.
    if (error == EEXIST && fs::is_directory(folder, look))
        return true;
    // Something other than a folder has the name, so "not a directory" tells more than "file
    // exists".
    ec = std::error_code(error == EEXIST ? ENOTDIR : error, std::generic_category());
    return false;
}

// Acts on entries strictly below the root; for the root itself PathBelowRoot answers false. Links
// are skipped because chmod would change their target.
void KeepToOwnerBelowRoot(const fs::path& hostPath)
{
    std::string rest;
    if (!PathBelowRoot(hostPath, rest))
        return;
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // Folders get the full 0700, while files keep the owner's rights they have: 0644 becomes 0600
    // and 0755 becomes 0700.
    const mode_t wanted = S_ISDIR(st.st_mode) ? kMachineFolderMode : (st.st_mode & 0700);
    if ((st.st_mode & 07777) != wanted)
        ::chmod(hostPath.c_str(), wanted);
}

std::size_t NarrowSystemRoot(const fs::path& root)
{
    std::size_t narrowed = 0;
    auto narrow = [&](const fs::path& p) {
        struct stat st {};
        // Entries without rights for group or others are passed over, so a second run over the
        // same tree counts none of them.
        if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
            return;
        // The mask keeps the owner's rights and the special bits: 0755 becomes 0700, 0640 becomes
        // 0600.
        if (::chmod(p.c_str(), st.st_mode & 07700) == 0)
            ++narrowed;
    };
    narrow(root);
    std::error_code ec;
    // The iterator does not descend into linked folders by default, which keeps the walk inside
    // the tree.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        narrow(it->path());
    return narrowed;
}

bool InitSystemRoot(const fs::path& root, std::string& error)
{
    std::error_code ec;
    CreateMachineFolders(root, ec);
    // The state of the disk decides, not the result of the call above, so an existing folder
    // passes too.
    if (!fs::is_directory(root, ec)) {
        error = "cannot create the system root " + root.string();
        return false;
    }
    // A folder given empty becomes the machine: its owner's alone.
    if (!fs::exists(root / ".machine", ec))
        ::chmod(root.c_str(), kMachineFolderMode);
    // This folder marks a root as set up: TrySystemRoot accepts a root as soon as it finds it.
    CreateMachineFolders(root / ".machine", ec);
    for (const char16_t* folder : kSkeleton) {
        std::u16string_view w(folder);
        // Cutting three characters removes "C:\", so "C:\Windows\Temp" becomes "Windows\Temp"
        // below the c folder. MapWindowsPath would use the configured root, which need not be the
        // root passed here.
        fs::path p = MapUnder(root / "c", WideToUtf8(w.substr(3)));
        CreateMachineFolders(p, ec);
        if (ec) {
            error = "cannot lay out the system root " + root.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// The root is assigned before the checks, so the caller gets the configured path even when the
// answer is false.
bool TrySystemRoot(fs::path& root, std::string& error)
{
    root = ConfiguredSystemRoot();
    std::error_code ec;
    // A root that is already set up is the common case on every path mapping:
    // one look at its state folder answers it (that folder can only be found
    // inside an existing root folder).
    if (fs::exists(root / ".machine", ec))
        return true;
    if (!fs::exists(root, ec)) {
        error = "system root " + root.string() + " does not exist (run 'zqspool init' or set ZQ_SYSTEM_ROOT)";
        return false;
    }
    if (!fs::is_directory(root, ec)) {
        error = "system root " + root.string() + " is not a folder";
        return false;
    }
    // Processes starting together on a fresh root set it up at once; one of
    // them may find the first folders of another's set-up, which is fine
    // (setting up is idempotent). Emptiness is looked at first: what made the
    // folder non-empty is then visible to the second look.
    const bool empty = IsEmptyDirectory(root);
    // Either folder shows a machine whose set-up has begun; the missing folders are then added.
    // Anything else in a non-empty folder is taken as foreign and left untouched.
    const bool settingUp = fs::exists(root / ".machine", ec) || fs::exists(root / "c", ec);
    if (!empty && !settingUp) {
        error = "system root " + root.string() + " is neither empty nor a machine folder";
        return false;
    }
    return InitSystemRoot(root, error);
}

fs::path SystemRoot()
{
    fs::path root;
    std::string error;
    if (!TrySystemRoot(root, error))
        throw SystemRootError(error);
    return root;
}

fs::path MachineStatePath(std::string_view name) { return SystemRoot() / ".machine" / std::string(name); }

// The order of the tests matters: a share path also starts with one backslash, so it must be
// recognised before the path without a drive. An empty path stays empty and does not look up the
// root.
fs::path MapWindowsPath(std::string_view path)
{
    if (path.empty())
        return fs::path();
    if (path[0] == '/')
        return fs::path(std::string(path));
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        // Setting bit 0x20 makes an ASCII letter lower case, so "C:" and "c:" share the folder
        // "c".
        char letter = static_cast<char>(path[0] | 0x20);
        // Leading separators are dropped when splitting, so "C:X" maps like "C:\X".
        return MapUnder(SystemRoot() / std::string(1, letter), path.substr(2));
    }
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return MapUnder(SystemRoot() / "unc", path.substr(2));
    if (path[0] == '\\')
        return MapUnder(SystemRoot() / "c", path.substr(1));
    // Relative paths are only rewritten: the root is not consulted, case is not matched and ".."
    // stays.
    std::string rel(path);
    for (auto& c : rel)
        if (c == '\\')
            c = '/';
    return fs::path(rel);
}

fs::path MapWindowsPath(std::u16string_view path) { return MapWindowsPath(WideToUtf8(path)); }

// Compares normalised text and does not resolve links. An unusable root gives false rather than an
// exception, and rest is written only on success.
bool PathBelowRoot(const fs::path& hostPath, std::string& rest)
{
    fs::path root;
    std::string error;
    if (!TrySystemRoot(root, error))
        return false;
    std::string r = root.lexically_normal().string();
    if (!r.empty() && r.back() == '/')
        r.pop_back();
    std::string host = hostPath.lexically_normal().string();
    // The slash check keeps a sibling out: with the root "/r", "/r/c/X" gives "c/X", while "/rx/c"
    // is refused although it starts with the same characters.
    if (host.size() <= r.size() + 1 || host.compare(0, r.size(), r) != 0 || host[r.size()] != '/')
        return false;
    rest = host.substr(r.size() + 1);
    return true;
}

// Reverses the drive and share mapping: "c/Windows/Temp" gives "C:\Windows\Temp" and
// "unc/server/share" gives "\\server\share". Other entries, such as those below .machine, fall
// through to the host form.
std::u16string ToWindowsPath(const fs::path& hostPath)
{
    if (std::string rest; PathBelowRoot(hostPath, rest)) {
        std::string first = rest.substr(0, rest.find('/'));
        std::string tail = rest.size() > first.size() ? rest.substr(first.size()) : "";
        for (auto& c : tail)
            if (c == '/')
                c = '\\';
        if (first == "unc")
            return Utf8ToWide("\\" + tail);
        if (first.size() == 1) {
            std::string drive(1, static_cast<char>(first[0] & ~0x20));
            // The bare drive folder has no tail and needs the backslash to name the drive's top
            // folder.
            return Utf8ToWide(drive + ":" + (tail.empty() ? "\\" : tail));
        }
    }
    std::string host = hostPath.lexically_normal().string();
    for (auto& c : host)
        if (c == '/')
            c = '\\';
    return Utf8ToWide(host);
}

} // namespace zq
