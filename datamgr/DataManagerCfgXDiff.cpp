// The printer's configuration difference in printer data: the difference of
// its configuration file against the base configuration of the line, with
// the file's custom version as the counter the engine compares.
#include "datamgr/DataManagerCommon.h"

#include <vector>

#include "platform/FileApi.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQFileCtrl.h"
#include "settings/CfgXDiffDataManager.h"
#include "settings/CustomVersion.h"

namespace DataMgr {

namespace {

constexpr DWORD kReadShared = FileOpenFlags::Read | FileOpenFlags::ShareRead | FileOpenFlags::OpenExisting;
constexpr DWORD kPathChars = 384;
constexpr DWORD kWorkFolderPathId = 42;
constexpr WCHAR kTempPrefix[] = u"ZQD";

// The base configuration file of each line; the generic one otherwise.
struct SBaseConfig {
    int line;
    DWORD pathId;
};
constexpr SBaseConfig kBaseConfigs[] = {{kProductLineInk, 58}, {kProductLinePage, 59}, {kProductLineUnivLIJ, 101}};
constexpr DWORD kGenericBasePathId = 21;

DWORD BasePathIdOf(int line)
{
    for (const SBaseConfig& entry : kBaseConfigs) {
        if (entry.line == line) {
            return entry.pathId;
        }
    }
    return kGenericBasePathId;
}

bool ReadCustomVersionOf(LPCWSTR path, DWORD* version)
{
    CZQFileCtrl file;
    if (!file.Open(path, kReadShared)) {
        return false;
    }
    return UICore::ReadCustomVersion(&file, UICore::kCustomVersionFormatXml, version) == 1;
}

// The whole file; false when it is empty, unreadable or read short.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>* content)
{
    CZQFileCtrl file;
    if (!file.Open(path, kReadShared)) {
        return false;
    }
    const DWORD size = file.GetSize();
    if (size == 0 || size == INVALID_FILE_SIZE) {
        return false;
    }
    content->assign(size, 0);
    return file.Read(content->data(), size) == size;
}

// A file of a unique name in the folder, removed again when the scope ends.
class CTempFile {
public:
    explicit CTempFile(LPCWSTR folder)
    {
        if (GetTempFileNameW(folder, kTempPrefix, 0, path_) == 0) {
            path_[0] = 0;
        }
    }
    ~CTempFile()
    {
        if (path_[0] != 0) {
            DeleteFileW(path_);
        }
    }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    bool Made() const { return path_[0] != 0; }
    LPCWSTR Path() const { return path_; }

private:
    WCHAR path_[MAX_PATH] = {};
};

} // namespace

DWORD CDataManagerCommon::WritePrinterData(LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size)
{
    return SetPrinterDataW(printer_, const_cast<LPWSTR>(valueName), type, const_cast<LPBYTE>(data), size);
}

int CDataManagerCommon::StoreCfgXDiff(LPCWSTR dataValueName, LPCWSTR infoValueName, LPCWSTR configPath)
{
    if (dataValueName == nullptr || infoValueName == nullptr || configPath == nullptr || printer_ == nullptr) {
        return 0;
    }
    DWORD version = 0;
    if (!ReadCustomVersionOf(configPath, &version)) {
        return 0;
    }
    DWORD dataSize = 0;
    DWORD stored = 0;
    if (GetPrinterDataFixed(printer_, dataValueName, nullptr, 0, &dataSize) == ERROR_MORE_DATA && dataSize != 0 &&
        GetPrinterDataFixed(printer_, infoValueName, &stored, sizeof(stored), nullptr) == ERROR_SUCCESS &&
        stored >= version) {
        return 1;
    }

    IFilePath* paths = GetFilePathManager();
    WCHAR base[kPathChars] = {};
    WCHAR folder[kPathChars] = {};
    if (paths == nullptr || paths->GetPath(BasePathIdOf(cfgxProductLine_), base, kPathChars, nullptr) == 0 ||
        paths->GetFolder(kWorkFolderPathId, folder, kPathChars, nullptr) == 0) {
        return 0;
    }
    UICore::CCfgXDiffDataManager differ;
    if (differ.Open(base) == 0) {
        return 0;
    }
    // Concurrent processes each extract into a file of their own.
    const CTempFile temp(folder);
    std::vector<BYTE> difference;
    if (!temp.Made() || differ.ExtractDifference(configPath, temp.Path()) == 0 ||
        !ReadWholeFile(temp.Path(), &difference)) {
        return 0;
    }

    const bool written = WritePrinterData(infoValueName, REG_BINARY, reinterpret_cast<const BYTE*>(&version),
                                          sizeof(version)) == ERROR_SUCCESS &&
                         WritePrinterData(dataValueName, REG_BINARY, difference.data(),
                                          static_cast<DWORD>(difference.size())) == ERROR_SUCCESS;
    if (written) {
        return 1;
    }
    // The engine never merges a difference without its counter.
    const DWORD none = 0;
    WritePrinterData(infoValueName, REG_BINARY, reinterpret_cast<const BYTE*>(&none), sizeof(none));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(dataValueName));
    return 0;
}

} // namespace DataMgr
