/*
 * Checks how a data holder is built from a printer handle, what it answers straight after that,
 * and how it hands out DEVMODEs. A test either calls Initialize on a holder of its own or uses
 * MakeHolder of the base fixture, which leaves the result in holder. The test converter records
 * the loads it receives, and its success flags let a test force a failure at one step.
 */
#include <gtest/gtest.h>

#include "platform/Heap.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "printticket/DeviceProductLine.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

class DataHolderTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel();
    }
    // Stores a record that is zero except for the product line. A failed ASSERT leaves this
    // helper, not the calling test.
    void StoreProductLine(WORD line)
    {
        std::vector<BYTE> record(ConvDev::kPropertySize, 0);
        ConvDev::WriteRecordU16(record.data(), ConvDev::PropOffset::kProductLine, line);
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY, record.data(),
                                  static_cast<DWORD>(record.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
};

TEST_F(DataHolderTest, ProductLineComesFromTheDevicePropertyRecordAlone)
{
    EXPECT_EQ(GetProductLineFromDeviceProperty(printer), 0);
    EXPECT_EQ(ProviderProductLine(printer), 2) << "no record counts as the page line";
    const std::pair<WORD, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 2}, {0, 2}};
    for (const auto& [stored, expected] : cases) {
        StoreProductLine(stored);
        // Starts at -1, which no case expects, so a maker that was never called fails the
        // comparison below.
        int asked = -1;
        CPTDataManagerUniv holder([&](HANDLE, int line) -> std::unique_ptr<IPTDataManagerAccess> {
            asked = line;
            return std::make_unique<zq::test::TestDataManager>(parts);
        });
        ASSERT_TRUE(holder.Initialize(printer, nullptr, 0, nullptr, PresetNamespaceTable, kPresetNamespaceCount));
        EXPECT_EQ(holder.ProductLine(), expected) << stored;
        EXPECT_EQ(asked, expected) << stored;
    }
}

TEST_F(DataHolderTest, InitializeLoadsTheRecordOrFailsWithoutItsParts)
{
    const std::vector<BYTE> record = zq::test::TestRecord(4);
    MakeHolder(nullptr, &record);
    ASSERT_EQ(converter.loads.size(), 1u);
    EXPECT_EQ(converter.loads[0], record);
    EXPECT_EQ(holder->XmlHandler()->Document(), nullptr) << "no ticket, nothing bound";

    // A maker can fail by returning null or by throwing. Initialize has to answer FALSE to both
    // and let no exception out.
    CPTDataManagerUniv withoutManager([](HANDLE, int) { return std::unique_ptr<IPTDataManagerAccess>(); });
    EXPECT_FALSE(withoutManager.Initialize(printer, nullptr, 0, nullptr, PresetNamespaceTable, kPresetNamespaceCount));
    CPTDataManagerUniv throwing([](HANDLE, int) -> std::unique_ptr<IPTDataManagerAccess> { throw 1; });
    EXPECT_FALSE(throwing.Initialize(printer, nullptr, 0, nullptr, PresetNamespaceTable, kPresetNamespaceCount));

    // The flag goes back to true afterwards, so that the rootless document below fails for its own
    // reason.
    converter.loadSucceeds = false;
    CPTDataManagerUniv refused(Maker());
    EXPECT_FALSE(refused.Initialize(printer, nullptr, 0, nullptr, PresetNamespaceTable, kPresetNamespaceCount));
    converter.loadSucceeds = true;

    // A freshly created document has no root element to bind to. The holder that failed on it
    // exposes no XML handler.
    ComPtr<IXMLDOMDocument2> rootless;
    ASSERT_EQ(
        CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, rootless.putVoid()),
        S_OK);
    CPTDataManagerUniv unbound(Maker());
    EXPECT_FALSE(unbound.Initialize(printer, rootless.get(), 0, nullptr, PresetNamespaceTable, kPresetNamespaceCount));
    EXPECT_EQ(unbound.XmlHandler(), nullptr);
}

TEST_F(DataHolderTest, FixedAnswersAndStartingState)
{
    parts.uiInfoFirstValue = 0x12;
    MakeHolder();
    EXPECT_EQ(holder->GetDevModeSize(), 4080u);
    EXPECT_EQ(holder->GetDevModeFlags(), 0x12u);
    EXPECT_EQ(holder->GetShimOptions(), 0u);
    EXPECT_EQ(holder->GetColorProfileNameId(), 20135u);
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::QualityBeforeMediaType), -1);
    EXPECT_EQ(holder->GetState(KeywordState::SaddleStitchSelected), 0);
    std::vector<BYTE> buffer(4080);
    ASSERT_EQ(holder->GetDevMode(4080, reinterpret_cast<DEVMODEW*>(buffer.data())), S_OK);
    EXPECT_EQ(buffer, zq::test::TestRecord(1));
    converter.writeSucceeds = false;
    EXPECT_EQ(holder->GetDevMode(4080, reinterpret_cast<DEVMODEW*>(buffer.data())), E_FAIL);
}

TEST_F(DataHolderTest, PrinterDevmodeIsCopiedIntoTheProcessHeap)
{
    MakeHolder();
    DWORD size = 9;
    DEVMODEW* copy = nullptr;
    EXPECT_EQ(holder->CopyPrinterDevMode(&size, &copy), E_FAIL) << "the printer has no DEVMODE yet";
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(holder->CopyPrinterDevMode(nullptr, &copy), E_INVALIDARG);

    std::vector<BYTE> record = zq::test::TestRecord(6);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(record.data())};
    // Level 8 sets the printer's global default DEVMODE, which CopyPrinterDevMode did not find
    // before.
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_EQ(holder->CopyPrinterDevMode(&size, &copy), S_OK);
    ASSERT_EQ(size, 4080u);
    // HeapSize shows that the copy is a block of the process heap with exactly the reported size.
    // The caller owns it and releases it with HeapFree.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, copy), 4080u);
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(copy), reinterpret_cast<BYTE*>(copy) + size), record);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, copy));
}

} // namespace
