#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/Com.h"
#include "platform/WideString.h"
#include "printticket/PTProviderUniv.h"
#include "printticket/PrintTicketLog.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;
namespace fs = std::filesystem;

namespace {

class ProviderTest : public zq::test::PrintTicketFixture {
protected:
    // The base class comes first, as it starts COM and fills the parts. The model is opened before
    // a test can bind, so the data managers find an engine.
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel();
        resources.functionNames = {{zq::test::kCopiesFunction, u"Copies"}};
        provider = new IPTProviderUniv(Maker());
    }
    void TearDown() override
    {
        // Runs before the base teardown because the provider's maker points into the fixture.
        // Reaching 0 proves that no test left a reference behind.
        EXPECT_EQ(provider->Release(), 0u);
        PrintTicketFixture::TearDown();
    }

    // Binds and frees everything the call returns. Callers pass their own options, flags or names
    // only when they want to look at them; the names are appended to the given list.
    HRESULT Bind(INT version, SHIMOPTS* options = nullptr, DWORD* flags = nullptr,
                 std::vector<std::u16string>* names = nullptr)
    {
        SHIMOPTS ownOptions = PTSHIM_NOSNAPSHOT;
        DWORD ownFlags = 0;
        // Starts at -1 with a null array, so a refused bind that writes neither leaves the loop
        // below with nothing to free.
        INT count = -1;
        BSTR* namespaces = nullptr;
        const HRESULT result = provider->BindPrinter(printer, version, options ? options : &ownOptions,
                                                     flags ? flags : &ownFlags, &count, &namespaces);
        for (INT i = 0; namespaces && i < count; ++i) {
            if (names)
                names->push_back(namespaces[i]);
            SysFreeString(namespaces[i]);
        }
        CoTaskMemFree(namespaces);
        return result;
    }
    // The provider's DEVMODE of the ticket over the input; empty when the
    // conversion fails.
    std::vector<BYTE> ToDevMode(IXMLDOMDocument2* ticket, std::vector<BYTE> input)
    {
        // The record was passed by value, so the caller's copy stays the same even if the provider
        // writes to its input.
        ULONG size = 0;
        DEVMODEW* output = nullptr;
        const HRESULT result = provider->ConvertPrintTicketToDevMode(
            ticket, static_cast<ULONG>(input.size()), reinterpret_cast<DEVMODEW*>(input.data()), &size, &output);
        std::vector<BYTE> record;
        if (output)
            record.assign(reinterpret_cast<const BYTE*>(output), reinterpret_cast<const BYTE*>(output) + size);
        CoTaskMemFree(output);
        // Checked in both directions: success without a DEVMODE is as wrong as a DEVMODE that
        // comes with an error.
        EXPECT_EQ(result == S_OK, output != nullptr) << "a DEVMODE comes with success only";
        return record;
    }
    static SHORT CopiesOf(const std::vector<BYTE>& record)
    {
        // A record too short to hold the public structure gives -1, which no expected copy count
        // equals, so an empty conversion result fails the comparison without being read.
        return record.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(record.data())->dmCopies : -1;
    }
    LONG Copies()
    {
        LONG value = -1;
        engine->GetIntValue(zq::test::kCopiesFunction, &value, nullptr, nullptr, 0);
        return value;
    }
    // The names of the root's element children, in document order.
    static std::vector<std::string> ChildNames(IXMLDOMDocument2* document)
    {
        ComPtr<IXMLDOMElement> root;
        EXPECT_EQ(document->get_documentElement(root.put()), S_OK);
        ComPtr<IXMLDOMNodeList> children;
        EXPECT_EQ(root->get_childNodes(children.put()), S_OK);
        long length = 0;
        children->get_length(&length);
        std::vector<std::string> names;
        for (long i = 0; i < length; ++i) {
            ComPtr<IXMLDOMNode> child;
            children->get_item(i, child.put());
            ComPtr<IXMLDOMElement> element;
            // Text and comment nodes do not offer the element interface and are passed over, so
            // white space between elements does not change the list.
            if (FAILED(child->QueryInterface(IID_IXMLDOMElement, element.putVoid())))
                continue;
            VARIANT value;
            VariantInit(&value);
            zq::BstrString attribute(u"name");
            element->getAttribute(attribute.get(), &value);
            // An element without a name attribute still takes its place in the list, as an empty
            // string, so an unexpected one shows up in the comparison.
            names.push_back(value.vt == VT_BSTR ? zq::WideToUtf8(value.bstrVal) : std::string());
            VariantClear(&value);
        }
        return names;
    }

