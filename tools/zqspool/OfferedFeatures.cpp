/*
 * Reads the features and options of a print capabilities document and writes a print ticket from a
 * set of choices among them. Read fills a flat list in which a sub-feature refers to its parent by
 * index; FindFeature and FindOption return pointers into that list, and TicketText takes choices
 * made of such pointers. A further Read clears the list, so pointers and choices from before it
 * must not be used afterwards. The ticket is assembled as text, with option properties and
 * parameter defaults copied as XML from the document's nodes.
 */
#include "tools/zqspool/OfferedFeatures.h"

#include <algorithm>
#include <set>

#include "platform/BstrString.h"
#include "platform/Variant.h"
#include "platform/WideString.h"

namespace zq::spool {

namespace {

constexpr char16_t kOfferedFeaturesFrameworkNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

// The getter is a member pointer, so one helper serves names, namespaces, text and XML. A null
// node and a failed call both give an empty string.
std::u16string NodeText(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*getter)(BSTR*))
{
    zq::BstrString text;
    if (!node || FAILED((node->*getter)(text.put())))
        return {};
    return text.str();
}

// Base name and namespace are compared instead of the qualified name, so the prefix a document
// picks does not matter.
bool IsFrameworkElement(IXMLDOMNode* node, const char16_t* baseName)
{
    DOMNodeType type = NODE_INVALID;
    return node && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT &&
           NodeText(node, &IXMLDOMNode::get_baseName) == baseName &&
           NodeText(node, &IXMLDOMNode::get_namespaceURI) == kOfferedFeaturesFrameworkNamespace;
}

// Looks at direct children only and keeps document order. ReadFeatures relies on this to tell a
// feature's own sub-features from deeper ones.
std::vector<zq::ComPtr<IXMLDOMNode>> OfferedFeaturesChildren(IXMLDOMNode* parent, const char16_t* baseName)
{
    std::vector<zq::ComPtr<IXMLDOMNode>> found;
    zq::ComPtr<IXMLDOMNodeList> children;
    if (!parent || FAILED(parent->get_childNodes(children.put())) || !children)
        return found;
    long count = 0;
    children->get_length(&count);
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> child;
        // get_item reports a missing item with S_FALSE, which SUCCEEDED would accept, hence the
        // comparison with S_OK.
        if (children->get_item(i, child.put()) == S_OK && IsFrameworkElement(child.get(), baseName))
            found.push_back(std::move(child));
    }
    return found;
}

// An absent attribute and an empty one both come back as an empty string.
std::u16string AttributeText(IXMLDOMNode* node, const char16_t* name)
{
    zq::ComPtr<IXMLDOMElement> element = zq::ComPtr<IXMLDOMNode>::Share(node).As<IXMLDOMElement>(IID_IXMLDOMElement);
    zq::BstrString attribute(name);
    VARIANT value;
    VariantInit(&value);
    std::u16string text;
    if (element && element->getAttribute(attribute.get(), &value) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    // Frees the string that getAttribute allocated, so this has to run on the failing path too.
    VariantClear(&value);
    return text;
}

// The local part of a qualified name.
std::u16string LocalName(const std::u16string& qualified)
{
    // "psk:PageMediaSize" gives "PageMediaSize", so a comparison does not depend on the prefix.
    const std::size_t colon = qualified.find(u':');
    return colon == std::u16string::npos ? qualified : qualified.substr(colon + 1);
}

// The text of the first Value of a child Property with the local name.
std::u16string PropertyValue(IXMLDOMNode* parent, const char16_t* localName)
{
    for (const auto& property : OfferedFeaturesChildren(parent, u"Property")) {
        if (LocalName(AttributeText(property.get(), u"name")) != localName)
            continue;
        const auto values = OfferedFeaturesChildren(property.get(), u"Value");
        // The first property with the name decides; if it has no Value the result is empty and
        // later ones are not tried.
        return values.empty() ? std::u16string() : NodeText(values.front().get(), &IXMLDOMNode::get_text);
    }
    return {};
}

// Valid only for attributes in double quotes, where an apostrophe may stand as it is. Going
// character by character keeps the ampersand of an inserted entity from being escaped again.
std::u16string EscapedAttribute(const std::u16string& value)
{
    std::u16string text;
    for (char16_t c : value) {
        switch (c) {
        case u'&': text += u"&amp;"; break;
        case u'<': text += u"&lt;"; break;
        case u'"': text += u"&quot;"; break;
        default: text += c;
        }
    }
    return text;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "nothing" : text;
}

// The names of the ParameterRefs below a node, in document order.
void CollectParameterRefs(IXMLDOMNode* node, std::vector<std::u16string>& names)
{
    zq::ComPtr<IXMLDOMNodeList> children;
    if (!node || FAILED(node->get_childNodes(children.put())) || !children)
        return;
    long count = 0;
    children->get_length(&count);
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> child;
        if (children->get_item(i, child.put()) != S_OK)
            continue;
        // A reference is not searched for further ones; any other node is, at whatever depth.
        // Names used twice are listed twice, and TicketText drops the repeats.
        if (IsFrameworkElement(child.get(), u"ParameterRef"))
            names.push_back(AttributeText(child.get(), u"name"));
        else
            CollectParameterRefs(child.get(), names);
    }
}

} // namespace

