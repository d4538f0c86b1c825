// Path manager of the page-printer line.
#pragma once

#include "services/FilePathManager.h"

namespace FileUtil {

class CFilePathManagerPage : public CFilePathManager {
public:
    CFilePathManagerPage() : CFilePathManager(2) {}
    int GetIniKey(FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key, DWORD keyCapacity) override
    {
        return GetIniKeyOf(PathTableKind::Page, id, section, sectionCapacity, key, keyCapacity);
    }
};

} // namespace FileUtil
