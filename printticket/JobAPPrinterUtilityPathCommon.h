// JobAPPrinterUtilityPath: capabilities offer one option with an empty
// FullyQualifiedPath; the path stays empty, so tickets lose the Feature.
#pragma once

#include <string>

#include "printticket/BPEKeywordCommon.h"

namespace PTProvider {

class CJobAPPrinterUtilityPathCommon : public CBPEKeywordCommon {
public:
    explicit CJobAPPrinterUtilityPathCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    // Removes the Feature while the path is empty (E_FAIL when the ticket has none).
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT AddPath(IXMLDOMElement* option);

    std::u16string path_;
};

} // namespace PTProvider
