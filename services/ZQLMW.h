// Binding of the driver package's language module (named by the INI key
// LMWModule): loaded on first use, entry points bound by name, its context
// kept, its result codes turned into HRESULTs.
#pragma once

#include "formats/LMWInterface.h"
#include "platform/WinTypes.h"

#include <string>

namespace ZQLMW {

HRESULT LMWResultToHResult(int result);

class CZQLMW {
public:
    CZQLMW() = default;
    virtual ~CZQLMW();
    CZQLMW(const CZQLMW&) = delete;
    CZQLMW& operator=(const CZQLMW&) = delete;

    HRESULT SetDriver(LPCWSTR driverName, LPCWSTR iniPath);
    HRESULT SetDriverEx(LPCWSTR driverName, LPCWSTR iniPath, LPCWSTR printerName, HANDLE printer);
    HRESULT Load();

    HRESULT InitializeModule(int kind, const LMWInitRecord& record);
    HRESULT GetLibraryPath(LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity);
    HRESULT GetLibraryPath2(LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity);
    HRESULT GetInformation(int kind, const void* input, DWORD inputSize, void* output, DWORD* outputSize);
    HRESULT CleanUp();
    // The module's own change of language (LMWChangeLanguage): the user's
    // choice, which the module keeps for its next start.
    HRESULT SwitchLanguage(WORD languageId);

protected:
    HRESULT EnsureLoaded();
    LMWInitRecord BasicRecord(WORD languageId) const;
    LMWInitRecord ExtendedRecord(WORD languageId) const;
    HRESULT CreateLangInformation(WORD languageId);
    HRESULT CreateRegionInformation(LPCWSTR region);

    const std::u16string& DriverName() const { return driverName_; }
    const std::u16string& IniPath() const { return iniPath_; }
    bool HasDriver() const { return hasDriver_; }
    bool IsExtended() const { return extended_ != 0; }
    HANDLE Printer() const { return printer_; }

private:
    int ReleaseContext();
    HRESULT CallLibraryPath(LMWGetLibraryPathFn entry, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity);

    HMODULE module_ = nullptr;
    LMWInitializeFn initialize_ = nullptr;
    LMWUnInitializeFn unInitialize_ = nullptr;
    LMWGetLibraryPathFn getLibraryPath_ = nullptr;
    LMWGetLibraryPathFn getLibraryPath2_ = nullptr;
    LMWGetInformationFn getInformation_ = nullptr;
    LMWCreateLangInformationFn createLangInformation_ = nullptr;
    LMWCreateRegionInformationFn createRegionInformation_ = nullptr;
    LMWContextFn destroyLangInformation_ = nullptr;
    LMWChangeLanguageFn changeLanguage_ = nullptr;
    LMWContextFn cleanUp_ = nullptr;
    HANDLE context_ = nullptr;
    std::u16string driverName_;
    std::u16string iniPath_;
    bool hasDriver_ = false;
    DWORD loaded_ = 0;
    std::u16string printerName_;
    HANDLE printer_ = nullptr;
    DWORD extended_ = 0;
};

} // namespace ZQLMW
