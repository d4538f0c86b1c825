// The one road by which the UI and the data manager get texts, names of
// settings and raw resources: the UI resource modules of path ids 6 (strings
// and dialog templates), 7 (images and every other type) and 8 (PrintTicket
// strings and tables), and the names the settings model carries. Each text
// operation fills the wide string and answers true, or answers false and
// leaves it as it was.
#pragma once

#include <string>

#include "platform/WinTypes.h"

class IFilePath;

// Resource types the modules are chosen by.
namespace UIResourceType {
inline constexpr WORD String = 6;
inline constexpr WORD PrintTicketTable = 1000;
inline constexpr WORD LanguageData1 = 1030;
inline constexpr WORD LanguageData2 = 1031;
} // namespace UIResourceType

// Characters of a string buffer, the terminator included.
inline constexpr DWORD kUIStringChars = 520;

class IUIResource {
public:
    virtual ~IUIResource() = default;

    // Dialog templates come from the string module.
    virtual HMODULE GetStringModule() = 0;
    // Never loads the module.
    virtual HMODULE GetImageModule() = 0;
    // True when at least one character was loaded.
    virtual BOOL GetString(UINT id, LPWSTR buffer, DWORD capacity) = 0;
    // At most 519 characters; true when the string is not empty.
    virtual BOOL LoadString(UINT id, std::u16string& text) = 0;
    // Function ids 0 to 500 and 801 to 1199 name functions, others UI items.
    virtual BOOL GetFunctionName(DWORD functionId, std::u16string& text) = 0;
    virtual BOOL GetElementName(DWORD functionId, DWORD eid, std::u16string& text) = 0;
    // The element's second text (its sub resource).
    virtual BOOL GetElementSubText(DWORD functionId, DWORD eid, std::u16string& text) = 0;
    virtual BOOL GetPTString(UINT id, std::u16string& text) = 0;
    // Images of the image module by their 16-bit id; the caller frees them.
    virtual HBITMAP GetBitmap(UINT id) = 0;
    virtual HANDLE GetImage(UINT id, UINT type, int width, int height, UINT loadFlags) = 0;
    // The colour of an "RGB(r,g,b)" string of the image module; false (and
    // colour untouched) when the string is missing or does not parse.
    virtual BOOL GetColor(UINT id, COLORREF* colour) = 0;
    // In the module that the type chooses; a language whose low 16 bits are
    // 0 finds the resource of any language.
    virtual HRSRC FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language) = 0;
    virtual HGLOBAL LoadResourceItem(HRSRC resource, LPCWSTR type) = 0;
    // Null without a type.
    virtual HGLOBAL FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type) = 0;
    virtual DWORD GetResourceItemSize(HRSRC resource, LPCWSTR type) = 0;
    // The decimal separator of the UI.
    virtual BOOL GetSeparator(std::u16string& text) = 0;
    // The dialog font of the UI; the caller frees it.
    virtual HFONT CreateDefaultUIFont(HDC dc, LONG weight, BYTE underline) = 0;
    // A font of the point size and face that two strings give, for the
    // device context's vertical resolution and current character set; null
    // when it cannot be made.
    virtual HFONT CreateUIFont(HDC dc, UINT sizeId, UINT faceId, LONG weight, BYTE underline) = 0;
    // Reloads the string module from path id 6 of the given path manager.
    virtual BOOL ReloadLanguageModule(IFilePath* paths) = 0;
    // The element's formatted unit text alone (at most 31 characters).
    virtual BOOL GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text) = 0;
};
