/*
 * Backs the shared password dialog sequence with a UI data package bound to one printer.
 * Initialize must succeed first: it makes the package through which the dialog, the switch and the
 * settings engine are reached, and without it the hooks answer null, false or 0, or do nothing.
 * Texts cross between the record's ANSI bytes and the engine's wide strings in stack buffers that
 * are wiped on every way out.
 */
#include "api/uiexp/PasswordDialogPage.h"

#include <algorithm>
#include <array>

#include "api/uiexp/PasswordDialogWipe.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PasswordDialogModes.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIExpFunc {

namespace {

// The package as an outside caller's dialog opens it: may change settings,
// document-sheet caller kind.
constexpr DWORD kMayChangeSettings = 1;
constexpr DWORD kCallerKind = UIProc::CallerKind::DocumentSheets;
constexpr DWORD kSwitchOn = 1;
// The longest text an item takes or gives, in characters.
constexpr std::size_t kItemTextChars = 260;

// The dialog the UI manager made, run without a parent window.
class CPackageDialog : public IPasswordDialog {
public:
    // DoModal calls through dialog_ unchecked, so the dialog must not be null; CreateDialog
    // returns early in that case.
    explicit CPackageDialog(std::unique_ptr<UIProc::CDialogCommon> dialog) : dialog_(std::move(dialog)) {}

    // A plain dialog has no modes to set; only the password dialog class has.
    void SetModeFlags(int first, int second) override
    {
        if (auto* modes = dynamic_cast<UIProc::IPasswordDialogModes*>(dialog_.get()))
            modes->SetModeFlags(first, second);
    }
    INT_PTR DoModal() override { return dialog_->DoModal(nullptr); }

private:
    std::unique_ptr<UIProc::CDialogCommon> dialog_;
};

} // namespace

CPasswordDialogPage::CPasswordDialogPage() = default;

CPasswordDialogPage::~CPasswordDialogPage() = default;

int CPasswordDialogPage::Initialize(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    // The page line's own package class comes with the page-line UI; until
    // then the run-time package serves, fixed to the page line.
    auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
    if (package->InitializeForLine(DataMgr::kProductLinePage, printer, kMayChangeSettings, kCallerKind) == 0)
        return 0;
    // The package is kept only once it is bound; a failed bind destroys the local one and leaves
    // the items and the ready flag alone.
    package_ = std::move(package);
    SetItems(kPageItems);
    SetReady(true);
    return 1;
}

UICore::CUICore* CPasswordDialogPage::Engine() const
{
    UIProc::IUIDataManager* data = package_ ? package_->GetDataManager() : nullptr;
    return data ? data->GetUICore() : nullptr;
}

bool CPasswordDialogPage::HasSettings()
{
    return package_ && package_->GetDataManager() && package_->GetUIProcManager() && Engine();
}

std::unique_ptr<IPasswordDialog> CPasswordDialogPage::CreateDialog(LONG dialogId)
{
    UIProc::CUIProcManagerCommon* manager = package_ ? package_->GetUIProcManager() : nullptr;
    if (!manager)
        return nullptr;
    std::unique_ptr<UIProc::CDialogCommon> dialog = manager->CreateDialog(static_cast<DWORD>(dialogId), package_.get(),
                                                                          nullptr, nullptr);
    if (!dialog)
        return nullptr;
    return std::make_unique<CPackageDialog>(std::move(dialog));
}

void CPasswordDialogPage::SwitchOn(DWORD switchItem)
{
    UIProc::CUIProcManagerCommon* manager = package_ ? package_->GetUIProcManager() : nullptr;
    UIProc::IUIDataManager* data = manager ? manager->GetDataManager() : nullptr;
    if (data)
        data->SetItemValue(switchItem, kSwitchOn, 0, nullptr, 0, 0, 0);
}

int CPasswordDialogPage::SetItemFromAnsi(DWORD item, const char* field, std::size_t size)
{
    UICore::CUICore* engine = Engine();
    if (field == nullptr || engine == nullptr)
        return 0;
    std::array<char, kItemTextChars + 1> ansi{};
    std::array<WCHAR, kItemTextChars + 1> wide{};
    // Declared after the buffers, so destruction in reverse order wipes them while they still
    // exist.
    const CSecretWipe wipeAnsi(ansi.data(), sizeof(ansi));
    const CSecretWipe wipeWide(wide.data(), sizeof(wide));
    // The scan stops at the field's size, so a field filled to its last byte needs no terminator;
    // longer text is cut to 260 bytes.
    const std::size_t length = strnlen(field, std::min(size, kItemTextChars));
    std::copy_n(field, length, ansi.data());
    // The length leaves out the terminator, so none is converted; the one after the text comes
    // from wide being zeroed with one spare element. An empty text gives 0 and is refused.
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(length), wide.data(),
                                          static_cast<int>(kItemTextChars));
    if (chars <= 0)
        return 0;
    UICore::MessageList messages;
    // The count includes the terminator: three characters are handed over as 4.
    return engine->SetStringValue(item, wide.data(), static_cast<DWORD>(chars + 1), &messages, 0) == S_OK ? 1 : 0;
}

int CPasswordDialogPage::GetItemAsAnsi(DWORD item, char* field, std::size_t size)
{
    UICore::CUICore* engine = Engine();
    if (field == nullptr || size == 0 || engine == nullptr)
        return 0;
    std::array<WCHAR, kItemTextChars + 1> wide{};
    // Room for two bytes per character, as double-byte code pages need, plus the terminator: 2 *
    // 260 + 1 = 521.
    std::array<char, 2 * kItemTextChars + 1> ansi{};
    const CSecretWipe wipeWide(wide.data(), sizeof(wide));
    const CSecretWipe wipeAnsi(ansi.data(), sizeof(ansi));
    if (engine->GetStringValue(item, wide.data(), static_cast<DWORD>(kItemTextChars), nullptr, 0) != S_OK ||
        wide[0] == 0)
        return 0;
    // Cleared only after the item has given a text, so an empty or unreadable item keeps the
    // caller's bytes.
    WipeSecret(field, size);
    // The converted text with its terminator.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), static_cast<int>(ansi.size()),
                                          nullptr, nullptr);
    // The count includes the terminator: for the 16-byte user name, 15 single-byte characters give
    // 16 and fit, while 16 give 17 and are refused whole, with the field left zeroed.
    if (bytes <= 0 || static_cast<std::size_t>(bytes) > size)
        return 0;
    std::copy_n(ansi.data(), bytes, field);
    return 1;
}

std::unique_ptr<CPasswordDialogCommon> CreatePasswordDialogPage() { return std::make_unique<CPasswordDialogPage>(); }

} // namespace UIExpFunc
