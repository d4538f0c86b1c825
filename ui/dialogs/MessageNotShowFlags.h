// The user's "do not show this message again" choices: one REG_DWORD per
// message id (named by the id in decimal) under HKEY_CURRENT_USER,
// "SOFTWARE\ORVIX\PRINTER\" followed by the printer's driver name; 1 keeps
// the message from being shown, any other value or none shows it.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class IUIDataManager;

// The per-user key of the driver; empty without a driver name or when the
// name does not fit the key's 260 characters.
std::u16string MessageNotShowKey(const std::u16string& driverName);
// The driver name of the data manager's printer; empty when it has none.
std::u16string PrinterDriverName(IUIDataManager* dataManager);

// 0 when the value of the message id is 1; 1 otherwise, also when the key
// or the value cannot be read.
int IsMessageShown(const std::u16string& driverName, DWORD messageId);
// Creates the key when missing and writes the value; false when it cannot.
bool WriteMessageNotShowFlag(const std::u16string& driverName, DWORD messageId, DWORD value);
// The message ids whose value is 1, in ascending order.
std::vector<DWORD> SuppressedMessageIds(const std::u16string& driverName);

// Deletes the value of every message of the printer's style template, so
// that each shows again; values named by other ids stay. 1 when done, 0
// without a data manager or style template.
int ClearAllMessageNotShowFlags(IUIDataManager* dataManager);

} // namespace UIProc
