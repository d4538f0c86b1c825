/*
 * Handles the binding of a whole job: an edge, an optional binding finisher and a gutter width.
 * One keyword value covers the first two, 0 to 2 for edges and 4 to 9 for finishers, while the
 * gutter travels as a separate ticket parameter. BuildOptions and WriteToCapabilities describe the
 * choices, ReadFromTicket and SetValue bring a ticket's choice into the settings engine, and
 * GetValue and WriteToTicket bring it back. The engine's functions and the holder's duplex and
 * saddle-stitch states are shared with other keywords and steer the result.
 */
#include "printticket/JobBindAllDocumentsCommon.h"

#include "datamgr/LogPrinterCommon.h"
#include "platform/ComPtr.h"
#include "printticket/FunctionElements.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"

namespace PTProvider {

namespace {

constexpr DWORD kBindFunction = 27;
constexpr DWORD kGutterFunction = 28;
constexpr WORD kBindMapping = 19015;
constexpr DWORD kFinisherFunction = 474;
constexpr DWORD kDuplexFunction = 117;
constexpr DWORD kPagesFunction = 20;
constexpr DWORD kOrientationFunction = 16;
constexpr DWORD kPaperFunction = 9;
constexpr DWORD kSheetSideFunction = 150;
constexpr DWORD kSheetSideReset = 1;
constexpr DWORD kNoFinisher = 0;
constexpr DWORD kSaddleStitchElement = 2;
// BuildOptions leaves this element out; KnownEdge would turn 3 into 0 and so present it as edge 0.
constexpr DWORD kExcludedBindElement = 3;
constexpr UINT kSaddleStitchNameString = 12096;
constexpr WCHAR kGutterParameter[] = u"JobBindAllDocumentsGutter";
// The engine counts the gutter in steps of 100 microns and tickets in microns: 5 steps are 500
// microns.
constexpr LONG kMicronsPerUnit = 100;

// Capability bits of the logical printer.
constexpr DWORD kCapsFollowsPosition = 1u << 10;
// With this bit set, BuildOptions offers the edges even when duplex printing is off.
constexpr DWORD kCapsBindingWithoutDuplex = 1u << 27;

constexpr LONG kBooklet = 4;
constexpr LONG kLastFinisherValue = 9;

// Binding values of the finisher's elements 1 to 7 (both of 1 and 2 are the
// booklet: 2 is the saddle stitch the stapling keyword chooses).
struct FinisherRow {
    DWORD element;
    LONG value;
};
// The table is searched from the front in both directions, so {1, 4} must stay before {2, 4} for
// value 4 to give element 1.
constexpr FinisherRow kFinisherValues[] = {
    {1, 4}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9},
};

bool IsFinisherValue(LONG value) { return value >= kBooklet && value <= kLastFinisherValue; }

// Anything outside 0 to 2, such as a finisher value, falls back to edge 0. Edge numbers are the
// same in the keyword and in the engine, so both conversions use this.
LONG KnownEdge(LONG value) { return value >= 0 && value <= 2 ? value : 0; }

HRESULT AddTypedProperty(CPTXmlHandler* xml, IXMLDOMElement* parent, const WCHAR* name, const WCHAR* text,
                         const WCHAR* textUri, const WCHAR* type)
{
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml->AddProperty(parent, name, kFrameworkNamespace, property.put())) ||
        FAILED(xml->AddTypedValue(property.get(), text, textUri, type)))
        return E_FAIL;
    return S_OK;
}

constexpr FeatureKeywordRow kJobBindAllDocumentsRow = {u"JobBindAllDocuments", kKeywordsNamespace, kBindFunction,
                                                       kBindMapping, ValidateForm::OwnWriteOnly};

} // namespace

CJobBindAllDocumentsCommon::CJobBindAllDocumentsCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kJobBindAllDocumentsRow, holder)
{
}

