// Customisation handles: opening and closing, the handles the export
// accepts, the customize ids with their value tables, and the handle's
// DEVMODE.
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "datamgr/PrivateRecords.h"
#include "platform/spooler/Printers.h"
#include "tests/api_devmode/UICustomizeFixture.h"

namespace zq::test {
namespace {

using UICustomizeTest = UICustomizeFixture;

// These tests drive the customisation API through the fixture's calls and check each answer
// against the handle's settings model. A customize id stands for a model function and a customize
// value for one of its elements, often under another number, so many tests write through one view
// and read through the other. Helpers that rewrite the installed models have to run before the
// handle is opened, since the tests rely on the open to load the edited text. Later tests carry
// DEVMODE records between handles and pass refused records, closed handles and unknown call types.
constexpr DWORD kDuplexFunction = 26, kMediaFunction = 1, kQualityFunction = 5, kMonitorFunction = 222;
constexpr DWORD kEnvelopeMedia = 3;

// Rewrites the function block of the installed ink models.
void EditInkModel(DWORD functionId, const std::function<std::string(const std::string&)>& edit)
{
    // The model is installed in two folders, and both copies get the same edit, so the result does
    // not depend on which one is read.
    for (const std::filesystem::path& folder : {DriverInstallation::DriverFolder(), DriverInstallation::DataFolder()}) {
        const std::filesystem::path model = folder / "ZQCFGXI.XML";
        std::ifstream in(model);
        std::stringstream read;
        read << in.rdbuf();
        in.close();
        std::string text = read.str();
        // The closing quote and the space belong to the search text: without them, function 1
        // would also match function 14.
        const std::string head = "<F f=\"" + std::to_string(functionId) + "\" ";
        const std::size_t begin = text.find(head);
        ASSERT_NE(std::string::npos, begin) << functionId;
        // The block stops just before the closing tag, which therefore stays in place when the
        // block is replaced by an edited text of another length.
        const std::size_t end = text.find("</F>", begin);
        const std::string block = text.substr(begin, end - begin);
        const std::string edited = edit(block);
        // An edit that matched nothing fails here, as the test would otherwise run on the
        // unchanged model. Like the other assertions in this helper, it ends the helper and not
        // the calling test.
        ASSERT_NE(block, edited) << functionId;
        text.replace(begin, block.size(), edited);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a handle is opened on it.
        std::ofstream(model, std::ios::trunc) << text;
    }
}

// Gives every element of the function the display name "<prefix> <eid>".
void NameElements(DWORD functionId, const std::string& prefix)
{
    EditInkModel(functionId, [&](const std::string& block) {
        // The "$1" is not literal text: each of the replacements below fills it with the element
        // number its pattern captured, so element 2 with the prefix Duplex is named "Duplex 2".
        const std::string name = "<N li=\"1033\">" + prefix + " $1</N>";
        // Elements the model names already take the test's name instead.
        const std::string renamed = std::regex_replace(
            block, std::regex(R"re(<E e="(\d+)"([^>]*)><N li="1033">[^<]*</N>)re"), "<E e=\"$1\"$2>" + name);
        // Elements without content have to be opened up to hold a name: <E e="2"/> becomes <E
        // e="2"><N li="1033">Duplex 2</N></E>.
        const std::string leaves = std::regex_replace(renamed, std::regex(R"re(<E e="(\d+)"([^>]*[^/>])?/>)re"),
                                                      "<E e=\"$1\"$2>" + name + "</E>");
        // The last form is an element that starts with an R child, where the name is put in front
        // of it. Elements named by the earlier steps start with N and are not matched again.
        return std::regex_replace(leaves, std::regex(R"re(<E e="(\d+)"([^>/]*)><R>)re"),
                                  "<E e=\"$1\"$2>" + name + "<R>");
    });
}

// The installed models with another maximum of the copies function.
void SetCopiesMaximum(const std::string& maximum)
{
    EditInkModel(14, [&](const std::string& block) {
        // The pattern relies on the sample model's maximum of 999. If the model had another one,
        // nothing would be replaced and EditInkModel would report it.
        return std::regex_replace(block, std::regex(R"(x="999")"), "x=\"" + maximum + "\"");
    });
}

TEST_F(UICustomizeTest, AnOpenHandleRecordsTheLineTheDevmodeSizeAndItsOwnCopyOfTheName)
{
    struct Case {
        DriverLine printer;
        DWORD line;
    };
    for (const Case& c : {Case{DriverLine::Ink, 1}, Case{DriverLine::Page, 2}}) {
        const char16_t* name = DriverInstallation::PrinterName(c.printer);
        void* handle = OpenHandle(name);
        ASSERT_NE(nullptr, handle);
        const DevmodeAPI::UICFHandle& record = HandleRecord(handle);
        EXPECT_EQ(c.line, record.productLine);
        EXPECT_EQ(kDevmodeSize, record.devmodeSize);
        EXPECT_EQ(nullptr, record.devmode);
        EXPECT_NE(nullptr, record.dataManager) << "the data manager stays with the handle between calls";
        ASSERT_NE(nullptr, record.printerName);
        // The casts make this a comparison of addresses, and the next line compares the text: same
        // name, different memory.
        EXPECT_NE(static_cast<const void*>(name), static_cast<const void*>(record.printerName));
        EXPECT_EQ(std::u16string(name), std::u16string(record.printerName));
    }
}

TEST_F(UICustomizeTest, AHandleBufferOfFourBytesOrAMissingArgumentOpensNothing)
{
    const auto name = reinterpret_cast<uintptr_t>(kInkPrinterName);
    const uint32_t nameBytes = sizeof kInkPrinterName;
    // All eight bytes carry a pattern, so a handle written only in part would show as well.
    uint64_t buffer = 0x1111222233334444;
    struct Case {
        const char* what;
        uintptr_t value;
        uint32_t valueSize;
        void* buffer;
        uint32_t bufferSize;
        bool giveSize;
        uint32_t mode;
    };
    // Each case departs in one point from an open that would succeed. The 32 bytes of the unknown
    // printer are its 15 characters and the terminator, (15 + 1) * 2, so only the name itself is
    // wrong there.
    const Case cases[] = {
        {"size 4", name, nameBytes, &buffer, 4, true, 0},
        {"no size", name, nameBytes, &buffer, 8, false, 0},
        {"no buffer", name, nameBytes, nullptr, 8, true, 0},
        {"no name", 0, nameBytes, &buffer, 8, true, 0},
        {"name buffer of 0 bytes", name, 0, &buffer, 8, true, 0},
        {"unknown printer", reinterpret_cast<uintptr_t>(u"No Such Printer"), 32, &buffer, 8, true, 0},
        {"unknown open mode", name, nameBytes, &buffer, 8, true, 3},
        {"mode 2 without data", name, nameBytes, &buffer, 8, true, 2},
    };
    for (const Case& c : cases) {
        uint32_t size = c.bufferSize;
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(nullptr, DRVUI_CUSTOMIZE_OPEN, c.mode, c.value, c.valueSize, c.buffer,
                                               c.giveSize ? &size : nullptr))
            << c.what;
        EXPECT_EQ(0x1111222233334444u, buffer) << c.what << ": the caller's buffer stays as it was";
    }
}

TEST_F(UICustomizeTest, ANameWithoutTerminatorInsideItsBufferIsReadOnlyAsFarAsTheBuffer)
{
    // "Ink Printer" followed by more characters that lie past the size given.
    const char16_t longer[] = u"Ink PrinterXYZ";
    void* handle = nullptr;
    uint32_t size = 8;
    // The size 22 covers the 11 characters of "Ink Printer" and no terminator. A read up to the
    // array's own terminator would ask for "Ink PrinterXYZ" instead.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK,
              Call(nullptr, DRVUI_CUSTOMIZE_OPEN, 0, reinterpret_cast<uintptr_t>(longer), 22, &handle, &size));
    // The handle was opened by a direct call and not by OpenHandle, so it has to be listed here
    // for TearDown to close it.
    handles_.push_back(handle);
    EXPECT_EQ(std::u16string(kInkPrinterName), std::u16string(HandleRecord(handle).printerName));
}

