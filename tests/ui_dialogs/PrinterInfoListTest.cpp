// The printer and option information list: the model line, the memory, the
// installed options with the paper their entries report, the paper-source
// section, and the stored device-property record it reads (the default one
// when the stored one is missing or damaged).
#include "tests/ui_dialogs/UtilityFixture.h"

#include <cstring>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "tests/api_cfgx/FakeConverter.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/dialogs/ListBoxPrinterInfo.h"

namespace zq::test {
namespace {

// Builds device-property records byte by byte, stores them with the printer, opens the information
// dialog and compares the text lines its list box holds. A test calls OpenInfo for the model, the
// printer handle and the names, then stores a record or a model name, then calls Lines or
// ReadEntry. Both of these run the dialog afresh, so whatever is stored between two calls shows in
// the second. InfoListData gives the list its printer handle and converter, and BlockConverter
// judges the records and counts the block reads.
constexpr WORD kInfoDialog = 2365;
constexpr int kInfoList = 2366;
constexpr std::size_t kCountOffset = 116;
// Sixteen entries of 76 bytes take 1216 bytes, so the block ends at byte 1336, the least record
// size that BlockConverter::GetPropertyBlock accepts.
constexpr std::size_t kBlockOffset = 120;
constexpr std::size_t kEntryBytes = 76;
constexpr std::size_t kEntries = 16;
constexpr BYTE kValidMark = 'Z';

// An entry's size counts only with kSizeKnown, and its type only with both kSizeKnown and
// kTypeKnown; numbers left in unflagged fields must not reach the list.
constexpr DWORD kValid = 0x1;
constexpr DWORD kSizeKnown = 0x10;
constexpr DWORD kTypeKnown = 0x20;

// Both bits go into capsCommon through OpenInfo's last argument. The F attribute of source 0 in
// InfoSections holds the same number as kListsSources, but it belongs to that element and not to
// the logical printer.
constexpr DWORD kListsSources = 0x4000000;
constexpr DWORD kOptionsWithoutPaper = 0x2000000;

// Holds just the fields the tests vary and does not mirror the stored layout, where an entry takes
// 76 bytes; Record therefore copies each field to its own offset.
struct Entry {
    DWORD flags;
    WORD source;
    WORD size;
    WORD type;
};

// A device-property record of the line converters' layout: the entry count
// at byte 116 and 76-byte entries from byte 120; its first byte marks it
// valid for the test's converter.
std::vector<BYTE> Record(const std::vector<Entry>& entries, WORD count)
{
    // Whatever is not written below stays zero, so an unused entry lacks kValid. The count comes
    // separately from the entries so that a record can claim more of them than it holds.
    std::vector<BYTE> record(ConvDev::kPropertySize, 0);
    record[0] = kValidMark;
    std::memcpy(record.data() + kCountOffset, &count, sizeof count);
    for (std::size_t i = 0; i < entries.size() && i < kEntries; ++i) {
        // Entry 1, for example, starts at 120 + 76 = 196, which puts its flags at 196, source at
        // 200, size at 202 and type at 204.
        BYTE* at = record.data() + kBlockOffset + i * kEntryBytes;
        std::memcpy(at, &entries[i].flags, 4);
        std::memcpy(at + 4, &entries[i].source, 2);
        std::memcpy(at + 6, &entries[i].size, 2);
        std::memcpy(at + 8, &entries[i].type, 2);
    }
    return record;
}

std::vector<BYTE> Record(const std::vector<Entry>& entries)
{
    return Record(entries, static_cast<WORD>(entries.size()));
}

// The line converters' entry block and a validity check by the record's mark;
// the default record is the test's.
class BlockConverter : public FakeConverter {
public:
    // A valid record with a count of zero. A test that wants paper from the default record
    // replaces it before the dialog opens.
    std::vector<BYTE> defaultRecord = Record({});
    int blockReads = 0;

