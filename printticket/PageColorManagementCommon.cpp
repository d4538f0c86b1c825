/*
 * Offers, applies and reports the colour management choice on top of the engine's colour mode,
 * adjustment and simulation selections. BuildOptions derives the list from the current colour mode
 * and adjustment. SetValue may first change the adjustment selections and then stores the
 * keyword's own setting, while GetValue lets a device adjustment override that setting. The three
 * share no cached selections: they read them from the engine on every call and return E_FAIL
 * without one.
 */
#include "printticket/PageColorManagementCommon.h"

#include "printticket/KeywordEngineSelection.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{u"PageColorManagement", kKeywordsNamespace, 100, 19006};

constexpr DWORD kColorModeFunction = 6;
constexpr DWORD kAdjustmentModeFunction = 81;
constexpr DWORD kAdjustmentFunction = 82;
constexpr DWORD kSimulationFunction = 227;

constexpr DWORD kColorModeColor = 2;
constexpr DWORD kAdjustmentModeManual = 2;
constexpr DWORD kAdjustmentSystem = 2;
constexpr DWORD kAdjustmentDevice = 4;
constexpr DWORD kSimulationOff = 1;

constexpr LONG kManagementNone = 1;
constexpr LONG kManagementSystem = 2;
constexpr LONG kManagementDriver = 3;

} // namespace

CPageColorManagementCommon::CPageColorManagementCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kRow, holder)
{
}

// Keeps 1, 2 and 4 and turns everything else into 3, so 0 or 7 becomes kManagementDriver.
LONG CPageColorManagementCommon::Convert(LONG value)
{
    return value == 1 || value == 2 || value == 4 ? value : kManagementDriver;
}

HRESULT CPageColorManagementCommon::BuildOptions()
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    const bool colour = CurrentElementOr(engine, kColorModeFunction, kColorModeColor) == kColorModeColor;
    const bool deviceAdjusts = CurrentElementOr(engine, kAdjustmentFunction, 0) == kAdjustmentDevice;
    options_.clear();
    auto add = [this](LONG value) {
        OptionRecord record;
        record.value = value;
        GetOptionDisplayName(value, &record.displayName, 0, 0);
        options_.push_back(std::move(record));
    };
    // The order of the calls is the order of the list: in colour without device adjustment it is
    // 1, 3, 2. Outside colour with device adjustment it stays empty and still counts as built.
    if (colour)
        add(kManagementNone);
    if (!deviceAdjusts)
        add(kManagementDriver);
    if (colour)
        add(kManagementSystem);
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CPageColorManagementCommon::SetValue(LONG value, const KeywordExtra*)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    // All four selections are read before any is changed, so the conditions below test the state
    // on entry.
    const DWORD adjustmentMode = CurrentElementOr(engine, kAdjustmentModeFunction, 1);
    const DWORD simulation = CurrentElementOr(engine, kSimulationFunction, kSimulationOff);
    const bool colour = CurrentElementOr(engine, kColorModeFunction, kColorModeColor) == kColorModeColor;
    const DWORD adjustment = CurrentElementOr(engine, kAdjustmentFunction, 0);
    // The side selections follow the engine's rules; only the keyword's own
    // setting is reported.
    if (value == kManagementNone && simulation != kSimulationOff && colour) {
        if (adjustmentMode != kAdjustmentModeManual)
            SelectElement(engine, kAdjustmentModeFunction, kAdjustmentModeManual);
        if (adjustment != kAdjustmentDevice)
            SelectElement(engine, kAdjustmentFunction, kAdjustmentDevice);
    } else if (value == kManagementSystem) {
        if (adjustmentMode != kAdjustmentModeManual)
            SelectElement(engine, kAdjustmentModeFunction, kAdjustmentModeManual);
        // Outside colour only the adjustment mode is switched to manual, and the adjustment stays
        // as it is.
        if (colour && adjustment != kAdjustmentSystem)
            SelectElement(engine, kAdjustmentFunction, kAdjustmentSystem);
    }
    return SetSettingValue(value, nullptr, 0);
}

HRESULT CPageColorManagementCommon::GetValue(LONG* value, KeywordExtra*)
{
    if (!value)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    // Device adjustment is what SetValue may select for kManagementNone, so it is reported as that
    // value whatever the keyword's own setting holds.
    if (CurrentElementOr(engine, kAdjustmentFunction, 0) == kAdjustmentDevice) {
        *value = kManagementNone;
        return S_OK;
    }
    *value = FromSettingValue(static_cast<LONG>(CurrentElementOr(engine, FunctionId(), kManagementDriver)));
    return S_OK;
}

} // namespace PTProvider
