// The outside settings-store library as this module binds it: loaded from the
// driver folder by the INI key ZQAUDF01, used only to open a key, query a
// value and close the key. Freed with the wrapper.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace AUDF {
class CAUDFController;
}

namespace zq::pngout {

class CAUDFWrapper {
public:
    // iniPath: the driver INI file that names the library.
    explicit CAUDFWrapper(const char16_t* iniPath);
    ~CAUDFWrapper();
    CAUDFWrapper(const CAUDFWrapper&) = delete;
    CAUDFWrapper& operator=(const CAUDFWrapper&) = delete;

    bool IsBound() const { return controller_ != nullptr; }
    // The registry calling forms; ERROR_INVALID_DATA when nothing is bound.
    LONG OpenKey(HKEY root, const char16_t* subKey, REGSAM access, HKEY* key);
    LONG QueryValue(HKEY key, const char16_t* name, DWORD* type, BYTE* data, DWORD* size);
    LONG CloseKey(HKEY key);

private:
    std::unique_ptr<AUDF::CAUDFController> controller_;
};

} // namespace zq::pngout
