// The manual printer-information setting: what the printer record of the
// device-operation core module turns into (functions 151 to 169 and 198 to
// 200, the configuration flag word, the installed paper sources), the model
// list's region filter, the option list's selection rules and the folder
// check that keeps the deletion of the queue's files inside the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerUniv.h"
#include "datamgr/PrivateRecords.h"
#include "platform/FileApi.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/UiDriver.h"
#include "services/FilePath.h"
#include "standins/StandinFiles.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/dialogs/ManualPrinterInfoRecord.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace {

namespace Info = UIProc::ManualPrinterInfo;

// A printer record with the given words; entries name paper-source ids.
struct SRecordBytes {
    // Starts as zeros, so a test sets only the fields it is about. Zero words still give values:
    // with no bit set in word A, functions 155, 156 and 158 each become 2.
    std::vector<BYTE> bytes = std::vector<BYTE>(Info::kRecordSize);

    // Writes the value low byte first whatever the byte order of the host: 512 at offset 164
    // becomes 0, 2, 0, 0. The offset is not checked, so four bytes have to fit behind it.
    void U32(DWORD offset, DWORD value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
    }
    // The three flag words do not lie side by side: A is at 152, B at 160 and C at 172. The words
    // at 164 and 168 between them hold plain numbers, which NumbersAndModelName sets.
    SRecordBytes& Flags(DWORD a, DWORD b, DWORD c)
    {
        U32(152, a);
        U32(160, b);
        U32(172, c);
        return *this;
    }
    // Entries start at 192 and are 16 bytes apart, with the id in the first two bytes, so the
    // second id lies at 208. The count at 180 is passed separately, so that a test can claim more
    // or fewer entries than it fills in.
    SRecordBytes& Entries(const std::vector<WORD>& ids, DWORD count)
    {
        U32(180, count);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            bytes[192 + i * 16] = static_cast<BYTE>(ids[i]);
            bytes[193 + i * 16] = static_cast<BYTE>(ids[i] >> 8);
        }
        return *this;
    }
    // The name has 64 cells of two bytes from offset 24, which ends at 152, exactly where flag
    // word A begins; a longer name would write into the flags. No terminator is written: a shorter
    // name is ended by the zeros already there.
    SRecordBytes& Name(const std::u16string& name)
    {
        for (std::size_t i = 0; i < name.size(); ++i) {
            bytes[24 + i * 2] = static_cast<BYTE>(name[i]);
            bytes[25 + i * 2] = static_cast<BYTE>(name[i] >> 8);
        }
        return *this;
    }
    // A record that is refused fails the test here, and the empty record returned in its place
    // lets the caller go on without reading an empty optional.
    Info::SPrinterRecord Parse() const
    {
        const auto record = Info::ParsePrinterRecord(bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_TRUE(record.has_value());
        return record.value_or(Info::SPrinterRecord{});
    }
};

// Puts the converted pairs into a map so that tests can ask for a function by number. If a
// function came twice, the last value would stay.
std::map<DWORD, DWORD> Converted(const Info::SPrinterRecord& record)
{
    std::map<DWORD, DWORD> values;
    for (const auto& [fid, value] : Info::ConvertedFunctions(record))
        values[fid] = value;
    return values;
}

// Bits are numbered from 0 to 31, so Bits({0, 4}) is 0x11.
constexpr DWORD Bits(std::initializer_list<int> bits)
{
    DWORD word = 0;
    for (int bit : bits)
        word |= 1U << bit;
    return word;
}

