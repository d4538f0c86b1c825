/*
 * Keeps printers, printer drivers and ports as keys and values of the machine's registry and
 * answers the Win32 spooler calls from them. A caller opens the server, a printer or an Xcv object
 * by name; the rights granted then stay on the handle, and later calls check those while the
 * registry is read and written with system access. Queries load plain records and a packer lays
 * them out as Win32 structures with their strings behind them. Adding a printer stores it with an
 * installer's mark, lets the driver set it up, and removes the mark last; opens from other
 * processes wait for that.
 */
#include "platform/spooler/Printers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/DataProtection.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/RegistryDatabase.h"
#include "platform/SystemRoot.h"
#include "platform/Warning.h"
#include "platform/WideString.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/NameRules.h"
#include "platform/spooler/SpoolerInternal.h"

namespace zq::spooler {

// Encrypts a DEVMODE with the platform's data protection, for the whole machine or for the current
// user alone. Empty comes back both for empty input and for a failure, so a caller that must tell
// them apart tests the input first, as StorePerUserDevMode does. The work is done on a copy
// because the call takes a pointer to writable bytes.
std::vector<BYTE> SealSettings(const std::vector<BYTE>& devMode, bool machine)
{
    if (devMode.empty())
        return {};
    std::vector<BYTE> clear = devMode;
    DATA_BLOB in{static_cast<DWORD>(clear.size()), clear.data()};
    DATA_BLOB out{0, nullptr};
    const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN | (machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    const BOOL sealed = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out);
    // Stands before the test of the result so that the clear copy is overwritten on the failing
    // way out as well.
    std::fill(clear.begin(), clear.end(), BYTE{0});
    if (!sealed || !out.pbData)
        return {};
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
}

// The reverse of SealSettings. Bytes that do not begin with the seal's four letters were stored
// unsealed and come back as they are. An empty result from bytes that were not empty means the
// seal could not be opened, which PerUserDevMode relies on to tell damage from absence.
std::vector<BYTE> OpenSettings(const std::vector<BYTE>& stored, bool machine)
{
    static constexpr BYTE kSealMagic[4] = {'Z', 'Q', 'D', 'P'};
    // A plain DEVMODEW is not mistaken for a sealed one: it starts with the device name in UTF-16,
    // so a name beginning "ZQ" is stored as 5A 00 51 00, while a sealed blob has its letters in
    // adjacent bytes.
    if (stored.size() < sizeof kSealMagic || !std::equal(std::begin(kSealMagic), std::end(kSealMagic), stored.begin()))
        return stored;
    std::vector<BYTE> copy = stored;
    DATA_BLOB in{static_cast<DWORD>(copy.size()), copy.data()};
    DATA_BLOB out{0, nullptr};
    const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN | (machine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out) || !out.pbData)
        return {};
    std::vector<BYTE> devMode(out.pbData, out.pbData + out.cbData);
    std::fill(out.pbData, out.pbData + out.cbData, BYTE{0});
    LocalFree(out.pbData);
    return devMode;
}

// The open job is given up first, while the handle's other members are still there for
// AbandonOpenJob to use. The data keys belong to the handle and are closed here, not by the calls
// that borrowed them.
PrinterHandle::~PrinterHandle()
{
    if (job)
        AbandonOpenJob(*this);
    for (auto& entry : dataKeys_)
        RegCloseKey(entry.second);
}

// Answers a key the handle still owns, so the caller must not close it; OpenDataKey marks it as
// borrowed. Names are compared without regard to letter case, as the registry compares them, and
// nullptr means the key was not opened through this handle yet.
HKEY PrinterHandle::CachedDataKey(const std::u16string& keyName)
{
    std::lock_guard<std::mutex> lock(keysMutex_);
    for (const auto& entry : dataKeys_)
        if (WideEqualsNoCase(entry.first, keyName))
            return entry.second;
    return nullptr;
}

// Takes over the key, which stays open until the handle goes. Two calls that miss the cache at
// once may both add a key of the same name: lookups then find the first, and the destructor closes
// both.
void PrinterHandle::CacheDataKey(const std::u16string& keyName, HKEY key)
{
    std::lock_guard<std::mutex> lock(keysMutex_);
    dataKeys_.emplace_back(keyName, key);
}

std::shared_ptr<PrinterHandle> FindPrinterHandle(HANDLE handle) { return LookupHandleAs<PrinterHandle>(handle); }

std::u16string PrinterKeyPath(const std::u16string& printer) { return std::u16string(kPrintersKey) + u"\\" + printer; }

std::u16string PrinterDataKeyPath(const std::u16string& printer, const std::u16string& keyName)
{
    return PrinterKeyPath(printer) + u"\\" + keyName;
}

// A packer with a null buffer measures and one with a buffer writes, both by the same calls.
// Counting starts behind the fixed records (`recordBytes`), so strings and bytes are laid after
// the last record and the final count is the size the caller must provide.
RecordPacker::RecordPacker(BYTE* buffer, std::size_t recordBytes) : buffer_(buffer), used_(recordBytes) {}

// Appends the text with its terminator and answers where it lies, or nullptr while measuring. The
// position is rounded up to an even byte: at 33 the text starts at 34, and "AB" then moves the
// position on by 6 to 40. An empty text still takes one terminator and gets a pointer. Zeros
// inside the text are copied too, which the driver's file list needs.
LPWSTR RecordPacker::String(const std::u16string& text)
{
    used_ = (used_ + 1) & ~std::size_t(1);
    std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    LPWSTR at = Writing() ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
    if (Writing())
        std::memcpy(at, text.c_str(), bytes);
    used_ += bytes;
    return at;
}

// Rounds the position up to a multiple of 8, from 50 to 56 for example, because the bytes may be
// read as a structure such as a DEVMODE. It is the offset that is rounded, so the address is
// aligned only when the buffer is. No bytes give nullptr, so a printer without settings reports a
// null pDevMode.
LPBYTE RecordPacker::Bytes(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return nullptr;
    used_ = (used_ + 7) & ~std::size_t(7);
    LPBYTE at = Writing() ? buffer_ + used_ : nullptr;
    if (Writing())
        std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    return at;
}

} // namespace zq::spooler

namespace {

using namespace zq::spooler;

constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
constexpr char16_t kPortsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Ports";
constexpr char16_t kEnvironment[] = u"Windows x64";
constexpr char16_t kFilePort[] = u"FILE:";
constexpr char16_t kLocalPortMonitor[] = u"Local Port";
// A new printer's name may hold no comma (CheckName), so a name that begins with one of these
// prefixes cannot be that of a printer made here. The blank at the end belongs to the prefix; the
// object's name starts right after it.
constexpr char16_t kXcvMonitorPrefix[] = u",XcvMonitor ";
constexpr char16_t kXcvPortPrefix[] = u",XcvPort ";
constexpr char16_t kDevModePerUserKey[] = u"Printers\\DevModePerUser";
constexpr DWORD kDriverVersion = 3;
// A DEVMODEW opens with a device name of 32 units, 64 bytes, and two version words, which puts
// dmSize at byte 68 and dmDriverExtra at byte 70. The minimum of 72 is the first byte past both,
// so a smaller dmSize cannot even cover the two lengths.
constexpr std::size_t kDevModeSizeOffset = 68;
constexpr std::size_t kDevModeMinimum = 72;

// Closes its registry key at the end of the scope unless the key is borrowed from a handle's
// cache. Copying is barred because two owners would close one key twice. An object is filled once:
// opening into it again would lose the first key unclosed.
struct Key {
    HKEY h = nullptr;
    bool borrowed = false;
    Key() = default;
    Key(const Key&) = delete;
    ~Key()
    {
        if (h && !borrowed)
            RegCloseKey(h);
    }
};

// The spooler's own reads and writes of its keys: the caller's access to the
// printer was checked on its handle.
LSTATUS OpenMachineKey(const std::u16string& path, bool create, Key& key)
{
    // System access lasts just for this call. Reads and writes made later go through the opened
    // key, which carries full access already; code that calls the registry by path or creates a
    // subkey elsewhere needs a scope of its own, as RemoveDriver and OpenDataKey have.
    zq::ScopedRegistrySystemAccess system;
    if (create)
        return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h,
                               nullptr);
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key.h);
}

// A missing value reads as empty; any other failure of a read (a damaged
// database) is kept in *failure, when given, as the first one.
bool Noted(LSTATUS rc, LSTATUS* failure)
{
    // ERROR_MORE_DATA is left out as well as a missing value: ReadDword gets it for a value longer
    // than four bytes, which is a value of the wrong kind and not a damaged database. Keeping the
    // first failure lets LoadPrinter read a whole record and still report where the trouble began.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_MORE_DATA && failure &&
        *failure == ERROR_SUCCESS)
        *failure = rc;
    return rc == ERROR_SUCCESS;
}

// A value's bytes. Records are read often and their values are short, so
// the first query already takes the data; only a longer value asks twice.
std::vector<BYTE> ReadBytes(HKEY key, const char16_t* name, LSTATUS* failure)
{
    constexpr DWORD kFirstTry = 4096;
    BYTE first[kFirstTry];
    DWORD size = kFirstTry;
    LSTATUS rc = RegQueryValueExW(key, name, nullptr, nullptr, first, &size);
    if (rc == ERROR_SUCCESS)
        return std::vector<BYTE>(first, first + size);
    std::vector<BYTE> bytes;
    // A loop and not one retry, because another process may lengthen the value between the answer
    // that gave its size and the next read. With a value of 5000 bytes the first query fails,
    // `size` becomes 5000, and the second read fits unless the value grew again.
    while (rc == ERROR_MORE_DATA) {
        bytes.resize(size);
        rc = RegQueryValueExW(key, name, nullptr, nullptr, bytes.data(), &size);
    }
    if (!Noted(rc, failure))
        return {};
    // The value may have become shorter than the buffer since its size was told; the last read's
    // size is what counts.
    bytes.resize(size);
    return bytes;
}

std::u16string ReadString(HKEY key, const char16_t* name, LSTATUS* failure = nullptr)
{
    const std::vector<BYTE> bytes = ReadBytes(key, name, failure);
    // An odd last byte is dropped, so 5 bytes make 2 units. The bytes are copied and not read in
    // place because a byte buffer promises no alignment for UTF-16.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    // Cuts at the first terminator, so the stored one does not become part of the text and a value
    // written without one is read whole. This also makes the function unfit for string lists,
    // which LoadDriver reads as bytes.
    text.resize(zq::WideLengthBounded(text.c_str(), text.size()));
    return text;
}

// Gives the fallback for a value that is missing, longer than four bytes or not stored as
// REG_DWORD. A read that failed for another reason gives it too, and shows in *failure alone.
DWORD ReadDword(HKEY key, const char16_t* name, DWORD fallback = 0, LSTATUS* failure = nullptr)
{
    DWORD value = 0, size = sizeof value;
    DWORD type = 0;
    if (!Noted(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), failure) ||
        type != REG_DWORD)
        return fallback;
    return value;
}

std::vector<BYTE> ReadBinary(HKEY key, const char16_t* name, LSTATUS* failure = nullptr)
{
    return ReadBytes(key, name, failure);
}

