// The binding of the outside external-module library of a printer: the module,
// the context its Initialize export returned, and its exports taken by name.
#pragma once

#include "platform/WinTypes.h"

using ExtInitializeFn = void* (*)(LPCWSTR printerName, DWORD flags);
using ExtReleaseFn = void (*)(void* context);
using ExtContextFn = BOOL (*)(void* context);
using ExtUpdateFileFn = BOOL (*)(void* context, LPCWSTR path);
using ExtGetDWORDFn = BOOL (*)(void* context, LPCWSTR name, DWORD* value);
using ExtGetStringFn = BOOL (*)(void* context, LPCWSTR name, LPWSTR buffer, DWORD* chars);
using ExtGetStructFn = BOOL (*)(void* context, LPCWSTR name, void* buffer, DWORD* size);
using ExtSetDWORDFn = BOOL (*)(void* context, LPCWSTR name, DWORD value);
using ExtSetStringFn = BOOL (*)(void* context, LPCWSTR name, LPCWSTR text);
using ExtSetStructFn = BOOL (*)(void* context, LPCWSTR name, const void* data, DWORD size);

struct SExtModuleAPI {
    HMODULE module = nullptr;
    void* context = nullptr;
    ExtInitializeFn Initialize = nullptr;
    ExtReleaseFn Release = nullptr;
    ExtContextFn CheckModelNameHasChanged = nullptr;
    ExtContextFn UpdatePrinterInfo = nullptr;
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
