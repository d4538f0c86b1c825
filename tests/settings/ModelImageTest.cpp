/*
 * Compiles small XML models into binary images and checks them as raw bytes, as table records and
 * as XML converted back. The tests share one layout: a 64-byte header, then node, attribute and
 * string records of 12 bytes each, then the data block. Damage tests alter a copy of a valid
 * image, clear or keep its checksum, and load it from memory and from a file. A refused load or
 * compile has to leave the handler empty, which the tests check beside the result code.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/WideString.h"
#include "services/ZQFileCtrl.h"
#include "settings/ConfigNamespace.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/CompiledDocument.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::Compile;
using zq::test::SettingsData;
using zq::test::WidePath;
using zq::test::WithDocument;
namespace F = ModelImageFormat;

namespace {

// Copies the value out instead of casting the pointer, because header fields are not all aligned:
// the attribute table offset is a 32-bit value at byte 22. There is no bounds check, so offset
// plus sizeof(T) must lie inside the vector.
template <typename T>
T At(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Returns a marker text instead of asserting, since gtest's ASSERT macros need a function that
// returns void. A failed conversion then shows up as text that lacks the expected part.
std::u16string Decompile(const CModelInfoBinHandler& image)
{
    CModelInfoXmlHandler back;
    if (image.ConvertToXml(&back) != S_OK)
        return u"<failed>";
    return back.Document()->xml();
}

} // namespace

TEST(ModelImageTest, HeaderHoldsMagicCountsOffsetsVersionsAndCategory)
{
    CModelInfoXmlHandler xml;
    ASSERT_EQ(xml.Load(WidePath(SettingsData("model_base.xml")).c_str()), S_OK);
    CModelInfoBinHandler image;
    ASSERT_EQ(image.BuildFromXml(&xml), S_OK);
    std::vector<uint8_t> bytes = image.ImageBytes();
    ASSERT_GE(bytes.size(), 64u);
    uint16_t nodes = At<uint16_t>(bytes, 20);
    uint16_t attrs = At<uint16_t>(bytes, 26);
    uint32_t strings = At<uint32_t>(bytes, 32);
    uint32_t data = At<uint32_t>(bytes, 40);
    EXPECT_EQ(At<uint32_t>(bytes, 0), 0x10101010u);
    EXPECT_EQ(At<uint16_t>(bytes, 4), 25) << "root c";
    EXPECT_EQ(At<uint16_t>(bytes, 6), 2);
    EXPECT_EQ(At<uint32_t>(bytes, 8), 3u) << "z";
    EXPECT_EQ(At<uint32_t>(bytes, 16), 64u);
    // Each table starts where the one before it ends. With 10 nodes and 4 attributes, nodes fill
    // bytes 64 to 183, attributes start at 64 + 120 = 184 and strings at 64 + 12 * 14 = 232.
    EXPECT_EQ(At<uint32_t>(bytes, 22), 64u + 12u * nodes);
    EXPECT_EQ(At<uint32_t>(bytes, 28), 64u + 12u * (nodes + attrs));
    EXPECT_EQ(At<uint32_t>(bytes, 36), 64u + 12u * (nodes + attrs + strings));
    EXPECT_EQ(At<uint32_t>(bytes, 12), bytes.size());
    EXPECT_EQ(bytes.size(), 64u + 12u * (nodes + attrs + strings) + data);
    EXPECT_EQ(At<uint32_t>(bytes, 44), 5u) << "ctmver";
    EXPECT_EQ(At<uint16_t>(bytes, 48), 1) << "pc";
    // CRC-32 of the header's first 52 bytes and then of the sections, and its mark.
    uLong crc = crc32_z(0, Z_NULL, 0);
    // Bytes 52 to 63 are left out because the sum cannot cover the field that stores it. The mark
    // and the reserved tail are skipped with it, so a loader has to check those by value.
    crc = crc32_z(crc, bytes.data(), 52);
    crc = crc32_z(crc, bytes.data() + 64, bytes.size() - 64);
    EXPECT_EQ(At<uint32_t>(bytes, 52), static_cast<uint32_t>(crc));
    EXPECT_EQ(At<uint32_t>(bytes, 56), 0x4B435243u) << "CRCK";
    // Bytes 50 and 51 lie within the summed part of the header, 60 to 63 outside it. A writer must
    // leave both groups zero, or the loader refuses the image.
    for (std::size_t i : {50, 51, 60, 61, 62, 63})
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(image.FunctionInfoSection() != F::kNone, true);
    std::vector<DWORD> priority;
    ASSERT_EQ(image.GetPriorityList(&priority), 1);
    EXPECT_EQ(priority, (std::vector<DWORD>{2, 1, 4, 3}));
}

TEST(ModelImageTest, XmlToImageToXmlGivesTheSameDocument)
{
    zq::test::ScopedSystemRoot root;
    CModelInfoXmlHandler xml;
    ASSERT_EQ(xml.Load(WidePath(SettingsData("model_base.xml")).c_str()), S_OK);
    CModelInfoBinHandler image;
    ASSERT_EQ(image.BuildFromXml(&xml), S_OK);
    std::filesystem::path file = root.path() / "model.bin";
    ASSERT_EQ(image.SaveFile(WidePath(file).c_str()), 1);

    CModelInfoBinHandler loaded;
    ASSERT_EQ(loaded.LoadFile(WidePath(file).c_str(), 0), S_OK);
    EXPECT_TRUE(zq::test::SameBytes(loaded.ImageBytes(), image.ImageBytes()));
    CModelInfoXmlHandler back;
    ASSERT_EQ(loaded.ConvertToXml(&back), S_OK);

    // The rebuilt document compiles to the very same image ...
    CModelInfoBinHandler again;
    // Byte equality is stricter than comparing XML: it also covers record order, slot sizes and
    // the checksum. Comments in the source cannot upset it, because they were dropped before the
    // first image was made.
    ASSERT_EQ(again.BuildFromXml(&back), S_OK);
    EXPECT_TRUE(zq::test::SameBytes(again.ImageBytes(), image.ImageBytes()));
    // ... and carries the same tree: names, attributes in order, texts.
    std::u16string text = back.Document()->xml();
    const char16_t* expectedParts[] = {
        u"<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"5\" pc=\"1\" T=\"0\">",
        u"<PC i=\"64\" v=\"256\"/>",
        u"<CV i=\"69\" sd=\"1.0.0\"/>",
        u"<CM i=\"74\">Test Model</CM>",
        u"<F f=\"2\" t=\"2\" F=\"128\" n=\"-7\" x=\"31\"><E e=\"0\"><V>15</V></E></F>",
        u"<S g=\"30\">abc</S>",
        u"<F f=\"4\" t=\"0\" customAttr=\"kept\"><E e=\"5\" D=\"i\"/><Note>free text</Note></F>",
        u"<E f=\"2\" e=\"0\" I=\"t\"/>",
        u"<y><F f=\"2\"/><F f=\"1\"/><F f=\"4\"/><F f=\"3\"/></y></c>",
    };
    for (const char16_t* part : expectedParts)
        EXPECT_NE(text.find(part), std::u16string::npos) << zq::WideToUtf8(part) << "\n in " << zq::WideToUtf8(text);
    EXPECT_EQ(text.find(u"<!--"), std::u16string::npos) << "comments are not stored";
}

TEST(ModelImageTest, ValueConversionsAndRecordsOfTheCompiler)
{
    struct Case {
        const char* label;
        std::u16string body;
        std::u16string expected; // the body as it comes back
    };
    // Integers come back in decimal, so 0x1F returns as 31. A leading plus is not an accepted
    // form, yet the compiler stores 0 for +5 instead of refusing the document. A name outside the
    // vocabulary, such as Function, is kept as text.
    const Case cases[] = {
        {"hex integer", u"<f><F f=\"0x1F\"/></f>", u"<f><F f=\"31\"/></f>"},
        {"negative", u"<f><F f=\"-7\"/></f>", u"<f><F f=\"-7\"/></f>"},
        {"plus sign", u"<f><F f=\"+5\"/></f>", u"<f><F f=\"0\"/></f>"},
        {"long element name kept by name", u"<f><Function fid=\"1\"/></f>", u"<f><Function fid=\"1\"/></f>"},
        {"keyword", u"<f><F D=\"a\" S=\"m\"/></f>", u"<f><F D=\"a\" S=\"m\"/></f>"},
        {"comment between elements", u"<f><!--x--><F f=\"1\"/><!--y--></f>", u"<f><F f=\"1\"/></f>"},
    };
    for (const Case& c : cases) {
        CModelInfoBinHandler image;
        ASSERT_EQ(Compile(WithDocument(c.body), image), S_OK) << c.label;
        std::u16string back = Decompile(image);
        EXPECT_NE(back.find(c.expected), std::u16string::npos) << c.label << ": " << zq::WideToUtf8(back);
    }
    // These bodies stop the compile, unlike +5 above. In the last row the slot holds 2 characters
    // and abc needs 3; the text is refused, not cut.
    const Case failing[] = {
        {"long keyword text", u"<f><F D=\"true\"/></f>", u""},
        {"binary text", u"<f><B>zz</B></f>", u""},
        {"empty integer attribute", u"<f><F f=\"\"/></f>", u""},
        {"text longer than its slot", u"<f><S g=\"2\">abc</S></f>", u""},
    };
    for (const Case& c : failing) {
        CModelInfoBinHandler image;
        EXPECT_EQ(Compile(WithDocument(c.body), image), E_FAIL) << c.label;
        EXPECT_FALSE(image.IsLoaded()) << c.label;
    }
}

TEST(ModelImageTest, ReservedSlotsCountRecordsAndTextValues)
{
    CModelInfoBinHandler image;
    ASSERT_EQ(Compile(WithDocument(u"<f zz1=\"1\" zz2=\"2\" zz3=\"3\"><S g=\"30\">abc</S><S>de</S><V>-12</V>"
                                   u"<S g=\"10\">abc</S><!--only--></f><i><l><x/></l></i>"),
                      image),
              S_OK);
    const ModelImageTables& t = image.Tables();
    // Node 0 root, 1 f, 2 i; f's children 3..6; their texts follow.
    const SModelImageNode& f = t.nodes[1];
    EXPECT_EQ(f.kind, F::kNodeElementWithAttributes);
    EXPECT_EQ(f.childCount, 4) << "the comment takes no index";
    // An attribute list opens with a count record. Its second field is the length of the whole
    // list, three attributes plus this record; the low 16 bits of first32 give the 3 alone.
    const SModelImageAttr& count = t.attrs[f.attrList];
    EXPECT_EQ(count.type, F::kAttrCount);
    EXPECT_EQ(count.second, 4);
    EXPECT_EQ(count.first32 & 0xFFFF, 3u);
    EXPECT_EQ(t.attrs[f.attrList + 1].type, F::kAttrCustom);

    WCHAR buffer[64];
    DWORD length = 0;
    DWORD slot = 0;
    // The slot is given in bytes, the length in characters. With g the slot is g characters of 2
    // bytes, so 30 gives 60 and 10 gives 20. Without g it fits the text and its terminator, so de
    // takes (2 + 1) * 2 = 6.
    ASSERT_EQ(image.GetNodeText(f.firstChild, buffer, 64, &length, &slot), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(slot, 60u);
    ASSERT_EQ(image.GetNodeText(f.firstChild + 1, buffer, 64, &length, &slot), S_OK);
    EXPECT_EQ(slot, 6u);
    // A text is reached in four steps: the S node, its text child, that child's first attribute
    // record and, by first32, the string record. String can give a null pointer, so both results
    // are checked before their offsets are read.
    const SModelImageString* first = t.String(t.attrs[t.nodes[t.nodes[f.firstChild].firstChild].attrList].first32);
    const SModelImageString* second = t.String(t.attrs[t.nodes[t.nodes[f.firstChild + 1].firstChild].attrList].first32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->offset, first->offset + 60) << "the next string starts after the reserved slot";
    ASSERT_EQ(image.GetNodeText(f.firstChild + 3, buffer, 64, &length, &slot), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(slot, 20u);
    // The buffer size includes the terminator: abc needs 4, so 3 is refused although the letters
    // alone would fit.
    EXPECT_EQ(image.GetNodeText(f.firstChild + 3, buffer, 3, &length, &slot), S_FALSE) << "no room for the terminator";

    DWORD magnitude = 0;
    LONG sign = 0;
    ASSERT_EQ(image.GetNodeInt(f.firstChild + 2, &magnitude, &sign), S_OK);
    EXPECT_EQ(magnitude, 12u);
    EXPECT_EQ(sign, -1);
    // Two refusals are kept apart: S_FALSE for an existing node of another type, E_INVALIDARG for
    // an index outside the table.
    EXPECT_EQ(image.GetNodeInt(f.firstChild, &magnitude, &sign), S_FALSE) << "a string is not an integer";
    EXPECT_EQ(image.GetNodeInt(9999, &magnitude, &sign), E_INVALIDARG);
}

TEST(ModelImageTest, RefusesDamagedImagesWithoutReadingOutsideThem)
{
    CModelInfoBinHandler good;
    ASSERT_EQ(Compile(WithDocument(u"<f><F f=\"1\"><E e=\"1\"><S>text</S></E></F></f><y><F f=\"1\"/></y>"), good),
              S_OK);
    const std::vector<uint8_t> valid = good.ImageBytes();
    const uint16_t nodeCount = At<uint16_t>(valid, 20);
    // Treats a node record as six 16-bit fields: kind, id, parent, first child, child count,
    // attribute list. Field 3 of node 2 is at 64 + 24 + 6 = byte 94. The pointer holds only until
    // the vector is resized.
    auto nodeField = [&](std::vector<uint8_t>& b, int node, int field) -> uint16_t* {
        return reinterpret_cast<uint16_t*>(b.data() + 64 + 12 * node + 2 * field);
    };
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> damage;
        HRESULT expected;
    };
    // A first child at or before its own node is refused, which keeps a walk down the tree from
    // looping. The truncated table keeps 6 bytes, half of one 12-byte record, so a size check has
    // to work on whole records.
    const Case cases[] = {
        {"shorter than a header", [](auto& b) { b.resize(63); }, S_FALSE},
        {"a later format version", [](auto& b) { b[6] = 3; }, S_FALSE},
        {"wrong magic", [](auto& b) { b[0] = 0x11; }, S_FALSE},
        {"truncated in the string table", [&](auto& b) { b.resize(At<uint32_t>(valid, 28) + 6); }, S_FALSE},
        {"counts beyond the file",
         [](auto& b) {
             b[40] = 0xFF;
             b[41] = 0xFF;
             b[42] = 0xFF;
         },
         S_FALSE},
        {"child pointing back (cycle)", [&](auto& b) { *nodeField(b, 2, 3) = 1; }, S_FALSE},
        {"child pointing at itself", [&](auto& b) { *nodeField(b, 1, 3) = 1; }, S_FALSE},
        {"child block past the table", [&](auto& b) { *nodeField(b, 1, 4) = nodeCount; }, S_FALSE},
        {"nested deeper than a document may",
         [](auto& b) {
             // A chain of 300 elements, each the only child of the one before.
             SModelImageHeader h{};
             std::memcpy(&h, b.data(), 64);
             h.nodeCount = 300;
             h.attrCount = h.stringCount = h.dataSize = 0;
             b.assign(64 + 12 * 300, 0);
             std::memcpy(b.data(), &h, 64);
             // Record i names i - 1 as parent and i + 1 as its only child; record 0 has no parent
             // and record 299 no child. The child links run forward and stay inside the table, so
             // neither the cycle rule nor the range rule applies to them.
             for (uint16_t i = 0; i < 300; ++i) {
                 SModelImageNode n{F::kNodeElement,
                                   31,
                                   static_cast<uint16_t>(i ? i - 1 : F::kNone),
                                   static_cast<uint16_t>(i + 1 < 300 ? i + 1 : F::kNone),
                                   static_cast<uint16_t>(i + 1 < 300 ? 1 : 0),
                                   F::kNone};
                 std::memcpy(b.data() + 64 + 12 * i, &n, 12);
             }
         },
         S_FALSE},
        {"extra bytes after the data", [](auto& b) { b.push_back(0xAB); }, S_OK},
        {"header only with no tables",
         [](auto& b) {
             // Bytes 0 to 11, among them magic and format version, stay as they were, while sizes,
             // offsets and counts become zero. The header is still recognised but has no nodes,
             // which gives E_FAIL and not S_FALSE.
             b.resize(64);
             std::memset(b.data() + 12, 0, 52);
         },
         E_FAIL},
    };
    // Each image in memory and as a file read straight into the tables.
    zq::test::ScopedTempDir dir;
    const std::filesystem::path imagePath = dir.path() / "model.bin";
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = valid;
        c.damage(bytes);
        // As an image of a writer before the checksum: its structure alone
        // must keep every damage out.
        if (bytes.size() >= 64)
            std::memset(bytes.data() + 52, 0, 8); // checksum and mark, zero before there was one
        CModelInfoBinHandler image;
        EXPECT_EQ(image.LoadFromBytes(bytes.data(), bytes.size(), 0), c.expected) << c.label;
        EXPECT_EQ(image.IsLoaded(), c.expected == S_OK) << c.label;
        // A refused load must leave empty tables, otherwise a later read could walk records that
        // did not pass the checks.
        if (c.expected != S_OK) {
            EXPECT_TRUE(image.Tables().nodes.empty()) << c.label;
        }
        zq::test::WriteFileBytes(imagePath, std::string(bytes.begin(), bytes.end()));
        CZQFileCtrl file;
        ASSERT_TRUE(file.Open(zq::Utf8ToWide(imagePath.string()).c_str(),
                              FileOpenFlags::Read | FileOpenFlags::ShareRead | FileOpenFlags::OpenExisting));
        CModelInfoBinHandler fromFile;
        EXPECT_EQ(fromFile.LoadFromFile(file, 0), c.expected) << c.label << " (file)";
        EXPECT_EQ(fromFile.IsLoaded(), c.expected == S_OK) << c.label << " (file)";
        if (c.expected == S_OK) {
            EXPECT_TRUE(zq::test::SameBytes(fromFile.ImageBytes(), image.ImageBytes())) << c.label << " (file)";
        } else {
            EXPECT_TRUE(fromFile.Tables().nodes.empty()) << c.label << " (file)";
        }
    }

    // A string record whose slot leaves the data block is treated as absent
    // (in an image without the checksum, which would refuse it first).
    std::vector<uint8_t> bytes = valid;
    // Clearing the mark alone is enough to have the image read as one without a checksum; the
    // value at byte 52 stays and is not compared.
    std::memset(bytes.data() + 56, 0, 4);
    uint32_t stringTable = At<uint32_t>(valid, 28);
    uint32_t huge = 0x7FFFFFF0;
    std::memcpy(bytes.data() + stringTable, &huge, 4);
    CModelInfoBinHandler image;
    // The load succeeds although the string offset is out of range. The offset is checked when the
    // string is read, so it is the conversion that stops, and it leaves no partial document.
    ASSERT_EQ(image.LoadFromBytes(bytes.data(), bytes.size(), 0), S_OK);
    CModelInfoXmlHandler back;
    EXPECT_EQ(image.ConvertToXml(&back), E_FAIL);
    EXPECT_EQ(back.Document(), nullptr);
}

TEST(ModelImageTest, TheChecksumRefusesDamageAndACacheWithoutOne)
{
    CModelInfoXmlHandler xml;
    ASSERT_EQ(xml.Load(WidePath(SettingsData("model_base.xml")).c_str()), S_OK);
    CModelInfoBinHandler compiled;
    ASSERT_EQ(compiled.BuildFromXml(&xml), S_OK);
    const std::vector<uint8_t> valid = compiled.ImageBytes();
    // With more than 256 bytes the halfway point lies beyond byte 128, so zeroing the second half
    // leaves the 64-byte header whole.
    ASSERT_GT(valid.size(), 256u);
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> damage;
        HRESULT asData;  // read as user or administrator data
        HRESULT asCache; // read as a cache of the package
    };
    // The two result columns differ in one row: an image with neither checksum nor mark is read as
    // data but refused as a cache. A mark with one bit changed is not taken for a missing one.
    // Byte 64 + 12 + 2 belongs to the id of node 1.
    const Case cases[] = {
        {"whole", [](auto&) {}, S_OK, S_OK},
        {"second half zeroed",
         [](auto& b) { std::fill(b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2), b.end(), uint8_t{0}); },
         S_FALSE, S_FALSE},
        {"one bit of the last text", [](auto& b) { b.back() ^= 0x01; }, S_FALSE, S_FALSE},
        {"one bit of a node", [](auto& b) { b[64 + 12 + 2] ^= 0x10; }, S_FALSE, S_FALSE},
        {"the version in the header", [](auto& b) { b[8] ^= 0x01; }, S_FALSE, S_FALSE},
        {"the checksum itself", [](auto& b) { b[52] ^= 0x01; }, S_FALSE, S_FALSE},
        {"written before the checksum", [](auto& b) { std::memset(b.data() + 52, 0, 8); }, S_OK, S_FALSE},
        // The bytes behind the checksum are the header's too: one changed bit
        // there is damage, not an image of another kind.
        {"one bit of the reserved tail", [](auto& b) { b[60] ^= 0x01; }, S_FALSE, S_FALSE},
        {"the last header byte", [](auto& b) { b[63] ^= 0x80; }, S_FALSE, S_FALSE},
        {"one bit of the mark", [](auto& b) { b[56] ^= 0x04; }, S_FALSE, S_FALSE},
        {"one bit of the reserved pair", [](auto& b) { b[50] ^= 0x02; }, S_FALSE, S_FALSE},
        {"an old image with a reserved byte set",
         [](auto& b) {
             // Zeroing bytes 52 to 59 makes this an image without a checksum. The reserved bytes
             // are still held to zero, even with no checksum to compare.
             std::memset(b.data() + 52, 0, 8);
             b[61] = 1;
         },
         S_FALSE, S_FALSE},
    };
    zq::test::ScopedTempDir dir;
    const std::filesystem::path file = dir.path() / "image.bin";
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = valid;
        c.damage(bytes);
        CModelInfoBinHandler data;
        EXPECT_EQ(data.LoadFromBytes(bytes.data(), bytes.size(), 0), c.asData) << c.label;
        zq::test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
        CModelInfoBinHandler cache;
        EXPECT_EQ(cache.LoadFile(WidePath(file).c_str(), ModelLoadFlags::CacheImage), c.asCache) << c.label;
        EXPECT_EQ(cache.IsLoaded(), c.asCache == S_OK) << c.label;
    }
    // What a loaded image writes again carries a checksum that holds.
    std::vector<uint8_t> old = valid;
    std::memset(old.data() + 52, 0, 8);
    CModelInfoBinHandler reloaded;
    ASSERT_EQ(reloaded.LoadFromBytes(old.data(), old.size(), 0), S_OK);
    // The zeros that were read are not written again: ImageBytes works the checksum out anew and
    // so arrives at the image as it was before the field was cleared.
    EXPECT_TRUE(zq::test::SameBytes(reloaded.ImageBytes(), valid));
}

TEST(ModelImageTest, SectionsAndEmptyHandlerAnswers)
{
    CModelInfoBinHandler twoFunctionInfos;
    ASSERT_EQ(Compile(WithDocument(u"<f><F f=\"1\"/></f><f><F f=\"2\"/></f>"), twoFunctionInfos), S_OK);
    EXPECT_EQ(twoFunctionInfos.FunctionInfoSection(), 2) << "the later section wins";

    CModelInfoBinHandler emptyPriority;
    // An empty y section gives S_FALSE, not the E_FAIL of a value that cannot be stored, yet the
    // handler is empty after both. A caller must compare with S_OK, since S_FALSE passes the
    // SUCCEEDED macro.
    EXPECT_EQ(Compile(WithDocument(u"<f><F f=\"1\"/></f><y/>"), emptyPriority), S_FALSE);
    EXPECT_FALSE(emptyPriority.IsLoaded());

    CModelInfoBinHandler empty;
    EXPECT_EQ(empty.Header().magic, 0x10101010u);
    EXPECT_EQ(empty.Header().formatVersion, 2);
    EXPECT_EQ(empty.GetVersion(), 0u);
    std::vector<DWORD> fids{7};
    EXPECT_EQ(empty.GetPriorityList(&fids), 0);
    EXPECT_EQ(fids, std::vector<DWORD>{7}) << "left as it was";
    EXPECT_EQ(empty.SaveFile(u"/tmp/never-written.bin"), 0);
    EXPECT_EQ(empty.LoadFile(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(empty.LoadFile(u"/nonexistent/model.bin", 0), S_FALSE);
}

TEST(ModelImageTest, PriorityFidsUseTheMagnitudeAndFailedCompilesWriteNothing)
{
    CModelInfoBinHandler image;
    ASSERT_EQ(Compile(WithDocument(u"<f><F f=\"1\"/></f><y><F f=\"-5\"/><F/><F f=\"0x10\"/></y>"), image), S_OK);
    std::vector<DWORD> fids;
    ASSERT_EQ(image.GetPriorityList(&fids), 1);
    EXPECT_EQ(fids, (std::vector<DWORD>{5, 16})) << "the sign is not applied; an entry without fid adds nothing";

    zq::test::ScopedTempDir dir;
    std::filesystem::path file = dir.path() / "cache.bin";
    ASSERT_EQ(image.SaveFile(WidePath(file).c_str()), 1);
    const std::string before = zq::test::ReadFileBytes(file);
    // This compile goes into a handler that still holds a good image and drops that image when it
    // fails. SaveFile then has nothing to write and returns 0.
    EXPECT_EQ(Compile(WithDocument(u"<f><F D=\"yes\"/></f>"), image), E_FAIL);
    EXPECT_EQ(image.SaveFile(WidePath(file).c_str()), 0);
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(file), before)) << "the file is left as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
}