    IPTProviderUniv* provider = nullptr;
};

// Stands for content that the provider has no handler for. Its prefix is one that the Ticket
// helper declares, so the text parses.
constexpr char16_t kForeignFeature[] =
    u"<psf:Feature name=\"ns0000:Foreign\"><psf:Option name=\"ns0000:Kept\"/></psf:Feature>";

TEST_F(ProviderTest, VersionsAreOneInTaskMemoryAndNoHandleIsKept)
{
    INT* versions = nullptr;
    INT count = 0;
    ASSERT_EQ(provider->GetSupportedVersions(printer, &versions, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(versions[0], 1);
    CoTaskMemFree(versions);
    // Asking for versions takes a printer handle but must not count as binding to it.
    EXPECT_EQ(provider->BoundPrinter(), nullptr);
    EXPECT_EQ(provider->GetSupportedVersions(printer, nullptr, &count), E_INVALIDARG);
}

TEST_F(ProviderTest, BindingVersionTwoIsRefusedAndVersionOneAnswersTheModel)
{
    EXPECT_EQ(Bind(2), E_VERSION_NOT_SUPPORTED);
    // Fixes the numeric value as well as the name, since callers outside this code see only the
    // number.
    EXPECT_EQ(static_cast<unsigned>(E_VERSION_NOT_SUPPORTED), 0x80040001u);
    EXPECT_EQ(provider->BoundPrinter(), nullptr);

    parts.uiInfoFirstValue = 0x2A;
    // Begins with a value other than the expected one, so the check for PTSHIM_DEFAULT shows that
    // the bind wrote the options itself.
    SHIMOPTS options = PTSHIM_NOSNAPSHOT;
    DWORD flags = 0;
    std::vector<std::u16string> names;
    ASSERT_EQ(Bind(1, &options, &flags, &names), S_OK);
    EXPECT_EQ(options, PTSHIM_DEFAULT);
    EXPECT_EQ(flags, 0x2Au);
    EXPECT_EQ(names, (std::vector<std::u16string>{kPrivateNamespace, kBpeNamespace}));
    EXPECT_EQ(provider->BoundPrinter(), printer);

    // A later failing bind leaves the provider unbound.
    converter.loadSucceeds = false;
    // The failed load makes the bind answer E_FAIL, and the successful binding from above is
    // dropped with it instead of staying in force.
    EXPECT_EQ(Bind(1), E_FAIL);
    EXPECT_EQ(provider->BoundPrinter(), nullptr);
}

TEST_F(ProviderTest, InterfacesAndTheDeviceNamespace)
{
    // A made-up non-null pointer, never dereferenced: it shows that a refused query sets the
    // output to null and does not merely leave it alone.
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(provider->QueryInterface(IID_IXMLDOMDocument2, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(provider->QueryInterface(IID_IPrintTicketProvider, nullptr), E_POINTER);
    ASSERT_EQ(provider->QueryInterface(IID_IUnknown, &object), S_OK);
    // The query added a second reference, so releasing it leaves 1, the one the fixture holds.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);

    BSTR text = nullptr;
    ASSERT_EQ(provider->QueryDeviceNamespace(&text), S_OK) << "answers without a bound printer";
    EXPECT_EQ(std::u16string(text), kPrivateNamespace);
    SysFreeString(text);
    EXPECT_EQ(provider->QueryDeviceNamespace(nullptr), E_INVALIDARG);
}

TEST_F(ProviderTest, ConversionsWithoutABoundPrinterFailBeforeAnythingIsMade)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    // Ticket, record and sizes are all valid, so the missing binding is the only thing that can
    // cause the failures.
    std::vector<BYTE> record = zq::test::TestRecord(3);
    auto* devMode = reinterpret_cast<DEVMODEW*>(record.data());
    ULONG size = 0;
    DEVMODEW* output = nullptr;
    ComPtr<IXMLDOMDocument2> capabilities;
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), ConvDev::kDevModeSize, devMode, &size, &output),
              E_FAIL);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(ConvDev::kDevModeSize, devMode, ticket.get()), E_FAIL);
    EXPECT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.put()), E_FAIL);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket.get()), E_FAIL);
    // Setting up a data manager loads a record into the converter, so an empty list shows that the
    // calls stopped before that.
    EXPECT_TRUE(converter.loads.empty()) << "no data manager was made";
    EXPECT_EQ(output, nullptr);
}