TEST_F(UICustomizeTest, TheInterfaceVersionTellsTheLineAndAnUnknownIdAnswersThree)
{
    void* ink = OpenHandle(DriverLine::Ink);
    void* page = OpenHandle(DriverLine::Page);
    ASSERT_TRUE(ink != nullptr && page != nullptr);
    EXPECT_EQ(DRVUI_CUSTOMIZE_VERSION_INK, CustomValue(ink, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION));
    EXPECT_EQ(DRVUI_CUSTOMIZE_VERSION_PAGE, CustomValue(page, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION));
    for (void* handle : {ink, page}) {
        // None of these ids is known on either line, and the answer differs from the plain failure
        // that a bad argument gets.
        for (uint32_t id : {9u, 99u, 101u, 20004u}) {
            uint32_t result = 0;
            CustomValue(handle, id, &result);
            EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, result) << id;
        }
    }
    uint32_t result = 0;
    CustomValue(page, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, &result);
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, result) << "the pairs are the ink lines' own";
}

TEST_F(UICustomizeTest, APrinterWithoutDevicePropertyOpensAPageLineHandle)
{
    // The property has to go before the open, which settles the line of the handle. Without it
    // even the ink printer counts as a page line printer.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              DeletePrinterDataW(driver_.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQDeviceProperty")));
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(DRVUI_CUSTOMIZE_VERSION_PAGE, CustomValue(handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION));
}