LSTATUS WriteString(HKEY key, const char16_t* name, const std::u16string& text, DWORD type = REG_SZ)
{
    // The size is in bytes and counts the terminator: "RAW" is written as 8 bytes. The length
    // comes from the string object, so a text with zeros inside is written whole, which
    // StoreDriver needs for its REG_MULTI_SZ list.
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

LSTATUS WriteDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LSTATUS WriteBinary(HKEY key, const char16_t* name, const std::vector<BYTE>& bytes)
{
    return RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Optional members of the Win32 structures may be null; they are read as empty text, so callers
// need no test of their own.
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The bytes of a device mode record: its public size plus its private part.
std::vector<BYTE> DevModeBytes(const DEVMODEW* devMode)
{
    if (!devMode)
        return {};
    // The two lengths are copied out byte by byte, since the pointer may come from a caller's
    // packed buffer. The total comes from the record itself: a dmSize of 220 with 1000 bytes of
    // driver data copies 1220 bytes, and the caller must have that many behind the pointer. A size
    // below the minimum is treated like no DEVMODE at all.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    WORD size = 0, extra = 0;
    std::memcpy(&size, bytes + kDevModeSizeOffset, sizeof size);
    std::memcpy(&extra, bytes + kDevModeSizeOffset + 2, sizeof extra);
    if (size < kDevModeMinimum)
        return {};
    return std::vector<BYTE>(bytes, bytes + size + extra);
}

// A printer's registry values in memory. Changing a field changes nothing stored until
// StorePrinter writes the record back; the defaults here are those of a record that was not read.
struct PrinterRecord {
    std::u16string name, share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
    DWORD attributes = 0, priority = 1, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
    std::vector<BYTE> devMode;
    // The process installing the printer ("<process id> <start>"), kept from
    // the printer's first record until AddPrinterW has made all of it.
    std::u16string installer;
};

// The table of a printer's registry values and the record fields they hold.
struct StringField {
    const char16_t* value;
    std::u16string PrinterRecord::*field;
};
// LoadPrinter and StorePrinter both walk this table and the next one, so a new text or number
// needs a field and a row and is then read and written alike. LoadPrinterDriverName repeats the
// name "Printer Driver" and LookupPrinter the name "Name", which must stay equal to the rows here.
constexpr StringField kStringFields[] = {
    {u"Name", &PrinterRecord::name},
    {u"Share Name", &PrinterRecord::share},
    {u"Port", &PrinterRecord::port},
    {u"Printer Driver", &PrinterRecord::driver},
    {u"Description", &PrinterRecord::comment},
    {u"Location", &PrinterRecord::location},
    {u"Separator File", &PrinterRecord::sepFile},
    {u"Print Processor", &PrinterRecord::printProcessor},
    {u"Datatype", &PrinterRecord::datatype},
    {u"Parameters", &PrinterRecord::parameters},
};
struct DwordField {
    const char16_t* value;
    DWORD PrinterRecord::*field;
};
constexpr DwordField kDwordFields[] = {
    {u"Attributes", &PrinterRecord::attributes},
    {u"Priority", &PrinterRecord::priority},
    {u"Default Priority", &PrinterRecord::defaultPriority},
    {u"StartTime", &PrinterRecord::startTime},
    {u"UntilTime", &PrinterRecord::untilTime},
    {u"Status", &PrinterRecord::status},
};
// The DEVMODE and the installer's mark stand outside the tables because StorePrinter writes them
// only when they hold something.
constexpr char16_t kDevModeValue[] = u"Default DevMode";
constexpr char16_t kInstallerValue[] = u"Installing Process";

// ERROR_SUCCESS, ERROR_INVALID_PRINTER_NAME for a printer that is not there,
// or the reason its values cannot be read.
DWORD LoadPrinter(const std::u16string& name, PrinterRecord& record)
{
    // One read of the database for the whole record, not one per value.
    zq::regdb::Session snapshot(zq::regdb::Database::Instance(), false);
    Key key;
    // A missing key becomes ERROR_INVALID_PRINTER_NAME, which callers that go through all printers
    // take to mean a printer deleted since they listed the names, and skip. Other codes are real
    // failures for them.
    if (LSTATUS rc = OpenMachineKey(PrinterKeyPath(name), false, key); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(rc);
    // Reading goes on after a failure and the record is filled as far as possible, but the code
    // answered is the first failure, so callers must not use the record unless it is
    // ERROR_SUCCESS.
    LSTATUS failure = ERROR_SUCCESS;
    for (const auto& f : kStringFields)
        record.*(f.field) = ReadString(key.h, f.value, &failure);
    for (const auto& f : kDwordFields)
        record.*(f.field) = ReadDword(key.h, f.value, 0, &failure);
    record.devMode = ReadBinary(key.h, kDevModeValue, &failure);
    record.installer = ReadString(key.h, kInstallerValue, &failure);
    // A key without a name value still gives a usable record: the name it was asked for stands in,
    // so code that builds paths from record.name does not get an empty one.
    if (record.name.empty())
        record.name = name;
    return static_cast<DWORD>(failure);
}

// The driver a printer uses, without the rest of its record: the driver's
// own record is read far more often than the printer's.
DWORD LoadPrinterDriverName(const std::u16string& name, std::u16string& driver)
{
    // Reports failures by the same codes as LoadPrinter; GetPrinterDriverW turns a missing printer
    // into an unknown driver.
    Key key;
    if (LSTATUS rc = OpenMachineKey(PrinterKeyPath(name), false, key); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(rc);
    LSTATUS failure = ERROR_SUCCESS;
    driver = ReadString(key.h, u"Printer Driver", &failure);
    return static_cast<DWORD>(failure);
}

// Stops at the first write that fails, which can leave some values new and others old. Its callers
// therefore run it inside a write transaction and commit only after it succeeded.
LSTATUS StorePrinter(HKEY key, const PrinterRecord& record)
{
    for (const auto& f : kStringFields)
        if (LSTATUS rc = WriteString(key, f.value, record.*(f.field)); rc != ERROR_SUCCESS)
            return rc;
    for (const auto& f : kDwordFields)
        if (LSTATUS rc = WriteDword(key, f.value, record.*(f.field)); rc != ERROR_SUCCESS)
            return rc;
    // An empty mark is not written and does not remove a stored one; taking the mark away is left
    // to FinishInstallation.
    if (!record.installer.empty())
        if (LSTATUS rc = WriteString(key, kInstallerValue, record.installer); rc != ERROR_SUCCESS)
            return rc;
    // Without a DEVMODE in the record nothing is written, so one that is already stored stays as
    // it is.
    if (!record.devMode.empty())
        return WriteBinary(key, kDevModeValue, record.devMode);
    return ERROR_SUCCESS;
}

// How far a printer's installation got, from the mark its installer leaves
// until it ends: a mark whose process no longer runs was left by an
// installation that was stopped (killed, or crashed) on its way.
zq::PrinterInstallation InstallationOf(const std::u16string& installer)
{
    // A printer without a mark is complete, which also covers printers stored without ever having
    // one. A mark that is not two numbers names no process that could finish the work, so it
    // counts as unfinished and the printer can be removed. The start goes with the process id
    // because an id is given out again after its process ends.
    if (installer.empty())
        return zq::PrinterInstallation::Complete;
    long long pid = 0, started = 0;
    if (std::sscanf(zq::WideToUtf8(installer).c_str(), "%lld %lld", &pid, &started) != 2)
        return zq::PrinterInstallation::Unfinished;
    return ProcessStillRuns(pid, started) ? zq::PrinterInstallation::Running : zq::PrinterInstallation::Unfinished;
}

// The status a printer reports: its own, and what its installation says.
DWORD ReportedStatus(const PrinterRecord& r)
{
    // These bits are added to the answer and not stored, so they vanish with the mark or change
    // when the installing process dies, without anyone writing the printer's record.
    switch (InstallationOf(r.installer)) {
    case zq::PrinterInstallation::Running: return r.status | PRINTER_STATUS_INITIALIZING;
    case zq::PrinterInstallation::Unfinished: return r.status | PRINTER_STATUS_ERROR | PRINTER_STATUS_NOT_AVAILABLE;
    case zq::PrinterInstallation::Complete: break;
    }
    return r.status;
}

// Whether an installation mark is this process's own.
bool IsOwnInstallation(const std::u16string& installer)
{
    // Tells the installing process apart from those that must wait for it. The driver may open the
    // new printer while it sets it up; without this test AwaitPrinterInstallation would wait there
    // for an installation that cannot go on until the open returns.
    long long pid = 0, started = 0;
    return std::sscanf(zq::WideToUtf8(installer).c_str(), "%lld %lld", &pid, &started) == 2 && pid == ::getpid();
}

// How long an open of a printer that another process is installing waits for
// that installation to end (the sample driver's takes a few seconds).
constexpr std::chrono::milliseconds kInstallationWait{60000};
// With the wait of 60000 ms this makes about 3000 looks at most before an open gives up.
constexpr std::chrono::milliseconds kInstallationLookInterval{20};

// Opens of a printer whose installation did not finish are refused, but for
// the removal of what is left of it (the driver's own event opens it then).
thread_local int tUnfinishedOpens = 0;
// Lets opens on this thread through for as long as the object lives. It counts instead of setting
// a flag, so an inner scope that ends does not end the outer one's permission. Other threads keep
// being refused, and so would a driver's event that opened the printer from a thread of its own.
struct UnfinishedOpensAllowed {
    UnfinishedOpensAllowed() { ++tUnfinishedOpens; }
    ~UnfinishedOpensAllowed() { --tUnfinishedOpens; }
    UnfinishedOpensAllowed(const UnfinishedOpensAllowed&) = delete;
    UnfinishedOpensAllowed& operator=(const UnfinishedOpensAllowed&) = delete;
};

std::vector<BYTE> PerUserDevMode(const std::u16string& printer)
{
    Key key;
    // The user's settings are one value per printer, named after it, in the user's own part of the
    // registry. A missing key or value is the normal case of a user who saved nothing and gives an
    // empty result without a warning.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDevModePerUserKey, 0, KEY_READ, &key.h) != ERROR_SUCCESS)
        return {};
    const std::vector<BYTE> stored = ReadBinary(key.h, printer.c_str());
    std::vector<BYTE> devMode = OpenSettings(stored, false);
    // Stored bytes that open to nothing are a failure, since a user without settings has no stored
    // bytes. The last error is still the one OpenSettings left and has to be read before other
    // calls can replace it.
    if (devMode.empty() && !stored.empty()) {
        // The user's settings silently becoming the printer's would be lost
        // without a word; the line says why and what happens now.
        const bool keyGone = GetLastError() == static_cast<DWORD>(NTE_BAD_KEYSET);
        zq::WarnOnce("the printing preferences " + zq::WideToUtf8(zq::CurrentUserName()) + " saved for " +
                     zq::WideToUtf8(printer) + " cannot be opened (" +
                     (keyGone ? "the key that sealed them is gone" : "they are damaged") +
                     "); the printer's default settings are used instead" +
                     (keyGone ? ", and settings saved now are sealed with a new key" : ""));
    }
    return devMode;
}

// The DEVMODE a printer record of the level carries: level 9 the user's
// own, level 8 the printer's default, and level 2 what applications print
// with: the user's own where the user saved printing preferences, else the
// printer's default.
std::vector<BYTE> DevModeOfLevel(const PrinterRecord& record, DWORD level)
{
    // Level 9 has no fallback: a caller asking for the user's own settings must be able to see
    // that there are none. Level 2 does fall back, so saved preferences hide the printer's default
    // there until they are removed.
    if (level == 9)
        return PerUserDevMode(record.name);
    if (level == 2) {
        if (std::vector<BYTE> own = PerUserDevMode(record.name); !own.empty())
            return own;
    }
    return record.devMode;
}

LSTATUS StorePerUserDevMode(const std::u16string& printer, const std::vector<BYTE>& devMode)
{
    Key key;
    if (LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kDevModePerUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &key.h, nullptr);
        rc != ERROR_SUCCESS)
        return rc;
    // Storing nothing removes the user's settings, after which level 2 answers the printer's
    // default again. A value that was not there is a success, so removing twice does no harm.
    if (devMode.empty()) {
        LSTATUS rc = RegDeleteValueW(key.h, printer.c_str());
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    const std::vector<BYTE> sealed = SealSettings(devMode, false);
    // The input was not empty here, so an empty result can only be a failed sealing.
    // ERROR_NOT_ENOUGH_MEMORY stands in when the failure left no code, as an answer of 0 would
    // read as success.
    if (sealed.empty())
        return GetLastError() ? static_cast<LSTATUS>(GetLastError()) : ERROR_NOT_ENOUGH_MEMORY;
    return WriteBinary(key.h, printer.c_str(), sealed);
}

// The subkeys of a machine key; a missing key has none.
LSTATUS SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names)
{
    Key key;
    LSTATUS rc = OpenMachineKey(path, false, key);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // Set again in each round because the call replaces it with the length of the name it
        // found; left alone, a long name after a short one would not fit. A key's name has at most
        // 255 units, so 256 hold it with its terminator.
        DWORD length = 256;
        rc = RegEnumKeyExW(key.h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc;
        names.emplace_back(name, length);
    }
}

// ---- Record layouts -------------------------------------------------------

void FillPrinterInfo(RecordPacker& p, std::size_t offset, DWORD level, const PrinterRecord& r, DWORD jobs,
                     const std::vector<BYTE>& devMode)
{
    // Runs once to measure and once to write, so both runs must pack the same texts in the same
    // order; what it packs therefore comes from its arguments and not from new reads. The strings
    // are packed before the record is stored, since the record holds their addresses.
    switch (level) {
    case 1: {
        PRINTER_INFO_1W info{};
        info.Flags = PRINTER_ENUM_LOCAL;
        // The description joins three fields with commas: a printer Laser with the driver Generic
        // in the place Hall gives "Laser,Generic,Hall". Empty fields keep their comma, so the
        // number of parts stays the same unless a field holds a comma itself.
        info.pDescription = p.String(r.name + u"," + r.driver + u"," + r.location);
        info.pName = p.String(r.name);
        info.pComment = p.String(r.comment);
        p.Store(offset, info);
        return;
    }
    case 2: {
        PRINTER_INFO_2W info{};
        info.pPrinterName = p.String(r.name);
        info.pShareName = p.String(r.share);
        info.pPortName = p.String(r.port);
        info.pDriverName = p.String(r.driver);
        info.pComment = p.String(r.comment);
        info.pLocation = p.String(r.location);
        info.pDevMode = reinterpret_cast<LPDEVMODEW>(p.Bytes(devMode));
        info.pSepFile = p.String(r.sepFile);
        info.pPrintProcessor = p.String(r.printProcessor);
        info.pDatatype = p.String(r.datatype);
        info.pParameters = p.String(r.parameters);
        info.Attributes = r.attributes;
        info.Priority = r.priority;
        info.DefaultPriority = r.defaultPriority;
        info.StartTime = r.startTime;
        info.UntilTime = r.untilTime;
        info.Status = ReportedStatus(r);
        info.cJobs = jobs;
        p.Store(offset, info);
        return;
    }
    case 4: {
        PRINTER_INFO_4W info{};
        info.pPrinterName = p.String(r.name);
        info.Attributes = r.attributes;
        p.Store(offset, info);
        return;
    }
    case 5: {
        PRINTER_INFO_5W info{};
        info.pPrinterName = p.String(r.name);
        info.pPortName = p.String(r.port);
        info.Attributes = r.attributes;
        p.Store(offset, info);
        return;
    }
    case 7: {
        PRINTER_INFO_7W info{};
        // There is no stored publishing action; it is derived from the attribute that SetPrinterW
        // sets and clears at the same level.
        info.dwAction = (r.attributes & PRINTER_ATTRIBUTE_PUBLISHED) ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
        p.Store(offset, info);
        return;
    }
    default: { // 8 and 9
        // Both levels are one pointer to a DEVMODE. Which settings it points to was settled by
        // DevModeOfLevel before this call.
        PRINTER_INFO_8W info{};
        info.pDevMode = reinterpret_cast<LPDEVMODEW>(p.Bytes(devMode));
        p.Store(offset, info);
        return;
    }
    }
}

// Doubles as the test of the level: 0 means a level that is not answered, and callers turn it into
// ERROR_INVALID_LEVEL before packing. That keeps the default case of FillPrinterInfo to levels 8
// and 9; a new level needs a case in both functions.
std::size_t PrinterInfoSize(DWORD level)
{
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8:
    case 9: return sizeof(PRINTER_INFO_8W);
    default: return 0;
    }
}

// ---- Handles ----------------------------------------------------------------

bool IsLocalServer(std::u16string_view server)
{
    // The names under which this machine answers as a server. A name with another server is
    // refused by ParsePrinterName, since the printers known here are those of the local registry.
    return zq::WideEqualsNoCase(server, zq::ComputerName()) || zq::WideEqualsNoCase(server, u"localhost") ||
           server == u"127.0.0.1" || server == u"::1";
}

// `object` stays empty for a server, and `target` has a meaning only when the kind is Xcv.
struct ParsedName {
    HandleKind kind = HandleKind::Server;
    std::u16string object;
    zq::XcvTarget target = zq::XcvTarget::Monitor;
};

// "", "\\server", "\\server\printer", "printer", and the Xcv forms
// ",XcvMonitor M" / ",XcvPort P" with or without "\\server\" before them.
DWORD ParsePrinterName(LPCWSTR raw, ParsedName& parsed)
{
    std::u16string name = Text(raw);
    if (name.size() >= 2 && name[0] == u'\\' && name[1] == u'\\') {
        // For "\\localhost\Office" the search from position 2 finds the separator at 11, so the
        // server is the 9 units from 2 and the rest, from 12 on, is "Office". Without a third
        // separator, or with nothing behind it, the rest is empty and the name means the server
        // itself.
        std::size_t cut = name.find(u'\\', 2);
        std::u16string server = name.substr(2, cut == std::u16string::npos ? std::u16string::npos : cut - 2);
        if (server.empty() || !IsLocalServer(server))
            return ERROR_INVALID_PRINTER_NAME;
        name = cut == std::u16string::npos ? std::u16string() : name.substr(cut + 1);
    }
    if (name.empty()) {
        parsed.kind = HandleKind::Server;
        return ERROR_SUCCESS;
    }
    // Searching backwards from position 0 can match only at the start, so a long name is not
    // searched through. The comparison is exact, letter case included.
    auto startsWith = [&](const char16_t* prefix) { return name.rfind(prefix, 0) == 0; };
    if (startsWith(kXcvMonitorPrefix) || startsWith(kXcvPortPrefix)) {
        bool monitor = startsWith(kXcvMonitorPrefix);
        parsed.kind = HandleKind::Xcv;
        parsed.target = monitor ? zq::XcvTarget::Monitor : zq::XcvTarget::Port;
        // What follows the prefix is the object: ",XcvPort FILE:" has a prefix of 9 units and
        // leaves "FILE:". A prefix with nothing behind it names no object and is refused.
        parsed.object = name.substr(std::char_traits<char16_t>::length(monitor ? kXcvMonitorPrefix : kXcvPortPrefix));
        return parsed.object.empty() ? ERROR_INVALID_PRINTER_NAME : ERROR_SUCCESS;
    }
    // The name becomes one step of a registry path, so a separator left in it would reach a key
    // below some printer instead of a printer.
    if (name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PRINTER_NAME;
    parsed.kind = HandleKind::Printer;
    parsed.object = name;
    return ERROR_SUCCESS;
}

// A handle granted one or more of these rights is given to administrators only; OpenPrinterW
// refuses it to others. The rights of printers and of the server stand together because one test
// serves both kinds of handle.
constexpr ACCESS_MASK kAdministerRights = PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER | DELETE | WRITE_DAC |
                                          WRITE_OWNER;

ACCESS_MASK GrantedAccess(const PRINTER_DEFAULTSW* defaults, HandleKind kind)
{
    ACCESS_MASK use = kind == HandleKind::Server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    ACCESS_MASK all = kind == HandleKind::Server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    ACCESS_MASK desired = defaults ? defaults->DesiredAccess : 0;
    if (desired == 0)
        return use;
    // The generic rights are taken out and put back as the printer's or server's own, because
    // later checks look for specific bits such as PRINTER_ACCESS_ADMINISTER. A request for
    // GENERIC_READ and DELETE on a printer, for example, ends as PRINTER_ACCESS_USE and DELETE.
    ACCESS_MASK granted = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE))
        granted |= use;
    // GENERIC_ALL brings the right to administer with it, so an ordinary user who asks for it is
    // refused in OpenPrinterW. MAXIMUM_ALLOWED asks for what the user can have: an ordinary user
    // gets plain use and the open goes on.
    if (desired & GENERIC_ALL)
        granted |= all;
    if (desired & MAXIMUM_ALLOWED)
        granted |= zq::IsCurrentUserAdministrator() ? all : use;
    return granted;
}

// Guards the table of providers below; RegisterXcvProvider and FindXcvProvider take it around
// their use of the table.
std::mutex gXcvMutex;
std::map<std::u16string, zq::XcvProvider>& XcvProviders()
{
    // Made on first use and not destroyed, so neither the order of static objects at start nor
    // their destruction at exit can take the table from a monitor that still registers or
    // unregisters.
    static auto* providers = new std::map<std::u16string, zq::XcvProvider>();
    return *providers;
}

zq::XcvProvider FindXcvProvider(const std::u16string& monitor)
{
    // Answers a copy of the provider, which OpenPrinterW calls after the lock is released. A
    // provider may thus take its time or register others without blocking on this mutex. An empty
    // function means no monitor of that name is registered.
    std::lock_guard<std::mutex> lock(gXcvMutex);
    for (const auto& [name, provider] : XcvProviders())
        if (zq::WideEqualsNoCase(name, monitor))
            return provider;
    return {};
}

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle, DWORD& error)
{
    // The shared pointer keeps the handle's object alive through the caller's work even if another
    // thread closes the handle meanwhile. Server and Xcv handles are found too but refused here,
    // as they have no printer record behind them.
    auto found = FindPrinterHandle(handle);
    if (!found || found->kind != HandleKind::Printer) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return found;
}

