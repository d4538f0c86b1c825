// The interface of the driver package's language module, which the driver
// binds and the module exports: the record handed to LMWInitialize, the result
// codes, the information kinds and selectors, and the entry points' types.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace ZQLMW {

// Record handed to LMWInitialize; shared with the outside module, so its layout
// follows the build's pointer width.
struct LMWInitRecord {
    const WCHAR* driverName;
    const WCHAR* iniPath;
    WORD languageId; // kLMWNoLanguage when none is given
    WORD reserved;
    DWORD extended; // 1 with the printer fields (kind 2)
    const WCHAR* printerName;
    HANDLE printer;
};
static_assert(offsetof(LMWInitRecord, languageId) == 2 * sizeof(void*));
static_assert(offsetof(LMWInitRecord, extended) == 2 * sizeof(void*) + 4);
static_assert(offsetof(LMWInitRecord, printerName) == (sizeof(void*) == 8 ? 24 : 16));
static_assert(sizeof(LMWInitRecord) == (sizeof(void*) == 8 ? 40 : 24));

inline constexpr WORD kLMWNoLanguage = 0xFFFF;
inline constexpr WORD kLMWAutoLanguage = 0x7FFF;
inline constexpr int kLMWInitBasic = 1;
inline constexpr int kLMWInitExtended = 2;

// Result codes of the module.
inline constexpr int kLMWOk = 1;
inline constexpr int kLMWMissing = -1; // entry point or context missing (binder's own)
inline constexpr int kLMWOutOfMemory = -3;
inline constexpr int kLMWInvalidArg = -4;
inline constexpr int kLMWSizeOrNothing = -6;

// Information kinds and selectors of LMWGetInformation.
inline constexpr int kLMWInfoLanguage = 1;
inline constexpr int kLMWInfoText = 3;
inline constexpr int kLMWInfoVariable = 5;
inline constexpr int kLMWInfoRegion = 7;
inline constexpr DWORD kLMWSelectLanguageList = 1;
inline constexpr DWORD kLMWSelectChoice = 2;
inline constexpr DWORD kLMWSelectCurrent = 5;
inline constexpr DWORD kLMWSelectInstallDefault = 6;
inline constexpr DWORD kLMWSelectHasAuto = 7;

// Entry points of the module.
extern "C" {
using LMWInitializeFn = int (*)(int kind, const LMWInitRecord* record, HANDLE* context);
using LMWUnInitializeFn = int (*)(HANDLE context);
using LMWGetLibraryPathFn = int (*)(HANDLE context, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD* capacity);
using LMWGetInformationFn = int (*)(HANDLE context, int kind, const void* input, DWORD inputSize, void* output,
                                    DWORD* outputSize);
using LMWCreateLangInformationFn = int (*)(HANDLE context, WORD languageId);
using LMWCreateRegionInformationFn = int (*)(HANDLE context, LPCWSTR region);
using LMWContextFn = int (*)(HANDLE context);
using LMWChangeLanguageFn = int (*)(HANDLE context, WORD languageId);
}

} // namespace ZQLMW
