// The port configuration dialog: reads a port's values through the Xcv
// queries of the port monitor and sends them back with ConfigCommandOK.
#pragma once

#include "platform/ui/WinUser.h"

namespace zq::portui {

// What the dialog works on; kept in the dialog's GWLP_USERDATA.
struct ConfigDialogContext {
    HANDLE xcv = nullptr;
};

// Shows the dialog modally; TRUE when the values were stored, otherwise
// FALSE with the reason in the thread's last error (ERROR_CANCELLED for Cancel).
BOOL RunConfigDialog(HWND parent, HANDLE xcv);

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zq::portui
