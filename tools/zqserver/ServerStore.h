// The folder where the reference server keeps what it is sent: held open from
// the server's start, and every folder and file of it reached from that open
// folder, none through a symbolic link. The store is the server's own: a
// folder another user owns, or one its group or other users may write (where
// anyone could put a link in place of the request log and receive every later
// request), is refused at the start. A store the server creates, the folders
// it makes and every file it writes are its user's alone (0700 and 0600).
//
// What the store keeps it keeps whole or not at all: a file is written under a
// name of its own and takes its name only once it is complete, and an entry
// appended to a file that cannot be written whole is cut off again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::server {

class ServerStore {
public:
    // Opens the store folder, creating it when it is missing, and the request
    // log `logName` in it (made its owner's alone, also one an earlier run
    // left open to others); throws, naming the folder and the reason, when the
    // folder cannot be used or is not the server's own.
    ServerStore(const std::string& folder, const std::string& logName);
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Why a write of the store failed, in words; nullopt when it did not.
    using Error = std::optional<std::string>;

    // Makes a new folder `name` in the store, its owner's alone: 0 when made,
    // else the system's error (EEXIST when the name is taken).
    int MakeFolder(const std::string& name) const;
    // Removes an empty folder of the store.
    void RemoveFolder(const std::string& name) const;
    // The names in the store folder.
    std::vector<std::string> Names() const;

    // In the store's folder `folder` (empty: the store itself), a file
    // written whole or not at all.
    Error WriteFile(const std::string& folder, const std::string& name, std::string_view bytes) const;
    // One entry appended whole or not at all.
    Error AppendFile(const std::string& folder, const std::string& name, std::string_view bytes) const;
    // An empty file, which takes no room of a full disk.
    Error WriteEmptyFile(const std::string& folder, const std::string& name) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace zq::server
