/*
 * Runs a modal dialog that reads a port's server URL, domain and device address, lets the user
 * edit them and stores them, all through one Xcv handle. RunConfigDialog keeps the handle in a
 * context on its stack, and WM_INITDIALOG puts the context's address in the window before the
 * first query. Initialisation fills the controls from the Get queries; OK reads them back, checks
 * them and sends one ConfigCommandOK block. The dialog result and the thread's last error together
 * carry the outcome, so the last error must be clear when success is reported.
 */
#include "portui/ConfigDialog.h"

#include "formats/ConfigCommandData.h"
#include "formats/PortAddress.h"
#include "formats/PortFieldRules.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "portui/PortUiModule.h"
#include "portui/PortUiStrings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zq::portui {
namespace {

// Makes a buffer of 522 bytes, just above the 520 that the monitor demands for a value query.
constexpr DWORD kXcvTextUnits = 261;
constexpr int kMaxLimitedString = 259;
// With a terminator this fills the 260-unit fields of the configuration block.
constexpr int kMaxReadUnits = 259;
constexpr int kMaxAddressUnits = 15;
constexpr int kDomainBoxLimit = 260;
constexpr int kUserNameUnits = 260;
constexpr int kSchemeHttps = 1;

// Longer text is cut to maxUnits; an empty or missing control gives an empty string.
std::u16string ItemText(HWND dialog, int id, int maxUnits)
{
    std::vector<WCHAR> buffer(static_cast<std::size_t>(maxUnits) + 1, 0);
    UINT n = GetDlgItemTextW(dialog, id, buffer.data(), maxUnits + 1);
    return std::u16string(buffer.data(), n);
}

// Reads the control's own style bit, so WS_VISIBLE is reported even while the dialog itself is not
// on screen. A missing control counts as not having the style.
bool HasStyle(HWND dialog, int id, DWORD style)
{
    HWND item = GetDlgItem(dialog, id);
    return item && (static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)) & style) != 0;
}

void EnableItem(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }
void ShowItem(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

// A value query of the port: the text, or nothing after an error box.
std::optional<std::u16string> XcvQueryString(HWND dialog, HANDLE xcv, const char16_t* command)
{
    // The monitor refuses a null input pointer, so a dummy is passed with a size of 0.
    DWORD input = 0;
    std::vector<WCHAR> output(kXcvTextUnits, 0);
    DWORD needed = 0;
    DWORD status = 0;
    BOOL ok = XcvDataW(xcv, command, reinterpret_cast<PBYTE>(&input), 0, reinterpret_cast<PBYTE>(output.data()),
                       kXcvTextUnits * sizeof(WCHAR), &needed, &status);
    if (!ok || status != ERROR_SUCCESS) {
        // A call that failed outright reports through the last error, not the status.
        ShowSystemMessage(dialog, ok ? status : GetLastError());
        return std::nullopt;
    }
    // Forces a terminator, so that building the string cannot run past the buffer.
    output.back() = 0;
    return std::u16string(output.data());
}

// Carries the one label that is not fixed: ShowLoginUser picks it by the kind of user it shows.
struct DialogTexts {
    UINT userLabel;
};

bool SetConfigDialogTexts(HWND dialog, const DialogTexts& texts)
{
    struct Row {
        int control; // 0: the dialog's caption
        UINT string;
        bool colon;
    };
    const Row rows[] = {
        {0, kStrDialogCaption, false},          {kIdUseDomain, kStrSpecifyDomain, false},
        {kIdDomainLabel, kStrDomain, false},    {kIdOk, kStrOk, false},
        {kIdCancel, kStrCancel, false},         {kIdUrlLabel, kStrServerUrl, true},
        {kIdAddressLabel, kStrIpAddress, true}, {kIdUserLabel, texts.userLabel, false},
    };
    // All strings are loaded before a control is changed, so a missing one leaves the dialog's
    // texts untouched. The row pointers stay valid because rows lives until the function returns.
    std::vector<std::pair<const Row*, std::u16string>> loaded;
    for (const Row& row : rows) {
        std::optional<std::u16string> text = LoadModuleString(row.string, kMaxLimitedString);
        if (!text) {
            ShowSystemMessage(dialog, ERROR_INVALID_DATA);
            return false;
        }
        // ComposeServerUrl uses the same kStrServerUrl text in a message without a colon, so the
        // colon is added here.
        loaded.emplace_back(&row, row.colon ? *text + u":" : *text);
    }
    for (const auto& [row, text] : loaded) {
        if (row->control == 0)
            SetWindowTextW(dialog, text.c_str());
        else
            SetDlgItemTextW(dialog, row->control, text.c_str());
    }
    for (const char16_t* scheme : {u"http://", u"https://"})
        SendDlgItemMessageW(dialog, kIdScheme, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scheme));
    return true;
}