TEST_F(UICustomizeTest, AValueReadFollowsTheTwoCallProtocolOfFourBytes)
{
    void* handle = OpenHandle(DriverLine::Ink);
    uint32_t size = 0;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE, 1, 0, 0, nullptr, &size));
    EXPECT_EQ(4u, size);
    // With enough room stated, the missing buffer is no error: the call succeeds and corrects the
    // size from 16 to the 4 bytes needed.
    size = 16;
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE, 1, 0, 0, nullptr, &size));
    EXPECT_EQ(4u, size);
    uint32_t value = 0xABCD;
    // Three bytes are one too few for a value. The call reports that and leaves the variable
    // alone.
    size = 3;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE, 1, 0, 0, &value, &size));
    EXPECT_EQ(0xABCDu, value);
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE, 1, 0, 0, &value, nullptr));
}

TEST_F(UICustomizeTest, CustomizeValuesStandForTheirElements)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // id 1 is function 26 with customize values 1 and 2 swapped.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 1, 1));
    EXPECT_EQ(2u, ModelValue(handle, kDuplexFunction));
    EXPECT_EQ(1u, CustomValue(handle, 1));
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 1, 2));
    EXPECT_EQ(1u, ModelValue(handle, kDuplexFunction));
    EXPECT_EQ(2u, CustomValue(handle, 1));
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 1, 2)) << "no change is a success";
    // id 2 is function 6: 0 mono (element 1), 1 colour (element 2); 20001 is
    // its second id on the ink line.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 2, 0));
    EXPECT_EQ(1u, ModelValue(handle, 6));
    // The write went through id 2 and the read goes through the second id, which shows that both
    // reach function 6.
    EXPECT_EQ(0u, CustomValue(handle, DRVUI_CUSTOMIZE_ID_COLOR_INK));
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, DRVUI_CUSTOMIZE_ID_COLOR_INK, 1));
    EXPECT_EQ(2u, ModelValue(handle, 6));
    // id 0 is the integer function 14, passed through.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 0, 7));
    EXPECT_EQ(7u, CustomValue(handle, 0));
    // The copies range ends at 999, so 1000 is the first value refused, and the 7 set before stays
    // in the model.
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, SetCustomValue(handle, 0, 1000)) << "beyond the model's range";
    EXPECT_EQ(7u, ModelValue(handle, 14));
}

