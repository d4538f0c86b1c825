/*
 * Serves registry-style key and value calls from one of two stores: entry points bound from a
 * loaded library, or the built-in data file. Initialize picks the store and must run first, since
 * key and value calls return ERROR_INVALID_DATA until then. The low-level calls check their
 * arguments and forward them, while the path-based calls open a key under HKEY_LOCAL_MACHINE, do
 * one operation and close it. OpenKey and CreateKey record the path behind each handle and
 * CloseKey drops it. The write calls look that path up to tell the journal which key changed,
 * reading old contents before they overwrite or delete them.
 */
#include "services/AUDFController.h"
#include "services/PrinterDataHelpers.h"

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/StoreWriteGate.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "services/ModuleKeeper.h"

#include <string>
#include <vector>

namespace AUDF {
namespace {

// BuildKeyPath gets only a bare pointer and assumes this capacity, so each array passed to it must
// be declared with this constant.
constexpr std::size_t kKeyPathChars = 520;
// Counts the terminator: with MAX_PATH at 260, a mapped name keeps at most 259 characters.
constexpr std::size_t kMappedNameChars = MAX_PATH;
// Bounds the child paths of DeleteKeyTree. A child path that does not fit is not used, so a
// cut-off path cannot name some other key for deletion.
constexpr std::size_t kTreePathChars = MAX_PATH;

// The pointer type is deduced from the entry, so each binding keeps its own signature.
// MAKEINTRESOURCEA packs the ordinal into the form Windows accepts in place of an export name.
template <typename T>
void Bind(HMODULE library, WORD ordinal, T& entry)
{
    zq::BindProc(library, MAKEINTRESOURCEA(ordinal), entry);
}

// Reverses the cast made in OpenKey. It is valid only for handles the built-in store gave out, not
// for library handles or predefined roots such as HKEY_LOCAL_MACHINE.
AudStoreHandle* BuiltInHandle(HKEY key) { return reinterpret_cast<AudStoreHandle*>(key); }

} // namespace

// The bound entries point into this module, so none may be called once it is freed. Keys still
// open are not closed here.
CAUDFController::~CAUDFController()
{
    if (library_ != nullptr)
        FreeLibrary(library_);
}

HRESULT CAUDFController::Initialize(int mode, HANDLE printer, LPCWSTR libraryPath)
{
    // Checked before any member changes, so a refused call leaves the controller as it was.
    if (mode == kAUDFModeLibrary && libraryPath == nullptr)
        return E_INVALIDARG;
    mode_ = mode;
    printer_ = printer;
    // Each mode other than the library one selects the built-in file, and the library path is then
    // ignored.
    if (mode != kAUDFModeLibrary) {
        builtIn_ = true;
        return S_OK;
    }
    // The copy is kept because JournalLibrary later names the store by it. The load below uses the
    // same copy, so both refer to one path.
    StringCchCopyNW(libraryPath_, MAX_PATH, libraryPath, MAX_PATH - 1);
    library_ = zq::ModuleKeeper::Instance().Load(libraryPath_);
    // After a failed load the mode stays on library while builtIn_ stays false, so later key calls
    // are refused instead of slipping into the built-in file.
    if (library_ == nullptr)
        return E_FAIL;
    // Success is returned whatever these bindings yield. LibraryHasStoreEntries is the separate
    // check that the essential ones are present.
    Bind(library_, AUDFOrdinal::CreateKey, entries_.createKey);
    Bind(library_, AUDFOrdinal::OpenKey, entries_.openKey);
    Bind(library_, AUDFOrdinal::DeleteKey, entries_.deleteKey);
    Bind(library_, AUDFOrdinal::CloseKey, entries_.closeKey);
    Bind(library_, AUDFOrdinal::EnumKey, entries_.enumKey);
    Bind(library_, AUDFOrdinal::QueryValue, entries_.queryValue);
    Bind(library_, AUDFOrdinal::DeleteValue, entries_.deleteValue);
    Bind(library_, AUDFOrdinal::SetValue, entries_.setValue);
    Bind(library_, AUDFOrdinal::EnumValue, entries_.enumValue);
    Bind(library_, AUDFOrdinal::QueryInfoKey, entries_.queryInfoKey);
    Bind(library_, AUDFOrdinal::ProbeDataFile, entries_.probeDataFile);
    Bind(library_, AUDFOrdinal::Clean, entries_.clean);
    return S_OK;
}

bool CAUDFController::LibraryHasStoreEntries() const
{
    // Enumeration, key deletion, key information, probing and cleaning are not required here,
    // because the methods that forward to them test their pointers themselves.
    return LibraryReady() && entries_.createKey && entries_.openKey && entries_.closeKey && entries_.queryValue &&
           entries_.setValue && entries_.deleteValue;
}

// Both tests are needed: Initialize sets the mode before it loads the module, so the mode alone
// would also be true after a failed load.
bool CAUDFController::LibraryReady() const { return mode_ == kAUDFModeLibrary && library_ != nullptr; }

// Turns a handle and a subkey into the full path the journal uses. Below HKEY_LOCAL_MACHINE that
// is the subkey itself; below a handle opened as "A\B", the subkey "C" gives "A\B\C". A handle not
// recorded in keyPaths_ gives an empty path, which the write calls take as a sign not to journal.
std::u16string CAUDFController::PathBelow(HKEY root, LPCWSTR subKey) const
{
    const std::u16string below = subKey ? std::u16string(subKey) : std::u16string();
    if (root == HKEY_LOCAL_MACHINE)
        return StoreJournal::KeyPathOf(below);
    const auto it = keyPaths_.find(root);
    return it == keyPaths_.end() ? std::u16string() : StoreJournal::KeyPathOf(it->second + u"\\" + below);
}

std::u16string CAUDFController::JournalLibrary() const
{
    return LibraryReady() ? std::u16string(libraryPath_) : std::u16string();
}

// Reads a value of unknown length in two calls, the first with no buffer to learn the size, the
// second to fetch the bytes. If either fails, there is no value to report.
std::optional<StoreJournal::SValue> CAUDFController::ValueOf(HKEY key, LPCWSTR valueName)
{
    StoreJournal::SValue value;
    DWORD size = 0;
    LONG rc = QueryValue(key, valueName, nullptr, &value.type, nullptr, &size);
    // ERROR_MORE_DATA is accepted as well, since a store may answer a pure size question that way
    // and still fill in the size.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return std::nullopt;
    value.bytes.resize(size);
    if (QueryValue(key, valueName, nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call may deliver fewer bytes than the first announced; the surplus zeros are cut
    // off so that the journal holds the exact content.
    value.bytes.resize(size);
    return value;
}

LONG CAUDFController::OpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (root == nullptr || result == nullptr)
        return ERROR_INVALID_DATA;
    // Starts as a failure, so a missing entry or a controller without a store reports an error
    // without a branch of its own.
    LONG rc = ERROR_INVALID_DATA;
    if (LibraryReady()) {
        if (entries_.openKey)
            rc = entries_.openKey(root, subKey, options, access, result);
    } else if (builtIn_) {
        AudStoreHandle* handle = nullptr;
        // The handle goes to the caller even when the open fails; it is then null unless the store
        // set it.
        rc = AUDF::OpenKey(root, subKey, access, &handle);
        *result = reinterpret_cast<HKEY>(handle);
    }
    // Recorded for later calls that pass this handle as a root or write values through it. If a
    // handle value comes round again, the assignment replaces the older path.
    if (rc == ERROR_SUCCESS && *result != nullptr)
        keyPaths_[*result] = PathBelow(root, subKey);
    return rc;
}

LONG CAUDFController::CloseKey(HKEY key)
{
    if (key == nullptr)
        return ERROR_INVALID_DATA;
    // Forgotten before the close, because the store may hand out the same handle value again
    // afterwards. The entry goes even if the close then fails.
    keyPaths_.erase(key);
    if (LibraryReady())
        return entries_.closeKey ? entries_.closeKey(key) : ERROR_INVALID_DATA;
    if (!builtIn_)
        return ERROR_INVALID_DATA;
    // The result must be passed on: SetAt and DeleteValueOf treat a failed close as a failed
    // write.
    return AUDF::CloseKey(BuiltInHandle(key));
}

// Works in library mode only; with the built-in store it returns ERROR_INVALID_DATA, so SetAt can
// write there only to keys that open.
LONG CAUDFController::CreateKey(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    if (root == nullptr || !LibraryReady() || entries_.createKey == nullptr)
        return ERROR_INVALID_DATA;
    const std::u16string path = PathBelow(root, subKey);
    // While the journal records: the keys of the path not there yet, which
    // the call makes.
    std::vector<std::u16string> missing;
    if (StoreJournal::Recording() && !path.empty()) {
        // Visits the path from its top key down. For "A\B\C" the prefixes are "A", "A\B" and, once
        // no backslash is left, the whole path, which ends the loop.
        for (std::size_t cut = 0; cut != std::u16string::npos;) {
            // Searching from cut + 1 steps over the separator just found; without it the loop
            // would stay on the same one forever.
            cut = path.find(u'\\', cut + 1);
            const std::u16string prefix = path.substr(0, cut);
            HKEY probe = nullptr;
            // Once one key is missing, the keys below it must be missing too, so the rest are
            // added without being probed.
            if (!missing.empty() ||
                entries_.openKey(HKEY_LOCAL_MACHINE, prefix.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS)
                missing.push_back(prefix);
            else if (probe != nullptr)
                entries_.closeKey(probe);
        }
    }
    // The probing has to be finished by now, because after this call all keys of the path exist
    // and the new ones can no longer be told apart.
    const LONG rc = entries_.createKey(root, subKey, reserved, keyClass, options, access, security, result,
                                       disposition);
    if (rc == ERROR_SUCCESS && result != nullptr && *result != nullptr) {
        keyPaths_[*result] = path;
        // Parents are noted before their children: if only "A" existed, "A\B" comes first and then
        // "A\B\C". A failed creation notes nothing.
        for (const std::u16string& made : missing)
            StoreJournal::NoteKeyCreated(JournalLibrary(), made);
    }
    return rc;
}

LONG CAUDFController::DeleteKey(HKEY root, LPCWSTR subKey)
{
    if (root == nullptr || !LibraryReady() || entries_.deleteKey == nullptr)
        return ERROR_INVALID_DATA;
    // The library writes the store and lets it go before the journal hears
    // of the deleted key: one access under way until it has.
    const zq::StoreWriteScope deleting;
    const std::u16string path = PathBelow(root, subKey);
    // While the journal records: the values the key holds go with it.
    std::vector<std::pair<std::u16string, StoreJournal::SValue>> values;
    // The values are collected before the deletion, since afterwards there is nothing left to
    // read. The key is opened by its full path, which works for any root whose path is known.
    if (StoreJournal::Recording() && !path.empty() && entries_.enumValue) {
        HKEY key = nullptr;
        if (OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            std::vector<WCHAR> name(16384);
            for (DWORD index = 0;; ++index) {
                // Reset on each pass, because the call replaces the capacity with the length of
                // the name it found.
                DWORD length = static_cast<DWORD>(name.size());
                // Any result but success ends the loop, whether the values have run out or the
                // read failed.
                if (entries_.enumValue(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    break;
                const std::u16string valueName(name.data(), length);
                if (auto value = ValueOf(key, valueName.c_str()))
                    values.emplace_back(valueName, std::move(*value));
            }
            // The reading handle is given up before the key is deleted, the same order
            // DeleteKeyIfEmpty follows.
            CloseKey(key);
        }
    }
    const LONG rc = entries_.deleteKey(root, subKey);
    // Recording is asked again, so nothing is noted if it has stopped in the meantime. Each value
    // is reported as going from its old content to none, and the key itself follows last.
    if (rc == ERROR_SUCCESS && !path.empty() && StoreJournal::Recording()) {
        for (const auto& [valueName, value] : values)
            StoreJournal::NoteValue(JournalLibrary(), path, valueName, value, std::nullopt);
        StoreJournal::NoteKeyDeleted(JournalLibrary(), path);
    }
    return rc;
}

// Library mode only. On entry nameLength is the capacity in characters, so a caller that loops has
// to set it again before each call.
LONG CAUDFController::EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                              LPDWORD classLength, LPFILETIME lastWrite)
{
    if (key == nullptr || !LibraryReady() || entries_.enumKey == nullptr)
        return ERROR_INVALID_DATA;
    return entries_.enumKey(key, index, name, nameLength, reserved, keyClass, classLength, lastWrite);
}

// Library mode only. Callers pass null for the facts they do not want: DeleteKeyTree asks for the
// number of subkeys and the longest name, DeleteKeyIfEmpty for the two counts.
LONG CAUDFController::QueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                                   LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                   LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorLength,
                                   LPFILETIME lastWrite)
{
    if (key == nullptr || !LibraryReady() || entries_.queryInfoKey == nullptr)
        return ERROR_INVALID_DATA;
    return entries_.queryInfoKey(key, keyClass, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
                                 maxValueNameLength, maxValueLength, securityDescriptorLength, lastWrite);
}

LONG CAUDFController::QueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (key == nullptr)
        return ERROR_INVALID_DATA;
    // A bound library settles the matter: if it lacks the entry, the call fails and does not turn
    // to the built-in file.
    if (LibraryReady())
        return entries_.queryValue ? entries_.queryValue(key, valueName, reserved, type, data, size)
                                   : ERROR_INVALID_DATA;
    if (!builtIn_)
        return ERROR_INVALID_DATA;
    return AUDF::QueryValue(BuiltInHandle(key), valueName, reserved, type, data, size);
}

LONG CAUDFController::DeleteValue(HKEY key, LPCWSTR valueName)
{
    if (key == nullptr || !LibraryReady() || entries_.deleteValue == nullptr)
        return ERROR_INVALID_DATA;
    const auto path = keyPaths_.find(key);
    // A key whose path is unknown is still changed, only without a journal entry. The same test
    // guards SetValue.
    const bool journal = StoreJournal::Recording() && path != keyPaths_.end() && !path->second.empty();
    // Has to be read before the deletion, which destroys it. When nothing could be read, no change
    // is noted below.
    const std::optional<StoreJournal::SValue> before = journal ? ValueOf(key, valueName) : std::nullopt;
    const LONG rc = entries_.deleteValue(key, valueName);
    if (rc == ERROR_SUCCESS && journal && before)
        StoreJournal::NoteValue(JournalLibrary(), path->second, valueName ? valueName : u"", before, std::nullopt);
    // Passed on as the store gave it; the journal has no influence on the outcome.
    return rc;
}

LONG CAUDFController::SetValue(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (key == nullptr)
        return ERROR_INVALID_DATA;
    const auto path = keyPaths_.find(key);
    const bool journal = StoreJournal::Recording() && path != keyPaths_.end() && !path->second.empty();
    // Read before the write replaces it. An empty result covers both a value that did not exist
    // and one that could not be read.
    const std::optional<StoreJournal::SValue> before = journal ? ValueOf(key, valueName) : std::nullopt;
    LONG rc = ERROR_INVALID_DATA;
    if (LibraryReady()) {
        if (entries_.setValue)
            rc = entries_.setValue(key, valueName, reserved, type, data, size);
    } else if (builtIn_) {
        rc = AUDF::SetValue(BuiltInHandle(key), valueName, reserved, type, data, size);
    }
    if (rc == ERROR_SUCCESS && journal) {
        // With null data the noted content is empty whatever the size says, so no bytes are read
        // through a null pointer.
        StoreJournal::SValue after{type, data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>()};
        StoreJournal::NoteValue(JournalLibrary(), path->second, valueName ? valueName : u"", before, after);
    }
    // Set in the open store, not yet in its file: that is written when the
    // key is closed.
    if (rc == ERROR_SUCCESS && valueName)
        zq::StoreWriteTestPoint("storevalue", valueName);
    return rc;
}

// Library mode only. DeleteKey calls the bound entry directly for its own listing, so a change
// made here does not reach it.
LONG CAUDFController::EnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (key == nullptr || !LibraryReady() || entries_.enumValue == nullptr)
        return ERROR_INVALID_DATA;
    return entries_.enumValue(key, index, valueName, valueNameLength, reserved, type, data, dataSize);
}

// With the built-in store this reports only the size of the data file: the file is closed again
// and the caller gets a null handle. The result is 0 whether or not the file opened, and size
// stays untouched when it did not.
LONG CAUDFController::ProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size)
{
    if (LibraryReady())
        return entries_.probeDataFile ? entries_.probeDataFile(access, file, size) : 0;
    if (!builtIn_)
        return 0;
    WCHAR path[MAX_PATH] = {};
    HANDLE mutex = nullptr;
    DWORD fileSize = 0;
    HANDLE opened = OpenDataFile(access, &mutex, &fileSize, path, false);
    if (opened != nullptr && opened != INVALID_HANDLE_VALUE) {
        if (size != nullptr)
            *size = fileSize;
        // The file is closed while the mutex is still held, so the next owner of the mutex does
        // not find it open here.
        CloseHandle(opened);
        ReleaseStoreMutex(mutex);
    }
    if (file != nullptr)
        *file = nullptr;
    return 0;
}

