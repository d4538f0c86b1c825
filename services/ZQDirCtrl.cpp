#include "services/ZQDirCtrl.h"
#include "platform/FileApi.h"

#include <optional>
#include <string>

#include "platform/Handles.h"
#include "platform/Security.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/ConsoleUserImpersonation.h"

namespace {

constexpr std::size_t kFolderCapacity = MAX_PATH; // characters, with the terminator
constexpr std::size_t kPatternCapacity = 384;
constexpr FILEOP_FLAGS kQuietDeleteFlags = FOF_NORECURSION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION |
                                           FOF_SILENT; // 0x1614

// The drive and folder of a path, without the file name and without one
// trailing backslash; nullopt when it does not fit the folder buffer.
std::optional<std::u16string> FolderPart(LPCWSTR path)
{
    if (!path)
        return std::nullopt;
    std::u16string_view text(path);
    size_t cut = text.find_last_of(u"\\/");
    std::u16string folder;
    if (cut != std::u16string_view::npos)
        folder = std::u16string(text.substr(0, cut + 1));
    else if (text.size() >= 2 && text[1] == u':')
        folder = std::u16string(text.substr(0, 2));
    if (folder.size() >= kFolderCapacity)
        return std::nullopt;
    if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    return folder;
}

} // namespace

bool CZQDirCtrl::CreateDirectoryTree(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    auto folder = FolderPart(path);
    if (!folder || folder->empty())
        return false;
    if (zq::IsExistingFolder(folder->c_str()))
        return true;
    if (CreateDirectoryW(folder->c_str(), security))
        return true;
    // The folder (taken as a file path) names its parent as the folder part.
    if (!CreateDirectoryTree(folder->c_str(), security))
        return false;
    return CreateDirectoryW(folder->c_str(), security) || zq::IsExistingFolder(folder->c_str());
}

bool CZQDirCtrl::CreateDirectoryAsConsoleUser(LPCWSTR path)
{
    auto folder = FolderPart(path);
    if (!folder || folder->empty())
        return false;
    if (zq::IsExistingFolder(folder->c_str()))
        return true;
    if (!CreateDirectoryTree(folder->c_str(), nullptr))
        return false;
    {
        CConsoleUserImpersonation asConsoleUser;
        CreateDirectoryW(folder->c_str(), nullptr);
    }
    return zq::IsExistingFolder(folder->c_str());
}

bool CZQDirCtrl::DeletePathNoUI(LPCWSTR path)
{
    if (!path || !*path)
        return false;
    // The shell reads a list ended by an empty entry; build it here rather
    // than trust every caller to have added the second terminator.
    std::u16string list(path);
    list.push_back(u'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = kQuietDeleteFlags;
    if (SHFileOperationW(&operation) == 0)
        return true;
    MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return false;
}

bool CZQDirCtrl::DeleteFolderIfEmpty(LPCWSTR folder)
{
    if (!folder)
        return false;
    WCHAR pattern[kPatternCapacity];
    if (SUCCEEDED(StringCchPrintfW(pattern, kPatternCapacity, u"%s\\*.*", folder))) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(pattern, &data);
        if (find != INVALID_HANDLE_VALUE) {
            bool empty = true;
            do {
                std::u16string_view name(data.cFileName);
                if (name != u"." && name != u"..")
                    empty = false;
            } while (empty && FindNextFileW(find, &data));
            FindClose(find);
            if (!empty)
                return false;
        }
    }
    return DeletePathNoUI(folder);
}