// Judges by the rights fixed when the handle was opened and not by who calls now, so a handle
// opened for use does not become an administrator's later.
bool CanAdminister(const PrinterHandle& h) { return (h.granted & PRINTER_ACCESS_ADMINISTER) != 0; }

DWORD CheckNewPrinterName(const std::u16string& name)
{
    // Length is tested here because CheckName leaves it to the owner of the name. The check
    // applies to new printers alone; LookupPrinter is more lenient, so a printer stored under a
    // name that would be refused today can still be opened and deleted.
    if (name.size() > zq::kMaxPrinterNameChars)
        return ERROR_FILENAME_EXCED_RANGE;
    switch (zq::namerules::CheckName(name, true).fault) {
    case zq::namerules::NameFault::None: return ERROR_SUCCESS;
    // Text that is not Unicode is refused as the registry refuses it.
    case zq::namerules::NameFault::NotText: return ERROR_NO_UNICODE_TRANSLATION;
    default: return ERROR_INVALID_PRINTER_NAME;
    }
}

// An empty name is turned away first because its path would lead to the key that holds all
// drivers, which exists as soon as one driver does.
bool DriverExists(const std::u16string& driver)
{
    Key key;
    return !driver.empty() && OpenMachineKey(std::u16string(kDriversKey) + u"\\" + driver, false, key) == ERROR_SUCCESS;
}

std::u16string InDriverFolder(const std::u16string& file)
{
    // A bare file name is taken to lie in the driver folder and gets that path in front; a name
    // with a separator is a path already and is kept. Empty stays empty, so "no help file" does
    // not turn into the folder's own path.
    if (file.empty() || file.find(u'\\') != std::u16string::npos)
        return file;
    return std::u16string(zq::kDriverPath) + u"\\" + file;
}

struct DriverRecord {
    std::u16string name, driverPath, dataFile, configFile, helpFile, monitor, datatype;
    std::vector<std::u16string> dependentFiles;
    DWORD version = kDriverVersion;
};

// Puts a terminator after each item, so "a.dll" and "b.dll" become 12 units. The list's closing
// terminator is missing on purpose: the packer adds one to the text it stores.
std::u16string JoinMultiSz(const std::vector<std::u16string>& items)
{
    std::u16string joined;
    for (const auto& item : items)
        joined += item + u'\0';
    return joined;
}