// The result is 1 whenever a store is selected, even if the library has no cleaning entry, and 0
// without a store.
LONG CAUDFController::CleanVirtualStore()
{
    if (LibraryReady()) {
        if (entries_.clean != nullptr)
            entries_.clean();
        return 1;
    }
    if (!builtIn_)
        return 0;
    AUDF::CleanVirtualStore();
    return 1;
}

// Makes a printer or other name usable as a single key name. A backslash would split it into
// several keys, so each becomes a comma: "\\srv\lp" turns into ",,srv,lp". If a printer handle is
// set, the name is first resolved through ResolveClusterPrinterName.
std::unique_ptr<WCHAR[]> CAUDFController::MapKeyName(LPCWSTR name, BOOL noResolve)
{
    if (name == nullptr)
        return nullptr;
    auto result = std::make_unique<WCHAR[]>(kMappedNameChars);
    std::vector<WCHAR> work(kMappedNameChars, u'\0');
    if (printer_ == nullptr || noResolve == 1) {
        StringCchCopyNW(work.data(), kMappedNameChars, name, kMappedNameChars - 1);
    } else {
        DWORD needed = 0;
        // Called without a buffer to learn the size, which is counted in bytes.
        const DWORD rc = ResolveClusterPrinterName(printer_, name, nullptr, &needed);
        // The given name is kept if resolving reports ERROR_INVALID_DATA or the resolved one would
        // exceed the buffer of 260 characters, or 520 bytes.
        if (rc == ERROR_INVALID_DATA || needed > kMappedNameChars * sizeof(WCHAR)) {
            StringCchCopyNW(work.data(), kMappedNameChars, name, kMappedNameChars - 1);
        } else {
            // A cluster name that cannot be resolved maps to nothing: an empty
            // name would put the values into the driver's own key.
            std::vector<WCHAR> resolved(needed / sizeof(WCHAR) + 1, u'\0');
            // The buffer has one character more than reported, so it stays terminated even if the
            // name fills the rest: 20 bytes give 11 characters.
            if (needed == 0 || ResolveClusterPrinterName(printer_, name, resolved.data(), &needed) != ERROR_SUCCESS)
                return nullptr;
            StringCchCopyNW(work.data(), kMappedNameChars, resolved.data(), kMappedNameChars - 1);
        }
    }
    // No terminator is written, because make_unique has already zeroed the result and the copies
    // above leave at least the last character zero.
    for (std::size_t i = 0; i < kMappedNameChars && work[i] != u'\0'; ++i)
        result[i] = work[i] == u'\\' ? u',' : work[i];
    return result;
}

