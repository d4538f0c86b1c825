// Writes numbered DWORD values into HKLM\SOFTWARE\Load, one transaction each:
//   registry_writer PREFIX COUNT      writes PREFIX0..PREFIX<COUNT-1>, exits 0
//   registry_writer PREFIX forever    writes until killed
//   registry_writer --read VALUE      prints the DWORD value of HKLM\SOFTWARE\Load
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"
#include "platform/WideString.h"

namespace {

// A negative count never meets the loop's bound, so the loop then ends only on a failed write or
// with the process. Returns 2 when the key cannot be created or opened, 3 at the first failed
// write.
int WriteValues(const std::string& prefix, long count)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 2;
    for (long i = 0; count < 0 || i < count; ++i) {
        std::u16string name = zq::Utf8ToWide(prefix + std::to_string(i));
        // The data repeats the index in the name: prefix "v" and count 3 give v0 = 0, v1 = 1 and
        // v2 = 2.
        DWORD value = static_cast<DWORD>(i);
        LSTATUS rc = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                    sizeof value);
        if (rc != ERROR_SUCCESS) {
            std::fprintf(stderr, "write %ld failed: %d\n", i, static_cast<int>(rc));
            return 3;
        }
    }
    RegCloseKey(key);
    return 0;
}

int ReadValue(const std::string& name)
{
    DWORD value = 0, size = sizeof value;
    std::u16string wide = zq::Utf8ToWide(name);
    // RRF_RT_REG_DWORD refuses a value of another type, so 4 covers a wrong type as well as an
    // absent value or key.
    LSTATUS rc = RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", wide.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                              &size);
    if (rc != ERROR_SUCCESS)
        return 4;
    std::printf("%u\n", value);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    std::string first = argv[1];
    if (first == "--read")
        return ReadValue(argv[2]);
    std::string count = argv[2];
    // Text that does not start with a number converts to 0: the key is created, nothing is written
    // and the exit code is 0.
    return WriteValues(first, count == "forever" ? -1 : std::strtol(count.c_str(), nullptr, 10));
}