bool OfferedFeatures::Read(IXMLDOMDocument2* capabilities)
{
    // Clearing first means that a failed Read leaves no features of an earlier document behind.
    features_.clear();
    featureElements_.clear();
    root_.reset();
    if (!capabilities || capabilities->get_documentElement(root_.put()) != S_OK || !root_)
        return false;
    // The ticket is written with the capabilities' own framework prefix.
    const std::u16string rootName = NodeText(root_.get(), &IXMLDOMNode::get_nodeName);
    const std::size_t colon = rootName.find(u':');
    // The colon is kept: "psf:PrintCapabilities" gives "psf:". A root without a prefix gives an
    // empty string, so the prefix can be put before any tag name without a test.
    prefix_ = colon == std::u16string::npos ? u"" : rootName.substr(0, colon + 1);
    ReadFeatures(root_.get(), std::nullopt);
    return true;
}

// Stores a feature before its sub-features, so a parent's index is always lower than its
// children's. Parents are held as indexes because growing the vector moves its elements.
void OfferedFeatures::ReadFeatures(IXMLDOMNode* parent, std::optional<std::size_t> parentIndex)
{
    for (const auto& element : OfferedFeaturesChildren(parent, u"Feature")) {
        OfferedFeature feature;
        feature.name = WideToUtf8(AttributeText(element.get(), u"name"));
        feature.displayName = WideToUtf8(PropertyValue(element.get(), u"DisplayName"));
        feature.parent = parentIndex;
        for (const auto& option : OfferedFeaturesChildren(element.get(), u"Option")) {
            feature.options.push_back(OfferedOption{WideToUtf8(AttributeText(option.get(), u"name")),
                                                    WideToUtf8(PropertyValue(option.get(), u"DisplayName")), option});
        }
        // The index is taken before the push, and both vectors grow together before the recursion;
        // otherwise features_ and featureElements_ would no longer match by index.
        const std::size_t index = features_.size();
        features_.push_back(std::move(feature));
        featureElements_.push_back(element);
        ReadFeatures(element.get(), index);
    }
}

// Returns the first feature of that name, top-level or nested, or null when there is none.
const OfferedFeature* OfferedFeatures::FindFeature(const std::string& name) const
{
    auto found = std::find_if(features_.begin(), features_.end(),
                              [&](const OfferedFeature& feature) { return feature.name == name; });
    return found == features_.end() ? nullptr : &*found;
}

const OfferedOption* OfferedFeatures::FindOption(const OfferedFeature& feature, const std::string& name)
{
    // An option without a name cannot be chosen by one.
    auto found = std::find_if(feature.options.begin(), feature.options.end(),
                              [&](const OfferedOption& option) { return !name.empty() && option.name == name; });
    return found == feature.options.end() ? nullptr : &*found;
}

std::string OfferedFeatures::FeatureNames() const
{
    std::vector<std::string> names;
    for (const OfferedFeature& feature : features_)
        names.push_back(feature.name);
    return JoinNames(names);
}

std::string OfferedFeatures::OptionNames(const OfferedFeature& feature)
{
    std::vector<std::string> names;
    for (const OfferedOption& option : feature.options) {
        // Left out because FindOption refuses an empty name, so listing one would offer something
        // that cannot be chosen.
        if (!option.name.empty())
            names.push_back(option.name);
    }
    return JoinNames(names);
}

