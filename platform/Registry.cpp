/*
 * Implements the Reg* calls on a database with a table of keys, linked by parent row, and a table
 * of values. A call that reads or writes the store opens a Session, turns the HKEY into a row
 * through ResolveHandle or ResolveFor, runs its statements and, when it writes, ends with a
 * commit. Open handles live in one KeyTable and carry the rights granted at opening. While a
 * RegistryJournal records, a writing call gathers its changes in a JournalScope and hands them
 * over after the commit, so that PutBack can undo them later.
 */
#include "platform/Registry.h"

#include "platform/Time.h"

#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Identity.h"
#include "platform/RegistryDatabase.h"
#include "platform/RegistryJournal.h"
#include "platform/StoreWriteGate.h"
#include "platform/WideString.h"

#ifndef ERROR_DATATYPE_MISMATCH
#define ERROR_DATATYPE_MISMATCH 1629L
#endif

namespace {

using zq::regdb::Database;
using zq::regdb::Session;

constexpr std::int64_t kMachineHiveId = 1;
constexpr std::int64_t kUsersHiveId = 2;
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;
constexpr ACCESS_MASK kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                     WRITE_OWNER;
constexpr char kWow64Node[] = "WOW6432Node";

// Set by ScopedRegistrySystemAccess for its own thread alone; CanWriteAt and CanReadAt then let
// every key through.
thread_local bool tSystemAccess = false;

enum class Hive { Machine, Users };

// Where a key lives: its row, its hive and its path below the hive (folded
// names), which the 32-bit view and the per-user write rule look at.
struct KeyLocation {
    std::int64_t id = 0;
    Hive hive = Hive::Machine;
    std::vector<std::string> path;
    std::vector<std::u16string> names; // the same components as written
};

std::int64_t HiveRootId(Hive hive) { return hive == Hive::Machine ? kMachineHiveId : kUsersHiveId; }

// What an HKEY stands for. The row and path are fixed at opening, so a handle opened through
// HKEY_CURRENT_USER stays with that user's key even if the thread's user changes. The generation
// is that of the session that opened it; ResolveHandle refuses the handle when a later session
// reports another one.
struct OpenKey {
    KeyLocation where;
    ACCESS_MASK access = 0;
    std::uint64_t generation = 0;
};

// Maps handle numbers to open keys for all threads, under one mutex. The table is allocated once
// and not destroyed, so a handle can still be looked up or closed while static objects are torn
// down at exit.
class KeyTable {
public:
    static KeyTable& Instance()
    {
        static KeyTable* table = new KeyTable();
        return *table;
    }

    HKEY Add(OpenKey key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Numbers start at 0x1004 and grow by 4; a closed one is not given out again, so a stale
        // handle is reported as invalid rather than reaching another key.
        next_ += kHandleStep;
        keys_.emplace(next_, std::move(key));
        return reinterpret_cast<HKEY>(next_);
    }

    std::optional<OpenKey> Find(HKEY key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = keys_.find(reinterpret_cast<ULONG_PTR>(key));
        if (it == keys_.end())
            return std::nullopt;
        // A copy is returned, so the caller can go on with it after the lock is released, even if
        // another thread closes the handle meanwhile.
        return it->second;
    }