TEST_F(ProviderTest, ArgumentErrorsComeBeforeTheDataManager)
{
    ASSERT_EQ(Bind(1), S_OK);
    // Binding loads a record of its own; without the clear, the final check would see that load
    // and fail.
    converter.loads.clear();
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    std::vector<BYTE> record = zq::test::TestRecord(3);
    auto* devMode = reinterpret_cast<DEVMODEW*>(record.data());
    ULONG size = 0;
    DEVMODEW* output = nullptr;
    // Each call has a single wrong argument, a size of 0 or a null pointer, while the printer is
    // bound. The answer therefore has to be E_INVALIDARG and not the E_FAIL of an unbound
    // provider.
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), 0, devMode, &size, &output), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(nullptr, 4080, devMode, &size, &output), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(0, devMode, ticket.get()), E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(4080, devMode, nullptr), E_INVALIDARG);
    EXPECT_EQ(provider->GetPrintCapabilities(ticket.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
    EXPECT_TRUE(converter.loads.empty());
}

TEST_F(ProviderTest, DevModeToTicketKeepsForeignFeaturesAndAppendsKeywordsInTableOrder)
{
    ASSERT_EQ(Bind(1), S_OK);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(kForeignFeature));
    std::vector<BYTE> record = zq::test::TestRecord(5);
    ASSERT_EQ(provider->ConvertDevModeToPrintTicket(ConvDev::kDevModeSize, reinterpret_cast<DEVMODEW*>(record.data()),
                                                    ticket.get()),
              S_OK);
    // The order matters: the foreign feature keeps its place at the front and the provider's own
    // elements follow it. Moving an entry in the provider's keyword table changes this list.
    EXPECT_EQ(
        ChildNames(ticket.get()),
        (std::vector<std::string>{"ns0000:Foreign", "ns0000:PageDevmodeSnapshot", "bpe:JobBPECalibrationDue",
                                  "bpe:JobBPELastCalibration", "psk:JobCopiesAllDocuments", "ns0000:JobUserName"}))
        << zq::test::RootXml(ticket.get());
    // The names above cover only the root's children, so this looks inside the foreign feature to
    // see that its option survived too.
    EXPECT_NE(zq::test::RootXml(ticket.get()).find("<psf:Option name=\"ns0000:Kept\"/>"), std::string::npos);
}