bool LoadDriver(const std::u16string& name, DriverRecord& d)
{
    // One read of the database for the whole record, not one per value.
    zq::regdb::Session snapshot(zq::regdb::Database::Instance(), false);
    Key key;
    // Refused for an empty name for the same reason as in DriverExists: the path would be that of
    // the parent key.
    if (name.empty() || OpenMachineKey(std::u16string(kDriversKey) + u"\\" + name, false, key) != ERROR_SUCCESS)
        return false;
    WCHAR stored[256];
    DWORD length = 256;
    // The key's own spelling of the name.
    Key parent;
    d.name = name;
    if (OpenMachineKey(kDriversKey, false, parent) == ERROR_SUCCESS) {
        // The registry finds a key in any letter case but does not tell how it is spelled, so the
        // parent's subkeys are gone through for it. Printers then store the driver's name as it
        // was installed. If the scan finds nothing, the name asked for stays.
        for (DWORD i = 0;
             RegEnumKeyExW(parent.h, i, stored, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, length = 256)
            if (zq::WideEqualsNoCase(std::u16string_view(stored, length), name))
                d.name.assign(stored, length);
    }
    // Failures of these reads are not told: an unreadable value looks like a missing one and the
    // function still answers true. Its answer says that the driver's key is there, not that each
    // value is.
    d.driverPath = ReadString(key.h, u"Driver");
    d.dataFile = ReadString(key.h, u"Data File");
    d.configFile = ReadString(key.h, u"Configuration File");
    d.helpFile = ReadString(key.h, u"Help File");
    d.monitor = ReadString(key.h, u"Monitor");
    d.datatype = ReadString(key.h, u"Datatype");
    d.version = ReadDword(key.h, u"Version", kDriverVersion);
    // Read as bytes because ReadString ends at the first terminator and would give the first file
    // alone.
    std::vector<BYTE> deps = ReadBinary(key.h, u"Dependent Files");
    std::u16string all(deps.size() / 2, u'\0');
    if (!all.empty())
        std::memcpy(all.data(), deps.data(), all.size() * 2);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(u'\0', start);
        // An empty item is the end of the list, and a last piece without a terminator is dropped.
        // For "a", 0, "b", 0, 0 the ends found are 1, 3 and 4: the first two give "a" and "b", and
        // at 4 the start equals the end and the loop stops.
        if (end == start || end == std::u16string::npos)
            break;
        d.dependentFiles.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// Packs a driver record for the levels 1 to 3 and is run for measuring and for writing alike.
// Callers test the level, as anything but 1 and 3 is laid out as level 2.
void FillDriverInfo(RecordPacker& p, DWORD level, const DriverRecord& d)
{
    if (level == 1) {
        DRIVER_INFO_1W info{p.String(d.name)};
        p.Store(0, info);
        return;
    }
    DRIVER_INFO_3W info{};
    info.cVersion = d.version;
    info.pName = p.String(d.name);
    info.pEnvironment = p.String(kEnvironment);
    info.pDriverPath = p.String(d.driverPath);
    info.pDataFile = p.String(d.dataFile);
    info.pConfigFile = p.String(d.configFile);
    // The later fields are packed for level 3 alone; at level 2 their texts would lie in the
    // caller's buffer, and in its size, with no pointer to them.
    if (level == 3) {
        info.pHelpFile = p.String(d.helpFile);
        std::u16string deps = JoinMultiSz(d.dependentFiles);
        info.pDependentFiles = p.String(deps); // the packer adds the final terminator
        info.pMonitorName = p.OptionalString(d.monitor);
        info.pDefaultDataType = p.OptionalString(d.datatype);
    }
    // DRIVER_INFO_2W has the same members as the start of DRIVER_INFO_3W, so level 2 copies just
    // that many bytes of the larger structure. Copying all of it would run over the strings packed
    // behind the record.
    p.Store(0, info, level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W));
}

// One value of the ports key: its name is the port and its text the monitor that serves it.
struct PortEntry {
    std::u16string name;
    std::u16string monitor;
};

// The machine's ports; "FILE:" is always there.
LSTATUS ListPorts(std::vector<PortEntry>& ports)
{
    Key key;
    LSTATUS rc = OpenMachineKey(kPortsKey, false, key);
    if (rc == ERROR_SUCCESS) {
        // Large enough for the names AddPortEntry accepts, which have at most 255 units. The
        // monitor's name is not taken from the enumeration but read by ReadString, which copes
        // with any length.
        WCHAR name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            DWORD size = 0;
            rc = RegEnumValueW(key.h, i, name, &length, nullptr, nullptr, nullptr, &size);
            if (rc != ERROR_SUCCESS)
                break;
            std::u16string portName(name, length);
            ports.push_back({portName, ReadString(key.h, portName.c_str())});
        }
    }
    // The end of the list and a key that was not made yet are both normal. On a real failure the
    // list holds the ports read so far and has not been given "FILE:", so it is not complete.
    if (rc != ERROR_SUCCESS && rc != ERROR_NO_MORE_ITEMS && rc != ERROR_FILE_NOT_FOUND)
        return rc;
    bool hasFile = std::any_of(ports.begin(), ports.end(),
                               [](const PortEntry& e) { return zq::WideEqualsNoCase(e.name, kFilePort); });
    // Added to the answer and not to the registry, and put first. A stored "FILE:" in any letter
    // case wins, so the port is not listed twice and may belong to another monitor.
    if (!hasFile)
        ports.insert(ports.begin(), {kFilePort, kLocalPortMonitor});
    return ERROR_SUCCESS;
}

// Opens a key of printer data for the calls that read, set, delete and list values. The order of
// the checks matters: cached keys were opened with full access, so the right to write has to be
// settled before the cache is asked.
DWORD OpenDataKey(HANDLE printer, LPCWSTR keyName, bool forWrite, Key& key)
{
    DWORD error = ERROR_SUCCESS;
    auto h = PrinterOf(printer, error);
    if (!h)
        return error;
    // An empty name would leave the path of the printer's own key and open its record to the data
    // calls.
    if (!keyName || !*keyName)
        return ERROR_INVALID_PARAMETER;
    if (forWrite && !CanAdminister(*h))
        return ERROR_ACCESS_DENIED;
    if (HKEY cached = h->CachedDataKey(keyName)) {
        key.h = cached;
        // The handle keeps the key; without this mark the caller's Key would close it and the next
        // call would find a dead key in the cache.
        key.borrowed = true;
        return ERROR_SUCCESS;
    }
    std::u16string path = PrinterDataKeyPath(h->name, keyName);
    LSTATUS rc = OpenMachineKey(path, false, key);
    if (rc == ERROR_FILE_NOT_FOUND && forWrite) {
        // A data key is made below the printer's own key, never the printer's
        // key with it: a printer deleted since the handle was opened stays
        // deleted.
        Key printerKey;
        rc = OpenMachineKey(PrinterKeyPath(h->name), false, printerKey);
        if (rc == ERROR_FILE_NOT_FOUND)
            return ERROR_PRINTER_DELETED;
        if (rc == ERROR_SUCCESS) {
            // RegCreateKeyExW is called directly here, outside OpenMachineKey, and so needs its
            // own stretch of system access. Only handles that may administer the printer get this
            // far.
            zq::ScopedRegistrySystemAccess system;
            rc = RegCreateKeyExW(printerKey.h, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr);
        }
    }
    if (rc == ERROR_SUCCESS) {
        // From here on the handle owns the key. The mark is set after the cache took it: should
        // adding it throw, Key still owns the key and closes it.
        h->CacheDataKey(keyName, key.h);
        key.borrowed = true;
    }
    return static_cast<DWORD>(rc);
}

