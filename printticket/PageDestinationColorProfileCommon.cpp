/*
 * Offers two choices of colour profile, the driver's or the application's, and carries the
 * application's choice from a ticket into the private DEVMODE. Capabilities get the feature plus a
 * ParameterDef for the URI, which the Application option refers to. Reading a ticket follows that
 * reference back to the URI text and hands it to ReadFeature. SetValue keeps the choice and the
 * profile's file name in two members, so it must have run before UpdateDevMode can mark a DEVMODE
 * for the application.
 */
#include "printticket/PageDestinationColorProfileCommon.h"

#include <optional>

#include "platform/ComPtr.h"
#include "platform/UrlPath.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

namespace {

// The third value is the function number; it is 0 because no driver function stands behind this
// keyword.
constexpr FeatureKeywordRow kRow{u"PageDestinationColorProfile", kKeywordsNamespace,     0, 19010,
                                 ValidateForm::ReadThenWrite,    MissingListAnswer::Fail};

// The parameter name must be the same in the option's ParameterRef and in the ParameterDef, since
// the reference is resolved by name.
constexpr WCHAR kUriParameter[] = u"PageDestinationColorProfileURI";
constexpr WCHAR kUriProperty[] = u"DestinationColorProfileURI";
constexpr WCHAR kApplicationOption[] = u"Application";
constexpr LONG kUriMaxLength = 260;
// Limits only the raw URI text that PathOfUri falls back to; the limit announced to applications
// is kUriMaxLength.
constexpr std::size_t kUriTextChars = 259;

// The extension keeps its dot, so fileName + extension gives back the full file name.
struct SplitPath {
    std::u16string drive;
    std::u16string fileName;
    std::u16string extension;
};

// Drive, file name and extension of a Windows path; null when a part is
// longer than a profile name can be.
std::optional<SplitPath> Split(std::u16string_view path)
{
    // Example: "C:\color\photo.v2.icm" gives drive "C:", file name "photo.v2" and extension
    // ".icm". The drive is cut off first, so "C:photo.icm" also yields "photo".
    SplitPath parts;
    if (path.size() >= 2 && path[1] == u':') {
        parts.drive = std::u16string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    // Both slash kinds count as separators, because the fallback of PathOfUri can pass on text
    // that is still a URI.
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // Without a dot, dot is npos and substr takes the whole name, leaving the extension empty.
    parts.fileName = std::u16string(name.substr(0, dot));
    if (dot != std::u16string_view::npos)
        parts.extension = std::u16string(name.substr(dot));
    if (parts.fileName.size() > kProfileNameChars || parts.extension.size() > kProfileNameChars)
        return std::nullopt;
    return parts;
}

// Turns a file URI into a Windows path. Text that cannot be converted, such as a plain path or
// another scheme, is returned as it stands, cut to 259 characters, and Split then decides whether
// it has a drive.
std::u16string PathOfUri(const std::u16string& uri)
{
    WCHAR path[MAX_PATH] = {};
    // The length goes in as the buffer's capacity in characters, not bytes.
    DWORD length = MAX_PATH;
    if (SUCCEEDED(PathCreateFromUrlW(uri.c_str(), path, &length, 0)))
        return path;
    return uri.substr(0, kUriTextChars);
}

} // namespace

CPageDestinationColorProfileCommon::CPageDestinationColorProfileCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kRow, holder)
{
}

HRESULT CPageDestinationColorProfileCommon::BuildOptions()
{
    // Clearing first keeps a second call from listing both options twice.
    options_.clear();
    for (LONG value : {kProfileFromDriver, kProfileFromApplication}) {
        OptionRecord record;
        record.value = value;
        GetOptionDisplayName(value, &record.displayName, 0, 0);
        options_.push_back(std::move(record));
    }
    MarkOptionsBuilt();
    return S_OK;
}

// Reports the driver's choice even after SetValue stored the application's; that one is read
// through ApplicationProfile() and reaches the DEVMODE in UpdateDevMode.
HRESULT CPageDestinationColorProfileCommon::GetValue(LONG* value, KeywordExtra*)
{
    if (!value)
        return E_INVALIDARG;
    *value = kProfileFromDriver;
    return S_OK;
}

