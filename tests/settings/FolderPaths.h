// A path manager for the loader tests: each path id is a file name under one
// folder, below a subfolder named after the per-queue name when one is given.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"

namespace zq::test {

class FolderPaths : public IFilePath {
public:
    FolderPaths(std::filesystem::path root, std::map<FileUtil::FilePathId, std::string> names)
        : root_(std::move(root)), names_(std::move(names))
    {
    }
    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override
    {
        auto it = names_.find(id);
        if (it == names_.end())
            return 0;
        const std::filesystem::path folder = subFolder ? root_ / zq::WideToUtf8(subFolder) : root_;
        return zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide((folder / it->second).string())) ? 1 : 0;
    }
    int GetFolder(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override
    {
        WCHAR path[512];
        if (!GetPath(id, path, 512, subFolder))
            return 0;
        const std::filesystem::path folder = std::filesystem::path(zq::WideToUtf8(path)).parent_path();
        return zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide(folder.string())) ? 1 : 0;
    }
    int GetIniString(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity) override
    {
        auto it = iniStrings_.find(id);
        return it != iniStrings_.end() && zq::WideCopyBounded(buffer, capacity, it->second) ? 1 : 0;
    }
    void SetIniString(FileUtil::FilePathId id, std::u16string value) { iniStrings_[id] = std::move(value); }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 1; }
    int IsLocationMode2() override { return 0; }

    std::filesystem::path File(const char* name) const { return root_ / name; }

private:
    std::filesystem::path root_;
    std::map<FileUtil::FilePathId, std::string> names_;
    std::map<FileUtil::FilePathId, std::u16string> iniStrings_;
};

// Gives the printer a per-queue name (its files then live in a subfolder of
// that name); the platform's result.
inline DWORD StoreQueueName(HANDLE printer, const std::u16string& queue)
{
    return SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPQGUID"), REG_SZ,
                           reinterpret_cast<LPBYTE>(const_cast<char16_t*>(queue.c_str())),
                           static_cast<DWORD>((queue.size() + 1) * sizeof(char16_t)));
}

} // namespace zq::test