    int GetPropertyBlock(const BYTE* record, DWORD size, WORD* word, BYTE* block, DWORD blockSize) override
    {
        // Counted ahead of the size check, so a refused call shows in blockReads too.
        ++blockReads;
        if (size < kBlockOffset + kEntries * kEntryBytes || blockSize < kEntries * kEntryBytes)
            return 0;
        // The count goes out as stored, even when it exceeds the sixteen entries copied, so the
        // caller has to apply the limit.
        std::memcpy(word, record + kCountOffset, sizeof *word);
        std::memcpy(block, record + kBlockOffset, kEntries * kEntryBytes);
        return 1;
    }
    int CheckPROPERTY(const BYTE* record, DWORD size) override
    {
        // The size is compared first, so the mark is read only from a record of the full size; a
        // mismatch in either gives 0.
        return size == ConvDev::kPropertySize && record[0] == kValidMark ? 3 : 0;
    }
    int GetDefaultPROPERTY(BYTE* record, DWORD size, int) override
    {
        // A smaller buffer gets only the front of the record and a larger one keeps its remaining
        // bytes; the answer is 1 either way.
        std::memcpy(record, defaultRecord.data(), std::min<std::size_t>(size, defaultRecord.size()));
        return 1;
    }
};

// One converter object serves both interfaces, so the default record and the blockReads a test
// reaches through info belong to the converter the list is given. The handle is null until
// OpenInfo sets it.
class InfoListData : public TestUIDataManager, public UIProc::IPrinterInfoListSource {
public:
    HANDLE GetPrinterHandle() override { return printerHandle; }
    ConvDev::IConvDev* GetConverter() override { return &converter; }
    ConvDev::IConvProp* GetPropertyConverter() override { return &converter; }

