// The keyword's elements: Feature, ParameterInit and ParameterDef read from
// and written into tickets and capabilities documents. Writers either
// complete or return a failure; they do not take back what they appended.
#include "printticket/PTKeywordManagerBase.h"

#include <string_view>

#include "platform/ComPtr.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

namespace {

// The caller must have ruled out null, since a string_view cannot be built from it. The match is
// exact, so "qname" is not taken for "QName".
bool IsTextType(const WCHAR* dataType)
{
    return std::u16string_view(dataType) == kDataTypeQName || std::u16string_view(dataType) == kDataTypeString;
}

// Decimal counts as a number only here, for WriteParameterDef. The ParameterInit methods compare
// with integer alone, so a decimal parameter can be defined through this class but not read or
// written by them.
bool IsNumberType(const WCHAR* dataType)
{
    return std::u16string_view(dataType) == kDataTypeInteger || std::u16string_view(dataType) == kDataTypeDecimal;
}

} // namespace

// The null test comes before the readiness test, so a null ticket gives E_INVALIDARG even on a
// keyword that was never initialised. WriteFeature and RemoveFeature test in the opposite order
// and answer with the CheckReady failure first.
HRESULT CPTKeywordManagerBase::AttachForValidation(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    const HRESULT ready = CheckReady();
    if (FAILED(ready))
        return ready;
    return xml_->Attach(ticket);
}

HRESULT CPTKeywordManagerBase::AddOptionNamed(IXMLDOMNode* parent, const KeywordName& option, IXMLDOMElement** element)
{
    // An empty name writes an Option without name; a name is qualified only
    // when it has a namespace.
    const WCHAR* name = option.name.empty() ? nullptr : option.name.c_str();
    const WCHAR* uri = option.uri.empty() ? nullptr : option.uri.c_str();
    return xml_->AddOption(parent, name, uri, element);
}

// Keeps one element of a given name in the ticket: it takes the place of an element already there,
// or else becomes the last child of the root. The element must still be detached when it is passed
// in.
HRESULT CPTKeywordManagerBase::PlaceBelowRoot(IXMLDOMElement* element, const WCHAR* elementName, const WCHAR* name,
                                              const WCHAR* uri)
{
    IXMLDOMElement* root = xml_->Root();
    if (!root)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> existing;
    // The search must run before the new element joins the tree, or it could find the new element
    // itself and try to replace it with itself. That is why the callers create their elements with
    // kLeaveDetached.
    const HRESULT found = xml_->FindNamedElement(root, elementName, name, uri, existing.put());
    if (FAILED(found))
        return found;
    // An existing element is replaced through the root: one nested deeper
    // than the root's children cannot be, and the write fails.
    if (found == S_OK)
        return xml_->ReplaceChild(root, element, existing.get());
    return FAILED(root->appendChild(element, nullptr)) ? E_FAIL : S_OK;
}

// Carries the ticket's choice into the settings: Feature, then its selected option, then the
// option's number, then SetValue. The first failure ends the chain and SetValue is not reached.
HRESULT CPTKeywordManagerBase::ReadFeature(const KeywordExtra* extra)
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMElement> feature;
    // Testing against S_OK and not with FAILED lets S_FALSE out as well. A ticket without this
    // Feature, or a Feature without a selected option, therefore leaves the setting as it is and
    // is reported as S_FALSE.
    result = xml_->FindNamedElement(nullptr, u"Feature", name_.c_str(), uri_.c_str(), feature.put());
    if (result != S_OK)
        return result;
    KeywordName option;
    result = xml_->GetSelectedOption(feature.get(), option.name, option.uri);
    if (result != S_OK)
        return result;
    LONG value = 0;
    result = OptionToValue(&option, &value);
    if (FAILED(result))
        return result;
    return SetValue(value, extra);
}

