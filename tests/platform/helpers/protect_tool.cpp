// Per-user data protection from another process of the machine:
//   protect_tool protect TEXT     prints the protected blob in hex, exits 0
//   protect_tool unprotect HEX    prints the text, exits 0; exits 1 when it does not open
// The user is $ZQ_USER, as for any process.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/DataProtection.h"
#include "platform/LastError.h"

namespace {

std::string ToHex(const BYTE* data, DWORD size)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out += hex[data[i] >> 4];
        out += hex[data[i] & 15];
    }
    return out;
}

std::string FromHex(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

int Protect(std::string text)
{
    DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(text.data())};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
        std::fprintf(stderr, "protect failed: error %u\n", static_cast<unsigned>(GetLastError()));
        return 2;
    }
    std::printf("%s", ToHex(out.pbData, out.cbData).c_str());
    LocalFree(out.pbData);
    return 0;
}

int Unprotect(const std::string& hex)
{
    std::string blob = FromHex(hex);
    DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return 1;
    std::printf("%.*s", static_cast<int>(out.cbData), reinterpret_cast<char*>(out.pbData));
    LocalFree(out.pbData);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "protect") == 0)
        return Protect(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "unprotect") == 0)
        return Unprotect(argv[2]);
    std::fprintf(stderr, "usage: protect_tool protect TEXT | unprotect HEX\n");
    return 64;
}