    HANDLE printerHandle = nullptr;
    BlockConverter converter;
};

class NamedResources : public OverlayResources {
public:
    using OverlayResources::OverlayResources;
    std::map<DWORD, std::u16string> functionNames;
    BOOL GetFunctionName(DWORD functionId, std::u16string& text) override
    {
        const auto it = functionNames.find(functionId);
        // An unknown function leaves text untouched, so a caller must look at the result before
        // using it.
        if (it == functionNames.end())
            return FALSE;
        text = it->second;
        return TRUE;
    }
};

// Sources (7): 0 always present, 1 a fixed tray, 2 to 4 optional cassettes
// (3 hidden from the lists of options by not being optional); sizes (9),
// types (1), the model (154), the memory (151) and the options (166), the
// last three marked for the list in that order.
std::string InfoSections(DWORD model, LONG options)
{
    std::string sources = "<F f=\"7\" t=\"0\"><E e=\"0\" D=\"t\" F=\"0x4000000\"/><E e=\"1\"/>"
                          "<E e=\"2\" op=\"t\"/><E e=\"3\"/><E e=\"4\" op=\"t\"/></F>";
    // The model number picks the default element of function 154: 0 marks element 0, 1 marks
    // element 1, and another number would mark neither.
    std::string model154 = "<F f=\"154\" t=\"0\" F=\"0x8000\"><E e=\"0\"" + std::string(model == 0 ? " D=\"t\"" : "") +
                           "/><E e=\"1\"" + (model == 1 ? " D=\"t\"" : "") + "/></F>";
    // The memory's default of 256 becomes the "256 MB" line, and options is a bit mask carried as
    // a number's default. Function 9 stands in the order list without the 0x8000 mark, and the
    // expected lists show no line for it.
    return "<f>" + sources +
           "<F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
           "<F f=\"1\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>" +
           model154 + IntFunction(151, 0, 4096, 256, " F=\"0x8000\"") +
           IntFunction(166, 0, 0xFFFF, options, " F=\"0x8000\"") + IntFunction(114, 0, 0xFFFF, 0) +
           "</f><y><F f=\"154\"/><F f=\"151\"/><F f=\"166\"/><F f=\"9\"/></y>";
}

class PrinterInfoListTest : public UtilityFixture {
protected:
    std::unique_ptr<TestUIDataManager> MakeDataManager() override
    {
        auto owned = std::make_unique<InfoListData>();
        // Taken before ownership passes to the caller, so this raw pointer is good only as long as
        // the returned data manager lives.
        info = owned.get();
        return owned;
    }
    void OpenInfo(DWORD model, LONG options, DWORD item80 = 0)
    {
        ASSERT_TRUE(OpenUtility(InfoSections(model, options)));
        info->printerHandle = printer;
        info->logPrinter.capsCommon = item80;
        // Kept in a member because data receives just a raw pointer to it below, and the names
        // must still exist whenever a dialog runs.
        names = std::make_unique<NamedResources>(&resources);
        names->functionNames = {{154, u"Model"}, {151, u"Memory"}, {166, u"Options"}};
        names->strings = {{10256, u"None"}, {5545, u"Paper sources"}};
        names->elementNames = {{{7, 0}, u"Auto"},       {{7, 1}, u"Tray"},       {{7, 2}, u"Cassette 2"},
                               {{7, 3}, u"Cassette 3"}, {{7, 4}, u"Cassette 4"}, {{9, 1}, u"A4"},
                               {{9, 2}, u"Letter"},     {{1, 1}, u"Plain"},      {{1, 2}, u"Photo"},
                               {{154, 0}, u"Generic"},  {{154, 1}, u"ZQ-100"}};
        data->uiResource = names.get();
    }
    void StoreRecord(const std::vector<BYTE>& record)
    {
        // The stored size is the vector's own, so a shorter vector is enough to store a record of
        // the wrong length.
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY,
                                  const_cast<BYTE*>(record.data()), static_cast<DWORD>(record.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    void StoreModelName(const std::u16string& name)
    {
        // The byte count includes the terminator: the 13 characters of "ZQ-100 Stored" give 14 * 2
        // = 28 bytes.
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQMDLNAME"), REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(name.c_str())),
                                  static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    std::vector<std::u16string> Lines()
    {
        std::vector<std::u16string> lines;
        // The script has to be set before RunDialog, because it reads the list while the dialog is
        // open; the Escape at its end closes the dialog again.
        zq::ui::SetDialogScript(kInfoDialog, [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, kInfoList);
            const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // LB_GETTEXT is given no buffer size, so a line may have at most 299 characters
                // and its terminator.
                WCHAR text[300] = {};
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                lines.emplace_back(text);
            }
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kInfoDialog);
        return lines;
    }
    // The control's own reading of a source entry.
    int ReadEntry(int index, UIProc::SSourceEntry& entry)
    {
        // Stays -1 when the control is not found, which keeps that failure apart from the 0 the
        // list answers for an index out of range.
        int answer = -1;
        zq::ui::SetDialogScript(kInfoDialog, [&](HWND dialog) {
            auto* list = dynamic_cast<UIProc::CListBoxPrinterInfo*>(DialogOf(dialog)->FindControl(kInfoList));
            if (list)
                answer = list->GetSourceEntry(index, entry);
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kInfoDialog);
        return answer;
    }

    InfoListData* info = nullptr;
    std::unique_ptr<NamedResources> names;
};

TEST_F(PrinterInfoListTest, TheMarkedFunctionsAreListedInPriorityOrder)
{
    OpenInfo(1, 0);
    StoreModelName(u"ZQ-100 Stored");
    // The stored name takes the place of the element's own name, "ZQ-100", and an option mask of
    // zero gives the single line "None".
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Model", u"    ZQ-100 Stored", u"Memory", u"    256 MB",
                                                    u"Options", u"    None"}));
}

TEST_F(PrinterInfoListTest, WithoutAStoredModelElementZeroIsNamed)
{
    OpenInfo(1, 0);
    EXPECT_EQ(Lines()[1], u"    Generic");
}

TEST_F(PrinterInfoListTest, WithModelZeroElementZeroIsNamedOverTheStoredName)
{
    OpenInfo(0, 0);
    StoreModelName(u"ZQ-100 Stored");
    EXPECT_EQ(Lines()[1], u"    Generic");
}

TEST_F(PrinterInfoListTest, InstalledOptionsShowThePaperTheirEntriesReport)
{
    // Bits by position among all sources: 2 and 4 are the optional cassettes
    // 2 and 4; entry i counts the sources without the always-present bit.
    OpenInfo(1, (1 << 2) | (1 << 3) | (1 << 4));
    // Cassette 2 uses entry 1: size 2 is Letter, while type 2 stays out because kTypeKnown is not
    // set. Cassette 4 uses entry 3, which has both flags, so Letter and Photo appear.
    StoreRecord(Record({{kValid | kSizeKnown | kTypeKnown, 1, 1, 1},
                        {kValid | kSizeKnown, 2, 2, 2},
                        {kValid, 3, 1, 1},
                        {kValid | kSizeKnown | kTypeKnown, 4, 2, 2}}));
    const std::vector<std::u16string> lines = Lines();
    // Skips five lines: the model and memory headings with their values, and the options heading.
    const std::vector<std::u16string> options(lines.begin() + 5, lines.end());
    EXPECT_EQ(options, (std::vector<std::u16string>{u"    Cassette 2[Letter]", u"    Cassette 4[Letter - Photo]"}))
        << "cassette 3 is not optional";
}

TEST_F(PrinterInfoListTest, AValidEntryWithoutSizeAndTypeGivesTheSourceAlone)
{
    OpenInfo(1, 1 << 2);
    StoreRecord(Record({{kValid, 1, 1, 1}, {kValid | kTypeKnown, 2, 1, 2}}));
    EXPECT_EQ(Lines().back(), u"    Cassette 2") << "a type without a size is not shown";
}

TEST_F(PrinterInfoListTest, TheLogicalPrinterCanListOptionsWithoutTheirPaper)
{
    OpenInfo(1, 1 << 4, kOptionsWithoutPaper);
    // Entry 3 has a known size, A4, so the missing bracket is due to the capability bit and not to
    // the record.
    StoreRecord(Record({{kValid, 1, 1, 1}, {kValid, 2, 1, 1}, {kValid, 3, 1, 1}, {kValid | kSizeKnown, 4, 1, 1}}));
    EXPECT_EQ(Lines().back(), u"    Cassette 4");
}

TEST_F(PrinterInfoListTest, ThePaperSourceSectionMatchesEntriesBySource)
{
    OpenInfo(1, 0, kListsSources);
    // The entries are out of source order on purpose. Source 2 has an invalid entry saying A4
    // ahead of a valid one saying Letter, and source 3 has none, so its name stands alone.
    StoreRecord(Record({{kValid | kSizeKnown | kTypeKnown, 4, 2, 1},
                        {0, 2, 1, 1},
                        {kValid | kSizeKnown, 1, 1, 1},
                        {kValid | kSizeKnown, 2, 2, 1}}));
    std::vector<std::u16string> lines = Lines();
    // Cuts off the model, memory and options lines. A list that is too short is padded with empty
    // strings and fails the comparison.
    lines.resize(6);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Paper sources", u"    Tray[A4]", u"    Cassette 2[Letter]",
                                                  u"    Cassette 3", u"    Cassette 4[Letter - Plain]",
                                                  u"----------------------------------------"}))
        << "the always-present source is left out; an invalid entry is passed over";
}