// Joins root and mapped name without a separator, so the root has to bring its own trailing
// backslash. Root "Base\", name "\\srv\lp" and sub name "tray" give "Base\,,srv,lp\tray". It fails
// when a name maps to nothing or the path does not fit, so no shortened path is used.
bool CAUDFController::BuildKeyPath(LPCWSTR root, LPCWSTR name, LPCWSTR subName, WCHAR* path)
{
    const auto mappedName = MapKeyName(name, FALSE);
    if (mappedName == nullptr)
        return false;
    if (subName == nullptr)
        return SUCCEEDED(StringCchPrintfW(path, kKeyPathChars, u"%s%s", root, mappedName.get()));
    const auto mappedSub = MapKeyName(subName, FALSE);
    if (mappedSub == nullptr)
        return false;
    return SUCCEEDED(StringCchPrintfW(path, kKeyPathChars, u"%s%s\\%s", root, mappedName.get(), mappedSub.get()));
}

// One complete read: open, query, close. The error code is dropped, so callers learn only that it
// failed, not whether the key or the value was the cause.
BOOL CAUDFController::QueryAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD type, LPBYTE data, LPDWORD size)
{
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    const LONG rc = QueryValue(key, valueName, nullptr, type, data, size);
    CloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL CAUDFController::SetAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size)
{
    HKEY key = nullptr;
    // Creation is tried only after the open has failed, so an existing key is simply opened.
    if (OpenKey(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        DWORD disposition = 0;
        // Cleared because the failed open may have written to it, and the code below takes a
        // non-null handle as one to close.
        key = nullptr;
        if (CreateKey(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
            ERROR_SUCCESS)
            return FALSE;
    }
    const LONG rc = SetValue(key, valueName, 0, type, data, size);
    // The store writes its data file when the key is closed: a value that did
    // not reach the file (a full disk) is not stored.
    const LONG closed = key != nullptr ? CloseKey(key) : ERROR_SUCCESS;
    // The first failure wins. If the value was set but the close returned ERROR_DISK_FULL, that
    // becomes the last error and the caller gets FALSE.
    const LONG result = rc != ERROR_SUCCESS ? rc : closed;
    if (result != ERROR_SUCCESS)
        SetLastError(static_cast<DWORD>(result));
    return result == ERROR_SUCCESS;
}

// The length counts characters both ways: 64 on entry offers the store 128 bytes. It stays as
// given if the key cannot be opened, but is overwritten after the read, even a failed one. The
// stored type is not checked and no terminator is added; QueryStringAtPath does both.
BOOL CAUDFController::QueryStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, LPDWORD length)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || length == nullptr)
        return FALSE;
    DWORD type = REG_SZ;
    DWORD size = *length * sizeof(WCHAR);
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    const LONG rc = QueryValue(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    *length = size / sizeof(WCHAR);
    CloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL CAUDFController::QueryBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, LPBYTE buffer, LPDWORD size)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || size == nullptr)
        return FALSE;
    DWORD type = REG_BINARY;
    return QueryAt(keyPath, valueName, &type, buffer, size);
}

