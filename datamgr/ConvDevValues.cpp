// The value access of the converter: every per-item conversion reads and sets
// the settings engine through these operations, which hide the value type of
// a function and choose between the plain engine and its validating form.
// Only reads use the validating form (the engine's virtual operations); every
// set goes to the plain engine, so the validator's corrections of set values
// do not apply while a record is loaded. Also the stored default DEVMODEs.
#include "datamgr/ConvDevCommon.h"

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "datamgr/FieldText.h"
#include "services/PrinterDataHelpers.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "settings/ValueContent.h"

namespace ConvDev {

namespace {

using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

constexpr DWORD kPaperSourceFunction = 7;
constexpr DWORD kCamouflageFlag2 = 0x1;
constexpr SHORT kCamouflageEid = 131;
constexpr DWORD kPresetResolutionFunction = 132;
constexpr DWORD kRestoredByStoredDefault = 0x2000000;
constexpr DWORD kResolveAfterPass = 0;

// The engine answers 1 when it had nothing to change (an element the
// function lacks, a value it refuses): that is not a failure of a load.
bool SetSucceeded(HRESULT result) { return result == S_OK || result == UICore::kNotAvailable; }

// The number of the Value child of the function's current node.
template <typename T>
bool ReadCurrentNumber(UICore::CUICore& engine, DWORD functionId, T* value)
{
    const UICore::CCoreBaseInfo* node = engine.GetCurrentElementNode(functionId);
    if (node == nullptr) {
        return false;
    }
    if constexpr (std::is_same_v<T, double>) {
        return UICore::ReadValueDouble(node, value);
    } else {
        return node->GetIntValue(UICore::NodeKind::Value, value) != 0;
    }
}

// The caller's text as the engine takes it: at most `chars` characters, up to
// its terminator.
std::u16string_view CallerText(const WCHAR* text, DWORD chars)
{
    std::size_t length = 0;
    while (length < chars && text[length] != 0) {
        ++length;
    }
    return std::u16string_view(text, length);
}

} // namespace

int CConvDevCommon::GetSettingValue(DWORD functionId, DWORD type, LONG* value, double* doubleValue, int defaults,
                                    int validating)
{
    UICore::CUICore* engine = Engine();
    if (engine == nullptr || ((type == List || type == Integer) && value == nullptr) ||
        (type == Double && doubleValue == nullptr)) {
        return 0;
    }
    switch (type) {
    case List: {
        DWORD eid = 0;
        const HRESULT read = validating != 0 ? engine->GetCurrentElementId(functionId, &eid, defaults)
                                             : engine->UICore::CUICore::GetCurrentElementId(functionId, &eid, defaults);
        if (read != S_OK) {
            return 0;
        }
        *value = static_cast<LONG>(eid);
        return 1;
    }
    case Integer:
        if (validating != 0) {
            return engine->GetIntValue(functionId, value, nullptr, nullptr, defaults) == S_OK ? 1 : 0;
        }
        if (engine->GetFunctionType(functionId) != Integer) {
            return 0;
        }
        return (defaults != 0 ? modelDefaults_.Integer(*engine, functionId, value)
                              : ReadCurrentNumber(*engine, functionId, value))
                   ? 1
                   : 0;
    case Double:
        if (engine->GetFunctionType(functionId) != Double) {
            return 0;
        }
        return (defaults != 0 ? modelDefaults_.Double(*engine, functionId, doubleValue)
                              : ReadCurrentNumber(*engine, functionId, doubleValue))
                   ? 1
                   : 0;
    default: return 0;
    }
}

// A plain set of the value a function already holds changes nothing; leaving
// it out spares the engine its look-up of the model's value element, which
// would otherwise be most of the cost of loading a record.
bool CConvDevCommon::HoldsAlready(DWORD functionId, DWORD type, LONG value, double doubleValue) const
{
    UICore::CUICore* engine = Engine();
    switch (type) {
    case List: {
        DWORD eid = 0;
        return engine->UICore::CUICore::GetCurrentElementId(functionId, &eid, 0) == S_OK &&
               eid == static_cast<DWORD>(value);
    }
    case Integer: {
        LONG current = 0;
        return engine->GetFunctionType(functionId) == Integer && ReadCurrentNumber(*engine, functionId, &current) &&
               current == value;
    }
    case Double: {
        double current = 0.0;
        return engine->GetFunctionType(functionId) == Double && ReadCurrentNumber(*engine, functionId, &current) &&
               current == doubleValue;
    }
    default: return false;
    }
}

int CConvDevCommon::SetSettingValue(DWORD functionId, DWORD type, LONG value, double doubleValue, int reset,
                                    int dependency)
{
    UICore::CUICore* engine = Engine();
    if (engine == nullptr) {
        return 0;
    }
    if (reset == 0 && dependency == 0 && HoldsAlready(functionId, type, value, doubleValue)) {
        return 1;
    }
    HRESULT result = E_FAIL;
    switch (type) {
    case List:
        // The element is taken as the record holds it; the pass that loads a
        // record resolves the prohibitions once all functions are in, so that
        // a record made under the model's rules loads whole whatever order its
        // functions come in.
        result = engine->UICore::CUICore::SetCurrentElement(functionId, static_cast<DWORD>(value), nullptr,
                                                            static_cast<DWORD>(reset), static_cast<DWORD>(dependency),
                                                            0, kResolveAfterPass, nullptr, 0, 0);
        break;
    case Integer:
        result = engine->UICore::CUICore::SetIntValue(functionId, value, nullptr, static_cast<DWORD>(reset));
        break;
    case Double:
        result = engine->UICore::CUICore::SetDoubleValue(functionId, doubleValue, nullptr, static_cast<DWORD>(reset));
        break;
    default: return 0;
    }
    return SetSucceeded(result) ? 1 : 0;
}

int CConvDevCommon::GetSettingString(DWORD functionId, DWORD type, WCHAR* buffer, DWORD chars, int defaults)
{
    UICore::CUICore* engine = Engine();
    if (buffer == nullptr || engine == nullptr || chars == 0 || type != String) {
        return 0;
    }
    if (defaults != 0) {
        return engine->IsLoaded() != 0 && engine->GetFunctionType(functionId) == String &&
                       modelDefaults_.Text(*engine, functionId, buffer, chars) == S_OK
                   ? 1
                   : 0;
    }
    return engine->UICore::CUICore::GetStringValue(functionId, buffer, chars, nullptr, 0) == S_OK ? 1 : 0;
}

int CConvDevCommon::SetSettingString(DWORD functionId, DWORD type, const WCHAR* text, DWORD chars, int restore)
{
    UICore::CUICore* engine = Engine();
    if ((restore == 0 && (text == nullptr || chars == 0)) || engine == nullptr || type != String) {
        return 0;
    }
    if (restore == 0 && HoldsText(functionId, text, chars)) {
        return 1;
    }
    return engine->UICore::CUICore::SetStringValue(functionId, text, chars, nullptr, static_cast<DWORD>(restore)) ==
                   S_OK
               ? 1
               : 0;
}

// The text is the function's already, within the model's longest text (the
// engine refuses a count above it), and no resource text that setting the
// same words would replace.
bool CConvDevCommon::HoldsText(DWORD functionId, const WCHAR* text, DWORD chars)
{
    UICore::CUICore& engine = *Engine();
    DWORD most = 0;
    if (engine.IsLoaded() == 0 || (modelDefaults_.MaxLength(engine, functionId, &most) && most < chars)) {
        return false;
    }
    const UICore::CCoreBaseInfo* current = engine.GetCurrentElementNode(functionId);
    const UICore::CCoreBaseInfo* stored = current != nullptr ? current->FirstChildOfKind(UICore::NodeKind::String)
                                                             : nullptr;
    return stored != nullptr && !UICore::HasAttribute(current, UICore::EngineAttr::DataRscid) &&
           stored->TextContent() == CallerText(text, chars);
}

int CConvDevCommon::GetSettingStringBytes(DWORD functionId, DWORD type, BYTE* field, DWORD size, int defaults, int utf8)
{
    if (field == nullptr || Engine() == nullptr || size == 0 || type != String) {
        return 0;
    }
    std::vector<WCHAR> text(size, 0);
    if (GetSettingString(functionId, type, text.data(), size, defaults) == 0) {
        return 0;
    }
    return StoreTextBytes(text.data(), size, field, size, utf8 != 0) ? 1 : 0;
}

int CConvDevCommon::SetSettingStringBytes(DWORD functionId, DWORD type, const BYTE* field, DWORD size, int utf8)
{
    if (field == nullptr || size == 0 || Engine() == nullptr || type != String) {
        return 0;
    }
    std::u16string text;
    if (!LoadTextBytes(field, size, utf8 != 0, &text)) {
        return 0;
    }
    std::vector<WCHAR> buffer(size, 0);
    std::copy(text.begin(), text.end(), buffer.begin());
    return SetSettingString(functionId, type, buffer.data(), size, 0);
}

int CConvDevCommon::GetPaperSourceCamouflageId(DWORD eid, LONG* value)
{
    UICore::CUICore* engine = Engine();
    if (engine == nullptr || value == nullptr ||
        (engine->GetFunctionFlags2(kPaperSourceFunction) & kCamouflageFlag2) == 0) {
        return 0;
    }
    LONG id = 0;
    if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(kPaperSourceFunction, eid), kCamouflageEid, &id) !=
        S_OK) {
        return 0;
    }
    *value = id;
    return 1;
}

