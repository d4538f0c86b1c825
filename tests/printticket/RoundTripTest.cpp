// The provider on the sample ink and page printers, each data holder over a
// converter rig of the printer's line on the installed driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/Com.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTProviderUniv.h"
#include "tests/printticket/PrintTicketFixture.h"
#include "tests/printticket/SamplePrinters.h"

using namespace PTProvider;
using zq::ComPtr;
using zq::test::DriverLine;

namespace {

// The u16 of function 118, which a conversion for a PrintTicket sets to 4.
constexpr std::size_t kPurposeOffset = 346;

// Each test runs once per printer line. SetUp leaves a bound provider and a default record in
// place, and the tests build on both, so its order matters: COM first, then the printers, the
// provider and the binding.
class RoundTripTest : public ::testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_TRUE(printers.Ready());
        printer = printers.Printer(GetParam());
        provider = new IPTProviderUniv(printers.Maker());
        DWORD flags = 0;
        ASSERT_EQ(Bind(&flags), S_OK);
        // This manager is separate from those the provider gets through the maker. It lives only
        // until the end of SetUp and serves to fetch the line's default record straight from the
        // converter.
        auto manager = printers.Open(printer);
        ASSERT_TRUE(manager);
        // The buffer gets its full size before its address is passed on, because the converter
        // writes into it. The call reports success by a nonzero result, not by an HRESULT.
        defaults.assign(ConvDev::kDevModeSize, 0);
        ASSERT_NE(manager->Converter().GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(defaults.data()),
                                                         ConvDev::kDevModeSize, 0),
                  0);
    }
    // Binds the provider to the current printer and hands back only the result and the flags. The
    // namespace list is released here, so a test can bind again without cleaning up.
    HRESULT Bind(DWORD* flags)
    {
        SHIMOPTS options = PTSHIM_NOSNAPSHOT;
        INT count = 0;
        BSTR* namespaces = nullptr;
        const HRESULT result = provider->BindPrinter(printer, 1, &options, flags, &count, &namespaces);
        // The strings go before the array, since the array holds the only pointers to them. With a
        // null list the loop does not run, and CoTaskMemFree accepts null.
        for (INT i = 0; namespaces && i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        return result;
    }
    // Runs even when an assertion stopped SetUp early, hence the null check. A count of 0 shows
    // that nothing still holds the provider, and the release has to come before COM is shut down.
    void TearDown() override
    {
        if (provider) {
            EXPECT_EQ(provider->Release(), 0u);
        }
        CoUninitialize();
    }

    // The record the provider makes of the ticket over the input.
    std::vector<BYTE> ToDevMode(IXMLDOMDocument2* ticket, std::vector<BYTE> input)
    {
        ULONG size = 0;
        DEVMODEW* output = nullptr;
        EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(input.size()),
                                                        reinterpret_cast<DEVMODEW*>(input.data()), &size, &output),
                  S_OK);
        // The output is copied out before its memory is freed. When the conversion yields no
        // output the record stays empty, which the callers catch by checking its size.
        std::vector<BYTE> record;
        if (output)
            record.assign(reinterpret_cast<const BYTE*>(output), reinterpret_cast<const BYTE*>(output) + size);
        CoTaskMemFree(output);
        return record;
    }

    // The provider's maker keeps a pointer to this object, so it must outlive the provider. It
    // does, because TearDown releases the provider before the fixture's members are destroyed.
    zq::test::SamplePrinters printers;
    HANDLE printer = nullptr;
    IPTProviderUniv* provider = nullptr;
    std::vector<BYTE> defaults;
};

// The setting makes two trips: the changed record is converted over an empty ticket, the resulting
// record is written into a second ticket, and that ticket is converted back over the defaults.
TEST_P(RoundTripTest, TicketOfADevModeConvertsBackToTheSameRecord)
{
    // A record of the printer's own making with a setting away from the
    // default.
    std::vector<BYTE> changed = defaults;
    reinterpret_cast<DEVMODEW*>(changed.data())->dmCopies = 3;
    ComPtr<IXMLDOMDocument2> first = zq::test::LoadDocument(zq::test::Ticket(u""));
    const std::vector<BYTE> record = ToDevMode(first.get(), changed);
    ASSERT_EQ(record.size(), ConvDev::kDevModeSize);
    // The value is read low byte first, so 4 is stored as 04 at offset 346 and 00 at 347.
    EXPECT_EQ(record[kPurposeOffset] | (record[kPurposeOffset + 1] << 8), 4);

    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    ASSERT_EQ(provider->ConvertDevModeToPrintTicket(
                  ConvDev::kDevModeSize, reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(record.data())), ticket.get()),
              S_OK);
    // The base is the default record, not the changed one, so the 3 copies can only arrive through
    // the ticket.
    const std::vector<BYTE> back = ToDevMode(ticket.get(), defaults);
    ASSERT_EQ(back.size(), ConvDev::kDevModeSize);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(back.data())->dmCopies, 3);
    std::vector<std::size_t> differences;
    // Both sizes were asserted equal to kDevModeSize above, so one index serves both records.
    // Collecting the offsets lets a failure report how many bytes differ and where the first one
    // is.
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (back[i] != record[i] && i != kPurposeOffset && i != kPurposeOffset + 1)
            differences.push_back(i);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(differences.empty()) << differences.size() << " bytes differ, the first at " << differences.front();
}

TEST_P(RoundTripTest, BindingAnswersTheModelsDevModeFlags)
{
    auto manager = printers.Open(printer);
    ASSERT_TRUE(manager);
    // Starting with all bits set shows that the binding overwrites the flags and does not leave
    // them as they were.
    DWORD flags = 0xFFFFFFFF;
    ASSERT_EQ(Bind(&flags), S_OK);
    EXPECT_EQ(flags, manager->GetUIInfoFirstValue());
    EXPECT_NE(flags, 0u) << "the sample models name their DEVMODE fields";
}

TEST_P(RoundTripTest, CapabilitiesAndValidationOnThePrinter)
{
    ComPtr<IXMLDOMDocument2> capabilities;
    // No ticket is passed, so the capabilities are asked for without one.
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.put()), S_OK);
    const std::string xml = zq::test::DocumentXml(capabilities.get());
    EXPECT_NE(xml.find("name=\"ns0000:PageDevmodeSnapshot\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"psk:JobCopiesAllDocuments\""), std::string::npos) << xml;

    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    // This is a success code other than S_OK, so the exact value is compared. The ticket went in
    // without features, and the snapshot found below was added by the validation.
    ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), S_PT_CONFLICT_RESOLVED);
    EXPECT_NE(zq::test::RootXml(ticket.get()).find("name=\"ns0000:PageDevmodeSnapshot\""), std::string::npos);
}

// The lambda gives the suffix of each test name, so a failure names the printer line instead of a
// parameter index.
INSTANTIATE_TEST_SUITE_P(SamplePrinters, RoundTripTest, ::testing::Values(DriverLine::Ink, DriverLine::Page),
                         [](const auto& info) { return info.param == DriverLine::Ink ? "Ink" : "Page"; });

} // namespace