BOOL CAUDFController::QueryDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || value == nullptr)
        return FALSE;
    // Read into a local first, so the caller's variable keeps its content on failure.
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (!QueryAt(keyPath, valueName, nullptr, reinterpret_cast<LPBYTE>(&data), &size))
        return FALSE;
    *value = data;
    return TRUE;
}

BOOL CAUDFController::QueryStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPWSTR buffer,
                                       LPDWORD length)
{
    WCHAR path[kKeyPathChars] = {};
    // The null checks stand before BuildKeyPath and stop the evaluation early, so a null root
    // never reaches the string formatting. The sibling methods for named keys rely on the same
    // order.
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr || length == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return QueryStringAt(path, valueName, buffer, length);
}

BOOL CAUDFController::QueryBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPBYTE buffer,
                                       LPDWORD size)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr || size == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return QueryBinaryAt(path, valueName, buffer, size);
}

BOOL CAUDFController::QueryDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPDWORD value)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr || value == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return QueryDWORDAt(path, valueName, value);
}

BOOL CAUDFController::SetStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || text == nullptr)
        return FALSE;
    // Only the characters counted by the caller are stored: "ab" needs a length of 3, which is 6
    // bytes, for its terminator to be included.
    return SetAt(keyPath, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text), length * sizeof(WCHAR));
}

