// Opening and closing ZQDI2 handles, the handles the family accepts, and the
// DEVMODE of a handle.
#include <cstring>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/spooler/Printers.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {
namespace {

using ZQDI2HandleTest = ZQDI2Fixture;

// Byte count of a handle's whole DEVMODE, public part and driver extra together. The tests below
// use it both as the expected answer and as the size they pass in.
constexpr uint32_t kZQDI2HandleDevmodeSize = 4080;

// Opens each mode on a named printer and looks straight into the handle record. The fixture keeps
// all eight handles open until TearDown, so the records also have to live side by side.
TEST_F(ZQDI2HandleTest, ModesMapToTheRecordsModeLineAndRestoreFlag)
{
    struct Case {
        DriverLine printer;
        int32_t mode;
        DWORD storedMode, line, restore;
    };
    // Columns are printer, mode, stored mode, line, restore. Mode 1100 is stored as 1000 with the
    // restore flag set, and 1101 as 1001. Modes 1510 and 1500 are given to the printer of the
    // opposite line and still yield 2 and 1, so there the mode decides the line. Modes 0, 1 and
    // 2001 are stored unchanged and take the line from the printer.
    const Case cases[] = {
        {DriverLine::Ink, 0, 0, 1, 0},        {DriverLine::Ink, 1, 1, 1, 0},
        {DriverLine::Ink, 1100, 1000, 1, 1},  {DriverLine::Ink, 1101, 1001, 1, 1},
        {DriverLine::Ink, 1510, 1000, 2, 0},  {DriverLine::Page, 1511, 1001, 2, 0},
        {DriverLine::Page, 1500, 1000, 1, 0}, {DriverLine::Page, 2001, 2001, 2, 0},
    };
    for (const Case& c : cases) {
        ZQDI2HANDLE handle = Open(c.printer, c.mode);
        ASSERT_NE(nullptr, handle) << c.mode;
        const DevmodeAPI::ZQDI2Handle& record = Record(handle);
        EXPECT_EQ(c.storedMode, record.mode) << c.mode;
        EXPECT_EQ(c.line, record.productLine) << c.mode;
        EXPECT_EQ(c.restore, record.restore) << c.mode;
        EXPECT_EQ(DevmodeAPI::kHandleSignature, record.signature);
        EXPECT_EQ(kZQDI2HandleDevmodeSize, record.devmodeSize);
    }
}

TEST_F(ZQDI2HandleTest, AnUnknownModeLeavesTheCallersHandleVariableAsItWas)
{
    // The values lie next to accepted ones, such as 2 after 1 and 1102 after 1101, so a mode test
    // by range instead of exact value would fail here.
    for (int32_t mode : {5, 2, 1102, 1502}) {
        // A marker that is compared and never followed. It stays in place for a bad mode, while a
        // missing data manager sets the variable to null, so the mode has to be judged before the
        // variable is cleared.
        ZQDI2HANDLE handle = reinterpret_cast<ZQDI2HANDLE>(0x1234);
        EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::OpenW(kInkPrinterName, u"", mode, &handle)) << mode;
        EXPECT_EQ(reinterpret_cast<ZQDI2HANDLE>(0x1234), handle) << mode;
    }
}

TEST_F(ZQDI2HandleTest, BadArgumentsAndUnknownPrintersOpenNothing)
{
    ZQDI2HANDLE handle = nullptr;
    EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::OpenW(nullptr, u"", 0, &handle));
    EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::OpenW(u"No Such Printer", u"", 0, &handle));
    // An empty second string is accepted by the other opens, a null one is not. It gives the
    // argument error, where a null or unknown printer name gives ZQDI2_ERR_NO_WRAPPER.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::OpenW(kInkPrinterName, nullptr, 0, &handle));
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::OpenW(kInkPrinterName, u"", 0, nullptr));
    EXPECT_EQ(nullptr, handle);
}

