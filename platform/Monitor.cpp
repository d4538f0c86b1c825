/*
 * Lets a thread step out of its client's identity and back: leaving stores the thread's user
 * override behind a handle, and returning reads the override from that handle.
 */
#include "platform/Monitor.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace {

// The client context a thread left, kept behind the token handle.
class ClientContextToken : public zq::KernelObject {
public:
    explicit ClientContextToken(std::optional<std::u16string> user) : user(std::move(user)) {}
    std::optional<std::u16string> user;
};

} // namespace

HANDLE RevertToPrinterSelf()
{
    // The override must be captured before the next line clears it.
    auto token = std::make_shared<ClientContextToken>(zq::ThreadUserOverride());
    zq::SetThreadUser(std::nullopt);
    return zq::RegisterHandle(std::move(token));
}

BOOL ImpersonatePrinterClient(HANDLE token)
{
    auto context = zq::LookupHandleAs<ClientContextToken>(token);
    if (!context)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    zq::SetThreadUser(context->user);
    // The token is closed only on success, once its user is restored.
    CloseHandle(token);
    return TRUE;
}