TEST(ManualPrinterInfoRecordTest, FlagWordsGiveTheFunctions)
{
    const struct {
        const char* what;
        DWORD a, b, c;
        // Names only the functions the row is about; other values that come out of the record are
        // not looked at. Function 155 is a code and no sum of bits: bit 1 alone gives 4, bits 0
        // and 4 give 5, the three together 7 and none 2. Where several bits compete for one
        // function, the rows fix which is asked first, such as 9 before 8 in word B.
        std::map<DWORD, DWORD> expected;
    } cases[] = {
        {"A bits 0 and 4", Bits({0, 4}), 0, 0, {{155, 5}, {156, 2}, {158, 2}}},
        {"no A bits", 0, 0, 0, {{155, 2}, {156, 2}, {158, 2}, {157, 0}, {167, 0}, {199, 0}, {200, 0}}},
        {"A bit 1 alone", Bits({1}), 0, 0, {{155, 4}}},
        {"all engine bits", Bits({0, 1, 4}), 0, 0, {{155, 7}}},
        {"Japan, ink", Bits({2, 3}), 0, 0, {{156, 1}, {158, 1}}},
        {"third line", Bits({5}), 0, 0, {{158, 3}}},
        {"ink wins over the third line", Bits({3, 5}), 0, 0, {{158, 1}}},
        {"B bit 1", 0, Bits({1}), 0, {{157, 4}}},
        {"B bits 2 and 4: the first wins", 0, Bits({2, 4}), 0, {{157, 8}}},
        {"B bit 5", 0, Bits({5}), 0, {{157, 17}}},
        {"B bits 8 and 9: 9 is asked first", 0, Bits({8, 9}), 0, {{157, 33}}},
        {"B bit 8", 0, Bits({8}), 0, {{157, 32}}},
        {"C bits 9 and 12", 0, 0, Bits({9, 12}), {{167, 2}}},
        {"C bit 8", 0, 0, Bits({8, 15}), {{167, 1}}},
        {"C bit 15", 0, 0, Bits({15}), {{167, 8}}},
        {"C single bits",
         0,
         0,
         Bits({0, 1, 2, 16, 17, 18}),
         {{164, 1}, {162, 1}, {163, 1}, {165, 1}, {168, 1}, {198, 1}}},
        {"C bit 24 without 25", 0, 0, Bits({24}), {{199, 2}}},
        {"C bits 24 and 25", 0, 0, Bits({24, 25}), {{199, 1}}},
        {"C bit 25 alone", 0, 0, Bits({25}), {{199, 0}}},
        {"C bits 28 and 29", 0, 0, Bits({28, 29}), {{200, 3}}},
        {"C bit 28", 0, 0, Bits({28}), {{200, 2}}},
    };
    for (const auto& c : cases) {
        const auto values = Converted(SRecordBytes().Flags(c.a, c.b, c.c).Parse());
        // The lookup with at() throws for a function that was not converted, so a missing one
        // fails the test instead of passing as 0.
        for (const auto& [fid, value] : c.expected)
            EXPECT_EQ(value, values.at(fid)) << c.what << ", function " << fid;
    }
}

TEST(ManualPrinterInfoRecordTest, NumbersAndModelName)
{
    SRecordBytes bytes;
    // These three words reach functions 160, 161 and 151 unchanged, without any decoding of bits.
    bytes.U32(164, 512);
    bytes.U32(168, 3);
    bytes.U32(176, 6);
    const auto record = bytes.Name(u"ZQ-4100").Parse();
    EXPECT_EQ(u"ZQ-4100", record.modelName);
    const auto values = Converted(record);
    EXPECT_EQ(512u, values.at(160));
    EXPECT_EQ(3u, values.at(161));
    EXPECT_EQ(6u, values.at(151));

    // A name that fills every cell has no terminator: it is cut to its room.
    const auto full = SRecordBytes().Name(std::u16string(64, u'N')).Parse();
    EXPECT_EQ(std::u16string(63, u'N'), full.modelName);

    // One byte less than the record size is refused, as is a null pointer given with the right
    // size. The exact size is what Parse passes, and that is accepted.
    std::vector<BYTE> shortRecord(Info::kRecordSize - 1);
    EXPECT_FALSE(Info::ParsePrinterRecord(shortRecord.data(), static_cast<DWORD>(shortRecord.size())));
    EXPECT_FALSE(Info::ParsePrinterRecord(nullptr, Info::kRecordSize));
}

TEST(ManualPrinterInfoRecordTest, ConfigurationFlagsAreTheBitsOfWordA)
{
    // Goes round through both directions for 8 x 2 x 3 = 48 combinations: the flags made from
    // engine, series and category have to convert back to the same three values.
    for (DWORD engine = 1; engine <= 8; ++engine) {
        for (DWORD series : {1u, 2u}) {
            for (DWORD category : {1u, 2u, 3u}) {
                const DWORD flags = Info::ConfigurationFlags(engine, series, category);
                const auto values = Converted(SRecordBytes().Flags(flags, 0, 0).Parse());
                EXPECT_EQ(engine, values.at(155)) << engine << " " << series << " " << category;
                EXPECT_EQ(series, values.at(156)) << engine << " " << series << " " << category;
                EXPECT_EQ(category, values.at(158)) << engine << " " << series << " " << category;
            }
        }
    }
    // Fixes the bits themselves, which the round trip alone does not show. Engine 1 is bit 0,
    // series 1 bit 2 and category 1 bit 3.
    EXPECT_EQ(0x1u | 0x4u | 0x8u, Info::ConfigurationFlags(1, 1, 1));
    // Engine 7 is bits 0, 1 and 4, which is 0x13, and category 3 is bit 5, or 0x20. Series 2 sets
    // no bit.
    EXPECT_EQ(0x13u | 0x20u, Info::ConfigurationFlags(7, 2, 3));
}