BOOL CAUDFController::SetBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, const BYTE* data, DWORD size)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || data == nullptr)
        return FALSE;
    return SetAt(keyPath, valueName, REG_BINARY, data, size);
}

BOOL CAUDFController::SetDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD value)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr)
        return FALSE;
    // Pointing at the parameter is fine because the store call completes before this method
    // returns.
    return SetAt(keyPath, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

BOOL CAUDFController::QueryStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, DWORD capacity)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || buffer == nullptr || capacity == 0)
        return FALSE;
    // A start value that is neither string type, so a store that leaves the type unset leads to a
    // refusal.
    DWORD type = REG_NONE;
    DWORD size = capacity * sizeof(WCHAR);
    if (!QueryAt(keyPath, valueName, &type, reinterpret_cast<LPBYTE>(buffer), &size))
        return FALSE;
    // A value that is no string, or whose text fills the buffer without its
    // terminator, would hand the caller an unterminated text.
    const DWORD chars = size / sizeof(WCHAR);
    const bool isString = type == REG_SZ || type == REG_EXPAND_SZ;
    const bool terminated = std::char_traits<WCHAR>::find(buffer, chars, 0) != nullptr;
    // With a capacity of 8, a text of 8 characters without a zero is refused, for there is no room
    // to end it. One of 5 characters passes and gets its zero at index 5.
    if (!isString || (!terminated && chars >= capacity)) {
        // Emptied so that a caller who ignores the result does not use leftover bytes as text.
        buffer[0] = 0;
        return FALSE;
    }
    if (!terminated)
        buffer[chars] = 0;
    return TRUE;
}