TEST_F(UICustomizeTest, AValidElementThatIsNotOfferedNowAnswersFourAndChangesNothing)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // Envelopes are not printed two-sided, on neither edge: elements 1 and 2
    // of function 26 (customize values 2 and 1) exist but are not offered
    // with them.
    SetModelValue(handle, kMediaFunction, kEnvelopeMedia);
    const DWORD before = ModelValue(handle, kDuplexFunction);
    // Customize value 2 stands for element 1. If that were already set, the call below would
    // change nothing and could succeed, which would hide the refusal.
    ASSERT_NE(1u, before);
    EXPECT_EQ(DRVUI_CUSTOMIZE_NOT_SELECTABLE, SetCustomValue(handle, 1, 2));
    EXPECT_EQ(before, ModelValue(handle, kDuplexFunction));
    EXPECT_EQ(kEnvelopeMedia, ModelValue(handle, kMediaFunction));
    EXPECT_EQ(DRVUI_CUSTOMIZE_NOT_SELECTABLE, SetCustomValue(handle, 1, 1));
    // The lists hold customize values, not elements. With envelopes only value 0 is left, while
    // the full list keeps all three.
    EXPECT_EQ(std::vector<uint32_t>({0}), List(handle, 1)) << "only what is offered now";
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2}), List(handle, 1, DRVUI_CUSTOMIZE_LIST_ALL));
    // A value that stands for no element at all is a plain failure.
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, SetCustomValue(handle, 1, 7));
}

TEST_F(UICustomizeTest, OnlyId20003RefusesAValueOutsideItsTable)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // The refusal is a plain failure, as the id is known and only the value is wrong. An unknown
    // id, as below, answers differently.
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, SetCustomValue(handle, 20003, 2));
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 20003, 1));
    EXPECT_EQ(1u, ModelValue(handle, 112));
    EXPECT_EQ(1u, CustomValue(handle, 20003));
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, SetCustomValue(handle, 9, 0));
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, SetCustomValue(handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION, 0))
        << "the version is read only";
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(handle, DRVUI_CUSTOMIZE_SET_VALUE, 20003, 1, 8)) << "value size 8";
}

TEST_F(UICustomizeTest, ThePageOrderTranslatesByThePagesPerSheet)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // With one page per sheet (function 20 element 1) customize values 0 to 2
    // are elements 4 to 6; with two to six pages, 0 to 3 are themselves.
    SetModelValue(handle, 20, 2);
    // The order of the calls matters, because the pages per sheet decide how the value is
    // translated. Value 3 exists only in the table for several pages, where it is element 3.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 4, 3));
    EXPECT_EQ(3u, ModelValue(handle, 21));
    EXPECT_EQ(3u, CustomValue(handle, 4));
}

TEST_F(UICustomizeTest, ValueNamesFollowTheTwoCallProtocolAndIntegerFunctionsHaveNone)
{
    uint32_t size = 0;
    NameElements(kDuplexFunction, "Duplex");
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // Customize value 1 is element 2 of function 26, so its name is "Duplex 2". The name follows
    // the element, not the number passed in.
    const std::u16string twoSided = ValueName(handle, 1, 1);
    EXPECT_EQ(u"Duplex 2", twoSided);
    EXPECT_EQ(u"Duplex 1", ValueName(handle, 1, 2));
    EXPECT_EQ(u"Duplex 0", ValueName(handle, 1, 0));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 1, 7, 4, nullptr, &size))
        << "a value that names no element";
    // The size is in bytes with the terminator: "Duplex 2" has 8 characters and needs (8 + 1) * 2
    // = 18. The short buffer below is stated as 16.
    const auto required = static_cast<uint32_t>((twoSided.size() + 1) * 2);

    size = required;
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 1, 1, 4, nullptr, &size));
    EXPECT_EQ(required, size);
    std::u16string small(required / 2, u'#');
    size = required - 2;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 1, 1, 4, small.data(), &size));
    EXPECT_EQ(required, size);
    EXPECT_EQ(std::u16string(required / 2, u'#'), small) << "nothing written into a short buffer";

    size = 64;
    char16_t text[32] = {};
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 0, 1, 4, text, &size))
        << "copies are an integer function";
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 9, 0, 4, text, &size));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 1, 1, 2, text, &size))
        << "value size 2";
}