TEST_F(ZQDI2HandleTest, WithoutADataManagerTheOpenFailsAndLeavesNoHandle)
{
    // Replaces the maker that SetUp installed with one that returns an empty pointer. The lambda
    // captures nothing, so it converts to the plain function pointer the setter takes. TearDown
    // clears the maker, and the next SetUp installs the usual one again.
    DevmodeAPI::SetDataManagerMaker([](int) { return std::unique_ptr<DataMgr::CDataManagerCommon>(); });
    ZQDI2HANDLE handle = reinterpret_cast<ZQDI2HANDLE>(0x1234);
    // Called directly, because the fixture's Open expects ZQDI2_OK and would report a failure of
    // its own.
    EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::OpenW(kInkPrinterName, u"", 0, &handle));
    EXPECT_EQ(nullptr, handle);
}

TEST_F(ZQDI2HandleTest, ThePageModeOnAnInkPrinterNeverReadsTheDeviceProperty)
{
    // Without its device property the ink printer names no line: mode 0
    // stores line 0 and answers 2 for the product-line function, while
    // mode 1510 chooses the page line itself.
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    // The property has to be gone before the first open, since SetUp has stored a product line for
    // this printer. The cast is needed because the call takes a non-const string.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty")));
    ZQDI2HANDLE unknown = Open(DriverLine::Ink, 0);
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(0u, Record(unknown).productLine);
    EXPECT_EQ(2u, Value(unknown, ZQDI2_FUNCTION_PRODUCT_LINE));
    ZQDI2HANDLE page = Open(DriverLine::Ink, ZQDI2_MODE_PAGE);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(2u, Record(page).productLine);
    // The opposite case: the page printer still has its property, yet the ink mode makes the
    // handle answer 1.
    ZQDI2HANDLE ink = Open(DriverLine::Page, ZQDI2_MODE_INK);
    EXPECT_EQ(1u, Value(ink, ZQDI2_FUNCTION_PRODUCT_LINE));
}

TEST_F(ZQDI2HandleTest, TheThirdLineOpensAsAnInkLineWithItsOwnNumber)
{
    // The mode names the line itself, so the test needs no SetPrinterLine call for this printer.
    ZQDI2HANDLE handle = Open(DriverLine::UnivLIJ, ZQDI2_MODE_UNIVLIJ);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(3u, Record(handle).productLine);
    EXPECT_EQ(3u, Value(handle, ZQDI2_FUNCTION_PRODUCT_LINE));
    uint32_t size = 0;
    // A null buffer asks for the size alone, which is enough to show that the line has this
    // function.
    EXPECT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetData(handle, ZQDI2_FUNCTION_SETTINGS_RECORD, nullptr, &size, 0))
        << "the bulk record of the ink lines";
}

TEST_F(ZQDI2HandleTest, NullClosedAndForgedHandlesAreNoHandles)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::Close(handle));
    // Takes the handle off the fixture's list, or TearDown would close it a second time.
    Closed(handle);
    // All zero apart from a believable line number, so it carries no signature. It lives on the
    // stack and never came from OpenW.
    DevmodeAPI::ZQDI2Handle forged{};
    forged.productLine = 1;
    for (ZQDI2HANDLE bad : {ZQDI2HANDLE{nullptr}, handle, ZQDI2HANDLE{&forged}}) {
        uint32_t size = 0;
        uint32_t value = 0;
        ZQDI2DataRecord record{};
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::Close(bad));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetDevModeW(bad, nullptr, &size));
        // On an open handle a null DEVMODE gives ZQDI2_ERR_ARGUMENT. The answer here shows that
        // the handle is judged before the other arguments.
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::SetDevModeW(bad, nullptr, 0));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetDriverInfo(bad, 0, nullptr, &size));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetSupportFunction(bad, nullptr, &size));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::SetSupportFunction(bad, &value, 1));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetFunctionInfo(bad, 0, 9, &value, &size));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetRange(bad, 9, nullptr, &size, 0));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetData(bad, 9, nullptr, &size, 0));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::SetData(bad, 9, &record, sizeof record, 0));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetAttributeValue(bad, 1, 9, 1, 1000, nullptr, &size));
        EXPECT_EQ(ZQDI2_ERR_NO_WRAPPER, ZQDI2::GetRscStringW(bad, 0, 9, 0, nullptr, &size));
    }
}

