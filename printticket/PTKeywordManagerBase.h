// The base of every Print Schema keyword class: it binds the keyword to the
// operation's data holder and to one function of the settings engine, loads
// the keyword's option mapping (a type-1000 resource), translates between
// setting values and option names in both directions, reads and changes the
// function's value, builds the list of offered options, and reads and writes
// the keyword's elements in tickets and capabilities documents.
//
// Results are HRESULT-style: 1 (S_FALSE) means an element, attribute or
// option is not there and is no failure. A keyword object never touches its
// holder while it is destroyed.
#pragma once

#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"
#include "printticket/KeywordName.h"
#include "printticket/KeywordRecords.h"
#include "printticket/KeywordRoot.h"
#include "settings/NodeDataAccessor.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace PTProvider {

class CPTDataManagerCommon;
class CPTXmlHandler;

// Data types of parameter elements.
inline constexpr WCHAR kDataTypeInteger[] = u"integer";
inline constexpr WCHAR kDataTypeDecimal[] = u"decimal";
inline constexpr WCHAR kDataTypeString[] = u"string";
inline constexpr WCHAR kDataTypeQName[] = u"QName";

// The psk name of a selection type or constraint kind; E_FAIL for another number.
HRESULT LookupSelectionType(LONG number, KeywordName* option);
HRESULT LookupConstraintKind(LONG number, KeywordName* option);

class CPTKeywordManagerBase : public virtual IKeywordRoot {
public:
    ~CPTKeywordManagerBase() override;

    // E_INVALIDARG without holder, E_FAIL (holder kept) when the holder has no
    // XML handler. A mapping resource that cannot be found leaves the keyword
    // without options of its own; that is no failure.
    HRESULT Initialize(CPTDataManagerCommon* holder, WORD resourceId);

    // Primary operations, in slot order.
    virtual HRESULT BuildOptions() = 0;
    virtual HRESULT SetValue(LONG value, const KeywordExtra* extra) = 0;
    virtual HRESULT GetValue(LONG* value, KeywordExtra* extra) = 0;
    virtual LONG GetSelectionType() { return 0; }
    virtual HRESULT GetDisplayName(std::u16string* text);
    virtual BOOL IsHidden() { return FALSE; }
    virtual LONG ToSettingValue(LONG value) = 0;
    virtual LONG FromSettingValue(LONG value) = 0;
    virtual HRESULT ValueToOption(LONG value, KeywordName* option);
    virtual HRESULT OptionToValue(const KeywordName* option, LONG* value);
    virtual HRESULT GetOptions(std::vector<OptionRecord>* list) { return S_OK; }
    virtual HRESULT GetStringLimits(StringLimits* record) { return S_OK; }
    virtual HRESULT GetIntegerLimits(IntegerLimits* record) { return S_OK; }
    virtual HRESULT AddOptionProperties(IXMLDOMElement* option, const OptionRecord* record) { return S_OK; }
    virtual HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) { return S_OK; }
    virtual HRESULT FinishFeature(IXMLDOMElement* feature) { return S_OK; }
    virtual HRESULT UpdateDevMode(DEVMODEW* devMode, DWORD size) { return S_OK; }
    virtual const WCHAR* GetCustomOptionPrefix() { return nullptr; }
    // The extended option list of a class that keeps OptionRecordEx.
    virtual HRESULT GetOptionsEx(std::vector<OptionRecordEx>* list) { return S_OK; }

    // Settings-engine services.
    HRESULT SetSettingValue(LONG value, LONG* changed, DWORD selection);
    HRESULT GetSettingValue(LONG* value);
    HRESULT GetOptionDisplayName(LONG value, std::u16string* text, DWORD functionId, DWORD eid);
    HRESULT GetSelectableElements(DWORD functionId, UICore::AccessorList* list, DWORD mode);
    HRESULT BuildOptionList(std::vector<OptionRecord>* list);
    HRESULT BuildOptionListByMode(std::vector<OptionRecord>* list, DWORD mode);
    HRESULT BuildOptionListEx(std::vector<OptionRecordEx>* list);
    HRESULT MakeCustomOptionName(LONG number, std::u16string* text);
    HRESULT ParseCustomOptionName(const WCHAR* text, LONG* number);
    // The number that follows the leading characters of the text that occur
    // anywhere in the given characters; E_FAIL when nothing follows them or
    // what follows reads as 0 without being "0".
    static HRESULT ParseNumberAfterCharsOf(const WCHAR* chars, const WCHAR* text, LONG* number);
    BOOL IsDuplexSelectableAndOn();

    // Ticket side, Feature keywords.
    HRESULT ReadFeature(const KeywordExtra* extra);
    HRESULT WriteFeature(IXMLDOMDocument2* ticket, IXMLDOMElement** option);
    HRESULT ValidateFeature(IXMLDOMDocument2* ticket);
    HRESULT RemoveFeature(IXMLDOMDocument2* ticket);
    // Ticket side, parameter keywords.
    HRESULT ReadParameterInit(const WCHAR* dataType);
    HRESULT WriteParameterInit(IXMLDOMDocument2* ticket, const WCHAR* dataType);
    HRESULT ValidateParameterInit(IXMLDOMDocument2* ticket, const WCHAR* dataType);
    HRESULT WriteIntegerParameterInit(IXMLDOMNode* parent, const WCHAR* name, LONG number);
    // PrintCapabilities side.
    HRESULT WriteFeatureCapabilities(IXMLDOMDocument2* document);
    HRESULT WriteFeatureCapabilitiesEx(IXMLDOMDocument2* document);
    HRESULT WriteParameterDef(IXMLDOMDocument2* document, const WCHAR* dataType, const WCHAR* unitType,
                              const WCHAR* mandatory);
    HRESULT WriteStringLimits(IXMLDOMElement* parameterDef);
    HRESULT WriteIntegerLimits(IXMLDOMElement* parameterDef);

    const std::u16string& KeywordNameText() const { return name_; }
    const std::u16string& NamespaceUri() const { return uri_; }
    DWORD FunctionId() const { return functionId_; }
    bool IsInitialized() const { return initialized_; }
    const std::vector<MappingEntry>& Mapping() const { return mapping_; }

