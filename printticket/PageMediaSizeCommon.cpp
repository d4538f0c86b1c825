/*
 * Translates the paper size between the settings engine, the capabilities document and print
 * tickets. Lengths are 0.1 mm in the engine and microns in the documents, so each crossing
 * multiplies or divides by 100. Reading a ticket collects width and height into the extra data,
 * and SetValue selects the paper before it applies those lengths. Writing adds the lengths to the
 * Option, or references to parameters for the custom size. customSizeWritten_ carries that choice
 * from AddSizeProperties to the writers, which clear it beforehand and then write or remove the
 * parameters to match.
 */
#include "printticket/PageMediaSizeCommon.h"

#include <array>

#include "platform/ComPtr.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTXmlHandler.h"
#include "services/CommonHelpers.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "settings/UICoreDataValidater.h"

namespace PTProvider {

namespace {

constexpr DWORD kPaperFunction = 9;
constexpr WORD kPaperMapping = 19000;
constexpr DWORD kWidthFunction = 10;
constexpr DWORD kLengthFunction = 11;
constexpr DWORD kWidthInchFunction = 12;
constexpr DWORD kLengthInchFunction = 13;
constexpr DWORD kPaperListFunction = 34;
constexpr DWORD kPaperModeFunction = 112;
constexpr LONG kUserSizeElement = 256;
// Element ids from here on are papers the settings engine made for users.
constexpr LONG kFirstUserPaper = 10000;
constexpr DWORD kEveryElement = 0;
constexpr DWORD kLogicallyKept = 3;
constexpr LONG kMicronsPerTenthMm = 100;
constexpr std::size_t kOptionNameChars = 64;

constexpr WCHAR kUserPaperPrefix[] = u"ZQUserDefinePaper";
constexpr WCHAR kCustomSizeOption[] = u"CustomMediaSize";
constexpr WCHAR kWidthProperty[] = u"MediaSizeWidth";
constexpr WCHAR kHeightProperty[] = u"MediaSizeHeight";
constexpr WCHAR kWidthParameter[] = u"PageMediaSizeMediaSizeWidth";
constexpr WCHAR kHeightParameter[] = u"PageMediaSizeMediaSizeHeight";

struct CustomSizeParameter {
    const WCHAR* name;
    DWORD functionId;
};
// Definitions, inits and removal all walk this table, so the parameters that are written are also
// the ones that are cleaned up.
constexpr CustomSizeParameter kCustomSizeParameters[] = {
    {kWidthParameter, kWidthFunction},
    {kHeightParameter, kLengthFunction},
};

DWORD CurrentOr(UICore::CUICore* engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return engine->GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

// A ticket length in microns as 0.1 mm; 0 and negative lengths are kept.
LONG TenthsMmOf(LONG microns) { return microns > 0 ? microns / kMicronsPerTenthMm : microns; }

// 0.1 mm as 0.01 inch, rounded half up.
LONG HundredthsInchOf(LONG tenthsMm) { return tenthsMm == 0 ? 0 : (tenthsMm * 100 + 127) / 254; }

// Sets one length in both units. 2100 (210 mm) goes to the inch function as (210000 + 127) / 254 =
// 827, that is 8.27 inches.
void ApplyCustomLength(UICore::CUICore* engine, DWORD functionId, DWORD inchFunctionId, LONG tenthsMm)
{
    LONG current = 0;
    // An equal length ends the work before either function is written; a failed read goes on to
    // write both.
    if (engine->GetIntValue(functionId, &current, nullptr, nullptr, 0) == S_OK && current == tenthsMm)
        return;
    // The selection of the size is what the keyword reports; the lengths
    // follow it where the engine takes them.
    engine->SetIntValue(functionId, tenthsMm, nullptr, 0);
    engine->SetIntValue(inchFunctionId, HundredthsInchOf(tenthsMm), nullptr, 0);
}

} // namespace

CPageMediaSizeCommon::CPageMediaSizeCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(FeatureKeywordRow{u"PageMediaSize", kKeywordsNamespace, kPaperFunction, kPaperMapping,
                                                ValidateForm::OwnWriteOnly, MissingListAnswer::InvalidArgument,
                                                u"ZQCustomPaperSize"},
                              holder)
{
}

// The holder is tested before it is used, and callers rely on that: SetValue reads holder_ without
// a further check once this has passed.
bool CPageMediaSizeCommon::HasEngine() const { return holder_ && holder_->DataManager() && Engine(); }

HRESULT CPageMediaSizeCommon::BuildOptions()
{
    if (!HasEngine())
        return E_FAIL;
    UICore::CUICore* engine = Engine();
    const DWORD paperList = CurrentOr(engine, kPaperListFunction, 0);
    const DWORD paperMode = CurrentOr(engine, kPaperModeFunction, 0);
    // An engine of another type gives null here, and then paper mode 1 alone does not widen the
    // list.
    const auto* validator = dynamic_cast<const UICore::CUICoreDataValidater*>(engine);
    const bool secondList = validator && validator->SecondListMode() != 0;
    // Paper list 1 or 2 is enough by itself; otherwise paper mode 1 and a nonzero second list mode
    // are both needed. List 0 with mode 1 and second list mode 0 therefore uses kLogicallyKept.
    const bool everyElement = paperList == 1 || paperList == 2 || (paperMode == 1 && secondList);
    return BuildOptionListByMode(&options_, everyElement ? kEveryElement : kLogicallyKept);
}

// The extra data is required for every paper, although its lengths are used for the user-defined
// size alone.
HRESULT CPageMediaSizeCommon::SetValue(LONG value, const KeywordExtra* extra)
{
    if (!extra)
        return E_INVALIDARG;
    if (!HasEngine())
        return E_FAIL;
    // The paper is selected first, and a failure here leaves the custom lengths untouched.
    const HRESULT result = SetSettingValue(value, nullptr, 0);
    if (FAILED(result))
        return result;
    // A paper source that the media type just switched decides the size
    // itself; a negative length is no size.
    const SIZE& size = extra->size;
    // InputBinFlagChanged is set by the media type keyword, so this condition relies on the media
    // type having been handled earlier in the pass. Both lengths must pass before either is
    // applied.
    if (value == kUserSizeElement && holder_->GetState(KeywordState::InputBinFlagChanged) == 0 && size.cx >= 0 &&
        size.cy >= 0) {
        ApplyCustomLength(Engine(), kWidthFunction, kWidthInchFunction, size.cx);
        ApplyCustomLength(Engine(), kLengthFunction, kLengthInchFunction, size.cy);
    }
    return result;
}

HRESULT CPageMediaSizeCommon::ValueToOption(LONG value, KeywordName* option)
{
    if (!HasEngine())
        return E_FAIL;
    if (!option)
        return E_INVALIDARG;
    // Ids below 10000 go through the mapping or a custom name. From there on the number itself
    // forms the name: 10000 becomes ZQUserDefinePaper10000 in the private namespace.
    if (value < kFirstUserPaper)
        return MappedOrCustomOption(value, option);
    std::array<WCHAR, kOptionNameChars> buffer{};
    const HRESULT result = FormatStringWHr(buffer.data(), buffer.size(), u"%s%d", kUserPaperPrefix, value);
    if (FAILED(result))
        return result;
    *option = KeywordName{buffer.data(), kPrivateNamespace};
    return S_OK;
}

// Tries three readings in order: the mapping table, a user paper number, then a custom option
// name. The last one's result is the answer when the others fail.
HRESULT CPageMediaSizeCommon::OptionToValue(const KeywordName* option, LONG* value)
{
    if (!option || !value)
        return E_INVALIDARG;
    if (!HasEngine())
        return E_FAIL;
    // The mapping goes first so that a name found there is not parsed as a number.
    if (SUCCEEDED(CPTKeywordManagerBase::OptionToValue(option, value)))
        return S_OK;
    // A user paper is known by its number after any characters of the
    // prefix, whatever namespace it is in.
    if (ParseNumberAfterCharsOf(kUserPaperPrefix, option->name.c_str(), value) == S_OK)
        return S_OK;
    return ParseCustomOptionName(option->name.c_str(), value);
}

// Gives the lengths in 0.1 mm, which callers turn into microns. The engine is used without a
// check, so callers must have one before they come here.
SIZE CPageMediaSizeCommon::PaperAttributes(LONG value)
{
    UICore::CUICore* engine = Engine();
    const auto element = UICore::CNodeDataAccessor::Element(kPaperFunction, static_cast<DWORD>(value));
    LONG width = 0;
    LONG length = 0;
    // A failed read resets the length to 0, whatever the call left in the variable; the other
    // length is still read.
    if (engine->GetAttribute(element, UICore::EngineAttr::PaperWidth, &width) != S_OK)
        width = 0;
    if (engine->GetAttribute(element, UICore::EngineAttr::PaperLength, &length) != S_OK)
        length = 0;
    return SIZE{width, length};
}

void CPageMediaSizeCommon::AddSizeProperties(IXMLDOMElement* option, const KeywordName& name, LONG width, LONG length)
{
    // A child that cannot be made is left out; the others are still written.
    if (name == KeywordName{kCustomSizeOption, kKeywordsNamespace}) {
        // The custom size has no fixed lengths, so width and length are ignored and each property
        // refers to its parameter instead.
        for (auto [property, parameter] :
             {std::pair{kWidthProperty, kWidthParameter}, std::pair{kHeightProperty, kHeightParameter}}) {
            zq::ComPtr<IXMLDOMElement> scored;
            if (SUCCEEDED(xml_->AddScoredProperty(option, property, kKeywordsNamespace, scored.put())))
                xml_->AddParameterRef(scored.get(), parameter);
        }
        // Tells the calling writer that the document now needs the matching parameter definitions
        // or inits. Nothing here clears it, so the writer must do so before it adds options.
        customSizeWritten_ = 1;
        return;
    }
    for (auto [property, microns] : {std::pair{kWidthProperty, width}, std::pair{kHeightProperty, length}}) {
        zq::ComPtr<IXMLDOMElement> scored;
        if (SUCCEEDED(xml_->AddScoredProperty(option, property, kKeywordsNamespace, scored.put())))
            xml_->AddIntegerValue(scored.get(), microns);
    }
}

HRESULT CPageMediaSizeCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    // Returns success without adding anything, so the Option stays valid without its lengths.
    if (!option || !record || !HasEngine())
        return S_OK;
    // The capabilities name sizes by the mapping table alone.
    KeywordName name;
    // The base lookup is called directly to bypass this class's ValueToOption, which would invent
    // names for user papers. A value without a mapping gets an empty name, which is not the custom
    // size, and so receives plain lengths.
    if (FAILED(CPTKeywordManagerBase::ValueToOption(record->value, &name)))
        name = KeywordName{};
    const SIZE paper = PaperAttributes(record->value);
    AddSizeProperties(option, name, paper.cx * kMicronsPerTenthMm, paper.cy * kMicronsPerTenthMm);
    return S_OK;
}

HRESULT CPageMediaSizeCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    if (!document)
        return E_INVALIDARG;
    // Cleared before the options are written, or a custom size from an earlier document would add
    // definitions that nothing here refers to.
    customSizeWritten_ = 0;
    const HRESULT result = WriteFeatureCapabilities(document);
    if (FAILED(result))
        return result;
    IXMLDOMElement* root = xml_->Root();
    if (!root)
        return E_FAIL;
    // The definitions follow the options because only then is it known whether a custom size was
    // among them.
    if (customSizeWritten_ && FAILED(WriteCustomSizeDefinitions(root)))
        return E_FAIL;
    return S_OK;
}