// Copies value bytes out the way GetPrinterData answers: ERROR_MORE_DATA with
// the needed size when the buffer is missing or small.
DWORD AnswerData(DWORD valueType, const std::vector<BYTE>& bytes, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    *needed = static_cast<DWORD>(bytes.size());
    // The type, like the size, is told even when the data does not fit, so a caller can ask
    // without a buffer first. With 10 bytes and a buffer of 4 the answer is ERROR_MORE_DATA, a
    // needed size of 10, and nothing copied. An empty value succeeds without a buffer.
    if (type)
        *type = valueType;
    if (!bytes.empty() && (!data || size < bytes.size()))
        return ERROR_MORE_DATA;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Values the spooler itself answers for a server handle.
constexpr char16_t kSpoolFolder[] = u"C:\\Windows\\System32\\spool\\PRINTERS";
struct ServerValue {
    const char16_t* name;
    const char16_t* text;
};
constexpr ServerValue kServerValues[] = {
    {u"DefaultSpoolDirectory", kSpoolFolder},
};

bool ServerData(LPCWSTR valueName, std::vector<BYTE>& bytes)
{
    for (const auto& v : kServerValues) {
        if (!valueName || !zq::WideEqualsNoCase(valueName, v.name))
            continue;
        std::error_code ec;
        // The folder is made when its name is asked for, so a caller that uses the path at once
        // can find it there. A failure does not change the answer: the name is given all the same.
        zq::CreateMachineFolders(zq::MapWindowsPath(std::u16string_view(v.text)), ec);
        std::u16string text(v.text);
        const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
        // The bytes are those of a REG_SZ value, terminator included, so the size told to the
        // caller covers the whole text.
        bytes.assign(begin, begin + (text.size() + 1) * sizeof(WCHAR));
        return true;
    }
    return false;
}

DWORD GetData(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    *needed = 0;
    std::vector<BYTE> serverBytes;
    auto h = FindPrinterHandle(printer);
    // A server handle has no registry key behind it: the key name is ignored and the value comes
    // from the fixed table. Printer handles go on to their data key, and other kinds are refused
    // there.
    if (h && h->kind == HandleKind::Server) {
        if (!ServerData(valueName, serverBytes))
            return ERROR_FILE_NOT_FOUND;
        return AnswerData(REG_SZ, serverBytes, type, data, size, needed);
    }
    Key key;
    if (DWORD rc = OpenDataKey(printer, keyName, false, key); rc != ERROR_SUCCESS)
        return rc;
    DWORD cb = size;
    LSTATUS rc = RegQueryValueExW(key.h, valueName ? valueName : u"", nullptr, type, data, &cb);
    *needed = cb;
    // RegQueryValueExW counts a query without a buffer as a success, whereas these calls promise
    // ERROR_MORE_DATA for it; callers use that code to learn that they must come back with *needed
    // bytes.
    if (rc == ERROR_SUCCESS && !data && cb > 0)
        return ERROR_MORE_DATA;
    return static_cast<DWORD>(rc);
}

DWORD SetData(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    // No data with a size of 0 is allowed and stores an empty value; a size without data would
    // have the registry read from a null pointer.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    Key key;
    if (DWORD rc = OpenDataKey(printer, keyName, true, key); rc != ERROR_SUCCESS)
        return rc;
    // A null value name means the key's unnamed value here, as it does when reading and deleting.
    return static_cast<DWORD>(RegSetValueExW(key.h, valueName ? valueName : u"", 0, type, data, size));
}

DWORD DeleteData(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName)
{
    DWORD error = ERROR_SUCCESS;
    auto h = PrinterOf(printer, error);
    if (!h)
        return error;
    // Tested here because the key is then opened as for reading. Opening it for writing would make
    // a missing key just to find that it has no such value; this way the caller is told that
    // nothing was there.
    if (!CanAdminister(*h))
        return ERROR_ACCESS_DENIED;
    Key key;
    if (DWORD rc = OpenDataKey(printer, keyName, false, key); rc != ERROR_SUCCESS)
        return rc;
    return static_cast<DWORD>(RegDeleteValueW(key.h, valueName ? valueName : u""));
}

// For the calls that answer a Win32 code themselves, where Guarded serves those that answer BOOL.
// No C++ exception may leave through the C interface, and whatever was thrown is reported as
// ERROR_NOT_ENOUGH_MEMORY.
template <typename Body>
DWORD GuardedCode(Body body)
{
    try {
        return body();
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

namespace zq::spooler {

// Finds a printer in any letter case and answers the spelling it was stored with, which handles
// keep from then on. The tests before the open keep an empty name or one with a separator from
// reaching another key. ERROR_INVALID_PRINTER_NAME is the answer CreatePrinter takes as "the name
// is free".
DWORD LookupPrinter(const std::u16string& name, std::u16string& storedName)
{
    if (name.size() > kMaxPrinterNameChars)
        return ERROR_FILENAME_EXCED_RANGE;
    if (name.empty() || name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PRINTER_NAME;
    Key key;
    if (LSTATUS rc = OpenMachineKey(PrinterKeyPath(name), false, key); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(rc);
    LSTATUS failure = ERROR_SUCCESS;
    storedName = ReadString(key.h, u"Name", &failure);
    if (storedName.empty())
        storedName = name;
    return static_cast<DWORD>(failure);
}

// The settings a job starts with, the nearest first: those given when the handle was opened, then
// the user's saved preferences, then the printer's default. Empty means that none was found or
// that the printer could not be read.
std::vector<BYTE> JobDevMode(const PrinterHandle& handle)
{
    if (!handle.devMode.empty())
        return handle.devMode;
    if (std::vector<BYTE> own = PerUserDevMode(handle.name); !own.empty())
        return own;
    PrinterRecord record;
    return LoadPrinter(handle.name, record) == ERROR_SUCCESS ? record.devMode : std::vector<BYTE>();
}

std::vector<BYTE> DriverInfo3Record(const std::u16string& driver)
{
    DriverRecord record;
    if (!LoadDriver(driver, record))
        return {};
    // Packs twice, first without a buffer to learn the size and then into one of exactly that
    // size. The pointers in the record lead into this vector's own memory: moving the vector keeps
    // them valid, but a copy would still point into the first one.
    RecordPacker measure(nullptr, sizeof(DRIVER_INFO_3W));
    FillDriverInfo(measure, 3, record);
    std::vector<BYTE> bytes(measure.Needed());
    RecordPacker writer(bytes.data(), sizeof(DRIVER_INFO_3W));
    FillDriverInfo(writer, 3, record);
    return bytes;
}

namespace {

// ERROR_SUCCESS when no printer uses the driver, ERROR_PRINTER_DRIVER_IN_USE,
// or the reason the printers cannot be read.
DWORD CheckDriverUnused(const std::u16string& driver)
{
    std::vector<std::u16string> names;
    if (LSTATUS rc = SubkeyNames(kPrintersKey, names); rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    for (const auto& printerName : names) {
        PrinterRecord record;
        const DWORD rc = LoadPrinter(printerName, record);
        // A printer deleted since the names were listed is passed over, but one that cannot be
        // read stops the check. It might use the driver, and answering "unused" would let the
        // driver be removed from under it.
        if (rc != ERROR_SUCCESS && rc != ERROR_INVALID_PRINTER_NAME)
            return rc;
        if (rc == ERROR_SUCCESS && zq::WideEqualsNoCase(record.driver, driver))
            return ERROR_PRINTER_DRIVER_IN_USE;
    }
    return ERROR_SUCCESS;
}

// The printers of the driver, by their stored names; those whose records
// cannot be read are passed over.
std::vector<std::u16string> PrintersOfDriver(const std::u16string& driver)
{
    std::vector<std::u16string> names;
    std::vector<std::u16string> printers;
    if (SubkeyNames(kPrintersKey, names) != ERROR_SUCCESS)
        return printers;
    for (const auto& printerName : names) {
        PrinterRecord record;
        // Passing over unreadable printers is enough here because the list serves to tell printers
        // of an upgrade and does not decide on a removal, as CheckDriverUnused does.
        if (LoadPrinter(printerName, record) == ERROR_SUCCESS && zq::WideEqualsNoCase(record.driver, driver))
            printers.push_back(record.name);
    }
    return printers;
}

} // namespace

// Asked before the driver's module cleans up: it settles the environment, the driver's stored
// spelling and whether printers use it. A backslash is refused as it would lead below the drivers'
// key. `storedName` is set even when the answer is that the driver is in use.
DWORD FindRemovableDriver(LPCWSTR environment, const std::u16string& driver, std::u16string& storedName)
{
    if (environment && *environment && !zq::WideEqualsNoCase(environment, kEnvironment))
        return ERROR_INVALID_ENVIRONMENT;
    DriverRecord record;
    if (driver.find(u'\\') != std::u16string::npos || !LoadDriver(driver, record))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    storedName = record.name;
    return CheckDriverUnused(record.name);
}

DWORD RemoveDriver(const std::u16string& driver)
{
    // The check for printers and the removal share one write transaction, so no printer can take
    // the driver between the two. The ways out with an error do not reach Commit.
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    // A printer added while the driver's module cleaned up keeps its driver.
    if (DWORD rc = CheckDriverUnused(driver); rc != ERROR_SUCCESS)
        return rc;
    LSTATUS rc = ERROR_SUCCESS;
    {
        zq::ScopedRegistrySystemAccess system;
        rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::u16string(kDriversKey) + u"\\" + driver).c_str());
    }
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (rc == ERROR_SUCCESS)
        rc = transaction.Commit();
    return static_cast<DWORD>(rc);
}

} // namespace zq::spooler

// Makes a handle in a fixed order: parse the name, settle the rights, find the object, and
// register the handle last. The steps before that may fail freely, since the caller's handle stays
// null and the unregistered object goes by itself.
BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, PRINTER_DEFAULTSW* defaults)
{
    return Guarded([&]() -> BOOL {
        if (!printer)
            return Fail(ERROR_INVALID_PARAMETER);
        *printer = nullptr;
        ParsedName parsed;
        if (DWORD rc = ParsePrinterName(printerName, parsed); rc != ERROR_SUCCESS)
            return Fail(rc);
        auto handle = std::make_shared<PrinterHandle>();
        handle->kind = parsed.kind;
        if (defaults)
            handle->devMode = DevModeBytes(defaults->pDevMode);
        // An Xcv handle gets its rights by a printer's rules; the provider receives the result and
        // decides what it permits.
        handle->granted = GrantedAccess(defaults,
                                        parsed.kind == HandleKind::Server ? HandleKind::Server : HandleKind::Printer);
        // This is where the user is held against the rights asked for. Later calls look at the
        // handle's rights alone.
        if ((handle->granted & kAdministerRights) && !zq::IsCurrentUserAdministrator())
            return Fail(ERROR_ACCESS_DENIED);
        if (parsed.kind == HandleKind::Printer) {
            if (DWORD rc = LookupPrinter(parsed.object, handle->name); rc != ERROR_SUCCESS)
                return Fail(rc);
            // A printer is used once it is whole: an installation still under
            // way in another process is waited for.
            if (DWORD rc = zq::AwaitPrinterInstallation(handle->name, kInstallationWait); rc != ERROR_SUCCESS)
                return Fail(rc);
            // Asked a second time because the wait may have taken long and
            // AwaitPrinterInstallation also answers success for a printer that went away. The
            // printer must still be there, and its stored spelling may have changed.
            if (DWORD rc = LookupPrinter(parsed.object, handle->name); rc != ERROR_SUCCESS)
                return Fail(rc);
            RemoveJobsOfEndedWriters(handle->name);
        }
        if (parsed.kind == HandleKind::Xcv) {
            // For a monitor the object names it directly; for a port the monitor is looked up in
            // the port list. An empty monitor name can come only from a port here, hence
            // ERROR_UNKNOWN_PORT.
            std::u16string monitor = parsed.target == zq::XcvTarget::Monitor ? parsed.object
                                                                             : zq::PortMonitorName(parsed.object);
            if (monitor.empty())
                return Fail(ERROR_UNKNOWN_PORT);
            zq::XcvProvider provider = FindXcvProvider(monitor);
            if (!provider)
                return Fail(ERROR_INVALID_PRINTER_NAME);
            handle->xcv = provider(parsed.target, parsed.object, handle->granted);
            // A provider refuses by answering no object and may say why in the last error; without
            // a reason the name is reported as invalid.
            if (!handle->xcv)
                return Fail(GetLastError() ? GetLastError() : ERROR_INVALID_PRINTER_NAME);
            handle->name = parsed.object;
        }
        *printer = zq::RegisterHandle(handle);
        return TRUE;
    });
}

BOOL ClosePrinter(HANDLE printer)
{
    // CloseHandle takes handles of other kinds too, so this test keeps ClosePrinter to the
    // spooler's own. The object's destructor, which gives up an open job, runs when the last call
    // still using the handle lets go of it.
    if (!FindPrinterHandle(printer))
        return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(printer);
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return Guarded([&]() -> BOOL {
        DWORD error = ERROR_SUCCESS;
        auto h = PrinterOf(printer, error);
        if (!h)
            return Fail(error);
        if (!needed)
            return Fail(ERROR_INVALID_PARAMETER);
        std::size_t recordSize = PrinterInfoSize(level);
        if (recordSize == 0)
            return Fail(ERROR_INVALID_LEVEL);
        PrinterRecord record;
        if (DWORD rc = LoadPrinter(h->name, record); rc != ERROR_SUCCESS)
            return Fail(rc);
        // Read before packing, so that measuring and writing work on the same bytes even if the
        // user saves new preferences at that moment.
        const std::vector<BYTE> devMode = DevModeOfLevel(record, level);
        DWORD jobs = 0;
        // Only level 2 has a field for the number of jobs, so other levels neither read the queue
        // nor fail because of it.
        if (level == 2) {
            if (DWORD rc = CountJobs(record.name, jobs); rc != ERROR_SUCCESS)
                return Fail(rc);
        }
        return PackRecords(buffer, size, needed, recordSize,
                           [&](RecordPacker& p) { FillPrinterInfo(p, 0, level, record, jobs, devMode); });
    });
}

// Loads the record, changes in it what the level covers and writes all of it back at the end.
// Level 9 is the exception: it concerns the user's own settings, returns from its case and leaves
// the printer's record alone.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command)
{
    return Guarded([&]() -> BOOL {
        DWORD error = ERROR_SUCCESS;
        auto h = PrinterOf(printer, error);
        if (!h)
            return Fail(error);
        // Level 9 writes to the user's own part of the registry, so a handle opened for mere use
        // is enough for it.
        if (level != 9 && !CanAdminister(*h))
            return Fail(ERROR_ACCESS_DENIED);
        if (level != 0 && !info)
            return Fail(ERROR_INVALID_PARAMETER);
        PrinterRecord record;
        if (DWORD rc = LoadPrinter(h->name, record); rc != ERROR_SUCCESS)
            return Fail(rc);
        switch (level) {
        // Level 0 carries a command and no structure. Pausing and resuming flip one bit of the
        // stored status; purging deletes the jobs and leaves the record's fields as they were.
        case 0:
            if (command == PRINTER_CONTROL_PAUSE)
                record.status |= PRINTER_STATUS_PAUSED;
            else if (command == PRINTER_CONTROL_RESUME)
                record.status &= ~static_cast<DWORD>(PRINTER_STATUS_PAUSED);
            else if (command == PRINTER_CONTROL_PURGE)
                DeleteAllJobs(record.name);
            else
                return Fail(ERROR_INVALID_PRINTER_COMMAND);
            break;
        case 2: {
            auto* in = reinterpret_cast<PRINTER_INFO_2W*>(info);
            if (in->pPortName && zq::PortMonitorName(in->pPortName).empty())
                return Fail(ERROR_UNKNOWN_PORT);
            if (in->pDriverName && !DriverExists(in->pDriverName))
                return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
            // A null text means "leave as it is", while an empty one clears the field. The numbers
            // below have no such sign and are replaced each time, so a caller fills them from a
            // GetPrinterW answer first.
            auto setIf = [](std::u16string& field, LPWSTR value) {
                if (value)
                    field = value;
            };
            setIf(record.share, in->pShareName);
            setIf(record.port, in->pPortName);
            setIf(record.driver, in->pDriverName);
            setIf(record.comment, in->pComment);
            setIf(record.location, in->pLocation);
            setIf(record.sepFile, in->pSepFile);
            setIf(record.printProcessor, in->pPrintProcessor);
            setIf(record.datatype, in->pDatatype);
            setIf(record.parameters, in->pParameters);
            // The local bit is added whatever the caller sent, as it is at levels 4 and 5 and for
            // new printers: a printer kept here is a local one.
            record.attributes = in->Attributes | PRINTER_ATTRIBUTE_LOCAL;
            record.priority = in->Priority;
            record.defaultPriority = in->DefaultPriority;
            record.startTime = in->StartTime;
            record.untilTime = in->UntilTime;
            if (in->pDevMode)
                record.devMode = DevModeBytes(in->pDevMode);
            break;
        }
        case 4:
            record.attributes = reinterpret_cast<PRINTER_INFO_4W*>(info)->Attributes | PRINTER_ATTRIBUTE_LOCAL;
            break;
        case 5: {
            auto* in = reinterpret_cast<PRINTER_INFO_5W*>(info);
            // A null port keeps the stored one, but the attributes are replaced in either case.
            if (in->pPortName) {
                if (zq::PortMonitorName(in->pPortName).empty())
                    return Fail(ERROR_UNKNOWN_PORT);
                record.port = in->pPortName;
            }
            record.attributes = in->Attributes | PRINTER_ATTRIBUTE_LOCAL;
            break;
        }
        case 7: {
            // No directory service here: publishing is accepted and remembered
            // only as the printer's published attribute.
            DWORD action = reinterpret_cast<PRINTER_INFO_7W*>(info)->dwAction;
            if (action & (DSPRINT_PUBLISH | DSPRINT_UPDATE | DSPRINT_REPUBLISH))
                record.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
            else if (action & DSPRINT_UNPUBLISH)
                record.attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_PUBLISHED);
            else
                return Fail(ERROR_INVALID_PARAMETER);
            break;
        }
        // DevModeBytes gives an empty result for a null or too short DEVMODE, and StorePrinter
        // then leaves the stored default in place.
        case 8: record.devMode = DevModeBytes(reinterpret_cast<PRINTER_INFO_8W*>(info)->pDevMode); break;
        case 9: {
            // A null DEVMODE is passed on as empty and so removes the user's settings for this
            // printer.
            LSTATUS rc = StorePerUserDevMode(record.name,
                                             DevModeBytes(reinterpret_cast<PRINTER_INFO_9W*>(info)->pDevMode));
            return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
        }
        default: return Fail(ERROR_INVALID_LEVEL);
        }
        Key key;
        zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
        // Opened without creating, so a printer that was deleted after its record was loaded is
        // not brought back by the write; the caller gets an error instead.
        LSTATUS rc = OpenMachineKey(PrinterKeyPath(record.name), false, key);
        if (rc == ERROR_SUCCESS)
            rc = StorePrinter(key.h, record);
        if (rc == ERROR_SUCCESS)
            rc = transaction.Commit();
        return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
    });
}

// Finds the driver through the printer: its name is read from the printer's key and its record
// from the driver's. A printer that is gone, or one that names a driver no longer installed, is
// reported as ERROR_UNKNOWN_PRINTER_DRIVER.
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return Guarded([&]() -> BOOL {
        DWORD error = ERROR_SUCCESS;
        auto h = PrinterOf(printer, error);
        if (!h)
            return Fail(error);
        if (!needed)
            return Fail(ERROR_INVALID_PARAMETER);
        // A null or empty environment means this machine's own; since that is the one environment
        // there is, another name cannot have a driver here.
        if (environment && *environment && !zq::WideEqualsNoCase(environment, kEnvironment))
            return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
        if (level < 1 || level > 3)
            return Fail(ERROR_INVALID_LEVEL);
        std::u16string driverName;
        DriverRecord driver;
        if (DWORD rc = LoadPrinterDriverName(h->name, driverName); rc != ERROR_SUCCESS)
            return Fail(rc == ERROR_INVALID_PRINTER_NAME ? ERROR_UNKNOWN_PRINTER_DRIVER : rc);
        if (!LoadDriver(driverName, driver))
            return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
        std::size_t recordSize = level == 1   ? sizeof(DRIVER_INFO_1W)
                                 : level == 2 ? sizeof(DRIVER_INFO_2W)
                                              : sizeof(DRIVER_INFO_3W);
        return PackRecords(buffer, size, needed, recordSize,
                           [&](RecordPacker& p) { FillDriverInfo(p, level, driver); });
    });
}

namespace {

// Stores the driver's record in one write transaction: a Win32 code.
LSTATUS StoreDriver(const DRIVER_INFO_3W* in, DWORD level)
{
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    Key key;
    // Creates the key or opens the one that is there, so a first installation and an upgrade take
    // the same way. All values are written each time; what an older installation stored does not
    // stay behind.
    LSTATUS rc = OpenMachineKey(std::u16string(kDriversKey) + u"\\" + in->pName, true, key);
    // A caller at level 2 hands over a shorter structure that ends before the help file, so the
    // last three members may be read at level 3 alone. At level 2 their rows hold empty text,
    // which also clears what an earlier level 3 installation left.
    struct Row {
        const char16_t* value;
        std::u16string text;
    } rows[] = {
        {u"Driver", InDriverFolder(Text(in->pDriverPath))},
        {u"Data File", InDriverFolder(Text(in->pDataFile))},
        {u"Configuration File", InDriverFolder(Text(in->pConfigFile))},
        {u"Help File", level == 3 ? InDriverFolder(Text(in->pHelpFile)) : std::u16string()},
        {u"Monitor", level == 3 ? Text(in->pMonitorName) : std::u16string()},
        {u"Datatype", level == 3 ? Text(in->pDefaultDataType) : std::u16string()},
    };
    // After a failure the remaining rows are skipped and `rc` keeps the first error; the same test
    // guards the later steps, so the commit is reached only when all went well.
    for (const Row& row : rows)
        if (rc == ERROR_SUCCESS)
            rc = WriteString(key.h, row.value, row.text);
    std::u16string deps;
    // Walks a list in which each name ends with a 0 and an empty name ends the list: for "a.dll"
    // and "b.dll" the pointer moves on by 6 units twice and then stands on the closing 0. The
    // driver folder is put before bare names on the way.
    if (level == 3 && in->pDependentFiles)
        for (const WCHAR* p = in->pDependentFiles; *p; p += zq::WideLength(p) + 1)
            deps += InDriverFolder(p) + u'\0';
    // Closes the list. It is added without files too, so the value is an empty list then and
    // LoadDriver stops at once.
    deps += u'\0';
    if (rc == ERROR_SUCCESS)
        rc = WriteString(key.h, u"Dependent Files", deps, REG_MULTI_SZ);
    if (rc == ERROR_SUCCESS)
        rc = WriteDword(key.h, u"Version", in->cVersion ? in->cVersion : kDriverVersion);
    if (rc == ERROR_SUCCESS)
        rc = transaction.Commit();
    return rc;
}

} // namespace

BOOL AddPrinterDriverW(LPWSTR serverName, DWORD level, LPBYTE driverInfo)
{
    return Guarded([&]() -> BOOL {
        if (level != 2 && level != 3)
            return Fail(ERROR_INVALID_LEVEL);
        if (!driverInfo)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!zq::IsCurrentUserAdministrator())
            return Fail(ERROR_ACCESS_DENIED);
        // The level 3 structure begins with the members of level 2, so one pointer serves both as
        // long as the later members are left alone at level 2. The name is checked next because it
        // becomes a registry key: at most 255 units and no separator.
        auto* in = reinterpret_cast<DRIVER_INFO_3W*>(driverInfo);
        if (!in->pName || !*in->pName || zq::WideLength(in->pName) > 255 ||
            Text(in->pName).find(u'\\') != std::u16string::npos)
            return Fail(ERROR_INVALID_PARAMETER);
        if (in->pEnvironment && *in->pEnvironment && !zq::WideEqualsNoCase(in->pEnvironment, kEnvironment))
            return Fail(ERROR_INVALID_ENVIRONMENT);
        // A driver added again over one installed is an upgrade: its files
        // were replaced, and each of its printers is told after the driver.
        DriverRecord installed;
        // Must be asked before StoreDriver, which makes the driver's key and so would make each
        // installation look like an upgrade.
        const bool upgrade = LoadDriver(in->pName, installed);
        if (LSTATUS rc = StoreDriver(in, level); rc != ERROR_SUCCESS)
            return Fail(static_cast<DWORD>(rc));
        // The driver's module prepares its shared data once the driver is there
        // to be read; the installation stands whatever the module answers.
        RunDriverEvent(in->pName, DRIVER_EVENT_INITIALIZE);
        // The stored spelling of the name is used for finding the printers and for telling them,
        // so an upgrade given in another letter case reaches the same ones.
        if (upgrade)
            for (const std::u16string& printer : PrintersOfDriver(installed.name))
                RunUpgradePrinter(printer, installed.name);
        return TRUE;
    });
}

