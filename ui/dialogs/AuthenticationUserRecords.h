// The per-user records of the authentication, stored from a dialog through
// the data manager that the dialog's package holds.
#pragma once

namespace UIProc {

class IUIDataManager;

// Nothing when the package's data manager is not a printer's.
void SaveUserAuthRecords(IUIDataManager* data, int kind);

} // namespace UIProc
