// PageOutputColor: the colour mode (function 6). Its options carry the bit
// depths of the device and of the driver's output in PrintCapabilities.
#pragma once

#include <vector>

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

inline constexpr LONG kDeviceBitsPerPixel = 0;
inline constexpr LONG kDriverBitsPerPixel = 24;

class CPageOutputColorCommon : public CStandardFeatureKeyword {
public:
    explicit CPageOutputColorCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // 1 and 3 stand for themselves; any other mode is 2.
    LONG ToSettingValue(LONG value) override { return Convert(value); }
    LONG FromSettingValue(LONG value) override { return Convert(value); }
    HRESULT GetOptions(std::vector<OptionRecord>* list) override;
    HRESULT GetOptionsEx(std::vector<OptionRecordEx>* list) override;
    HRESULT AddOptionProperties(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override { return WriteFeatureCapabilitiesEx(document); }

private:
    static LONG Convert(LONG value);
    HRESULT EnsureOptions();

    std::vector<OptionRecordEx> optionsEx_;
};

} // namespace PTProvider