TEST(ManualPrinterInfoRecordTest, InstalledPaperSources)
{
    constexpr DWORD kAlways = Info::kAlwaysPresentSource;
    // Sources in list order: 1 (always), 15, 16 (always), 20, 21, 22.
    const std::vector<Info::SSourceElement> sources = {{1, kAlways}, {15, 0}, {16, kAlways}, {20, 0}, {21, 0}, {22, 0}};
    // A mask bit is the position in the source list, not the source's id. In the ink line ids 21
    // and 15 stand at positions 4 and 1, which together with the ever-present 0 and 2 gives bits
    // 0, 1, 2 and 4. In the page line the ids do not matter: two entries take the next two
    // optional sources, positions 1 and 3, passing over position 2.
    const struct {
        const char* what;
        bool ink;
        std::vector<WORD> entries;
        DWORD count;
        DWORD mask;
    } cases[] = {
        {"ink: the named sources", true, {21, 15}, 2, Bits({0, 1, 2, 4})},
        {"ink: entries beyond the count are not read", true, {21, 15}, 1, Bits({0, 2, 4})},
        {"ink: an unknown id installs nothing", true, {99}, 1, Bits({0, 2})},
        {"ink: a count beyond the record's room", true, {22}, 40, Bits({0, 2, 5})},
        {"page: each entry the next source", false, {99, 98}, 2, Bits({0, 1, 2, 3})},
        {"page: no entries", false, {}, 0, Bits({0, 2})},
        {"page: more entries than sources", false, {}, 30, Bits({0, 1, 2, 3, 4, 5})},
    };
    for (const auto& c : cases) {
        // Bit 3 of word A makes the record one of the ink line; with the word at zero it is one of
        // the page line.
        const auto record = SRecordBytes().Flags(c.ink ? Bits({3}) : 0, 0, 0).Entries(c.entries, c.count).Parse();
        EXPECT_EQ(c.mask, Info::OptionMaskFor(record, sources)) << c.what;
    }
}

// The record has room for 14 entries: outside the ink line a larger count
// installs no more than 14 sources, those always present aside.
TEST(ManualPrinterInfoRecordTest, ACountBeyondTheRecordsRoomInstallsFourteenSources)
{
    constexpr DWORD kAlways = Info::kAlwaysPresentSource;
    std::vector<Info::SSourceElement> sources = {{1, kAlways}};
    // Adds 18 optional sources, more than 14, so that the record's room and not the length of the
    // list sets the limit.
    for (WORD id = 10; id < 28; ++id)
        sources.push_back({id, 0});
    const DWORD fourteen = (1U << 15) - 1; // the source always present and the next 14
    // 14 is the last count taken in full; the larger ones have to give the same mask.
    for (DWORD count : {14U, 15U, 16U, 40U}) {
        const auto record = SRecordBytes().Flags(0, 0, 0).Entries({}, count).Parse();
        EXPECT_EQ(fourteen, Info::OptionMaskFor(record, sources)) << count;
    }
    // One entry less installs one source less, which shows that the 14 is an upper limit and not a
    // fixed number.
    const auto thirteen = SRecordBytes().Flags(0, 0, 0).Entries({}, 13).Parse();
    EXPECT_EQ((1U << 14) - 1, Info::OptionMaskFor(thirteen, sources));
}