// Writes the current setting as a Feature with one option, in place of any Feature of the same
// name below the root. The caller's pointer is cleared before the first test, so it is null after
// every failure.
HRESULT CPTKeywordManagerBase::WriteFeature(IXMLDOMDocument2* ticket, IXMLDOMElement** option)
{
    if (option)
        *option = nullptr;
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!ticket)
        return E_INVALIDARG;
    LONG value = 0;
    KeywordExtra extra;
    if (FAILED(GetValue(&value, &extra)))
        return E_FAIL;
    // This root only proves that the ticket has a document element. The placing below goes through
    // the handler's own root, so the ticket passed in must be the document the handler is attached
    // to.
    zq::ComPtr<IXMLDOMElement> root;
    if (ticket->get_documentElement(root.put()) != S_OK || !root)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> feature;
    // The Feature stays detached until the option name is known. If ValueToOption fails, the
    // ticket still holds its old Feature untouched.
    result = xml_->AddFeature(nullptr, name_.c_str(), uri_.c_str(), feature.put(), kLeaveDetached);
    if (FAILED(result))
        return result;
    KeywordName optionName;
    result = ValueToOption(value, &optionName);
    if (FAILED(result))
        return result;
    // From here on the old Feature is gone. A failure while the option is added leaves the new
    // Feature in the ticket without an option.
    if (FAILED(PlaceBelowRoot(feature.get(), u"Feature", name_.c_str(), uri_.c_str())))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> written;
    result = AddOptionNamed(feature.get(), optionName, written.put());
    if (FAILED(result))
        return result;
    // Detaching hands the reference to the caller, who must release it. With a null option pointer
    // the ComPtr drops its reference here and the element lives on in the document alone.
    if (option)
        *option = written.detach();
    return S_OK;
}

// A validated ticket keeps no option the printer cannot do: the Feature is
// written from the settings whether or not its option could be read, and the
// first failure is the answer.
HRESULT CPTKeywordManagerBase::ValidateFeature(IXMLDOMDocument2* ticket)
{
    const HRESULT attached = AttachForValidation(ticket);
    if (FAILED(attached))
        return attached;
    // Reading must come first: it moves the ticket's choice into the settings, and the write then
    // puts back what the settings made of it. The other way round, the old setting would overwrite
    // the choice before it was read.
    const HRESULT read = ReadFeature(nullptr);
    const HRESULT written = WriteFeature(ticket, nullptr);
    // S_FALSE from the read is no failure. A ticket without the Feature gives read S_FALSE and
    // written S_OK, so it gains the Feature and the result is S_OK. If the read gives E_FAIL and
    // the write succeeds, the result is E_FAIL although the Feature was rewritten.
    if (FAILED(read))
        return read;
    return FAILED(written) ? written : S_OK;
}

// The ticket is only tested for null; the Feature is searched and removed below the handler's
// root, so both must belong to the same document.
HRESULT CPTKeywordManagerBase::RemoveFeature(IXMLDOMDocument2* ticket)
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!ticket)
        return E_INVALIDARG;
    IXMLDOMElement* root = xml_->Root();
    zq::ComPtr<IXMLDOMElement> feature;
    result = xml_->FindNamedElement(root, u"Feature", name_.c_str(), uri_.c_str(), feature.put());
    if (FAILED(result))
        return result;
    // A Feature that is not there is a failure here, while ReadFeature passes the same S_FALSE on
    // as a harmless result.
    if (result != S_OK)
        return E_FAIL;
    return xml_->RemoveChild(root, feature.get()) == S_OK ? S_OK : E_FAIL;
}

// The ParameterInit counterpart of ReadFeature. An absent element or value comes back as S_FALSE
// before SetValue is called, so the setting keeps its value.
HRESULT CPTKeywordManagerBase::ReadParameterInit(const WCHAR* dataType)
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!dataType || (!IsTextType(dataType) && std::u16string_view(dataType) != kDataTypeInteger))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> init;
    result = xml_->FindParameterInit(name_.c_str(), uri_.c_str(), init.put());
    if (result != S_OK)
        return result;
    // Both carriers go to SetValue whatever the type. A text value fills extra.text and leaves
    // number at 0; an integer fills number and leaves extra as constructed, so the keyword class
    // must know which one to use.
    LONG number = 0;
    KeywordExtra extra;
    result = IsTextType(dataType) ? xml_->GetValueText(init.get(), extra.text, nullptr)
                                  : xml_->GetIntegerValue(init.get(), &number);
    if (result != S_OK)
        return result;
    return SetValue(number, &extra);
}

