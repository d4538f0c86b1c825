/*
 * Loads, queries, edits and saves a binary settings image: a header followed by node, attribute,
 * string and data tables. Loading from a file, memory or printer data leads through ParseImage,
 * which checks the bytes, to FinishLoad, which indexes the sections below the root; BuildFromXml
 * compiles the same tables from XML and ends in FinishLoad too. The tables are replaced as a whole
 * and held as const, and queries address them by node index. WriteElements edits by converting to
 * XML and back, in memory; SaveFile and SaveToPrinterData write out what ImageBytes assembles.
 */
#include "settings/ModelInfoBinHandler.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include <unistd.h>
#include <zlib.h>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQFileCtrl.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/ImageNodeBuilder.h"
#include "settings/ModelInfoXmlHandler.h"

namespace UICore {

namespace {

namespace F = ModelImageFormat;

// The checksum covers the header up to itself; the bytes behind it are held
// to what every writer puts there: the reserved bytes are zero, and the mark
// is the checksum's or, in an image from before the checksum, zero. So a
// changed bit anywhere in the header of an image with a checksum is caught: a
// mark that is neither is damage, not an old image.
bool HeaderTailIsSound(const SModelImageHeader& header)
{
    const bool reservedZero = std::all_of(std::begin(header.reserved), std::end(header.reserved),
                                          [](uint8_t b) { return b == 0; });
    if (header.checksumMark == F::kChecksumMark)
        return reservedZero;
    // Without the mark an image can still pass here; ParseImage then accepts it as user or
    // administrator data but refuses it as a cache.
    return reservedZero && header.checksumMark == 0;
}

// Whether the image holds a record only version 2 knows: a double kept
// whole (kValueDouble, kAttrDouble), or the text of a number with a fraction
// under an element the vocabulary types an integer.
bool HoldsVersion2Records(const ModelImageTables& tables)
{
    // One double record anywhere settles the answer, so the costlier walk over the nodes runs only
    // when there is none.
    for (const SModelImageAttr& record : tables.attrs) {
        if (record.type == F::kValueDouble || record.type == F::kAttrDouble)
            return true;
    }
    for (const SModelImageNode& node : tables.nodes) {
        // The index tests come before the table reads because BuildFromXml calls this on freshly
        // built tables, before anything else has looked at them.
        if (node.kind != F::kNodeText || node.attrList >= tables.attrs.size() ||
            tables.attrs[node.attrList].type != F::kValueString || node.parent >= tables.nodes.size())
            continue;
        const SModelImageNode& parent = tables.nodes[node.parent];
        WORD contentType = 0;
        // The text itself is not read: a string value where the vocabulary says integer is enough.
        // So "2.5" stored under an integer element makes the image a version 2 one, while the same
        // text under an element of another content type does not.
        if (IsElementRecord(parent) &&
            ElementNameFromId(static_cast<SHORT>(parent.id), nullptr, nullptr, &contentType) != 0 &&
            contentType == ContentInteger)
            return true;
    }
    return false;
}

} // namespace

namespace {

// The tables of a handler without an image, shared by all of them.
const std::shared_ptr<const ModelImageTables>& NoTables()
{
    // The constructor and Clear both point tables_ here, so tables_ can be dereferenced without a
    // null test even when no image is loaded.
    static const std::shared_ptr<const ModelImageTables> empty = std::make_shared<const ModelImageTables>();
    return empty;
}

} // namespace

// The header starts with a valid magic and the current format version, because Clear resets the
// counts and sizes but leaves these two fields alone.
CModelInfoBinHandler::CModelInfoBinHandler() : tables_(NoTables())
{
    header_.magic = F::kMagic;
    header_.formatVersion = F::kFormatVersion;
}

CModelInfoBinHandler::~CModelInfoBinHandler() { Clear(); }

// Drops the image and everything derived from it, the function index included, since its entries
// are node indexes into the old tables. The load options go back to 0 as well, so a caller that
// needs them sets them after this call. The header's version, custom version and category stay
// until the next load or build overwrites them.
void CModelInfoBinHandler::Clear()
{
    tables_ = NoTables();
    header_.nodeCount = 0;
    header_.attrCount = 0;
    header_.stringCount = 0;
    header_.dataSize = 0;
    header_.totalSize = 0;
    loadOptions_ = 0;
    modelInfo_ = functionInfo_ = prohibitInfo_ = priorityInfo_ = F::kNone;
    loaded_ = 0;
    functionEntries_.clear();
    functionsIndexed_ = false;
}

// Lets one parser serve both memory and files. Reads are strictly sequential, so ParseImage has to
// take the header and the tables in the order in which ImageBytes writes them.
class CModelInfoBinHandler::ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::size_t Size() const = 0;
    // The next count bytes of the image; false when it ends first.
    virtual bool Read(void* into, std::size_t count) = 0;