// Stores the choice and, separately, the profile name. The choice is replaced on each call, while
// the name changes only when the URI yields a usable one, so choosing the driver's profile does
// not clear it.
HRESULT CPageDestinationColorProfileCommon::SetValue(LONG value, const KeywordExtra* extra)
{
    applicationProfile_ = value == kProfileFromApplication ? 1 : 0;
    // A null extra counts as an empty URI.
    const std::u16string uri = extra ? extra->text : std::u16string();
    std::optional<SplitPath> parts = Split(PathOfUri(uri));
    // Only a path with a drive names a profile; a share path keeps the
    // previous name.
    if (parts && !parts->drive.empty()) {
        std::u16string name = parts->fileName + parts->extension;
        // Split limits each part to 255 characters, but their sum can still be too long: 200 + 100
        // passes there and is refused here, leaving the old name.
        if (name.size() <= kProfileNameChars)
            profileName_ = std::move(name);
    }
    return S_OK;
}

HRESULT CPageDestinationColorProfileCommon::GetDisplayName(std::u16string* text)
{
    if (!text)
        return E_INVALIDARG;
    IUIResource* resources = Resources();
    if (!resources || !holder_)
        return E_FAIL;
    resources->LoadString(holder_->GetColorProfileNameId(), *text);
    return S_OK;
}

// Gives the same range, 0 to 260 characters with an empty default, that WriteUriParameterDef
// writes into the capabilities; change both together.
HRESULT CPageDestinationColorProfileCommon::GetStringLimits(StringLimits* record)
{
    if (!record)
        return E_INVALIDARG;
    record->minLength = 0;
    record->maxLength = kUriMaxLength;
    record->defaultValue.clear();
    return S_OK;
}

HRESULT CPageDestinationColorProfileCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option || !record)
        return E_INVALIDARG;
    // Only the application's option needs a URI; the driver's option stays without extras and
    // still succeeds.
    if (record->value != kProfileFromApplication)
        return S_OK;
    if (!xml_)
        return E_FAIL;
    // The ScoredProperty holds no value of its own, only a ParameterRef to the parameter;
    // ReadProfileUri walks the same structure in a ticket.
    zq::ComPtr<IXMLDOMElement> property;
    const HRESULT result = xml_->AddScoredProperty(option, kUriProperty, kKeywordsNamespace, property.put());
    if (FAILED(result))
        return result;
    return xml_->AddParameterRef(property.get(), kUriParameter);
}

HRESULT CPageDestinationColorProfileCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    if (!document)
        return E_INVALIDARG;
    const HRESULT result = WriteFeatureCapabilities(document);
    if (FAILED(result))
        return result;
    // The feature is already in the document at this point, so an E_FAIL from here does not mean
    // that nothing was written.
    return FAILED(WriteUriParameterDef()) ? E_FAIL : S_OK;
}

// Appends the ParameterDef that describes the URI parameter to the document's root. It fails at
// the first element that cannot be added, and what was added before that stays in the document.
HRESULT CPageDestinationColorProfileCommon::WriteUriParameterDef()
{
    IXMLDOMElement* root = xml_ ? xml_->Root() : nullptr;
    if (!root)
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> definition;
    if (FAILED(xml_->AddNamedElement(u"ParameterDef", kUriParameter, kKeywordsNamespace, definition.put(), root,
                                     kAppendToParent)))
        return E_FAIL;
    auto property = [&](const WCHAR* name, const WCHAR* uri, zq::ComPtr<IXMLDOMElement>& element) {
        return xml_->AddProperty(definition.get(), name, uri, element.put());
    };
    zq::ComPtr<IXMLDOMElement> dataType, unitType, maxLength, minLength, defaultValue, mandatory;
    // The chain creates each property before its value and stops at the first failure, so a value
    // is not added to a property that could not be made. "Conditional" means the parameter is
    // needed only when an option that refers to it is selected.
    if (FAILED(property(u"DataType", kKeywordsNamespace, dataType)) ||
        FAILED(xml_->AddTypedValue(dataType.get(), kDataTypeString, kXsdNamespace, kDataTypeQName)) ||
        FAILED(property(u"UnitType", kKeywordsNamespace, unitType)) ||
        FAILED(xml_->AddTypedValue(unitType.get(), u"characters", nullptr, kDataTypeString)) ||
        FAILED(property(u"MaxLength", kKeywordsNamespace, maxLength)) ||
        FAILED(xml_->AddIntegerValue(maxLength.get(), kUriMaxLength)) ||
        FAILED(property(u"MinLength", kKeywordsNamespace, minLength)) ||
        FAILED(xml_->AddIntegerValue(minLength.get(), 0)) ||
        FAILED(property(u"DefaultValue", kKeywordsNamespace, defaultValue)) ||
        FAILED(xml_->AddTypedValue(defaultValue.get(), u"", nullptr, kDataTypeString)) ||
        FAILED(property(u"Mandatory", kKeywordsNamespace, mandatory)) ||
        FAILED(xml_->AddTypedValue(mandatory.get(), u"Conditional", kKeywordsNamespace, kDataTypeQName)))
        return E_FAIL;
    return S_OK;
}

