// A Feature keyword of the standard forms over one function and one mapping
// table, for the tests of the keyword base.
#pragma once

#include "printticket/FeatureKeyword.h"
#include "printticket/PTKeywordManagerBase.h"
#include "printticket/PTNamespaces.h"

namespace zq::test {

// Each override forwards to a helper of the manager base or returns a fixed answer, so a test
// reaches those helpers through the public interface. Option values and setting values are the
// same numbers here, which lets a test compare them directly.
class TestFeatureKeyword : public PTProvider::CPTKeywordManagerBase, public PTProvider::IFeatureKeyword {
public:
    TestFeatureKeyword(PTProvider::CPTDataManagerCommon* holder, DWORD functionId, WORD resourceId,
                       const WCHAR* name = u"PageMediaSize", const WCHAR* uri = PTProvider::kKeywordsNamespace)
        : CPTKeywordManagerBase(name, uri, functionId)
    {
        // A constructor can't return an HRESULT, so the result is kept for the test to check
        // before it uses the object. Default member initialisers run before this body, so E_FAIL
        // is replaced here and not the other way round.
        initializeResult = Initialize(holder, resourceId);
    }

    HRESULT BuildOptions() override { return BuildOptionList(&options_); }
    HRESULT SetValue(LONG value, const PTProvider::KeywordExtra*) override
    {
        // Counted before the call, so a set that fails counts too.
        ++sets;
        return SetSettingValue(value, &changed, 0);
    }
    HRESULT GetValue(LONG* value, PTProvider::KeywordExtra*) override { return GetSettingValue(value); }
    LONG GetSelectionType() override { return PTProvider::kSelectionPickOne; }
    LONG ToSettingValue(LONG value) override { return value; }
    LONG FromSettingValue(LONG value) override { return value; }
    HRESULT GetOptions(std::vector<PTProvider::OptionRecord>* list) override { return CopyOptions(list); }
    const WCHAR* GetCustomOptionPrefix() override { return prefix; }

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override { return WriteFeatureCapabilities(document); }
    HRESULT ReadFromTicket() override { return ReadFeature(nullptr); }
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override { return WriteFeature(ticket, nullptr); }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override { return ValidateFeature(ticket); }

    HRESULT initializeResult = E_FAIL;
    const WCHAR* prefix = u"ZQCustomPaperSize";
    int sets = 0;
    // Starts at -1 so that a 0 or 1 stored by SetSettingValue shows.
    LONG changed = -1;
};

} // namespace zq::test