TEST(ManualPrinterInfoRecordTest, RegionFilterOfTheModelList)
{
    const struct {
        const char16_t* region;
        DWORD recommended;
        bool listed;
    } cases[] = {
        {u"J", 1, true},  {u"J", 0, true},  {u"J", 2, false}, {u"A", 2, true},  {u"A", 0, true},
        {u"A", 1, false}, {u"j", 1, false}, {u"", 2, true},   {u"JP", 1, true}, {u"W", 3, false},
    };
    for (const auto& c : cases) {
        // Regions "J" and "JP" want series 1. The lower-case "j" does not, so the comparison heeds
        // case; an empty region wants series 2. A model recommended for 0 is listed either way,
        // otherwise its number has to equal the wanted one, so 3 is left out.
        const DWORD wanted = Info::WantedSeries(c.region);
        EXPECT_EQ(c.listed, Info::FitsSeries(c.recommended, wanted))
            << std::string(c.region, c.region + std::char_traits<char16_t>::length(c.region)) << " " << c.recommended;
    }
    // A missing region is treated like one outside Japan.
    EXPECT_EQ(2u, Info::WantedSeries(nullptr));
}

TEST(ManualPrinterInfoRecordTest, OptionListKeepsALeadingRun)
{
    // Item 0 is "none"; items 1 to 3 are options with bits 1, 2 and 4.
    const std::vector<int> bits = {1, 2, 4};
    // The numbers in bits are bit positions, so the three options are worth 0x2, 0x4 and 0x10, and
    // 0x16 means that all three are on.
    const struct {
        const char* what;
        std::vector<bool> clicked; // the selection right after the click
        int focused;
        // The stored value before the click. Bits that belong to no option have to survive: with
        // 0x6 | 0x8, choosing "none" clears 0x6 and leaves 0x8.
        DWORD current;
        std::vector<bool> selected;
        DWORD value;
    } cases[] = {
        {"the third option while the second is off is undone",
         {false, true, false, true},
         3,
         0x2,
         {false, true, false, false},
         0x2},
        {"unselecting the first while the second is on is undone",
         {false, false, true, false},
         1,
         0x6,
         {false, true, true, false},
         0x6},
        {"the next option in the run is taken", {false, true, true, false}, 2, 0x2, {false, true, true, false}, 0x6},
        {"the last option off", {false, true, true, false}, 3, 0x16, {false, true, true, false}, 0x6},
        {"the only option off selects none", {false, false, false, false}, 1, 0x2, {true, false, false, false}, 0x0},
        {"none clicked on clears every option bit",
         {true, true, true, false},
         0,
         0x6 | 0x8,
         {true, true, true, false},
         0x8},
        {"none clicked off keeps the options", {false, true, false, false}, 0, 0x2, {false, true, false, false}, 0x2},
    };
    for (const auto& c : cases) {
        // The list has already toggled the item when this is called, so a click that would leave a
        // gap is undone by returning the earlier selection along with the unchanged value. When
        // the last option goes off, item 0 is selected in its place.
        const auto state = Info::ApplyOptionClick(c.clicked, c.focused, c.current, bits);
        EXPECT_EQ(c.selected, state.selected) << c.what;
        EXPECT_EQ(c.value, state.value) << c.what;
    }
}

TEST(ManualPrinterInfoRecordTest, QueueFilesOnlyInsideTheCacheFolder)
{
    const std::u16string cache = u"C:\\ProgramData\\ORVIX\\Driver";
    // The comparison ignores case but works on whole path parts: a folder named DriverOther only
    // begins with the same letters and is outside. Dot parts, empty parts and the bare folder are
    // refused as well, so a path has to name something below the cache folder.
    const struct {
        std::u16string path;
        bool inside;
    } cases[] = {
        {cache + u"\\{0A1B2C3D-0000-1111-2222-333344445555}\\ZQCFGB.BIN", true},
        {u"c:\\programdata\\orvix\\driver\\ZQCFGB.BIN", true},
        {cache + u"\\..\\..\\x\\ZQCFGB.BIN", false},
        {cache + u"\\.\\ZQCFGB.BIN", false},
        {cache + u"Other\\ZQCFGB.BIN", false},
        {u"C:\\Windows\\System32\\ZQCFGB.BIN", false},
        {cache, false},
        {cache + u"\\", false},
        {cache + u"\\sub\\\\ZQCFGB.BIN", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, Info::IsInsideFolder(c.path, cache)) << std::string(c.path.begin(), c.path.end());
    // An empty folder contains nothing, although any path begins with the empty string.
    EXPECT_FALSE(Info::IsInsideFolder(cache + u"\\x", u""));
}

} // namespace

// --- the dialog on the installed sample ink printer -------------------------

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
namespace module = zq::standin::extmodule;

