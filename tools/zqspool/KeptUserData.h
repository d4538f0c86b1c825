// What a scripted run of the printer's UI could write of the user's own data
// (the user data image of run-time elements such as saved paper sizes and
// presets, and the administrator's image in printer data) is put back as it
// was when the run ends, so that a command that promises to store nothing
// keeps its word even where a dialog stores at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {
class IUIDataManager;
}

namespace zq::spool {

class CKeptUserData {
public:
    CKeptUserData(UIProc::IUIDataManager& data, HANDLE printer);
    ~CKeptUserData();
    CKeptUserData(const CKeptUserData&) = delete;
    CKeptUserData& operator=(const CKeptUserData&) = delete;

private:
    struct SAdminValue {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        bool operator==(const SAdminValue&) const = default;
    };
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);
    std::optional<SAdminValue> ReadAdminValue() const;
    void RestoreUserImage() const;
    void RestoreAdminValue() const;

    HANDLE printer_ = nullptr;
    std::filesystem::path userImage_;
    std::optional<std::string> userBytes_;
    std::optional<SAdminValue> adminValue_;
};

} // namespace zq::spool