// --- the printer's stored default DEVMODEs --------------------------------------

namespace {

// Restores the model default of a function through the validating engine.
void RestoreDefault(UICore::CUICore& engine, DWORD functionId)
{
    switch (engine.GetFunctionType(functionId)) {
    case List: engine.SetCurrentElement(functionId, 0, nullptr, 1, 1, 0, 1, nullptr, 0, 0); break;
    case Integer: engine.SetIntValue(functionId, 0, nullptr, 1); break;
    case Double: engine.SetDoubleValue(functionId, 0.0, nullptr, 1); break;
    default: break;
    }
}

// Writes the record as the DEVMODE of a printer-information level that
// carries one; true also when the level carries none.
bool StoreAtLevel(HANDLE printer, DWORD level, DEVMODEW* record)
{
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer, level));
    if (!info) {
        return true;
    }
    auto* holder = reinterpret_cast<PRINTER_INFO_8W*>(info.get());
    if (holder->pDevMode == nullptr) {
        return true;
    }
    holder->pDevMode = record;
    return SetPrinterW(printer, level, info.get(), 0) != FALSE;
}

constexpr DWORD kGlobalDefaultLevel = 8;
constexpr DWORD kUserDefaultLevel = 9;

} // namespace

int CConvDevCommon::StoreDefaultDEVMODE(int reset) { return StoreDefaultDEVMODEs(reset, true); }

int CConvDevCommon::StorePrinterDefaultDEVMODE(int reset) { return StoreDefaultDEVMODEs(reset, false); }

int CConvDevCommon::StoreDefaultDEVMODEs(int reset, bool forUser)
{
    if (Printer() == nullptr) {
        return 0;
    }
    UICore::CUICore* engine = Engine();
    if (reset != 0 && engine != nullptr) {
        std::vector<DWORD> functions;
        engine->GetFunctionIdList(&functions, 0, 0);
        for (DWORD id : functions) {
            if (id == kPresetResolutionFunction || (engine->GetFunctionFlags(id) & kRestoredByStoredDefault) != 0) {
                RestoreDefault(*engine, id);
            }
        }
    }
    std::vector<BYTE> record(GetDEVMODESize(), 0);
    auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
    if (GetDEVMODE(devmode, static_cast<DWORD>(record.size())) == 0) {
        return 0;
    }
    if (!StoreAtLevel(Printer(), kGlobalDefaultLevel, devmode) ||
        (forUser && !StoreAtLevel(Printer(), kUserDefaultLevel, devmode))) {
        return 0;
    }
    return 1;
}

} // namespace ConvDev
