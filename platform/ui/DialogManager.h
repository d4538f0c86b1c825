// Internals shared by the dialog manager, property sheets and the test driver.
#pragma once

#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowSystem.h"

#include <optional>

namespace zq::ui::detail {

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, std::size_t size, HWND parent, DLGPROC proc,
                              LPARAM param);
// Runs the script of a modal dialog and the posted messages after it;
// answers the EndDialog result, or -1 when the dialog was not ended.
INT_PTR RunModal(HWND dialog, HWND parent, const zq::ui::DialogScript& script);
HFONT DialogFont(WindowData& dialog);
// The script for a modal dialog with this template id (or the next queued one).
zq::ui::DialogScript TakeModalScript(std::optional<WORD> templateId);
zq::ui::DialogScript TakePropertySheetScript();
void UpDownUserStep(HWND updown, int delta);
void DropWindowMessages(HWND hwnd);
bool ListViewUserClick(HWND listView, int index, bool doubleClick, bool rightButton);
void ListViewUserKey(HWND listView, WORD key);
std::optional<std::u16string> TooltipUserHover(HWND tooltip, HWND toolWindow, UINT_PTR id);

} // namespace zq::ui::detail