TEST_F(UICustomizeTest, AnIntegerFunctionListsItsMinimumAndMaximum)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // An integer function has no elements to list, so the two entries are the ends of its range
    // and not two choices.
    EXPECT_EQ(std::vector<uint32_t>({1, 999}), List(handle, 0));
    EXPECT_EQ(std::vector<uint32_t>({0, 4}), List(handle, 20002));
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6}), List(handle, 3, DRVUI_CUSTOMIZE_LIST_ALL));
    // Two values need 8 bytes, so 7 is one short. The call corrects the size and writes neither
    // value, not even the first one that would fit.
    uint32_t size = 7;
    uint32_t values[2] = {0xAAAA, 0xAAAA};
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_LIST_SELECTABLE, 0, 0, 0, values, &size));
    EXPECT_EQ(8u, size);
    EXPECT_EQ(0xAAAAu, values[0]);
    EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, Call(handle, DRVUI_CUSTOMIZE_LIST_SELECTABLE, 9, 0, 0, values, &size));
}

TEST_F(UICustomizeTest, TheRangeOfAnIntegerFunctionIsCutTo16BitsAndSorted)
{
    SetCopiesMaximum("70000");
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // Setting a value is not limited to 16 bits as the list below is: 70000 is accepted here,
    // while the list shows 70000 - 65536 = 4464 as the upper end.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 0, 70000)) << "the model takes the wide range";
    // 70000 is 0x11170: its low 16 bits are 4464.
    EXPECT_EQ(std::vector<uint32_t>({1, 4464}), List(handle, 0));
}

TEST_F(UICustomizeTest, ARangeWhoseEndsAreEqualIn16BitsListsOneValue)
{
    // 65537 is 0x10001: cut to 16 bits it is the minimum again.
    SetCopiesMaximum("65537");
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // The maximum becomes 65537 - 65536 = 1, equal to the minimum, and the list holds it once
    // instead of {1, 1}.
    EXPECT_EQ(std::vector<uint32_t>({1}), List(handle, 0));
}

TEST_F(UICustomizeTest, TheThirdLineOpensAnInkLineHandleWithItsOwnNumber)
{
    // The printer has to be given its line before the open, since the handle records the number at
    // that point.
    SetPrinterLine(DriverLine::UnivLIJ, DataMgr::kProductLineUnivLIJ);
    void* handle = OpenHandle(DriverLine::UnivLIJ);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(3u, HandleRecord(handle).productLine);
    EXPECT_EQ(DRVUI_CUSTOMIZE_VERSION_INK, CustomValue(handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION));
    uint32_t size = 0;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL,
              Call(handle, DRVUI_CUSTOMIZE_LIST_ALL, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, 0, 0, nullptr, &size))
        << "the pairs of the ink lines";
    // The size is that of two values of 4 bytes: the full list of the pairs is a first and a
    // second number, not one entry for each pair.
    EXPECT_EQ(8u, size);
}

TEST_F(UICustomizeTest, TheStatusMonitorItemFollowsThePrintersSettingBeforeAValueIsRead)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    for (DWORD setting : {0u, 1u, 2u, 3u}) {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&setting), sizeof setting));
        // The value is not used. The read is made for its side effect, as reading id 1 brings
        // function 222 in line with the printer's setting first; ModelValue alone would not show
        // that.
        CustomValue(handle, 1);
        // Only the lowest bit counts, and it is inverted: settings 1 and 3 give element 0,
        // settings 0 and 2 give element 1.
        EXPECT_EQ((setting & 1) != 0 ? 0u : 1u, ModelValue(handle, kMonitorFunction)) << setting;
    }
}

