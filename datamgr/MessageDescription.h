// A message box of the driver as the UI style template describes it: caption
// and text from the UI resources, buttons and icon, the custom-dialog
// switches, the current values of the settings it lists, and whether its Hide
// list keeps it from being shown.
#pragma once

#include <optional>
#include <string>

#include "platform/WinTypes.h"
#include "uires/USTCondition.h"

namespace DataMgr {

class IMessageDataSource;

struct MessageDescription {
    std::u16string title;
    std::u16string text;
    DWORD custom = 0;     // bit 0 of the node's flag: the custom message dialog
    DWORD style = 0;      // message-box style of a standard box
    DWORD buttonType = 0; // kept for a custom box only
    DWORD iconId = 0;     // kept for a custom box only
    DWORD secondFlag = 0; // bit 1 of the node's flag
    DWORD messageId = 0;
    DWORD ownerTitle = 0; // the caption is the title of the dialog the message is shown over
};

// Caption ids with a meaning of their own.
inline constexpr LONG kCaptionPrinterName = -1;
inline constexpr LONG kCaptionElementName = -2;
// The message is titled as the dialog the user is in, whichever of the
// dialogs that raise it that is.
inline constexpr LONG kCaptionOwnerDialog = -3;

// 1 when a description was built: the message exists (found by its case keys
// when given, else by its id, unless switched off for that), and has its
// caption, text and button type. show is 0 when its Hide list holds.
int BuildUSTMessageDescription(IMessageDataSource* dataManager, DWORD messageId, MessageDescription* description,
                               DWORD* show, DWORD titleFunctionId, DWORD titleEid,
                               std::optional<DWORD> caseKey = std::nullopt,
                               std::optional<DWORD> subCaseKey = std::nullopt);

// " name: value" lines of the AppendFunctionInfo entries whose function the
// engine has, without the last line break. 0 when a name cannot be had.
int BuildAppendedFunctionText(IMessageDataSource* dataManager, const UIRes::USTConditionList& entries,
                              std::u16string* text);

} // namespace DataMgr
