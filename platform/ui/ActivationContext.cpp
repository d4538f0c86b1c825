// Activation contexts as counted handles and a per-thread activation stack.
#include "platform/ui/ActivationContext.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#ifndef ERROR_SXS_CANT_GEN_ACTCTX
// Keeps activation contexts as counted handles in one process-wide map guarded by a mutex, and
// activations as a stack of cookies on each thread. CreateActCtxW enters a handle with one
// reference; ActivateActCtx looks it up in that map and pushes a new cookie, and DeactivateActCtx
// pops the cookie only when it is on top. The stack takes no reference of its own, so releasing a
// context leaves its activations in place.
#define ERROR_SXS_CANT_GEN_ACTCTX 14001L
#endif
#ifndef ERROR_SXS_EARLY_DEACTIVATION
#define ERROR_SXS_EARLY_DEACTIVATION 14084L
#endif

namespace {

using zq::platform::FailWith;

struct Contexts {
    std::mutex lock;
    std::map<HANDLE, int> references;
    std::uintptr_t next = 0x5100;
};

Contexts& TheContexts()
{
    // Allocated once and never deleted, so calls made while statics are destroyed at exit still
    // find the mutex and the map.
    static Contexts* contexts = new Contexts;
    return *contexts;
}

std::atomic<bool> gActivationFails{false};

struct Activation {
    HANDLE context;
    ULONG_PTR cookie;
};
thread_local std::vector<Activation> tActivations;
thread_local ULONG_PTR tNextCookie = 1;

bool Known(HANDLE context)
{
    std::lock_guard guard(TheContexts().lock);
    return TheContexts().references.count(context) != 0;
}

} // namespace

HANDLE CreateActCtxW(PCACTCTXW context)
{
    if (!context || context->cbSize != sizeof(ACTCTXW))
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const bool fromModule = (context->dwFlags & ACTCTX_FLAG_HMODULE_VALID) && context->hModule;
    if (!fromModule && !context->lpSource)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    Contexts& all = TheContexts();
    std::lock_guard guard(all.lock);
    // Handle values count up (0x5100, 0x5101 and so on) and a released one is not given out again.
    auto handle = reinterpret_cast<HANDLE>(all.next++);
    all.references[handle] = 1;
    return handle;
}

void AddRefActCtx(HANDLE context)
{
    std::lock_guard guard(TheContexts().lock);
    auto it = TheContexts().references.find(context);
    if (it != TheContexts().references.end())
        ++it->second;
}

void ReleaseActCtx(HANDLE context)
{
    std::lock_guard guard(TheContexts().lock);
    auto it = TheContexts().references.find(context);
    if (it != TheContexts().references.end() && --it->second == 0)
        TheContexts().references.erase(it);
}

BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie)
{
    if (!cookie || !Known(context))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (gActivationFails)
        return FailWith(ERROR_SXS_CANT_GEN_ACTCTX, FALSE);
    *cookie = tNextCookie++;
    tActivations.push_back({context, *cookie});
    return TRUE;
}

BOOL DeactivateActCtx(DWORD, ULONG_PTR cookie)
{
    // Activations must end in reverse order: with cookies 1 and 2 active, passing 1 fails and
    // leaves the stack unchanged until 2 has gone.
    if (tActivations.empty() || tActivations.back().cookie != cookie)
        return FailWith(ERROR_SXS_EARLY_DEACTIVATION, FALSE);
    tActivations.pop_back();
    return TRUE;
}

namespace zq::ui {

void SetActivationFailure(bool fail) { gActivationFails = fail; }

std::size_t ActiveActivationContexts() { return tActivations.size(); }

} // namespace zq::ui
