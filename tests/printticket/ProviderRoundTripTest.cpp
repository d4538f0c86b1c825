// The provider over the printers' own data managers on the installed sample
// driver, as the driver module makes them: every option the PrintCapabilities
// offer, selected alone and converted over the default DEVMODE, is what the
// ticket of the resulting DEVMODE selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerUniv.h"
#include "platform/Com.h"
#include "printticket/PTHubDataManager.h"
#include "printticket/PTProviderUniv.h"
#include "tests/printticket/PrintTicketFixture.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tools/zqspool/OfferedFeatures.h"

using namespace PTProvider;
using zq::ComPtr;
using zq::test::DriverLine;

namespace {

// Gives the number that is stored as the printer's product line and passed to the data manager
// maker; both uses have to agree. A value outside the enumeration gives 0.
int LineNumber(DriverLine line)
{
    switch (line) {
    case DriverLine::Ink: return 1;
    case DriverLine::Page: return 2;
    case DriverLine::UnivLIJ: return 3;
    }
    return 0;
}

// Used twice in SetUp: the provider gets one maker, and a second one makes the manager that
// supplies the default DEVMODE.
PTDataManagerMaker HubMaker()
{
    return MakeHubDataManagerMaker(
        [](int line) -> std::unique_ptr<DataMgr::CDataManagerCommon> { return DataMgr::MakeDataManagerUniv(line); });
}

class ProviderRoundTripTest : public ::testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // Each installation step is asserted in turn, so a failure reports the driver's own error
        // text instead of a puzzling bind result later.
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(GetParam(), static_cast<WORD>(LineNumber(GetParam())))) << driver.Error();
        printer = driver.Printer(GetParam());
        provider = new IPTProviderUniv(HubMaker());
        SHIMOPTS options = PTSHIM_DEFAULT;
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &flags, &count, &namespaces), S_OK);
        // The namespaces come as a task-memory array of BSTRs: each string is freed on its own,
        // then the array. A null array skips the loop.
        for (INT i = 0; namespaces && i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);

        auto access = HubMaker()(printer, LineNumber(GetParam()));
        // Only the hub type gives access to the converter behind it, and the maker returns the
        // general interface, so the cast also checks which kind was made.
        auto* hub = dynamic_cast<CPTHubDataManager*>(access.get());
        ASSERT_NE(hub, nullptr);
        ConvDev::IConvDev* converter = hub->Hub().GetConvDev();
        ASSERT_NE(converter, nullptr);
        // Sized in full before the call, because the converter writes straight into this buffer.
        // These bytes become the starting point of every conversion in the test.
        defaults.assign(ConvDev::kDevModeSize, 0);
        ASSERT_NE(converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(defaults.data()), ConvDev::kDevModeSize, 0),
                  0);
    }
    void TearDown() override
    {
        // Null when an assertion in SetUp stopped it early. Otherwise a count of 0 shows that no
        // other reference to the provider was left behind.
        if (provider) {
            EXPECT_EQ(provider->Release(), 0u);
        }
        CoUninitialize();
    }

    std::vector<BYTE> ToDevMode(IXMLDOMDocument2* ticket)
    {
        // A fresh copy for each ticket, since the provider takes a writable pointer. Every option
        // thus starts from the same defaults and cannot inherit the previous option's settings.
        std::vector<BYTE> input = defaults;
        ULONG size = 0;
        DEVMODEW* output = nullptr;
        EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(input.size()),
                                                        reinterpret_cast<DEVMODEW*>(input.data()), &size, &output),
                  S_OK);
        std::vector<BYTE> record;
        // The output is task memory: it is copied into the vector and freed here. Without output
        // the result is empty, which the caller's size check catches.
        if (output)
            record.assign(reinterpret_cast<const BYTE*>(output), reinterpret_cast<const BYTE*>(output) + size);
        CoTaskMemFree(output);
        return record;
    }

    // Declared before the driver, so it is constructed first and destroyed last.
    zq::test::ScopedSystemRoot root;
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    HANDLE printer = nullptr;
    IPTProviderUniv* provider = nullptr;
    std::vector<BYTE> defaults;
};

