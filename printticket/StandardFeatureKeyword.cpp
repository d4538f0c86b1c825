/*
 * Implements the parts of a list-based Feature keyword that depend on its row: how options are
 * named, how a missing list is answered and how a ticket is validated. Without a custom prefix,
 * values and options are translated by the base class alone; with one, values outside the mapping
 * table get a generated name that can be parsed back. Validation binds the ticket, reads its
 * request into the settings and writes the Feature back from them, in that order. A separate
 * helper builds integer ParameterDefs for capabilities.
 */
#include "printticket/StandardFeatureKeyword.h"

#include <algorithm>
#include <utility>

#include "platform/ComPtr.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

CStandardFeatureKeyword::CStandardFeatureKeyword(const FeatureKeywordRow& row, CPTDataManagerCommon* holder)
    : CPTKeywordManagerBase(row.name, row.uri, row.functionId), validateForm_(row.validateForm),
      missingList_(row.missingList), customPrefix_(row.customPrefix)
{
    Initialize(holder, row.resourceId);
}

bool CStandardFeatureKeyword::IsMapped(LONG value) const
{
    return std::any_of(Mapping().begin(), Mapping().end(),
                       [value](const MappingEntry& entry) { return static_cast<LONG>(entry.value) == value; });
}

// This test and the one in OptionToValue must stay alike, or an option written under a custom name
// could not be read back.
HRESULT CStandardFeatureKeyword::ValueToOption(LONG value, KeywordName* option)
{
    if (!customPrefix_)
        return CPTKeywordManagerBase::ValueToOption(value, option);
    return MappedOrCustomOption(value, option);
}

HRESULT CStandardFeatureKeyword::OptionToValue(const KeywordName* option, LONG* value)
{
    if (!customPrefix_)
        return CPTKeywordManagerBase::OptionToValue(option, value);
    return MappedOrCustomValue(option, value);
}

HRESULT CStandardFeatureKeyword::MappedOrCustomOption(LONG value, KeywordName* option)
{
    if (!holder_ || !Engine())
        return E_FAIL;
    if (!option)
        return E_INVALIDARG;
    // The table is asked first, so a failure of the base class for a mapped value is reported and
    // not hidden behind a custom name. With a table holding 1 and 2, the value 300 goes on to
    // MakeCustomOptionName.
    if (IsMapped(value))
        return CPTKeywordManagerBase::ValueToOption(value, option);
    std::u16string name;
    const HRESULT result = MakeCustomOptionName(value, &name);
    // The caller's option is assigned only once the name exists, so a failure here leaves it
    // untouched.
    if (FAILED(result))
        return result;
    *option = KeywordName{std::move(name), kPrivateNamespace};
    return S_OK;
}

HRESULT CStandardFeatureKeyword::MappedOrCustomValue(const KeywordName* option, LONG* value)
{
    if (!option || !value)
        return E_INVALIDARG;
    if (!holder_ || !Engine())
        return E_FAIL;
    // Any failure of the table lookup leads to the custom parser, whose result is then the answer.
    if (SUCCEEDED(CPTKeywordManagerBase::OptionToValue(option, value)))
        return S_OK;
    return ParseCustomOptionName(option->name.c_str(), value);
}

HRESULT CStandardFeatureKeyword::GetOptions(std::vector<OptionRecord>* list)
{
    if (!list)
        return missingList_ == MissingListAnswer::Fail ? E_FAIL : E_INVALIDARG;
    return CopyOptions(list);
}

HRESULT CStandardFeatureKeyword::ValidateTicket(IXMLDOMDocument2* ticket)
{
    // The own forms call the virtual ReadFromTicket and WriteToTicket, so overrides in derived
    // classes take part.
    switch (validateForm_) {
    case ValidateForm::OwnWriteOnly: return ValidateOwnWriteOnly(ticket);
    case ValidateForm::OwnReadThenWrite: return ValidateOwnReadThenWrite(ticket);
    case ValidateForm::ReadThenWrite: break;
    }
    return ValidateReadThenWrite(ticket);
}

HRESULT CStandardFeatureKeyword::ValidateOwnWriteOnly(IXMLDOMDocument2* ticket)
{
    // The ticket must be attached before ReadFromTicket, which takes no document and reads the one
    // already bound.
    const HRESULT result = AttachForValidation(ticket);
    if (FAILED(result))
        return result;
    // What the ticket asks is taken where it can be; the keyword's Feature is
    // written from the settings either way.
    ReadFromTicket();
    // Any write failure becomes E_FAIL here, whereas ValidateOwnReadThenWrite passes the code of
    // the write on.
    return FAILED(WriteToTicket(ticket)) ? E_FAIL : S_OK;
}

// The keyword's element is written from the settings also when what the
// ticket asks cannot be read, so that no option the printer cannot do stays;
// the first failure is the answer.
HRESULT CStandardFeatureKeyword::ValidateOwnReadThenWrite(IXMLDOMDocument2* ticket)
{
    const HRESULT attached = AttachForValidation(ticket);
    if (FAILED(attached))
        return attached;
    const HRESULT read = ReadFromTicket();
    const HRESULT written = WriteToTicket(ticket);
    // If both steps fail, the read's code is returned and the write's is dropped.
    if (FAILED(read))
        return read;
    return FAILED(written) ? written : S_OK;
}

// Creates one ParameterDef under root with its type, unit, limits and a Mandatory of Conditional.
// Every failure, including a missing argument, is answered with E_FAIL.
HRESULT CStandardFeatureKeyword::AppendIntegerParameterDef(IXMLDOMElement* root, const WCHAR* name,
                                                           const IntegerLimits& limits, const WCHAR* unit)
{
    if (FAILED(CheckReady()) || !root || !name || !unit)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> definition;
    if (FAILED(
            xml_->AddNamedElement(u"ParameterDef", name, kKeywordsNamespace, definition.put(), root, kAppendToParent)))
        return E_FAIL;
    // Adds an empty property to the definition; the caller then fills it with a value.
    auto property = [&](const WCHAR* propertyName, zq::ComPtr<IXMLDOMElement>& element) {
        return xml_->AddProperty(definition.get(), propertyName, kFrameworkNamespace, element.put());
    };
    zq::ComPtr<IXMLDOMElement> dataType, unitType, mandatory;
    // The chain stops at its first failure, so a value is never added to a property that was not
    // created.
    if (FAILED(property(u"DataType", dataType)) ||
        FAILED(xml_->AddTypedValue(dataType.get(), kDataTypeInteger, kXsdNamespace, kDataTypeQName)) ||
        FAILED(property(u"UnitType", unitType)) ||
        FAILED(xml_->AddTypedValue(unitType.get(), unit, nullptr, kDataTypeString)))
        return E_FAIL;
    // The properties are added in the order of this array.
    const std::pair<const WCHAR*, LONG> numbers[] = {
        {u"Multiple", limits.multiple},
        {u"MaxValue", limits.maximum},
        {u"MinValue", limits.minimum},
        {u"DefaultValue", limits.defaultValue},
    };
    for (const auto& [propertyName, number] : numbers) {
        zq::ComPtr<IXMLDOMElement> element;
        if (FAILED(property(propertyName, element)) || FAILED(xml_->AddIntegerValue(element.get(), number)))
            return E_FAIL;
    }
    if (FAILED(property(u"Mandatory", mandatory)) ||
        FAILED(xml_->AddTypedValue(mandatory.get(), u"Conditional", kKeywordsNamespace, kDataTypeQName)))
        return E_FAIL;
    return S_OK;
}

} // namespace PTProvider