TEST_F(PrinterInfoListTest, AMissingOrDamagedRecordListsFromTheDefaultRecord)
{
    OpenInfo(1, 1 << 2);
    // The default says A4 and the damaged record below says Letter, so the text shows which of the
    // two was read.
    info->converter.defaultRecord = Record({{kValid, 1, 1, 1}, {kValid | kSizeKnown, 2, 1, 1}});
    EXPECT_EQ(Lines().back(), u"    Cassette 2[A4]") << "no record stored";

    std::vector<BYTE> damaged = Record({{kValid, 1, 1, 1}, {kValid | kSizeKnown, 2, 2, 1}});
    damaged[0] = 0;
    StoreRecord(damaged);
    EXPECT_EQ(Lines().back(), u"    Cassette 2[A4]") << "a record the converter refuses";

    // Every byte is the valid mark, so only the length of 100 can make this record unacceptable.
    StoreRecord(std::vector<BYTE>(100, kValidMark));
    EXPECT_EQ(Lines().back(), u"    Cassette 2[A4]") << "a record of another size";
}

TEST_F(PrinterInfoListTest, ACountBeyondTheEntryBlockReadsOnlyTheBlock)
{
    OpenInfo(1, 0);
    std::vector<Entry> entries(kEntries, Entry{kValid, 1, 1, 1});
    // The other fifteen entries have source 1, so reading 4 proves that index 15 reached the last
    // entry.
    entries[15].source = 4;
    StoreRecord(Record(entries, 0xFFFF));
    UIProc::SSourceEntry entry;
    EXPECT_EQ(ReadEntry(15, entry), 1);
    EXPECT_EQ(entry.source, 4);
    EXPECT_EQ(ReadEntry(16, entry), 0) << "the 17th entry lies outside the record's block";
    EXPECT_EQ(ReadEntry(-1, entry), 0);
}