// Follows the chain from the option's ScoredProperty to its first ParameterRef, resolves the name
// found there, and reads the ParameterInit of that name. It uses xml_ directly, so CheckReady must
// have succeeded first, as ReadFromTicket ensures.
bool CPageDestinationColorProfileCommon::ReadProfileUri(IXMLDOMElement* option, std::u16string& uri) const
{
    zq::ComPtr<IXMLDOMElement> property;
    if (xml_->FindScoredProperty(option, kUriProperty, property.put()) != S_OK)
        return false;
    zq::ComPtr<IXMLDOMNodeList> references;
    long count = 0;
    zq::ComPtr<IXMLDOMNode> reference;
    if (xml_->GetElementsByName(property.get(), u"ParameterRef", references.put()) != S_OK ||
        FAILED(references->get_length(&count)) || count == 0 || references->get_item(0, reference.put()) != S_OK)
        return false;
    // The reference is a qualified name such as "ns1:SomeName". The prefix is the ticket's own
    // choice, so it is translated to its namespace URI before the ParameterInit is searched.
    std::u16string qualified, prefix, localName, nameUri;
    if (xml_->GetAttribute(reference.get(), u"name", nullptr, qualified) != S_OK ||
        FAILED(CPTXmlHandler::SplitQualifiedName(qualified.c_str(), prefix, localName)) || !xml_->Namespaces() ||
        xml_->Namespaces()->FindUri(prefix.c_str(), nameUri) != S_OK)
        return false;
    zq::ComPtr<IXMLDOMElement> init;
    if (xml_->FindParameterInit(localName.c_str(), nameUri.c_str(), init.put()) != S_OK)
        return false;
    return xml_->GetValueText(init.get(), uri, nullptr) == S_OK;
}

// Applies the ticket's choice through ReadFeature. A ticket without the feature, or without a
// selected option that can be found, is no error: the call succeeds and the stored choice stays.
HRESULT CPageDestinationColorProfileCommon::ReadFromTicket()
{
    const HRESULT ready = CheckReady();
    if (FAILED(ready))
        return ready;
    zq::ComPtr<IXMLDOMElement> feature;
    if (xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(), feature.put()) !=
        S_OK)
        return S_OK;
    KeywordName selected;
    zq::ComPtr<IXMLDOMElement> option;
    if (xml_->GetSelectedOption(feature.get(), selected.name, selected.uri) != S_OK ||
        xml_->FindOption(feature.get(), selected.name.c_str(), selected.uri.c_str(), option.put()) != S_OK)
        return S_OK;
    KeywordExtra extra;
    // An Application option whose URI cannot be read is passed over as a whole, so the application
    // flag is not set without a profile to go with it. Other options go on with empty extra text.
    if (selected.name == kApplicationOption && selected.uri == kKeywordsNamespace &&
        !ReadProfileUri(option.get(), extra.text))
        return S_OK;
    return ReadFeature(&extra);
}

// Adds the feature to a ticket that lacks it and leaves an existing one as it is, without looking
// at its option.
HRESULT CPageDestinationColorProfileCommon::ValidateTicket(IXMLDOMDocument2* ticket)
{
    const HRESULT attached = AttachForValidation(ticket);
    if (FAILED(attached))
        return attached;
    zq::ComPtr<IXMLDOMElement> feature;
    const HRESULT found = xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(),
                                                 feature.put());
    if (FAILED(found))
        return found;
    // S_OK means the feature was found; another success code means it is absent and has to be
    // written.
    if (found == S_OK)
        return S_OK;
    return WriteFeature(ticket, nullptr);
}

// Sets or clears one bit of the private flags in the caller's DEVMODE. A DEVMODE whose flags
// cannot be read is left alone and still counts as success.
HRESULT CPageDestinationColorProfileCommon::UpdateDevMode(DEVMODEW* devMode, DWORD size)
{
    if (!devMode || size == 0)
        return E_INVALIDARG;
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    IPTConvDev* converter = dataManager ? dataManager->GetConvDev() : nullptr;
    if (!converter)
        return E_FAIL;
    DWORD flags = 0;
    if (!converter->GetPrivateFlags(devMode, size, &flags))
        return S_OK;
    // The bit is cleared as well as set, so a mark from an earlier choice does not survive: 0x5
    // becomes 0x1 for the driver's profile, and 0x1 becomes 0x5 for the application's. Other bits
    // are kept.
    flags = applicationProfile_ ? flags | kJobFlagApplicationProfile : flags & ~kJobFlagApplicationProfile;
    converter->SetPrivateFlags(devMode, size, flags);
    return S_OK;
}

} // namespace PTProvider
