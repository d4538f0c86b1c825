// zqspool store get|set|delete KEY [VALUE] [--dword N | --string S]
//   [--library PATH | --ini DRIVER_INI]
// Reads and changes the driver package's settings store through its
// controller, bound to the settings-store library named by --library, by the
// ZQAUDF01 entry of --ini, by $ZQ_AUDF_LIBRARY, or else the stand-in library
// built beside zqspool. KEY is written with its root, which must be HKLM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AUDFController.h"
#include "services/LightFilePathManager.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

constexpr const char* kStoreUsage =
    "store get|set|delete KEY [VALUE] [--dword N | --string S] [--library PATH | --ini DRIVER_INI]";

// Splits off the root at the first backslash and compares it without regard to case:
// hklm\Software\X gives Software\X. HKLM alone, with or without a closing backslash, leaves an
// empty path and is refused, so no action can address the root itself.
bool ParseStoreKey(const std::string& text, std::u16string& path)
{
    const std::string_view rest(text);
    const std::string_view root = rest.substr(0, rest.find('\\'));
    if (!zq::WideEqualsNoCase(Wide(std::string(root)), u"HKLM") &&
        !zq::WideEqualsNoCase(Wide(std::string(root)), u"HKEY_LOCAL_MACHINE"))
        return false;
    // The length is compared first because substr throws when it starts beyond the end, as it
    // would for a bare HKLM.
    path = root.size() < rest.size() ? Wide(std::string(rest.substr(root.size() + 1))) : u"";
    return !path.empty();
}

// Works from the running program's own location, not the current folder: a program at
// /b/tools/zqspool/zqspool gives /b/lib/libzqaudf.so. The file need not exist; LibraryPath checks
// that.
std::u16string BuiltStandInLibrary()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path counts as no library in LibraryExists, so the search goes on to the installed
    // drivers.
    if (ec)
        return {};
    return zq::Utf8ToWide((exe.parent_path() / "../../lib/libzqaudf.so").lexically_normal().string());
}

// Whether a library path (a Windows path of the system root or a host path)
// names a file.
bool LibraryExists(const std::u16string& path)
{
    // With an error code passed, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(zq::MapWindowsPath(std::u16string_view(path)), ec);
}

// The settings-store library that the data file of an installed driver (the
// sample driver's among them) names, when that library is there.
bool InstalledDriverLibrary(std::u16string& path)
{
    const std::u16string drivers =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, drivers.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    // Goes through the driver subkeys until one names a library that is there. A driver without a
    // usable data file or library is passed over; a failed enumeration, such as the end of the
    // list, ends the search.
    for (DWORD index = 0; !found; ++index) {
        WCHAR name[256] = {};
        // Set anew in each pass, because the call replaces it with the length of the name it
        // found.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        WCHAR dataFile[MAX_PATH] = {};
        // This size is in bytes, unlike the length of the key name above, which counts characters.
        DWORD bytes = sizeof dataFile;
        if (RegGetValueW(key, name, u"Data File", RRF_RT_REG_SZ, nullptr, dataFile, &bytes) != ERROR_SUCCESS)
            continue;
        FileUtil::CLightFilePathManager paths;
        WCHAR library[MAX_PATH] = {};
        // The order matters: the path can be asked for only once the data file is read, and the
        // library is looked up on disk last. The path is written only on a full match, so the
        // caller's text survives a failed search.
        if (paths.Initialize(nullptr, dataFile) &&
            paths.GetPath(FilePathIds::SettingsStoreLibrary, library, MAX_PATH, nullptr) && LibraryExists(library)) {
            path = library;
            found = true;
        }
    }
    // Both ways out of the loop come through here, so the key is closed whether or not a library
    // was found.
    RegCloseKey(key);
    return found;
}

// The first source that is given decides, in the order --library, --ini, the environment, the
// built library, an installed driver. A source that was named but fails does not fall through to
// the next, so the user does not change another store unawares. The paths of the first three are
// not checked for a file here; RunStore reports one that does not load.
bool LibraryPath(const Options& options, std::u16string& path, std::string& error)
{
    if (const std::string* library = options.Find("--library")) {
        path = Wide(*library);
        return true;
    }
    if (const std::string* ini = options.Find("--ini")) {
        std::error_code ec;
        // Passing an error code keeps a missing file from throwing, and the status then tells a
        // path that does not exist from one that is, say, a folder.
        const auto status = std::filesystem::status(*ini, ec);
        if (!std::filesystem::is_regular_file(status)) {
            error = "the driver INI file " + *ini +
                    (!std::filesystem::exists(status) ? " does not exist" : " is not a regular file");
            return false;
        }
        FileUtil::CLightFilePathManager paths;
        WCHAR buffer[MAX_PATH] = {};
        if (!paths.Initialize(nullptr, Wide(*ini).c_str()) ||
            !paths.GetPath(FilePathIds::SettingsStoreLibrary, buffer, MAX_PATH, nullptr)) {
            error = "the driver INI file " + *ini + " names no settings-store library";
            return false;
        }
        path = buffer;
        return true;
    }
    // An empty variable counts as not set.
    if (const char* env = std::getenv("ZQ_AUDF_LIBRARY"); env != nullptr && *env != '\0') {
        path = Wide(env);
        return true;
    }
    // The built library's path is stored before the search and is left there when no driver names
    // one, because the message below prints it.
    path = BuiltStandInLibrary();
    if (LibraryExists(path) || InstalledDriverLibrary(path))
        return true;
    error = "no settings-store library: none is built beside zqspool (" + Narrow(path) +
            ") and no installed driver names one; give it with --library PATH, or the driver's data file with --ini "
            "DRIVER_INI";
    return false;
}

