// presets: the presets of a printer as its settings page shows them to the
// current user: in the user's order ("PresetOrder"), each with its id, its
// name, whether the model or the user made it, and the mark of a preset the
// user hid. It changes nothing.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "settings/UICore.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/PrinterUI.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/pages/IconListViewPreset.h"
#include "uires/UIResource.h"

namespace {

using namespace zq::spool;

constexpr const char* kPresetsWhat = "presets";
constexpr DWORD kPresetFunction = 111;

int RunPresets(const Args& args)
{
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return Fail(kPresetsWhat, CommandUsage(kPresetsWhat));
    // Only a listing: the user data file is left as it is, missing or damaged.
    OnlyReadUserData();
    std::string reason;
    PrinterHandle printer = OpenPrinterForUse(args[0], reason);
    if (!printer)
        return Fail(kPresetsWhat, reason);
    std::unique_ptr<UIProc::CDataManagerUIView> data = OpenUIDataManager(printer.get(), reason);
    if (!data)
        return Fail(kPresetsWhat, reason);
    UICore::CUICore* engine = data->GetUICore();
    if (!engine || !engine->HasFunction(kPresetFunction))
        return Fail(kPresetsWhat, args[0] + ": the printer's model has no presets");
    const PRINTER_INFO_2W* info = data->GetPrinterInfo2();
    if (!info || !info->pDriverName || !info->pDriverName[0])
        return Fail(kPresetsWhat, args[0] + ": the printer names no driver");
    UICore::AccessorList elements;
    if (engine->GetElementList(kPresetFunction, &elements, 0) != S_OK)
        return Fail(kPresetsWhat, args[0] + ": the presets cannot be read");
    // An element the model never offers (the one that names settings of no
    // preset) is no preset a user can choose or order.
    std::vector<DWORD> ids;
    for (const UICore::CNodeDataAccessor& element : elements)
        if (engine->GetElementState(element, 0, nullptr) != UICore::NodeState::Hidden)
            ids.push_back(element.id2);
    const auto words = UIProc::CIconListViewPreset::ReadPresetOrderWords(
        UIProc::CIconListViewPreset::PresetOrderKeyOf(info->pDriverName));
    IUIResource* resources = data->GetUIResource();
    for (const auto& [id, hidden] : UIProc::CIconListViewPreset::ArrangePresets(words, ids)) {
        std::u16string name;
        if (resources)
            resources->GetElementName(kPresetFunction, id, name);
        const bool user = engine->IsUserDefinedElement(UICore::CNodeDataAccessor::Element(kPresetFunction, id)) != 0;
        std::printf("%lu\t%s\t%s%s\n", static_cast<unsigned long>(id), Narrow(name).c_str(), user ? "user" : "model",
                    hidden ? "\thidden" : "");
    }
    return 0;
}

const GroupRegistrar kPresetsGroup("presets", {
                                                  {"presets", "presets PRINTER",
                                                   "lists the printer's presets in the current user's order, with the "
                                                   "hidden ones marked",
                                                   RunPresets},
                                              });

} // namespace