constexpr WORD kDialog = 2450;
// Control ids of the dialog, by which the scripts find the buttons and combos. The item data of
// the category combo is a product line, that of the model combo a model number.
constexpr int kUpdate = 2451, kCategory = 2452, kModel = 2453, kManualPrinterInfoOK = 2456;

// Reads a value in two steps, first its size and then its bytes. A missing value and a failed read
// both give an empty vector. A string comes back with its terminator, so "kept" is 10 bytes.
std::vector<BYTE> PrinterData(HANDLE printer, const char16_t* name)
{
    DWORD type = 0;
    DWORD needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (needed == 0 ||
        GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data.data(), needed, &needed) != ERROR_SUCCESS)
        return {};
    return data;
}

bool SetPrinterString(HANDLE printer, const char16_t* name, const std::u16string& text)
{
    // The size is in bytes and includes the terminator, as REG_SZ data needs it.
    return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                           reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

// The sample's words after a category or model is chosen: what is written
// at once stays written whatever becomes of the sheet.
constexpr char16_t kRebuilt[] = u"The settings were rebuilt for the chosen model. The printer keeps them at once: "
                                u"cancelling its properties does not undo this.";

class ManualPrinterInfoSampleTest : public ::testing::Test {
protected:
    // Each step relies on the one before: the installation has to be ready before modules and the
    // product line go into it, and the other files are copied into its driver folder. The asserts
    // stop the test at the first step that fails, before a dialog is opened on half an
    // installation.
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_.Error();
        const fs::path folder = DriverInstallation::DriverFolder();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
        // The module goes in under the name ZQTELMU.DLL. Tests steer it through files in
        // module::kFolder and read back from there which calls it received.
        zq::test::InstallFile(zq::test::BuiltModule("zqextmodule"), folder / "ZQTELMU.DLL");
        DriverInstallation::InstallHelpModule();
        UIProc::InstallFeatureDialogFactories();
        // Scripts and shown messages outlive a single test, so they are cleared before and after.
        // Otherwise MessageShown could find a message that an earlier test left.
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
    }
    HANDLE Printer() const { return driver_.Printer(DriverLine::Ink); }
    // Opens the settings for the ink line in every test, as the device sheets would. What the
    // printer has stored is read later, when the converter is made, so a printer switched to the
    // page line is opened this way too. A failure is only recorded here, and the package is
    // returned all the same.
    std::unique_ptr<UIProc::CUIDataPackageUniv> OpenPackage()
    {
        auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
        EXPECT_EQ(package->InitializeForLine(DataMgr::kProductLineInk, Printer(), 1, UIProc::CallerKind::DeviceSheets),
                  1);
        return package;
    }
    // A package without a data manager gives 0xFFFFFFFF, which equals none of the fixed values the
    // tests compare with.
    static DWORD Value(UIProc::CUIDataPackageUniv& package, DWORD fid)
    {
        return package.GetDataManager() ? package.GetDataManager()->GetItemValue(fid, 0) : 0xFFFFFFFF;
    }
    // The script has to be set before RunDialog, which returns only once the dialog has ended. It
    // refers to the caller's function and must not run after this call, so each script has to
    // close the dialog itself, by OK or EndDialog.
    static int Run(UIProc::CUIDataPackageUniv& package, const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kDialog, [&](HWND dialog) { script(dialog); });
        return package.GetUIProcManager()->RunDialog(nullptr, &package, kDialog);
    }
    // The log of the module's calls, one to a line; empty when there is no log.
    static std::string Calls()
    {
        std::string text;
        return zq::standin::ReadAll(module::kFolder, module::kCalls, text) ? text : std::string();
    }
    // Removes every copy of the page line's model from the machine, as a
    // driver installed without it; the number of files removed.
    static int RemovePageModel()
    {
        int removed = 0;
        for (const auto& entry : fs::recursive_directory_iterator(zq::SystemRoot())) {
            // Finding the prefix at position 0 means that the name starts with it, so any
            // extension or suffix is included.
            if (entry.is_regular_file() && entry.path().filename().string().rfind("ZQCFGXP", 0) == 0) {
                fs::remove(entry.path());
                ++removed;
            }
        }
        return removed;
    }
    // Compares the whole text with every message shown since the last clearing.
    static bool MessageShown(const std::u16string& text)
    {
        for (const auto& box : zq::ui::ShownMessageBoxes()) {
            if (box.text == text)
                return true;
        }
        return false;
    }

    // Members are built in this order and destroyed in reverse, so the system root and the locale
    // are in force before the driver is installed and until it is gone. The locale is fixed
    // because the tests compare English texts.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(ManualPrinterInfoSampleTest, UpdateFromThePrinterIsWrittenAndShownAgain)
{
    // An ink printer of engine 5 (A bits 0, 3, 4), the first finisher (C
    // bit 8), six option trays, named ZQ-7000.
    SRecordBytes record;
    // Traced through the conversion: A bits 0 and 4 give engine 5 in function 155, bit 3 gives the
    // ink line, and C bit 8 gives 1 in function 167. The word at 176 becomes function 151. The
    // values checked at the end are these.
    record.Flags(Bits({0, 3, 4}), 0, Bits({8})).Name(u"ZQ-7000");
    record.U32(176, 6);
    const fs::path folder = zq::SystemRoot() / module::kFolder;
    fs::create_directories(folder);
    // The printer reports another model than the stored one.
    zq::test::WriteFileBytes(folder / module::kModelChanged, "1");
    // Built from a range of bytes, because the record contains zeros at which a C string would
    // end.
    zq::test::WriteFileBytes(folder / module::kRecord, std::string(record.bytes.begin(), record.bytes.end()));

    auto package = OpenPackage();
    const int result = Run(*package, [](HWND dialog) {
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUpdate)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kManualPrinterInfoOK)));
    });
    EXPECT_EQ(IDOK, result);
    // The three calls have to stand next to each other in this order; other calls may come before
    // or after them.
    EXPECT_NE(std::string::npos, Calls().find("check\nupdateinfo ffffffffffffffff\nupdatecfgx ffffffffffffffff 0\n"))
        << Calls();
    EXPECT_TRUE(MessageShown(u"The printer's model and options were taken over."));

    const std::vector<BYTE> name = PrinterData(Printer(), u"ZQMDLNAME");
    const std::u16string expectedName = u"ZQ-7000";
    // Eight characters with the terminator, so 16 bytes. The size is asserted first because the
    // comparison below reads that many bytes from both sides.
    ASSERT_EQ((expectedName.size() + 1) * 2, name.size());
    EXPECT_EQ(0, std::memcmp(name.data(), expectedName.c_str(), name.size()));
    const std::vector<BYTE> property = PrinterData(Printer(), u"ZQDeviceProperty");
    ASSERT_EQ(ConvDev::kPropertySize, property.size());

    // The settings opened afterwards read the record the dialog wrote when
    // their converter is made, as a sheet makes it on opening.
    package.reset();
    auto again = OpenPackage();
    ASSERT_NE(nullptr, again->GetDataManagerUniv());
    // More than a check: asking for the converter is what loads the stored record, so it has to
    // come before the values are read.
    ASSERT_NE(nullptr, again->GetDataManagerUniv()->GetConvDev());
    EXPECT_EQ(5u, Value(*again, 155));
    EXPECT_EQ(6u, Value(*again, 151));
    EXPECT_EQ(1u, Value(*again, 167));
    EXPECT_EQ(1u, Value(*again, 154));
}

