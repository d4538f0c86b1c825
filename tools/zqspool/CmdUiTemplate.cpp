// ui-template: what the printer's UI style template holds, as the driver's
// UI reads it: the pages of both property sheets and the dialogs with their
// ids, function, type and dialog template, whether their Hide conditions
// hold against the printer's current settings, and with --messages the
// messages with their cases (the ids `zqspool dialog` takes). It changes no
// setting; like the driver's own UI it refreshes the template's compiled image.
//
// The printer's pieces (path manager, settings engine, style templates) are
// put together here the way the data manager hub does; once the hub exists,
// OpenPrinterPieces becomes a hub of the printer's line initialised for the
// printer, which offers the same two interfaces.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/MessageConditions.h"
#include "datamgr/MessageDataSource.h"
#include "platform/LastError.h"
#include "platform/spooler/Printers.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"
#include "settings/UICoreDataValidater.h"
#include "tools/zqspool/Command.h"
#include "ui/resources/UIStyleTemplateManager.h"

namespace {

using namespace zq::spool;
using UIRes::CUSTInfoBase;
namespace USTAttr = UIRes::USTAttr;

constexpr const char* kWhat = "ui-template";

// The product line a printer's stored device properties name (ink when they
// do not): a 16-bit value at byte 70 of the record.
constexpr char16_t kDevicePropertyValue[] = u"ZQDeviceProperty";
constexpr DWORD kDevicePropertySize = 1616;
constexpr std::size_t kProductLineOffset = 70;
constexpr WORD kLinePage = 2;
constexpr WORD kLineUnivLIJ = 3;
constexpr WCHAR kEngineRegion = u'W';

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

WORD StoredProductLine(HANDLE printer)
{
    std::vector<BYTE> record(kDevicePropertySize, 0);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDevicePropertyValue), &type, record.data(),
                        static_cast<DWORD>(record.size()), &needed) != ERROR_SUCCESS ||
        needed < kProductLineOffset + sizeof(WORD))
        return 0;
    return static_cast<WORD>(record[kProductLineOffset] | (record[kProductLineOffset + 1] << 8));
}

std::unique_ptr<FileUtil::CFilePathManager> PathManagerOf(WORD line)
{
    if (line == kLinePage)
        return std::make_unique<FileUtil::CFilePathManagerPage>();
    if (line == kLineUnivLIJ)
        return std::make_unique<FileUtil::CFilePathManagerUnivLIJ>();
    return std::make_unique<FileUtil::CFilePathManagerInk>();
}

// The data file of the printer's driver (a path in the driver folder).
bool DriverDataFile(HANDLE printer, std::u16string& path)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed, 0);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (!info->pDataFile)
        return false;
    path = info->pDataFile;
    return true;
}

// What the conditions and the lookups read of one printer, without a hub:
// no logical-printer summary (printer tests do not hold) and no UI
// information (every item counts as available, as on a hub without it).
class PrinterPieces : public DataMgr::IMessageDataSource {
public:
    UICore::CUICore* GetUICore() override { return engine.get(); }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return nullptr; }
    IUIResource* GetUIResource() override { return nullptr; }
    IUIResource* GetLightUIResource() override { return nullptr; }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override { return templates.get(); }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return nullptr; }
    DWORD GetItemValue(DWORD id, DWORD) override
    {
        if (engine->GetFunctionType(id) == UICore::FunctionValueType::Integer) {
            LONG value = 0;
            engine->GetIntValue(id, &value, nullptr, nullptr, 0);
            return static_cast<DWORD>(value);
        }
        DWORD eid = 0;
        engine->GetCurrentElementId(id, &eid, 0);
        return eid;
    }
    BOOL IsItemAvailable(DWORD id) override
    {
        const bool function = (id <= 500) || (id >= 801 && id <= 1199);
        if (!function)
            return TRUE;
        const LONG state = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(id));
        return state != UICore::NodeState::Hidden && state != UICore::NodeState::NotFound;
    }

    std::unique_ptr<FileUtil::CFilePathManager> paths;
    std::unique_ptr<UICore::CUICoreDataValidater> engine;
    std::unique_ptr<UIRes::CUIStyleTemplateManager> templates;
};