namespace {

// Turns the caller's structure into a record with defaults for what was left out. The port must
// not be null, which AddPrinterW has checked; `driver` is the spelling of the installed driver and
// not the caller's.
PrinterRecord NewPrinterRecord(const PRINTER_INFO_2W& in, const std::u16string& name, const std::u16string& driver)
{
    PrinterRecord record;
    record.name = name;
    record.driver = driver;
    record.port = in.pPortName;
    record.share = Text(in.pShareName);
    record.comment = Text(in.pComment);
    record.location = Text(in.pLocation);
    record.sepFile = Text(in.pSepFile);
    // Only a null pointer brings in the default, here and for the data type; an empty text is
    // stored as empty.
    record.printProcessor = in.pPrintProcessor ? Text(in.pPrintProcessor) : u"winprint";
    record.datatype = in.pDatatype ? Text(in.pDatatype) : u"RAW";
    record.parameters = Text(in.pParameters);
    record.attributes = in.Attributes | PRINTER_ATTRIBUTE_LOCAL;
    // A priority of 0 counts as "not given" and becomes 1, the lowest a printer can have.
    record.priority = in.Priority ? in.Priority : 1;
    record.defaultPriority = in.DefaultPriority;
    record.startTime = in.StartTime;
    record.untilTime = in.UntilTime;
    record.devMode = DevModeBytes(in.pDevMode);
    // The mark pairs the process id with the process's start, in the form InstallationOf reads
    // back. It is part of the first record, so there is no moment at which the new printer is
    // visible without it.
    const std::int64_t self = ::getpid();
    record.installer = zq::Utf8ToWide(std::to_string(self) + " " + std::to_string(ProcessStart(self)));
    return record;
}

// Checks and stores a new printer in one write transaction, so that of the
// callers that add one name at once (in any process) exactly one succeeds and
// the others find it there.
DWORD CreatePrinter(const PRINTER_INFO_2W& in, const std::u16string& name)
{
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    // A refusal that a failed read led to reports the failure instead.
    auto refuse = [&](DWORD code) { return transaction.Status() != ERROR_SUCCESS ? transaction.Status() : code; };
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    std::u16string existing;
    // Only ERROR_INVALID_PRINTER_NAME means that the name is free. Success means the printer
    // exists, in whatever letter case, and other codes mean that this could not be found out.
    if (DWORD rc = LookupPrinter(name, existing); rc != ERROR_INVALID_PRINTER_NAME)
        return rc == ERROR_SUCCESS ? ERROR_PRINTER_ALREADY_EXISTS : rc;
    DriverRecord driver;
    if (!LoadDriver(in.pDriverName, driver))
        return refuse(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (zq::PortMonitorName(in.pPortName).empty())
        return refuse(ERROR_UNKNOWN_PORT);
    const PrinterRecord record = NewPrinterRecord(in, name, driver.name);
    Key key, data;
    LSTATUS rc = OpenMachineKey(PrinterKeyPath(name), true, key);
    if (rc == ERROR_SUCCESS)
        rc = StorePrinter(key.h, record);
    // The key for printer data is made together with the printer, so reading a value before one
    // was set finds the key and reports a missing value.
    if (rc == ERROR_SUCCESS)
        rc = OpenMachineKey(PrinterDataKeyPath(name, kPrinterDataKey), true, data);
    if (rc == ERROR_SUCCESS)
        rc = transaction.Commit();
    return static_cast<DWORD>(rc);
}

// The queue's record with its printer data and its jobs, in one write
// transaction: a job started at the same time is either made before and
// goes with the queue, or finds the queue gone.
DWORD RemovePrinterRows(const std::u16string& name)
{
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    // Inside the transaction, so that if the printer's key cannot be removed the jobs are not
    // taken away on their own: the function then returns without a commit.
    DeleteAllJobs(name);
    zq::ScopedRegistrySystemAccess system;
    LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, PrinterKeyPath(name).c_str());
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(rc);
    return transaction.Commit();
}

// The queue's record, printer data and spool files, without asking the driver.
DWORD RemovePrinterRecord(const std::u16string& name)
{
    // SpoolFilePath answers the file of a job; its parent is the folder that holds the queue's
    // files, and the job number 0 serves just to get there.
    const std::filesystem::path folder = zq::SpoolFilePath(name, 0).parent_path();
    DWORD rc = RemovePrinterRows(name);
    // Normally the files go after the record, so that a removal that fails leaves a queue whose
    // jobs still have their files. On a full disk the order is turned round once, and the second
    // answer is final.
    if (rc == ERROR_DISK_FULL || rc == ERROR_REGISTRY_IO_FAILED) {
        // On a full disk the queue's spool files, which go with it anyway,
        // and the room the registry's log took make the room its removal needs.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        zq::regdb::Database::Instance().ReclaimLogRoom();
        rc = RemovePrinterRows(name);
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    std::error_code ec;
    // Failing to remove the files is not reported: the printer is gone by then, and its removal is
    // what the caller asked for.
    std::filesystem::remove_all(folder, ec);
    return ERROR_SUCCESS;
}

// Keeps the caller's last error across a call whose own errors do not count.
class LastErrorKeeper {
public:
    LastErrorKeeper() : error_(GetLastError()) {}
    // Runs at the end of the scope, after the calls whose errors are to be hidden, on each way out
    // of it.
    ~LastErrorKeeper() { SetLastError(error_); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD error_;
};

// A queue made without settings starts with the driver's default DEVMODE,
// as the driver makes it for the queue once the queue is initialised. A
// driver that gives none leaves the queue without one, as before.
void StoreDriverDefaultDevMode(const std::u16string& name, const std::u16string& driver)
{
    // The driver's size query leaves its own error behind; adding succeeded.
    LastErrorKeeper keep;
    // The driver is asked before the write transaction begins, so its code does not run while the
    // transaction is open.
    std::vector<BYTE> devMode = DriverDefaultDevMode(name, driver);
    if (devMode.empty())
        return;
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    Key key;
    // Opened without creating, so a printer deleted meanwhile stays deleted. This failure, like
    // that of the write, leaves the printer without default settings and does not fail the
    // installation.
    if (OpenMachineKey(PrinterKeyPath(name), false, key) != ERROR_SUCCESS ||
        WriteBinary(key.h, kDevModeValue, devMode) != ERROR_SUCCESS)
        return;
    transaction.Commit();
}

// Takes the installer's mark away: the printer is whole from now on.
DWORD FinishInstallation(const std::u16string& name)
{
    // A printer or mark that is no longer there makes this fail. AddPrinterW then calls
    // TakeBackInstallation, which finds no mark of its own and reports the printer as deleted.
    zq::regdb::Session transaction(zq::regdb::Database::Instance(), true);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    Key key;
    LSTATUS rc = OpenMachineKey(PrinterKeyPath(name), false, key);
    if (rc == ERROR_SUCCESS)
        rc = RegDeleteValueW(key.h, kInstallerValue);
    if (rc == ERROR_SUCCESS)
        rc = transaction.Commit();
    return static_cast<DWORD>(rc);
}

// Whether the printer is there with this process's installation mark on it.
bool InstalledHere(const std::u16string& name)
{
    // Protects a printer that another process made under the same name after this one's was
    // deleted: without this process's mark on it, TakeBackInstallation leaves it alone.
    Key key;
    return OpenMachineKey(PrinterKeyPath(name), false, key) == ERROR_SUCCESS &&
           IsOwnInstallation(ReadString(key.h, kInstallerValue));
}

// Takes back an installation that failed with `why`: the driver removes what
// it made for the queue (which also makes room again on a full disk), then
// the queue goes. The code to fail with: ERROR_PRINTER_DELETED when the
// printer was deleted meanwhile, else `why`.
DWORD TakeBackInstallation(const std::u16string& name, const std::u16string& driver, DWORD why)
{
    const LastErrorKeeper keeper;
    if (!InstalledHere(name))
        return ERROR_PRINTER_DELETED;
    // The driver is told while the printer still exists, since its event may open the printer to
    // see what it kept. The removal below follows whatever the event answers.
    RunPrinterEvent(name, driver, PRINTER_EVENT_DELETE);
    if (RemovePrinterRecord(name) != ERROR_SUCCESS) {
        // Left unfinished, the printer is taken away by the next installation
        // under its name or by delete-printer.
        zq::WarnOnce("the printer " + zq::WideToUtf8(name) +
                     " could not be taken away again after its installation failed; it is left unfinished (deleting "
                     "it, or installing it again, removes it)");
    }
    return why;
}

// Removes what an installation that was stopped on its way left of a printer,
// the driver's records of the queue included: ERROR_SUCCESS, or why not
// (ERROR_INVALID_PRINTER_STATE for a printer whose installation finished or
// still runs).
DWORD RemoveUnfinished(const std::u16string& name)
{
    // Works on the stored spelling from here on, so the driver's event and the removal get the
    // name the printer was made with.
    std::u16string stored;
    if (DWORD rc = LookupPrinter(name, stored); rc != ERROR_SUCCESS)
        return rc;
    PrinterRecord record;
    if (DWORD rc = LoadPrinter(stored, record); rc != ERROR_SUCCESS)
        return rc;
    // Looked at again here and not left to the callers, because the printer may have been finished
    // or replaced since they looked; a running or complete one must not be removed.
    if (InstallationOf(record.installer) != zq::PrinterInstallation::Unfinished)
        return ERROR_INVALID_PRINTER_STATE;
    {
        // The driver tidies up what it may have kept for the queue; its
        // answer does not stop the removal.
        UnfinishedOpensAllowed removal;
        const LastErrorKeeper keeper;
        RunPrinterEvent(stored, record.driver, PRINTER_EVENT_DELETE);
    }
    return RemovePrinterRecord(stored);
}

} // namespace

namespace zq {

PrinterInstallation InstallationOfPrinter(const std::u16string& printer)
{
    Key key;
    // A missing printer counts as complete because nothing of it needs waiting for or clearing
    // away. This function cannot tell whether a printer exists; callers learn that from their own
    // lookup.
    if (OpenMachineKey(PrinterKeyPath(printer), false, key) != ERROR_SUCCESS)
        return PrinterInstallation::Complete;
    return InstallationOf(ReadString(key.h, kInstallerValue));
}

DWORD AwaitPrinterInstallation(const std::u16string& printer, std::chrono::milliseconds limit)
{
    // A steady clock, so that setting the machine's time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Opened again in each round, so a printer that is deleted while others wait for it ends
        // their wait.
        Key key;
        if (OpenMachineKey(PrinterKeyPath(printer), false, key) != ERROR_SUCCESS)
            return ERROR_SUCCESS; // gone meanwhile: the caller finds it missing
        const std::u16string installer = ReadString(key.h, kInstallerValue);
        switch (InstallationOf(installer)) {
        case PrinterInstallation::Complete: return ERROR_SUCCESS;
        // Nobody will finish this printer, so waiting would be useless and the open is refused at
        // once. Inside RemoveUnfinished it is let through, for the driver's own event has to open
        // the printer it is to clean up after.
        case PrinterInstallation::Unfinished: return tUnfinishedOpens > 0 ? ERROR_SUCCESS : ERROR_INSTALL_SUSPEND;
        case PrinterInstallation::Running:
            if (IsOwnInstallation(installer))
                return ERROR_SUCCESS;
            break;
        }
        // Tested after the look and before the sleep: a limit of 0 still looks once, and an
        // installation that ended during the last sleep is noticed before giving up.
        if (std::chrono::steady_clock::now() >= deadline)
            return ERROR_INSTALL_ALREADY_RUNNING;
        std::this_thread::sleep_for(kInstallationLookInterval);
    }
}

DWORD RemoveUnfinishedPrinter(const std::u16string& printer)
{
    try {
        // The check for callers from outside. AddPrinterW has made the same check by the time it
        // needs the removal and calls RemoveUnfinished directly.
        if (!IsCurrentUserAdministrator())
            return ERROR_ACCESS_DENIED;
        return RemoveUnfinished(printer);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace zq

// Installs a printer in steps that others can see: the marked record, the driver's setup, the
// default settings, the mark's removal. A failure of the setup or of the last step takes the
// printer back. On success the caller gets an open handle with full access and must close it.
HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE printerInfo)
{
    try {
        if (level != 2)
            return zq::platform::FailWith<HANDLE>(ERROR_INVALID_LEVEL, nullptr);
        auto* in = reinterpret_cast<PRINTER_INFO_2W*>(printerInfo);
        if (!in || !in->pPrinterName || !in->pDriverName || !in->pPortName)
            return zq::platform::FailWith<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
        if (!zq::IsCurrentUserAdministrator())
            return zq::platform::FailWith<HANDLE>(ERROR_ACCESS_DENIED, nullptr);
        std::u16string name = in->pPrinterName;
        if (DWORD rc = CheckNewPrinterName(name); rc != ERROR_SUCCESS)
            return zq::platform::FailWith<HANDLE>(rc, nullptr);
        // What a stopped installation left under the name is made again.
        if (zq::InstallationOfPrinter(name) == zq::PrinterInstallation::Unfinished)
            RemoveUnfinished(name);
        // From here the printer exists for other processes, which find the mark and wait. This
        // call has to end by removing either the mark or the printer.
        if (DWORD rc = CreatePrinter(*in, name); rc != ERROR_SUCCESS)
            return zq::platform::FailWith<HANDLE>(rc, nullptr);
        // The driver's answer is just yes or no. Comparing the count of full-disk failures before
        // and after shows whether room ran out during the event, and a full disk is then reported
        // in place of a general failure.
        const unsigned long fullBefore = zq::platform::DiskFullCount();
        if (!RunPrinterEvent(name, in->pDriverName, PRINTER_EVENT_INITIALIZE)) {
            // The driver refused the queue, or could not set it up for want of
            // room: the queue goes again with what the driver made for it.
            const DWORD why = zq::platform::DiskFullCount() != fullBefore ? ERROR_DISK_FULL : ERROR_INSTALL_FAILURE;
            return zq::platform::FailWith<HANDLE>(TakeBackInstallation(name, in->pDriverName, why), nullptr);
        }
        // Tests what NewPrinterRecord stored and not whether the pointer was null: a DEVMODE too
        // short to be taken counts as none given.
        if (DevModeBytes(in->pDevMode).empty())
            StoreDriverDefaultDevMode(name, in->pDriverName);
        // Comes last, because removing the mark lets the waiting opens through; they must find the
        // settings in place.
        if (DWORD rc = FinishInstallation(name); rc != ERROR_SUCCESS)
            return zq::platform::FailWith<HANDLE>(TakeBackInstallation(name, in->pDriverName, rc), nullptr);
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // A failed open has set the last error already, so null is returned without another code.
        // The printer itself stays installed in that case.
        if (!OpenPrinterW(name.data(), &handle, &all))
            return nullptr;
        return handle;
    } catch (...) {
        return zq::platform::FailWith<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
}

BOOL DeletePrinter(HANDLE printer)
{
    return Guarded([&]() -> BOOL {
        DWORD error = ERROR_SUCCESS;
        auto h = PrinterOf(printer, error);
        if (!h)
            return Fail(error);
        // The right to delete is enough by itself; a handle need not be able to administer the
        // printer as well.
        if (!CanAdminister(*h) && !(h->granted & DELETE))
            return Fail(ERROR_ACCESS_DENIED);
        // If the record cannot be read there is no driver name to tell, and the removal goes on
        // without the driver, so a damaged printer can still be deleted. The handle stays open
        // until ClosePrinter, but calls that load the printer's record fail from then on.
        if (PrinterRecord record; LoadPrinter(h->name, record) == ERROR_SUCCESS) {
            // The driver tidies up what it keeps for the queue; its answer does
            // not stop the removal.
            const LastErrorKeeper keeper;
            RunPrinterEvent(h->name, record.driver, PRINTER_EVENT_DELETE);
        }
        const DWORD rc = RemovePrinterRecord(h->name);
        return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
    });
}

// Gathers all records, and for level 2 their job counts, before packing, so the number of fixed
// records is known when the strings are laid behind them. *returned stays 0 unless the records
// were written.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return Guarded([&]() -> BOOL {
        if (!needed || !returned)
            return Fail(ERROR_INVALID_PARAMETER);
        *returned = 0;
        std::size_t recordSize = PrinterInfoSize(level);
        // Levels 7 to 9 are answered for one open printer by GetPrinterW and are no lists, so they
        // are refused here although they have a size.
        if (recordSize == 0 || level > 5)
            return Fail(ERROR_INVALID_LEVEL);
        // A name may be given if it means this machine; a printer's or an Xcv name has no printers
        // below it.
        if (name && *name) {
            ParsedName parsed;
            if (ParsePrinterName(name, parsed) != ERROR_SUCCESS || parsed.kind != HandleKind::Server)
                return Fail(ERROR_INVALID_NAME);
        }
        std::vector<PrinterRecord> printers;
        // With none of these flags the list stays empty and the call succeeds with 0 printers.
        if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME)) {
            std::vector<std::u16string> names;
            if (LSTATUS rc = SubkeyNames(kPrintersKey, names); rc != ERROR_SUCCESS)
                return Fail(static_cast<DWORD>(rc));
            for (const auto& printerName : names) {
                PrinterRecord record;
                DWORD rc = LoadPrinter(printerName, record);
                if (rc == ERROR_SUCCESS)
                    printers.push_back(std::move(record));
                else if (rc != ERROR_INVALID_PRINTER_NAME) // not one that went meanwhile
                    return Fail(rc);
            }
        }
        std::vector<DWORD> jobs(printers.size(), 0);
        // The level stands in the loop's condition, so other levels skip the counting and keep the
        // zeros; FillPrinterInfo does not look at them there.
        for (std::size_t i = 0; level == 2 && i < printers.size(); ++i) {
            if (DWORD rc = CountJobs(printers[i].name, jobs[i]); rc != ERROR_SUCCESS)
                return Fail(rc);
        }
        BOOL ok = PackRecords(buffer, size, needed, recordSize * printers.size(), [&](RecordPacker& p) {
            // The records lie one after the other from the start of the buffer: with three
            // printers they begin at 0, 1 and 2 times the record size, and the texts of all three
            // follow after the third.
            for (std::size_t i = 0; i < printers.size(); ++i)
                FillPrinterInfo(p, i * recordSize, level, printers[i], jobs[i], DevModeOfLevel(printers[i], level));
        });
        if (ok)
            *returned = static_cast<DWORD>(printers.size());
        return ok;
    });
}

