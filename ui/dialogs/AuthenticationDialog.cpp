/*
 * Decides whether a job must ask for authentication at print time, and if so runs the dialog over
 * a data package made for this purpose. The package is kept by a holder, whose Ink and Page
 * variants differ just in the package class they create. Initialize has to succeed before
 * ImportSettings, which copies the job's authentication functions into the package's own engine.
 * The dialog then runs on that package, and its result decides whether the job goes on.
 */
#include "ui/dialogs/AuthenticationDialog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "datamgr/UserRecords.h"
#include "settings/UICore.h"
#include "ui/dialogs/AuthenticationSettingsDialog.h"
#include "ui/dialogs/CommExPasswordText.h"
#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/UIDataPackageInk.h"
#include "ui/productline/UIDataPackagePage.h"

namespace UIProc {

namespace {

using namespace AuthFunction;

// The package as a print-time caller opens it: may change settings, no
// property sheet behind it.
constexpr DWORD kMayChangeSettings = 1;
constexpr DWORD kCallerKind = 0;
// The name is handed to the engine as a field of this many characters.
constexpr std::size_t kDeclaredNameChars = 83;
constexpr int kDialogOK = 1;

// Success means exactly S_OK; after any other result the element must not be used.
bool CurrentElement(UICore::CUICore& engine, DWORD functionId, DWORD* eid)
{
    return engine.GetCurrentElementId(functionId, eid, 0) == S_OK;
}

} // namespace

CAuthenticationDialogCommon::CAuthenticationDialogCommon() = default;

// Defined here because the header merely declares the package class, and the owning pointer needs
// the complete type to delete it.
CAuthenticationDialogCommon::~CAuthenticationDialogCommon() = default;

int CAuthenticationDialogCommon::Keep(std::unique_ptr<CUIDataPackageCommon> package, HANDLE printer)
{
    // The old package goes first, so a failed attempt cannot leave the holder with the package of
    // an earlier printer.
    package_.reset();
    if (!printer || !package->Initialize(printer, nullptr, kMayChangeSettings, kCallerKind))
        return 0;
    package_ = std::move(package);
    return 1;
}

int CAuthenticationDialogInk::Initialize(HANDLE printer)
{
    return Keep(std::make_unique<CUIDataPackageInk>(), printer);
}

int CAuthenticationDialogPage::Initialize(HANDLE printer)
{
    return Keep(std::make_unique<CUIDataPackagePage>(), printer);
}

int CAuthenticationDialogCommon::ImportSettings(UICore::CUICore* source)
{
    IUIDataManager* data = package_ ? package_->GetDataManager() : nullptr;
    UICore::CUICore* own = data ? data->GetUICore() : nullptr;
    if (!source || !package_->GetUIProcManager() || !own)
        return 0;
    std::vector<DWORD> messages;
    DWORD enabled = 0;
    DWORD mode = 0;
    int imported = 0;
    // The two settings are copied as a pair or not at all, so the dialog never sees one of them
    // from the job beside its own value of the other.
    if (CurrentElement(*source, Enabled, &enabled) && CurrentElement(*source, Mode, &mode)) {
        data->SetItemValue(Enabled, enabled, 0, &messages, 0, 0, 0);
        data->SetItemValue(Mode, mode, 0, &messages, 0, 0, 0);
        imported = 1;
    }
    DWORD typed = 0;
    // Without this function there is no name to copy, and the result depends on the pair above: 1
    // when it was copied, else 0.
    if (!CurrentElement(*source, NameTyped, &typed))
        return imported;
    data->SetItemValue(NameTyped, typed, 0, &messages, 0, 0, 0);
    std::array<WCHAR, kDeclaredNameChars> name{};
    // When the product line has this flag, the name stays all zeros and the dialog starts without
    // the job's name.
    if (!(PasswordText::LogPrinterItem80(data) & PasswordText::Item80::EmptyPrintTimeName)) {
        WCHAR buffer[PasswordText::kTextChars] = {};
        source->GetStringValue(UserName, buffer, PasswordText::kTextChars, nullptr, 0);
        // At most 82 characters are taken, which leaves the last of the 83 as the terminator.
        const std::size_t length = std::min(std::char_traits<char16_t>::length(buffer), kDeclaredNameChars - 1);
        std::copy_n(buffer, length, name.data());
    }
    // The length given is the whole field, not the length of the text; the zeroed array fills the
    // rest.
    own->SetStringValue(UserName, name.data(), static_cast<DWORD>(kDeclaredNameChars), &messages, 0);
    return 1;
}

// When the arranger counts, a value of 1 suppresses the dialog and 0 does not. When it does not
// count, its value is not read.
bool NeedsPrintTimeAuthentication(UICore::CUICore& engine, bool jobArrangerCounts)
{
    DWORD arranger = 0;
    if (!DataMgr::AsksForJobUserAtPrintTime(engine))
        return false;
    // A job arranger that cannot be read counts as off.
    return !jobArrangerCounts || !CurrentElement(engine, JobArranger, &arranger) || arranger != 1;
}

bool RunPrintTimeAuthentication(HANDLE printer, UICore::CUICore& engine, AuthenticationHolder holder,
                                bool jobArrangerCounts)
{
    if (!NeedsPrintTimeAuthentication(engine, jobArrangerCounts))
        return true;
    // The dialog's classes, also for a caller that loaded the module without
    // its entry routine.
    InstallFeatureDialogFactories();
    std::unique_ptr<CAuthenticationDialogCommon> dialog;
    if (holder == AuthenticationHolder::Page)
        dialog = std::make_unique<CAuthenticationDialogPage>();
    else
        dialog = std::make_unique<CAuthenticationDialogInk>();
    // The order matters: the import writes into the package that Initialize has just made.
    if (!dialog->Initialize(printer) || !dialog->ImportSettings(&engine))
        return false;
    CUIDataPackageCommon* package = dialog->GetPackage();
    CUIProcManagerCommon* manager = package ? package->GetUIProcManager() : nullptr;
    // The holder is a local of this function, so the package outlives the dialog run and is
    // released after it.
    return manager && manager->RunDialog(nullptr, package, kAuthenticationPrintDialog) == kDialogOK;
}

} // namespace UIProc
