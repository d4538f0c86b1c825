#include "platform/RegistryDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/SystemRoot.h"
#include "platform/WinError.h"

namespace zq::regdb {
namespace {

constexpr int kBusyTimeoutMs = 30000;
constexpr int kOpenRetryMs = 5;
constexpr int kSchemaVersion = 4;
// The log file is cut back to this size once a checkpoint has emptied it.
constexpr int kWalSizeLimitBytes = 4 * 1024 * 1024;
constexpr char kDatabaseFile[] = "registry.db";
// Written once the database of a root was laid out.
constexpr char kCreatedMarker[] = "registry.created";

// Keys form a tree by parent id; names are compared by their folded form and
// kept as first written. Values are ordered by id, i.e. in creation order.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,
  lname TEXT NOT NULL,
  name TEXT NOT NULL,
  written INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, lname));
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  lname TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, lname));
CREATE INDEX IF NOT EXISTS vals_order ON vals(key, id);
CREATE TABLE IF NOT EXISTS jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer TEXT NOT NULL,
  document TEXT NOT NULL,
  user TEXT NOT NULL,
  machine TEXT NOT NULL,
  datatype TEXT NOT NULL,
  output TEXT NOT NULL,
  status INTEGER NOT NULL,
  size INTEGER NOT NULL,
  pages INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  submitted INTEGER NOT NULL,
  printed INTEGER NOT NULL DEFAULT 0,
  status_text TEXT NOT NULL DEFAULT '',
  notify TEXT NOT NULL DEFAULT '',
  devmode BLOB,
  writer_pid INTEGER,
  writer_started INTEGER,
  cancelled_by TEXT);
CREATE INDEX IF NOT EXISTS jobs_printer ON jobs(printer, id);
INSERT OR IGNORE INTO keys(id, parent, lname, name) VALUES(1, 0, 'hkey_local_machine', 'HKEY_LOCAL_MACHINE');
INSERT OR IGNORE INTO keys(id, parent, lname, name) VALUES(2, 0, 'hkey_users', 'HKEY_USERS');
PRAGMA user_version = 4;
)sql";

// Steps from each earlier schema version to the next one.
constexpr const char* kUpgradeFrom1 = R"sql(
ALTER TABLE jobs ADD COLUMN devmode BLOB;
PRAGMA user_version = 2;
)sql";
// The process writing a job (its id and its start, so that a reused id is
// not taken for it): a job whose writer has gone is removed.
constexpr const char* kUpgradeFrom2 = R"sql(
ALTER TABLE jobs ADD COLUMN writer_pid INTEGER;
ALTER TABLE jobs ADD COLUMN writer_started INTEGER;
PRAGMA user_version = 3;
)sql";
// Who cancelled a job that its holder was still writing or sending: the job
// stays, marked as being deleted, until its holder has stopped.
constexpr const char* kUpgradeFrom3 = R"sql(
ALTER TABLE jobs ADD COLUMN cancelled_by TEXT;
PRAGMA user_version = 4;
)sql";

int ReadSchemaVersion(sqlite3* db, int& version)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(db);
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Whether the file system of a folder has (nearly) no room left: a failure to
// read or write there is then for want of room.
bool NoRoomAt(const std::filesystem::path& folder)
{
    constexpr unsigned long long kNearlyFullBytes = 64 * 1024;
    struct statvfs fs {};
    return ::statvfs(folder.c_str(), &fs) == 0 &&
           static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFullBytes;
}

