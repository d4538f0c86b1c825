// Reads the custom version ("ctmver") of a configuration file from its start:
// the header field of a compiled image, or the root attribute near the start
// of an XML file. The disk-file class answers CZQFileCtrl::ReadCustomVersion
// with this.
#pragma once

#include "platform/WinTypes.h"

class IFile;

namespace UICore {

constexpr DWORD kCustomVersionFormatXml = 0;
constexpr DWORD kCustomVersionFormatImage = 1;

// 1 with the version, 0 when the out pointer is null, the file is shorter than
// the part read, or the version text has no closing quote. An XML file without
// the attribute has version 0.
int ReadCustomVersion(IFile* file, DWORD format, DWORD* version);

} // namespace UICore
