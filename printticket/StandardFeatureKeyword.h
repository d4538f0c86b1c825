// The standard Feature keyword: a keyword bound to one list function of the
// settings engine and one mapping resource, offering the function's
// selectable elements as options. Keyword classes derive from it and replace
// only the operations in which they differ; what differs between classes
// that otherwise keep the standard (the validate form, the answer of
// GetOptions to a missing list, a custom option prefix) is given by the row
// the class passes to the constructor.
#pragma once

#include <vector>

#include "printticket/FeatureKeyword.h"
#include "printticket/PTKeywordManagerBase.h"
#include "printticket/PTNamespaces.h"

namespace PTProvider {

class CPTDataManagerCommon;

// How ValidateTicket reads and writes the keyword.
enum class ValidateForm {
    // ReadFeature, then (when it did not fail) WriteFeature; the first failure.
    ReadThenWrite,
    // The class's own read (its result ignored), then its own write (E_FAIL
    // when that fails).
    OwnWriteOnly,
    // The class's own read, then its own write; the first failure.
    OwnReadThenWrite,
};

// What GetOptions answers when it is given no list.
enum class MissingListAnswer {
    InvalidArgument,
    Fail,
};

struct FeatureKeywordRow {
    const WCHAR* name;
    const WCHAR* uri;
    DWORD functionId;
    WORD resourceId;
    ValidateForm validateForm = ValidateForm::ReadThenWrite;
    MissingListAnswer missingList = MissingListAnswer::InvalidArgument;
    // Options outside the mapping table are named by this prefix and the
    // value, in the private keyword namespace; null: mapping table only.
    const WCHAR* customPrefix = nullptr;
};

class CStandardFeatureKeyword : public CPTKeywordManagerBase, public IFeatureKeyword {
public:
    CStandardFeatureKeyword(const FeatureKeywordRow& row, CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override { return BuildOptionList(&options_); }
    // The extra data of the ticket is not used by the standard form.
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override { return SetSettingValue(value, nullptr, 0); }
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override { return GetSettingValue(value); }
    LONG GetSelectionType() override { return kSelectionPickOne; }
    LONG ToSettingValue(LONG value) override { return value; }
    LONG FromSettingValue(LONG value) override { return value; }
    HRESULT ValueToOption(LONG value, KeywordName* option) override;
    HRESULT OptionToValue(const KeywordName* option, LONG* value) override;
    HRESULT GetOptions(std::vector<OptionRecord>* list) override;
    const WCHAR* GetCustomOptionPrefix() override { return customPrefix_; }

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override { return WriteFeatureCapabilities(document); }
    HRESULT ReadFromTicket() override { return ReadFeature(nullptr); }
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override { return WriteFeature(ticket, nullptr); }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

    // The option of a value: the mapping table, else (for a value the table
    // does not hold) the custom name of the value in the private namespace.
    HRESULT MappedOrCustomOption(LONG value, KeywordName* option);
    // The value of an option: the mapping table, else the number of a custom
    // name, whatever namespace the option is in.
    HRESULT MappedOrCustomValue(const KeywordName* option, LONG* value);
    // True when an entry of the mapping table has the value.
    bool IsMapped(LONG value) const;

protected:
    HRESULT ValidateReadThenWrite(IXMLDOMDocument2* ticket) { return ValidateFeature(ticket); }
    HRESULT ValidateOwnWriteOnly(IXMLDOMDocument2* ticket);
    HRESULT ValidateOwnReadThenWrite(IXMLDOMDocument2* ticket);

private:
    ValidateForm validateForm_;
    MissingListAnswer missingList_;
    const WCHAR* customPrefix_;
};

} // namespace PTProvider
