/*
 * Reacts to a new job type by filling in a user name and, for type 3, by testing the password,
 * user name and job name held in the engine. OnSelChange notes the old type, lets CCombo commit
 * the new one and passes the old one on. It must be read before the commit, because a cancelled
 * dialog puts it back.
 */
#include "ui/pages/JobTypeCombo.h"

#include <array>

#include "platform/Identity.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/JobControlIds.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr DWORD kConfidentialJobType = 3;
constexpr DWORD kConfidentialDialog = 6260;
constexpr DWORD kJobNameFid = 445;
constexpr DWORD kPasswordFid = 446;
constexpr DWORD kStringChars = 260;

// An empty result can mean an empty value, a failed read or no engine; `read` tells the caller
// which, with a negative return counting as failure.
std::u16string StringValue(UICore::CUICore* engine, DWORD fid, bool* read = nullptr)
{
    std::array<WCHAR, kStringChars> buffer{};
    const bool ok = engine && engine->GetStringValue(fid, buffer.data(), kStringChars, nullptr, 0) >= 0;
    if (read)
        *read = ok;
    return ok ? std::u16string(buffer.data()) : std::u16string();
}

bool WriteUserName(UICore::CUICore* engine)
{
    std::u16string name;
    if (!engine || !WindowsUserName(name))
        return false;
    engine->SetStringValue(JobFid::UserName, name.c_str(), static_cast<DWORD>(name.size()), nullptr, 0);
    return true;
}

} // namespace

bool WindowsUserName(std::u16string& name)
{
    std::array<WCHAR, kUserNameChars> buffer{};
    // GetUserNameW takes the buffer size in characters, terminator included, and overwrites it
    // with the length. On failure `name` stays untouched.
    DWORD size = kUserNameChars;
    if (!GetUserNameW(buffer.data(), &size))
        return false;
    name = buffer.data();
    return true;
}

int CJobTypeCombo::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!GetUIProcManager() || !engine)
        return 0;
    const DWORD previous = ItemValue(data, GetFid());
    const DWORD chosen = GetElementID();
    // The name is filled in before the base class commits the choice, and an existing one is kept.
    if (chosen == 1 || chosen == 2) {
        bool read = false;
        if (StringValue(engine, JobFid::UserName, &read).empty() || !read)
            WriteUserName(engine);
    }
    const int result = CCombo::OnSelChange();
    if (chosen != kConfidentialJobType || result != 1)
        return result;
    return CheckConfidentialJob(result, previous);
}

int CJobTypeCombo::CheckConfidentialJob(int result, DWORD previous)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    const DWORD loginMode = ItemValue(data, JobFid::AuthenticationMode);
    if (!manager->IsPasswordLengthValid(StringValue(engine, kPasswordFid).c_str()))
        return OpenConfidentialDialog(result, previous);
    if (!manager->IsUserNameLengthValid(StringValue(engine, JobFid::UserName).c_str(), loginMode)) {
        // With option 0 the Windows user's name replaces one that does not fit, and the check
        // moves on to the job name. Another option, or an unreadable Windows name, opens the
        // dialog.
        if (ItemValue(data, JobFid::ConfidentialUserOption) != 0 || !WriteUserName(engine))
            return OpenConfidentialDialog(result, previous);
    }
    if (manager->IsJobNameLengthValid(StringValue(engine, kJobNameFid).c_str(), 0))
        return result;
    // A job name that does not fit matters only when the name option is 1; otherwise the choice
    // stands.
    return ItemValue(data, JobFid::ConfidentialNameOption) == 1 ? OpenConfidentialDialog(result, previous) : result;
}

int CJobTypeCombo::OpenConfidentialDialog(int result, DWORD previous)
{
    // Starting as cancelled means a dialog that never sets a result also takes the choice back:
    // going from type 1 to 3 then restores 1.
    int shown = kDialogCancelled;
    OpenDialog(&shown, GetPackage(), kConfidentialDialog);
    if (shown == kDialogCancelled) {
        SetQuietly(GetDataManager(), JobFid::ConfidentialJob, 0);
        SetQuietly(GetDataManager(), GetFid(), previous);
    }
    if (GetDialog())
        GetDialog()->RefreshControls(nullptr);
    return result;
}

} // namespace UIProc
