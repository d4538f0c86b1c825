/*
 * Answers 0 to any message, whatever its parameters.
 */
#include "ui/framework/WndBaseCommon.h"

namespace UIProc {

LRESULT CWndBaseCommon::DefaultMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

} // namespace UIProc
