// Small checks shared by the classes that start companion programs or load
// outside libraries of a printer.
#pragma once

#include <string_view>

namespace CommuUtil {

// A Windows path with a drive or a UNC server: never searched for.
inline bool IsAbsoluteWindowsPath(std::u16string_view path)
{
    const bool drive = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    const bool unc = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
    return drive || unc;
}

// A file name that stays in the folder it is joined to: no separator, no
// drive and no parent folder.
inline bool IsPlainFileName(std::u16string_view name)
{
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// Only monitor kinds 3 and 4 mean a status monitor that can be used.
inline bool IsUsableMonitorKind(int kind) { return kind == 3 || kind == 4; }

} // namespace CommuUtil