TEST_F(ZQDI2HandleTest, TheDevmodeFollowsTheTwoCallProtocol)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::GetDevModeW(handle, nullptr, nullptr));
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetDevModeW(handle, nullptr, &size));
    EXPECT_EQ(kZQDI2HandleDevmodeSize, size);
    // Eight bytes more than needed, filled with a pattern, so that a write into a short buffer or
    // past the record shows up.
    std::vector<BYTE> buffer(size + 8, 0xAB);
    // One byte short, 4079. The failing call puts 4080 back into size, and the successful call
    // below relies on that.
    size = kZQDI2HandleDevmodeSize - 1;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetDevModeW(handle, reinterpret_cast<DEVMODEW*>(buffer.data()), &size));
    EXPECT_EQ(kZQDI2HandleDevmodeSize, size);
    EXPECT_EQ(std::vector<BYTE>(buffer.size(), 0xAB), buffer) << "a short buffer stays untouched";
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDevModeW(handle, reinterpret_cast<DEVMODEW*>(buffer.data()), &size));
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(buffer.data());
    EXPECT_EQ(std::u16string(kInkPrinterName), std::u16string(devmode->dmDeviceName));
    EXPECT_EQ(ConvDev::kCheckValid, ConvDev::CheckDEVMODE(buffer.data(), kZQDI2HandleDevmodeSize));
    EXPECT_EQ(0xAB, buffer[kZQDI2HandleDevmodeSize]) << "nothing past the record";
}

TEST_F(ZQDI2HandleTest, AnAppliedDevmodeCarriesItsSettingsToAnotherHandle)
{
    ZQDI2HANDLE first = Open(DriverLine::Ink);
    const std::vector<uint32_t> papers = Offered(first, 9);
    ASSERT_GE(papers.size(), 2u);
    // Picks a paper that differs from the current one: the second if the first is current,
    // otherwise the first. That is why at least two papers are required.
    const uint32_t other = Value(first, 9) == papers[0] ? papers[1] : papers[0];
    ASSERT_EQ(ZQDI2_OK, SetValue(first, 9, other));
    std::vector<BYTE> buffer(kZQDI2HandleDevmodeSize);
    uint32_t size = kZQDI2HandleDevmodeSize;
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDevModeW(first, reinterpret_cast<DEVMODEW*>(buffer.data()), &size));

    ZQDI2HANDLE second = Open(DriverLine::Ink);
    // Without this check the test would prove nothing, as the second handle might hold the paper
    // already before the DEVMODE is applied.
    ASSERT_NE(other, Value(second, 9)) << "a new handle starts from the defaults";
    EXPECT_EQ(ZQDI2_OK,
              ZQDI2::SetDevModeW(second, reinterpret_cast<DEVMODEW*>(buffer.data()), kZQDI2HandleDevmodeSize));
    EXPECT_EQ(other, Value(second, 9));
}