    bool Remove(HKEY key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_.erase(reinterpret_cast<ULONG_PTR>(key)) > 0;
    }

private:
    static constexpr ULONG_PTR kHandleStep = 4;
    std::mutex mutex_;
    ULONG_PTR next_ = 0x1000;
    std::unordered_map<ULONG_PTR, OpenKey> keys_;
};

// The form in which names are compared and stored in lname: lower case, then UTF-8. Lookups must
// use it too, or a name that differs only in case would be missed.
std::string Fold(std::u16string_view name) { return zq::WideToUtf8(zq::WideLower(name)); }

std::int64_t NowFileTime()
{
    return static_cast<std::int64_t>(zq::FileTimeToUint64(zq::UnixMsToFileTime(zq::NowUnixMs())));
}

void StoreFileTime(FILETIME* out, std::int64_t value)
{
    if (!out)
        return;
    out->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
    out->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
}

bool IsPredefined(HKEY key)
{
    return key == HKEY_LOCAL_MACHINE || key == HKEY_USERS || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT;
}

// A predefined root as a location plus the path its name stands for.
KeyLocation PredefinedLocation(HKEY key)
{
    if (key == HKEY_USERS)
        return {kUsersHiveId, Hive::Users, {}, {}};
    if (key == HKEY_CURRENT_USER) {
        // HKEY_CURRENT_USER is worked out anew at each call from the current user. The id given is
        // still that of the users root; the user's own row is found later by walking the path.
        std::u16string user = zq::CurrentUserName();
        return {kUsersHiveId, Hive::Users, {Fold(user)}, {user}};
    }
    if (key == HKEY_CLASSES_ROOT)
        return {kMachineHiveId, Hive::Machine, {"software", "classes"}, {u"SOFTWARE", u"Classes"}};
    return {kMachineHiveId, Hive::Machine, {}, {}};
}

// Whether the key lies in the hive of the calling thread's user.
bool IsOwnHive(const KeyLocation& where)
{
    return where.hive == Hive::Users && !where.path.empty() && where.path[0] == Fold(zq::CurrentUserName());
}

bool CanWriteAt(const KeyLocation& where)
{
    if (tSystemAccess || zq::IsCurrentUserAdministrator())
        return true;
    return IsOwnHive(where);
}

// A user's hive is that user's, SYSTEM's and the administrators' to open;
// HKEY_USERS itself (the names of the hives) and the machine's keys are open
// to every user.
bool CanReadAt(const KeyLocation& where)
{
    if (where.hive != Hive::Users || where.path.empty() || tSystemAccess || IsOwnHive(where))
        return true;
    return zq::IsCurrentUserAdministrator();
}

ACCESS_MASK NormalizeAccess(REGSAM desired, const KeyLocation& where)
{
    // The view flags and the generic bits are forms of request, not rights to keep; the generic
    // ones are turned into registry rights below. GENERIC_WRITE alone, for example, becomes
    // KEY_WRITE, which OpenOrCreate then checks as a write.
    ACCESS_MASK access = desired & ~(KEY_WOW64_RES | MAXIMUM_ALLOWED | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                                     GENERIC_ALL);
    if (desired & (GENERIC_READ | GENERIC_EXECUTE))
        access |= KEY_READ;
    if (desired & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (desired & GENERIC_ALL)
        access |= KEY_ALL_ACCESS;
    // MAXIMUM_ALLOWED adapts to the user: it adds KEY_ALL_ACCESS where writing is allowed and
    // KEY_READ elsewhere, so it does not itself make an open fail.
    if (desired & MAXIMUM_ALLOWED)
        access |= CanWriteAt(where) ? KEY_ALL_ACCESS : KEY_READ;
    return access;
}

struct PathPart {
    std::u16string name;
    std::string folded;
};

// Names are kept as UTF-8: a name with a lone surrogate (text that was not
// valid UTF-8 or UTF-16 to begin with) would be stored rewritten and could
// meet another name, so it is refused.
bool IsWellFormed(std::u16string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // A high surrogate with a low one right after it is a pair and both are skipped: D83D DE00
        // passes, while D83D at the end or DE00 alone reaches the test below and fails.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            return false;
    }
    return true;
}

// A failed statement of the session, else the given result: a damaged
// database never reads as a missing key or value.
LSTATUS Or(const Session& s, LSTATUS result) { return s.Status() != ERROR_SUCCESS ? s.Status() : result; }

// Splits "A\B\C" into its components; empty components (doubled or trailing
// backslashes) are skipped.
LSTATUS SplitKeyPath(LPCWSTR subKey, std::vector<PathPart>& parts)
{
    if (!subKey)
        return ERROR_SUCCESS;
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        std::size_t cut = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, cut);
        if (part.size() > kMaxKeyNameChars)
            return ERROR_INVALID_PARAMETER;
        if (!IsWellFormed(part))
            return ERROR_NO_UNICODE_TRANSLATION;
        if (!part.empty())
            parts.push_back({std::u16string(part), Fold(part)});
        if (cut == std::u16string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return ERROR_SUCCESS;
}

struct Origin {
    KeyLocation where;
    ACCESS_MASK access = KEY_ALL_ACCESS;
    bool predefined = false;
};

LSTATUS ResolveHandle(HKEY key, Origin& origin, std::uint64_t generation)
{
    if (IsPredefined(key)) {
        origin.where = PredefinedLocation(key);
        origin.predefined = true;
        return ERROR_SUCCESS;
    }
    auto open = KeyTable::Instance().Find(key);
    if (!open || open->generation != generation)
        return ERROR_INVALID_HANDLE;
    origin.where = open->where;
    origin.access = open->access;
    return ERROR_SUCCESS;
}

// The 32-bit view applies only to machine keys at or below SOFTWARE. A path that already has
// WOW6432Node as its second component is left alone, so the name is not inserted twice when a
// handle opened in that view is used again with the flag.
bool NeedsWow64Redirect(const std::vector<std::string>& fullPath, REGSAM desired, Hive hive)
{
    return (desired & KEY_WOW64_32KEY) && hive == Hive::Machine && !fullPath.empty() && fullPath[0] == "software" &&
           (fullPath.size() < 2 || fullPath[1] != "wow6432node");
}

std::optional<std::int64_t> FindChild(Session& s, std::int64_t parent, const std::string& folded)
{
    auto stmt = s.Prepare("SELECT id FROM keys WHERE parent = ?1 AND lname = ?2");
    stmt.Bind(1, parent).Bind(2, folded);
    if (stmt.Step())
        return stmt.Int(0);
    return std::nullopt;
}

bool KeyExists(Session& s, std::int64_t id)
{
    auto stmt = s.Prepare("SELECT 1 FROM keys WHERE id = ?1");
    stmt.Bind(1, id);
    return stmt.Step();
}

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const StoredValue&) const = default;
};

// ---- The journal of this process's writes (see RegistryJournal.h) ----

// A key by its path from its hive's root row (included): folded names, and
// the names as written.
struct KeyPath {
    std::vector<std::string> folded;
    std::vector<std::string> names;
    // Each component ends with a backslash, which a key name cannot hold, so different paths give
    // different texts: hkey_users and bob give hkey_users\bob\.
    std::string Id() const
    {
        std::string id;
        for (const std::string& part : folded)
            id += part + '\\';
        return id;
    }
    std::string Shown() const
    {
        std::string shown;
        for (const std::string& part : names)
            shown += (shown.empty() ? "" : "\\") + part;
        return shown;
    }
};

// The change of one value. An empty before means it did not exist, an empty after that it was
// deleted. The key is kept as a path and not as a row id, since a key deleted and made again gets
// a new row.
struct JournalValue {
    KeyPath key;
    std::string folded;
    std::string name;
    std::optional<StoredValue> before;
    std::optional<StoredValue> after;
};

// The writes of one registry call, recorded in the journal once they are
// committed.
struct PendingWrites {
    std::vector<JournalValue> values;
    std::vector<KeyPath> created;
    std::vector<KeyPath> deleted;
};

// Lets a registry call see without the mutex that nothing records. The mutex guards gJournal and
// the state it points to.
std::atomic<bool> gJournalOn{false};
std::mutex gJournalMutex;
std::shared_ptr<zq::RegistryJournal::State> gJournal;
thread_local PendingWrites* tPending = nullptr;

// Climbs from the row to its hive root, whose parent is 0, and turns the collected names round so
// that the root comes first. It reads the rows of the ancestors, so it must run while they still
// exist; a missing one gives false, and the caller then records nothing.
bool PathOfKey(Session& s, std::int64_t id, KeyPath& path)
{
    std::vector<std::pair<std::string, std::string>> upward;
    // A tree of keys is never deeper than this; a loop in a damaged one ends.
    constexpr int kMostDepth = 4096;
    for (int depth = 0; id != 0; ++depth) {
        if (depth == kMostDepth)
            return false;
        auto stmt = s.Prepare("SELECT parent, lname, name FROM keys WHERE id = ?1");
        stmt.Bind(1, id);
        if (!stmt.Step())
            return false;
        upward.emplace_back(stmt.Text(1), stmt.Text(2));
        id = stmt.Int(0);
    }
    path = {};
    for (auto it = upward.rbegin(); it != upward.rend(); ++it) {
        path.folded.push_back(it->first);
        path.names.push_back(it->second);
    }
    return !path.folded.empty();
}