TEST_F(UICustomizeTest, TheMediaAndQualityPairsListOnlyWhatCanBeSelectedAndChangeNothing)
{
    NameElements(kMediaFunction, "Media");
    NameElements(kQualityFunction, "Quality");
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    // Both settings are noted before the lists are built, so the comparison further down shows
    // that listing the pairs leaves them as they were.
    const DWORD media = ModelValue(handle, kMediaFunction), quality = ModelValue(handle, kQualityFunction);
    // The full list does not name the pairs one by one. It holds the first index, 0, and the
    // number of pairs, so all[1] is one past the last valid index.
    const std::vector<uint32_t> all = List(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, DRVUI_CUSTOMIZE_LIST_ALL);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(0u, all[0]);
    ASSERT_GT(all[1], 1u) << "more than one pair";
    // This list, by contrast, holds the indexes themselves, in rising order and each below the
    // number of pairs.
    const std::vector<uint32_t> selectable = List(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY);
    ASSERT_FALSE(selectable.empty());
    EXPECT_LE(selectable.size(), all[1]);
    EXPECT_TRUE(std::is_sorted(selectable.begin(), selectable.end()));
    EXPECT_LT(selectable.back(), all[1]);
    EXPECT_EQ(media, ModelValue(handle, kMediaFunction)) << "media as it was";
    EXPECT_EQ(quality, ModelValue(handle, kQualityFunction)) << "quality as it was";

    // The current pair is one of them; selecting another one sets both.
    const uint32_t current = CustomValue(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY);
    EXPECT_LT(current, all[1]);
    // Either end of the list will do as long as it is not the current pair. The assertion below
    // catches a list whose only entry is the current one.
    const uint32_t other = selectable.front() == current ? selectable.back() : selectable.front();
    ASSERT_NE(current, other);
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, other));
    EXPECT_EQ(other, CustomValue(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, SetCustomValue(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, all[1]))
        << "past the last pair";

    // Its name is the media's and the quality's, joined by a comma.
    const std::u16string expected = u"Media " + Utf8ToWide(std::to_string(ModelValue(handle, kMediaFunction))) +
                                    u",Quality " + Utf8ToWide(std::to_string(ModelValue(handle, kQualityFunction)));
    // Both sides are converted to UTF-8, so a failure prints readable text.
    EXPECT_EQ(WideToUtf8(expected), WideToUtf8(ValueName(handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, other)));
}

TEST_F(UICustomizeTest, TheDevmodeFollowsTheTwoCallProtocol)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    uint32_t size = 0;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, nullptr, &size));
    EXPECT_EQ(kDevmodeSize, size);
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, nullptr, &size));
    // The buffer is 8 bytes longer than the record and filled with a pattern, which shows both
    // that a short call writes nothing and that a full one stops at the record's end.
    std::vector<BYTE> buffer(kDevmodeSize + 8, 0xAB);
    // One byte less than the record is already too small, and the call answers with the full size
    // again.
    size = kDevmodeSize - 1;
    EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, buffer.data(), &size));
    EXPECT_EQ(kDevmodeSize, size);
    EXPECT_EQ(std::vector<BYTE>(buffer.size(), 0xAB), buffer) << "a short buffer stays untouched";
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, buffer.data(), &size));
    EXPECT_EQ(ConvDev::kCheckValid, ConvDev::CheckDEVMODE(buffer.data(), kDevmodeSize));
    EXPECT_EQ(std::u16string(kInkPrinterName),
              std::u16string(reinterpret_cast<const DEVMODEW*>(buffer.data())->dmDeviceName));
    EXPECT_EQ(0xAB, buffer[kDevmodeSize]) << "nothing past the record";
}

