// Activation contexts: the side-by-side manifest of a module that makes the
// version-6 common controls serve the windows created while it is active.
// Here every manifest is honoured and the controls are always the same; a
// context only counts its activations, and a test can make activation fail
// (zq::ui::SetActivationFailure) as it fails for a module whose manifest is
// damaged.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

#define ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID 0x00000001
#define ACTCTX_FLAG_LANGID_VALID 0x00000002
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080
#define ISOLATIONAWARE_MANIFEST_RESOURCE_ID 2

struct ACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
using PCACTCTXW = const ACTCTXW*;

extern "C" {
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a record of another
// size, or one that names neither a source file nor a valid module.
HANDLE CreateActCtxW(PCACTCTXW context);
void AddRefActCtx(HANDLE context);
void ReleaseActCtx(HANDLE context);
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
// The cookie of the innermost activation; another cookie fails with
// ERROR_SXS_EARLY_DEACTIVATION.
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
}

namespace zq::ui {

// While set, ActivateActCtx fails with ERROR_SXS_CANT_GEN_ACTCTX.
void SetActivationFailure(bool fail);
// Activations not yet deactivated on this thread.
std::size_t ActiveActivationContexts();

} // namespace zq::ui
