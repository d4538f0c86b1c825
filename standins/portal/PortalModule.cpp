// Web-portal address module stand-in (INI key GoOrvixModule, path id 14)
// with the exports QD_GetURLW, QD_GetURL2W and QD_freeW; the second build
// (ZQ_PORTAL_WITHOUT_URL2) lacks QD_GetURL2W. Files under
// <system root>/portal/:
//   url      the address handed out (UTF-8); without it no address is given
//   count    when it exists, the number answered instead of the address's
//            length (the address is still handed out)
//   calls    written: "url <kind> <model name> <options>", "url2 <kind>
//            <printer name> <options>", "free <address>"
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr char kFolder[] = "portal";

std::string Text(LPCWSTR text) { return text ? zq::WideToUtf8(text) : "<null>"; }

// A new copy of the data file's address for the caller, who gives it back
// with QD_freeW; the count the module answers.
int HandOut(const std::string& call, BYTE kind, LPCWSTR name, LPCWSTR options, LPWSTR* url)
{
    try {
        zq::standin::AppendLine(kFolder, "calls",
                                call + " " + std::to_string(kind) + " " + Text(name) + " " + Text(options));
        if (!url)
            return 0;
        *url = nullptr;
        std::string address;
        if (!zq::standin::ReadAll(kFolder, "url", address))
            return 0;
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
        const std::u16string wide = zq::Utf8ToWide(address);
        auto* copy = new WCHAR[wide.size() + 1];
        std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        *url = copy;
        return static_cast<int>(zq::standin::ReadNumber(kFolder, "count", static_cast<long>(wide.size())));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C int QD_GetURLW(BYTE kind, LPCWSTR modelName, LPCWSTR options, LPWSTR* url)
{
    return HandOut("url", kind, modelName, options, url);
}

#ifndef ZQ_PORTAL_WITHOUT_URL2
ZQ_EXPORT_C int QD_GetURL2W(BYTE kind, LPCWSTR printerName, LPCWSTR options, LPWSTR* url)
{
    return HandOut("url2", kind, printerName, options, url);
}
#endif

ZQ_EXPORT_C void QD_freeW(LPWSTR url)
{
    try {
        zq::standin::AppendLine(kFolder, "calls", "free " + Text(url));
    } catch (const std::exception&) {
    }
    delete[] url;
}
