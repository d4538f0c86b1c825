// The shared operations of the DEVMODE API base on a handle's data manager:
// DEVMODE conversion, the settings snapshot, integer limits and the
// offered-element filters.
#include <vector>

#include "api/devmode/ZQDI2WrapperInk.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {
namespace {

// The tests run the DEVMODE API base on the data manager of a handle that is already open. Bound
// turns the handle back into its record and binds a new wrapper by the record's printer name, so
// wrapper and handle share one data manager and the handle has to stay open while the wrapper is
// used. Most tests then compare the wrapper's answers with the sample ink model. The last one
// works on the handle alone: it sets values and reads which element ids are offered afterwards.
class DevmodeAPITest : public ZQDI2Fixture {
protected:
    // A wrapper bound to the handle's data manager for the test.
    std::unique_ptr<DevmodeAPI::CZQDI2WrapperInk> Bound(ZQDI2HANDLE handle)
    {
        auto* record = static_cast<DevmodeAPI::ZQDI2Handle*>(handle);
        auto wrapper = std::make_unique<DevmodeAPI::CZQDI2WrapperInk>(record);
        EXPECT_EQ(S_OK, wrapper->BindDataManager(record->printerName));
        EXPECT_EQ(0, wrapper->OpenedHere()) << "the handle's data manager is borrowed";
        return wrapper;
    }
};

TEST_F(DevmodeAPITest, DevmodeConversionByKind)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    auto api = Bound(handle);
    EXPECT_EQ(S_OK, api->SetDevMode(nullptr, 0)) << "nothing to apply";
    DWORD size = 0;
    // A null buffer asks for the size alone. The answer, 4080 bytes, then dimensions the buffer
    // for the real conversions.
    ASSERT_EQ(S_OK, api->GetDevMode(nullptr, DevmodeAPI::DevmodeKind::Current, &size));
    EXPECT_EQ(4080u, size);
    std::vector<BYTE> buffer(size);
    auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
    // Kinds 0 to 2 are the accepted ones, so 3 is the first value past them and is refused
    // although the buffer and its size fit.
    EXPECT_EQ(E_INVALIDARG, api->GetDevMode(devmode, 3, &size));
    for (int kind : {0, 1, 2}) {
        ASSERT_EQ(S_OK, api->GetDevMode(devmode, kind, &size)) << kind;
        EXPECT_EQ(std::u16string(kInkPrinterName), std::u16string(devmode->dmDeviceName)) << kind;
    }
    api->UnbindDataManager(0);
    EXPECT_NE(nullptr, Record(handle).dataManager) << "an unforced unbind keeps the handle's data manager";
}

TEST_F(DevmodeAPITest, TheDeviceNameIsCutAndAClusterNameResolved)
{
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    const std::u16string published = u"Office";
    // The byte count includes the terminator: "Office" has 6 characters, so (6 + 1) * 2 = 14 bytes
    // are stored.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataExW(printer, u"DsSpooler", u"printerName", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(published.c_str())),
                                static_cast<DWORD>((published.size() + 1) * 2)));
    struct Case {
        const char16_t* name;
        std::u16string written;
    };
    // In the third case the "CSR|" mark is dropped and the queue part gives way to the published
    // name, which yields \\srv\Office. With nothing behind the mark, as in the fourth, the name is
    // written unchanged.
    const Case cases[] = {
        {u"Ink Printer", u"Ink Printer"},
        {u"A printer whose name is longer than thirty-one", u"A printer whose name is longer t"},
        {u"\\\\CSR|srv\\queue", u"\\\\srv\\Office"},
        {u"\\\\CSR|", u"\\\\CSR|"},
    };
    for (const Case& c : cases) {
        DEVMODEW devmode{};
        DevmodeAPI::WriteDeviceName(&devmode, printer, c.name);
        // dmDeviceName has 32 characters with its terminator, which leaves 31 for the name. The
        // long expectation is spelled with 32, so it loses its last "t" here and ends in a space.
        EXPECT_EQ(c.written.substr(0, 31), std::u16string(devmode.dmDeviceName)) << WideToUtf8(c.name);
    }
    DEVMODEW untouched{};
    untouched.dmDeviceName[0] = u'X';
    DevmodeAPI::WriteDeviceName(&untouched, nullptr, u"Ink Printer");
    EXPECT_EQ(u'X', untouched.dmDeviceName[0]) << "nothing without a printer";
}

