/*
 * Keeps its own list of extended colour options, built on first demand and then reused by both
 * getters. Values are reduced to three modes on the way to and from the settings, and each Option
 * receives two bit depths.
 */
#include "printticket/PageOutputColorCommon.h"

#include "platform/ComPtr.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{u"PageOutputColor", kKeywordsNamespace, 6, 19012};

} // namespace

CPageOutputColorCommon::CPageOutputColorCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kRow, holder) {}

// Mode 2 takes in everything unknown: 0, 2 and 7 all give 2.
LONG CPageOutputColorCommon::Convert(LONG value) { return value == 1 || value == 3 ? value : 2; }

HRESULT CPageOutputColorCommon::BuildOptions()
{
    const HRESULT result = BuildOptionListEx(&optionsEx_);
    // Marked only on success, so after a failure EnsureOptions tries to build the list again.
    if (SUCCEEDED(result))
        MarkOptionsBuilt();
    return result;
}

HRESULT CPageOutputColorCommon::EnsureOptions() { return OptionsBuilt() || SUCCEEDED(BuildOptions()) ? S_OK : E_FAIL; }

HRESULT CPageOutputColorCommon::GetOptions(std::vector<OptionRecord>* list)
{
    if (!list)
        return E_INVALIDARG;
    if (FAILED(EnsureOptions()))
        return E_FAIL;
    // Callers of the plain list get the OptionRecord part of each extended record, so both getters
    // agree in content and order.
    list->assign(optionsEx_.begin(), optionsEx_.end());
    return S_OK;
}

HRESULT CPageOutputColorCommon::GetOptionsEx(std::vector<OptionRecordEx>* list)
{
    if (!list)
        return E_INVALIDARG;
    if (FAILED(EnsureOptions()))
        return E_FAIL;
    *list = optionsEx_;
    return S_OK;
}

HRESULT CPageOutputColorCommon::AddOptionProperties(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option || !record)
        return E_INVALIDARG;
    if (!xml_)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> device;
    // A failure on the device depth is passed over, while one on the driver depth below is
    // returned.
    if (SUCCEEDED(xml_->AddScoredProperty(option, u"DeviceBitsPerPixel", kKeywordsNamespace, device.put())))
        xml_->AddIntegerValue(device.get(), kDeviceBitsPerPixel);
    zq::ComPtr<IXMLDOMElement> driver;
    const HRESULT result = xml_->AddScoredProperty(option, u"DriverBitsPerPixel", kKeywordsNamespace, driver.put());
    if (FAILED(result))
        return result;
    return xml_->AddIntegerValue(driver.get(), kDriverBitsPerPixel);
}

} // namespace PTProvider