// Fetches the value before it builds anything, so a keyword that cannot give its value leaves the
// ticket unchanged. Apart from the readiness and null-ticket tests, every failure is reduced to
// E_FAIL.
HRESULT CPTKeywordManagerBase::WriteParameterInit(IXMLDOMDocument2* ticket, const WCHAR* dataType)
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!ticket)
        return E_INVALIDARG;
    if (!dataType || (!IsTextType(dataType) && std::u16string_view(dataType) != kDataTypeInteger))
        return E_FAIL;
    LONG number = 0;
    KeywordExtra extra;
    if (FAILED(GetValue(&number, &extra)))
        return E_FAIL;
    // The element is placed before its Value is added. If adding the Value fails, the ticket is
    // left with an empty ParameterInit in place of the former one.
    zq::ComPtr<IXMLDOMElement> init;
    if (FAILED(xml_->AddNamedElement(u"ParameterInit", name_.c_str(), uri_.c_str(), init.put(), nullptr,
                                     kLeaveDetached)) ||
        FAILED(PlaceBelowRoot(init.get(), u"ParameterInit", name_.c_str(), uri_.c_str())))
        return E_FAIL;
    // A text Value has no type attribute; an integer one is xsd:integer.
    result = IsTextType(dataType) ? xml_->AddTypedValue(init.get(), extra.text.c_str(), nullptr, nullptr)
                                  : xml_->AddIntegerValue(init.get(), number);
    return FAILED(result) ? E_FAIL : S_OK;
}

// As a Feature: a value that cannot be read is replaced with the setting.
HRESULT CPTKeywordManagerBase::ValidateParameterInit(IXMLDOMDocument2* ticket, const WCHAR* dataType)
{
    const HRESULT attached = AttachForValidation(ticket);
    if (FAILED(attached))
        return attached;
    const HRESULT read = ReadParameterInit(dataType);
    const HRESULT written = WriteParameterInit(ticket, dataType);
    if (FAILED(read))
        return read;
    return FAILED(written) ? written : S_OK;
}

// Writes a parameter that need not be the keyword's own: name and number come from the caller and
// the namespace is fixed, so name_ and uri_ play no part. One keyword can use it for several
// parameters.
HRESULT CPTKeywordManagerBase::WriteIntegerParameterInit(IXMLDOMNode* parent, const WCHAR* name, LONG number)
{
    if (FAILED(CheckReady()) || !parent || !name)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> init;
    if (FAILED(xml_->AddNamedElement(u"ParameterInit", name, kKeywordsNamespace, init.put(), nullptr, kLeaveDetached)))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> existing;
    const HRESULT found = xml_->FindParameterInit(name, kKeywordsNamespace, existing.put());
    if (FAILED(found))
        return E_FAIL;
    // The search takes no parent, but the replacement goes through the one given here. The caller
    // must therefore pass the node under which an existing ParameterInit of that name would stand.
    const HRESULT placed = found == S_OK ? xml_->ReplaceChild(parent, init.get(), existing.get())
                                         : parent->appendChild(init.get(), nullptr);
    if (FAILED(placed) || FAILED(xml_->AddIntegerValue(init.get(), number)))
        return E_FAIL;
    return S_OK;
}

// Appends the Feature to the root at once, without looking for an earlier one, so a second call on
// the same document adds a second Feature. Selection type, display name and hide mark are added
// before the caller adds options.
HRESULT CPTKeywordManagerBase::WriteCapabilitiesFeature(IXMLDOMElement** feature)
{
    IXMLDOMElement* root = xml_->Root();
    if (!root)
        return E_FAIL;
    HRESULT result = xml_->AddFeature(root, name_.c_str(), uri_.c_str(), feature, kAppendToParent);
    if (FAILED(result))
        return E_FAIL;
    KeywordName selection;
    zq::ComPtr<IXMLDOMElement> property;
    // A selection number without a known name fails the whole Feature. A class that does not
    // override GetSelectionType is looked up with 0.
    if (FAILED(LookupSelectionType(GetSelectionType(), &selection)) ||
        FAILED(xml_->AddProperty(*feature, u"SelectionType", kFrameworkNamespace, property.put())) ||
        FAILED(xml_->AddTypedValue(property.get(), selection.name.c_str(), selection.uri.c_str(), kDataTypeQName)))
        return E_FAIL;
    std::u16string displayName;
    if (FAILED(GetDisplayName(&displayName)))
        return E_FAIL;
    // An empty display name is allowed and simply writes no element; only a failing GetDisplayName
    // or a failing write ends the Feature.
    if (!displayName.empty() && FAILED(xml_->AddDisplayName(*feature, displayName.c_str())))
        return E_FAIL;
    if (IsHidden() && FAILED(xml_->AddDisplayUIHide(*feature)))
        return E_FAIL;
    return S_OK;
}

