/*
 * Implements the resource operations on top of three modules and a name lookup object. Strings are
 * read straight from the string module, while image and PrintTicket calls first ask a virtual
 * check whether their module is there. Raw resource calls pass the type to GetModuleByType, so
 * finding, loading and sizing one resource must use the same type. Derived classes supply those
 * checks, the module choice, the name lookups and the ids of the font and separator strings.
 */
#include "uires/UIResourceBase.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace UIRes {
namespace {

// Characters of the font strings, terminator included.
constexpr DWORD kFontSizeChars = 16;
constexpr DWORD kFontFaceChars = LF_FACESIZE;
constexpr int kPointsPerInch = 72;

// A decimal number as the C library reads it: blanks, a sign, the leading
// digits; 0 without digits.
long long LeadingNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    long long value = 0;
    // Stops at the first character that is no digit, so "12pt" gives 12. The cap at 2 to the 40th
    // on each round keeps long digit runs from overflowing.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - u'0'), 1LL << 40);
    return negative ? -value : value;
}

BYTE ColourPart(std::u16string_view text)
{
    // Limited before the cast, which would otherwise wrap: "300" gives 255 and "-5" gives 0.
    return static_cast<BYTE>(std::clamp<long long>(LeadingNumber(text), 0, 255));
}

// "RGB(r,g,b)": red starts at the first character that is none of R, G, B
// and "(" and runs to the first comma, green to the next comma, blue to the
// closing bracket.
std::optional<COLORREF> ParseColour(std::u16string_view text)
{
    // The argument is a set of characters, not a prefix, so "10,20,30)" parses as well. In
    // "RGB(10,20,30)" the start is 4, the commas are at 6 and 9 and the bracket at 12, which cuts
    // out "10", "20" and "30".
    const std::size_t start = text.find_first_not_of(u"RGB(");
    if (start == std::u16string_view::npos)
        return std::nullopt;
    const std::size_t firstComma = text.find(u',', start);
    if (firstComma == std::u16string_view::npos)
        return std::nullopt;
    const std::size_t secondComma = text.find(u',', firstComma + 1);
    if (secondComma == std::u16string_view::npos)
        return std::nullopt;
    const std::size_t close = text.find(u')', secondComma + 1);
    if (close == std::u16string_view::npos)
        return std::nullopt;
    return RGB(ColourPart(text.substr(start, firstComma - start)),
               ColourPart(text.substr(firstComma + 1, secondComma - firstComma - 1)),
               ColourPart(text.substr(secondComma + 1, close - secondComma - 1)));
}

// Keeps the low 16 bits, since an integer resource name has room for no more: 0x10065 asks for
// 0x0065.
LPCWSTR ImageName(UINT id) { return MAKEINTRESOURCEW(static_cast<WORD>(id & 0xFFFF)); }

} // namespace

BOOL CUIResourceBase::GetString(UINT id, LPWSTR buffer, DWORD capacity)
{
    return strings_.GetText(id, buffer, capacity);
}

BOOL CUIResourceBase::LoadString(UINT id, std::u16string& text) { return strings_.LoadText(id, text); }

BOOL CUIResourceBase::GetFunctionName(DWORD functionId, std::u16string& text)
{
    return Names().FunctionName(functionId, text);
}

BOOL CUIResourceBase::GetElementName(DWORD functionId, DWORD eid, std::u16string& text)
{
    return Names().ElementName(functionId, eid, text);
}

BOOL CUIResourceBase::GetElementSubText(DWORD functionId, DWORD eid, std::u16string& text)
{
    return Names().ElementSubText(functionId, eid, text);
}

BOOL CUIResourceBase::GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text)
{
    std::u16string unit;
    // Starts from an empty string, so the result is the unit alone. The capacity matches the
    // formatting buffer, whose 31 characters at most therefore fit.
    if (!Names().AppendElementUnit(functionId, eid, unit, kUnitTextChars))
        return FALSE;
    text = unit;
    return TRUE;
}

