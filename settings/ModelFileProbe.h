// Probing the model and style files before choosing which one to load.
#pragma once

#include "platform/WinTypes.h"
#include "services/ZQFileCtrl.h"

namespace UICore {

// Opens an existing file for reading; with requireContent an empty file
// counts as absent.
bool OpenNonEmpty(CZQFileCtrl& file, LPCWSTR path, bool requireContent = true);
// The custom version of the open file in the given form (XML or image).
bool ReadVersion(CZQFileCtrl& file, DWORD format, DWORD* version);

} // namespace UICore