protected:
    CPTKeywordManagerBase(const WCHAR* name, const WCHAR* uri, DWORD functionId);

    // The common form of GetOptions: builds the list once and copies it.
    HRESULT CopyOptions(std::vector<OptionRecord>* list);
    // Sets the option-list-built flag.
    void MarkOptionsBuilt() { optionsBuilt_ = true; }
    bool OptionsBuilt() const { return optionsBuilt_; }
    // The holder's settings engine and UI resources, or null.
    UICore::CUICore* Engine() const;
    IUIResource* Resources() const;
    // Attaches the XML handler to the ticket again; the common start of the
    // validate forms (E_INVALIDARG without ticket, E_FAIL when not ready).
    HRESULT AttachForValidation(IXMLDOMDocument2* ticket);
    // E_FAIL when the keyword was not initialised or has no XML handler.
    HRESULT CheckReady() const;

    CPTDataManagerCommon* holder_ = nullptr;
    CPTXmlHandler* xml_ = nullptr;
    std::vector<OptionRecord> options_;

private:
    template <class Record>
    HRESULT WriteCapabilitiesOf(IXMLDOMDocument2* document,
                                HRESULT (CPTKeywordManagerBase::*getOptions)(std::vector<Record>*));
    HRESULT WriteCapabilitiesFeature(IXMLDOMElement** feature);
    void WriteCapabilitiesOption(IXMLDOMElement* feature, const OptionRecord& record);
    HRESULT PlaceBelowRoot(IXMLDOMElement* element, const WCHAR* elementName, const WCHAR* name, const WCHAR* uri);
    HRESULT AddOptionNamed(IXMLDOMNode* parent, const KeywordName& option, IXMLDOMElement** element);
    void LoadMapping(WORD resourceId);

    std::u16string name_;
    std::u16string uri_;
    DWORD functionId_ = 0;
    bool initialized_ = false;
    bool optionsBuilt_ = false;
    std::vector<MappingEntry> mapping_;
};

} // namespace PTProvider
