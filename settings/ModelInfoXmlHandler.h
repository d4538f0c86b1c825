// The model-information XML document and its conversion to and from the four
// tables of the compiled model image.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "settings/CfgXmlHandler.h"
#include "settings/DeltaCfgXDataHandler.h"
#include "settings/EntryIndex.h"
#include "settings/IModelInfoHandler.h"
#include "settings/ModelImageFormat.h"

namespace UICore {

class CCoreBaseInfo;

class CModelInfoXmlHandler : public CCfgXmlHandler, public IModelInfoHandler {
public:
    CModelInfoXmlHandler() = default;
    ~CModelInfoXmlHandler() override = default;

    // 0 loaded; 1 when the file cannot be opened for reading or does not parse.
    HRESULT LoadFile(LPCWSTR path);

    // A function entry whose fid is missing or not a number fails the build (0).
    int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB, WCHAR region,
                         CCoreDevmode** snapshotHolder) override;
    int GetElementList(DWORD fid, NodeList* list) override;
    CCoreItemInfo* GetElement(DWORD fid, DWORD eid) override;
    int GetProhibitList(ProhibitList* list) override;
    int GetPriorityList(std::vector<DWORD>* fids) override;
    CCoreBaseInfo* GetModelInfoNode() override;
    int WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch) override;
    int SaveFile(LPCWSTR path) override;
    int SaveToPrinterData(HANDLE printer, LPCWSTR valueName) override;
    DWORD GetVersion() override;
    DWORD GetCustomVersion() override;
    WORD GetPrinterCategory() override;

    int NodeFromDom(CCoreBaseInfo* node, const zq::xml::XmlNode& element) const;
    void AppendNodeXml(zq::xml::XmlNode parent, const CCoreBaseInfo* node) const;

    // With no node table (or a node count of 0) a size query: sets the four
    // counts to what the document needs. Otherwise fills the given tables
    // (zeroed first) sized by an earlier query of the same document. A text
    // that does not fit its reserved slot, or a document beyond the limits of
    // the record fields, is refused.
    HRESULT BuildTables(SModelImageNode* nodes, WORD* nodeCount, SModelImageAttr* attrs, WORD* attrCount,
                        SModelImageString* strings, DWORD* stringCount, BYTE* data, DWORD* dataSize);
    // Replaces the handler's document by one built from the tables, every
    // element in the namespace list's default namespace. Every index is
    // checked against its table before use.
    HRESULT BuildFromBinary(const SModelImageNode* nodes, WORD nodeCount, const SModelImageAttr* attrs, WORD attrCount,
                            const SModelImageString* strings, DWORD stringCount, const BYTE* data, DWORD dataSize);
    // Binds the prefix zqnsfx to the configuration namespace and makes that
    // namespace the default one.
    HRESULT EnsureNamespace();

    // Sets the root's custom version; 0 without a document or root.
    int SetCustomVersion(DWORD value);
    // Applies a delta configuration file to the document. 1 when the handler
    // has a document and a root and the path is not null, whether or not the
    // file could be read. A file with an entry number that is not a 32-bit
    // integer is refused whole: the document is left as it was.
    int ApplyDeltaFile(LPCWSTR path);

    // Entry editors: 1 when the entry was found and changed (or read), else 0.
    int GetLogItemInt(SHORT itemKind, LONG* value);
    int SetLogItemInt(SHORT itemKind, LONG value);
    int GetUIItemInt(LONG* value);
    int SetUIItemInt(LONG value);
    int SetLogItemText(SHORT itemKind, LPCWSTR text, DWORD length);
    int GetFunctionAttrInt(DWORD fid, SHORT attributeId, LONG* value);
    int SetFunctionAttrInt(DWORD fid, SHORT attributeId, LONG value);
    int SetElementAttrInt(DWORD fid, DWORD eid, SHORT attributeId, LONG value);
    int SetFunctionStatus(DWORD fid, DWORD status);
    int SetElementStatus(DWORD fid, DWORD eid, DWORD status);
    int SetDefaultElement(DWORD fid, DWORD eid);
    int SetDefaultInt(DWORD fid, LONG value);
    int SetDefaultText(DWORD fid, LPCWSTR text, DWORD length);
    int EditProhibitRule(DWORD deleteSwitch, const DeltaProhibitEntry* entries, DWORD count, DWORD mid);

private:
    // Keeps an entry index for the edits made while it lives.
    class EditIndexScope {
    public:
        explicit EditIndexScope(CModelInfoXmlHandler& handler);
        ~EditIndexScope();
        EditIndexScope(const EditIndexScope&) = delete;
        EditIndexScope& operator=(const EditIndexScope&) = delete;

    private:
        CModelInfoXmlHandler& handler_;
    };

    zq::xml::XmlNode SelectFromRoot(const std::u16string& query);
    zq::xml::XmlNode ItemEntry(const WCHAR* section, const std::u16string& name);
    zq::xml::XmlNode FunctionEntry(DWORD fid);
    zq::xml::XmlNode ElementEntry(DWORD fid, DWORD eid);
    zq::xml::XmlNode ValueHolder(DWORD fid, const WCHAR* holder);
    bool FindMatchingRule(const DeltaProhibitEntry* entries, DWORD count, zq::xml::XmlNode* matched);
    void ReindexAfter(bool structureChanged);
    int ApplyCapabilityDelta(CDeltaCfgXDataHandler& delta, bool* printQuality);
    int ApplySettingsDelta(CDeltaCfgXDataHandler& delta, bool* printQuality);

    HRESULT EnsureWritableRoot(DWORD version, zq::xml::XmlNode* root);

    // fid -> the function's entry; the first entry of a fid stays.
    std::map<DWORD, zq::xml::XmlNode> entries_;
    // While a run of edits is indexed: its entries (null when the document's
    // shape needs the selections).
    bool indexing_ = false;
    std::unique_ptr<CEntryIndex> index_;
};

// A number of an entry (fid, eid): plain decimal 32-bit with optional sign
// and blanks; anything else is refused rather than read as 0.
bool ReadEntryNumber(const zq::xml::XmlNode& entry, const WCHAR* name, DWORD* value);
// The same number as a signed 32-bit value; nothing when it is refused.
std::optional<int32_t> EntryNumber(const zq::xml::XmlNode& entry, const WCHAR* name);

} // namespace UICore