bool LoadServerUrl(HWND dialog, HANDLE xcv)
{
    std::optional<std::u16string> allowChange = XcvQueryString(dialog, xcv, u"GetAllowChangeURL");
    if (!allowChange)
        return false;
    std::optional<std::u16string> url = XcvQueryString(dialog, xcv, u"GetServerURL");
    if (!url)
        return false;
    std::optional<ServerUrlParts> parts = SplitServerUrl(*url);
    if (!parts)
        return false;
    SendDlgItemMessageW(dialog, kIdScheme, CB_SETCURSEL, parts->scheme == u"https://" ? kSchemeHttps : 0, 0);
    SetDlgItemTextW(dialog, kIdHost, parts->host.c_str());
    // Any value but exactly "1", an empty one included, locks the URL. Read-only and disabled
    // controls can still be read, so OK sends a locked URL back unchanged.
    bool editable = *allowChange == u"1";
    SendDlgItemMessageW(dialog, kIdHost, EM_SETREADONLY, editable ? FALSE : TRUE, 0);
    EnableItem(dialog, kIdScheme, editable);
    return true;
}

// The login user shown for information: "prompt at each job", the port's
// login id, or the Windows user running the dialog.
std::optional<UINT> ShowLoginUser(HWND dialog, HANDLE xcv)
{
    std::optional<std::u16string> mode = XcvQueryString(dialog, xcv, u"GetLoginMode");
    if (!mode)
        return std::nullopt;
    // This mode takes precedence over a stored login id, which is then not even queried.
    if (*mode == u"1") {
        std::optional<std::u16string> prompt = LoadModuleString(kStrPromptUser, kMaxLimitedString);
        if (!prompt)
            return std::nullopt;
        SetDlgItemTextW(dialog, kIdLoginUser, prompt->c_str());
        return kStrUserId;
    }
    std::optional<std::u16string> user = XcvQueryString(dialog, xcv, u"GetUserID");
    if (!user)
        return std::nullopt;
    if (!user->empty()) {
        SetDlgItemTextW(dialog, kIdLoginUser, user->c_str());
        return kStrUserId;
    }
    std::vector<WCHAR> name(kUserNameUnits + 1, 0);
    DWORD size = kUserNameUnits;
    if (GetUserNameW(name.data(), &size))
        SetDlgItemTextW(dialog, kIdLoginUser, name.data());
    // A different label marks the name as the Windows logon name. It is returned even if the name
    // could not be read, and the field then stays as it was.
    return kStrUserIdLogonName;
}

BOOL InitConfigDialog(HWND dialog, LPARAM context)
{
    // Stored first because OnConfigOK has no other way to reach the Xcv handle.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, context);
    SetForegroundWindow(dialog);
    SendDlgItemMessageW(dialog, kIdDomain, EM_LIMITTEXT, kDomainBoxLimit, 0);
    auto* ctx = reinterpret_cast<ConfigDialogContext*>(context);
    HANDLE xcv = ctx ? ctx->xcv : nullptr;

    // The order matters: ShowLoginUser chooses a label that SetConfigDialogTexts needs, and that
    // call fills the scheme box from which LoadServerUrl selects.
    std::optional<UINT> userLabel = ShowLoginUser(dialog, xcv);
    if (!userLabel || !SetConfigDialogTexts(dialog, DialogTexts{*userLabel}))
        return FALSE;
    if (!LoadServerUrl(dialog, xcv))
        return FALSE;

    std::optional<std::u16string> domain = XcvQueryString(dialog, xcv, u"GetDomainName");
    if (!domain)
        return FALSE;
    if (!domain->empty()) {
        CheckDlgButton(dialog, kIdUseDomain, BST_CHECKED);
        SetDlgItemTextW(dialog, kIdDomain, domain->c_str());
    } else {
        EnableItem(dialog, kIdDomainLabel, false);
        EnableItem(dialog, kIdDomain, false);
    }

    std::optional<std::u16string> address = XcvQueryString(dialog, xcv, u"GetDeviceAddress");
    if (!address)
        return FALSE;
    // The address controls appear only for a port that has an address, and their visibility later
    // tells OnConfigOK whether to read one.
    bool hasAddress = !address->empty();
    if (hasAddress) {
        SetDlgItemTextW(dialog, kIdAddress, address->c_str());
        SendDlgItemMessageW(dialog, kIdAddress, EM_LIMITTEXT, kMaxAddressUnits, 0);
    }
    ShowItem(dialog, kIdAddressLabel, hasAddress);
    ShowItem(dialog, kIdAddress, hasAddress);
    return TRUE;
}

// Only the enabled state changes. Text typed before the box is unticked stays there, but
// OnConfigOK ignores it.
void UpdateDomainControls(HWND dialog)
{
    bool ticked = IsDlgButtonChecked(dialog, kIdUseDomain) == BST_CHECKED;
    EnableItem(dialog, kIdDomainLabel, ticked);
    EnableItem(dialog, kIdDomain, ticked);
}

