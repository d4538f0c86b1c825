// The binding of the outside external-module library of a printer: the module,
// the context its Initialize export returned, and its exports taken by name.
#pragma once

#include "platform/WinTypes.h"

using ExtInitializeFn = void* (*)(LPCWSTR printerName, DWORD flags);
using ExtReleaseFn = void (*)(void* context);
using ExtContextFn = BOOL (*)(void* context);
// Negative: failure; 1: the printer reports another model than the stored one.
using ExtCheckModelFn = int (*)(void* context);
// 0 on success.
using ExtUpdatePrinterInfoFn = int (*)(void* context, ULONGLONG mask, DWORD reserved);
// Non-zero on success.
using ExtUpdateFileFn = BOOL (*)(void* context, ULONGLONG mask, DWORD option);
// The value operations take a value id and a reserved 0.
using ExtGetDWORDFn = BOOL (*)(void* context, DWORD id, DWORD reserved, DWORD* value);
using ExtGetStringFn = BOOL (*)(void* context, DWORD id, DWORD reserved, LPWSTR buffer, DWORD* chars);
using ExtGetStructFn = BOOL (*)(void* context, DWORD id, DWORD reserved, void* buffer, DWORD* size);
using ExtSetDWORDFn = BOOL (*)(void* context, DWORD id, DWORD reserved, DWORD value);
using ExtSetStringFn = BOOL (*)(void* context, DWORD id, DWORD reserved, LPCWSTR text);
using ExtSetStructFn = BOOL (*)(void* context, DWORD id, DWORD reserved, const void* data, DWORD size);

struct SExtModuleAPI {
    HMODULE module = nullptr;
    void* context = nullptr;
    ExtInitializeFn Initialize = nullptr;
    ExtReleaseFn Release = nullptr;
    ExtCheckModelFn CheckModelNameHasChanged = nullptr;
    ExtUpdatePrinterInfoFn UpdatePrinterInfo = nullptr;
    ExtUpdateFileFn UpdateCFGXFile = nullptr;
    ExtGetDWORDFn GetDWORDValue = nullptr;
    ExtGetStringFn GetStringValueW = nullptr;
    ExtGetStructFn GetStructValue = nullptr;
    ExtSetDWORDFn SetDWORDValue = nullptr;
    ExtSetStringFn SetStringValueW = nullptr;
    ExtSetStructFn SetStructValue = nullptr;
    ExtContextFn PrintJobsExists = nullptr; // may be missing
    ExtContextFn DeletePrintJobs = nullptr; // may be missing
};

// Loads the library at `libraryPath` (a full path), takes its exports and
// calls Initialize (printer name, flags). 1 with a non-null context; in every
// other case the library is freed again and the binding left empty.
BOOL BindExtModule(SExtModuleAPI* binding, LPCWSTR printerName, DWORD flags, LPCWSTR libraryPath);
// Releases the context, frees the library and clears the binding.
void ReleaseExtModule(SExtModuleAPI* binding);

// A binding held for a scope: released (context and library) when it goes.
class CExtModuleBinding {
public:
    CExtModuleBinding() = default;
    ~CExtModuleBinding() { ReleaseExtModule(&api_); }
    CExtModuleBinding(const CExtModuleBinding&) = delete;
    CExtModuleBinding& operator=(const CExtModuleBinding&) = delete;

    // BindExtModule into the held binding; true with a context.
    bool Bind(LPCWSTR printerName, DWORD flags, LPCWSTR libraryPath)
    {
        return BindExtModule(&api_, printerName, flags, libraryPath) != FALSE;
    }
    const SExtModuleAPI& Api() const { return api_; }

private:
    SExtModuleAPI api_{};
};