TEST_F(ProviderTest, TicketOfADevModeConvertsBackToTheSameSettings)
{
    ASSERT_EQ(Bind(1), S_OK);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    std::vector<BYTE> five = zq::test::TestRecord(5);
    ASSERT_EQ(provider->ConvertDevModeToPrintTicket(ConvDev::kDevModeSize, reinterpret_cast<DEVMODEW*>(five.data()),
                                                    ticket.get()),
              S_OK);
    // The base record asks for 1 copy and the ticket was made from 5, so a result of 5 can only
    // have come through the ticket.
    const std::vector<BYTE> one = zq::test::TestRecord(1);
    const std::vector<BYTE> back = ToDevMode(ticket.get(), one);
    EXPECT_EQ(back.size(), ConvDev::kDevModeSize);
    EXPECT_EQ(CopiesOf(back), 5);

    // A ticket that names no keyword: the input's settings come back.
    ComPtr<IXMLDOMDocument2> foreign = zq::test::LoadDocument(zq::test::Ticket(kForeignFeature));
    // The opposite case: with nothing in the ticket that the provider handles, the 1 copy of the
    // input record has to come through unchanged.
    EXPECT_EQ(CopiesOf(ToDevMode(foreign.get(), one)), 1);
}

TEST_F(ProviderTest, TicketConversionTellsTheConverterItsPurpose)
{
    // Replaces the model opened in SetUp, which has no function 118, with one that has it, so
    // there is a place where the provider's value can be seen afterwards.
    OpenModel(zq::test::IntFunction(118, 0, 4, 0));
    ASSERT_EQ(Bind(1), S_OK);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    ASSERT_EQ(ToDevMode(ticket.get(), zq::test::TestRecord(2)).size(), ConvDev::kDevModeSize);
    // Minus one is not a value the check accepts, so the 4 read below has to come from the engine
    // after the conversion.
    LONG purpose = -1;
    ASSERT_EQ(engine->GetIntValue(118, &purpose, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(purpose, 4);
}

TEST_F(ProviderTest, FailingDevModeWriteEmptiesTheOutput)
{
    ASSERT_EQ(Bind(1), S_OK);
    // Switched off only after the bind. Loading still works, so the conversion gets as far as
    // writing its result and fails there.
    converter.writeSucceeds = false;
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    std::vector<BYTE> record = zq::test::TestRecord(2);
    ULONG size = 0;
    DEVMODEW* output = nullptr;
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), ConvDev::kDevModeSize,
                                                    reinterpret_cast<DEVMODEW*>(record.data()), &size, &output),
              E_FAIL);
    EXPECT_EQ(output, nullptr);
}

TEST_F(ProviderTest, ValidationAnswersConflictResolvedAndFillsTheTicket)
{
    ASSERT_EQ(Bind(1), S_OK);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(kForeignFeature));
    ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), S_PT_CONFLICT_RESOLVED);
    EXPECT_EQ(static_cast<unsigned>(S_PT_CONFLICT_RESOLVED), 0x00040002u);
    const std::vector<std::string> names = ChildNames(ticket.get());
    for (const char* name :
         {"ns0000:Foreign", "ns0000:PageDevmodeSnapshot", "psk:JobCopiesAllDocuments", "ns0000:JobUserName"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << ": " << zq::test::RootXml(ticket.get());
    // Already valid: the answer is the same and the ticket keeps its shape.
    const std::string before = zq::test::RootXml(ticket.get());
    // The second run returns the same success code, so the code alone does not tell whether the
    // ticket changed; comparing the text does.
    ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), S_PT_CONFLICT_RESOLVED);
    EXPECT_EQ(zq::test::RootXml(ticket.get()), before);
}

