/*
 * Turns a file URL into a Windows path in stages: the scheme is checked without regard to case,
 * the escapes of the rest are decoded, and the decoded text is read as either a drive path or a
 * server path. Decoding comes before that choice, so an escaped colon or slash counts like a plain
 * one. Slashes become backslashes last, which is why the steps before accept both.
 */
#include "platform/UrlPath.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/WideString.h"
#include "platform/WinError.h"

namespace {

constexpr std::u16string_view kFileScheme = u"file:";
constexpr std::u16string_view kLocalHost = u"localhost";

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Escapes become bytes, the rest UTF-8, so that an escaped UTF-8 sequence
// decodes into its one character.
std::optional<std::u16string> Unescape(std::u16string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            bytes += zq::WideToUtf8(text.substr(i, 1));
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with i = 0 and size 3, "%4" fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexDigit(text[i + 1]);
        int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return zq::Utf8ToWide(bytes);
}

// True for "C:" or "C|" standing alone or followed by a slash; "C:x" is not a drive start.
bool IsDriveStart(std::u16string_view rest)
{
    if (rest.size() < 2)
        return false;
    char16_t letter = rest[0];
    bool isLetter = (letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z');
    return isLetter && (rest[1] == u':' || rest[1] == u'|') &&
           (rest.size() == 2 || rest[2] == u'/' || rest[2] == u'\\');
}

// The part after "file:": "//host/path", "///C:/path" or "C:/path".
std::optional<std::u16string> WindowsPathOf(std::u16string_view rest)
{
    std::u16string host;
    if (rest.starts_with(u"//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find_first_of(u"/\\");
        host = std::u16string(rest.substr(0, slash));
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
        if (zq::WideEqualsNoCase(host, kLocalHost))
            host.clear();
    }
    if (!host.empty() && IsDriveStart(host + u"/"))
        return std::u16string(1, host[0]) + u":" + std::u16string(rest);
    // Drops the slash before a drive, "/C:/x" to "C:/x". It runs once at most, as a letter then
    // leads the text.
    while (host.empty() && !rest.empty() && (rest[0] == u'/' || rest[0] == u'\\') && IsDriveStart(rest.substr(1)))
        rest.remove_prefix(1);
    if (host.empty() && IsDriveStart(rest))
        return std::u16string(1, rest[0]) + u":" + std::u16string(rest.substr(2));
    if (host.empty())
        return std::nullopt; // neither a drive nor a server names the file
    return u"\\\\" + host + std::u16string(rest);
}

} // namespace

HRESULT PathCreateFromUrlW(LPCWSTR url, LPWSTR path, LPDWORD pathLength, DWORD flags)
{
    if (!url || !path || !pathLength || flags != 0)
        return E_INVALIDARG;
    std::u16string_view text(url);
    if (text.size() < kFileScheme.size() || !zq::WideEqualsNoCase(text.substr(0, kFileScheme.size()), kFileScheme))
        return E_INVALIDARG;
    std::optional<std::u16string> decoded = Unescape(text.substr(kFileScheme.size()));
    if (!decoded)
        return E_INVALIDARG;
    std::optional<std::u16string> windowsPath = WindowsPathOf(*decoded);
    // A decoded "%00" would end the path early for whoever reads it up to its terminator, so it is
    // refused.
    if (!windowsPath || windowsPath->find(u'\0') != std::u16string::npos)
        return E_INVALIDARG;
    for (char16_t& c : *windowsPath)
        if (c == u'/')
            c = u'\\';
    // The terminator counts here but not in the length handed back on success: "C:\x y.icm" needs
    // 11 and reports 10.
    DWORD needed = static_cast<DWORD>(windowsPath->size() + 1);
    if (*pathLength < needed) {
        *pathLength = needed;
        return E_POINTER;
    }
    zq::WideCopyBounded(path, needed, *windowsPath);
    *pathLength = needed - 1;
    return S_OK;
}