TEST_F(ZQDI2HandleTest, ADevmodeLongerThanItsSizeOrDamagedIsRefusedAndNothingApplied)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    std::vector<BYTE> buffer(kZQDI2HandleDevmodeSize);
    uint32_t size = kZQDI2HandleDevmodeSize;
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDevModeW(handle, reinterpret_cast<DEVMODEW*>(buffer.data()), &size));
    auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetDevModeW(handle, nullptr, kZQDI2HandleDevmodeSize));
    // The record's own sizes add up to 4080, one more than the 4079 given.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetDevModeW(handle, devmode, kZQDI2HandleDevmodeSize - 1))
        << "record past the size";
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetDevModeW(handle, devmode, 10)) << "not even a header";

    // A record that claims to be short passes the size test but not the
    // size the model needs.
    std::vector<BYTE> shortRecord(buffer.begin(), buffer.begin() + devmode->dmSize);
    // With no driver extra the record claims dmSize bytes, exactly the length passed. The refusal
    // therefore has another code than the argument errors above.
    reinterpret_cast<DEVMODEW*>(shortRecord.data())->dmDriverExtra = 0;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::SetDevModeW(handle, reinterpret_cast<DEVMODEW*>(shortRecord.data()),
                                                         static_cast<uint32_t>(shortRecord.size())));

    const uint32_t before = Value(handle, 9);
    std::vector<BYTE> damaged = buffer;
    // Overwrites 64 bytes right behind the public part and leaves both size fields intact, so the
    // refusal has to come from the check of the contents. The offset is read from the undamaged
    // original, as devmode points into buffer and not into the copy.
    std::memset(damaged.data() + devmode->dmSize, 0x5A, 64);
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT,
              ZQDI2::SetDevModeW(handle, reinterpret_cast<DEVMODEW*>(damaged.data()), kZQDI2HandleDevmodeSize));
    // Paper size read before and after: a refused record must not be applied in part.
    EXPECT_EQ(before, Value(handle, 9));
}

TEST_F(ZQDI2HandleTest, CloseWithRestoreSetsTheSavedItemsBackBeforeTheDataManagerGoes)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink, ZQDI2_MODE_RESTORE_DEFAULT);
    const DevmodeAPI::ZQDI2Handle& record = Record(handle);
    // Bit 17 of the flags and entry 1 of the saved values belong to item 211. The bit has to be
    // tested first, since without it the entry holds no saved value.
    ASSERT_NE(0u, record.savedFlags & (1u << 17)) << "item 211 saved";
    // Copied out now, because record refers into the handle and must not be read after Close.
    const uint32_t saved = record.savedValues[1];
    const std::vector<uint32_t> choices = Offered(handle, 211);
    ASSERT_GE(choices.size(), 2u);
    const uint32_t changed = choices[0] == saved ? choices[1] : choices[0];
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 211, changed));
    EXPECT_EQ(changed, Value(handle, 211));
    // SetData writes this item through to the settings store as well as to the model. The check
    // after Close needs this starting point.
    EXPECT_EQ(std::optional<DWORD>(changed), StoredDword(u"FastFeedMode"));

    EXPECT_EQ(ZQDI2_OK, ZQDI2::Close(handle));
    Closed(handle);
    // The watching data manager files its values in its destructor, so this can be read only after
    // Close. Seeing the saved value there proves that the restore ran while the data manager still
    // existed.
    EXPECT_EQ(saved, ReleasedValues()[211]);
    EXPECT_EQ(std::optional<DWORD>(changed), StoredDword(u"FastFeedMode")) << "the restore reaches the model only";
}

// Counterpart of the test above: the same change to item 211, but in a mode without restore, so
// the data manager must go with the changed value.
TEST_F(ZQDI2HandleTest, CloseWithoutRestoreLeavesTheChangedValue)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink, ZQDI2_MODE_API_DEFAULT);
    const uint32_t start = Value(handle, 211);
    const std::vector<uint32_t> choices = Offered(handle, 211);
    ASSERT_GE(choices.size(), 2u);
    // Chosen to differ from the starting value, or a restored and an unrestored item would look
    // alike at the end.
    const uint32_t changed = choices[0] == start ? choices[1] : choices[0];
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 211, changed));
    EXPECT_EQ(ZQDI2_OK, ZQDI2::Close(handle));
    Closed(handle);
    EXPECT_EQ(changed, ReleasedValues()[211]);
}

} // namespace
} // namespace zq::test