BOOL CAUDFController::QueryDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value)
{
    if (!LibraryReady() || keyPath == nullptr || valueName == nullptr || value == nullptr)
        return FALSE;
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // Stricter than QueryDWORDAt: the value must be of type REG_DWORD and exactly four bytes long,
    // otherwise the caller's variable is left alone.
    if (!QueryAt(keyPath, valueName, &type, reinterpret_cast<LPBYTE>(&data), &size) || type != REG_DWORD ||
        size != sizeof(data))
        return FALSE;
    *value = data;
    return TRUE;
}

BOOL CAUDFController::SetStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length)
{
    // The length has to include the terminator. Zero is ruled out first, because length - 1 would
    // wrap around to a huge index.
    if (text == nullptr || length == 0 || text[length - 1] != 0)
        return FALSE;
    return SetStringAt(keyPath, valueName, text, length);
}

BOOL CAUDFController::SetDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, DWORD value)
{
    return SetDWORDAt(keyPath, valueName, value);
}

BOOL CAUDFController::SetStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPCWSTR text,
                                     DWORD length)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr || text == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return SetStringAt(path, valueName, text, length);
}

BOOL CAUDFController::SetBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, const BYTE* data,
                                     DWORD size)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr || data == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return SetBinaryAt(path, valueName, data, size);
}

