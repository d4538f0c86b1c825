/*
 * Drives the language module through function pointers and one context handle. SetDriver or
 * SetDriverEx must come first; the first query then calls Load, which finds the module beside the
 * INI file, binds its entry points and opens a context through InitializeModule. Queries pass that
 * context on and return the module's result as an HRESULT. The library handle outlives a change of
 * context, so opening another one reuses the bound pointers.
 */
#include "services/ZQLMW.h"

#include "platform/Ini.h"
#include "platform/Module.h"
#include "platform/WideFormat.h"
#include "platform/WinError.h"
#include "services/LightFilePathManager.h"
#include "services/ModuleKeeper.h"

#include <new>

namespace ZQLMW {
namespace {

constexpr DWORD kModuleNameChars = 32;
constexpr DWORD kModulePathChars = 384;
constexpr WCHAR kModuleDefault[] = u"Error";

} // namespace

// kLMWSizeOrNothing maps to S_FALSE, which passes SUCCEEDED; a caller that needs filled data has
// to compare with S_OK. Codes not listed become E_FAIL.
HRESULT LMWResultToHResult(int result)
{
    switch (result) {
    case kLMWOk: return S_OK;
    case kLMWSizeOrNothing: return S_FALSE;
    case kLMWInvalidArg: return E_INVALIDARG;
    case kLMWOutOfMemory: return E_OUTOFMEMORY;
    default: return E_FAIL;
    }
}

CZQLMW::~CZQLMW()
{
    // The context goes before the library because unInitialize_ points into the module's code.
    ReleaseContext();
    if (module_ != nullptr)
        FreeLibrary(module_);
}

int CZQLMW::ReleaseContext()
{
    if (context_ == nullptr || unInitialize_ == nullptr)
        return kLMWMissing;
    const int result = unInitialize_(context_);
    // On failure the handle is kept, and InitializeModule then refuses to open a second context
    // over it.
    if (result == kLMWOk)
        context_ = nullptr;
    return result;
}

HRESULT CZQLMW::SetDriver(LPCWSTR driverName, LPCWSTR iniPath)
{
    if (driverName == nullptr || iniPath == nullptr)
        return E_INVALIDARG;
    try {
        driverName_ = driverName;
        iniPath_ = iniPath;
        hasDriver_ = true;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CZQLMW::SetDriverEx(LPCWSTR driverName, LPCWSTR iniPath, LPCWSTR printerName, HANDLE printer)
{
    if (printerName == nullptr || printer == nullptr)
        return E_INVALIDARG;
    const HRESULT hr = SetDriver(driverName, iniPath);
    if (FAILED(hr))
        return hr;
    try {
        printerName_ = printerName;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The handle is borrowed: this class stores it but does not close it, so it must stay open
    // while records built from it are in use.
    printer_ = printer;
    extended_ = 1;
    return S_OK;
}

// The record holds pointers into this object's strings, so it is valid until SetDriver changes
// them.
LMWInitRecord CZQLMW::BasicRecord(WORD languageId) const
{
    return LMWInitRecord{driverName_.c_str(), iniPath_.c_str(), languageId, 0, 0, nullptr, nullptr};
}

LMWInitRecord CZQLMW::ExtendedRecord(WORD languageId) const
{
    return LMWInitRecord{driverName_.c_str(), iniPath_.c_str(), languageId, 0, 1, printerName_.c_str(), printer_};
}

HRESULT CZQLMW::Load()
{
    if (!hasDriver_)
        return E_FAIL;
    WCHAR moduleName[kModuleNameChars] = {};
    // With 32 characters including the terminator, a module name may have 31; a missing key yields
    // the default, which ends the load.
    GetPrivateProfileStringW(u"CommonDrvInfo", u"LMWModule", kModuleDefault, moduleName, kModuleNameChars,
                             iniPath_.c_str());
    if (std::u16string(moduleName) == kModuleDefault)
        return E_FAIL;
    WCHAR path[kModulePathChars] = {};
    // No separator is added, so this relies on FolderOfPath keeping the trailing backslash:
    // C:\Drv\a.ini with m.dll becomes C:\Drv\m.dll.
    if (FAILED(StringCchCopyW(path, kModulePathChars, iniPath_.c_str())) ||
        !FileUtil::FolderOfPath(path, kModulePathChars, nullptr) ||
        FAILED(StringCchCatW(path, kModulePathChars, moduleName)))
        return E_FAIL;
    // A repeated Load keeps the library and its bindings and just opens a new context.
    if (module_ == nullptr) {
        module_ = zq::ModuleKeeper::Instance().Load(path);
        if (module_ == nullptr)
            return E_FAIL;
        zq::BindProc(module_, "LMWInitialize", initialize_);
        zq::BindProc(module_, "LMWUnInitialize", unInitialize_);
        zq::BindProc(module_, "LMWGetLibraryPath", getLibraryPath_);
        zq::BindProc(module_, "LMWGetLibraryPath2", getLibraryPath2_);
        zq::BindProc(module_, "LMWGetInformation", getInformation_);
        zq::BindProc(module_, "LMWCreateLangInformation", createLangInformation_);
        zq::BindProc(module_, "LMWCreateRegionInformation", createRegionInformation_);
        zq::BindProc(module_, "LMWDestroyLangInfomation", destroyLangInformation_);
        zq::BindProc(module_, "LMWChangeLanguage", changeLanguage_);
        zq::BindProc(module_, "LMWCleanUp", cleanUp_);
    }
    // A module that rejects the extended record gets a second chance with the basic one.
    if (extended_ != 0) {
        const HRESULT hr = InitializeModule(kLMWInitExtended, ExtendedRecord(kLMWNoLanguage));
        if (SUCCEEDED(hr)) {
            loaded_ = 1;
            return hr;
        }
    }
    const HRESULT hr = InitializeModule(kLMWInitBasic, BasicRecord(kLMWNoLanguage));
    if (SUCCEEDED(hr))
        loaded_ = 1;
    return hr;
}

// A failed Load leaves loaded_ at 0, so the next query tries again.
HRESULT CZQLMW::EnsureLoaded() { return loaded_ != 0 ? S_OK : Load(); }

HRESULT CZQLMW::InitializeModule(int kind, const LMWInitRecord& record)
{
    // The old context is released before the new one is requested, so a failed initialization does
    // not bring the previous one back. If the release itself fails, the old context stays and no
    // new one is opened.
    if (context_ != nullptr)
        ReleaseContext();
    if (context_ != nullptr || initialize_ == nullptr)
        return LMWResultToHResult(kLMWMissing);
    return LMWResultToHResult(initialize_(kind, &record, &context_));
}

HRESULT CZQLMW::CallLibraryPath(LMWGetLibraryPathFn entry, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    if (entry == nullptr || context_ == nullptr)
        return E_FAIL;
    return LMWResultToHResult(entry(context_, section, key, buffer, capacity));
}

HRESULT CZQLMW::GetLibraryPath(LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    // Loading binds the entry points, so the pointer is read after it.
    const HRESULT hr = EnsureLoaded();
    return FAILED(hr) ? hr : CallLibraryPath(getLibraryPath_, section, key, buffer, capacity);
}

HRESULT CZQLMW::GetLibraryPath2(LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity)
{
    const HRESULT hr = EnsureLoaded();
    return FAILED(hr) ? hr : CallLibraryPath(getLibraryPath2_, section, key, buffer, capacity);
}

HRESULT CZQLMW::GetInformation(int kind, const void* input, DWORD inputSize, void* output, DWORD* outputSize)
{
    const HRESULT hr = EnsureLoaded();
    if (FAILED(hr))
        return hr;
    if (getInformation_ == nullptr || context_ == nullptr)
        return E_FAIL;
    return LMWResultToHResult(getInformation_(context_, kind, input, inputSize, output, outputSize));
}

HRESULT CZQLMW::CleanUp()
{
    const HRESULT hr = EnsureLoaded();
    if (FAILED(hr))
        return hr;
    // A module without this entry point still counts as success, unlike in the other calls, and no
    // outcome of cleanUp_ is reported.
    if (cleanUp_ != nullptr && context_ != nullptr)
        cleanUp_(context_);
    return S_OK;
}

HRESULT CZQLMW::SwitchLanguage(WORD languageId)
{
    const HRESULT hr = EnsureLoaded();
    if (FAILED(hr))
        return hr;
    if (changeLanguage_ == nullptr || context_ == nullptr)
        return E_FAIL;
    return LMWResultToHResult(changeLanguage_(context_, languageId));
}

// Does not load on demand: without a prior successful load there is no context and the result is
// E_FAIL.
HRESULT CZQLMW::CreateLangInformation(WORD languageId)
{
    if (createLangInformation_ == nullptr || context_ == nullptr)
        return E_FAIL;
    return LMWResultToHResult(createLangInformation_(context_, languageId));
}

HRESULT CZQLMW::CreateRegionInformation(LPCWSTR region)
{
    if (createRegionInformation_ == nullptr || context_ == nullptr)
        return E_FAIL;
    return LMWResultToHResult(createRegionInformation_(context_, region));
}

} // namespace ZQLMW
