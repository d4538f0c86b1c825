/*
 * Creates and activates an activation context from a manifest resource in the given module, and
 * undoes both steps in reverse order at destruction.
 */
#include "ui/framework/ModuleActivation.h"

#include "platform/ui/ActivationContext.h"
#include "platform/ui/WinUser.h"

namespace UIProc {

CModuleActivation::CModuleActivation(HMODULE module) : context_(INVALID_HANDLE_VALUE)
{
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.hModule = module;
    request.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
    context_ = CreateActCtxW(&request);
    if (context_ != INVALID_HANDLE_VALUE)
        active_ = ActivateActCtx(context_, &cookie_) != FALSE;
}

CModuleActivation::~CModuleActivation()
{
    // The two checks are separate because a context that was created but not activated still has
    // to be released.
    if (active_)
        DeactivateActCtx(0, cookie_);
    if (context_ != INVALID_HANDLE_VALUE)
        ReleaseActCtx(context_);
}

} // namespace UIProc