TEST_F(UICustomizeTest, ADevmodeCarriesItsSettingsToAnotherHandleAndIntoAnOpen)
{
    void* first = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(first, 1, 1));
    std::vector<BYTE> devmode = Devmode(first);

    void* second = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, second);
    // The second handle has to start at 0, or the 1 read after the DEVMODE is applied could have
    // been there before.
    ASSERT_EQ(0u, CustomValue(second, 1)) << "a new handle starts from the defaults";
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, ApplyDevmode(second, devmode.data(), kDevmodeSize));
    EXPECT_EQ(1u, CustomValue(second, 1));

    int32_t dataSize = kDevmodeSize;
    // The caller's record is applied during the open, so the value is there without a separate
    // call to set the DEVMODE.
    void* third = OpenHandle(kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS, devmode.data(), &dataSize);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(1u, CustomValue(third, 1));
    // This mode gets no record, and the handle starts from the defaults although other handles on
    // the same printer hold value 1.
    void* fourth = OpenHandle(kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_DEFAULT);
    ASSERT_NE(nullptr, fourth);
    EXPECT_EQ(0u, CustomValue(fourth, 1));
}

TEST_F(UICustomizeTest, ARefusedDevmodeAnswersOneAndAppliesNothing)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 1, 1));
    std::vector<BYTE> good = Devmode(handle);
    // The record keeps value 1 while the handle goes back to 0, so a refused record that was
    // applied after all, even in part of its settings, could show as a 1 in the loop below.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(handle, 1, 0));
    // The pointer refers to the bytes of good and stays valid only as long as that vector is not
    // resized.
    auto* devmode = reinterpret_cast<DEVMODEW*>(good.data());

    std::vector<BYTE> damaged = good;
    // The private part begins right behind the dmSize bytes of the public part. Overwriting its
    // first 64 bytes leaves the public header and its sizes intact.
    std::memset(damaged.data() + devmode->dmSize, 0x5A, 64);
    // This record is cut to its public part and its extra size set to 0, so its own sizes agree
    // with the bytes given. It can only be refused for not having the printer's size of 4080.
    std::vector<BYTE> shortRecord(good.begin(), good.begin() + devmode->dmSize);
    reinterpret_cast<DEVMODEW*>(shortRecord.data())->dmDriverExtra = 0;
    struct Case {
        const char* what;
        const void* record;
        uint32_t size;
    };
    const Case cases[] = {
        {"record past the size", good.data(), kDevmodeSize - 1},
        {"not even a header", good.data(), 10},
        {"no record", nullptr, kDevmodeSize},
        {"size 0", good.data(), 0},
        {"a private part that is not ours", damaged.data(), kDevmodeSize},
        {"not the printer's size", shortRecord.data(), static_cast<uint32_t>(shortRecord.size())},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, ApplyDevmode(handle, c.record, c.size)) << c.what;
        // The check is repeated after each case, so a record that was applied before being refused
        // is traced to its own case.
        EXPECT_EQ(0u, CustomValue(handle, 1)) << c.what << ": nothing applied";
    }

    void* page = OpenHandle(DriverLine::Page);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, ApplyDevmode(page, good.data(), kDevmodeSize)) << "the ink line's record";
    // The vector returned by Devmode is a temporary that lives until the call has returned, so the
    // pointer is valid for as long as it is needed.
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, ApplyDevmode(page, Devmode(page).data(), kDevmodeSize)) << "its own";

    int32_t dataSize = kDevmodeSize;
    uint32_t result = 0;
    EXPECT_EQ(nullptr, OpenHandle(kPagePrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS, good.data(), &dataSize, &result));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, result) << "the ink line's record";
    EXPECT_EQ(nullptr, OpenHandle(kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS, damaged.data(), &dataSize, &result));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, result);
    // The same undamaged record is refused when the size given is one byte less than the record
    // claims.
    dataSize = kDevmodeSize - 1;
    EXPECT_EQ(nullptr, OpenHandle(kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS, good.data(), &dataSize, &result));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, result);
}

