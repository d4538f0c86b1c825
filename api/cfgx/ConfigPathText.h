// Parts of Windows paths as the configuration API composes them.
#pragma once

#include <string>

namespace CFGXAPI {

// The text after the last separator (the whole text without one).
inline std::u16string FileNamePart(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The text before the last separator (empty without one).
inline std::u16string FolderPart(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// A name that stays inside the folder it is joined to.
inline bool IsPlainFileName(const std::u16string& name)
{
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string::npos;
}

} // namespace CFGXAPI
