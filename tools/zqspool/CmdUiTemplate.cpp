// ui-template: what the printer's UI style template holds, as the driver's
// UI reads it: the pages of both property sheets and the dialogs with their
// ids, function, type and dialog template, whether their Hide conditions
// hold against the printer's current settings, and with --messages the
// messages with their cases (the ids `zqspool dialog` takes). It changes no
// setting; like the driver's own UI it refreshes the template's compiled image.
// The printer is opened through the data manager of its UI data package, as
// the driver's UI opens it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/MessageConditions.h"
#include "datamgr/MessageDataSource.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/PrinterUI.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIStyleTemplateManager.h"

namespace {

using namespace zq::spool;
using UIRes::CUSTInfoBase;
namespace USTAttr = UIRes::USTAttr;

// Used both as the prefix of error messages and as the name under which CommandUsage looks up the
// usage, so it must match the name registered below.
constexpr const char* kUiTemplateWhat = "ui-template";

// An integer attribute as the template writes it (ids such as -1 signed),
// "-" when absent.
std::string AttributeText(const CUSTInfoBase& record, SHORT id)
{
    DWORD value = 0;
    // The stored value is unsigned: 0xFFFFFFFF prints as -1. A stored zero prints as 0, so it
    // stays distinct from an absent attribute.
    return record.GetAttribute(id, &value) ? std::to_string(static_cast<LONG>(value)) : "-";
}

// For values that are read as bits: 16 prints as 0x10. The longest text, 0xffffffff, takes 11
// characters with its terminator and fits the buffer.
std::string HexValue(const CUSTInfoBase& record, SHORT id)
{
    DWORD value = 0;
    if (!record.GetAttribute(id, &value))
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

// The answer depends on source, the data manager opened on the printer, and so can differ between
// two runs on the same template.
std::string HiddenText(DataMgr::IMessageDataSource& source, const CUSTInfoBase& record)
{
    UIRes::USTConditionList hide;
    record.GetConditionList(UIRes::USTKind::Hide, &hide);
    return DataMgr::EvaluateMessageConditions(&source, hide) ? "yes" : "no";
}

std::string Template(const CUSTInfoBase& record)
{
    WORD id = 0;
    return record.GetDialogID(&id) ? std::to_string(id) : "-";
}

// A template because the page and dialog lists may hold different record types; it needs no more
// of them than a conversion to CUSTInfoBase. Absent values print as "-", so a line has the same
// fields in the same order whatever the record lacks.
template <typename Record>
void AddNodes(std::string& out, DataMgr::IMessageDataSource& source, const char* kind,
              const std::vector<std::unique_ptr<Record>>& records)
{
    for (const auto& record : records) {
        out += std::string(kind) + " did=" + AttributeText(*record, USTAttr::Did) +
               " fid=" + AttributeText(*record, USTAttr::Fid) + " type=" + AttributeText(*record, USTAttr::Type) +
               " template=" + Template(*record) + " hidden=" + HiddenText(source, *record) + "\n";
    }
}

// keys is the finished identification of the message, built by AddMessages, so one line format
// serves all three levels.
void AddMessage(std::string& out, DataMgr::IMessageDataSource& source, UIRes::CUSTMessageInfo& message,
                const std::string& keys)
{
    out += "message " + keys + " caption=" + AttributeText(message, USTAttr::CaptionId) +
           " text=" + AttributeText(message, USTAttr::TextId) +
           " buttons=" + AttributeText(message, USTAttr::ButtonType) +
           " icon=" + AttributeText(message, USTAttr::IconId) + " flag=" + HexValue(message, USTAttr::Flag) +
           " hidden=" + HiddenText(source, message) + "\n";
}

// Walks three levels: message, case and sub-case. The keys grow on the way down, as in "mid=5",
// "mid=5 iid=6" and "mid=5 iid=6 sub-iid=7", so a line can be understood without the ones above
// it. A parent is printed before its children.
void AddMessages(std::string& out, DataMgr::IMessageDataSource& source, UIRes::CUIStyleTemplateManager& templates)
{
    for (const auto& message : templates.Messages()) {
        const std::string mid = "mid=" + AttributeText(*message, USTAttr::Mid);
        AddMessage(out, source, *message, mid);
        UIRes::USTMessageList cases;
        message->GetChildMessages(&cases);
        for (const auto& messageCase : cases) {
            const std::string iid = mid + " iid=" + AttributeText(*messageCase, USTAttr::MsgCtrlIid);
            AddMessage(out, source, *messageCase, iid);
            UIRes::USTMessageList subCases;
            messageCase->GetChildMessages(&subCases);
            for (const auto& subCase : subCases)
                AddMessage(out, source, *subCase, iid + " sub-iid=" + AttributeText(*subCase, USTAttr::SubMsgCtrlIid));
        }
    }
}

int RunUiTemplate(const Args& args)
{
    Options options;
    std::string bad;
    std::vector<std::string> words;
    bool messages = false;
    for (const std::string& word : args) {
        // The flag is taken out by hand and may stand anywhere among the words; ParseOptions then
        // gets an empty list of accepted options and just the remaining words.
        if (word == "--messages")
            messages = true;
        else
            words.push_back(word);
    }
    if (!ParseOptions(words, {}, options, bad))
        return Fail(kUiTemplateWhat, bad);
    if (options.positional.size() != 1)
        return Fail(kUiTemplateWhat, CommandUsage(kUiTemplateWhat));
    std::string reason;
    // Declared before the view that is opened on its handle, so it is destroyed after it.
    PrinterHandle printer = OpenPrinterForUse(options.positional[0], reason);
    if (!printer)
        return Fail(kUiTemplateWhat, reason);
    std::unique_ptr<UIProc::CDataManagerUIView> view = OpenUIDataManager(printer.get(), reason);
    if (!view)
        return Fail(kUiTemplateWhat, options.positional[0] + ": " + reason);
    UIProc::IUIDataManager& data = *view;
    // A plain pointer obtained from the data manager and not freed here; it is used while view is
    // still alive.
    UIRes::CUIStyleTemplateManager* templates = data.GetStyleTemplateManager();
    if (!templates)
        return Fail(kUiTemplateWhat, options.positional[0] + ": the printer's UI style template cannot be loaded");
    // The listing is collected in full and printed in one go at the end. The checks that can fail
    // come before this point, so an error message does not follow half a listing.
    std::string out;
    AddNodes(out, data, "document-page", templates->DocumentPages());
    AddNodes(out, data, "device-page", templates->DevicePages());
    AddNodes(out, data, "dialog", templates->Dialogs());
    if (messages)
        AddMessages(out, data, *templates);
    std::fputs(out.c_str(), stdout);
    return 0;
}

const GroupRegistrar kUiTemplateGroup("ui",
                                      {
                                          {"ui-template",
                                           "ui-template PRINTER [--messages]",
                                           "lists the pages, dialogs (and messages) of the printer's UI style template",
                                           RunUiTemplate,
                                           true,
                                           {{"--messages"}}},
                                      });

} // namespace