TEST_F(ManualPrinterInfoSampleTest, ThePrinterNotReachedChangesNothing)
{
    const fs::path folder = zq::SystemRoot() / module::kFolder;
    fs::create_directories(folder);
    // With this file in place the update ends in the message that the printer could not be asked.
    // The record beside it is complete in size, so its absence cannot be the reason.
    zq::test::WriteFileBytes(folder / module::kUpdateInfo, "5");
    zq::test::WriteFileBytes(folder / module::kRecord, std::string(Info::kRecordSize, '\0'));
    auto package = OpenPackage();
    // Read before the dialog runs, to compare with the value afterwards.
    const DWORD before = Value(*package, 155);
    Run(*package, [](HWND dialog) {
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUpdate)));
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_TRUE(MessageShown(u"The printer could not be asked for its information."));
    // The name is written only when the printer's data is taken over, so it must not exist after
    // the failed update.
    EXPECT_TRUE(PrinterData(Printer(), u"ZQMDLNAME").empty());
    EXPECT_EQ(before, Value(*package, 155));
    EXPECT_NE(std::string::npos, Calls().find("release")) << "the module is released on the way out";
}

TEST_F(ManualPrinterInfoSampleTest, TheSameCategoryAgainChangesNothing)
{
    auto package = OpenPackage();
    // A marker: a rebuild of the settings would replace the name, so finding it unchanged shows
    // that none took place.
    ASSERT_TRUE(SetPrinterString(Printer(), u"ZQMDLNAME", u"kept"));
    int chosen = -1;
    Run(*package, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCategory);
        for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
            // 1 is the ink line, the one the printer already has.
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == 1)
                chosen = i;
        }
        EXPECT_TRUE(zq::ui::SelectComboItem(combo, chosen));
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_GE(chosen, 0) << "the ink category is offered";
    EXPECT_FALSE(MessageShown(kRebuilt));
    const std::vector<BYTE> name = PrinterData(Printer(), u"ZQMDLNAME");
    // Ten bytes are the four letters and the terminator, two bytes each.
    EXPECT_EQ(0, std::memcmp(name.data(), u"kept", 10)) << "nothing was reset";
    EXPECT_EQ(DataMgr::kProductLineInk, static_cast<int>(Value(*package, 158)));
}