HRESULT CPageMediaSizeCommon::WriteCustomSizeDefinitions(IXMLDOMElement* root)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    for (const CustomSizeParameter& parameter : kCustomSizeParameters) {
        IntegerLimits limits;
        // The engine supplies the current length as the default together with its lower and upper
        // limits, in 0.1 mm. One unreadable length fails the whole set.
        if (engine->GetIntValue(parameter.functionId, &limits.defaultValue, &limits.minimum, &limits.maximum, 0) !=
            S_OK)
            return E_FAIL;
        // All three values must be converted, since the definition is declared in microns: a
        // minimum of 890 becomes 89000.
        limits.defaultValue *= kMicronsPerTenthMm;
        limits.minimum *= kMicronsPerTenthMm;
        limits.maximum *= kMicronsPerTenthMm;
        // Any whole micron is allowed, though ReadFromTicket keeps only whole 0.1 mm: 210050
        // microns become 2100.
        limits.multiple = 1;
        if (FAILED(AppendIntegerParameterDef(root, parameter.name, limits, u"microns")))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CPageMediaSizeCommon::ReadOptionLength(IXMLDOMElement* option, const WCHAR* property, bool customSize,
                                               LONG* microns)
{
    zq::ComPtr<IXMLDOMElement> scored;
    const HRESULT found = xml_->FindScoredProperty(option, property, scored.put());
    if (FAILED(found))
        return E_FAIL;
    // A missing property is kept apart from an unreadable one, because ReadFromTicket passes
    // S_FALSE on for the width but turns it into a failure for the height.
    if (found != S_OK)
        return S_FALSE;
    // A literal number is taken first, even for the custom size; the parameter is looked up only
    // without one.
    if (xml_->GetIntegerValue(scored.get(), microns) == S_OK)
        return S_OK;
    // Only the custom size may take its length from a parameter, so a fixed size without a
    // readable number fails.
    if (!customSize)
        return E_FAIL;
    // The custom size refers to a ParameterInit by its first ParameterRef.
    zq::ComPtr<IXMLDOMNodeList> references;
    zq::ComPtr<IXMLDOMNode> reference;
    std::u16string parameter;
    zq::ComPtr<IXMLDOMElement> init;
    // Follows the reference to its name, then to the ParameterInit of that name and its number. An
    // empty list makes get_item return S_FALSE, which ends in E_FAIL like any other broken link in
    // the chain.
    if (FAILED(xml_->GetElementsByName(scored.get(), u"ParameterRef", references.put())) ||
        references->get_item(0, reference.put()) != S_OK || !reference ||
        xml_->GetAttribute(reference.get(), u"name", nullptr, parameter) != S_OK ||
        xml_->FindParameterInit(parameter.c_str(), nullptr, init.put()) != S_OK ||
        xml_->GetIntegerValue(init.get(), microns) != S_OK)
        return E_FAIL;
    return S_OK;
}

HRESULT CPageMediaSizeCommon::ReadFromTicket()
{
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMElement> feature;
    result = xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(),
                                    feature.put());
    // Returned unchanged here and in the next two steps, so a success code other than S_OK stays
    // distinct from an error.
    if (result != S_OK)
        return result;
    KeywordName selected;
    result = xml_->GetSelectedOption(feature.get(), selected.name, selected.uri);
    if (result != S_OK)
        return result;
    zq::ComPtr<IXMLDOMElement> option;
    result = xml_->FindOption(feature.get(), selected.name.c_str(), selected.uri.c_str(), option.put());
    if (result != S_OK)
        return result;
    // Name and namespace must both match; the same name in another namespace is read as a fixed
    // size.
    const bool customSize = selected == KeywordName{kCustomSizeOption, kKeywordsNamespace};
    LONG width = 0;
    LONG height = 0;
    // Without a width the option says nothing this keyword takes; a width
    // without a height is a broken size.
    if ((result = ReadOptionLength(option.get(), kWidthProperty, customSize, &width)) != S_OK)
        return result;
    result = ReadOptionLength(option.get(), kHeightProperty, customSize, &height);
    if (result != S_OK)
        return E_FAIL;
    KeywordExtra extra;
    // The division drops the remainder: 215900 microns become 2159, and 215950 do too.
    extra.size = SIZE{TenthsMmOf(width), TenthsMmOf(height)};
    // The lengths go along as the extra data without which SetValue refuses the value.
    return ReadFeature(&extra);
}