// Collects the writes of one registry call while the journal records; the
// call hands them over once it committed, and drops them when it failed.
class JournalScope {
public:
    // The flag is read once and kept, so that the constructor and the destructor agree on whether
    // tPending was replaced, even if a journal starts or ends in between.
    JournalScope() : on_(gJournalOn.load(std::memory_order_acquire))
    {
        if (!on_)
            return;
        outer_ = tPending;
        tPending = &pending_;
    }
    // Whatever Committed did not hand over is dropped here with pending_.
    ~JournalScope()
    {
        if (on_)
            tPending = outer_;
    }
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

    bool On() const { return on_; }
    // A value of the key about to be written: what it holds now.
    void Value(Session& s, std::int64_t keyId, std::u16string_view name, std::optional<StoredValue> after);
    // Every value of the key about to be deleted, and the key.
    void DeletedKey(Session& s, std::int64_t keyId, bool keyGoes);
    // The call committed: its writes go to the journal (or to the call it
    // runs within).
    void Committed();

private:
    bool on_;
    PendingWrites* outer_ = nullptr;
    PendingWrites pending_;
};

// Must run before the statement that changes the value, because it reads the old type and bytes
// from the table; afterwards it would record the new data as the old.
void JournalScope::Value(Session& s, std::int64_t keyId, std::u16string_view name, std::optional<StoredValue> after)
{
    if (!on_)
        return;
    JournalValue value;
    if (!PathOfKey(s, keyId, value.key))
        return;
    value.folded = Fold(name);
    value.name = zq::WideToUtf8(name);
    auto stmt = s.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND lname = ?2");
    stmt.Bind(1, keyId).Bind(2, value.folded);
    if (stmt.Step())
        value.before = StoredValue{static_cast<DWORD>(stmt.Int(0)), stmt.Blob(1)};
    value.after = std::move(after);
    pending_.values.push_back(std::move(value));
}

// Records each value as going from its present content to nothing. keyGoes is false when only the
// content of the key is removed and the key stays, as in RegDeleteTreeW without a subkey. Like
// Value, it needs the rows still in place.
void JournalScope::DeletedKey(Session& s, std::int64_t keyId, bool keyGoes)
{
    if (!on_)
        return;
    KeyPath key;
    if (!PathOfKey(s, keyId, key))
        return;
    auto stmt = s.Prepare("SELECT lname, name, type, data FROM vals WHERE key = ?1");
    stmt.Bind(1, keyId);
    while (stmt.Step())
        pending_.values.push_back({key, stmt.Text(0), stmt.Text(1),
                                   StoredValue{static_cast<DWORD>(stmt.Int(2)), stmt.Blob(3)}, std::nullopt});
    if (keyGoes)
        pending_.deleted.push_back(std::move(key));
}

// A key the calling thread's registry call inserts.
void NoteCreatedKey(Session& s, std::int64_t id)
{
    if (!tPending)
        return;
    KeyPath key;
    if (PathOfKey(s, id, key))
        tPending->created.push_back(std::move(key));
}

} // namespace

namespace zq {

// What the recording has gathered since it began, merged to one entry for each value and key.
// recording turns false at PutBack, after which nothing more is added.
struct RegistryJournal::State {
    bool recording = true;
    // By key path and folded value name.
    std::map<std::string, JournalValue> values;
    std::map<std::string, KeyPath> created;
    std::map<std::string, KeyPath> deleted;
};

} // namespace zq

