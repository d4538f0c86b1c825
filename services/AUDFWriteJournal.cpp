/*
 * Remembers what each settings value held before this process first wrote it and after its last
 * write, with the keys it created or deleted, and can undo all of it. Writers report through the
 * Note functions, which reach the one process-wide journal under its mutex. PutBack first detaches
 * that journal and moves its records out, then replays them through a controller of its own:
 * deleted keys, then values, then removal of created keys. That order matters, because a created
 * key can go only once its values have gone.
 */
#include "services/AUDFWriteJournal.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/ProcessWide.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AUDFController.h"

namespace AUDF {

namespace {

// Path and name keep the spelling of the first write, for writing back and for reports. An empty
// optional means the value was not there, so an empty before with a filled after is a value
// PutBack deletes.
struct SJournalValue {
    std::u16string keyPath;
    std::u16string name;
    std::optional<StoreJournal::SValue> before;
    std::optional<StoreJournal::SValue> after;
};

// Names that differ only in case share one entry. Backslashes are left as they are, so paths
// should have passed through KeyPathOf first.
std::string IdOf(const std::u16string& keyPath) { return zq::WideToUtf8(zq::WideLower(keyPath)); }

} // namespace

struct CStoreWriteJournal::SState {
    // Goes false once, under the shared mutex, which is how a second PutBack knows there is
    // nothing left to do.
    bool recording = true;
    // The library the writes went through (empty: the built-in data file).
    std::u16string library;
    // By folded key path and value name.
    std::map<std::string, SJournalValue> values;
    // Folded path to path as given. A key is in at most one of created and deleted, since each
    // Note function first tries to cancel the opposite entry.
    std::map<std::string, std::u16string> created;
    std::map<std::string, std::u16string> deleted;
};

namespace {

// One for the process: a driver module the program loads writes through its
// own copy of the controllers, and the journal records those writes too.
struct SShared {
    // Mirrors whether a journal is set, so that Recording() needs no lock. It is changed only with
    // the mutex held.
    std::atomic<bool> recording{false};
    std::mutex mutex;
    std::shared_ptr<CStoreWriteJournal::SState> journal;
};

SShared& Shared()
{
    static SShared& shared = zq::ProcessWide<SShared>("settings store write journal");
    return shared;
}

// The journal that records, with its mutex held; null when none does.
template <typename Body>
void WithJournal(const std::u16string& library, Body body)
{
    SShared& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // Checked again under the lock, because Recording() answers without it and the journal may
    // have ended in between.
    if (!shared.journal || !shared.journal->recording)
        return;
    // The first non-empty library name is kept for the whole journal; PutBack undoes every record
    // through it.
    if (shared.journal->library.empty())
        shared.journal->library = library;
    // Runs with the mutex held, so the body must not call a Note function: std::mutex is not
    // recursive.
    body(*shared.journal);
}

// Counts separators, so SOFTWARE\ORVIX\PRINTER has depth 2. The count is right only for paths
// without doubled or outer backslashes.
std::size_t Depth(const std::u16string& keyPath)
{
    return static_cast<std::size_t>(std::count(keyPath.begin(), keyPath.end(), u'\\'));
}

std::optional<StoreJournal::SValue> ReadValue(CAUDFController& store, const std::u16string& keyPath,
                                              const std::u16string& name, bool& keyFound)
{
    HKEY key = nullptr;
    keyFound = store.OpenKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!keyFound)
        return std::nullopt;
    StoreJournal::SValue value;
    DWORD size = 0;
    std::optional<StoreJournal::SValue> read;
    // The first query passes no buffer and only learns the size; the second fetches the bytes.
    LONG rc = store.QueryValue(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.bytes.resize(size);
        rc = store.QueryValue(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // Trimmed to the size really returned, because PutBack compares values byte for byte.
            value.bytes.resize(size);
            read = std::move(value);
        }
    }
    store.CloseKey(key);
    return read;
}

// An empty value means delete. Setting creates a key that cannot be opened, while deleting takes
// that as already done.
bool WriteValue(CAUDFController& store, const std::u16string& keyPath, const std::u16string& name,
                const std::optional<StoreJournal::SValue>& value)
{
    HKEY key = nullptr;
    if (store.OpenKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        if (!value)
            return true; // no key, no value
        DWORD disposition = 0;
        key = nullptr;
        if (store.CreateKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            return false;
    }
    const LONG rc = value ? store.SetValue(key, name.c_str(), 0, value->type, value->bytes.data(),
                                           static_cast<DWORD>(value->bytes.size()))
                          : store.DeleteValue(key, name.c_str());
    // The close result counts too: the built-in data file is written only when the key is closed,
    // so a successful SetValue alone does not mean stored.
    const LONG closed = store.CloseKey(key);
    return (rc == ERROR_SUCCESS || (!value && rc == ERROR_FILE_NOT_FOUND)) && closed == ERROR_SUCCESS;
}

} // namespace

CStoreWriteJournal::CStoreWriteJournal()
{
    SShared& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // With another journal active, state_ stays null, and PutBack and the destructor then do
    // nothing.
    if (shared.journal)
        return;
    state_ = std::make_shared<SState>();
    shared.journal = state_;
    shared.recording.store(true, std::memory_order_release);
}

CStoreWriteJournal::~CStoreWriteJournal()
{
    SShared& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // Only the owner clears the slot; after a PutBack it may already belong to a newer journal.
    if (state_ && shared.journal == state_) {
        shared.journal.reset();
        shared.recording.store(false, std::memory_order_release);
    }
}

void CStoreWriteJournal::PutBack(std::vector<std::string>& left)
{
    std::vector<std::string> unwritten;
    PutBack(left, unwritten);
    left.insert(left.end(), unwritten.begin(), unwritten.end());
}

void CStoreWriteJournal::PutBack(std::vector<std::string>& changed, std::vector<std::string>& unwritten)
{
    if (!state_)
        return;
    // Records are moved here so that the store work below runs without the journal mutex.
    SState written;
    {
        SShared& shared = Shared();
        std::lock_guard lock(shared.mutex);
        // Detached before any write below, or the put-back would be recorded as new writes.
        if (shared.journal == state_) {
            shared.journal.reset();
            shared.recording.store(false, std::memory_order_release);
        }
        if (!state_->recording)
            return;
        state_->recording = false;
        written = std::move(*state_);
    }
    if (written.values.empty() && written.created.empty() && written.deleted.empty())
        return;
    CAUDFController store;
    const HRESULT ready = written.library.empty()
                              ? store.Initialize(kAUDFModeBuiltIn, nullptr, nullptr)
                              : store.Initialize(kAUDFModeLibrary, nullptr, written.library.c_str());
    const auto shown = [](const SJournalValue& value) {
        return zq::WideToUtf8(value.keyPath + u"\\" + (value.name.empty() ? u"(Default)" : value.name));
    };
    if (FAILED(ready)) {
        for (const auto& entry : written.values)
            if (entry.second.before != entry.second.after)
                unwritten.push_back(shown(entry.second));
        return;
    }
    std::vector<std::u16string> deleted, created;
    for (const auto& entry : written.deleted)
        deleted.push_back(entry.second);
    for (const auto& entry : written.created)
        created.push_back(entry.second);
    // Deleted keys come back parents first; made ones go deepest first.
    std::stable_sort(deleted.begin(), deleted.end(), [](const auto& a, const auto& b) { return Depth(a) < Depth(b); });
    // A\B\C goes before A\B, since a parent is empty only after its child has gone.
    std::stable_sort(created.begin(), created.end(), [](const auto& a, const auto& b) { return Depth(a) > Depth(b); });
    // A failure here is not reported by itself; WriteValue tries to create the key again when a
    // value needs it.
    for (const std::u16string& keyPath : deleted) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (store.CreateKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition) == ERROR_SUCCESS)
            store.CloseKey(key);
    }
    for (const auto& [id, value] : written.values) {
        // A value that went from 1 to 2 and back to 1 needs no write.
        if (value.before == value.after)
            continue;
        bool keyFound = false;
        // The store must still hold what this process last wrote; anything else came from another
        // writer and stays. A missing key reads like a missing value, which matches an empty
        // after.
        if (ReadValue(store, value.keyPath, value.name, keyFound) != value.after)
            changed.push_back(shown(value));
        else if (!WriteValue(store, value.keyPath, value.name, value.before))
            unwritten.push_back(shown(value));
    }
    for (const std::u16string& keyPath : created)
        store.DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, keyPath.c_str());
}

