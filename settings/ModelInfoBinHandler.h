// One compiled model image in memory: loads it from a file or a byte buffer,
// compiles it from a configuration document, writes it out and answers value
// queries straight from its records. An image is checked against its real
// length and its tree shape before any record is used.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "services/File.h"
#include "settings/IModelInfoHandler.h"
#include "settings/ModelImageFormat.h"
#include "settings/ModelImageTables.h"

namespace UICore {

class CModelInfoXmlHandler;

// Flag bits of the model loader that the compiled source reads.
inline constexpr WCHAR kAdminImageValueName[] = u"ZQAdminUCFData";

namespace ModelLoadFlags {
constexpr DWORD SkipDisable = 0x4;
constexpr DWORD SkipRecommend = 0x8;
constexpr DWORD SkipProhibit = 0x10;
// The image is a cache of a document this package compiled: one without its
// checksum, or whose checksum does not match, is not a valid image.
constexpr DWORD CacheImage = 0x40000000;
} // namespace ModelLoadFlags

class CModelInfoBinHandler : public IModelInfoHandler {
public:
    CModelInfoBinHandler();
    virtual ~CModelInfoBinHandler();
    CModelInfoBinHandler(const CModelInfoBinHandler&) = delete;
    CModelInfoBinHandler& operator=(const CModelInfoBinHandler&) = delete;

    // 0 loaded; 1 missing or not a valid image (also one whose checksum does
    // not match); E_INVALIDARG, E_OUTOFMEMORY, E_FAIL (no node table).
    HRESULT LoadFile(LPCWSTR path, DWORD loadOptions);
    HRESULT LoadFromBytes(const void* bytes, std::size_t size, DWORD loadOptions);
    // The image of an open file, read from its start straight into the tables.
    HRESULT LoadFromFile(IFile& file, DWORD loadOptions);
    // Where an image is read from: its size, then its parts in order.
    class ImageSource;
    // The administrator image of a printer (printer data "ZQAdminUCFData").
    HRESULT LoadFromPrinterData(HANDLE printer);
    // Compiles the document the handler holds; 1 when it holds none or its
    // root is not in the vocabulary.
    HRESULT BuildFromXml(CModelInfoXmlHandler* xml);
    // Rebuilds the image's document in the handler, in the configuration
    // namespace.
    HRESULT ConvertToXml(CModelInfoXmlHandler* xml) const;

    // 1 written completely, 0 otherwise (also when no image is loaded). The
    // file is replaced at once, never left half written.
    int SaveFile(LPCWSTR path) const;
    // 1 when the platform stored the whole image as REG_BINARY printer data.
    int SaveToPrinterData(HANDLE printer, LPCWSTR valueName) const;
    // Header, tables and data block in one buffer; empty when not loaded.
    std::vector<uint8_t> ImageBytes() const;

