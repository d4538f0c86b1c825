// Path manager of the ink-jet line.
#pragma once

#include "services/FilePathManager.h"

namespace FileUtil {

class CFilePathManagerInk : public CFilePathManager {
public:
    CFilePathManagerInk() : CFilePathManager(1) {}
    int GetIniKey(FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key, DWORD keyCapacity) override
    {
        return GetIniKeyOf(PathTableKind::Ink, id, section, sectionCapacity, key, keyCapacity);
    }

protected:
    explicit CFilePathManagerInk(int productLine) : CFilePathManager(productLine) {}
};

} // namespace FileUtil
