// Help module stand-in with the four exports the driver's help object binds.
// Files under <system root>/helpmodule/:
//   refuse   when it exists, InitializeHelp answers 0
//   calls    written: "init <resource file>", "show <kind> <request record
//            in hexadecimal>", "close", "release"
// InitializeHelp also answers 0 when the resource file (HelpResModule) does
// not exist.
#include "platform/FileApi.h"
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr char kFolder[] = "helpmodule";
// The request record: size, topic, help type, mode and zeros.
constexpr std::size_t kRequestBytes = 32;

struct Session {
    std::u16string resourceFile;
};

std::string Hex(const BYTE* bytes, std::size_t count)
{
    std::string out;
    char pair[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C int InitializeHelp(ULONG_PTR* handle, LPCWSTR resourceFile)
{
    try {
        const std::string file = resourceFile ? zq::WideToUtf8(resourceFile) : "<null>";
        zq::standin::AppendLine(kFolder, "calls", "init " + file);
        if (!handle || !resourceFile || zq::standin::Exists(kFolder, "refuse") ||
            GetFileAttributesW(resourceFile) == INVALID_FILE_ATTRIBUTES)
            return 0;
        *handle = reinterpret_cast<ULONG_PTR>(new Session{resourceFile});
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

ZQ_EXPORT_C int ShowHelp(ULONG_PTR handle, DWORD kind, const BYTE* request)
{
    try {
        const std::string bytes = request ? Hex(request, kRequestBytes) : "<null>";
        zq::standin::AppendLine(kFolder, "calls", "show " + std::to_string(kind) + " " + bytes);
        return handle != 0 && request != nullptr;
    } catch (const std::exception&) {
        return 0;
    }
}

ZQ_EXPORT_C int CloseHelp(ULONG_PTR)
{
    zq::standin::AppendLine(kFolder, "calls", "close");
    return 1;
}

ZQ_EXPORT_C int ReleaseHelp(ULONG_PTR handle)
{
    zq::standin::AppendLine(kFolder, "calls", "release");
    delete reinterpret_cast<Session*>(handle);
    return 1;
}
