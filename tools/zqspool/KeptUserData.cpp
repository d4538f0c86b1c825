#include "tools/zqspool/KeptUserData.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/ModelInfoBinHandler.h"
#include "ui/framework/UIDataManager.h"

namespace zq::spool {

namespace {

// The user data image of the settings engine (path id 19).
constexpr FileUtil::FilePathId kUserImagePath = 19;
constexpr DWORD kPathCapacity = 520;

} // namespace

CKeptUserData::CKeptUserData(UIProc::IUIDataManager& data, HANDLE printer) : printer_(printer)
{
    IFilePath* paths = data.GetFilePathManager();
    WCHAR path[kPathCapacity] = {};
    if (paths && paths->GetPath(kUserImagePath, path, kPathCapacity, nullptr) && path[0] != 0) {
        userImage_ = zq::MapWindowsPath(std::u16string_view(path));
        userBytes_ = ReadFile(userImage_);
    }
    adminValue_ = ReadAdminValue();
}

CKeptUserData::~CKeptUserData()
{
    try {
        RestoreUserImage();
        RestoreAdminValue();
    } catch (...) {
        // A run that cannot put the data back leaves it as the run left it.
    }
}

std::optional<std::string> CKeptUserData::ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<CKeptUserData::SAdminValue> CKeptUserData::ReadAdminValue() const
{
    std::u16string name(UICore::kAdminImageValueName);
    SAdminValue value;
    DWORD needed = 0;
    GetPrinterDataW(printer_, name.data(), &value.type, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    value.bytes.resize(needed);
    if (GetPrinterDataW(printer_, name.data(), &value.type, value.bytes.data(), needed, &needed) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(needed);
    return value;
}

void CKeptUserData::RestoreUserImage() const
{
    if (userImage_.empty() || ReadFile(userImage_) == userBytes_)
        return;
    std::error_code ignored;
    if (!userBytes_) {
        std::filesystem::remove(userImage_, ignored);
        return;
    }
    std::ofstream(userImage_, std::ios::binary | std::ios::trunc) << *userBytes_;
}

// The run wrote the value through an administrator's handle; it is put back
// through one too.
void CKeptUserData::RestoreAdminValue() const
{
    if (ReadAdminValue() == adminValue_)
        return;
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer_, 2));
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!level2 || !level2->pPrinterName)
        return;
    std::u16string printerName(level2->pPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(printerName.data(), &admin, &defaults) || !admin)
        return;
    std::u16string name(UICore::kAdminImageValueName);
    if (adminValue_) {
        SAdminValue value = *adminValue_;
        SetPrinterDataW(admin, name.data(), value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
    } else {
        DeletePrinterDataW(admin, name.data());
    }
    ClosePrinter(admin);
}

} // namespace zq::spool