BOOL CUIResourceBase::GetPTString(UINT id, std::u16string& text)
{
    // The check comes first because it decides whether the module may be read at all.
    return HasPTModule() && printTicket_.LoadText(id, text);
}

HBITMAP CUIResourceBase::GetBitmap(UINT id)
{
    // The check must run before GetHandle, so that the handle is taken from a module known to be
    // there.
    return HasImageModule() ? LoadBitmapW(images_.GetHandle(), ImageName(id)) : nullptr;
}

HANDLE CUIResourceBase::GetImage(UINT id, UINT type, int width, int height, UINT loadFlags)
{
    return HasImageModule() ? LoadImageW(images_.GetHandle(), ImageName(id), type, width, height, loadFlags) : nullptr;
}

BOOL CUIResourceBase::GetColor(UINT id, COLORREF* colour)
{
    // Read without loading: the light form's colours fail until an image
    // call has loaded the image module.
    std::u16string text;
    if (!colour || !images_.LoadText(id, text))
        return FALSE;
    const std::optional<COLORREF> parsed = ParseColour(text);
    if (!parsed)
        return FALSE;
    *colour = *parsed;
    return TRUE;
}

HRSRC CUIResourceBase::FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language)
{
    return FindResourceIn(GetModuleByType(type), name, type, language);
}

HGLOBAL CUIResourceBase::LoadResourceItem(HRSRC resource, LPCWSTR type)
{
    return LoadResourceIn(GetModuleByType(type), resource);
}

HGLOBAL CUIResourceBase::FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type)
{
    if (!type)
        return nullptr;
    // Both steps get the same type and so ask for the same module. A resource that is not found
    // arrives as null and yields null. Language 0 sets no language for the search.
    return LoadResourceItem(FindResourceItem(name, type, 0), type);
}

DWORD CUIResourceBase::GetResourceItemSize(HRSRC resource, LPCWSTR type)
{
    return ResourceSizeIn(GetModuleByType(type), resource);
}

BOOL CUIResourceBase::GetSeparator(std::u16string& text) { return LoadString(GetDecimalSeparatorId(), text); }

HFONT CUIResourceBase::CreateDefaultUIFont(HDC dc, LONG weight, BYTE underline)
{
    return CreateUIFont(dc, GetFontSizeId(), GetFontFaceId(), weight, underline);
}

HFONT CUIResourceBase::CreateUIFont(HDC dc, UINT sizeId, UINT faceId, LONG weight, BYTE underline)
{
    if (!dc)
        return nullptr;
    WCHAR size[kFontSizeChars] = {};
    // The result is not needed: on failure the buffer is an empty string, which reads as 0 points
    // and gives a height of 0, GDI's default height.
    strings_.GetText(sizeId, size, kFontSizeChars);
    LOGFONTW font{};
    // Written straight into the font record; the limit is the size of that array, so longer face
    // names are cut.
    strings_.GetText(faceId, font.lfFaceName, kFontFaceChars);
    TEXTMETRICW current{};
    GetTextMetricsW(dc, &current);
    // Brought into range before the cast to int, as the parsed number can be far larger.
    const int points = static_cast<int>(std::clamp<long long>(LeadingNumber(size), -0x7FFF, 0x7FFF));
    // Points are 1/72 inch, so 9 points at 96 dots per inch give 9 * 96 / 72 = 12. The minus sign
    // makes GDI match the character height rather than the cell height.
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), kPointsPerInch);
    font.lfWeight = static_cast<SHORT>(weight & 0xFFFF);
    font.lfUnderline = underline;
    // Takes the character set of the font now selected in the device context.
    font.lfCharSet = current.tmCharSet;
    return CreateFontIndirectW(&font);
}

BOOL CUIResourceBase::ReloadLanguageModule(IFilePath* paths)
{
    // Replaces only the string module; the image and PrintTicket modules stay as they are.
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

} // namespace UIRes
