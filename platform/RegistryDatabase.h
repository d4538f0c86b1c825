// The machine-state database (registry keys and values, spool job records):
// one SQLite connection per process, opened on first use and opened again when
// the system root changes. Every write runs in one IMMEDIATE transaction so
// that a killed writer leaves only whole commits behind, and concurrent
// writers of other processes wait on the busy timeout instead of failing.
//
// A statement that fails (a damaged page, a full disk, a value too large to
// bind) fails its whole session: Session::Status() reports it from then on and
// a write session does not commit, so a damaged database never reads as a
// missing key or an empty machine.
//
// The write-ahead log is copied into registry.db when it grows past
// kWalCheckpointPages and when the process ends, so that registry.db alone (a
// backup's copy) holds the machine. Once a root's database was laid out, the
// root remembers it (.machine/registry.created): an emptied registry.db is
// then refused as damaged, and a deleted one as missing (ERROR_CANTOPEN),
// instead of starting a new, empty machine.
//
// Internal to the platform layer: the registry and the spooler use it; other
// code goes through the Reg* and printer calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StoreWriteGate.h"
#include "platform/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zq::regdb {

// A prepared statement borrowed from the connection's cache; it is reset and
// its bindings cleared when the borrow ends.
class Statement {
public:
    // `failure` is the session's record of its first failed statement;
    // `prepareError` the reason the statement could not be prepared (0: it was).
    Statement(sqlite3_stmt* stmt, DWORD* failure, DWORD prepareError);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, const void* data, std::size_t size);
    Statement& BindNull(int index);

    // Steps once; true while a row is available. A failure (of this step, of
    // a binding or of the preparation) is recorded, read with Error(), and
    // fails the session.
    bool Step();
    // Steps to completion (for statements that return no rows).
    bool Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<BYTE> Blob(int column) const;
    bool IsNull(int column) const;

    // Win32 code for the last failed step (0 when none failed).
    DWORD Error() const { return error_; }

private:
    void Fail(DWORD code);

    sqlite3_stmt* stmt_;
    DWORD* failure_;
    DWORD error_ = 0;
};

class Database;

// Holds the process's connection lock for the caller's sequence of
// statements, all in one transaction: with write=true an IMMEDIATE one that
// commits when Commit() is called and rolls back otherwise; a read session
// reads one snapshot and takes the file locks once. Sessions nest: an inner
// one joins the outer transaction (a write session cannot join a read one).
class Session {
public:
    Session(Database& db, bool write);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ERROR_SUCCESS, or the reason the database could not be used
    // (ERROR_REGISTRY_CORRUPT, ERROR_REGISTRY_IO_FAILED, ...): the session
    // could not begin, or one of its statements failed.
    DWORD Status() const;
    Statement Prepare(const char* sql);
    DWORD Commit();
    std::int64_t LastInsertId() const;
    // Rows changed by the last statement.
    int Changes() const;
    // The number of the system root the connection was opened for; handles
    // that carry an older number belong to another machine.
    std::uint64_t Generation() const;

private:
    Database& db_;
    // Taken before the connection: a put-back never waits on the connection
    // for a thread that the stopped stores hold.
    StoreWriteScope access_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool write_;
    bool counted_ = false;
    bool began_ = false;
    bool committed_ = false;
    DWORD status_ = 0;
};

class Database {
public:
    static Database& Instance();
    ~Database();
    // Copies the log into the database file and cuts the log back to
    // nothing, so that the room the log took is free again: what a removal
    // that failed on a full disk tries before it tries again. False when no
    // connection is open here, a session of this process is under way, or
    // another process kept the log from being copied whole.
    bool ReclaimLogRoom();

private:
    friend class Session;
    Database() = default;
    // Opens (or re-opens for a new root) the connection; a Win32 code.
    DWORD EnsureOpen();
    DWORD OpenFile(const std::string& file);
    // Opens the database file alone, for reading (when the disk is full).
    DWORD OpenReadOnly(const std::string& file);
    // A failure in words the user can act on: a read or write that failed on
    // a full disk is the full disk.
    DWORD Explained(DWORD code) const;
    // Copies the log into the database file (as far as no reader holds it
    // back) and closes the connection.
    void Close();
    // Close() at process exit, unless another thread is inside a session.
    void CloseAtExit();
    sqlite3_stmt* Cached(const char* sql, int& rc);
    int RunCached(const char* sql);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::uint64_t generation_ = 0;
    int depth_ = 0;
    bool writeTransaction_ = false;
    bool readOnly_ = false; // opened by OpenReadOnly: every write is refused
    DWORD failure_ = 0;     // the first failed statement of the current session
    int openedBy_ = 0;      // the process that opened the connection (not a forked child)
    std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

// Pages of write-ahead log after which a commit copies it into the database.
inline constexpr int kWalCheckpointPages = 256;

// Maps an SQLite result code to the Win32 code the registry reports.
DWORD ToWin32(int sqliteCode);

} // namespace zq::regdb