TEST_F(UICustomizeTest, ADevmodeIsNeverReadPastTheSizeItCameWith)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    const std::vector<BYTE> good = Devmode(handle);
    // The record's header ends right before a page that cannot be read: its
    // own sizes claim the whole record, the size given covers the header.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages are mapped and the second is then locked. A read of even one byte past the size
    // given hits it and ends the test process, so it cannot pass unnoticed.
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapped);
    auto* bytes = static_cast<BYTE*>(mapped);
    ASSERT_EQ(0, mprotect(bytes + page, page, PROT_NONE));
    // The size covers the public structure only. The copied header still announces the private
    // part that would lie in the locked page.
    const uint32_t given = sizeof(DEVMODEW);
    // The record is placed so that its last byte is the last one of the readable page.
    BYTE* record = bytes + page - given;
    std::memcpy(record, good.data(), given);
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, ApplyDevmode(handle, record, given));
    int32_t dataSize = static_cast<int32_t>(given);
    uint32_t result = 0;
    EXPECT_EQ(nullptr, OpenHandle(kInkPrinterName, DRVUI_CUSTOMIZE_OPEN_CALLERS, record, &dataSize, &result));
    EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, result);
    munmap(mapped, 2 * page);
}

TEST_F(UICustomizeTest, ClosedAndForgedHandlesAnswerOneForEveryCallType)
{
    void* handle = OpenHandle(DriverLine::Ink);
    ASSERT_NE(nullptr, handle);
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_CLOSE));
    // The fixture must forget the handle, as TearDown would otherwise close it again. The pointer
    // itself is kept to be passed in below.
    Closed(handle);
    // The forged record has a believable line and printer name, but no open ever returned it.
    DevmodeAPI::UICFHandle forged{};
    forged.productLine = 1;
    forged.printerName = const_cast<WCHAR*>(kInkPrinterName);
    std::vector<BYTE> devmode(kDevmodeSize);
    // The three cases are no handle, one that was valid until it was closed, and one that was
    // never given out.
    for (void* bad : {static_cast<void*>(nullptr), handle, static_cast<void*>(&forged)}) {
        uint32_t value = 0;
        uint32_t size = 4;
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, ApplyDevmode(bad, devmode.data(), kDevmodeSize));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, nullptr, &size));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_LIST_SELECTABLE, 1, 0, 0, nullptr, &size));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_LIST_ALL, 1, 0, 0, nullptr, &size));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_GET_VALUE, 1, 0, 0, &value, &size));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, SetCustomValue(bad, 1, 1));
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_GET_VALUE_NAME, 1, 1, 4, nullptr, &size));
        // Closing is refused like the other calls, so a second close of the same handle is
        // answered with a failure.
        EXPECT_EQ(DRVUI_CUSTOMIZE_FAILED, Call(bad, DRVUI_CUSTOMIZE_CLOSE));
    }
    EXPECT_EQ(nullptr, forged.dataManager) << "the forged record was never bound";
}

TEST_F(UICustomizeTest, AnUnknownCallTypeAnswersThree)
{
    void* handle = OpenHandle(DriverLine::Page);
    // The handle has to be a working one, so that the answer concerns the call type and not the
    // handle.
    ASSERT_NE(nullptr, handle);
    for (uint32_t type : {9u, 10u, 0xFFFFFFFFu}) {
        EXPECT_EQ(DRVUI_CUSTOMIZE_UNKNOWN_ID, Call(handle, type)) << type;
    }
}

TEST_F(UICustomizeTest, ValuesSetThroughOneHandleStayWithItUntilItIsClosed)
{
    void* first = OpenHandle(DriverLine::Page);
    ASSERT_NE(nullptr, first);
    // The value is set on the first handle before the second is opened, so a setting that reached
    // the printer would show up in the second one.
    ASSERT_EQ(DRVUI_CUSTOMIZE_OK, SetCustomValue(first, 1, 2));
    EXPECT_EQ(2u, CustomValue(first, 1));
    void* second = OpenHandle(DriverLine::Page);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0u, CustomValue(second, 1)) << "nothing reached the printer";
    EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(first, DRVUI_CUSTOMIZE_CLOSE));
    Closed(first);
    // Closing the first handle does not pass its value on either: the second handle still reads 0.
    EXPECT_EQ(0u, CustomValue(second, 1));
}

} // namespace
} // namespace zq::test
