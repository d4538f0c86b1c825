/*
 * Loads a configuration file as an XML document and reads single numbers from it. Load must
 * succeed before a getter can answer, since each getter tests loaded_ first or along with its
 * arguments. Two getters read attributes of the root, the third finds its element by a path, and
 * all fetch the text through AttributeText before parsing it. They differ in how they treat text
 * that is no number: the version getter fails, the other two store 0.
 */
#include "api/cfgx/LightCfgXDataHandler.h"

#include <new>
#include <optional>
#include <string>

#include "api/cfgx/CfgXNodeValues.h"
#include "platform/WideFormat.h"
#include "services/CommonHelpers.h"
#include "settings/ZQXmlHandler.h"

using zq::xml::XmlNode;

namespace CFGXAPI {

namespace {

constexpr WCHAR kItemQuery[] = u"./%s/%s/%s";
constexpr SHORT kModelInfoSection = 30;
constexpr SHORT kUIInfoSection = 41;
constexpr SHORT kPrinterCategory = 114;
constexpr SHORT kVersion = 28;

std::optional<std::u16string> AttributeText(const CZQXmlHandler& xml, const XmlNode& node, SHORT attributeId)
{
    // An attribute id without a short name ends like a missing attribute, with no value.
    std::optional<std::u16string> name = AttributeShortName(attributeId, AttributeKind::Integer);
    std::u16string text;
    if (!name || xml.GetAttributeText(node, name->c_str(), nullptr, &text) != S_OK)
        return std::nullopt;
    return text;
}

// The count handed to the parsers includes the terminating null.
int TextCount(const std::u16string& text) { return static_cast<int>(text.size() + 1); }

} // namespace

CLightCfgXDataHandler::CLightCfgXDataHandler() = default;

CLightCfgXDataHandler::~CLightCfgXDataHandler()
{
    // The document goes before COM is released on this thread.
    xml_.reset();
}

bool CLightCfgXDataHandler::Load(LPCWSTR path)
{
    // Cleared first, so after a failed second Load the getters refuse instead of answering from
    // the earlier file.
    loaded_ = false;
    if (path == nullptr || !com_.Initialise())
        return false;
    if (!xml_)
        xml_.reset(new (std::nothrow) CZQXmlHandler());
    if (!xml_)
        return false;
    // A root without namespace declarations still loads (S_FALSE with a document).
    const HRESULT hr = xml_->Load(path);
    if (FAILED(hr) || xml_->Document() == nullptr)
        return false;
    loaded_ = true;
    return true;
}

bool CLightCfgXDataHandler::GetPrinterCategory(DWORD* category)
{
    if (category == nullptr || !loaded_)
        return false;
    std::optional<std::u16string> text = AttributeText(*xml_, xml_->Root(), kPrinterCategory);
    if (!text)
        return false;
    *category = 0;
    int magnitude = 0;
    if (ParseSignedIntegerW(&magnitude, nullptr, text->c_str(), TextCount(*text)))
        *category = static_cast<DWORD>(magnitude);
    return true;
}

bool CLightCfgXDataHandler::GetModelVersion(DWORD* version)
{
    if (version == nullptr || !loaded_)
        return false;
    std::optional<std::u16string> text = AttributeText(*xml_, xml_->Root(), kVersion);
    int parsed = 0;
    // A negative version is refused, because the cast to DWORD would turn -1 into 4294967295.
    if (!text || !ParseIntegerW(&parsed, text->c_str(), TextCount(*text)) || parsed < 0)
        return false;
    *version = static_cast<DWORD>(parsed);
    return true;
}

bool CLightCfgXDataHandler::GetCustomDriverInfo(DWORD* value)
{
    std::optional<std::u16string> section = ElementShortName(kModelInfoSection);
    std::optional<std::u16string> items = ElementShortName(kUIInfoSection);
    std::optional<std::u16string> item = ElementShortName(VocabularyId::CustomDriverInfo);
    if (value == nullptr || !loaded_ || !section || !items || !item)
        return false;
    XmlNode node;
    const std::u16string query = zq::FormatWide(kItemQuery, section->c_str(), items->c_str(), item->c_str());
    // A query without a match does not answer S_OK, so a file that lacks the item ends here with
    // false.
    if (xml_->SelectSingleNode(XmlNode(), query.c_str(), &node) != S_OK || !node.isElement())
        return false;
    std::optional<std::u16string> text = AttributeText(*xml_, node, VocabularyId::ValueAttr);
    // The item exists but has no value attribute: *value is not written, so the caller should set
    // its default before the call.
    if (!text)
        return true;
    int parsed = 0;
    *value = ParseIntegerW(&parsed, text->c_str(), TextCount(*text)) ? static_cast<DWORD>(parsed) : 0;
    return true;
}

} // namespace CFGXAPI