// The printer's pieces, or null with the reason.
std::unique_ptr<PrinterPieces> OpenPrinterPieces(HANDLE printer, std::string& reason)
{
    auto pieces = std::make_unique<PrinterPieces>();
    std::u16string dataFile;
    if (!DriverDataFile(printer, dataFile)) {
        reason = "the printer's driver is not installed";
        return nullptr;
    }
    pieces->paths = PathManagerOf(StoredProductLine(printer));
    if (!pieces->paths->Initialize(nullptr, dataFile.c_str(), nullptr, FileUtil::kLocationInstalled)) {
        reason = "the driver's data file " + Narrow(dataFile) + " cannot be read";
        return nullptr;
    }
    pieces->engine = std::make_unique<UICore::CUICoreDataValidater>();
    if (pieces->engine->Initialize(printer, pieces->paths.get(), nullptr, nullptr, 0, kEngineRegion,
                                   UICore::ModelLoadFlags::NoCacheWrite) != S_OK) {
        reason = "the printer's settings model cannot be loaded";
        return nullptr;
    }
    pieces->templates = std::make_unique<UIRes::CUIStyleTemplateManager>();
    if (!pieces->templates->Initialize(printer, pieces->paths.get(), pieces->engine.get(), 0)) {
        reason = "the printer's UI style template cannot be loaded";
        return nullptr;
    }
    return pieces;
}

// An integer attribute as the template writes it (ids such as -1 signed),
// "-" when absent.
std::string Value(const CUSTInfoBase& record, SHORT id)
{
    DWORD value = 0;
    return record.GetAttribute(id, &value) ? std::to_string(static_cast<LONG>(value)) : "-";
}

std::string HexValue(const CUSTInfoBase& record, SHORT id)
{
    DWORD value = 0;
    if (!record.GetAttribute(id, &value))
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string Hidden(DataMgr::IMessageDataSource& source, const CUSTInfoBase& record)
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

template <typename Record>
void AddNodes(std::string& out, DataMgr::IMessageDataSource& source, const char* kind,
              const std::vector<std::unique_ptr<Record>>& records)
{
    for (const auto& record : records) {
        out += std::string(kind) + " did=" + Value(*record, USTAttr::Did) + " fid=" + Value(*record, USTAttr::Fid) +
               " type=" + Value(*record, USTAttr::Type) + " template=" + Template(*record) +
               " hidden=" + Hidden(source, *record) + "\n";
    }
}

void AddMessage(std::string& out, DataMgr::IMessageDataSource& source, UIRes::CUSTMessageInfo& message,
                const std::string& keys)
{
    out += "message " + keys + " caption=" + Value(message, USTAttr::CaptionId) + " text=" +
           Value(message, USTAttr::TextId) + " buttons=" + Value(message, USTAttr::ButtonType) +
           " icon=" + Value(message, USTAttr::IconId) + " flag=" + HexValue(message, USTAttr::Flag) +
           " hidden=" + Hidden(source, message) + "\n";
}

void AddMessages(std::string& out, DataMgr::IMessageDataSource& source, UIRes::CUIStyleTemplateManager& templates)
{
    for (const auto& message : templates.Messages()) {
        const std::string mid = "mid=" + Value(*message, USTAttr::Mid);
        AddMessage(out, source, *message, mid);
        UIRes::USTMessageList cases;
        message->GetChildMessages(&cases);
        for (const auto& messageCase : cases) {
            const std::string iid = mid + " iid=" + Value(*messageCase, USTAttr::MsgCtrlIid);
            AddMessage(out, source, *messageCase, iid);
            UIRes::USTMessageList subCases;
            messageCase->GetChildMessages(&subCases);
            for (const auto& subCase : subCases)
                AddMessage(out, source, *subCase, iid + " sub-iid=" + Value(*subCase, USTAttr::SubMsgCtrlIid));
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
        if (word == "--messages")
            messages = true;
        else
            words.push_back(word);
    }
    if (!ParseOptions(words, {}, options, bad))
        return Fail(kWhat, bad);
    if (options.positional.size() != 1)
        return Fail(kWhat, "usage: ui-template PRINTER [--messages]");
    std::u16string name = Wide(options.positional[0]);
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &opened, &defaults))
        return Fail(kWhat, options.positional[0] + ": " + ErrorText(GetLastError()));
    PrinterHandle printer(opened);
    std::string reason;
    std::unique_ptr<PrinterPieces> pieces = OpenPrinterPieces(printer.get(), reason);
    if (!pieces)
        return Fail(kWhat, options.positional[0] + ": " + reason);
    UIRes::CUIStyleTemplateManager& templates = *pieces->GetStyleTemplateManager();
    std::string out;
    AddNodes(out, *pieces, "document-page", templates.DocumentPages());
    AddNodes(out, *pieces, "device-page", templates.DevicePages());
    AddNodes(out, *pieces, "dialog", templates.Dialogs());
    if (messages)
        AddMessages(out, *pieces, templates);
    std::fputs(out.c_str(), stdout);
    return 0;
}

const GroupRegistrar kGroup("ui", {
    {"ui-template", "ui-template PRINTER [--messages]",
     "lists the pages, dialogs (and messages) of the printer's UI style template", RunUiTemplate},
});

} // namespace