TEST_F(ManualPrinterInfoSampleTest, TheCategoriesAreTheSheetsLinesAndAChoiceSaysItIsKeptAtOnce)
{
    // The sample driver's sheets are made for the ink and the page line:
    // those are the categories offered. The page category chosen is written
    // at once, and the words say that the dialog's Cancel leaves it so.
    auto package = OpenPackage();
    std::vector<LRESULT> offered;
    Run(*package, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCategory);
        int page = -1;
        for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
            // Collected in the order of the list, because the comparison below checks the order as
            // well as the content.
            offered.push_back(SendMessageW(combo, CB_GETITEMDATA, i, 0));
            if (offered.back() == DataMgr::kProductLinePage)
                page = i;
        }
        ASSERT_GE(page, 0);
        EXPECT_TRUE(zq::ui::SelectComboItem(combo, page));
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_EQ(offered, (std::vector<LRESULT>{DataMgr::kProductLineInk, DataMgr::kProductLinePage}));
    EXPECT_TRUE(MessageShown(kRebuilt));
    package.reset();
    // Opened anew, so the value comes from what the printer stored and not from the memory of the
    // cancelled dialog. The package is again opened for the ink line, yet function 158 has to say
    // page.
    auto again = OpenPackage();
    ASSERT_NE(nullptr, again->GetDataManagerUniv());
    ASSERT_NE(nullptr, again->GetDataManagerUniv()->GetConvDev());
    EXPECT_EQ(static_cast<DWORD>(DataMgr::kProductLinePage), Value(*again, 158))
        << "the cancelled dialog left the category chosen, as its words said";
}

TEST_F(ManualPrinterInfoSampleTest, ACategoryWhoseModelIsNotInstalledIsRefusedInWords)
{
    // A driver installed without the page line's model: choosing the page
    // category cannot rebuild the settings, so the printer stays an ink
    // printer, the dialog keeps working on its settings, and the words say
    // why.
    auto package = OpenPackage();
    ASSERT_NE(nullptr, package->GetDataManagerUniv());
    // The converter is made before the model files are removed, so the dialog starts on fully
    // loaded ink settings and the refusal comes from the choice of category.
    ASSERT_NE(nullptr, package->GetDataManagerUniv()->GetConvDev());
    ASSERT_GT(RemovePageModel(), 0);
    std::u16string shown;
    Run(*package, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCategory);
        for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == DataMgr::kProductLinePage) {
                EXPECT_TRUE(zq::ui::SelectComboItem(combo, i));
            }
        }
        // Read while the dialog still exists and after the choice, so it shows that the list went
        // back from the page category to the one kept.
        shown = zq::ui::WindowText(combo);
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_TRUE(MessageShown(u"The driver has no model of the chosen category: the printer stays as it was."));
    EXPECT_FALSE(MessageShown(kRebuilt));
    EXPECT_EQ(shown, u"Ink") << "the list shows the category the printer keeps";
    // The refused rebuild must not cost the package its working settings.
    ASSERT_NE(nullptr, package->GetDataManager()->GetUICore()) << "the settings are still there";
    EXPECT_EQ(static_cast<DWORD>(DataMgr::kProductLineInk), Value(*package, 158));
}

