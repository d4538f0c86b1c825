#include "ui/framework/FactoryRegistry.h"

namespace UIProc {

const SControlRow* CFactoryRegistry::FindControl(DWORD type) const
{
    const auto found = controls_.find(type);
    return found == controls_.end() ? nullptr : &found->second;
}

DialogMaker CFactoryRegistry::FindDialog(DWORD type) const
{
    const auto found = dialogs_.find(type);
    return found == dialogs_.end() ? nullptr : found->second;
}

// The generic controls, the setting pages, the feature dialogs and the
// product lines add their rows here as they are built; until then every
// control comes from a sub-manager and every dialog is a plain one.
void RegisterFrameworkFactories(CFactoryRegistry&) {}

} // namespace UIProc