// Every keyword of a validation binds the ticket again; a root with thousands
// of declarations of its own (one of them binding a prefix the provider
// prefers to another namespace) validates to the same ticket as without them.
TEST_F(ProviderTest, ValidationOfATicketWithManyDeclarationsGivesTheSameTicket)
{
    ASSERT_EQ(Bind(1), S_OK);
    ComPtr<IXMLDOMDocument2> plain = zq::test::LoadDocument(zq::test::Ticket(kForeignFeature));
    ASSERT_EQ(provider->ValidatePrintTicket(plain.get()), S_PT_CONFLICT_RESOLVED);
    // Takes the prefix that the provider would use for its own namespace and binds it to another
    // one, which forces it to choose a different prefix.
    std::u16string declarations = u" xmlns:bpe=\"urn:not-the-preset\"";
    for (int i = 0; i < 20000; ++i) {
        // The number goes into both prefix and namespace, so i = 7 gives xmlns:n7="urn:many:7" and
        // no two declarations clash.
        const std::u16string n = zq::Utf8ToWide(std::to_string(i));
        declarations += u" xmlns:n" + n + u"=\"urn:many:" + n + u"\"";
    }
    ComPtr<IXMLDOMDocument2> many = zq::test::LoadDocument(zq::test::Ticket(kForeignFeature, declarations));
    ASSERT_EQ(provider->ValidatePrintTicket(many.get()), S_PT_CONFLICT_RESOLVED);
    // The same elements, the preset namespace's under its free prefix.
    std::vector<std::string> expected = ChildNames(plain.get());
    // Only names that begin with the taken prefix change: inserting at position 3 turns
    // bpe:JobBPECalibrationDue into bpe1:JobBPECalibrationDue, while psk and ns0000 names stay as
    // they are.
    for (std::string& name : expected) {
        if (name.rfind("bpe:", 0) == 0)
            name.insert(3, "1");
    }
    EXPECT_EQ(ChildNames(many.get()), expected);
    // The preset namespace whose prefix the ticket took got a free one, once.
    const std::string xml = zq::test::RootXml(many.get());
    // Searches for the namespace with its equals sign and quotes, so it matches a declaration
    // under whatever prefix it was given.
    const std::string preset = "=\"" + zq::WideToUtf8(kBpeNamespace) + "\"";
    const std::size_t first = xml.find(preset);
    EXPECT_NE(first, std::string::npos) << "the preset namespace is declared";
    EXPECT_EQ(xml.find(preset, first + 1), std::string::npos) << "and only once";
    EXPECT_NE(xml.find("xmlns:bpe1" + preset), std::string::npos);
}

TEST_F(ProviderTest, CapabilitiesDescribeTheDefaultRecordAndComeAsANewDocument)
{
    ASSERT_EQ(Bind(1), S_OK);
    converter.loads.clear();
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, capabilities.put()), S_OK);
    // One load with an empty record means that the data manager was set up once, with a null
    // DEVMODE, when no ticket is given.
    ASSERT_EQ(converter.loads.size(), 1u);
    EXPECT_TRUE(converter.loads[0].empty()) << "the converter's default record";
    const std::string xml = zq::test::DocumentXml(capabilities.get());
    // The order of the declarations is part of the expectation, as the comparison is made on text
    // and not on the parsed document.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintCapabilities xmlns:psf=\"" +
                             zq::WideToUtf8(kFrameworkNamespace) + "\" xmlns:xsi=\"" + zq::WideToUtf8(kXsiNamespace) +
                             "\" xmlns:xsd=\"" + zq::WideToUtf8(kXsdNamespace) + "\" xmlns:ns0000=\"" +
                             zq::WideToUtf8(kPrivateNamespace) + "\" xmlns:psk=\"" +
                             zq::WideToUtf8(kKeywordsNamespace) + "\" xmlns:bpe=\"" + zq::WideToUtf8(kBpeNamespace) +
                             "\" version=\"1\">";
    std::string flat = xml;
    // Line breaks are removed first, so one that the serialiser puts after the XML declaration
    // does not break the match.
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    flat.erase(std::remove(flat.begin(), flat.end(), '\r'), flat.end());
    // Searching backwards from position 0 can only match at the start, so this tests that the text
    // begins with the expected head.
    EXPECT_EQ(flat.rfind(head, 0), 0u) << xml;
    EXPECT_NE(xml.find("<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\">"), std::string::npos) << xml;
}

