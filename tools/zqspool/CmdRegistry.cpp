// zqspool reg query|add|delete KEY [VALUE] [--dword N | --string S | --binary-file F]
// KEY is written with its root: HKLM\..., HKCU\..., HKU\..., HKCR\... (or the long names).
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

// Runs the reg command, which reads, writes and deletes registry keys and values named on the
// command line. RunReg parses and checks the words, ParseKey splits the key text into a root
// handle and a path below it, and one of Query, Add or Delete then does the work. The original key
// text travels beside the parsed form, because messages and listings print the key as the user
// wrote it. Key handles are held by OpenKey, so the early returns on failure still close them.
struct RootName {
    const char* name;
    HKEY key;
};

const RootName kRoots[] = {
    {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKU", HKEY_USERS},          {"HKEY_USERS", HKEY_USERS},
    {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

struct KeyName {
    HKEY root = nullptr;
    std::u16string path;
};

bool ParseKey(const std::string& text, KeyName& key)
{
    // The view points into text, so no copy is made until a piece is passed to Wide.
    std::string_view rest(text);
    // Without a backslash, find gives npos and the whole text is taken as the root.
    std::string_view first = rest.substr(0, rest.find('\\'));
    for (const auto& r : kRoots) {
        if (zq::WideEqualsNoCase(Wide(std::string(first)), Wide(r.name))) {
            key.root = r.key;
            // For HKLM\SOFTWARE\X, first has 4 characters and the path starts at offset 5, giving
            // SOFTWARE\X. A bare HKLM has nothing after the root; the size test keeps substr from
            // being called past the end, which would throw, and the path stays empty.
            key.path = first.size() < rest.size() ? Wide(std::string(rest.substr(first.size() + 1))) : u"";
            return true;
        }
    }
    return false;
}

// The hive a key of HKEY_USERS lies in, as written ("HKU\root" of
// "HKU\root\SOFTWARE"), when that hive is another user's and the caller is no
// administrator; empty otherwise.
std::string OthersHive(const std::string& keyText, const KeyName& key)
{
    if (key.root != HKEY_USERS)
        return {};
    // The first component of the path is the hive: root\SOFTWARE gives root, and a path of one
    // component gives itself.
    const std::u16string owner = key.path.substr(0, key.path.find(u'\\'));
    if (owner.empty() || zq::WideEqualsNoCase(owner, zq::CurrentUserName()) || zq::IsCurrentUserAdministrator())
        return {};
    // The second backslash ends the hive's name. In HKU\root\SOFTWARE the backslashes are at 3 and
    // 8, so the first 8 characters, HKU\root, are returned; with no second backslash the whole
    // text is.
    return keyText.substr(0, keyText.find('\\', keyText.find('\\') + 1));
}

// A failed registry call on the key the user named, in words: a hive of
// another user is named as such.
int FailOnKey(const std::string& what, const std::string& keyText, const KeyName& key, LSTATUS rc)
{
    if (rc == ERROR_ACCESS_DENIED) {
        // Other denials, such as one under HKLM, give an empty hive and fall through to the plain
        // error code.
        if (const std::string hive = OthersHive(keyText, key); !hive.empty())
            return Fail(what, "access denied: " + hive +
                                  " belongs to another user (only that user, SYSTEM and the machine's "
                                  "administrators may read or change it) (error " +
                                  std::to_string(rc) + ")");
    }
    return FailCode(what, rc);
}

// Owns one key handle for the length of a scope. A null handle means that nothing was opened, and
// the destructor then leaves it alone.
struct OpenKey {
    HKEY h = nullptr;
    ~OpenKey()
    {
        if (h)
            RegCloseKey(h);
    }
};

// Asks for the size first, then reads into a buffer of that size. A value that grows between the
// two calls makes the second one fail, and its code is returned, so callers must use type and data
// only on ERROR_SUCCESS.
LSTATUS ReadValue(HKEY key, const std::u16string& name, DWORD& type, std::vector<BYTE>& data)
{
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    data.resize(size);
    return RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
}

// The value's name as the registry keeps it (names match in any case).
std::u16string StoredValueName(HKEY key, const std::u16string& name)
{
    WCHAR stored[16384];
    for (DWORD i = 0;; ++i) {
        // The call replaces length with the name's length, without the terminator, so the full
        // capacity must be set again for each value.
        DWORD length = 16384;
        // The end of the list and a real failure are treated alike: the name is then shown as the
        // user typed it.
        if (RegEnumValueW(key, i, stored, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return name;
        if (zq::WideEqualsNoCase(std::u16string_view(stored, length), name))
            return std::u16string(stored, length);
    }
}

void PrintValue(const std::u16string& name, DWORD type, const std::vector<BYTE>& data)
{
    // An empty name is the key's unnamed default value.
    std::string shown = name.empty() ? "(Default)" : Narrow(name);
    std::printf("    %s\t%s\t%s\n", shown.c_str(), TypeName(type), FormatValue(type, data).c_str());
}

int Query(const std::string& keyText, const KeyName& key, const Options& options)
{
    OpenKey open;
    if (LSTATUS rc = RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_READ, &open.h); rc != ERROR_SUCCESS)
        return FailOnKey("reg query: " + keyText, keyText, key, rc);
    // The action and the key are the first two words, so a third one names a single value to show.
    if (options.positional.size() == 3) {
        std::u16string name = Wide(options.positional[2]);
        DWORD type = 0;
        std::vector<BYTE> data;
        if (LSTATUS rc = ReadValue(open.h, name, type, data); rc != ERROR_SUCCESS)
            return FailCode("reg query: " + options.positional[2], rc);
        PrintValue(StoredValueName(open.h, name), type, data);
        return 0;
    }
    std::printf("%s\n", keyText.c_str());
    WCHAR name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD length = 16384, type = 0, size = 0;
        // Only the name is used from this call; ReadValue then fetches the data.
        LSTATUS rc = RegEnumValueW(open.h, i, name, &length, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return FailCode("reg query: " + keyText, rc);
        std::vector<BYTE> data;
        std::u16string valueName(name, length);
        // A value the key lists but cannot give is damage of the database,
        // never a value to leave out.
        if (rc = ReadValue(open.h, valueName, type, data); rc != ERROR_SUCCESS) {
            // Pushes out the values already printed before the failure is reported.
            std::fflush(stdout);
            // "Not found" would sound like a mistyped name, but the enumeration has just listed
            // this value, so the code for a corrupt registry is reported instead.
            const DWORD reported = rc == ERROR_FILE_NOT_FOUND ? ERROR_REGISTRY_CORRUPT : static_cast<DWORD>(rc);
            return Fail("reg query: " + keyText,
                        "the value " + Narrow(valueName) + " is listed but cannot be read: " + ErrorText(reported));
        }
        PrintValue(valueName, type, data);
    }
    for (DWORD i = 0;; ++i) {
        // Key names have at most 255 characters, and the terminator makes 256.
        DWORD length = 256;
        LSTATUS rc = RegEnumKeyExW(open.h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return FailCode("reg query: " + keyText, rc);
        std::printf("%s\\%s\n", keyText.c_str(), Narrow(std::u16string(name, length)).c_str());
    }
    return 0;
}

int Add(const std::string& keyText, const KeyName& key, const Options& options)
{
    bool hasData = options.Find("--dword") || options.Find("--string") || options.Find("--binary-file");
    if (options.positional.size() == 2 && hasData)
        return Fail("reg add", "a value name is needed with the data");
    DWORD type = 0;
    std::vector<BYTE> data;
    std::string bad;
    // The data is converted before the key is created, so a bad number or an unreadable file does
    // not leave a new empty key behind.
    if (options.positional.size() == 3 && !ValueFromOptions(options, type, data, bad))
        return Fail("reg add", bad);
    OpenKey open;
    DWORD disposition = 0;
    // Opens the key if it exists and creates it otherwise, with any missing keys above it;
    // disposition tells which happened.
    if (LSTATUS rc = RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open.h,
                                     &disposition);
        rc != ERROR_SUCCESS)
        return FailOnKey("reg add: " + keyText, keyText, key, rc);
    if (options.positional.size() == 3) {
        std::u16string name = Wide(options.positional[2]);
        if (LSTATUS rc = RegSetValueExW(open.h, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
            rc != ERROR_SUCCESS)
            return FailCode("reg add: " + options.positional[2], rc);
        // Binary data is reported by its size alone, not dumped.
        const std::string shown = type == REG_BINARY ? std::to_string(data.size()) + " bytes" : FormatValue(type, data);
        std::printf("set %s in %s to %s %s\n", options.positional[2].c_str(), keyText.c_str(), TypeName(type),
                    shown.c_str());
        return 0;
    }
    // Reached only when no value was named. Both formats take the key text as their single
    // argument.
    std::printf(disposition == REG_CREATED_NEW_KEY ? "added key %s\n" : "key %s exists already; nothing changed\n",
                keyText.c_str());
    return 0;
}

int Delete(const std::string& keyText, const KeyName& key, const Options& options)
{
    // With a value name only that value goes and the key stays; without one, the key itself is
    // deleted.
    if (options.positional.size() == 3) {
        OpenKey open;
        if (LSTATUS rc = RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_ALL_ACCESS, &open.h); rc != ERROR_SUCCESS)
            return FailOnKey("reg delete: " + keyText, keyText, key, rc);
        std::u16string name = Wide(options.positional[2]);
        if (LSTATUS rc = RegDeleteValueW(open.h, name.c_str()); rc != ERROR_SUCCESS)
            return FailCode("reg delete: " + options.positional[2], rc);
        std::printf("deleted %s from %s\n", options.positional[2].c_str(), keyText.c_str());
        return 0;
    }
    if (key.path.empty())
        return Fail("reg delete", "a root key cannot be deleted");
    // Removes the key with its values and subkeys, without asking first.
    if (LSTATUS rc = RegDeleteTreeW(key.root, key.path.c_str()); rc != ERROR_SUCCESS)
        return FailOnKey("reg delete: " + keyText, keyText, key, rc);
    std::printf("deleted key %s with everything below it\n", keyText.c_str());
    return 0;
}

int RunReg(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("reg"), options, bad))
        return Fail("reg", bad);
    const auto& words = options.positional;
    // This must come before words[0] and words[1] are read below.
    if (words.size() < 2 || words.size() > 3)
        return Fail("reg", CommandUsage("reg"));
    if (words[0] != "query" && words[0] != "add" && words[0] != "delete")
        return Fail("reg", "unknown action " + words[0] + " (use query, add or delete)");
    KeyName key;
    if (!ParseKey(words[1], key))
        return Fail("reg", "unknown root in " + words[1] + " (use HKLM, HKCU, HKU or HKCR)");
    // Two backslashes together would make a key of no name.
    if (words[1].find("\\\\") != std::string::npos)
        return Fail("reg", "the key " + words[1] + " holds a key of no name (two backslashes together)");
    // Only add takes data, so an option given to query or delete is refused rather than ignored.
    if (words[0] != "add" && !options.named.empty())
        return Fail("reg " + words[0], "takes no data options");
    if (words[0] == "query")
        return Query(words[1], key, options);
    if (words[0] == "add")
        return Add(words[1], key, options);
    // The action was checked above, so only delete is left here.
    return Delete(words[1], key, options);
}

// Constructing this object at program start registers the command with RunReg as its handler. The
// option names must stay spelled as Add looks them up.
const GroupRegistrar kRegistry("registry",
                               {
                                   {"reg",
                                    "reg query|add|delete KEY [VALUE] [--dword N | --string S | --binary-file F]",
                                    "reads and changes registry values (N decimal, or hexadecimal after 0x)",
                                    RunReg,
                                    true,
                                    {{"--dword", "N"}, {"--string", "S"}, {"--binary-file", "F"}}},
                               });

} // namespace