BOOL CAUDFController::SetDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, DWORD value)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    return SetDWORDAt(path, valueName, value);
}

BOOL CAUDFController::DeleteValueOf(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName)
{
    WCHAR path[kKeyPathChars] = {};
    if (!LibraryReady() || root == nullptr || name == nullptr || valueName == nullptr ||
        !BuildKeyPath(root, name, subName, path))
        return FALSE;
    HKEY key = nullptr;
    if (OpenKey(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    // The deletion goes through DeleteValue, not straight to the library, so that the journal
    // hears of it.
    const LONG rc = DeleteValue(key, valueName);
    const LONG closed = CloseKey(key);
    // A failed close counts as a failed deletion, as in SetAt, but an error of the deletion itself
    // takes precedence.
    const LONG result = rc != ERROR_SUCCESS ? rc : closed;
    if (result != ERROR_SUCCESS)
        SetLastError(static_cast<DWORD>(result));
    return result == ERROR_SUCCESS;
}

// Deletes depth first: for "A" holding "B" and "C" the order is "A\C", "A\B", "A". The result
// tells only of the deletion of keyPath itself; results for the children are not looked at.
BOOL CAUDFController::DeleteKeyTree(HKEY root, LPCWSTR keyPath)
{
    if (!LibraryReady() || root == nullptr || keyPath == nullptr)
        return FALSE;
    HKEY key = nullptr;
    if (OpenKey(root, keyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        DWORD subKeys = 0;
        DWORD longest = 0;
        if (QueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS) {
            // Leaves ample room for the longest name: 10 characters give a capacity of 22, and the
            // vector holds one more.
            const DWORD capacity = 2 * longest + 2;
            std::vector<WCHAR> name(capacity + 1, u'\0');
            // Children go first, from the last index down, so that the indexes
            // of the ones still to visit do not move.
            for (DWORD index = subKeys; index-- > 0;) {
                // The call overwrites this with the actual length, so the capacity is set anew for
                // each child.
                DWORD length = capacity;
                if (EnumKey(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    continue;
                WCHAR child[kTreePathChars] = {};
                if (SUCCEEDED(StringCchPrintfW(child, kTreePathChars, u"%s\\%s", keyPath, name.data())))
                    DeleteKeyTree(root, child);
            }
        }
        CloseKey(key);
    }
    const LONG rc = DeleteKey(root, keyPath);
    if (rc != ERROR_SUCCESS)
        SetLastError(static_cast<DWORD>(rc));
    return rc == ERROR_SUCCESS;
}

// Removes a key only if it has neither subkeys nor values, so unlike DeleteKeyTree it cannot take
// settings with it.
BOOL CAUDFController::DeleteKeyIfEmpty(HKEY root, LPCWSTR keyPath)
{
    if (!LibraryReady() || root == nullptr || keyPath == nullptr)
        return FALSE;
    HKEY key = nullptr;
    if (OpenKey(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD subKeys = 0;
    DWORD values = 0;
    LONG rc = QueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr);
    // Marks a key that is not empty as a failure, so the check after the close handles both cases.
    // The code itself does not reach the caller.
    if (rc == ERROR_SUCCESS && (subKeys != 0 || values != 0))
        rc = ERROR_ACCESS_DENIED;
    // The key is deleted only after its handle is released, since the store
    // is owned by one open handle at a time.
    CloseKey(key);
    if (rc != ERROR_SUCCESS)
        return FALSE;
    return DeleteKey(root, keyPath) == ERROR_SUCCESS;
}

} // namespace AUDF