// Every line of a list with both sections, as the list is built.
TEST_F(PrinterInfoListTest, TheWholeListWithSourcesAndOptions)
{
    OpenInfo(1, (1 << 2) | (1 << 4), kListsSources);
    StoreModelName(u"ZQ-100 Stored");
    // Both sections draw on these entries, so each optional cassette reads the same in both. The
    // tray's type is unflagged and shows its size alone; source 3 is valid but has neither flag,
    // so it gets no bracket.
    StoreRecord(Record({{kValid | kSizeKnown, 1, 2, 1},
                        {kValid | kSizeKnown | kTypeKnown, 2, 1, 2},
                        {kValid, 3, 1, 1},
                        {kValid | kSizeKnown | kTypeKnown, 4, 2, 1}}));
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"Paper sources", u"    Tray[Letter]", u"    Cassette 2[A4 - Photo]", u"    Cassette 3",
                           u"    Cassette 4[Letter - Plain]", u"----------------------------------------", u"Model",
                           u"    ZQ-100 Stored", u"Memory", u"    256 MB", u"Options", u"    Cassette 2[A4 - Photo]",
                           u"    Cassette 4[Letter - Plain]"}));
}

TEST_F(PrinterInfoListTest, EachFillTakesTheEntryBlockOnceFromTheRecordJustRead)
{
    OpenInfo(1, (1 << 2) | (1 << 4), kListsSources);
    StoreRecord(Record({{kValid, 1, 1, 1}, {kValid | kSizeKnown, 2, 1, 1}, {kValid, 3, 1, 1}, {kValid, 4, 1, 1}}));
    EXPECT_EQ(Lines()[2], u"    Cassette 2[A4]");
    EXPECT_EQ(info->converter.blockReads, 1) << "four sources and two options read one block";

    StoreRecord(Record({{kValid, 1, 1, 1}, {kValid | kSizeKnown, 2, 2, 1}, {kValid, 3, 1, 1}, {kValid, 4, 1, 1}}));
    EXPECT_EQ(Lines()[2], u"    Cassette 2[Letter]") << "the next fill reads the record stored since";
    // The counter is not reset between the fills, so 2 means one more read for the second.
    EXPECT_EQ(info->converter.blockReads, 2);
}

} // namespace
} // namespace zq::test
