// Path manager of the third line: the ink keys with its own configuration file.
#pragma once

#include "services/FilePathManagerInk.h"

namespace FileUtil {

class CFilePathManagerUnivLIJ : public CFilePathManagerInk {
public:
    CFilePathManagerUnivLIJ() : CFilePathManagerInk(3) {}
    int GetIniKey(FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key, DWORD keyCapacity) override
    {
        return GetIniKeyOf(PathTableKind::UnivLIJ, id, section, sectionCapacity, key, keyCapacity);
    }
};

} // namespace FileUtil