TEST_F(ManualPrinterInfoSampleTest, APrinterReportingALineWhoseModelIsNotInstalledIsRefusedInWords)
{
    // The printer reports a page printer (A bit 3 clear) of another model,
    // and the driver has no page model.
    SRecordBytes record;
    // Bit 0 gives engine 1. Bits 3 and 5 are both clear, so function 158 would become 2, the page
    // line.
    record.Flags(Bits({0}), 0, 0).Name(u"ZQ-P100");
    const fs::path folder = zq::SystemRoot() / module::kFolder;
    fs::create_directories(folder);
    zq::test::WriteFileBytes(folder / module::kModelChanged, "1");
    zq::test::WriteFileBytes(folder / module::kRecord, std::string(record.bytes.begin(), record.bytes.end()));
    auto package = OpenPackage();
    ASSERT_NE(nullptr, package->GetDataManagerUniv());
    ASSERT_NE(nullptr, package->GetDataManagerUniv()->GetConvDev());
    ASSERT_GT(RemovePageModel(), 0);
    Run(*package, [](HWND dialog) {
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kUpdate)));
        EndDialog(dialog, IDCANCEL);
    });
    // The same words as for a refused choice in the category list, although here the line comes
    // from the printer. The message of success must not appear beside them.
    EXPECT_TRUE(MessageShown(u"The driver has no model of the chosen category: the printer stays as it was."));
    EXPECT_FALSE(MessageShown(u"The printer's model and options were taken over."));
    ASSERT_NE(nullptr, package->GetDataManager()->GetUICore()) << "the settings are still there";
    EXPECT_EQ(static_cast<DWORD>(DataMgr::kProductLineInk), Value(*package, 158));
}

TEST_F(ManualPrinterInfoSampleTest, QueueFilesAreDeletedOnlyForAGuidInsideTheCache)
{
    const std::u16string guid = u"{0A1B2C3D-0000-1111-2222-333344445555}";
    const struct {
        std::u16string stored;
        bool deleted;
    } cases[] = {
        {guid, true},
        {u"..\\..\\x", false},
        {u"C:\\Outside", false},
    };
    for (const auto& c : cases) {
        // Stored before the package is opened, so that the settings work with this value in the
        // round.
        ASSERT_TRUE(SetPrinterString(Printer(), u"ZQPQGUID", c.stored));
        auto package = OpenPackage();
        DataMgr::CDataManagerUniv* data = package->GetDataManagerUniv();
        ASSERT_NE(nullptr, data);
        ASSERT_NE(nullptr, data->GetConvDev()) << "the stored record is loaded, as a sheet loads it";
        IFilePath* paths = data->GetFilePathManager();
        ASSERT_NE(nullptr, paths);
        // Where the queue's compiled model would lie for the stored value,
        // composed without the manager's checks.
        WCHAR cache[384] = {};
        ASSERT_TRUE(paths->GetPath(18, cache, 384, nullptr));
        std::u16string planted(cache);
        // Puts the stored value between the folder and the file name: from C:\X\F.BIN and ..\..\x
        // comes C:\X\..\..\x\F.BIN. With the GUID the file lies inside the cache and has to be
        // deleted; with the other two values it has to stay.
        planted.insert(planted.rfind(u'\\'), u"\\" + c.stored);
        const fs::path host = zq::HostPathOf(planted.c_str());
        fs::create_directories(host.parent_path());
        // The content does not matter; only whether the file still exists is checked.
        zq::test::WriteFileBytes(host, "compiled model");

        // Each round chooses the model that is not the current one.
        const LRESULT model = Value(*package, 154) == 2 ? 0 : 2;
        Run(*package, [model](HWND dialog) {
            HWND combo = GetDlgItem(dialog, kModel);
            for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
                if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == model) {
                    EXPECT_TRUE(zq::ui::SelectComboItem(combo, i));
                }
            }
            EndDialog(dialog, IDCANCEL);
        });
        // The rebuild has to succeed in all three rounds: a stored value that is refused only
        // keeps the files from being deleted.
        EXPECT_TRUE(MessageShown(kRebuilt)) << zq::WideToUtf8(c.stored);
        EXPECT_EQ(!c.deleted, fs::exists(host)) << zq::WideToUtf8(c.stored);
        // Clears the planted file and the messages, so that the next round is judged by its own
        // results.
        fs::remove_all(host.parent_path());
        zq::ui::ClearMessageBoxes();
    }
}

} // namespace