LONG CJobBindAllDocumentsCommon::ToSettingValue(LONG value) { return KnownEdge(value); }

LONG CJobBindAllDocumentsCommon::FromSettingValue(LONG value) { return KnownEdge(value); }

// Element 3 gives value 5; an element without a row, 0 included, gives the edge now set in the
// engine.
LONG CJobBindAllDocumentsCommon::FinisherToBindValue(DWORD finisherElement)
{
    for (const FinisherRow& row : kFinisherValues) {
        if (row.element == finisherElement)
            return row.value;
    }
    return FromSettingValue(static_cast<LONG>(CurrentElementOr(Engine(), kBindFunction, 0)));
}

DWORD CJobBindAllDocumentsCommon::BindValueToFinisher(LONG value)
{
    // The booklet goes back to element 1: element 2 is chosen by stapling.
    for (const FinisherRow& row : kFinisherValues) {
        if (row.value == value)
            return row.element;
    }
    // Edge values 0 to 2 have no row, so choosing a plain edge selects "no finisher".
    return kNoFinisher;
}

HRESULT CJobBindAllDocumentsCommon::PrinterCaps(DWORD* caps)
{
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    DataMgr::CLogPrinterCommon* logPrinter = dataManager ? dataManager->GetLogPrinter() : nullptr;
    if (!logPrinter)
        return E_FAIL;
    *caps = logPrinter->PrinterCapsCommon();
    return S_OK;
}

bool CJobBindAllDocumentsCommon::HasBindingFinisher()
{
    UICore::CUICore* engine = Engine();
    UICore::AccessorList elements;
    if (!engine || engine->GetElementList(kFinisherFunction, &elements, 0) != S_OK)
        return false;
    for (const UICore::CNodeDataAccessor& element : elements) {
        // It is enough that a finisher element exists; unlike in AddFinisherOptions it need not be
        // selectable.
        if (element.id2 != kNoFinisher && ElementStateOf(engine, kFinisherFunction, element.id2) != -1)
            return true;
    }
    return false;
}

void CJobBindAllDocumentsCommon::AddFinisherOptions()
{
    OptionRecord record;
    // While the stapling keyword has chosen the saddle stitch, the booklet is the only finisher
    // choice to offer.
    if (holder_->GetState(KeywordState::SaddleStitchSelected) != 0) {
        record.value = kBooklet;
        if (IUIResource* resources = Resources())
            resources->LoadString(kSaddleStitchNameString, record.displayName);
        options_.push_back(std::move(record));
        return;
    }
    // Holder and engine are used unchecked here because BuildOptions has tested both before
    // calling.
    UICore::AccessorList elements;
    Engine()->GetElementList(kFinisherFunction, &elements, 0);
    for (const UICore::CNodeDataAccessor& element : elements) {
        const DWORD eid = element.id2;
        // Element 2 shares value 4 with element 1 and would list the booklet twice.
        if (eid == kNoFinisher || eid == kSaddleStitchElement ||
            ElementStateOf(Engine(), kFinisherFunction, eid) != UICore::NodeState::Selectable)
            continue;
        OptionRecord finisher;
        finisher.value = FinisherToBindValue(eid);
        GetOptionDisplayName(finisher.value, &finisher.displayName, kFinisherFunction, eid);
        options_.push_back(std::move(finisher));
    }
}

