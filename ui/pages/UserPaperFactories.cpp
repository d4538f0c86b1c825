#include "ui/pages/UserPaperFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/DialogUserPaperSize.h"

namespace UIProc {
namespace {

constexpr DWORD kUserPaperSizeDialog = 292;

std::unique_ptr<CDialogCommon> MakeDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogUserPaperSize>(request.dialogId, request.package);
}

} // namespace

void RegisterUserPaperFactories(CFactoryRegistry& registry) { registry.AddDialog(kUserPaperSizeDialog, MakeDialog); }

} // namespace UIProc