namespace {

// Called after a successful commit. Within another call the writes move to the outer scope, which
// may still fail and drop them; otherwise they are merged into the journal.
void JournalScope::Committed()
{
    if (!on_)
        return;
    if (outer_) {
        auto append = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
        append(outer_->values, pending_.values);
        append(outer_->created, pending_.created);
        append(outer_->deleted, pending_.deleted);
        pending_ = {};
        return;
    }
    // Written, and not yet in the journal: the moment a put-back that did
    // not wait for the write would miss it.
    for (const JournalValue& value : pending_.values)
        zq::StoreWriteTestPoint("registry", zq::Utf8ToWide(value.name));
    std::lock_guard lock(gJournalMutex);
    if (!gJournal || !gJournal->recording) {
        pending_ = {};
        return;
    }
    zq::RegistryJournal::State& journal = *gJournal;
    // A key made again after the run deleted it was there before; one
    // deleted after the run made it was not.
    for (KeyPath& key : pending_.created) {
        if (journal.deleted.erase(key.Id()) == 0)
            journal.created.emplace(key.Id(), std::move(key));
    }
    for (KeyPath& key : pending_.deleted) {
        if (journal.created.erase(key.Id()) == 0)
            journal.deleted.emplace(key.Id(), std::move(key));
    }
    for (JournalValue& value : pending_.values) {
        const std::string id = value.key.Id() + '\0' + value.folded;
        auto it = journal.values.find(id);
        // The first old content and the last new content are kept. A value that goes from 1 to 2
        // to 3 ends as before 1 and after 3, so one step puts back 1.
        if (it == journal.values.end())
            journal.values.emplace(id, std::move(value));
        else
            it->second.after = std::move(value.after);
    }
    pending_ = {};
}

// Commits a write session and hands its writes to the journal.
LSTATUS Committed(Session& s, JournalScope& journal)
{
    const LSTATUS rc = s.Commit();
    if (rc == ERROR_SUCCESS)
        journal.Committed();
    return rc;
}

// Adds one key row and notes it for the journal when a scope is active. Walk passes the same
// variable as parent and as id, which works because parent is taken by value and bound before id
// is written.
bool InsertKey(Session& s, std::int64_t parent, const PathPart& part, std::int64_t& id)
{
    auto stmt = s.Prepare("INSERT INTO keys(parent, lname, name, written) VALUES(?1, ?2, ?3, ?4)");
    stmt.Bind(1, parent).Bind(2, part.folded).Bind(3, zq::WideToUtf8(part.name)).Bind(4, NowFileTime());
    if (!stmt.Run())
        return false;
    id = s.LastInsertId();
    NoteCreatedKey(s, id);
    return true;
}

// Walks (and, when asked, creates) the components below a start row.
LSTATUS Walk(Session& s, std::int64_t start, const std::vector<PathPart>& parts, bool create, std::int64_t& id,
             bool& created)
{
    // With no parts the answer is the start row, not checked to exist; OpenOrCreate therefore
    // tests the handle's own row afterwards.
    id = start;
    created = false;
    for (const PathPart& part : parts) {
        if (auto child = FindChild(s, id, part.folded)) {
            id = *child;
            continue;
        }
        if (!create)
            return Or(s, ERROR_FILE_NOT_FOUND);
        if (!InsertKey(s, id, part, id))
            return Or(s, ERROR_REGISTRY_IO_FAILED);
        created = true;
    }
    return ERROR_SUCCESS;
}

// Opens or creates a key below a handle; the shared body of RegOpenKeyExW and
// RegCreateKeyExW.
LSTATUS OpenOrCreate(HKEY key, LPCWSTR subKey, REGSAM desired, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<PathPart> parts;
    if (LSTATUS rc = SplitKeyPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    JournalScope journal;
    Session s(Database::Instance(), create);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    Origin origin;
    if (LSTATUS rc = ResolveHandle(key, origin, s.Generation()); rc != ERROR_SUCCESS)
        return rc;

    KeyLocation target = origin.where;
    // The full path from the hive root is needed, also when the start is an open handle, because
    // the access rules and the 32-bit view are decided by the whole path and not by subKey alone.
    for (const PathPart& part : parts) {
        target.path.push_back(part.folded);
        target.names.push_back(part.name);
    }
    if (!CanReadAt(target))
        return ERROR_ACCESS_DENIED;
    std::int64_t start = origin.where.id;
    std::vector<PathPart> walk;
    // HKEY_LOCAL_MACHINE with SOFTWARE\Vendor and KEY_WOW64_32KEY turns {software, vendor} into
    // {software, wow6432node, vendor}, walked from row 1. The target is changed too, so the new
    // handle carries the redirected path.
    if (NeedsWow64Redirect(target.path, desired, target.hive)) {
        // The 32-bit view: the whole path again from the hive root, with
        // WOW6432Node inserted below SOFTWARE.
        target.path.insert(target.path.begin() + 1, "wow6432node");
        target.names.insert(target.names.begin() + 1, zq::Utf8ToWide(kWow64Node));
        start = HiveRootId(target.hive);
        for (std::size_t i = 0; i < target.path.size(); ++i)
            walk.push_back({target.names[i], target.path[i]});
    } else {
        // A predefined root may stand for a path, as HKEY_CLASSES_ROOT does for SOFTWARE\Classes,
        // so those components are walked first from the hive root. An opened handle already names
        // its row and needs only the new parts.
        if (origin.predefined) {
            start = HiveRootId(target.hive);
            for (std::size_t i = 0; i < origin.where.path.size(); ++i)
                walk.push_back({origin.where.names[i], origin.where.path[i]});
        }
        walk.insert(walk.end(), parts.begin(), parts.end());
    }

    ACCESS_MASK access = NormalizeAccess(desired, target);
    // Write rights asked for outright where the user may not write fail the open, instead of being
    // taken away silently. Later calls on the handle go by the rights stored with it.
    if ((access & kWriteRights) && !CanWriteAt(target))
        return ERROR_ACCESS_DENIED;

    std::int64_t id = 0;
    bool created = false;
    // The first walk only looks, so that RegCreateKeyExW on an existing key opens it without
    // needing KEY_CREATE_SUB_KEY or, for read rights, permission to write. Only when a component
    // is missing are both checked and the walk repeated with creation.
    LSTATUS rc = Walk(s, start, walk, false, id, created);
    if (rc == ERROR_FILE_NOT_FOUND && create) {
        if (!(origin.access & KEY_CREATE_SUB_KEY) || !CanWriteAt(target))
            return ERROR_ACCESS_DENIED;
        rc = Walk(s, start, walk, true, id, created);
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    // The handle's key may have been deleted through another handle. This catches it even when
    // subKey is empty and the walk looked at no row.
    if (!origin.predefined && !KeyExists(s, origin.where.id))
        return Or(s, ERROR_KEY_DELETED);
    if (LSTATUS failed = Or(s, ERROR_SUCCESS); failed != ERROR_SUCCESS)
        return failed;
    if (create) {
        if (LSTATUS commit = s.Commit(); commit != ERROR_SUCCESS)
            return commit;
        journal.Committed();
    }
    // The handle is entered in the table only after the commit, so a failed commit leaves *result
    // null and no handle behind.
    target.id = id;
    *result = KeyTable::Instance().Add({target, access, s.Generation()});
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// A handle resolved for one operation that needs the given rights.
LSTATUS ResolveFor(Session& s, HKEY key, ACCESS_MASK needed, KeyLocation& where)
{
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    Origin origin;
    if (LSTATUS rc = ResolveHandle(key, origin, s.Generation()); rc != ERROR_SUCCESS)
        return rc;
    // For an opened handle its stored rights decide, whoever calls now. A predefined root comes
    // with KEY_ALL_ACCESS, so a write through it is checked against the current user below.
    if ((origin.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    if ((needed & kWriteRights) && origin.predefined && !CanWriteAt(origin.where))
        return ERROR_ACCESS_DENIED;
    where = origin.where;
    if (origin.predefined && !origin.where.path.empty()) {
        // HKCU and HKCR stand for keys that may not exist yet.
        std::vector<PathPart> walk;
        for (std::size_t i = 0; i < origin.where.path.size(); ++i)
            walk.push_back({origin.where.names[i], origin.where.path[i]});
        bool created = false;
        // Only a writing call makes the missing keys: RegSetValueExW on HKEY_CURRENT_USER can
        // create the user's key, while a read of it gives ERROR_FILE_NOT_FOUND. The walk also
        // replaces where.id, which until then is the id of the hive root.
        bool create = (needed & kWriteRights) != 0;
        return Walk(s, HiveRootId(where.hive), walk, create, where.id, created);
    }
    return ERROR_SUCCESS;
}

LSTATUS CheckValueName(LPCWSTR name)
{
    if (!name)
        return ERROR_SUCCESS;
    const std::size_t length = zq::WideLengthBounded(name, kMaxValueNameChars + 1);
    if (length > kMaxValueNameChars)
        return ERROR_INVALID_PARAMETER;
    return IsWellFormed(std::u16string_view(name, length)) ? ERROR_SUCCESS : ERROR_NO_UNICODE_TRANSLATION;
}

std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

LSTATUS ReadValue(Session& s, std::int64_t keyId, LPCWSTR name, StoredValue& value)
{
    auto stmt = s.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND lname = ?2");
    stmt.Bind(1, keyId).Bind(2, Fold(ValueName(name)));
    if (stmt.Step()) {
        value.type = static_cast<DWORD>(stmt.Int(0));
        value.data = stmt.Blob(1);
        return ERROR_SUCCESS;
    }
    if (stmt.Error())
        return stmt.Error();
    // No row has two causes, told apart here: the key is there but has no such value, or the key
    // itself was deleted while the handle was open.
    const bool exists = KeyExists(s, keyId);
    return Or(s, exists ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
}

// Copies stored bytes out under the two-call size protocol.
LSTATUS CopyOut(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    if (!dataSize)
        return ERROR_SUCCESS;
    // The caller's capacity is read before *dataSize is overwritten with the true size. With 10
    // stored bytes and room for 4, *dataSize becomes 10, nothing is copied and ERROR_MORE_DATA
    // tells the caller to come again with more room.
    DWORD capacity = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < bytes.size())
        return ERROR_MORE_DATA;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

void TouchKey(Session& s, std::int64_t id)
{
    auto stmt = s.Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    stmt.Bind(1, id).Bind(2, NowFileTime()).Run();
}

// Lists the row and all below it, children before their parent and the start row last. A key 5
// with children 6 and 7, where 6 holds 8, gives 8, 6, 7, 5 when 6 is read first.
void CollectSubtree(Session& s, std::int64_t id, std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> children;
    {
        auto stmt = s.Prepare("SELECT id FROM keys WHERE parent = ?1");
        stmt.Bind(1, id);
        while (stmt.Step())
            children.push_back(stmt.Int(0));
    }
    for (std::int64_t child : children)
        CollectSubtree(s, child, ids);
    ids.push_back(id);
}

bool DeleteKeyRow(Session& s, std::int64_t id)
{
    auto values = s.Prepare("DELETE FROM vals WHERE key = ?1");
    auto key = s.Prepare("DELETE FROM keys WHERE id = ?1");
    return values.Bind(1, id).Run() && key.Bind(1, id).Run();
}

bool HasChildren(Session& s, std::int64_t id)
{
    auto stmt = s.Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    stmt.Bind(1, id);
    return stmt.Step();
}

bool IsHiveRoot(std::int64_t id) { return id == kMachineHiveId || id == kUsersHiveId; }

// Finds the subkey to delete below a handle, checking the caller may delete there.
LSTATUS LocateForDelete(Session& s, HKEY key, LPCWSTR subKey, REGSAM view, std::int64_t& id)
{
    // Opening the key does the checks: the path, the view and, as DELETE counts as a write right,
    // permission to write there. The handle serves only for this and is closed again; the copied
    // entry gives the row id.
    HKEY opened = nullptr;
    LSTATUS rc = RegOpenKeyExW(key, subKey, 0, DELETE | KEY_ENUMERATE_SUB_KEYS | (view & KEY_WOW64_RES), &opened);
    if (rc != ERROR_SUCCESS)
        return rc;
    auto open = KeyTable::Instance().Find(opened);
    RegCloseKey(opened);
    if (!open)
        return ERROR_INVALID_HANDLE;
    id = open->where.id;
    // An empty subKey names the handle's own key, so the search can arrive at a hive root, which
    // must stay because walks start from it.
    if (IsHiveRoot(id) || (open->where.hive == Hive::Users && open->where.path.size() == 0))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS DeleteKey(HKEY key, LPCWSTR subKey, REGSAM view)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    JournalScope journal;
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    std::int64_t id = 0;
    if (LSTATUS rc = LocateForDelete(s, key, subKey, view, id); rc != ERROR_SUCCESS)
        return rc;
    if (HasChildren(s, id))
        return ERROR_ACCESS_DENIED;
    // The record is taken before the rows go, since DeletedKey reads the path and the values from
    // them.
    journal.DeletedKey(s, id, true);
    if (!DeleteKeyRow(s, id))
        return Or(s, ERROR_REGISTRY_IO_FAILED);
    return Committed(s, journal);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

DWORD TypeFlag(DWORD type)
{
    switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
    }
}

std::u16string BytesToWide(const std::vector<BYTE>& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

// %NAME% references replaced from the environment; unknown ones stay as written.
std::u16string ExpandReferences(std::u16string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find(u'%', i);
        // A lone percent sign has no partner, so the rest is copied as it is. When a name is
        // unknown, both of its signs are used up: with A unset, %A%B% keeps %A% and then B%, and B
        // is not looked up.
        std::size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        std::string name = zq::WideToUtf8(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
            out += zq::Utf8ToWide(value);
        else
            out.append(text.substr(open, close - open + 1));
        i = close + 1;
    }
    return out;
}

// Makes a string value terminated (and a multi-string doubly terminated), as
// RegGetValueW promises.
void TerminateString(DWORD type, std::vector<BYTE>& data)
{
    if (data.size() % 2)
        data.push_back(0);
    auto endsWithNul = [&](std::size_t from) {
        return data.size() >= from + 2 && data[data.size() - 2 - from] == 0 && data[data.size() - 1 - from] == 0;
    };
    if (!endsWithNul(0))
        data.insert(data.end(), {0, 0});
    // The second terminator is looked for just before the last one. The bytes 61 00 00 00 have
    // only one and grow to six; an empty multi-string keeps its two bytes, as it has no string to
    // end.
    if (type == REG_MULTI_SZ && data.size() > 2 && !endsWithNul(2))
        data.insert(data.end(), {0, 0});
}

LSTATUS ShapeForGetValue(DWORD flags, StoredValue& value)
{
    // Expansion comes before the type filter and changes the type, so a REG_EXPAND_SZ value meets
    // RRF_RT_REG_SZ. Text after the first zero character is dropped, and the new bytes include the
    // terminator.
    if (value.type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
        std::u16string text = BytesToWide(value.data);
        text = ExpandReferences(std::u16string_view(text.c_str()));
        value.data.assign(reinterpret_cast<const BYTE*>(text.c_str()),
                          reinterpret_cast<const BYTE*>(text.c_str()) + (text.size() + 1) * 2);
        value.type = REG_SZ;
    }
    if (!(TypeFlag(value.type) & flags & RRF_RT_ANY))
        return ERROR_UNSUPPORTED_TYPE;
    if (value.type == REG_DWORD && value.data.size() != sizeof(DWORD))
        return ERROR_DATATYPE_MISMATCH;
    if (value.type == REG_QWORD && value.data.size() != sizeof(QWORD))
        return ERROR_DATATYPE_MISMATCH;
    if (IsStringType(value.type))
        TerminateString(value.type, value.data);
    return ERROR_SUCCESS;
}

// An enumerated name into the caller's buffer of *length characters; on
// success *length is the name's length without its terminator.
LSTATUS CopyName(const std::u16string& found, LPWSTR name, LPDWORD length)
{
    // *length must leave room for the terminator: a name of 5 characters needs at least 6. When it
    // is too small, *length stays unchanged and so does not tell the needed size.
    if (*length <= found.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), (found.size() + 1) * sizeof(WCHAR));
    *length = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
}

std::int64_t HiveRootOf(const KeyPath& key)
{
    return key.folded.front() == "hkey_users" ? kUsersHiveId : kMachineHiveId;
}

// The key's row, made with its missing parents when `create` is set; 0 when
// it is not there.
std::int64_t FindKeyRow(Session& s, const KeyPath& key, bool create)
{
    std::vector<PathPart> walk;
    // The walk starts at 1 because component 0 is the hive root, which HiveRootOf turns into a row
    // id.
    for (std::size_t i = 1; i < key.folded.size(); ++i)
        walk.push_back({zq::Utf8ToWide(key.names[i]), key.folded[i]});
    std::int64_t id = 0;
    bool created = false;
    return Walk(s, HiveRootOf(key), walk, create, id, created) == ERROR_SUCCESS ? id : 0;
}

std::optional<StoredValue> ValueAt(Session& s, std::int64_t keyId, const std::string& folded)
{
    // A missing key counts as a missing value, so PutBack finds a deleted value unchanged when its
    // key went too.
    if (keyId == 0)
        return std::nullopt;
    auto stmt = s.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND lname = ?2");
    stmt.Bind(1, keyId).Bind(2, folded);
    if (!stmt.Step())
        return std::nullopt;
    return StoredValue{static_cast<DWORD>(stmt.Int(0)), stmt.Blob(1)};
}

bool HoldsNothing(Session& s, std::int64_t id)
{
    auto stmt = s.Prepare("SELECT 1 FROM vals WHERE key = ?1 LIMIT 1");
    stmt.Bind(1, id);
    return !stmt.Step() && !HasChildren(s, id);
}

// Entry points answer a code, never an exception (allocation failures).
template <typename Body>
LSTATUS Guard(Body body)
{
    try {
        return body();
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

namespace zq {

// The former state is put back at the end, so that scopes can be nested. As the flag is per
// thread, the object must end on the thread that made it.
ScopedRegistrySystemAccess::ScopedRegistrySystemAccess() : previous_(tSystemAccess) { tSystemAccess = true; }
ScopedRegistrySystemAccess::~ScopedRegistrySystemAccess() { tSystemAccess = previous_; }

} // namespace zq

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    return Guard([&]() -> LSTATUS { return OpenOrCreate(key, subKey, desired, false, result, nullptr); });
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return Guard([&]() -> LSTATUS { return OpenOrCreate(key, subKey, desired, true, result, disposition); });
}

LSTATUS RegCloseKey(HKEY key)
{
    if (IsPredefined(key))
        return ERROR_SUCCESS;
    return KeyTable::Instance().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    return Guard([&]() -> LSTATUS {
        if (data && !dataSize)
            return ERROR_INVALID_PARAMETER;
        if (LSTATUS rc = CheckValueName(valueName); rc != ERROR_SUCCESS)
            return rc;
        Session s(Database::Instance(), false);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_QUERY_VALUE, where); rc != ERROR_SUCCESS)
            return rc;
        StoredValue value;
        if (LSTATUS rc = ReadValue(s, where.id, valueName, value); rc != ERROR_SUCCESS)
            return rc;
        if (type)
            *type = value.type;
        return CopyOut(value.data, data, dataSize);
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    return Guard([&]() -> LSTATUS {
        if (!data && dataSize)
            return ERROR_NOACCESS;
        if (dataSize > zq::kMaxRegistryValueBytes)
            return ERROR_INVALID_PARAMETER;
        if (LSTATUS rc = CheckValueName(valueName); rc != ERROR_SUCCESS)
            return rc;
        JournalScope journal;
        Session s(Database::Instance(), true);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_SET_VALUE, where); rc != ERROR_SUCCESS)
            return rc;
        // The key may have been deleted since it was opened; its row is tested so that the caller
        // gets ERROR_KEY_DELETED and no value is written for a missing key.
        if (!KeyExists(s, where.id))
            return Or(s, ERROR_KEY_DELETED);
        std::u16string_view name = ValueName(valueName);
        if (journal.On()) {
            const BYTE* bytes = data ? data : reinterpret_cast<const BYTE*>("");
            journal.Value(s, where.id, name, StoredValue{type, std::vector<BYTE>(bytes, bytes + dataSize)});
        }
        // The folded name decides whether a value exists. Writing PATH over Path changes type and
        // data but keeps the name as first written, and the row's id, which gives its place in
        // RegEnumValueW.
        auto stmt = s.Prepare("INSERT INTO vals(key, lname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                              "ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
        stmt.Bind(1, where.id).Bind(2, Fold(name)).Bind(3, zq::WideToUtf8(name)).Bind(4, type);
        stmt.BindBlob(5, data, dataSize);
        if (!stmt.Run())
            return stmt.Error();
        TouchKey(s, where.id);
        return Committed(s, journal);
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    return Guard([&]() -> LSTATUS {
        if (LSTATUS rc = CheckValueName(valueName); rc != ERROR_SUCCESS)
            return rc;
        JournalScope journal;
        Session s(Database::Instance(), true);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_SET_VALUE, where); rc != ERROR_SUCCESS)
            return rc;
        // Noted before it is known whether the value exists. When no row was deleted, the call
        // returns without Committed and the note is dropped.
        journal.Value(s, where.id, ValueName(valueName), std::nullopt);
        auto stmt = s.Prepare("DELETE FROM vals WHERE key = ?1 AND lname = ?2");
        stmt.Bind(1, where.id).Bind(2, Fold(ValueName(valueName)));
        if (!stmt.Run())
            return stmt.Error();
        if (s.Changes() == 0)
            return Or(s, KeyExists(s, where.id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
        TouchKey(s, where.id);
        return Committed(s, journal);
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    return Guard([&]() -> LSTATUS { return DeleteKey(key, subKey, 0); });
}

LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM view, DWORD reserved)
{
    return Guard([&]() -> LSTATUS { return DeleteKey(key, subKey, view); });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    return Guard([&]() -> LSTATUS {
        JournalScope journal;
        Session s(Database::Instance(), true);
        if (s.Status() != ERROR_SUCCESS)
            return s.Status();
        std::int64_t id = 0;
        // Without a subkey the key itself stays and only its values and subkeys go, so the
        // handle's own rights are checked; with one, the named key goes too.
        bool keepKey = !subKey || !*subKey;
        if (keepKey) {
            KeyLocation where;
            if (LSTATUS rc = ResolveFor(s, key, KEY_SET_VALUE | DELETE, where); rc != ERROR_SUCCESS)
                return rc;
            id = where.id;
        } else if (LSTATUS rc = LocateForDelete(s, key, subKey, 0, id); rc != ERROR_SUCCESS) {
            return rc;
        }
        std::vector<std::int64_t> ids;
        CollectSubtree(s, id, ids);
        if (keepKey) {
            // CollectSubtree puts the start row last, so this takes the kept key off the list.
            ids.pop_back();
            journal.DeletedKey(s, id, false);
            auto values = s.Prepare("DELETE FROM vals WHERE key = ?1");
            if (!values.Bind(1, id).Run())
                return values.Error();
        }
        // Children come first, which DeletedKey needs: it climbs through the rows of the parents,
        // and these are deleted later than the child. All of it falls under one commit.
        for (std::int64_t doomed : ids) {
            journal.DeletedKey(s, doomed, true);
            if (!DeleteKeyRow(s, doomed))
                return Or(s, ERROR_REGISTRY_IO_FAILED);
        }
        return Committed(s, journal);
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime)
{
    return Guard([&]() -> LSTATUS {
        if (!name || !nameLength)
            return ERROR_INVALID_PARAMETER;
        Session s(Database::Instance(), false);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_ENUMERATE_SUB_KEYS, where); rc != ERROR_SUCCESS)
            return rc;
        // The index is a position in the order of folded names at this moment. Deleting the key at
        // index 0 moves the next one to 0, so a caller that deletes while counting upwards skips
        // keys.
        auto stmt = s.Prepare("SELECT name, written FROM keys WHERE parent = ?1 ORDER BY lname LIMIT 1 OFFSET ?2");
        stmt.Bind(1, where.id).Bind(2, index);
        if (!stmt.Step())
            return stmt.Error() ? stmt.Error() : ERROR_NO_MORE_ITEMS;
        if (LSTATUS rc = CopyName(zq::Utf8ToWide(stmt.Text(0)), name, nameLength); rc != ERROR_SUCCESS)
            return rc;
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = 0;
        if (classLength)
            *classLength = 0;
        StoreFileTime(lastWriteTime, stmt.Int(1));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize)
{
    return Guard([&]() -> LSTATUS {
        if (!valueName || !valueNameLength || (data && !dataSize))
            return ERROR_INVALID_PARAMETER;
        Session s(Database::Instance(), false);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_QUERY_VALUE, where); rc != ERROR_SUCCESS)
            return rc;
        auto stmt = s.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
        stmt.Bind(1, where.id).Bind(2, index);
        if (!stmt.Step())
            return stmt.Error() ? stmt.Error() : ERROR_NO_MORE_ITEMS;
        std::vector<BYTE> bytes = stmt.Blob(2);
        // Name and type are given before the data is tried, so when only the data is too large,
        // the name is already filled in and *dataSize holds the needed size.
        if (LSTATUS rc = CopyName(zq::Utf8ToWide(stmt.Text(0)), valueName, valueNameLength); rc != ERROR_SUCCESS)
            return rc;
        if (type)
            *type = static_cast<DWORD>(stmt.Int(1));
        return CopyOut(bytes, data, dataSize);
    });
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                         LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime)
{
    return Guard([&]() -> LSTATUS {
        Session s(Database::Instance(), false);
        KeyLocation where;
        if (LSTATUS rc = ResolveFor(s, key, KEY_QUERY_VALUE, where); rc != ERROR_SUCCESS)
            return rc;
        auto keyRow = s.Prepare("SELECT written FROM keys WHERE id = ?1");
        keyRow.Bind(1, where.id);
        if (!keyRow.Step())
            return keyRow.Error() ? keyRow.Error() : ERROR_KEY_DELETED;
        StoreFileTime(lastWriteTime, keyRow.Int(0));
        // Lengths are in characters of UTF-16, counted from the stored UTF-8.
        auto children = s.Prepare("SELECT name FROM keys WHERE parent = ?1");
        children.Bind(1, where.id);
        DWORD count = 0, longest = 0;
        while (children.Step()) {
            ++count;
            longest = std::max<DWORD>(longest, static_cast<DWORD>(zq::Utf8ToWide(children.Text(0)).size()));
        }
        auto valueRows = s.Prepare("SELECT name, length(data) FROM vals WHERE key = ?1");
        valueRows.Bind(1, where.id);
        DWORD valueCount = 0, longestName = 0, largest = 0;
        while (valueRows.Step()) {
            ++valueCount;
            longestName = std::max<DWORD>(longestName, static_cast<DWORD>(zq::Utf8ToWide(valueRows.Text(0)).size()));
            largest = std::max<DWORD>(largest, static_cast<DWORD>(valueRows.Int(1)));
        }
        // The loops end alike on the last row and on a failed statement; this check stops partial
        // counts from being given out as complete.
        if (LSTATUS failed = Or(s, ERROR_SUCCESS); failed != ERROR_SUCCESS)
            return failed;
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = 0;
        if (classLength)
            *classLength = 0;
        if (subKeys)
            *subKeys = count;
        if (maxSubKeyLength)
            *maxSubKeyLength = longest;
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = valueCount;
        if (maxValueNameLength)
            *maxValueNameLength = longestName;
        if (maxValueLength)
            *maxValueLength = largest;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data, LPDWORD dataSize)
{
    return Guard([&]() -> LSTATUS {
        if ((data && !dataSize) || !(flags & RRF_RT_ANY))
            return ERROR_INVALID_PARAMETER;
        // ERROR_MORE_DATA is left out because CopyOut has by then replaced *dataSize with the
        // needed size: with 4 bytes of room for 10, clearing 10 would write past the buffer. At
        // the other failures *dataSize is still the caller's capacity.
        auto zeroOnFailure = [&](LSTATUS rc) {
            if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA && (flags & RRF_ZEROONFAILURE) && data && dataSize)
                std::memset(data, 0, *dataSize);
            return rc;
        };
        HKEY source = key;
        HKEY opened = nullptr;
        if (subKey && *subKey) {
            REGSAM view = (flags & RRF_SUBKEY_WOW6432KEY) ? KEY_WOW64_32KEY : 0;
            if (LSTATUS rc = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE | view, &opened); rc != ERROR_SUCCESS)
                return zeroOnFailure(rc);
            source = opened;
        }
        StoredValue stored;
        // From here errors are collected in rc and not returned at once, so that the handle opened
        // above is closed after a failed read too.
        LSTATUS rc = ERROR_SUCCESS;
        {
            Session s(Database::Instance(), false);
            KeyLocation where;
            rc = CheckValueName(value);
            if (rc == ERROR_SUCCESS)
                rc = ResolveFor(s, source, KEY_QUERY_VALUE, where);
            if (rc == ERROR_SUCCESS)
                rc = ReadValue(s, where.id, value, stored);
        }
        if (opened)
            RegCloseKey(opened);
        if (rc == ERROR_SUCCESS)
            rc = ShapeForGetValue(flags, stored);
        if (rc != ERROR_SUCCESS)
            return zeroOnFailure(rc);
        if (type)
            *type = stored.type;
        return zeroOnFailure(CopyOut(stored.data, static_cast<LPBYTE>(data), dataSize));
    });
}

LSTATUS RegFlushKey(HKEY key)
{
    // Every write is committed when its call returns; there is nothing to flush.
    if (IsPredefined(key) || KeyTable::Instance().Find(key))
        return ERROR_SUCCESS;
    return ERROR_INVALID_HANDLE;
}

namespace zq {

RegistryJournal::RegistryJournal()
{
    std::lock_guard lock(gJournalMutex);
    // One journal records at a time. A second object gets no state: its Recording is false and its
    // PutBack does nothing.
    if (gJournal)
        return;
    state_ = std::make_shared<State>();
    gJournal = state_;
    gJournalOn.store(true, std::memory_order_release);
}

RegistryJournal::~RegistryJournal()
{
    std::lock_guard lock(gJournalMutex);
    if (state_ && gJournal == state_) {
        gJournal.reset();
        gJournalOn.store(false, std::memory_order_release);
    }
}

bool RegistryJournal::Recording() const
{
    std::lock_guard lock(gJournalMutex);
    return state_ && state_->recording;
}

DWORD RegistryJournal::PutBack(std::vector<std::string>& left)
{
    if (!state_)
        return ERROR_SUCCESS;
    State written;
    {
        std::lock_guard lock(gJournalMutex);
        // Recording ends before anything is put back, and the entries are moved out under the
        // lock. A second call finds recording false and returns at once.
        if (gJournal == state_) {
            gJournal.reset();
            gJournalOn.store(false, std::memory_order_release);
        }
        if (!state_->recording)
            return ERROR_SUCCESS;
        state_->recording = false;
        written = std::move(*state_);
    }
    return Guard([&]() -> LSTATUS {
        // No JournalScope is set up here, so the put-back itself is not recorded.
        Session s(Database::Instance(), true);
        if (s.Status() != ERROR_SUCCESS)
            return s.Status();
        const auto byDepth = [](const std::map<std::string, KeyPath>& keys, bool deepestFirst) {
            std::vector<const KeyPath*> sorted;
            for (const auto& entry : keys)
                sorted.push_back(&entry.second);
            // Sorted by number of components: a parent has fewer than its child, so it is made
            // before the child and deleted after it.
            std::stable_sort(sorted.begin(), sorted.end(), [&](const KeyPath* a, const KeyPath* b) {
                return deepestFirst ? a->folded.size() > b->folded.size() : a->folded.size() < b->folded.size();
            });
            return sorted;
        };
        // The keys the process deleted come back, parents first.
        for (const KeyPath* key : byDepth(written.deleted, false))
            FindKeyRow(s, *key, true);
        for (const auto& [id, value] : written.values) {
            if (value.before == value.after)
                continue;
            const std::int64_t keyId = FindKeyRow(s, value.key, false);
            // A value is put back only while it still holds what this process last wrote. With
            // before 1 and after 2, a present 2 becomes 1 again, but a present 3 was written since
            // by something the journal did not record, so it stays and its name goes into left.
            if (ValueAt(s, keyId, value.folded) != value.after) {
                left.push_back(value.key.Shown() + "\\" + (value.name.empty() ? "(Default)" : value.name));
                continue;
            }
            if (value.before) {
                // keyId is 0 when the value's key is gone, which matches a deleted value; the key
                // is then made again so that the value has a row to belong to.
                const std::int64_t at = keyId != 0 ? keyId : FindKeyRow(s, value.key, true);
                if (at == 0)
                    return Or(s, ERROR_REGISTRY_IO_FAILED);
                auto stmt = s.Prepare("INSERT INTO vals(key, lname, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                                      "ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = "
                                      "excluded.data");
                stmt.Bind(1, at).Bind(2, value.folded).Bind(3, value.name).Bind(4, value.before->type);
                stmt.BindBlob(5, value.before->data.data(), value.before->data.size());
                if (!stmt.Run())
                    return stmt.Error();
                TouchKey(s, at);
            } else {
                auto stmt = s.Prepare("DELETE FROM vals WHERE key = ?1 AND lname = ?2");
                if (!stmt.Bind(1, keyId).Bind(2, value.folded).Run())
                    return stmt.Error();
                TouchKey(s, keyId);
            }
        }
        // The keys it made go again, deepest first, where they hold nothing.
        for (const KeyPath* key : byDepth(written.created, true)) {
            // Only a key without values and subkeys goes, so what others put there stays. If A and
            // A\B were made, B goes first, which leaves A empty for its own turn.
            const std::int64_t id = FindKeyRow(s, *key, false);
            if (id != 0 && !IsHiveRoot(id) && HoldsNothing(s, id) && !DeleteKeyRow(s, id))
                return Or(s, ERROR_REGISTRY_IO_FAILED);
        }
        // The whole put-back is one commit; the returns above on a failed statement skip it.
        return s.Commit();
    });
}

} // namespace zq