// The option a ticket's Feature selects; empty without one.
std::string SelectedOption(const std::string& ticket, const std::string& feature)
{
    // Matches serialised text, so the Option has to follow its Feature directly with name as the
    // first attribute. Anything in between makes the result empty.
    const std::string start = "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"";
    const std::size_t at = ticket.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t name = at + start.size();
    // With the match at position 100 and a start text of 60 characters, the name begins at 160 and
    // runs up to the next quote.
    return ticket.substr(name, ticket.find('"', name) - name);
}

// Options that a ticket cannot carry alone: a profile chosen by the
// application names its file in a ParameterInit of its own, and colour
// management follows the engine's colour-adjustment correction.
bool DecidedElsewhere(const std::string& feature, const std::string& option)
{
    // For the profile feature only this one option is left out; for colour management it is every
    // option.
    return (feature == "psk:PageDestinationColorProfile" && option == "psk:Application") ||
           feature == "psk:PageColorManagement";
}

TEST_P(ProviderRoundTripTest, EveryOfferedOptionSelectedAloneComesBackFromItsDevMode)
{
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.put()), S_OK);
    // The document the provider wrote parses again as text.
    ComPtr<IXMLDOMDocument2> reparsed = zq::test::LoadDocument(
        zq::Utf8ToWide(zq::test::DocumentXml(capabilities.get())));
    zq::spool::OfferedFeatures offered;
    ASSERT_TRUE(offered.Read(reparsed.get()));
    // Checks one known feature first, so that a reader that understood nothing of the document
    // fails here and not in the loop.
    ASSERT_NE(offered.FindFeature("psk:PageMediaSize"), nullptr);

    int checked = 0;
    for (const zq::spool::OfferedFeature& feature : offered.Features()) {
        for (const zq::spool::OfferedOption& option : feature.options) {
            // An option without a name could not be looked up in the returned ticket by
            // SelectedOption.
            if (option.name.empty() || DecidedElsewhere(feature.name, option.name))
                continue;
            const std::string label = feature.name + "=" + option.name;
            // A nested Feature (the page order of several pages per sheet)
            // shows only while its parent's last option (the most pages) is
            // selected too.
            std::vector<zq::spool::OfferedFeatures::Choice> choices = {{&feature, &option}};
            if (feature.parent) {
                // The parent is an optional index into the same feature list, not a pointer.
                const zq::spool::OfferedFeature& parent = offered.Features()[*feature.parent];
                ASSERT_FALSE(parent.options.empty()) << label;
                choices.push_back({&parent, &parent.options.back()});
            }
            ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(offered.TicketText(choices));
            std::vector<BYTE> record = ToDevMode(ticket.get());
            ASSERT_EQ(record.size(), ConvDev::kDevModeSize) << label;
            // The target ticket starts without any features, so whatever option is found in it was
            // written from the DEVMODE.
            ComPtr<IXMLDOMDocument2> back = zq::test::LoadDocument(zq::test::Ticket(u""));
            ASSERT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(record.size()),
                                                            reinterpret_cast<DEVMODEW*>(record.data()), back.get()),
                      S_OK)
                << label;
            EXPECT_EQ(SelectedOption(zq::test::RootXml(back.get()), feature.name), option.name) << label;
            ++checked;
        }
    }
    // Keeps the test from passing with nothing compared, as it would if the loops skipped every
    // option or found none.
    EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(SamplePrinters, ProviderRoundTripTest,
                         ::testing::Values(DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ),
                         [](const auto& info) {
                             // These become part of the test names, which GoogleTest limits to
                             // letters, digits and underscores and requires to be unique within
                             // the suite.
                             switch (info.param) {
                             case DriverLine::Ink: return "Ink";
                             case DriverLine::Page: return "Page";
                             case DriverLine::UnivLIJ: return "ThirdLine";
                             }
                             return "Unknown";
                         });

} // namespace
