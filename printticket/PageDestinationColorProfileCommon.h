// PageDestinationColorProfile: whether the driver's configuration or the
// application chooses the colour profile. An application that chooses names
// the profile by URI in a ParameterInit of the ticket; the keyword keeps the
// profile's file name and marks the private DEVMODE it converts into. The
// keyword has no function of its own: it always reports the driver's choice.
#pragma once

#include <string>

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

inline constexpr LONG kProfileFromDriver = 1;
inline constexpr LONG kProfileFromApplication = 2;
inline constexpr DWORD kJobFlagApplicationProfile = 0x4;
inline constexpr std::size_t kProfileNameChars = 255;

class CPageDestinationColorProfileCommon : public CStandardFeatureKeyword {
public:
    explicit CPageDestinationColorProfileCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // The extra text is the profile URI the ticket gives.
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    HRESULT GetDisplayName(std::u16string* text) override;
    HRESULT GetStringLimits(StringLimits* record) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT UpdateDevMode(DEVMODEW* devMode, DWORD size) override;

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

    bool ApplicationProfile() const { return applicationProfile_ != 0; }
    // File name and extension of the profile the ticket named; empty when it
    // named none with a drive.
    const std::u16string& ProfileName() const { return profileName_; }

private:
    HRESULT WriteUriParameterDef();
    // The text of the ParameterInit that the selected option's URI property
    // refers to; false when any piece is missing.
    bool ReadProfileUri(IXMLDOMElement* option, std::u16string& uri) const;

    DWORD applicationProfile_ = 0;
    std::u16string profileName_;
};

} // namespace PTProvider
