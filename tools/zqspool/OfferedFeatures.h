// What a printer's PrintCapabilities offers, as zqspool ticket shows and
// selects it: every Feature (nested ones included) with its options, by the
// qualified names and display names of the document, and a ticket made of
// chosen options with the ParameterInits their sizes refer to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/xml/MsXml.h"

namespace zq::spool {

struct OfferedOption {
    std::string name;
    std::string displayName;
    zq::ComPtr<IXMLDOMNode> element;
};

struct OfferedFeature {
    std::string name;
    std::string displayName;
    // The index of the Feature this one is nested in.
    std::optional<std::size_t> parent;
    std::vector<OfferedOption> options;
};

class OfferedFeatures {
public:
    // Reads the Features of a capabilities document; false when it has no
    // root element.
    bool Read(IXMLDOMDocument2* capabilities);

    const std::vector<OfferedFeature>& Features() const { return features_; }
    const OfferedFeature* FindFeature(const std::string& name) const;
    static const OfferedOption* FindOption(const OfferedFeature& feature, const std::string& name);
    // "a, b, c" of the features' or a feature's options' names.
    std::string FeatureNames() const;
    static std::string OptionNames(const OfferedFeature& feature);

    // The text of a PrintTicket with the namespaces of the capabilities
    // holding one Feature per chosen option (nested as in the capabilities,
    // with only the option's ScoredProperties) and a ParameterInit holding
    // the DefaultValue of each parameter those refer to.
    struct Choice {
        const OfferedFeature* feature;
        const OfferedOption* option;
    };
    std::u16string TicketText(const std::vector<Choice>& choices) const;

private:
    void ReadFeatures(IXMLDOMNode* parent, std::optional<std::size_t> parentIndex);
    std::u16string FeatureText(std::size_t index, const std::vector<Choice>& choices) const;
    std::u16string ParameterInitText(const std::u16string& parameter) const;

    zq::ComPtr<IXMLDOMElement> root_;
    // The framework prefix of the capabilities with its colon ("psf:").
    std::u16string prefix_;
    std::vector<OfferedFeature> features_;
    // The Feature elements, by the index of their features_ entry.
    std::vector<zq::ComPtr<IXMLDOMNode>> featureElements_;
};

} // namespace zq::spool