TEST_F(ProviderTest, CapabilitiesOfATicketApplyItOverThePrintersRecordAndDumpInOrder)
{
    ASSERT_EQ(Bind(1), S_OK);
    // The folder is emptied because the test compares its complete listing; files left by an
    // earlier run would make it fail.
    fs::remove_all(TempFolder());
    fs::create_directories(TempFolder());
    SetStoreValue(kPrintTicketLogValue, 2);
    // The counter gives the number of the first dump file, so the names expected below begin at
    // 10.
    SetStoreValue(kPrintTicketLogCounterValue, 10);
    converter.loads.clear();
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">9</psf:Value>"
        u"</psf:ParameterInit>"));
    ComPtr<IXMLDOMDocument2> capabilities;
    // With a ticket, the provider needs the printer's own DEVMODE to apply it to. Without one it
    // fails before the converter is loaded.
    EXPECT_EQ(provider->GetPrintCapabilities(ticket.get(), capabilities.put()), E_FAIL) << "the printer has no DEVMODE";
    EXPECT_EQ(capabilities.get(), nullptr);
    EXPECT_TRUE(converter.loads.empty());

    std::vector<BYTE> printerRecord = zq::test::TestRecord(3);
    // Level 8 sets the printer's global default DEVMODE. Its 3 copies differ from the 9 in the
    // ticket, so the two sources can be told apart.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(printerRecord.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_EQ(provider->GetPrintCapabilities(ticket.get(), capabilities.put()), S_OK);
    ASSERT_EQ(converter.loads.size(), 2u) << "the nested conversion, then the capabilities";
    EXPECT_EQ(converter.loads[0], printerRecord) << "the nested conversion starts from the printer's DEVMODE";
    // Makes sure that the record is long enough before the next line reads it as a DEVMODE.
    ASSERT_GE(converter.loads[1].size(), ConvDev::kPublicDevModeSize);
    // The second load is the result of the first conversion: the printer's 3 copies have been
    // replaced by the ticket's 9.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(converter.loads[1].data())->dmCopies, 9);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(TempFolder()))
        files.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting as text gives the numeric order only while
    // all numbers have the same count of digits, as 10 to 14 do; 9 would sort after 10.
    std::sort(files.begin(), files.end());
    // A name is made of the counter, the printer name, the method and the argument dumped. Files
    // of the nested conversion also carry FromPrintCap, and they come first because that
    // conversion runs before the capabilities are dumped.
    EXPECT_EQ(files, (std::vector<std::string>{"10.Office_FromPrintCap_ConvertPrintTicketToDevMode_inPT.xml",
                                               "11.Office_FromPrintCap_ConvertPrintTicketToDevMode_inDev.dev",
                                               "12.Office_FromPrintCap_ConvertPrintTicketToDevMode_outDev.dev",
                                               "13.Office_GetPrintCapabilities_inPT.xml",
                                               "14.Office_GetPrintCapabilities_outPrintCap.xml"}));
}

TEST_F(ProviderTest, DumpLevelOneWritesOnlyTickets)
{
    ASSERT_EQ(Bind(1), S_OK);
    fs::remove_all(TempFolder());
    fs::create_directories(TempFolder());
    // Level 1 leaves out the .dev files that level 2 writes for the input and output records in
    // the test above.
    SetStoreValue(kPrintTicketLogValue, 1);
    SetStoreValue(kPrintTicketLogCounterValue, 0);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    ASSERT_EQ(ToDevMode(ticket.get(), zq::test::TestRecord(4)).size(), ConvDev::kDevModeSize);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(TempFolder()))
        files.push_back(entry.path().filename().string());
    // With a single file expected there is no order to settle, so the list is compared unsorted.
    // Its number 0 is the counter value stored above.
    EXPECT_EQ(files, std::vector<std::string>{"0.Office_ConvertPrintTicketToDevMode_inPT.xml"});
}

} // namespace
