// Thread message hooks: each thread keeps its own chain, which its own
// message retrieval runs. The chain is copied out of the lock before a hook
// runs, so a hook may install or remove hooks (its own included).
#include "platform/ui/WindowHooks.h"
#include "platform/ui/WindowSystem.h"

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

using zq::platform::FailWith;

constexpr DWORD kErrorInvalidHookHandle = 1404;

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

// The lock guards the chains. The handle counter is atomic because it is drawn before the lock is
// taken, and it starts at 1 so that the first handle is not null, the value for failure.
struct HookTable {
    std::mutex lock;
    std::map<DWORD, std::vector<Hook>> chains; // per thread, last installed first
    std::atomic<std::uintptr_t> nextHandle{1};
};

// Made on first use and never deleted, so hooks can still be used while static objects are being
// destroyed.
HookTable& Table()
{
    static HookTable* table = new HookTable;
    return *table;
}

std::vector<Hook> ChainOf(DWORD thread)
{
    std::lock_guard guard(Table().lock);
    // Uses find, since indexing would add an empty chain for a thread without hooks.
    auto it = Table().chains.find(thread);
    return it == Table().chains.end() ? std::vector<Hook>{} : it->second;
}

LRESULT CallFrom(const std::vector<Hook>& chain, std::size_t index, int code, WPARAM wParam, LPARAM lParam)
{
    return index < chain.size() ? chain[index].proc(code, wParam, lParam) : 0;
}

} // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    // Only message retrieval hooks are supported.
    if (idHook != WH_GETMESSAGE || !proc)
        return FailWith<HHOOK>(ERROR_INVALID_PARAMETER, nullptr);
    // A thread id of 0 means the calling thread here, not all threads.
    const DWORD thread = threadId ? threadId : GetCurrentThreadId();
    auto handle = reinterpret_cast<HHOOK>(Table().nextHandle.fetch_add(1));
    std::lock_guard guard(Table().lock);
    auto& chain = Table().chains[thread];
    // After A and then B are installed the chain is B, A: B runs first, and its CallNextHookEx
    // reaches A.
    chain.insert(chain.begin(), Hook{handle, proc});
    return handle;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    const std::vector<Hook> chain = ChainOf(GetCurrentThreadId());
    auto it = std::find_if(chain.begin(), chain.end(), [hook](const Hook& h) { return h.handle == hook; });
    // A handle that is not in the calling thread's chain, such as one removed meanwhile, ends the
    // run with 0.
    if (it == chain.end())
        return 0;
    return CallFrom(chain, static_cast<std::size_t>(it - chain.begin()) + 1, code, wParam, lParam);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard guard(Table().lock);
    // Handles are unique across threads, so the search can end at the first chain that shrinks.
    for (auto& [thread, chain] : Table().chains) {
        auto before = chain.size();
        std::erase_if(chain, [hook](const Hook& h) { return h.handle == hook; });
        if (chain.size() != before)
            return TRUE;
    }
    return FailWith(kErrorInvalidHookHandle, FALSE);
}

namespace zq::ui::detail {

void RunGetMessageHooks(MSG& msg, bool removed)
{
    const std::vector<Hook> chain = ChainOf(GetCurrentThreadId());
    // Calls just the first hook; later ones run when it passes the call on through CallNextHookEx.
    // The hook gets the address of msg, so it can change the message the caller sees.
    CallFrom(chain, 0, HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&msg));
}

} // namespace zq::ui::detail