// Builds the ticket's initial value for a parameter from the DefaultValue property of its
// definition. The result is empty when the definition, the property or its Value is absent, and
// the ticket then gets no entry for it.
std::u16string OfferedFeatures::ParameterInitText(const std::u16string& parameter) const
{
    for (const auto& definition : OfferedFeaturesChildren(root_.get(), u"ParameterDef")) {
        if (AttributeText(definition.get(), u"name") != parameter)
            continue;
        for (const auto& property : OfferedFeaturesChildren(definition.get(), u"Property")) {
            if (LocalName(AttributeText(property.get(), u"name")) != u"DefaultValue")
                continue;
            const auto values = OfferedFeaturesChildren(property.get(), u"Value");
            if (values.empty())
                return {};
            // The Value node is copied as XML and not as text, which keeps attributes such as its
            // type.
            return u"<" + prefix_ + u"ParameterInit name=\"" + EscapedAttribute(parameter) + u"\">" +
                   NodeText(values.front().get(), &IXMLDOMNode::get_xml) + u"</" + prefix_ + u"ParameterInit>";
        }
    }
    return {};
}

// Writes one feature, its chosen options and, by recursion, the sub-features that lead to a
// choice. The recursion ends because a child's index is higher than its parent's.
std::u16string OfferedFeatures::FeatureText(std::size_t index, const std::vector<Choice>& choices) const
{
    const OfferedFeature& feature = features_[index];
    std::u16string text = u"<" + prefix_ + u"Feature name=\"" +
                          EscapedAttribute(AttributeText(featureElements_[index].get(), u"name")) + u"\">";
    for (const Choice& choice : choices) {
        // Compared by address and not by name, so two features with the same name under different
        // parents stay apart.
        if (choice.feature != &feature)
            continue;
        IXMLDOMNode* option = choice.option->element.get();
        text += u"<" + prefix_ + u"Option name=\"" + EscapedAttribute(AttributeText(option, u"name")) + u"\">";
        // Only scored properties are copied; others, such as the display name, are left out of the
        // ticket.
        for (const auto& scored : OfferedFeaturesChildren(option, u"ScoredProperty"))
            text += NodeText(scored.get(), &IXMLDOMNode::get_xml);
        text += u"</" + prefix_ + u"Option>";
    }
    // Sub-features follow the parent's option, as in the capabilities.
    for (std::size_t child = 0; child < features_.size(); ++child) {
        if (features_[child].parent != index)
            continue;
        // A sub-feature is written if it or anything below it was chosen. With feature 2 under 1
        // under 0 and a choice only for 2, the walk goes 2, 1, 0, so 1 is written without an
        // option, to hold 2.
        const bool chosen = std::any_of(choices.begin(), choices.end(), [&](const Choice& choice) {
            for (const OfferedFeature* f = choice.feature; f; f = f->parent ? &features_[*f->parent] : nullptr) {
                if (f == &features_[child])
                    return true;
            }
            return false;
        });
        if (chosen)
            text += FeatureText(child, choices);
    }
    return text + u"</" + prefix_ + u"Feature>";
}

std::u16string OfferedFeatures::TicketText(const std::vector<Choice>& choices) const
{
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix_ + u"PrintTicket";
    zq::ComPtr<IXMLDOMNamedNodeMap> attributes;
    // The copied XML and the prefixed names inside it rely on the namespace declarations of the
    // capabilities' root, so its attributes are repeated on the ticket's root.
    if (root_ && SUCCEEDED(root_->get_attributes(attributes.put())) && attributes) {
        long count = 0;
        attributes->get_length(&count);
        for (long i = 0; i < count; ++i) {
            zq::ComPtr<IXMLDOMNode> attribute;
            if (attributes->get_item(i, attribute.put()) != S_OK)
                continue;
            text += u" " + NodeText(attribute.get(), &IXMLDOMNode::get_nodeName) + u"=\"" +
                    EscapedAttribute(NodeText(attribute.get(), &IXMLDOMNode::get_text)) + u"\"";
        }
    }
    text += u">";
    std::set<std::size_t> written;
    std::vector<std::u16string> parameters;
    for (const Choice& choice : choices) {
        // The pointer difference is the feature's index, which holds only for a feature inside
        // this object's own list, not for a copy.
        std::size_t top = static_cast<std::size_t>(choice.feature - features_.data());
        while (features_[top].parent)
            top = *features_[top].parent;
        // FeatureText covers every choice below a top-level feature, so a second choice under the
        // same one must not write it again.
        if (written.insert(top).second)
            text += FeatureText(top, choices);
        // Only options that were chosen contribute parameters, not everything the capabilities
        // define.
        CollectParameterRefs(choice.option->element.get(), parameters);
    }
    // Several options may refer to the same parameter; it is initialised once, after all features,
    // in order of first use.
    std::set<std::u16string> initialised;
    for (const std::u16string& parameter : parameters) {
        if (initialised.insert(parameter).second)
            text += ParameterInitText(parameter);
    }
    return text + u"</" + prefix_ + u"PrintTicket>";
}

} // namespace zq::spool
