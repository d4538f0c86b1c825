// The full path managers of the three product lines: the line's own INI keys,
// the configuration API's work folder, language-dependent files through the
// language manager, the colour-profile folder and the location modes.
#pragma once

#include "services/FilePath.h"

#include <memory>

namespace ZQLMW {
class CZQMLManager;
}

namespace FileUtil {

// Location modes: 0 the printer interface; 1 and 2 a data manager opened by
// the configuration API (2 in administrator mode).
inline constexpr int kLocationInstalled = 0;
inline constexpr int kLocationApi = 1;
inline constexpr int kLocationApiAdmin = 2;

class CFilePathManager : public IFilePath {
public:
    ~CFilePathManager() override;

    int Initialize(LPCWSTR languageName, LPCWSTR iniPath, LPCWSTR workFolder, int locationMode);
    int InitializeWithMLManager(ZQLMW::CZQMLManager* languageManager, LPCWSTR iniPath, LPCWSTR workFolder,
                                int locationMode);

    int GetPath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override;
    int GetFolder(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder) override;
    int GetIniString(FilePathId id, LPWSTR buffer, DWORD capacity) override;
    int GetDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity) override;
    int IsLocationModeSet() override { return locationMode_ != kLocationInstalled; }
    int IsLocationModeNot1() override { return locationMode_ != kLocationApi; }
    int IsLocationMode2() override { return locationMode_ == kLocationApiAdmin; }
    virtual int GetIniKey(FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key, DWORD keyCapacity) = 0;
    virtual int ComposePath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder);

    int ProductLine() const { return productLine_; }

protected:
    explicit CFilePathManager(int productLine) : productLine_(productLine) {}
    int GetIniKeyOf(PathTableKind kind, FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key,
                    DWORD keyCapacity);

private:
    int CommonInitialize(LPCWSTR iniPath, LPCWSTR workFolder, int locationMode);
    int ComposeInData(LPCWSTR middle, LPCWSTR value, LPCWSTR subFolder, LPWSTR buffer, DWORD capacity);
    int ColourFolder(LPWSTR buffer, DWORD capacity);
    int ReplaceFileName(LPWSTR buffer, DWORD capacity);
    void DropLanguageManager();

    std::unique_ptr<WCHAR[]> iniPath_;
    std::unique_ptr<WCHAR[]> workFolder_;
    DWORD initialized_ = 0;
    std::unique_ptr<WCHAR[]> iniFolder_;
    std::unique_ptr<WCHAR[]> dataFolder_;
    std::unique_ptr<WCHAR[]> colourFolder_;
    ZQLMW::CZQMLManager* languageManager_ = nullptr;
    DWORD ownsLanguageManager_ = 0;
    int locationMode_ = kLocationInstalled;
    int productLine_;
};

} // namespace FileUtil
