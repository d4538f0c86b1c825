// Small services the password and authentication dialogs share: the Windows
// login name, reading and writing string functions with the messages a
// write raises, the logical printer's second flag word and the wiping of the
// dialogs' copies of passwords.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class CText;
class IUIDataManager;

namespace PasswordText {

// The longest text a box or the login name is read into, terminator included.
inline constexpr DWORD kTextChars = 260;

// Bits of the logical printer's second flag word.
namespace Item80 {
inline constexpr DWORD StoreJobUserRecord = 0x1;
inline constexpr DWORD NoRestrictedInput = 0x8000000;
inline constexpr DWORD EmptyPrintTimeName = 0x20000000;
} // namespace Item80

// The Windows login name; false when it cannot be read.
bool LoginName(std::u16string& name);
bool HasNonAscii(const std::u16string& text);
// The current value of an item, 0 without a data manager.
DWORD ItemValue(CComCtrl& control, DWORD id);
DWORD ItemValue(IUIDataManager* data, DWORD id);
// The function's string (at most kTextChars - 1 characters); empty when it
// cannot be read.
std::u16string FunctionString(IUIDataManager* data, DWORD functionId);
// Writes the text to the function and reports each message the engine
// raised; 1 when the engine took the text.
int WriteFunctionString(CComCtrl& control, DWORD functionId, const std::u16string& text);
// The logical printer's item 80; 0 without a logical printer.
DWORD LogPrinterItem80(IUIDataManager* data);
// Overwrites the text's characters before it is emptied.
void Wipe(std::u16string& text);
// Restricts the box to 0-9, A-Z and a-z.
void AllowAlphanumeric(CText& box);
// The control's window text (at most kTextChars - 1 characters).
std::u16string WindowText(CComCtrl& control);

} // namespace PasswordText
} // namespace UIProc
