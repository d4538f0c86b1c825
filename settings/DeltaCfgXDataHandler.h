// Reader of one delta configuration file: answers queries about its entries,
// one operation per kind of entry, and changes nothing. Every query answers 1
// when it found what it reports and 0 otherwise. A numeric entry attribute
// that is not a 32-bit integer makes its query answer 0 and marks the reader
// (ConversionFailed), so that the applier fails the whole file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"
#include "settings/ThreadComInit.h"

class CZQXmlHandler;

namespace UICore {

// A plain signed decimal that must be a 32-bit integer as a whole; spaces and
// tabs may surround it.
std::optional<LONG> ParseDecimalInteger(const std::u16string& text);

struct DeltaElementStatus {
    DWORD elementId;
    DWORD status;
};

struct DeltaElementAttributeKey {
    DWORD functionId;
    DWORD elementId;
};

struct DeltaProhibitEntry {
    DWORD functionId;
    DWORD elementId;
    BYTE inversion; // 1 true
    DWORD reserved; // always 0 from this reader
};

constexpr std::size_t kDeltaLogTextChars = 32;

struct DeltaLogPrinterItem {
    DWORD itemId;
    DWORD type;                     // 0 when the entry has no type
    LONG value;                     // for types other than 3
    WCHAR text[kDeltaLogTextChars]; // for type 3: at most 31 characters, terminated
};

// Delta kinds of the root's type attribute.
constexpr DWORD kDeltaTypeCapability = 2;

class CDeltaCfgXDataHandler {
public:
    CDeltaCfgXDataHandler();
    virtual ~CDeltaCfgXDataHandler();
    CDeltaCfgXDataHandler(const CDeltaCfgXDataHandler&) = delete;
    CDeltaCfgXDataHandler& operator=(const CDeltaCfgXDataHandler&) = delete;

    int Open(LPCWSTR path);
    int GetHeader(DWORD* type, DWORD* customVersion);

    int GetFunctionIdList(LPCWSTR section, std::vector<DWORD>* ids);
    int HasFunctionElements(LPCWSTR section, DWORD functionId, DWORD* elementId);
    int GetFunctionElementText(LPCWSTR section, LPCWSTR child, DWORD functionId, WCHAR* buffer, DWORD* size);
    int GetFunctionDefaultInt(DWORD functionId, DWORD* elementId, LONG* value);
    int GetFunctionDefaultDouble(DWORD functionId, DWORD* elementId, double* value);
    int GetFunctionDefaultString(DWORD functionId, DWORD* elementId, WCHAR* buffer, DWORD* size);
    int GetFunctionStatus(DWORD functionId, DWORD* status);
    int GetFunctionElementStatusList(DWORD functionId, std::vector<DeltaElementStatus>* list);
    DWORD GetAddProhibitCount();
    int GetAddProhibitRule(DWORD index, std::vector<DeltaProhibitEntry>* entries, DWORD* messageId);
    DWORD GetDeleteProhibitCount();
    int GetDeleteProhibitRule(DWORD index, std::vector<DeltaProhibitEntry>* entries);
    int GetLogPrinterData(std::vector<DeltaLogPrinterItem>* items);
    int GetFunctionAttributes(DWORD functionId, DWORD* attributeId, LONG* value);
    int GetFunctionElementAttributeList(std::vector<DeltaElementAttributeKey>* keys);
    int GetFunctionElementAttribute(DeltaElementAttributeKey key, DWORD* attributeId, LONG* value);
    int GetCapabilityFlag(LPCWSTR capability, DWORD* flag);
    int GetIsotopeFunctionList(LPCWSTR entry, std::vector<DWORD>* elementIds);
    int GetIsotopeId(LPCWSTR entry, DWORD elementId, DWORD* isotopeId);
    int GetCamouflageFunctionList(LPCWSTR entry, std::vector<DWORD>* elementIds);
    int GetCamouflageId(LPCWSTR entry, DWORD elementId, DWORD* camouflageId);
    int GetCustomDriverInfo(LPCWSTR entry, WCHAR* buffer, DWORD* size);

    bool IsOpen() const { return opened_ != 0; }
    bool ConversionFailed() const { return conversionFailed_; }

private:
    zq::xml::XmlNodeList Select(const std::u16string& expression) const;
    zq::xml::XmlNode SelectOne(const std::u16string& expression) const;
    std::optional<std::u16string> Attribute(const zq::xml::XmlNode& node, LPCWSTR name) const;
    // A 32-bit integer attribute; absent and unconvertible give nullopt, the
    // latter also marks the reader.
    std::optional<LONG> Number(const zq::xml::XmlNode& node, LPCWSTR name);
    int ProhibitRule(LPCWSTR section, DWORD index, std::vector<DeltaProhibitEntry>* entries, DWORD* messageId);
    DWORD ProhibitCount(LPCWSTR section);
    int SubstituteList(LPCWSTR section, LPCWSTR entry, std::vector<DWORD>* elementIds);
    int SubstituteId(LPCWSTR section, LPCWSTR entry, LPCWSTR attribute, DWORD elementId, DWORD* id);
    std::optional<std::string> DefaultValueText(DWORD functionId, DWORD* elementId);
    int DefaultText(DWORD functionId, LPCWSTR child, DWORD* elementId, WCHAR* buffer, DWORD* size);

    // The entries a query looks up by its ids, gathered once per opened file
    // (each list in document order), so that applying a file asks for each of
    // its entries without searching the whole section again.
    struct PairHash {
        std::size_t operator()(const std::pair<std::u16string, std::u16string>& key) const;
    };
    using NodesById = std::unordered_map<std::u16string, std::vector<zq::xml::XmlNode>>;
    // The Function entries of a section, by their function id as written.
    const NodesById& FunctionsOf(LPCWSTR section);
    // The first Function entry of the section with that function id, or null.
    zq::xml::XmlNode FirstFunction(LPCWSTR section, DWORD functionId);
    // The Element children of every Function entry of the section with that id.
    std::vector<zq::xml::XmlNode> FunctionElements(LPCWSTR section, DWORD functionId);
    // Per rule section, the rules (P children) of each of its sections.
    const std::vector<std::vector<zq::xml::XmlNode>>& RulesOf(LPCWSTR section);

    std::map<std::u16string, NodesById> functionsBySection_;
    std::map<std::u16string, std::vector<std::vector<zq::xml::XmlNode>>> rulesBySection_;
    std::optional<std::unordered_map<std::pair<std::u16string, std::u16string>, zq::xml::XmlNode, PairHash>>
        elementAttributes_;
    // Per (section, entry name): the first entry of each element id as written.
    std::map<std::pair<std::u16string, std::u16string>, std::unordered_map<std::u16string, zq::xml::XmlNode>>
        substitutes_;

    std::unique_ptr<CZQXmlHandler> xml_;
    DWORD namingFlag_ = 0; // 0 short names (the only naming the files use)
    DWORD opened_ = 0;
    ThreadComInit com_;
    bool conversionFailed_ = false;
};

} // namespace UICore