BOOL EnumPortsW(LPWSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return Guarded([&]() -> BOOL {
        if (!needed || !returned)
            return Fail(ERROR_INVALID_PARAMETER);
        *returned = 0;
        if (level != 1 && level != 2)
            return Fail(ERROR_INVALID_LEVEL);
        std::vector<PortEntry> ports;
        if (LSTATUS rc = ListPorts(ports); rc != ERROR_SUCCESS)
            return Fail(static_cast<DWORD>(rc));
        // A PORT_INFO_1W is the first member of a PORT_INFO_2W. The larger structure is filled for
        // both levels and `recordSize` bytes of it are stored, so at level 1 the record of the
        // next port is not overwritten.
        std::size_t recordSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
        BOOL ok = PackRecords(buffer, size, needed, recordSize * ports.size(), [&](RecordPacker& p) {
            for (std::size_t i = 0; i < ports.size(); ++i) {
                PORT_INFO_2W info{};
                info.pPortName = p.String(ports[i].name);
                if (level == 2) {
                    info.pMonitorName = p.String(ports[i].monitor);
                    // A port has no description of its own in the registry; the monitor's name
                    // serves for it.
                    info.pDescription = p.String(ports[i].monitor);
                    info.fPortType = PORT_TYPE_WRITE;
                }
                p.Store(i * recordSize, info, recordSize);
            }
        });
        if (ok)
            *returned = static_cast<DWORD>(ports.size());
        return ok;
    });
}

DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    // The calls without a key name work on the one key that CreatePrinter makes with each printer.
    // Apart from that they share the code of the calls that name a key.
    return GuardedCode([&] { return GetData(printer, kPrinterDataKey, valueName, type, data, size, needed); });
}

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed)
{
    return GuardedCode([&] { return GetData(printer, keyName, valueName, type, data, size, needed); });
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    return GuardedCode([&] { return SetData(printer, kPrinterDataKey, valueName, type, data, size); });
}

DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    return GuardedCode([&] { return SetData(printer, keyName, valueName, type, data, size); });
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName)
{
    return GuardedCode([&] { return DeleteData(printer, kPrinterDataKey, valueName); });
}

DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName)
{
    return GuardedCode([&] { return DeleteData(printer, keyName, valueName); });
}

DWORD EnumPrinterDataW(HANDLE printer, DWORD index, LPWSTR valueName, DWORD valueNameSize, LPDWORD valueNameNeeded,
                       LPDWORD type, LPBYTE data, DWORD dataSize, LPDWORD dataNeeded)
{
    return GuardedCode([&]() -> DWORD {
        if (!valueNameNeeded || !dataNeeded)
            return ERROR_INVALID_PARAMETER;
        Key key;
        if (DWORD rc = OpenDataKey(printer, kPrinterDataKey, false, key); rc != ERROR_SUCCESS)
            return rc;
        // A registry value's name has at most 16383 units, so this holds any of them with its
        // terminator. The length is given anew before each use because the call replaces it.
        WCHAR name[16384];
        DWORD length = 16384;
        DWORD cb = 0;
        DWORD valueType = 0;
        LSTATUS rc = RegEnumValueW(key.h, index, name, &length, nullptr, &valueType, nullptr, &cb);
        if (rc != ERROR_SUCCESS)
            return static_cast<DWORD>(rc);
        // This call counts names in bytes and with the terminator, while the registry answers
        // units without it: a name of 4 units needs 10 bytes.
        DWORD nameBytes = (length + 1) * sizeof(WCHAR);
        *valueNameNeeded = nameBytes;
        *dataNeeded = cb;
        // Both sizes have been told by now, so one call without buffers tells the caller what to
        // provide. Neither part is copied if one of them does not fit.
        if (!valueName || valueNameSize < nameBytes || (cb > 0 && (!data || dataSize < cb)))
            return ERROR_MORE_DATA;
        std::memcpy(valueName, name, nameBytes);
        if (type)
            *type = valueType;
        DWORD capacity = dataSize;
        length = 16384;
        // Reads the same index a second time, now for the data. If the value grew since the first
        // look, the call answers ERROR_MORE_DATA and not success.
        return static_cast<DWORD>(RegEnumValueW(key.h, index, name, &length, nullptr, nullptr, data, &capacity));
    });
}

DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return GuardedCode([&]() -> DWORD {
        if (!needed || !returned)
            return ERROR_INVALID_PARAMETER;
        *needed = 0;
        *returned = 0;
        Key key;
        if (DWORD rc = OpenDataKey(printer, keyName, false, key); rc != ERROR_SUCCESS)
            return rc;
        struct Entry {
            std::u16string name;
            DWORD type;
            std::vector<BYTE> data;
        };
        std::vector<Entry> entries;
        WCHAR name[16384];
        for (DWORD i = 0;; ++i) {
            DWORD length = 16384, type = 0, cb = 0;
            // The end of the list and a failure both end the loop; the values found up to then are
            // answered.
            if (RegEnumValueW(key.h, i, name, &length, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS)
                break;
            // The data gets the size just learnt, and the second call fills it in. All values are
            // collected before packing, since the space for the fixed records depends on how many
            // there are.
            Entry e{std::u16string(name, length), type, std::vector<BYTE>(cb)};
            length = 16384;
            RegEnumValueW(key.h, i, name, &length, nullptr, nullptr, e.data.data(), &cb);
            entries.push_back(std::move(e));
        }
        std::size_t recordSize = sizeof(PRINTER_ENUM_VALUESW);
        BOOL ok = PackRecords(buffer, size, needed, recordSize * entries.size(), [&](RecordPacker& p) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                PRINTER_ENUM_VALUESW v{};
                v.pValueName = p.String(entries[i].name);
                // Counted in bytes with the terminator, as String lays the name out: 4 units make
                // 10.
                v.cbValueName = static_cast<DWORD>((entries[i].name.size() + 1) * sizeof(WCHAR));
                v.dwType = entries[i].type;
                v.pData = p.Bytes(entries[i].data);
                v.cbData = static_cast<DWORD>(entries[i].data.size());
                p.Store(i * recordSize, v);
            }
        });
        // With the pointers checked above, a buffer that is too small is the failure expected of
        // packing, and this family of calls answers it with ERROR_MORE_DATA instead of FALSE.
        if (!ok)
            return ERROR_MORE_DATA;
        *returned = static_cast<DWORD>(entries.size());
        return ERROR_SUCCESS;
    });
}

// Has two results: TRUE says that the request reached the monitor, and *status holds what the
// monitor answered. A caller must look at both, since a request the monitor refused also gives
// TRUE.
BOOL XcvDataW(HANDLE xcv, PCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
              PDWORD outputNeeded, PDWORD status)
{
    return Guarded([&]() -> BOOL {
        auto h = FindPrinterHandle(xcv);
        if (!h || h->kind != HandleKind::Xcv || !h->xcv)
            return Fail(ERROR_INVALID_HANDLE);
        if (!dataName || !outputNeeded || !status)
            return Fail(ERROR_INVALID_PARAMETER);
        *status = h->xcv->XcvData(dataName, input, inputSize, output, outputSize, outputNeeded);
        return TRUE;
    });
}

namespace zq {

void RegisterXcvProvider(const std::u16string& monitorName, XcvProvider provider)
{
    // A name is registered once whatever its letter case: the old entry goes before the new one is
    // put in. An empty provider just removes the entry. Handles opened before keep the object they
    // got, as the table is asked only when one is opened.
    std::lock_guard<std::mutex> lock(gXcvMutex);
    auto& providers = XcvProviders();
    for (auto it = providers.begin(); it != providers.end(); ++it) {
        if (WideEqualsNoCase(it->first, monitorName)) {
            providers.erase(it);
            break;
        }
    }
    if (provider)
        providers.emplace(monitorName, std::move(provider));
}

DWORD AddPortEntry(const std::u16string& portName, const std::u16string& monitorName)
{
    if (portName.empty() || monitorName.empty() || portName.size() > 255)
        return ERROR_INVALID_PARAMETER;
    if (!IsCurrentUserAdministrator())
        return ERROR_ACCESS_DENIED;
    // The list behind this check contains "FILE:" at all times, so that port cannot be added
    // again. A second entry in another letter case is refused as well, whoever the monitor is.
    if (!PortMonitorName(portName).empty())
        return ERROR_ALREADY_EXISTS;
    Key key;
    if (LSTATUS rc = OpenMachineKey(kPortsKey, true, key); rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    return static_cast<DWORD>(WriteString(key.h, portName.c_str(), monitorName));
}

DWORD DeletePortEntry(const std::u16string& portName)
{
    if (!IsCurrentUserAdministrator())
        return ERROR_ACCESS_DENIED;
    Key key;
    if (LSTATUS rc = OpenMachineKey(kPortsKey, false, key); rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PORT : static_cast<DWORD>(rc);
    // Only the entry is removed; whether printers still print to the port is not asked here, and
    // PrintersOnPort can tell. "FILE:" stays in the list even without an entry.
    LSTATUS rc = RegDeleteValueW(key.h, portName.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PORT : static_cast<DWORD>(rc);
}

std::vector<std::u16string> PrintersOnPort(const std::u16string& portName)
{
    std::vector<std::u16string> users;
    std::vector<std::u16string> names;
    if (SubkeyNames(spooler::kPrintersKey, names) != ERROR_SUCCESS)
        return users;
    for (const auto& name : names) {
        PrinterRecord record;
        if (LoadPrinter(name, record) != ERROR_SUCCESS)
            continue;
        // A printer may print to a list of ports, separated by commas.
        std::u16string_view ports(record.port);
        while (true) {
            const auto comma = ports.find(u',');
            // Compares one piece of the list at a time: for "LPT1:,FILE:" first "LPT1:" and, once
            // that and the comma are cut off, "FILE:". The last piece has no comma behind it, and
            // substr then takes all that is left. Blanks around a name are not removed and would
            // keep it from matching.
            if (WideEqualsNoCase(ports.substr(0, comma), portName)) {
                users.push_back(record.name);
                // Leaves the loop at the first match, so a printer that lists the port twice is
                // entered once.
                break;
            }
            if (comma == std::u16string_view::npos)
                break;
            ports.remove_prefix(comma + 1);
        }
    }
    return users;
}

// Serves both to find a port's monitor and to test whether the port exists: empty means that it is
// unknown. A port list that could not be read ends the same way for ports not read by then, as its
// failure is not passed on here.
std::u16string PortMonitorName(const std::u16string& portName)
{
    std::vector<PortEntry> ports;
    ListPorts(ports);
    for (const auto& port : ports)
        if (WideEqualsNoCase(port.name, portName))
            return port.monitor;
    return {};
}

bool PrinterNameOfHandle(HANDLE printer, std::u16string& name)
{
    auto h = spooler::FindPrinterHandle(printer);
    // Handles of the server and of Xcv objects are refused even though an Xcv handle has a name,
    // since that name is a monitor or a port. `name` is left untouched when the answer is false.
    if (!h || h->kind != spooler::HandleKind::Printer)
        return false;
    name = h->name;
    return true;
}

} // namespace zq