// An open key of the store, closed through its controller.
struct StoreKey {
    // A reference, so the store must outlive the key. A null handle means nothing to close, which
    // covers a failed open and a key that was already closed by hand.
    AUDF::CAUDFController& store;
    HKEY h = nullptr;
    ~StoreKey()
    {
        if (h != nullptr)
            store.CloseKey(h);
    }
};

// Opens the key, asks for the size of the value, then reads it. The different failures get their
// own messages; the key is closed by StoreKey on every return.
int Get(AUDF::CAUDFController& store, const std::string& keyText, const std::u16string& path, const std::string& value)
{
    StoreKey key{store};
    LONG rc = store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key.h);
    DWORD fileSize = 0;
    // The open error alone does not show that the data file is missing, so the file is probed too.
    // If the probe succeeds, the original code is reported further down.
    if (rc == ERROR_INVALID_DATA && store.ProbeDataFile(KEY_READ, nullptr, &fileSize) != ERROR_SUCCESS)
        return Fail("store get: " + keyText, "nothing is stored yet: the settings store has no data file (store set "
                                             "makes one)");
    if (rc == ERROR_FILE_NOT_FOUND)
        return Fail("store get: " + keyText, "the settings store has no such key");
    if (rc != ERROR_SUCCESS)
        return FailCode("store get: " + keyText, rc);
    DWORD type = 0;
    DWORD size = 0;
    const std::u16string name = Wide(value);
    // The first call passes no buffer and only learns the size; the second fills a buffer of that
    // size. It is skipped when the first fails, so the checks below serve both calls.
    rc = store.QueryValue(key.h, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (rc == ERROR_SUCCESS)
        rc = store.QueryValue(key.h, name.c_str(), nullptr, &type, data.data(), &size);
    if (rc == ERROR_FILE_NOT_FOUND)
        return Fail("store get: " + keyText, "the key holds no value " + value);
    if (rc != ERROR_SUCCESS)
        return FailCode("store get: " + value, rc);
    // The second call may report fewer bytes than the first, and the value must be printed without
    // the zeros left behind them.
    data.resize(size);
    std::printf("%s\t%s\t%s\n", value.c_str(), TypeName(type), FormatValue(type, data).c_str());
    return 0;
}

// Why a change the store refused was not made: the cause the store gave
// (a full disk, ...) after the words of what failed.
std::string RefusedChange(const std::string& what)
{
    // The code is that of the thread's last failure, so callers clear it before the store call and
    // come here straight after it. With the code still clear, the message goes without a cause.
    const DWORD cause = GetLastError();
    return cause == ERROR_SUCCESS ? what : what + ": " + ErrorText(cause);
}

// Turns the option into a type and raw bytes, then picks the store function by that type. The path
// goes straight to the store, so no key is opened or closed here.
int Set(AUDF::CAUDFController& store, const std::string& keyText, const std::u16string& path, const std::string& value,
        const Options& options)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    std::string error;
    // The store takes numbers and texts only: the words name just its two options.
    if ((options.Find("--dword") != nullptr) == (options.Find("--string") != nullptr))
        return Fail("store set", "give exactly one of --dword N, --string S");
    if (!ValueFromOptions(options, type, data, error))
        return Fail("store set", error);
    const std::u16string name = Wide(value);
    BOOL ok = FALSE;
    // Cleared so that RefusedChange does not report an error left by an earlier call.
    SetLastError(ERROR_SUCCESS);
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        // Copied out instead of read through a cast pointer, since the data is a plain byte
        // buffer.
        std::memcpy(&number, data.data(), sizeof(number));
        ok = store.SetDWORDAt(path.c_str(), name.c_str(), number);
    } else if (type == REG_SZ) {
        // The length is given in characters, so the byte count is divided by the size of one.
        ok = store.SetStringAt(path.c_str(), name.c_str(), reinterpret_cast<const WCHAR*>(data.data()),
                               static_cast<DWORD>(data.size() / sizeof(WCHAR)));
    } else {
        ok = store.SetBinaryAt(path.c_str(), name.c_str(), data.data(), static_cast<DWORD>(data.size()));
    }
    if (!ok)
        return Fail("store set: " + keyText, RefusedChange("the value could not be stored"));
    std::printf("set %s in %s of the settings store to %s %s\n", value.c_str(), keyText.c_str(), TypeName(type),
                FormatValue(type, data).c_str());
    return 0;
}

