/*
 * Loads the settings-store library named in the driver INI file when constructed, then passes
 * registry-style calls on to it.
 */
#include "pngout/AUDFWrapper.h"

#include "platform/WinError.h"
#include "pngout/DriverIni.h"
#include "services/AUDFController.h"

namespace zq::pngout {

CAUDFWrapper::CAUDFWrapper(const char16_t* iniPath)
{
    char16_t library[kDriverIniChars] = {};
    if (!GetDriverModulePath(kIniSettingsStoreLibrary, library, iniPath))
        return;
    auto controller = std::make_unique<AUDF::CAUDFController>();
    if (controller->Initialize(kAUDFModeLibrary, nullptr, library) != S_OK)
        return;
    // Handed over only after Initialize gave S_OK, so a non-null controller_ is an initialized
    // one.
    controller_ = std::move(controller);
}

// Defined here because unique_ptr needs the complete controller type to delete it, and the header
// only declares that type.
CAUDFWrapper::~CAUDFWrapper() = default;

LONG CAUDFWrapper::OpenKey(HKEY root, const char16_t* subKey, REGSAM access, HKEY* key)
{
    return controller_ ? controller_->OpenKey(root, subKey, 0, access, key) : ERROR_INVALID_DATA;
}

LONG CAUDFWrapper::QueryValue(HKEY key, const char16_t* name, DWORD* type, BYTE* data, DWORD* size)
{
    return controller_ ? controller_->QueryValue(key, name, nullptr, type, data, size) : ERROR_INVALID_DATA;
}

LONG CAUDFWrapper::CloseKey(HKEY key) { return controller_ ? controller_->CloseKey(key) : ERROR_INVALID_DATA; }

} // namespace zq::pngout