HRESULT CJobBindAllDocumentsCommon::BuildOptions()
{
    if (!holder_ || !Engine())
        return E_FAIL;
    // The edges are read before the old options are cleared, so a failure here leaves the existing
    // list as it was.
    UICore::AccessorList edges;
    if (GetSelectableElements(kBindFunction, &edges, 0) != S_OK)
        return E_FAIL;
    options_.clear();
    DWORD caps = 0;
    const bool bindsOneSided = PrinterCaps(&caps) == S_OK && (caps & kCapsBindingWithoutDuplex);
    // If neither the printer nor duplex printing allows a choice of edge, one option is offered,
    // named after edge 0.
    if (!bindsOneSided && !IsDuplexSelectableAndOn()) {
        OptionRecord only;
        GetOptionDisplayName(only.value, &only.displayName, kBindFunction, static_cast<DWORD>(ToSettingValue(0)));
        options_.push_back(std::move(only));
    } else {
        for (const UICore::CNodeDataAccessor& edge : edges) {
            if (edge.id2 == kExcludedBindElement)
                continue;
            OptionRecord record;
            record.value = FromSettingValue(static_cast<LONG>(edge.id2));
            GetOptionDisplayName(record.value, &record.displayName, kBindFunction, edge.id2);
            options_.push_back(std::move(record));
        }
    }
    // Finisher options are added after the edges, whichever way those were chosen.
    if (HasBindingFinisher())
        AddFinisherOptions();
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobBindAllDocumentsCommon::GetIntegerLimits(IntegerLimits* record)
{
    if (!record)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    LONG minimum = 0;
    LONG maximum = 0;
    LONG modelDefault = 0;
    // The first call reads the limits, the second, with 1 as its last argument, the default. All
    // are scaled to microns: a maximum of 300 becomes 30000.
    if (!engine || engine->GetIntValue(kGutterFunction, nullptr, &minimum, &maximum, 0) != S_OK ||
        engine->GetIntValue(kGutterFunction, &modelDefault, nullptr, nullptr, 1) != S_OK)
        return E_FAIL;
    record->minimum = minimum * kMicronsPerUnit;
    record->maximum = maximum * kMicronsPerUnit;
    record->defaultValue = modelDefault * kMicronsPerUnit;
    record->multiple = 1;
    return S_OK;
}

// The record is never looked at, which lets WriteToTicket pass null. The option only refers to the
// gutter by name; its definition or value is written elsewhere under the root.
HRESULT CJobBindAllDocumentsCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml_->AddScoredProperty(option, u"BindingGutter", kKeywordsNamespace, property.put())) ||
        FAILED(xml_->AddParameterRef(property.get(), kGutterParameter)))
        return E_FAIL;
    return S_OK;
}

HRESULT CJobBindAllDocumentsCommon::WriteGutterDefinition()
{
    IXMLDOMElement* root = xml_->Root();
    zq::ComPtr<IXMLDOMElement> definition;
    // The tests run from left to right and stop at the first failure, so the definition exists
    // before properties are added to it.
    if (!root ||
        FAILED(xml_->AddNamedElement(u"ParameterDef", kGutterParameter, kKeywordsNamespace, definition.put(), root,
                                     kAppendToParent)) ||
        FAILED(
            AddTypedProperty(xml_, definition.get(), u"DataType", kDataTypeInteger, kXsdNamespace, kDataTypeQName)) ||
        FAILED(AddTypedProperty(xml_, definition.get(), u"UnitType", u"microns", nullptr, kDataTypeString)) ||
        FAILED(WriteIntegerLimits(definition.get())) ||
        FAILED(
            AddTypedProperty(xml_, definition.get(), u"Mandatory", u"Conditional", kKeywordsNamespace, kDataTypeQName)))
        return E_FAIL;
    std::u16string name;
    IUIResource* resources = Resources();
    // The display name is optional: without resources or a name it is skipped, but failing to
    // write an existing name fails the call.
    if (resources && resources->GetFunctionName(kGutterFunction, name) && !name.empty() &&
        FAILED(xml_->AddDisplayName(definition.get(), name.c_str())))
        return E_FAIL;
    if (IsHidden() && FAILED(xml_->AddDisplayUIHide(definition.get())))
        return E_FAIL;
    return S_OK;
}

HRESULT CJobBindAllDocumentsCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    if (!document)
        return E_INVALIDARG;
    // The Feature comes first; if it fails, no gutter definition is written.
    const HRESULT result = WriteFeatureCapabilities(document);
    if (FAILED(result))
        return result;
    return WriteGutterDefinition();
}

