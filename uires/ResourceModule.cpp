/*
 * Loads a library from the path its id gives and reads strings and raw resources out of it.
 * GetText is the basic read into a caller's buffer, and LoadText runs it through a temporary one.
 * The free functions take a module handle that may be null and check it before each Win32 resource
 * call.
 */
#include "uires/ResourceModule.h"

#include <vector>

#include "platform/ui/WinUser.h"
#include "services/FilePath.h"
#include "uires/UIResource.h"

namespace UIRes {

bool CResourceModule::LoadFromPath(IFilePath* paths, FileUtil::FilePathId id)
{
    if (!paths)
        return false;
    WCHAR path[MAX_PATH] = {};
    if (!paths->GetPath(id, path, MAX_PATH, nullptr))
        return false;
    return Load(path, false);
}

bool CResourceModule::GetText(UINT id, LPWSTR buffer, DWORD capacity)
{
    // With a size of 0 LoadStringW would store a pointer in the buffer instead of text.
    if (!buffer || capacity == 0)
        return false;
    // Terminated before the module check, so a failed call still leaves an empty string.
    buffer[0] = u'\0';
    if (!IsLoaded())
        return false;
    return LoadStringW(GetHandle(), id, buffer, static_cast<int>(capacity)) > 0;
}

bool CResourceModule::LoadText(UINT id, std::u16string& text)
{
    std::vector<WCHAR> buffer(kUIStringChars, 0);
    if (!GetText(id, buffer.data(), kUIStringChars))
        return false;
    // Assigned only after success, so a failed load keeps the caller's text.
    text = buffer.data();
    return true;
}

HRSRC FindResourceIn(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD language)
{
    if (!module)
        return nullptr;
    // Only the low word is the language: 0x10409 looks for 0x0409, 0x10000 for no particular one.
    // The two calls take name and type in opposite order.
    const WORD languageId = static_cast<WORD>(language & 0xFFFF);
    return languageId != 0 ? FindResourceExW(module, type, name, languageId) : FindResourceW(module, name, type);
}

HGLOBAL LoadResourceIn(HMODULE module, HRSRC resource)
{
    return module && resource ? LoadResource(module, resource) : nullptr;
}

DWORD ResourceSizeIn(HMODULE module, HRSRC resource)
{
    return module && resource ? SizeofResource(module, resource) : 0;
}

WORD ResourceTypeNumber(LPCWSTR type)
{
    return type && IS_INTRESOURCE(type) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type)) : 0;
}

} // namespace UIRes