TEST_F(DevmodeAPITest, TheSnapshotRestoresTheSettingsOnce)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    auto api = Bound(handle);
    EXPECT_EQ(E_FAIL, api->RestoreSettingsSnapshot()) << "nothing saved";
    ASSERT_EQ(S_OK, api->SaveSettingsSnapshot());
    DWORD before = 0;
    ASSERT_EQ(S_OK, api->GetValue(9, &before, 0));
    // The new value must differ from the current one, or the restore would prove nothing: 5
    // becomes 11, and anything else becomes 5.
    ASSERT_EQ(S_OK, api->SetValue(9, before == 5 ? 11 : 5, 0, 0, 0));
    ASSERT_EQ(S_OK, api->RestoreSettingsSnapshot());
    DWORD after = 0;
    ASSERT_EQ(S_OK, api->GetValue(9, &after, 0));
    EXPECT_EQ(before, after);
    EXPECT_EQ(E_FAIL, api->RestoreSettingsSnapshot()) << "the snapshot was deleted";
}

TEST_F(DevmodeAPITest, IntegerValuesAreValidExactlyWithinTheirLimits)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    auto api = Bound(handle);
    // Both limits are inclusive, and each is paired with its neighbour outside: 197 and 1575 pass,
    // 196 and 1576 do not. As a DWORD, -1 is 4294967295 and lies far above the maximum.
    const struct {
        DWORD value;
        int valid;
    } cases[] = {{197, 1}, {196, 0}, {1575, 1}, {1576, 0}, {static_cast<DWORD>(-1), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, api->IsValueValid(12, c.value, 0, 0)) << c.value;
    }
    DWORD value = 0;
    // The answer 1 is S_FALSE, which the SUCCEEDED macro counts as success, so a caller has to
    // compare with S_OK to know that a value was delivered.
    EXPECT_EQ(1, api->GetValue(41, &value, 0)) << "a text function has no 32-bit value";
}

TEST_F(DevmodeAPITest, TheCurrentPaperResolutionAndSixteenBitLists)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    auto api = Bound(handle);
    DWORD width = 0, length = 0;
    ASSERT_EQ(S_OK, api->GetPaperDimensions(&width, &length));
    EXPECT_EQ(2159u, width);
    EXPECT_EQ(2794u, length);
    DWORD horizontal = 0, vertical = 0;
    ASSERT_EQ(S_OK, api->GetResolution(&horizontal, &vertical));
    EXPECT_EQ(600u, horizontal) << "quality 2 is the default";
    EXPECT_EQ(600u, vertical);
    // The 99 put in beforehand shows that the call replaces the content of the vector and does not
    // append to it.
    std::vector<WORD> ids{99};
    ASSERT_EQ(S_OK, api->GetElementIdVector(7, &ids, 1));
    // Tray 2 (2) is optional, and this printer's device properties install
    // no optional source: the list leaves it out.
    EXPECT_EQ((std::vector<WORD>{1, 7, 257}), ids) << "published ids of what is installed, in list order";
    EXPECT_EQ(1, api->GetElementIdVector(12, &ids, 1)) << "not a list";
    EXPECT_TRUE(ids.empty());
}

TEST_F(DevmodeAPITest, TheMarginAndOverlapChoicesFollowThePosterSettings)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    using Ids = std::vector<uint32_t>;
    EXPECT_EQ((Ids{0, 1}), Offered(handle, 15));
    EXPECT_EQ((Ids{0, 1, 2}), Offered(handle, 17));
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 202, 1, 2));
    EXPECT_EQ((Ids{2}), Offered(handle, 17)) << "only the target";
    EXPECT_EQ((Ids{0, 1, 2}), Offered(handle, 17, 1)) << "include-all passes every known element";
    // Function 26 at element 2 leaves one of the two choices that function 15 offered at the
    // start.
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 26, 1, 2));
    EXPECT_EQ((Ids{1}), Offered(handle, 15));
    // Function 27 reads function 31 (the binding switch, off): every edge
    // is offered but element 3, which never is.
    EXPECT_EQ((Ids{0, 1, 2}), Offered(handle, 27));
    EXPECT_EQ((Ids{0, 1, 2}), Offered(handle, 27, 1));
}

} // namespace
} // namespace zq::test
