/*
 * Turns a message node of the style template into the title, text, style and flags needed to show
 * a message box. The node is found first, then its attributes and two condition lists are read,
 * the strings come from the UI resources, and the hide list is evaluated last. The return value
 * tells whether a description was built, while show tells whether the box should appear, so a
 * hidden message still returns 1 with a full description.
 */
#include "datamgr/MessageDescription.h"

#include "datamgr/MessageConditions.h"
#include "datamgr/MessageDataSource.h"
#include "platform/ui/WinUser.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

namespace DataMgr {
namespace {

constexpr DWORD kCustomDialogBit = 0x1;
constexpr DWORD kSecondFlagBit = 0x2;

struct StyleRow {
    LONG value;
    DWORD style;
};

constexpr StyleRow kButtonStyles[] = {{0, MB_OK}, {1, MB_OKCANCEL}, {5, MB_YESNO}};
// The ids are negative, so an attribute read as DWORD 0xFFFFFFFF has to be cast to LONG to match
// the row of -1.
constexpr StyleRow kIconStyles[] = {
    {-1, MB_ICONWARNING}, {-2, MB_ICONINFORMATION}, {-3, MB_ICONQUESTION}, {-4, MB_ICONERROR}};

template <std::size_t N>
DWORD StyleOf(const StyleRow (&rows)[N], LONG value)
{
    for (const StyleRow& row : rows) {
        if (row.value == value)
            return row.style;
    }
    // An unlisted value adds no style bits, which in a message box means a lone OK button or no
    // icon.
    return 0;
}

// The message node: by its case keys when given and found, else by its id
// unless a message reached that way is switched off.
UIRes::CUSTMessageInfo* FindMessage(UIRes::CUIStyleTemplateManager& templates, DWORD messageId,
                                    std::optional<DWORD> caseKey, std::optional<DWORD> subCaseKey)
{
    if (caseKey) {
        // A missing sub-case key is looked up as 0. A node found here is returned without the
        // switched-off check below.
        if (UIRes::CUSTMessageInfo* found = templates.FindMessageCaseInfo(messageId, *caseKey, subCaseKey.value_or(0)))
            return found;
    }
    UIRes::CUSTMessageInfo* message = templates.FindMessageInfo(messageId);
    DWORD flag = 0;
    if (message && message->GetAttribute(UIRes::USTAttr::Flag, &flag) && (flag & UIRes::kMessageOffByIdAlone))
        return nullptr;
    return message;
}

// A list of the message record, built on its first use.
const UIRes::USTConditionList& ListOf(UIRes::CUSTMessageInfo& message, UIRes::USTConditionList& list, SHORT kind)
{
    // Emptiness is the only mark of a list not yet built, so a node that has no such list is asked
    // again on each build. The reference returned is to the node's own list and is valid no longer
    // than that list.
    if (list.empty())
        message.GetConditionList(kind, &list);
    return list;
}

std::u16string Title(IMessageDataSource& dataManager, IUIResource& resources, LONG captionId, DWORD functionId,
                     DWORD eid)
{
    std::u16string title;
    if (captionId == kCaptionPrinterName) {
        const PRINTER_INFO_2W* info = dataManager.GetPrinterInfo2();
        // Without a printer name the title stays empty and the build goes on.
        if (info && info->pPrinterName)
            title = info->pPrinterName;
    } else if (captionId == kCaptionElementName) {
        resources.GetElementName(functionId, eid, title);
    } else {
        resources.LoadString(static_cast<UINT>(captionId), title);
    }
    return title;
}

} // namespace

int BuildAppendedFunctionText(IMessageDataSource* dataManager, const UIRes::USTConditionList& entries,
                              std::u16string* text)
{
    IUIResource* resources = dataManager ? dataManager->GetLightUIResource() : nullptr;
    UICore::CUICore* engine = dataManager ? dataManager->GetUICore() : nullptr;
    if (!resources || !engine || !text)
        return 0;
    // Lines are collected locally, so a name missing at a later entry leaves the caller's text
    // untouched instead of half filled.
    std::u16string lines;
    for (const UIRes::SUSTCondition& entry : entries) {
        // A function the model lacks is skipped and does not fail the whole text.
        if (engine->HasFunction(entry.fid) != 1)
            continue;
        std::u16string name;
        std::u16string value;
        // A caption or text id in the entry takes precedence over the function's or element's own
        // name.
        const bool named = entry.captionId != 0 ? resources->LoadString(entry.captionId, name)
                                                : resources->GetFunctionName(entry.fid, name);
        const bool valued = entry.textId != 0 ? resources->LoadString(entry.textId, value)
                                              : resources->GetElementName(entry.fid, entry.eid, value);
        if (!named || !valued)
            return 0;
        lines += u" " + name + u": " + value + u"\n";
    }
    // When every entry was skipped there is no break to drop; the text becomes empty and the
    // result is still 1.
    if (!lines.empty())
        lines.pop_back();
    *text = lines;
    return 1;
}

int BuildUSTMessageDescription(IMessageDataSource* dataManager, DWORD messageId, MessageDescription* description,
                               DWORD* show, DWORD titleFunctionId, DWORD titleEid, std::optional<DWORD> caseKey,
                               std::optional<DWORD> subCaseKey)
{
    if (!description || !show)
        return 0;
    *show = 1;
    *description = MessageDescription{};
    // Set ahead of the checks, so even a failed build names its message. Show is already 1 by
    // then, so it means nothing unless the return value is 1.
    description->messageId = messageId;
    if (!dataManager || !dataManager->GetPrinterInfo2())
        return 0;
    IUIResource* resources = dataManager->GetUIResource();
    UIRes::CUIStyleTemplateManager* templates = dataManager->GetStyleTemplateManager();
    if (!resources || !templates)
        return 0;
    UIRes::CUSTMessageInfo* message = FindMessage(*templates, messageId, caseKey, subCaseKey);
    if (!message)
        return 0;
    DWORD captionId = 0, textId = 0, buttonType = 0, flag = 0, iconId = 0;
    if (!message->GetAttribute(UIRes::USTAttr::CaptionId, &captionId) ||
        !message->GetAttribute(UIRes::USTAttr::TextId, &textId) ||
        !message->GetAttribute(UIRes::USTAttr::ButtonType, &buttonType))
        return 0;
    // These two are optional, unlike the three above, so their results are not checked.
    message->GetAttribute(UIRes::USTAttr::Flag, &flag);
    message->GetAttribute(UIRes::USTAttr::IconId, &iconId);
    const UIRes::USTConditionList& hide = ListOf(*message, message->HideList(), UIRes::USTKind::Hide);
    const UIRes::USTConditionList& append = ListOf(*message, message->AppendList(), UIRes::USTKind::AppendFunctionInfo);

    // The title stays empty here and ownerTitle tells the caller to supply it. The attribute
    // 0xFFFFFFFD becomes -3 through the cast.
    if (static_cast<LONG>(captionId) == kCaptionOwnerDialog)
        description->ownerTitle = 1;
    else
        description->title = Title(*dataManager, *resources, static_cast<LONG>(captionId), titleFunctionId, titleEid);
    resources->LoadString(textId, description->text);
    // When the lines cannot be built, the message keeps its plain text.
    std::u16string appended;
    if (!append.empty() && BuildAppendedFunctionText(dataManager, append, &appended))
        description->text += appended;

    description->custom = flag & kCustomDialogBit;
    description->secondFlag = (flag & kSecondFlagBit) ? 1 : 0;
    // A custom box gets the raw button and icon ids, a standard one the combined style: button
    // type 5 with icon -3 becomes MB_YESNO | MB_ICONQUESTION.
    if (description->custom) {
        description->buttonType = buttonType;
        description->iconId = iconId;
    } else {
        description->style = StyleOf(kButtonStyles, static_cast<LONG>(buttonType)) |
                             StyleOf(kIconStyles, static_cast<LONG>(iconId));
    }
    if (!hide.empty() && EvaluateMessageConditions(dataManager, hide))
        *show = 0;
    return 1;
}

} // namespace DataMgr