HRESULT CPageMediaSizeCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    HRESULT result = CheckReady();
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMElement> option;
    // Everything after this needs the Option, so a success code other than S_OK also counts as
    // failure.
    if ((result = WriteFeature(ticket, option.put())) != S_OK)
        return FAILED(result) ? result : E_FAIL;
    LONG value = 0;
    KeywordName name;
    // This uses the class's own ValueToOption, so a user paper keeps its numbered name in a
    // ticket, unlike in the capabilities.
    if (FAILED(result = GetValue(&value, nullptr)) || FAILED(result = ValueToOption(value, &name)))
        return result;
    const SIZE paper = PaperAttributes(value);
    // Cleared so that the test below reflects this ticket's Option alone.
    customSizeWritten_ = 0;
    AddSizeProperties(option.get(), name, paper.cx * kMicronsPerTenthMm, paper.cy * kMicronsPerTenthMm);
    IXMLDOMElement* root = xml_->Root();
    if (!root)
        return E_FAIL;
    if (!customSizeWritten_) {
        // The ticket may still hold inits from an earlier custom size, which no longer apply to a
        // fixed one.
        RemoveCustomSizeInits(root);
        return S_OK;
    }
    return WriteCustomSizeInits(root);
}

// The lengths come from the engine's current settings, not from the ticket's old inits. A failure
// on the second parameter leaves the first one written.
HRESULT CPageMediaSizeCommon::WriteCustomSizeInits(IXMLDOMElement* root)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    for (const CustomSizeParameter& parameter : kCustomSizeParameters) {
        LONG value = 0;
        if (engine->GetIntValue(parameter.functionId, &value, nullptr, nullptr, 0) != S_OK)
            return E_FAIL;
        // 1500 in the engine is written as 150000 microns.
        const HRESULT result = WriteIntegerParameterInit(root, parameter.name, value * kMicronsPerTenthMm);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

void CPageMediaSizeCommon::RemoveCustomSizeInits(IXMLDOMElement* root)
{
    // Only those directly below the root are the ticket's; the removal of
    // any other fails and leaves it.
    for (const CustomSizeParameter& parameter : kCustomSizeParameters) {
        zq::ComPtr<IXMLDOMElement> init;
        if (xml_->FindNamedElement(root, u"ParameterInit", parameter.name, kKeywordsNamespace, init.put()) == S_OK)
            xml_->RemoveChild(root, init.get());
    }
}

} // namespace PTProvider