std::u16string ComposeServerUrl(HWND dialog)
{
    std::u16string scheme = ItemText(dialog, kIdScheme, kMaxReadUnits);
    std::u16string host = ItemText(dialog, kIdHost, kMaxReadUnits);
    // A scheme box left without a choice cannot make a URL either, nor can a
    // host whose port number is out of range.
    if (scheme.empty() || !IsValidHost(host) ||
        !zq::portaddress::ServerUrlProblem(scheme + host + kFixedServerPath).empty()) {
        std::optional<std::u16string> field = LoadModuleString(kStrServerUrl, kMaxLimitedString);
        ShowResourceMessage(dialog, MB_ICONWARNING, kStrDialogCaption, kStrEnterUrl, field.value_or(u""));
        return {};
    }
    return scheme + host + kFixedServerPath;
}

// Copies at most units - 1 characters and writes no terminator, so the field must be zeroed
// beforehand and units must be at least 1.
void CopyField(WCHAR* field, std::size_t units, const std::u16string& text)
{
    std::size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.data(), n, field);
}

BOOL OnConfigOK(HWND dialog)
{
    auto* ctx = reinterpret_cast<ConfigDialogContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (!ctx) {
        ShowSystemMessage(dialog, ERROR_INVALID_DATA);
        return FALSE;
    }
    std::u16string url = ComposeServerUrl(dialog);
    if (url.empty())
        return FALSE;
    // Stays empty when the box is unticked, which the monitor stores as kNoDomain.
    std::u16string domain;
    if (IsDlgButtonChecked(dialog, kIdUseDomain) == BST_CHECKED) {
        domain = ItemText(dialog, kIdDomain, kMaxReadUnits);
        if (!zq::portaddress::DomainProblem(domain).empty()) {
            ShowResourceMessage(dialog, MB_ICONWARNING, kStrDialogCaption, kStrInvalidDomain);
            return FALSE;
        }
    }
    std::u16string address;
    // A hidden address field leaves the address empty, and the monitor then keeps its stored
    // value.
    if (HasStyle(dialog, kIdAddress, WS_VISIBLE)) {
        address = ItemText(dialog, kIdAddress, kMaxAddressUnits);
        if (!IsValidIpv4Address(address)) {
            ShowResourceMessage(dialog, MB_ICONWARNING, kStrDialogCaption, kStrInvalidAddress);
            return FALSE;
        }
    }
    _SConfigCommandData data;
    // The zeros supply the terminators that CopyField leaves out and that the monitor requires in
    // each field.
    std::memset(&data, 0, sizeof(data));
    CopyField(data.serverUrl, std::size(data.serverUrl), url);
    CopyField(data.domain, std::size(data.domain), domain);
    CopyField(data.deviceAddress, std::size(data.deviceAddress), address);
    DWORD output = 0;
    DWORD needed = 0;
    DWORD status = 0;
    BOOL ok = XcvDataW(ctx->xcv, u"ConfigCommandOK", reinterpret_cast<PBYTE>(&data), sizeof(data),
                       reinterpret_cast<PBYTE>(&output), 0, &needed, &status);
    // The dialog stays open after a failure, so the entries are kept for another try.
    if (!ok || status != ERROR_SUCCESS) {
        ShowSystemMessage(dialog, ok ? status : GetLastError());
        return FALSE;
    }
    // The caller reads a result of 0 as success only with a clear last error.
    SetLastError(ERROR_SUCCESS);
    EndDialog(dialog, 0);
    return TRUE;
}

} // namespace

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return InitConfigDialog(dialog, lParam);
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    // This nonzero result reaches RunConfigDialog, which turns it into the last error.
    case kIdCancel: EndDialog(dialog, ERROR_CANCELLED); return TRUE;
    // The result is not needed: on success OnConfigOK has already ended the dialog, and otherwise
    // the dialog stays open.
    case kIdOk: OnConfigOK(dialog); return TRUE;
    case kIdUseDomain: UpdateDomainControls(dialog); return TRUE;
    default: return FALSE;
    }
}

BOOL RunConfigDialog(HWND parent, HANDLE xcv)
{
    // May live on the stack because the modal call returns only after the dialog has closed.
    ConfigDialogContext context{xcv};
    SetLastError(ERROR_SUCCESS);
    INT_PTR result = DialogBoxParamW(ModuleHandle(), MAKEINTRESOURCEW(kConfigDialogId), parent, ConfigDialogProc,
                                     reinterpret_cast<LPARAM>(&context));
    // DialogBoxParamW also returns 0 for an invalid parent window. The last error, cleared before
    // the call and again on OK, tells the two apart.
    if (result == 0)
        return GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;
    // The dialog could not be created; the last error is left as DialogBoxParamW set it.
    if (result == -1)
        return FALSE;
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
}

} // namespace zq::portui