namespace StoreJournal {

// The acquire load pairs with the release stores made when a journal starts or ends.
bool Recording() { return Shared().recording.load(std::memory_order_acquire); }

std::u16string KeyPathOf(const std::u16string& path)
{
    std::u16string joined;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t cut = path.find(u'\\', start);
        if (cut == std::u16string::npos)
            cut = path.size();
        if (cut > start)
            joined += (joined.empty() ? u"" : u"\\") + path.substr(start, cut - start);
        start = cut + 1;
    }
    return joined;
}

void NoteValue(const std::u16string& library, const std::u16string& keyPath, const std::u16string& name,
               const std::optional<SValue>& before, const std::optional<SValue>& after)
{
    WithJournal(library, [&](CStoreWriteJournal::SState& journal) {
        // The null character keeps key A\B with value C apart from key A with value B\C, as value
        // names may contain backslashes.
        const std::string id = IdOf(keyPath) + '\0' + IdOf(name);
        // Only after is updated on later writes, so 1 to 2 to 3 is kept as before 1 and after 3,
        // and PutBack restores 1.
        auto it = journal.values.find(id);
        if (it == journal.values.end())
            journal.values.emplace(id, SJournalValue{keyPath, name, before, after});
        else
            it->second.after = after;
    });
}

void NoteKeyCreated(const std::u16string& library, const std::u16string& keyPath)
{
    WithJournal(library, [&](CStoreWriteJournal::SState& journal) {
        // A key made again after this process deleted it was there before.
        if (journal.deleted.erase(IdOf(keyPath)) == 0)
            journal.created.emplace(IdOf(keyPath), keyPath);
    });
}

void NoteKeyDeleted(const std::u16string& library, const std::u16string& keyPath)
{
    WithJournal(library, [&](CStoreWriteJournal::SState& journal) {
        // One deleted after this process made it was not.
        if (journal.created.erase(IdOf(keyPath)) == 0)
            journal.deleted.emplace(IdOf(keyPath), keyPath);
    });
}

} // namespace StoreJournal

} // namespace AUDF
