#include "settings/ModelInfoBinHandler.h"

#include "settings/CoreBaseInfo.h"
#include "settings/CoreItemInfo.h"
#include "settings/ModelInfoXmlHandler.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include <unistd.h>

#include "platform/Printers.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "services/PrinterDataHelpers.h"
#include "settings/ConfigVocabulary.h"
#include "settings/ModelInfoXmlHandler.h"

namespace UICore {

namespace {

namespace F = ModelImageFormat;

bool IsElementRecord(const SModelImageNode& n)
{
    return n.kind == F::kNodeElement || n.kind == F::kNodeElementWithAttributes;
}

// Copies one table out of the image; false when the image ends first.
template <typename Record>
bool ReadTable(const uint8_t* bytes, std::size_t size, std::size_t& position, std::size_t count,
               std::vector<Record>& table)
{
    std::size_t bytesNeeded = count * sizeof(Record);
    if (size - position < bytesNeeded)
        return false;
    table.resize(count);
    if (bytesNeeded > 0)
        std::memcpy(table.data(), bytes + position, bytesNeeded);
    position += bytesNeeded;
    return true;
}

bool ReadWholeFile(LPCWSTR path, std::vector<uint8_t>& bytes)
{
    try {
        std::ifstream in(zq::MapWindowsPath(path), std::ios::binary | std::ios::ate);
        if (!in)
            return false;
        std::streamoff size = in.tellg();
        if (size < 0)
            return false;
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        return in.gcount() == size;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

CModelInfoBinHandler::CModelInfoBinHandler()
{
    header_.magic = F::kMagic;
    header_.formatVersion = F::kFormatVersion;
}

CModelInfoBinHandler::~CModelInfoBinHandler()
{
    Clear();
}

void CModelInfoBinHandler::Clear()
{
    view_.reset();
    tables_ = ModelImageTables{};
    header_.nodeCount = 0;
    header_.attrCount = 0;
    header_.stringCount = 0;
    header_.dataSize = 0;
    header_.totalSize = 0;
    loadOptions_ = 0;
    modelInfo_ = functionInfo_ = prohibitInfo_ = priorityInfo_ = F::kNone;
    loaded_ = 0;
}

HRESULT CModelInfoBinHandler::LoadFile(LPCWSTR path, DWORD loadOptions)
{
    if (path == nullptr)
        return E_INVALIDARG;
    Clear();
    loadOptions_ = loadOptions;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        Clear();
        return S_FALSE;
    }
    return FinishLoad(ParseImage(bytes.data(), bytes.size()));
}

HRESULT CModelInfoBinHandler::LoadFromBytes(const void* bytes, std::size_t size, DWORD loadOptions)
{
    if (bytes == nullptr && size != 0)
        return E_INVALIDARG;
    Clear();
    loadOptions_ = loadOptions;
    return FinishLoad(ParseImage(static_cast<const uint8_t*>(bytes), size));
}

HRESULT CModelInfoBinHandler::LoadFromPrinterData(HANDLE printer)
{
    if (printer == nullptr)
        return E_INVALIDARG;
    Clear();
    DWORD size = 0;
    if (GetPrinterDataFixed(printer, kAdminImageValueName, nullptr, 0, &size) != ERROR_MORE_DATA)
        return S_FALSE;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    DWORD read = 0;
    if (size == 0 || GetPrinterDataFixed(printer, kAdminImageValueName, bytes.data(), size, &read) != ERROR_SUCCESS ||
        read != size)
        return S_FALSE;
    return FinishLoad(ParseImage(bytes.data(), bytes.size()));
}

int CModelInfoBinHandler::SaveToPrinterData(HANDLE printer, LPCWSTR valueName) const
{
    if (printer == nullptr || valueName == nullptr || !loaded_)
        return 0;
    std::vector<uint8_t> bytes = ImageBytes();
    return SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), REG_BINARY, bytes.data(),
                           static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS
               ? 1
               : 0;
}

HRESULT CModelInfoBinHandler::ParseImage(const uint8_t* bytes, std::size_t size)
{
    if (size < F::kHeaderSize)
        return S_FALSE;
    std::memcpy(&header_, bytes, F::kHeaderSize);
    if (header_.magic != F::kMagic || header_.formatVersion != F::kFormatVersion)
        return S_FALSE;
    // Every section the header announces must be inside the image before any
    // of it is taken.
    uint64_t announced = uint64_t{F::kHeaderSize} +
                         uint64_t{F::kRecordSize} * (uint64_t{header_.nodeCount} + header_.attrCount +
                                                     uint64_t{header_.stringCount}) +
                         header_.dataSize;
    if (announced > size)
        return S_FALSE;
    try {
        std::size_t position = F::kHeaderSize;
        if (!ReadTable(bytes, size, position, header_.nodeCount, tables_.nodes) ||
            !ReadTable(bytes, size, position, header_.attrCount, tables_.attrs) ||
            !ReadTable(bytes, size, position, header_.stringCount, tables_.strings) ||
            !ReadTable(bytes, size, position, header_.dataSize, tables_.data))
            return S_FALSE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!ImageTreeIsSound(tables_.nodes.data(), header_.nodeCount))
        return S_FALSE;
    return S_OK;
}

HRESULT CModelInfoBinHandler::FinishLoad(HRESULT parsed)
{
    if (parsed != S_OK) {
        Clear();
        return parsed;
    }
    loaded_ = 1;
    HRESULT hr = IndexSections();
    if (hr != S_OK) {
        Clear();
        return hr;
    }
    return S_OK;
}

HRESULT CModelInfoBinHandler::IndexSections()
{
    if (!loaded_)
        return S_FALSE;
    if (tables_.nodes.empty())
        return E_FAIL;
    modelInfo_ = functionInfo_ = prohibitInfo_ = priorityInfo_ = F::kNone;
    const SModelImageNode& root = tables_.nodes[0];
    if (!IsElementRecord(root) || root.firstChild == F::kNone || root.firstChild >= tables_.nodes.size())
        return S_FALSE;
    for (uint32_t i = 0; i < root.childCount; ++i) {
        const SModelImageNode* child = tables_.Node(root.firstChild + i);
        if (!child || !IsElementRecord(*child))
            continue;
        WORD index = static_cast<WORD>(root.firstChild + i);
        switch (static_cast<SHORT>(child->id)) {
        case ElementKind::ModelInfo: modelInfo_ = index; break;
        case ElementKind::FunctionInfo: functionInfo_ = index; break;
        case ElementKind::ProhibitInfo: prohibitInfo_ = index; break;
        case ElementKind::PriorityInfo: priorityInfo_ = index; break;
        default: break;
        }
    }
    for (WORD section : {modelInfo_, functionInfo_, prohibitInfo_, priorityInfo_}) {
        if (section == F::kNone)
            continue;
        const SModelImageNode& n = tables_.nodes[section];
        if (!IsElementRecord(n) || n.firstChild == F::kNone || n.firstChild >= tables_.nodes.size())
            return S_FALSE;
    }
    return S_OK;
}

HRESULT CModelInfoBinHandler::BuildFromXml(CModelInfoXmlHandler* xml)
{
    if (xml == nullptr)
        return E_INVALIDARG;
    Clear();
    if (!xml->Document())
        return S_FALSE;
    SHORT rootId = -1;
    DWORD version = 0;
    DWORD customVersion = 0;
    WORD category = 0;
    HRESULT hr = xml->ReadHeader(&rootId, &version, &customVersion, &category);
    if (hr != S_OK)
        return hr;
    if (rootId == -1)
        return S_FALSE;
    header_.rootKind = static_cast<uint16_t>(rootId);
    header_.version = version;
    header_.customVersion = customVersion;
    header_.printerCategory = category;

    WORD nodeCount = 0;
    WORD attrCount = 0;
    DWORD stringCount = 0;
    DWORD dataSize = 0;
    hr = xml->BuildTables(nullptr, &nodeCount, nullptr, &attrCount, nullptr, &stringCount, nullptr, &dataSize);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    try {
        tables_.nodes.resize(nodeCount);
        tables_.attrs.resize(attrCount);
        tables_.strings.resize(stringCount);
        tables_.data.resize(dataSize);
    } catch (const std::bad_alloc&) {
        Clear();
        return E_OUTOFMEMORY;
    }
    hr = xml->BuildTables(tables_.nodes.data(), &nodeCount, tables_.attrs.data(), &attrCount, tables_.strings.data(),
                          &stringCount, tables_.data.data(), &dataSize);
    if (hr != S_OK) {
        Clear();
        return FAILED(hr) ? hr : E_FAIL;
    }
    header_.nodeCount = nodeCount;
    header_.attrCount = attrCount;
    header_.stringCount = stringCount;
    header_.dataSize = dataSize;
    header_.nodeTableOffset = F::kHeaderSize;
    header_.attrTableOffset = F::kHeaderSize + F::kRecordSize * nodeCount;
    header_.stringTableOffset = header_.attrTableOffset + F::kRecordSize * attrCount;
    header_.dataOffset = header_.stringTableOffset + F::kRecordSize * stringCount;
    header_.totalSize = header_.dataOffset + dataSize;
    std::memset(header_.reserved, 0, sizeof header_.reserved);
    return FinishLoad(S_OK);
}

HRESULT CModelInfoBinHandler::ConvertToXml(CModelInfoXmlHandler* xml) const
{
    if (xml == nullptr)
        return E_INVALIDARG;
    if (!loaded_)
        return S_FALSE;
    HRESULT hr = xml->EnsureNamespace();
    if (hr != S_OK)
        return hr;
    return xml->BuildFromBinary(tables_.nodes.data(), header_.nodeCount, tables_.attrs.data(), header_.attrCount,
                                tables_.strings.data(), header_.stringCount, tables_.data.data(), header_.dataSize);
}

std::vector<uint8_t> CModelInfoBinHandler::ImageBytes() const
{
    std::vector<uint8_t> out;
    if (!loaded_)
        return out;
    auto append = [&out](const void* p, std::size_t n) {
        if (n > 0)
            out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    append(&header_, sizeof header_);
    append(tables_.nodes.data(), tables_.nodes.size() * sizeof(SModelImageNode));
    append(tables_.attrs.data(), tables_.attrs.size() * sizeof(SModelImageAttr));
    append(tables_.strings.data(), tables_.strings.size() * sizeof(SModelImageString));
    append(tables_.data.data(), tables_.data.size());
    return out;
}

int CModelInfoBinHandler::SaveFile(LPCWSTR path) const
{
    if (path == nullptr || !loaded_)
        return 0;
    try {
        std::filesystem::path target = zq::MapWindowsPath(path);
        std::filesystem::path temp = target;
        temp += ".~" + std::to_string(::getpid()) + ".tmp";
        std::vector<uint8_t> bytes = ImageBytes();
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                return 0;
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out) {
                out.close();
                std::filesystem::remove(temp);
                return 0;
            }
        }
        std::error_code ec;
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            return 0;
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

const SModelImageAttr* CModelInfoBinHandler::FindAttributeRecord(WORD nodeIndex, uint16_t type,
                                                                 uint16_t attributeId) const
{
    const SModelImageNode* n = tables_.Node(nodeIndex);
    if (!n || n->attrList == F::kNone)
        return nullptr;
    const SModelImageAttr* count = tables_.Attr(n->attrList);
    if (!count || count->type != F::kAttrCount || count->second == 0)
        return nullptr;
    for (uint32_t i = 1; i < count->second; ++i) {
        const SModelImageAttr* a = tables_.Attr(n->attrList + i);
        if (!a)
            return nullptr;  // a list running past the table is cut there
        if (a->type == type && a->second == attributeId)
            return a;
    }
    return nullptr;
}

int CModelInfoBinHandler::GetPriorityList(std::vector<DWORD>* fids) const
{
    if (fids == nullptr || !loaded_ || priorityInfo_ == F::kNone || tables_.attrs.empty())
        return 0;
    fids->clear();
    const SModelImageNode& section = tables_.nodes[priorityInfo_];
    for (uint32_t i = 0; i < section.childCount; ++i) {
        WORD index = static_cast<WORD>(section.firstChild + i);
        const SModelImageNode* child = tables_.Node(index);
        if (!child || child->kind != F::kNodeElementWithAttributes ||
            static_cast<SHORT>(child->id) != ElementKind::Function)
            continue;
        if (const SModelImageAttr* fid = FindAttributeRecord(index, F::kAttrInteger, AttributeKind::Fid))
            fids->push_back(fid->first32);
    }
    return 1;
}

HRESULT CModelInfoBinHandler::CheckValueQuery(WORD index) const
{
    if (tables_.nodes.empty())
        return E_FAIL;
    return index < tables_.nodes.size() ? S_OK : E_INVALIDARG;
}

const SModelImageString* CModelInfoBinHandler::ValueString(WORD index, uint16_t type, uint32_t kind) const
{
    const SModelImageAttr* value = TextValueRecord(index, type);
    if (!value || value->first32 == F::kNone)
        return nullptr;
    const SModelImageString* s = tables_.String(value->first32);
    return s && s->kind == kind ? s : nullptr;
}

const SModelImageAttr* CModelInfoBinHandler::TextValueRecord(WORD index, uint16_t type) const
{
    const SModelImageNode* n = tables_.Node(index);
    if (!n || !IsElementRecord(*n) || n->firstChild == F::kNone)
        return nullptr;
    const SModelImageNode* text = tables_.Node(n->firstChild);
    if (!text || text->kind != F::kNodeText || text->attrList == F::kNone)
        return nullptr;
    const SModelImageAttr* value = tables_.Attr(text->attrList);
    return value && value->type == type ? value : nullptr;
}

HRESULT CModelInfoBinHandler::GetNodeInt(WORD index, DWORD* magnitude, LONG* sign) const
{
    if (magnitude == nullptr || sign == nullptr)
        return E_INVALIDARG;
    if (HRESULT hr = CheckValueQuery(index); hr != S_OK)
        return hr;
    const SModelImageAttr* value = TextValueRecord(index, F::kValueInteger);
    if (!value)
        return S_FALSE;
    *magnitude = value->first32;
    *sign = static_cast<LONG>(value->second32);
    return S_OK;
}

HRESULT CModelInfoBinHandler::GetNodeFloat(WORD index, DWORD* floatBits) const
{
    if (floatBits == nullptr)
        return E_INVALIDARG;
    if (HRESULT hr = CheckValueQuery(index); hr != S_OK)
        return hr;
    const SModelImageAttr* value = TextValueRecord(index, F::kValueFloat);
    if (!value)
        return S_FALSE;
    *floatBits = value->first32;
    return S_OK;
}

HRESULT CModelInfoBinHandler::GetNodeText(WORD index, WCHAR* buffer, DWORD capacity, DWORD* length,
                                          DWORD* slotSize) const
{
    if (buffer == nullptr || capacity == 0 || length == nullptr || slotSize == nullptr)
        return E_INVALIDARG;
    if (HRESULT hr = CheckValueQuery(index); hr != S_OK)
        return hr;
    const SModelImageString* s = ValueString(index, F::kValueString, F::kStringText);
    if (!s || s->length >= capacity)
        return S_FALSE;  // no room for the text and its terminator
    std::memcpy(buffer, tables_.data.data() + s->offset, static_cast<std::size_t>(s->length) * 2);
    buffer[s->length] = 0;
    *length = s->length;
    *slotSize = s->slotSize;
    return S_OK;
}

HRESULT CModelInfoBinHandler::GetNodeBinary(WORD index, BYTE* buffer, DWORD capacity, DWORD* length,
                                            DWORD* slotSize) const
{
    if (buffer == nullptr || capacity == 0 || length == nullptr || slotSize == nullptr)
        return E_INVALIDARG;
    if (HRESULT hr = CheckValueQuery(index); hr != S_OK)
        return hr;
    const SModelImageString* s = ValueString(index, F::kValueBinary, F::kStringBinary);
    if (!s || s->length > capacity)
        return S_FALSE;
    if (s->length > 0)
        std::memcpy(buffer, tables_.data.data() + s->offset, s->length);
    *length = s->length;
    *slotSize = s->slotSize;
    return S_OK;
}

} // namespace UICore

// ---- model-loader slots ----

namespace UICore {

CModelInfoXmlHandler* CModelInfoBinHandler::View()
{
    if (view_)
        return view_.get();
    if (!loaded_)
        return nullptr;
    auto view = std::make_unique<CModelInfoXmlHandler>();
    if (ConvertToXml(view.get()) != S_OK)
        return nullptr;
    view_ = std::move(view);
    return view_.get();
}

int CModelInfoBinHandler::BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA,
                                           DWORD unitB, WCHAR region, CCoreDevmode** snapshotHolder)
{
    CModelInfoXmlHandler* view = View();
    return view ? view->BuildFunctionMap(map, filter, unitA, unitB, region, snapshotHolder) : 0;
}

int CModelInfoBinHandler::GetElementList(DWORD fid, NodeList* list)
{
    CModelInfoXmlHandler* view = View();
    return view ? view->GetElementList(fid, list) : 0;
}

CCoreItemInfo* CModelInfoBinHandler::GetElement(DWORD fid, DWORD eid)
{
    CModelInfoXmlHandler* view = View();
    return view ? view->GetElement(fid, eid) : nullptr;
}

int CModelInfoBinHandler::GetProhibitList(ProhibitList* list)
{
    if (loadOptions_ & ModelLoadFlags::SkipProhibit)
        return 0;
    CModelInfoXmlHandler* view = View();
    return view ? view->GetProhibitList(list) : 0;
}

CCoreBaseInfo* CModelInfoBinHandler::GetModelInfoNode()
{
    CModelInfoXmlHandler* view = View();
    return view ? view->GetModelInfoNode() : nullptr;
}

int CModelInfoBinHandler::WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch)
{
    // An image that is not loaded (a user who never saved anything) starts
    // from an empty document.
    std::unique_ptr<CModelInfoXmlHandler> edited;
    if (View() != nullptr)
        edited = std::move(view_);
    else
        edited = std::make_unique<CModelInfoXmlHandler>();
    if (!edited->WriteElements(fid, list, version, adminSwitch))
        return 0;
    const DWORD options = loadOptions_;
    if (BuildFromXml(edited.get()) != S_OK)
        return 0;
    loadOptions_ = options;
    return 1;
}

} // namespace UICore