HRESULT CJobBindAllDocumentsCommon::ReadGutter(LONG* microns)
{
    zq::ComPtr<IXMLDOMElement> feature;
    KeywordName selected;
    zq::ComPtr<IXMLDOMElement> option;
    zq::ComPtr<IXMLDOMElement> gutter;
    zq::ComPtr<IXMLDOMNodeList> references;
    zq::ComPtr<IXMLDOMNode> reference;
    // Each lookup needs the result of the one before, from the Feature through its selected option
    // and the BindingGutter to the parameter reference. A gap anywhere gives S_FALSE, meaning that
    // the ticket says nothing usable.
    if (xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(), feature.put()) !=
            S_OK ||
        xml_->GetSelectedOption(feature.get(), selected.name, selected.uri) != S_OK ||
        xml_->FindOption(feature.get(), selected.name.c_str(), selected.uri.c_str(), option.put()) != S_OK ||
        xml_->FindScoredProperty(option.get(), u"BindingGutter", gutter.put()) != S_OK ||
        xml_->GetElementsByName(gutter.get(), u"ParameterRef", references.put()) != S_OK ||
        references->get_item(0, reference.put()) != S_OK || !reference)
        return S_FALSE;
    std::u16string qualified;
    std::u16string prefix;
    KeywordName parameter;
    CXmlNamespaceManager* namespaces = xml_->Namespaces();
    zq::ComPtr<IXMLDOMElement> init;
    // The reference holds a qualified name such as "psk:JobBindAllDocumentsGutter". The prefix is
    // the ticket's own choice, so it is resolved to its namespace before the matching
    // ParameterInit is sought.
    if (xml_->GetAttribute(reference.get(), u"name", nullptr, qualified) != S_OK ||
        FAILED(CPTXmlHandler::SplitQualifiedName(qualified.c_str(), prefix, parameter.name)) || !namespaces ||
        namespaces->FindUri(prefix.c_str(), parameter.uri) != S_OK ||
        xml_->FindParameterInit(parameter.name.c_str(), parameter.uri.c_str(), init.put()) != S_OK ||
        xml_->GetIntegerValue(init.get(), microns) != S_OK)
        return S_FALSE;
    return S_OK;
}

HRESULT CJobBindAllDocumentsCommon::ReadFromTicket()
{
    if (FAILED(CheckReady()))
        return E_FAIL;
    KeywordExtra gutter;
    const HRESULT found = ReadGutter(&gutter.number);
    // Without a readable gutter the Feature is not read either, so the ticket's edge is not
    // applied.
    if (found != S_OK)
        return found;
    return ReadFeature(&gutter);
}

// Adjusts the requested edge and gutter to the printer and the current settings before SetValue
// stores them. Both arguments are read and written; if the first group of reads fails, they are
// unchanged.
HRESULT CJobBindAllDocumentsCommon::SettleBinding(LONG* value, LONG* gutter)
{
    UICore::CUICore* engine = Engine();
    DWORD caps = 0;
    DWORD duplex = 0;
    DWORD pages = 0;
    DWORD orientation = 0;
    if (PrinterCaps(&caps) != S_OK || ReadCurrentElement(engine, kDuplexFunction, &duplex) != S_OK ||
        ReadCurrentElement(engine, kPagesFunction, &pages) != S_OK ||
        ReadCurrentElement(engine, kOrientationFunction, &orientation) != S_OK)
        return E_FAIL;
    if ((caps & kCapsBindingWithoutDuplex) && holder_->GetState(KeywordState::DuplexChanged) == 1) {
        // Two-sided printing was just turned on or off: the edge and gutter
        // start again from the left edge without gutter.
        SelectElement(engine, kSheetSideFunction, kSheetSideReset, false);
        *value = 0;
        *gutter = 0;
    } else if (IsFinisherValue(*value)) {
        // A finisher value is no edge, so the edge already set is kept: value 5 with edge 1 set
        // gives 1. SetValue selects the finisher itself from the original value.
        DWORD edge = 0;
        if (ReadCurrentElement(engine, kBindFunction, &edge) != S_OK)
            return E_FAIL;
        *value = FromSettingValue(static_cast<LONG>(edge));
    }
    // Without this capability bit the engine works out the edge from duplex, pages, orientation
    // and paper. This runs last so that it starts from the edge settled above, and an answer
    // outside 0 to 2 becomes 0.
    if (!(caps & kCapsFollowsPosition)) {
        const DWORD paper = CurrentElementOr(engine, kPaperFunction, 0);
        *value = FromSettingValue(static_cast<LONG>(
            engine->IsSpecialMediaMode(duplex, static_cast<DWORD>(ToSettingValue(*value)), pages, orientation, paper)));
    }
    return S_OK;
}