// Returns nothing because one bad option must not cost the whole capabilities document.
void CPTKeywordManagerBase::WriteCapabilitiesOption(IXMLDOMElement* feature, const OptionRecord& record)
{
    // An option the keyword cannot name, or that cannot be made, is left out.
    KeywordName name;
    zq::ComPtr<IXMLDOMElement> option;
    if (FAILED(ValueToOption(record.value, &name)) || FAILED(AddOptionNamed(feature, name, option.put())))
        return;
    KeywordName constraint;
    // A constraint number without a known name leaves the option without a constraint mark, but
    // the option itself stays.
    if (SUCCEEDED(LookupConstraintKind(record.constraint, &constraint)))
        xml_->SetConstrained(option.get(), constraint.name.c_str(), constraint.uri.c_str());
    if (!record.displayName.empty())
        xml_->AddDisplayName(option.get(), record.displayName.c_str());
    // Both hooks run once the option stands below its Feature with constraint and name. Their
    // results are ignored, so an override that fails leaves the option as far as it got.
    AddOptionProperties(option.get(), &record);
    AddOptionExtras(option.get(), &record);
}

// One body serves both record kinds. The member pointer names a virtual function, so the call
// reaches the derived class's override. OptionRecordEx has to be usable as an OptionRecord,
// because the option writer takes only that.
template <class Record>
HRESULT CPTKeywordManagerBase::WriteCapabilitiesOf(IXMLDOMDocument2* document,
                                                   HRESULT (CPTKeywordManagerBase::*getOptions)(std::vector<Record>*))
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!document)
        return E_INVALIDARG;
    // The options are built before the list is fetched and before anything is appended, so a
    // keyword that cannot build them adds no Feature to the document.
    if (FAILED(BuildOptions()))
        return E_FAIL;
    // A failure after the Feature is appended leaves it partly written.
    zq::ComPtr<IXMLDOMElement> feature;
    if (FAILED(result = WriteCapabilitiesFeature(feature.put())))
        return result;
    std::vector<Record> records;
    if (FAILED((this->*getOptions)(&records)))
        return E_FAIL;
    for (const Record& record : records)
        WriteCapabilitiesOption(feature.get(), record);
    // Runs after the last option, so an override finds the Feature complete. Its result does not
    // affect the answer.
    FinishFeature(feature.get());
    return S_OK;
}

HRESULT CPTKeywordManagerBase::WriteFeatureCapabilities(IXMLDOMDocument2* document)
{
    return WriteCapabilitiesOf<OptionRecord>(document, &CPTKeywordManagerBase::GetOptions);
}

// For classes that override GetOptionsEx. The base form leaves the list empty, which would give a
// Feature without options.
HRESULT CPTKeywordManagerBase::WriteFeatureCapabilitiesEx(IXMLDOMDocument2* document)
{
    return WriteCapabilitiesOf<OptionRecordEx>(document, &CPTKeywordManagerBase::GetOptionsEx);
}

