// Where each numbered driver file or setting lives in the driver INI file:
// one row per path id, so that no code spells a section or key of its own.
#pragma once

#include "platform/WinTypes.h"

namespace FileUtil {

using FilePathId = DWORD;

// Which path manager asks: the light manager knows only the common ids; the
// full managers add their product line's keys.
enum class PathTableKind { Light, Ink, Page, UnivLIJ };

struct PathTableEntry {
    const WCHAR* section;
    const WCHAR* key;
};

// Section and key of an id for a manager kind; false for an id that manager
// does not know.
bool LookupPathTable(FilePathId id, PathTableKind kind, PathTableEntry& entry);

} // namespace FileUtil