    // One table of count records, sized without zeroing and read over whole.
    template <typename Record>
    bool ReadTable(std::size_t count, ImageTable<Record>& table)
    {
        table.resize(count);
        // An empty table succeeds without a read, so an image may end right after its last section
        // that holds anything.
        return count == 0 || Read(table.data(), count * sizeof(Record));
    }
};

namespace {

class BytesSource : public CModelInfoBinHandler::ImageSource {
public:
    BytesSource(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t Size() const override { return size_; }
    bool Read(void* into, std::size_t count) override
    {
        // position_ never passes size_, so the subtraction cannot wrap, whereas position_ + count
        // might. With 10 bytes, 8 of them read, a request for 3 fails and leaves the position at
        // 8.
        if (size_ - position_ < count)
            return false;
        std::memcpy(into, bytes_ + position_, count);
        position_ += count;
        return true;
    }

private:
    const uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class FileSource : public CModelInfoBinHandler::ImageSource {
public:
    // The file is rewound, so the image is read from its first byte wherever the caller left the
    // file position. The file must outlive this object, which keeps a reference.
    explicit FileSource(IFile& file) : file_(file), size_(file.GetSize()) { file_.SeekToBegin(); }
    bool Sized() const { return size_ != INVALID_FILE_SIZE; }
    std::size_t Size() const override { return size_; }
    bool Read(void* into, std::size_t count) override
    {
        // The size test keeps the cast to DWORD from cutting a larger count, since size_ is itself
        // a DWORD. It compares with the whole file, not with what remains; running past the end
        // shows as a short read.
        return count <= size_ && file_.Read(into, static_cast<DWORD>(count)) == count;
    }

private:
    IFile& file_;
    DWORD size_;
};

} // namespace

HRESULT CModelInfoBinHandler::LoadFile(LPCWSTR path, DWORD loadOptions)
{
    if (path == nullptr)
        return E_INVALIDARG;
    CZQFileCtrl file;
    // A file that cannot be opened gives S_FALSE and an empty handler that keeps the new options.
    // A null path, in contrast, is refused above without touching the image already held.
    if (!file.Open(path, FileOpenFlags::Read | FileOpenFlags::ShareRead | FileOpenFlags::OpenExisting)) {
        Clear();
        loadOptions_ = loadOptions;
        return S_FALSE;
    }
    return LoadFromFile(file, loadOptions);
}

HRESULT CModelInfoBinHandler::LoadFromBytes(const void* bytes, std::size_t size, DWORD loadOptions)
{
    if (bytes == nullptr && size != 0)
        return E_INVALIDARG;
    // Clear comes first because it zeroes the options, and the options must be in place before
    // ParseImage, which reads them to tell a cache from other images.
    Clear();
    loadOptions_ = loadOptions;
    return FinishLoad(ParseImage(static_cast<const uint8_t*>(bytes), size));
}

HRESULT CModelInfoBinHandler::LoadFromFile(IFile& file, DWORD loadOptions)
{
    Clear();
    loadOptions_ = loadOptions;
    FileSource source(file);
    if (!source.Sized())
        return FinishLoad(S_FALSE);
    return FinishLoad(ParseImage(source));
}

HRESULT CModelInfoBinHandler::LoadFromPrinterData(HANDLE printer)
{
    if (printer == nullptr)
        return E_INVALIDARG;
    Clear();
    DWORD size = 0;
    // Asking with no buffer is expected to fail with ERROR_MORE_DATA and to give the size. Any
    // other answer, a missing value included, counts as no image. The options stay 0 after Clear,
    // so the bytes are not held to the stricter rules for a cache.
    if (GetPrinterDataFixed(printer, kAdminImageValueName, nullptr, 0, &size) != ERROR_MORE_DATA)
        return S_FALSE;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    DWORD read = 0;
    // The value may change between the two calls. One that has shrunk shows as read != size and is
    // refused rather than parsed with stale zero bytes at its end.
    if (size == 0 || GetPrinterDataFixed(printer, kAdminImageValueName, bytes.data(), size, &read) != ERROR_SUCCESS ||
        read != size)
        return S_FALSE;
    return FinishLoad(ParseImage(bytes.data(), bytes.size()));
}

// Returns 1 when the value was stored and 0 otherwise. The caller picks the value name, but
// LoadFromPrinterData reads back only kAdminImageValueName.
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
    BytesSource source(bytes, size);
    return ParseImage(source);
}

// Works on local tables and a local header and assigns the members only at the end, so a refusal
// changes nothing in the handler. S_FALSE means the bytes are not an acceptable image;
// E_OUTOFMEMORY means they could not be held.
HRESULT CModelInfoBinHandler::ParseImage(ImageSource& source)
{
    const std::size_t size = source.Size();
    if (size < F::kHeaderSize)
        return S_FALSE;
    // The header is adopted only with the whole image: a refused image must
    // not leave its magic or format version behind for the next save to write.
    SModelImageHeader header;
    if (!source.Read(&header, F::kHeaderSize) || header.magic != F::kMagic)
        return S_FALSE;
    // A cache of the older format may hold numbers it cut: it is compiled again.
    const bool cache = (loadOptions_ & ModelLoadFlags::CacheImage) != 0;
    // The current format is accepted for any image. The older one passes for user and
    // administrator data but not when the options carry CacheImage.
    if (header.formatVersion != F::kFormatVersion && (cache || header.formatVersion != F::kFormatVersionFloat32))
        return S_FALSE;
    // Every section the header announces must be inside the image before any
    // of it is taken.
    uint64_t announced = uint64_t{F::kHeaderSize} +
                         uint64_t{F::kRecordSize} *
                             (uint64_t{header.nodeCount} + header.attrCount + uint64_t{header.stringCount}) +
                         header.dataSize;
    // The sum is taken in 64 bits, so large 32-bit counts cannot wrap it to a small number. With 2
    // nodes, 3 attributes, 1 string and 10 data bytes, the image needs the header, 6 records and
    // 10 bytes. Bytes beyond that are tolerated and not read. The test also keeps a false count
    // from causing a huge allocation.
    if (announced > size)
        return S_FALSE;
    ModelImageTables tables;
    try {
        if (!source.ReadTable(header.nodeCount, tables.nodes) || !source.ReadTable(header.attrCount, tables.attrs) ||
            !source.ReadTable(header.stringCount, tables.strings) || !source.ReadTable(header.dataSize, tables.data))
            return S_FALSE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A damaged image (a cut, a zeroed block) is refused before any of it is
    // used; a cache must carry the checksum.
    if (!HeaderTailIsSound(header))
        return S_FALSE;
    // With the mark present the checksum must match, whatever kind of image it is. Without it the
    // condition falls to the cache flag, so an unmarked cache is refused and unmarked user data
    // goes on.
    if (header.checksumMark == F::kChecksumMark ? Checksum(header, tables) != header.checksum : cache)
        return S_FALSE;
    // The checksum shows that the bytes are unchanged, not that the records fit together, so the
    // tree is examined separately before any index in it is followed.
    if (!ImageTreeIsSound(tables.nodes.data(), header.nodeCount))
        return S_FALSE;
    try {
        tables_ = std::make_shared<const ModelImageTables>(std::move(tables));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    header_ = header;
    return S_OK;
}

// The common end of loading and building: the handler is either fully loaded and indexed or empty.
// On failure the load options are cleared too, which is why WriteElements restores them itself.
HRESULT CModelInfoBinHandler::FinishLoad(HRESULT parsed)
{
    if (parsed != S_OK) {
        Clear();
        return parsed;
    }
    // Has to be set before IndexSections, which refuses to work on a handler that is not loaded.
    loaded_ = 1;
    HRESULT hr = IndexSections();
    if (hr != S_OK) {
        Clear();
        return hr;
    }
    return S_OK;
}

// Finds the sections among the root's children. A section that is absent stays kNone and its
// queries then report nothing, which is no error; if a kind appears twice, the later one is used.
HRESULT CModelInfoBinHandler::IndexSections()
{
    if (!loaded_)
        return S_FALSE;
    if (tables_->nodes.empty())
        return E_FAIL;
    modelInfo_ = functionInfo_ = prohibitInfo_ = priorityInfo_ = F::kNone;
    const SModelImageNode& root = tables_->nodes[0];
    if (!HasChildBlock(root, tables_->nodes.size()))
        return S_FALSE;
    for (uint32_t i = 0; i < root.childCount; ++i) {
        const SModelImageNode* child = tables_->Node(root.firstChild + i);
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
        // A section whose children would lie outside the node table spoils the whole image. The
        // queries rely on this when they loop over childCount from firstChild.
        if (!HasChildBlock(tables_->nodes[section], tables_->nodes.size()))
            return S_FALSE;
    }
    return S_OK;
}

// Compiles the document in two passes of BuildTables, one to learn the table sizes and one to fill
// them. The previous image is dropped at the start, so a caller that wants it back after a failure
// must save it first, as WriteElements does. The load options end up 0.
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
    header_.magic = F::kMagic;
    header_.formatVersion = F::kFormatVersion;
    header_.rootKind = static_cast<uint16_t>(rootId);
    header_.version = version;
    header_.customVersion = customVersion;
    header_.printerCategory = category;

    WORD nodeCount = 0;
    WORD attrCount = 0;
    DWORD stringCount = 0;
    DWORD dataSize = 0;
    hr = xml->BuildTables(nullptr, &nodeCount, nullptr, &attrCount, nullptr, &stringCount, nullptr, &dataSize);
    // A result that is neither S_OK nor a failure code becomes E_FAIL, so that a caller testing
    // with FAILED does not take a half-done build for a success.
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    std::shared_ptr<ModelImageTables> built;
    try {
        built = std::make_shared<ModelImageTables>();
        // Zeroed: the builder need not write every byte of a record.
        built->nodes.resize(nodeCount, SModelImageNode{});
        built->attrs.resize(attrCount, SModelImageAttr{});
        built->strings.resize(stringCount, SModelImageString{});
        built->data.resize(dataSize, 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return E_OUTOFMEMORY;
    }
    hr = xml->BuildTables(built->nodes.data(), &nodeCount, built->attrs.data(), &attrCount, built->strings.data(),
                          &stringCount, built->data.data(), &dataSize);
    if (hr != S_OK) {
        Clear();
        return FAILED(hr) ? hr : E_FAIL;
    }
    // User and administrator data without a real value are written in the
    // first format, which every reader of such data takes; a cache is always
    // of the second, since a first-format cache is compiled again.
    if (header_.rootKind == static_cast<uint16_t>(ElementKind::UserData) && !HoldsVersion2Records(*built))
        header_.formatVersion = F::kFormatVersionFloat32;
    tables_ = std::move(built);
    header_.nodeCount = nodeCount;
    header_.attrCount = attrCount;
    header_.stringCount = stringCount;
    header_.dataSize = dataSize;
    // The sections lie back to back. With 2 nodes, 3 attributes and 1 string, the attributes start
    // 2 records after the header, the strings 5 records after it and the data 6. ParseImage does
    // not use these offsets; it relies on the order alone.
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
    return xml->BuildFromBinary(tables_->nodes.data(), header_.nodeCount, tables_->attrs.data(), header_.attrCount,
                                tables_->strings.data(), header_.stringCount, tables_->data.data(), header_.dataSize);
}

uint32_t CModelInfoBinHandler::Checksum(const SModelImageHeader& header, const ModelImageTables& tables)
{
    uLong crc = crc32_z(0, Z_NULL, 0);
    auto add = [&crc](const void* p, std::size_t n) {
        // Empty tables must be skipped: their data pointer may be null, and crc32_z answers a null
        // buffer with the initial value, which would throw away the checksum of everything added
        // before.
        if (n > 0)
            crc = crc32_z(crc, static_cast<const Bytef*>(p), n);
    };
    // Stopping at the checksum field lets the same function serve for writing and for checking,
    // since the stored value does not take part in its own calculation.
    add(&header, offsetof(SModelImageHeader, checksum));
    add(tables.nodes.data(), tables.nodes.size() * sizeof(SModelImageNode));
    add(tables.attrs.data(), tables.attrs.size() * sizeof(SModelImageAttr));
    add(tables.strings.data(), tables.strings.size() * sizeof(SModelImageString));
    add(tables.data.data(), tables.data.size());
    return static_cast<uint32_t>(crc);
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
    // A copy is changed, so the method stays const and the loaded header keeps its state. An image
    // loaded without a checksum gains one here, while its format version is written as it was
    // loaded.
    SModelImageHeader header = header_;
    header.checksum = Checksum(header, *tables_);
    header.checksumMark = F::kChecksumMark;
    header.reserved0 = 0;
    std::fill(std::begin(header.reserved), std::end(header.reserved), uint8_t{0});
    append(&header, sizeof header);
    append(tables_->nodes.data(), tables_->nodes.size() * sizeof(SModelImageNode));
    append(tables_->attrs.data(), tables_->attrs.size() * sizeof(SModelImageAttr));
    append(tables_->strings.data(), tables_->strings.size() * sizeof(SModelImageString));
    append(tables_->data.data(), tables_->data.size());
    return out;
}

int CModelInfoBinHandler::SaveFile(LPCWSTR path) const
{
    if (path == nullptr || !loaded_)
        return 0;
    try {
        std::filesystem::path target = zq::MapWindowsPath(path);
        std::filesystem::path temp = target;
        // The temporary file sits beside the target, so the rename stays within one directory and
        // replaces the old file in a single step; a reader sees the old image or the new one, not
        // a part. The process id keeps two processes apart: for id 42, "user.dat" is written as
        // "user.dat.~42.tmp".
        temp += ".~" + std::to_string(::getpid()) + ".tmp";
        std::vector<uint8_t> bytes = ImageBytes();
        // The last error says why the file was not written: a full disk is
        // the user's to act on.
        const auto failed = [](int error) {
            // A full disk and an exceeded quota are reported alike as ERROR_DISK_FULL; any other
            // error, such as a denied open, becomes ERROR_WRITE_FAULT.
            SetLastError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            return 0;
        };
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                return failed(errno);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Flushing brings out errors that would otherwise surface only when the stream is
            // closed, after the state was tested. The enclosing block closes the file before the
            // rename.
            out.flush();
            if (!out) {
                // The code is saved at once because closing and removing the file may overwrite
                // errno.
                const int error = errno;
                out.close();
                std::filesystem::remove(temp);
                return failed(error);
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

// For an attribute record the attribute's id is in second and its value in first32. If a node
// carries the same attribute twice, the first record is returned; null means it has none.
const SModelImageAttr* CModelInfoBinHandler::FindAttributeRecord(WORD nodeIndex, uint16_t type,
                                                                 uint16_t attributeId) const
{
    const ModelImageAttrSpan list = tables_->AttributeList(nodeIndex);
    for (uint32_t i = 0; i < list.count; ++i) {
        if (list.first[i].type == type && list.first[i].second == attributeId)
            return &list.first[i];
    }
    return nullptr;
}

// On false the output is left untouched, so callers set a default before the call or ignore the
// value.
bool CModelInfoBinHandler::FirstMagnitude(WORD nodeIndex, uint16_t attributeId, DWORD* magnitude) const
{
    const SModelImageAttr* record = FindAttributeRecord(nodeIndex, F::kAttrInteger, attributeId);
    if (!record)
        return false;
    *magnitude = record->first32;
    return true;
}

int CModelInfoBinHandler::GetPriorityList(std::vector<DWORD>* fids) const
{
    if (fids == nullptr || !loaded_ || priorityInfo_ == F::kNone || tables_->attrs.empty())
        return 0;
    // The list is emptied only once the section is known to exist; a return of 0 leaves the
    // caller's list as it was. The fids keep the order of the section, and repeated ones are kept.
    fids->clear();
    const SModelImageNode& section = tables_->nodes[priorityInfo_];
    for (uint32_t i = 0; i < section.childCount; ++i) {
        WORD index = static_cast<WORD>(section.firstChild + i);
        const SModelImageNode* child = tables_->Node(index);
        if (!child || child->kind != F::kNodeElementWithAttributes ||
            static_cast<SHORT>(child->id) != ElementKind::Function)
            continue;
        if (const SModelImageAttr* fid = FindAttributeRecord(index, F::kAttrInteger, AttributeKind::Fid))
            fids->push_back(fid->first32);
    }
    return 1;
}

// Separates a handler that holds no nodes (E_FAIL) from an index beyond the table (E_INVALIDARG).
// The value queries call it after checking their pointers, and use S_FALSE for a node that exists
// but has no value of the type asked for.
HRESULT CModelInfoBinHandler::CheckValueQuery(WORD index) const
{
    if (tables_->nodes.empty())
        return E_FAIL;
    return index < tables_->nodes.size() ? S_OK : E_INVALIDARG;
}

const SModelImageString* CModelInfoBinHandler::ValueString(WORD index, uint16_t type, uint32_t kind) const
{
    const SModelImageAttr* value = TextValueRecord(index, type);
    if (!value || value->first32 == F::kNone)
        return nullptr;
    const SModelImageString* s = tables_->String(value->first32);
    // The string's own kind must agree with the record that points to it, so binary data is not
    // handed out as text or the other way round.
    return s && s->kind == kind ? s : nullptr;
}

const SModelImageAttr* CModelInfoBinHandler::TextValueRecord(WORD index, uint16_t type) const
{
    return tables_->ValueRecord(index, type);
}

// The magnitude and the sign are stored as two fields and handed out apart; putting them together
// is left to the caller.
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
    if (const SModelImageAttr* value = TextValueRecord(index, F::kValueFloat)) {
        *floatBits = value->first32;
        return S_OK;
    }
    const SModelImageAttr* whole = TextValueRecord(index, F::kValueDouble);
    // A value kept as a double is narrowed to the nearest float and its bit pattern returned, so
    // callers see one form for both records. A double of 1.5 gives 0x3FC00000; digits beyond the
    // precision of a float are lost.
    if (!whole)
        return S_FALSE;
    *floatBits = std::bit_cast<uint32_t>(static_cast<float>(RecordDouble(*whole)));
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
    // The length counts characters, not bytes. A text of 4 characters copies 8 bytes and needs a
    // capacity of at least 5, because the terminator is written behind it.
    if (!s || s->length >= capacity)
        return S_FALSE; // no room for the text and its terminator
    std::memcpy(buffer, tables_->data.data() + s->offset, static_cast<std::size_t>(s->length) * 2);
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
    // Binary data gets no terminator, so a length equal to the capacity still fits, unlike in
    // GetNodeText.
    if (!s || s->length > capacity)
        return S_FALSE;
    if (s->length > 0)
        std::memcpy(buffer, tables_->data.data() + s->offset, s->length);
    *length = s->length;
    *slotSize = s->slotSize;
    return S_OK;
}

} // namespace UICore

// ---- nodes built from records ----

namespace UICore {

int CModelInfoBinHandler::BuildNode(CCoreBaseInfo* node, WORD index) const
{
    if (!loaded_)
        return 0;
    return ImageNodeBuilder(tables_, loadOptions_).Build(node, index);
}

} // namespace UICore

// ---- model-loader slots ----

namespace UICore {

// Requires the kind that carries attributes, because callers go on to look for a fid or eid in the
// record. An index without a node gives false.
bool CModelInfoBinHandler::IsEntryRecord(WORD index, SHORT elementId) const
{
    const SModelImageNode* n = tables_->Node(index);
    return n && n->kind == F::kNodeElementWithAttributes && static_cast<SHORT>(n->id) == elementId;
}

// Every function's element list is asked for by fid: the section is walked
// once for all of them instead of once per fid.
std::span<const std::pair<DWORD, WORD>> CModelInfoBinHandler::FunctionEntries(DWORD fid) const
{
    constexpr auto byFid = [](const std::pair<DWORD, WORD>& a, const std::pair<DWORD, WORD>& b) {
        return a.first < b.first;
    };
    // Filled on the first request although the method is const, and kept until Clear. Callers must
    // have checked functionInfo_ first, since it is used here as an index. The returned span
    // points into functionEntries_ and is not valid after a Clear.
    if (!functionsIndexed_) {
        const SModelImageNode& section = tables_->nodes[functionInfo_];
        functionEntries_.reserve(section.childCount);
        for (uint32_t i = 0; i < section.childCount; ++i) {
            const WORD index = static_cast<WORD>(section.firstChild + i);
            DWORD entryFid = 0;
            if (IsEntryRecord(index, ElementKind::Function) && FirstMagnitude(index, AttributeKind::Fid, &entryFid) &&
                entryFid != F::kNone)
                functionEntries_.emplace_back(entryFid, index);
        }
        // Each fid's entries stay in section order.
        std::stable_sort(functionEntries_.begin(), functionEntries_.end(), byFid);
        functionsIndexed_ = true;
    }
    // Entries with fids 5, 3, 5 at nodes 10, 11, 12 are sorted to (3,11), (5,10), (5,12), so
    // asking for 5 gives nodes 10 and 12. The 0 in the search key has no effect, as byFid compares
    // fids alone. An unknown fid gives an empty span.
    const auto [first, last] = std::equal_range(functionEntries_.begin(), functionEntries_.end(),
                                                std::pair<DWORD, WORD>{fid, 0}, byFid);
    return {first, last};
}

template <typename Visit>
void CModelInfoBinHandler::ForEachFunctionEntry(DWORD fid, Visit visit) const
{
    // The visitor returns true to go on to the next entry of the same fid and false to stop.
    for (const auto& entry : FunctionEntries(fid)) {
        if (!visit(entry.second))
            return;
    }
}

int CModelInfoBinHandler::BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB,
                                           WCHAR region, CCoreDevmode** snapshotHolder)
{
    if (map == nullptr || !loaded_ || functionInfo_ == F::kNone || tables_->attrs.empty())
        return 0;
    const ImageNodeBuilder builder(tables_, loadOptions_);
    const SModelImageNode& section = tables_->nodes[functionInfo_];
    for (uint32_t i = 0; i < section.childCount; ++i) {
        const WORD index = static_cast<WORD>(section.firstChild + i);
        DWORD fid = 0;
        if (!IsEntryRecord(index, ElementKind::Function) || !FirstMagnitude(index, AttributeKind::Fid, &fid))
            continue;
        // A null filter admits every fid, an empty one none. A fid already in the map is skipped,
        // so the first entry in the section wins and functions the caller put there before are
        // kept.
        if ((filter && std::find(filter->begin(), filter->end(), fid) == filter->end()) || map->count(fid))
            continue;
        std::unique_ptr<CCoreFunction> function(new (std::nothrow) CCoreFunction());
        // Running out of memory ends the build with 0, but the functions added so far stay in the
        // map.
        if (!function)
            return 0;
        builder.BuildOnDemand(function.get(), index);
        function->SetUpLoaded(fid, unitA, unitB, region, snapshotHolder);
        (*map)[fid] = std::move(function);
    }
    return 1;
}

int CModelInfoBinHandler::GetElementList(DWORD fid, NodeList* list)
{
    if (list == nullptr || !loaded_ || functionInfo_ == F::kNone || tables_->attrs.empty())
        return 0;
    int found = 0;
    const ImageNodeBuilder builder(tables_, loadOptions_);
    // The first entry of the fid is the function's; later ones are not read.
    ForEachFunctionEntry(fid, [&](WORD entry) {
        // Set before the elements are read, so a function that exists without any elements returns
        // 1 with nothing appended, while an unknown fid returns 0.
        found = 1;
        const SModelImageNode& record = tables_->nodes[entry];
        for (uint32_t i = 0; i < record.childCount; ++i) {
            const WORD index = static_cast<WORD>(record.firstChild + i);
            if (!IsEntryRecord(index, ElementKind::Element))
                continue;
            // Default-initialised: every member has its initialiser, and a
            // zeroing pass first would only add a write of the whole node.
            std::unique_ptr<CCoreItemInfo> element(new (std::nothrow) CCoreItemInfo);
            if (!element) {
                found = 0;
                // Elements appended before the allocation failed remain in the list, so the caller
                // has to go by the return value and not by the list being filled.
                return false;
            }
            builder.BuildOnDemand(element.get(), index);
            list->push_back(std::move(element));
        }
        return false;
    });
    return found;
}

// Returns a new object that the caller must delete, or null when no entry of the fid has the eid
// or memory runs out. Unlike GetElementList, it searches all entries of the fid until one matches.
CCoreItemInfo* CModelInfoBinHandler::GetElement(DWORD fid, DWORD eid)
{
    if (!loaded_ || functionInfo_ == F::kNone || tables_->attrs.empty())
        return nullptr;
    WORD hit = F::kNone;
    // A fid may have several entries: an eid missing from one is looked for
    // in the next.
    ForEachFunctionEntry(fid, [&](WORD entry) {
        const SModelImageNode& record = tables_->nodes[entry];
        for (uint32_t i = 0; i < record.childCount && hit == F::kNone; ++i) {
            const WORD index = static_cast<WORD>(record.firstChild + i);
            DWORD entryEid = 0;
            if (IsEntryRecord(index, ElementKind::Element) && FirstMagnitude(index, AttributeKind::Eid, &entryEid) &&
                entryEid == eid)
                hit = index;
        }
        return hit == F::kNone;
    });
    if (hit == F::kNone)
        return nullptr;
    std::unique_ptr<CCoreItemInfo> element(new (std::nothrow) CCoreItemInfo());
    if (element)
        BuildNode(element.get(), hit);
    return element.release();
}

int CModelInfoBinHandler::GetProhibitList(ProhibitList* list)
{
    if (list == nullptr || !loaded_ || prohibitInfo_ == F::kNone || tables_->attrs.empty())
        return 0;
    // Skipping the rules counts as success: the list stays as it was and the caller does not take
    // it for a missing section, which gives 0.
    if (loadOptions_ & ModelLoadFlags::SkipProhibit)
        return 1;
    const SModelImageNode& section = tables_->nodes[prohibitInfo_];
    for (uint32_t i = 0; i < section.childCount; ++i) {
        const WORD index = static_cast<WORD>(section.firstChild + i);
        const SModelImageNode* child = tables_->Node(index);
        if (!child || !IsElementRecord(*child) || static_cast<SHORT>(child->id) != ElementKind::Prohibit)
            continue;
        std::unique_ptr<CCoreProhibitInfo> rule(new (std::nothrow) CCoreProhibitInfo());
        if (!rule)
            return 0;
        BuildNode(rule.get(), index);
        // Follows BuildNode, so that the entries are made from a rule already filled from its
        // record.
        rule->BuildEntries();
        list->push_back(std::move(rule));
    }
    return 1;
}

// The node is allocated anew on each call and belongs to the caller; null means there is no such
// section or no memory.
CCoreBaseInfo* CModelInfoBinHandler::GetModelInfoNode()
{
    if (!loaded_ || modelInfo_ == F::kNone || tables_->attrs.empty())
        return nullptr;
    CCoreBaseInfo* node = new (std::nothrow) CCoreBaseInfo();
    if (node)
        BuildNode(node, modelInfo_);
    return node;
}

// Changes the image in memory only; the caller has to save it. Returns 1 when the new image is in
// place and 0 when the old state was kept.
int CModelInfoBinHandler::WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch)
{
    // An image that is not loaded (a user who never saved anything) starts
    // from an empty document.
    CModelInfoXmlHandler document;
    if (loaded_ && ConvertToXml(&document) != S_OK)
        return 0;
    if (!document.WriteElements(fid, list, version, adminSwitch))
        return 0;
    // A document that does not compile (a text beyond its reserved slot)
    // leaves the image as it was instead of an empty handler.
    const DWORD options = loadOptions_;
    const bool wasLoaded = loaded_ != 0;
    const SModelImageHeader header = header_;
    // Sharing the old tables is enough to keep them without copying, because BuildFromXml installs
    // new tables instead of changing the ones held.
    std::shared_ptr<const ModelImageTables> tables = tables_;
    if (BuildFromXml(&document) != S_OK) {
        header_ = header;
        tables_ = std::move(tables);
        if (wasLoaded)
            FinishLoad(S_OK);
        loadOptions_ = options;
        return 0;
    }
    // The options are restored after a success as well, since BuildFromXml clears them and later
    // queries such as GetProhibitList depend on them.
    loadOptions_ = options;
    return 1;
}

} // namespace UICore
