// settings: every function of a printer's settings model as the printer's
// data manager holds it, after loading a DEVMODE file when one is given: the
// function's id and display name, its current element (id and name) or
// value, and its state. The model is loaded without writing its compiled
// cache, and its settings store refuses writes: nothing of the printer is
// changed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerUniv.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredProductLine.h"
#include "platform/WideFormat.h"
#include "services/FilePath.h"
#include "settings/CoreFunction.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ModelInfo.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/ForeignDevMode.h"
#include "tools/zqspool/PrinterUI.h"
#include "tools/zqspool/ReadOnlyDataManager.h"
#include "uires/UIResource.h"

namespace {

using zq::spool::Args;
using zq::spool::Fail;
using zq::spool::Narrow;
using zq::spool::Options;
using zq::spool::PrinterHandle;

constexpr const char* kSettingsWhat = "settings";

// The product line stored in the device-property record; the ink line when
// the record does not tell, as the driver does.
constexpr DWORD kModelPathId = 1;
constexpr DWORD kPathChars = 384;
constexpr DWORD kTextChars = 1024;
// The text functions that hold passwords (the job's, the confidential
// job's and the mailbox folder's): listed as set or empty, never shown.
constexpr DWORD kPasswordFunctions[] = {314, 446, 452};

int StoredProductLine(HANDLE printer)
{
    const int line = DataMgr::StoredProductLine(printer);
    return line >= DataMgr::kProductLineInk && line <= DataMgr::kProductLineUnivLIJ ? line : DataMgr::kProductLineInk;
}

// Why the engine of the data manager could not be had.
std::string ModelFailure(DataMgr::CDataManagerUniv& manager)
{
    IFilePath* paths = manager.GetFilePathManager();
    if (paths == nullptr) {
        return "the printer's driver or its data file cannot be read";
    }
    WCHAR model[kPathChars] = {};
    if (paths->GetPath(kModelPathId, model, kPathChars, nullptr) == 0) {
        return "the driver's data file names no settings model for the printer's line";
    }
    return "the settings model " + Narrow(model) + " is missing or not a valid model";
}

const char* StateName(LONG state)
{
    switch (state) {
    case UICore::NodeState::Selectable: return "selectable";
    case UICore::NodeState::Disabled: return "disabled";
    case UICore::NodeState::Prohibited: return "prohibited";
    case UICore::NodeState::Hidden: return "hidden";
    case UICore::NodeState::Locked: return "locked";
    default: return "not found";
    }
}

std::string Quoted(bool known, const std::u16string& text) { return known ? "\"" + Narrow(text) + "\"" : "-"; }

// "element ID NAME" for a list function, "value V" for the others.
std::string CurrentOf(UICore::CUICore& engine, IUIResource* names, DWORD id)
{
    switch (engine.GetFunctionType(id)) {
    case UICore::FunctionValueType::List: {
        DWORD eid = 0;
        if (engine.GetCurrentElementId(id, &eid, 0) != S_OK) {
            return "element -";
        }
        std::u16string name;
        const bool named = names != nullptr && names->GetElementName(id, eid, name);
        return "element " + std::to_string(eid) + " " + Quoted(named, name);
    }
    case UICore::FunctionValueType::Integer: {
        LONG value = 0;
        return engine.GetIntValue(id, &value, nullptr, nullptr, 0) == S_OK ? "value " + std::to_string(value)
                                                                           : "value -";
    }
    case UICore::FunctionValueType::Double: {
        double value = 0;
        return engine.GetDoubleValue(id, &value, nullptr, nullptr, 0) == S_OK ? "value " + zq::RealText(value)
                                                                              : "value -";
    }
    default: {
        std::vector<WCHAR> text(kTextChars, 0);
        if (engine.GetStringValue(id, text.data(), kTextChars, nullptr, 0) != S_OK)
            return "value -";
        if (std::find(std::begin(kPasswordFunctions), std::end(kPasswordFunctions), id) != std::end(kPasswordFunctions))
            return text[0] == 0 ? "value \"\"" : "value hidden (a password is set)";
        // A text taken from the UI resources (a built-in stamp's) is that
        // text, whatever string the function still holds.
        DWORD resourceId = 0;
        engine.GetAttribute(UICore::CNodeDataAccessor::Element(id, 0), UICore::EngineAttr::DataRscid, &resourceId);
        if (resourceId != 0) {
            std::vector<WCHAR> builtIn(kTextChars, 0);
            const bool loaded = names != nullptr && names->GetString(resourceId, builtIn.data(), kTextChars);
            return "value " + Quoted(loaded, builtIn.data()) + " (text " + std::to_string(resourceId) +
                   " of the UI resources)";
        }
        return "value " + Quoted(true, text.data());
    }
    }
}

// Loads the DEVMODE file into the engine through the converter of the line;
// 0 with the failure reported.
int LoadDevmode(DataMgr::CDataManagerUniv& manager, int line, const std::string& file, const std::string& name)
{
    std::vector<BYTE> record;
    if (std::string error; !zq::spool::ReadDevModeFile(file, record, error)) {
        return Fail(kSettingsWhat, error);
    }
    ConvDev::IConvDev* converter = manager.GetConvDev();
    if (converter == nullptr) {
        return Fail(kSettingsWhat, "the printer's DEVMODE converter cannot be made (the settings store or the model's "
                                   "summaries cannot be read)");
    }
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(record.data());
    const DWORD size = static_cast<DWORD>(record.size());
    const int check = record.size() < sizeof(DEVMODEW) ? ConvDev::kCheckInvalid
                                                       : converter->CheckDEVMODE(devmode, size);
    // The converter would keep only the public fields of a private part it
    // cannot take and list the rest from the user's settings: the file's
    // settings would not be what the listing shows.
    const std::string why = zq::spool::PrivatePartProblem(record, static_cast<ConvDev::ProductLine>(line));
    if (!why.empty()) {
        return Fail(kSettingsWhat, file + " is not a DEVMODE of this printer's line: " + why);
    }
    if (check < ConvDev::kCheckDamaged) {
        // Only a record without a private part gets here: it holds none of
        // the driver's settings to list.
        if (check == ConvDev::kCheckInvalid) {
            return Fail(kSettingsWhat, file +
                                           " is not a DEVMODE of this printer's driver: its public part is not "
                                           "one (dmSpecVersion " +
                                           std::to_string(devmode->dmSpecVersion) + ", dmSize " +
                                           std::to_string(devmode->dmSize) + ")");
        }
        return Fail(kSettingsWhat, file +
                                       " holds only a DEVMODE's public part (dmDriverExtra is 0), without the "
                                       "driver's settings to list: give a DEVMODE of the printer's driver, as "
                                       "zqspool devmode document " +
                                       name + " --out FILE writes one");
    }
    if (converter->SetDEVMODEtoUICore(devmode, size, nullptr, 0, 0) == 0) {
        return Fail(kSettingsWhat, file + " cannot be loaded into the printer's settings");
    }
    return 0;
}

int RunSettings(const Args& args)
{
    Options options;
    std::string bad;
    if (!zq::spool::ParseOptions(args, zq::spool::ValuedOptions("settings"), options, bad)) {
        return Fail(kSettingsWhat, bad);
    }
    if (options.positional.size() != 1) {
        return Fail(kSettingsWhat, zq::spool::CommandUsage(kSettingsWhat));
    }
    const std::string& name = options.positional[0];
    std::string reason;
    PrinterHandle printer = zq::spool::OpenPrinterForUse(name, reason);
    if (!printer) {
        return Fail(kSettingsWhat, reason);
    }
    const int line = StoredProductLine(printer.get());
    auto manager = std::make_unique<zq::spool::CReadOnlyDataManager>(line);
    if (manager->Initialize(printer.get(), DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                            UICore::ModelLoadFlags::NoCacheWrite, 0) == 0) {
        return Fail(kSettingsWhat, name + ": the printer's data manager cannot be made");
    }
    UICore::CUICoreDataValidater* engine = manager->GetUICore();
    if (engine == nullptr) {
        return Fail(kSettingsWhat, name + ": " + ModelFailure(*manager));
    }
    // The converter loads the printer's stored device properties into the
    // engine when it is made, so that the listing shows what the device sheet
    // stored, not the model's defaults.
    if (manager->GetConvProp() == nullptr) {
        return Fail(kSettingsWhat, name +
                                       ": the printer's stored device properties cannot be read (its settings store or "
                                       "the model's summaries cannot be read)");
    }
    if (const std::string* file = options.Find("--devmode");
        file != nullptr && LoadDevmode(*manager, line, *file, name) != 0) {
        return 1;
    }
    IUIResource* names = manager->GetLightUIResource();
    std::vector<DWORD> functions;
    engine->GetFunctionIdList(&functions, 0, 0);
    std::string out;
    for (DWORD id : functions) {
        std::u16string functionName;
        const bool named = names != nullptr && names->GetFunctionName(id, functionName);
        out += "function " + std::to_string(id) + " " + Quoted(named, functionName) + ": " +
               CurrentOf(*engine, names, id) + " (" +
               StateName(engine->GetFunctionState(UICore::CNodeDataAccessor::Function(id))) + ")\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

const zq::spool::GroupRegistrar kSettingsGroup("settings",
                                               {
                                                   {"settings",
                                                    "settings PRINTER [--devmode FILE]",
                                                    "lists every setting of the printer's model with its current "
                                                    "choice and state",
                                                    RunSettings,
                                                    true,
                                                    {{"--devmode", "FILE"}}},
                                               });

} // namespace