// Describes a parameter in the capabilities document: data type, unit type, limits, mandatory mark
// and names, in that order. The definition is appended to the root first, so a later failure
// leaves it there partly written.
HRESULT CPTKeywordManagerBase::WriteParameterDef(IXMLDOMDocument2* document, const WCHAR* dataType,
                                                 const WCHAR* unitType, const WCHAR* mandatory)
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    if (!document || !dataType || !unitType || !mandatory)
        return E_INVALIDARG;
    IXMLDOMElement* root = xml_->Root();
    if (!root || FAILED(BuildOptions()))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> definition;
    zq::ComPtr<IXMLDOMElement> dataTypeProperty;
    zq::ComPtr<IXMLDOMElement> unitTypeProperty;
    if (FAILED(xml_->AddNamedElement(u"ParameterDef", name_.c_str(), uri_.c_str(), definition.put(), root,
                                     kAppendToParent)) ||
        FAILED(xml_->AddProperty(definition.get(), u"DataType", kFrameworkNamespace, dataTypeProperty.put())) ||
        FAILED(xml_->AddTypedValue(dataTypeProperty.get(), dataType, kXsdNamespace, kDataTypeQName)) ||
        FAILED(xml_->AddProperty(definition.get(), u"UnitType", kFrameworkNamespace, unitTypeProperty.put())) ||
        FAILED(xml_->AddTypedValue(unitTypeProperty.get(), unitType, nullptr, kDataTypeString)))
        return E_FAIL;
    // The data type decides which limits are written: "string" and "QName" get lengths, "integer"
    // and "decimal" get a range. Another type fails here, after the definition has already been
    // appended.
    if (IsTextType(dataType))
        result = WriteStringLimits(definition.get());
    else if (IsNumberType(dataType))
        result = WriteIntegerLimits(definition.get());
    else
        result = E_FAIL;
    zq::ComPtr<IXMLDOMElement> mandatoryProperty;
    if (FAILED(result) ||
        FAILED(xml_->AddProperty(definition.get(), u"Mandatory", kFrameworkNamespace, mandatoryProperty.put())) ||
        FAILED(xml_->AddTypedValue(mandatoryProperty.get(), mandatory, kKeywordsNamespace, kDataTypeQName)))
        return E_FAIL;
    std::u16string displayName;
    if (FAILED(GetDisplayName(&displayName)) ||
        (!displayName.empty() && FAILED(xml_->AddDisplayName(definition.get(), displayName.c_str()))) ||
        (IsHidden() && FAILED(xml_->AddDisplayUIHide(definition.get()))))
        return E_FAIL;
    return S_OK;
}

namespace {

HRESULT AddValueProperty(CPTXmlHandler* xml, IXMLDOMElement* parent, const WCHAR* name, const WCHAR* text)
{
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml->AddProperty(parent, name, kFrameworkNamespace, property.put())) ||
        FAILED(xml->AddTypedValue(property.get(), text, nullptr, kDataTypeString)))
        return E_FAIL;
    return S_OK;
}

HRESULT AddIntegerProperty(CPTXmlHandler* xml, IXMLDOMElement* parent, const WCHAR* name, LONG number)
{
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml->AddProperty(parent, name, kFrameworkNamespace, property.put())) ||
        FAILED(xml->AddIntegerValue(property.get(), number)))
        return E_FAIL;
    return S_OK;
}

} // namespace

// The base GetStringLimits returns S_OK without touching the record, so a class that does not
// override it writes the record's initial values.
HRESULT CPTKeywordManagerBase::WriteStringLimits(IXMLDOMElement* parameterDef)
{
    StringLimits limits;
    if (!parameterDef || FAILED(GetStringLimits(&limits)) ||
        FAILED(AddValueProperty(xml_, parameterDef, u"DefaultValue", limits.defaultValue.c_str())) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"MinLength", limits.minLength)) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"MaxLength", limits.maxLength)))
        return E_FAIL;
    return S_OK;
}

// Serves decimal parameters too, so their limits are also written as integers. Without an override
// of GetIntegerLimits the record's initial values are written.
HRESULT CPTKeywordManagerBase::WriteIntegerLimits(IXMLDOMElement* parameterDef)
{
    IntegerLimits limits;
    if (!parameterDef || FAILED(GetIntegerLimits(&limits)) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"Multiple", limits.multiple)) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"MaxValue", limits.maximum)) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"MinValue", limits.minimum)) ||
        FAILED(AddIntegerProperty(xml_, parameterDef, u"DefaultValue", limits.defaultValue)))
        return E_FAIL;
    return S_OK;
}

} // namespace PTProvider
