// Registers the package's companion programs in the browser's low-rights
// elevation policy (and removes them when the driver goes), remembering each
// policy entry's GUID in the settings store.
#pragma once

#include "services/AUDFController.h"
#include "services/RegSilentElevation.h"

#include <memory>

class IFilePath;

namespace CommuUtil {

inline constexpr WCHAR kElevationPolicyRoot[] =
    u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";

class CRegSilentElevationCommon : public CRegSilentElevation {
public:
    CRegSilentElevationCommon() = default;
    ~CRegSilentElevationCommon() override = default;

    int Initialize(LPCWSTR driverName, IFilePath* paths, HANDLE printer);
    int Register(int programType, DWORD policy) override;
    int Unregister(int programType);

private:
    bool ReadStoredGuid(const std::u16string& valueName, std::u16string& guid);

    IFilePath* paths_ = nullptr;
    std::unique_ptr<AUDF::CAUDFController> store_;
};

} // namespace CommuUtil
