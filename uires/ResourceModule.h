// One UI resource module: a library loaded by the path that the path manager
// gives for its id, with string and resource access.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "services/DllModule.h"
#include "services/FilePathTable.h"

class IFilePath;

namespace UIRes {

class CResourceModule : public FileUtil::CDllModule {
public:
    // Loads the module as an ordinary library from the id's path (no
    // per-queue folder). True when loaded.
    bool LoadFromPath(IFilePath* paths, FileUtil::FilePathId id);
    // The string with that id, cut to the buffer; true when at least one
    // character was loaded. Empty (and false) without a module.
    bool GetText(UINT id, LPWSTR buffer, DWORD capacity);
    // Through a buffer of kUIStringChars; true when the string is not empty.
    bool LoadText(UINT id, std::u16string& text);
};

// The resource calls on a module that may be missing (null then).
HRSRC FindResourceIn(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD language);
HGLOBAL LoadResourceIn(HMODULE module, HRSRC resource);
DWORD ResourceSizeIn(HMODULE module, HRSRC resource);
// The numeric resource type, or 0 for a named one.
WORD ResourceTypeNumber(LPCWSTR type);

} // namespace UIRes