int Delete(AUDF::CAUDFController& store, const std::string& keyText, const std::u16string& path,
           const std::vector<std::string>& words)
{
    // Three words name a value to delete. With two, the key itself goes, along with everything
    // below it.
    if (words.size() == 3) {
        StoreKey key{store};
        LONG rc = store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key.h);
        if (rc == ERROR_FILE_NOT_FOUND)
            return Fail("store delete: " + keyText, "the settings store has no such key");
        if (rc == ERROR_SUCCESS)
            rc = store.DeleteValue(key.h, Wide(words[2]).c_str());
        // The store writes its data file when the key is closed: a deletion
        // that did not reach the file (a full disk) did not happen.
        if (key.h) {
            // Closed by hand because the destructor of StoreKey drops the result of the close.
            const LONG closed = store.CloseKey(key.h);
            // Without this the destructor would close the same handle a second time.
            key.h = nullptr;
            // An error of the deletion itself comes first; the result of the close counts only
            // when the deletion succeeded.
            if (rc == ERROR_SUCCESS)
                rc = closed;
        }
        // A missing key has already returned above, so this code is taken to mean the value.
        if (rc == ERROR_FILE_NOT_FOUND)
            return Fail("store delete: " + keyText, "the key holds no value " + words[2]);
        if (rc != ERROR_SUCCESS)
            return FailCode("store delete: " + words[2], rc);
        std::printf("deleted %s from %s of the settings store\n", words[2].c_str(), keyText.c_str());
        return 0;
    }
    // Cleared for RefusedChange, as in Set.
    SetLastError(ERROR_SUCCESS);
    if (!store.DeleteKeyTree(HKEY_LOCAL_MACHINE, path.c_str()))
        return Fail("store delete: " + keyText, RefusedChange("the key could not be deleted"));
    std::printf("deleted key %s of the settings store with everything below it\n", keyText.c_str());
    return 0;
}

// Runs the checks from cheap to costly: the words and options, then the user's rights, then the
// library. A mistyped command or a refused user thus ends before any library is loaded.
int RunStore(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("store"), options, bad))
        return Fail("store", bad);
    const auto& words = options.positional;
    if (words.size() < 2 || words.size() > 3)
        return Fail("store", CommandUsage("store"));
    if (words[0] != "get" && words[0] != "set" && words[0] != "delete")
        return Fail("store", "unknown action " + words[0] + " (use get, set or delete)");
    std::u16string path;
    if (!ParseStoreKey(words[1], path))
        return Fail("store", "the key " + words[1] + " is not below HKLM");
    // The literal is two backslashes. A key such as HKLM\A\\B is refused here for all three
    // actions, before the path reaches the store.
    if (words[1].find("\\\\") != std::string::npos)
        return Fail("store", "the key " + words[1] + " holds a key of no name (two backslashes together)");
    // Data belongs to set alone. Refusing it elsewhere keeps a mistaken delete with --dword from
    // being carried out; that set has exactly one of the two is checked in Set.
    const bool hasData = options.Find("--dword") != nullptr || options.Find("--string") != nullptr;
    if (words[0] != "set" && hasData)
        return Fail("store " + words[0], "takes no data options");
    // Only delete may do without a value name. The dispatch below relies on this when it passes
    // words[2] for get and set.
    if ((words[0] == "get" || words[0] == "set") && words.size() != 3)
        return Fail("store " + words[0], "a value name is needed");

    // Every key of the store lies below HKLM: a value there is the machine's,
    // which only its administrators change, as with reg add.
    if (words[0] != "get" && !zq::IsCurrentUserAdministrator())
        return FailCode("store " + words[0] + ": " + words[1], ERROR_ACCESS_DENIED);

    std::u16string library;
    std::string error;
    if (!LibraryPath(options, library, error))
        return Fail("store", error.empty() ? "no settings-store library found" : error);
    // Lives until the action returns, so it outlasts the StoreKey objects made in Get and Delete.
    AUDF::CAUDFController store;
    // Whether the file exists is asked only after a failed load, to word the message.
    if (FAILED(store.Initialize(kAUDFModeLibrary, nullptr, library.c_str())))
        return Fail("store", "cannot load the settings-store library " + Narrow(library) +
                                 (LibraryExists(library) ? " (it is not a settings-store library this machine can load)"
                                                         : " (there is no such file)"));
    // A library can load and still be of another kind, so its functions are checked before an
    // action calls them.
    if (!store.LibraryHasStoreEntries())
        return Fail("store", "the library " + Narrow(library) +
                                 " is not a settings-store library: it does not export the store's key and value "
                                 "functions");

    if (words[0] == "get")
        return Get(store, words[1], path, words[2]);
    if (words[0] == "set")
        return Set(store, words[1], path, words[2], options);
    // Only delete is left, as unknown actions were refused above. It takes all the words because
    // their number decides between a value and a key.
    return Delete(store, words[1], path, words);
}

const GroupRegistrar kStore("store",
                            {
                                {"store",
                                 kStoreUsage,
                                 "reads and changes the driver's settings store (N decimal, or hexadecimal after 0x)",
                                 RunStore,
                                 true,
                                 {{"--dword", "N"}, {"--string", "S"}, {"--library", "PATH"}, {"--ini", "DRIVER_INI"}}},
                            });

} // namespace