    // The model-loader slots, answered by walking the records: no document is
    // made. Function nodes come without their elements, which load on demand
    // through GetElementList.
    int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB, WCHAR region,
                         CCoreDevmode** snapshotHolder) override;
    int GetElementList(DWORD fid, NodeList* list) override;
    CCoreItemInfo* GetElement(DWORD fid, DWORD eid) override;
    // 1 and no rule when loaded with ModelLoadFlags::SkipProhibit.
    int GetProhibitList(ProhibitList* list) override;
    int GetPriorityList(std::vector<DWORD>* fids) override
    {
        return static_cast<const CModelInfoBinHandler*>(this)->GetPriorityList(fids);
    }
    CCoreBaseInfo* GetModelInfoNode() override;
    // Rewrites the function's entry through a document made from the image
    // and compiles it again; 0, with the image as it was, when that fails.
    int WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch) override;
    int SaveFile(LPCWSTR path) override { return static_cast<const CModelInfoBinHandler*>(this)->SaveFile(path); }
    int SaveToPrinterData(HANDLE printer, LPCWSTR valueName) override
    {
        return static_cast<const CModelInfoBinHandler*>(this)->SaveToPrinterData(printer, valueName);
    }
    DWORD GetVersion() override { return header_.version; }
    DWORD GetCustomVersion() override { return header_.customVersion; }
    WORD GetPrinterCategory() override { return static_cast<WORD>(header_.printerCategory); }

    DWORD GetVersion() const { return header_.version; }
    DWORD GetCustomVersion() const { return header_.customVersion; }
    DWORD GetPrinterCategory() const { return header_.printerCategory; }
    // The fids of the PriorityInfo entries, in order; 0 when there are none.
    int GetPriorityList(std::vector<DWORD>* fids) const;

    void Clear();
    HRESULT GetNodeInt(WORD index, DWORD* magnitude, LONG* sign) const;
    HRESULT GetNodeFloat(WORD index, DWORD* floatBits) const;
    HRESULT GetNodeText(WORD index, WCHAR* buffer, DWORD capacity, DWORD* length, DWORD* slotSize) const;
    HRESULT GetNodeBinary(WORD index, BYTE* buffer, DWORD capacity, DWORD* length, DWORD* slotSize) const;
    virtual HRESULT IndexSections();
    // Fills the node (and its subtree) from one node record: 1 filled, 0 when
    // the record cannot be read (the node keeps what it got so far).
    int BuildNode(CCoreBaseInfo* node, WORD index) const;

    bool IsLoaded() const { return loaded_ != 0; }
    const SModelImageHeader& Header() const { return header_; }
    const ModelImageTables& Tables() const { return *tables_; }
    WORD ModelInfoSection() const { return modelInfo_; }
    WORD FunctionInfoSection() const { return functionInfo_; }
    WORD ProhibitInfoSection() const { return prohibitInfo_; }
    WORD PriorityInfoSection() const { return priorityInfo_; }
    // The first attribute record of the element's list with that type and
    // attribute id; null when there is none.
    const SModelImageAttr* FindAttributeRecord(WORD nodeIndex, uint16_t type, uint16_t attributeId) const;

private:
    // The magnitude of the element's first integer record of that attribute id.
    bool FirstMagnitude(WORD nodeIndex, uint16_t attributeId, DWORD* magnitude) const;
    bool IsEntryRecord(WORD index, SHORT elementId) const;
    // The Function entries of the FunctionInfo section whose fid is the given one.
    template <typename Visit>
    void ForEachFunctionEntry(DWORD fid, Visit visit) const;
    // The fid's entries as (fid, entry) in section order, from an index made
    // on first use.
    std::span<const std::pair<DWORD, WORD>> FunctionEntries(DWORD fid) const;
    // The checksum of the header and tables (SModelImageHeader::checksum).
    static uint32_t Checksum(const SModelImageHeader& header, const ModelImageTables& tables);
    HRESULT ParseImage(const uint8_t* bytes, std::size_t size);
    HRESULT ParseImage(ImageSource& source);
    HRESULT FinishLoad(HRESULT parsed);
    HRESULT CheckValueQuery(WORD index) const;
    const SModelImageString* ValueString(WORD index, uint16_t type, uint32_t kind) const;
    // The value record of an element's text child, with its type checked.
    const SModelImageAttr* TextValueRecord(WORD index, uint16_t type) const;

    DWORD loadOptions_ = 0;
    DWORD loaded_ = 0;
    SModelImageHeader header_{};
    // Never changed in place once loaded: nodes that fill themselves on first
    // use share it, and outlive a reload or the handler.
    std::shared_ptr<const ModelImageTables> tables_;
    WORD modelInfo_ = ModelImageFormat::kNone;
    WORD functionInfo_ = ModelImageFormat::kNone;
    WORD prohibitInfo_ = ModelImageFormat::kNone;
    WORD priorityInfo_ = ModelImageFormat::kNone;
    // Every Function entry as (fid, entry), by fid; every load and clear
    // drops it, as the tables it points into change.
    mutable std::vector<std::pair<DWORD, WORD>> functionEntries_;
    mutable bool functionsIndexed_ = false;
};

} // namespace UICore