// Runs inside the caller's write transaction; the version is read again there
// because another process may have brought the schema up to date meanwhile.
int BringSchemaUpToDate(sqlite3* db)
{
    int version = 0;
    int rc = ReadSchemaVersion(db, version);
    if (rc != SQLITE_OK || version >= kSchemaVersion)
        return rc;
    if (version == 0)
        return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (version == 1)
        rc = sqlite3_exec(db, kUpgradeFrom1, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && version <= 2)
        rc = sqlite3_exec(db, kUpgradeFrom2, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kUpgradeFrom3, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace

DWORD ToWin32(int code)
{
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

Statement::Statement(sqlite3_stmt* stmt, DWORD* failure, DWORD prepareError) : stmt_(stmt), failure_(failure)
{
    if (prepareError != ERROR_SUCCESS)
        Fail(prepareError);
    else if (!stmt_)
        Fail(ERROR_REGISTRY_IO_FAILED);
}

void Statement::Fail(DWORD code)
{
    if (code == ERROR_SUCCESS)
        return;
    if (error_ == ERROR_SUCCESS)
        error_ = code;
    if (failure_ && *failure_ == ERROR_SUCCESS)
        *failure_ = code;
}

Statement::~Statement()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    if (stmt_ && error_ == ERROR_SUCCESS)
        Fail(ToWin32(sqlite3_bind_int64(stmt_, index, value)));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    if (!stmt_ || error_ != ERROR_SUCCESS)
        return *this;
    // SQLite takes the length as an int: a longer text is refused, never cut.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        Fail(ERROR_INVALID_PARAMETER);
    else
        Fail(ToWin32(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)));
    return *this;
}

Statement& Statement::BindBlob(int index, const void* data, std::size_t size)
{
    static const BYTE kEmpty = 0;
    if (!stmt_ || error_ != ERROR_SUCCESS)
        return *this;
    if (size > static_cast<std::size_t>(INT_MAX))
        Fail(ERROR_INVALID_PARAMETER);
    else
        Fail(ToWin32(sqlite3_bind_blob(stmt_, index, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT)));
    return *this;
}

Statement& Statement::BindNull(int index)
{
    if (stmt_ && error_ == ERROR_SUCCESS)
        Fail(ToWin32(sqlite3_bind_null(stmt_, index)));
    return *this;
}

bool Statement::Step()
{
    if (error_ != ERROR_SUCCESS)
        return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail(ToWin32(rc));
    return false;
}

bool Statement::Run()
{
    while (Step()) {
    }
    return error_ == ERROR_SUCCESS;
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const
{
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<BYTE> Statement::Blob(int column) const
{
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0)
        return {};
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Session::Session(Database& db, bool write) : db_(db), lock_(db.mutex_), write_(write)
{
    if (db_.depth_ > 0) {
        if (write_ && !db_.writeTransaction_) {
            status_ = ERROR_BUSY;
            return;
        }
        ++db_.depth_;
        counted_ = true;
        return;
    }
    status_ = db_.EnsureOpen();
    if (status_ != ERROR_SUCCESS)
        return;
    if (write_ && db_.readOnly_) {
        status_ = ERROR_DISK_FULL;
        return;
    }
    db_.failure_ = ERROR_SUCCESS;
    int rc = db_.RunCached(write_ ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_DONE) {
        status_ = ToWin32(rc);
        return;
    }
    began_ = true;
    counted_ = true;
    db_.depth_ = 1;
    db_.writeTransaction_ = write_;
}

Session::~Session()
{
    if (!counted_)
        return;
    --db_.depth_;
    if (!began_ || committed_)
        return;
    // A read session only ends its snapshot; an unfinished write is undone.
    if (db_.RunCached(write_ ? "ROLLBACK" : "COMMIT") != SQLITE_DONE)
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    db_.writeTransaction_ = false;
}

DWORD Session::Status() const
{
    const DWORD status = status_ != ERROR_SUCCESS ? status_ : db_.failure_;
    return status == ERROR_REGISTRY_IO_FAILED ? db_.Explained(status) : status;
}

Statement Session::Prepare(const char* sql)
{
    if (DWORD failed = Status(); failed != ERROR_SUCCESS)
        return Statement(nullptr, &db_.failure_, failed);
    int rc = SQLITE_OK;
    sqlite3_stmt* stmt = db_.Cached(sql, rc);
    return Statement(stmt, &db_.failure_, stmt ? ERROR_SUCCESS : ToWin32(rc));
}

DWORD Session::Commit()
{
    // A session whose statement failed is never committed (the destructor
    // rolls it back).
    if (DWORD failed = Status(); failed != ERROR_SUCCESS)
        return failed;
    if (!began_) {
        committed_ = true;
        return ERROR_SUCCESS;
    }
    int rc = db_.RunCached("COMMIT");
    if (rc != SQLITE_DONE)
        return ToWin32(rc);
    committed_ = true;
    db_.writeTransaction_ = false;
    return ERROR_SUCCESS;
}

std::int64_t Session::LastInsertId() const { return db_.db_ ? sqlite3_last_insert_rowid(db_.db_) : 0; }

int Session::Changes() const { return db_.db_ ? sqlite3_changes(db_.db_) : 0; }

std::uint64_t Session::Generation() const { return db_.generation_; }

Database& Database::Instance()
{
    // Never destroyed: handles may still be closed from other static destructors.
    static Database* instance = new Database();
    return *instance;
}

Database::~Database() { Close(); }

void Database::Close()
{
    for (auto& entry : cache_)
        sqlite3_finalize(entry.second);
    cache_.clear();
    if (db_) {
        // Closing the last connection copies the log too; with other
        // processes still on the root it would not.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db_);
    }
    db_ = nullptr;
    readOnly_ = false;
    path_.clear();
}

bool Database::ReclaimLogRoom()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_ || depth_ > 0 || readOnly_)
        return false;
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

DWORD Database::Explained(DWORD code) const
{
    if (code != ERROR_REGISTRY_IO_FAILED)
        return code;
    std::filesystem::path root;
    std::string error;
    if (!TrySystemRoot(root, error))
        return code;
    return NoRoomAt(root / ".machine") ? ERROR_DISK_FULL : code;
}

void Database::CloseAtExit()
{
    std::unique_lock<std::recursive_mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || depth_ > 0 || openedBy_ != static_cast<int>(::getpid()))
        return;
    Close();
}

DWORD Database::EnsureOpen()
{
    std::filesystem::path root = ConfiguredSystemRoot();
    if (db_ && root == path_)
        return ERROR_SUCCESS;
    if (depth_ > 0)
        return ERROR_BUSY;
    Close();
    std::filesystem::path checkedRoot;
    std::string error;
    if (!TrySystemRoot(checkedRoot, error))
        return ERROR_PATH_NOT_FOUND;
    const std::filesystem::path machine = checkedRoot / ".machine";
    const std::string file = (machine / kDatabaseFile).string();
    // SQLite takes an empty file for a new database (and drops its log): on a
    // root whose database was laid out before, that is a damaged one.
    std::error_code ec;
    const bool laidOut = std::filesystem::exists(machine / kCreatedMarker, ec);
    if (laidOut && std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
        return ERROR_REGISTRY_CORRUPT;
    // Nor is a database that went away replaced by an empty machine.
    if (laidOut && !std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return ERROR_CANTOPEN;
    // SQLite gives its log and shared-memory files the database file's mode:
    // a new database is made owner-only first, so none of them is readable
    // by other users.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kMachineFileMode);
        if (fd >= 0) {
            ::fchmod(fd, kMachineFileMode);
            ::close(fd);
        }
    }
    // Processes that open a new database together race to switch it to WAL and
    // lay out its tables; the loser sees SQLITE_BUSY there, which the busy
    // timeout does not cover, and tries again.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    DWORD rc = OpenFile(file);
    while (rc == ERROR_BUSY && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
        rc = OpenFile(file);
    }
    // A full disk leaves no room for the log's shared index, which even a
    // reader needs: the machine is still read, from the database file alone,
    // when the log holds nothing that is not in it.
    if (rc == ERROR_REGISTRY_IO_FAILED && NoRoomAt(machine)) {
        rc = OpenReadOnly(file);
        if (rc != ERROR_SUCCESS)
            return ERROR_DISK_FULL;
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!std::filesystem::exists(machine / kCreatedMarker, ec)) {
        const int fd = ::open((machine / kCreatedMarker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                              kMachineFileMode);
        if (fd >= 0)
            ::close(fd);
    }
    path_ = root;
    ++generation_;
    openedBy_ = static_cast<int>(::getpid());
    static const bool closesAtExit = std::atexit([] { Instance().CloseAtExit(); }) == 0;
    (void)closesAtExit;
    return ERROR_SUCCESS;
}

DWORD Database::OpenFile(const std::string& file)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        DWORD code = ToWin32(rc);
        sqlite3_close(db);
        return code;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=" +
                                std::to_string(kWalCheckpointPages) +
                                "; PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimitBytes) + ";";
    rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
    int version = 0;
    if (rc == SQLITE_OK)
        rc = ReadSchemaVersion(db, version);
    if (rc == SQLITE_OK && version < kSchemaVersion) {
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = BringSchemaUpToDate(db);
            rc = sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
                     ? rc
                     : SQLITE_IOERR;
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return ToWin32(rc);
    }
    db_ = db;
    return ERROR_SUCCESS;
}

DWORD Database::OpenReadOnly(const std::string& file)
{
    std::error_code ec;
    const std::uintmax_t logBytes = std::filesystem::file_size(file + "-wal", ec);
    if (!ec && logBytes > 0)
        return ERROR_DISK_FULL;
    std::string uri = "file:";
    for (const char c : file) {
        // The few characters a file URI's path may not hold as they are.
        if (c == '%' || c == '?' || c == '#')
            uri += c == '%' ? "%25" : c == '?' ? "%3f" : "%23";
        else
            uri += c;
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    int version = 0;
    if (rc == SQLITE_OK)
        rc = ReadSchemaVersion(db, version);
    if (rc != SQLITE_OK || version < kSchemaVersion) {
        sqlite3_close(db);
        return rc != SQLITE_OK ? ToWin32(rc) : ERROR_DISK_FULL;
    }
    sqlite3_extended_result_codes(db, 0);
    db_ = db;
    readOnly_ = true;
    return ERROR_SUCCESS;
}

int Database::RunCached(const char* sql)
{
    int rc = SQLITE_OK;
    sqlite3_stmt* stmt = Cached(sql, rc);
    if (!stmt)
        return rc;
    rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
}

sqlite3_stmt* Database::Cached(const char* sql, int& rc)
{
    for (auto& entry : cache_)
        if (entry.first == sql)
            return entry.second;
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    cache_.emplace_back(sql, stmt);
    return stmt;
}

} // namespace zq::regdb
