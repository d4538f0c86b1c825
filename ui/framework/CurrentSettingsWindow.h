// The current-settings window as the property-sheet pages see it: whether it
// opens shown with the first page, its shown flag and the page windows of
// its sheet. The current-settings dialog of the setting pages implements it;
// a plain dialog in its place is created and destroyed with the pages and
// nothing more.
#pragma once

#include "platform/WinTypes.h"

namespace UIProc {

class ICurrentSettingsWindow {
public:
    virtual ~ICurrentSettingsWindow() = default;
    virtual int IsShownAtFirst() = 0;
    virtual void SetShown(DWORD shown) = 0;
    virtual void AddPageWindow(HWND page) = 0;
};

} // namespace UIProc
