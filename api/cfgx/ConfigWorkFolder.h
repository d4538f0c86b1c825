// The private folder of one configuration-API handle in the user's temporary
// folder: a unique name with the prefix "CAT", created in one step with
// rights for its owner alone, and removed with its contents when the handle
// goes. Files the handle deletes are deleted only inside it.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace CFGXAPI {

class CConfigWorkFolder {
public:
    CConfigWorkFolder() = default;
    ~CConfigWorkFolder() { Remove(); }
    CConfigWorkFolder(const CConfigWorkFolder&) = delete;
    CConfigWorkFolder& operator=(const CConfigWorkFolder&) = delete;

    // A family code: ZQ_CFGX_OK, or ZQ_CFGX_ERR_FAILED when a step failed.
    LONG Create();
    // Removes the folder with its contents; true when there is none left.
    bool Remove();
    bool Exists() const { return !path_.empty(); }
    // Empty when there is no folder.
    const std::u16string& Path() const { return path_; }
    // True for a path of a file directly inside the folder.
    bool Holds(const std::u16string& path) const;

private:
    std::u16string path_;
};

} // namespace CFGXAPI