HRESULT CJobBindAllDocumentsCommon::SetValue(LONG value, const KeywordExtra* gutter)
{
    // The gutter is required, because it is always part of what gets stored.
    if (!gutter)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!holder_ || !engine)
        return E_FAIL;
    // Copies are adjusted, since the original value is still needed below to find the finisher.
    LONG edge = value;
    LONG microns = gutter->number;
    if (FAILED(SettleBinding(&edge, &microns)))
        return E_FAIL;
    HRESULT result = SetSettingValue(edge, nullptr, 0);
    // The edge is stored first, then the finisher and last the gutter; a failure on the way skips
    // the remaining steps but does not undo the earlier ones.
    if (HasBindingFinisher()) {
        if (FAILED(result))
            return result;
        // While the saddle stitch is selected, element 2 is kept whatever the value says; the
        // table search itself never returns it.
        const DWORD finisher = holder_->GetState(KeywordState::SaddleStitchSelected) == 0 ? BindValueToFinisher(value)
                                                                                          : kSaddleStitchElement;
        // The finisher's function is put first in the resolution priority for this change.
        result = SelectElement(engine, kFinisherFunction, finisher, true);
    }
    if (FAILED(result))
        return result;
    // Division drops the remainder: 1250 microns are stored as 12 steps and read back as 1200.
    return engine->SetIntValue(kGutterFunction, microns / kMicronsPerUnit, nullptr, 0);
}

HRESULT CJobBindAllDocumentsCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    const HRESULT result = GetSettingValue(value);
    if (FAILED(result) || !HasBindingFinisher())
        return result;
    DWORD finisher = kNoFinisher;
    // An active finisher replaces the edge in the answer. If it is 0 or cannot be read, the edge
    // stands; the extra argument is not filled in, so the gutter is not reported here.
    if (ReadCurrentElement(Engine(), kFinisherFunction, &finisher) == S_OK && finisher != kNoFinisher)
        *value = FinisherToBindValue(finisher);
    return result;
}

HRESULT CJobBindAllDocumentsCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    zq::ComPtr<IXMLDOMElement> option;
    HRESULT result = WriteFeature(ticket, option.put());
    if (result != S_OK)
        return FAILED(result) ? result : E_FAIL;
    LONG gutter = 0;
    UICore::CUICore* engine = Engine();
    IXMLDOMElement* root = xml_->Root();
    // This writes the reference to the gutter parameter into the option; the parameter's value
    // follows below under the root.
    if (FAILED(result = AddOptionExtras(option.get(), nullptr)))
        return result;
    if (!engine || !root || engine->GetIntValue(kGutterFunction, &gutter, nullptr, nullptr, 0) != S_OK)
        return E_FAIL;
    // The name must be the one AddOptionExtras refers to, or a later ReadGutter would not find the
    // value. The engine's steps are turned back into microns, 12 giving 1200.
    return WriteIntegerParameterInit(root, kGutterParameter, gutter * kMicronsPerUnit);
}

} // namespace PTProvider
