/*
 * Takes the user name and password from the dialog's two boxes and writes them under the current
 * user's registry key for the printer driver. OnClick reads both through BoxText, hands them to
 * StoreValues and lets the base button finish only when that succeeded. The password passes
 * through Protect on its way to the registry, and OnClick wipes its plain copy before going on.
 */
#include "ui/dialogs/RestrictFunctionDlg.h"

#include <string.h>

#include <cstring>

#include <vector>

#include "platform/DataProtection.h"
#include "services/ZQRegCtrl.h"
#include "ui/dialogs/CommExPasswordText.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

namespace {

constexpr char16_t kDriverKeyPrefix[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr char16_t kFailureCaption[] = u"Restricted Functions";
constexpr char16_t kFailureText[] =
    u"The user name and password could not be kept for this printer driver: its settings key or the printer's "
    u"information is not available. Nothing was changed.";

// The password in the user's protected form: UTF-16 with its terminator.
bool Protect(const std::u16string& password, std::vector<BYTE>& blob)
{
    // One extra character holds the terminator: a password of 23 characters takes 24 * 2 = 48
    // bytes.
    std::vector<BYTE> clear((password.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(clear.data(), password.c_str(), clear.size());
    DATA_BLOB in{static_cast<DWORD>(clear.size()), clear.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // Wiped before the result is looked at, so the failure path leaves no plain copy in this
    // buffer either.
    explicit_bzero(clear.data(), clear.size());
    if (!ok)
        return false;
    // The call allocates the output itself; blob takes a copy and LocalFree releases the original.
    blob.assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return true;
}

} // namespace

CRestrictFunctionDlgString::CRestrictFunctionDlgString(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                       CUIDataPackageCommon* package, bool password)
    : CText(dialog, node, package), password_(password)
{
}

int CRestrictFunctionDlgString::OnInit()
{
    if (password_) {
        // Every printable character but ':' and ';'.
        SetRangeMode(RangeMode::Allowed);
        AddAllowedCharRange(u' ', u'9');
        AddAllowedCharRange(u'<', u'~');
    } else {
        PasswordText::AllowAlphanumeric(*this);
    }
    return CText::OnInit();
}

template <typename Box>
std::u16string CRestrictFunctionDlgOKButton::BoxText(std::size_t mostChars)
{
    for (const auto& [type, control] : GetDialog()->Controls()) {
        if (auto* box = dynamic_cast<Box*>(control.get())) {
            std::u16string text = PasswordText::WindowText(*box);
            // resize alone would leave the cut characters in the string's memory, so they are
            // zeroed first: 30 typed for a limit of 23 means 7 characters, 14 bytes.
            if (text.size() > mostChars) {
                explicit_bzero(text.data() + mostChars, (text.size() - mostChars) * sizeof(char16_t));
                text.resize(mostChars);
            }
            return text;
        }
    }
    return {};
}

bool CRestrictFunctionDlgOKButton::StoreValues(const std::u16string& user, const std::u16string& password)
{
    IUIDataManager* data = GetDataManager();
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    if (!info || !info->pDriverName)
        return false;
    const std::u16string keyPath = std::u16string(kDriverKeyPrefix) + info->pDriverName;
    CZQRegCtrl key;
    DWORD disposition = 0;
    std::vector<BYTE> blob;
    // Both steps come before the first write, so a key that cannot be opened or a password that
    // cannot be protected leaves the stored values as they were.
    if (!key.Create(HKEY_CURRENT_USER, keyPath.c_str(), &disposition) || !Protect(password, blob))
        return false;
    return key.SetBinary(kRestrictedPasswordValue, blob.data(), static_cast<DWORD>(blob.size())) &&
           key.SetString(kRestrictedUserValue, user.c_str(), static_cast<DWORD>((user.size() + 1) * sizeof(char16_t)));
}

int CRestrictFunctionDlgOKButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog || !GetDataManager() || !GetUIProcManager())
        return 0;
    std::u16string password = BoxText<CRestrictFunctionDlgPassWord>(kRestrictedPasswordChars);
    const std::u16string user = BoxText<CRestrictFunctionDlgUserName>(kRestrictedUserChars);
    const bool stored = StoreValues(user, password);
    // Wiped on both outcomes, and before the message box, which waits for the user.
    PasswordText::Wipe(password);
    if (!stored) {
        // Ending with OK would tell the user the values were kept.
        MessageBoxW(dialog->GetHwnd(), kFailureText, kFailureCaption, MB_OK | MB_ICONERROR);
        return 1;
    }
    return COKButton::OnClick();
}

} // namespace UIProc
