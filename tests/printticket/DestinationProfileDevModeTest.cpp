// The destination colour profile that a ticket names, carried into the
// private DEVMODE of the sample printers: the job flag on every line, the
// profile's lookup-table id and custom mark on the ink line, from small
// profiles in the machine's colour folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/Com.h"
#include "printticket/PTConvDevAdapter.h"
#include "printticket/PTDataManagerUniv.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTProviderUniv.h"
#include "printticket/PageDestinationColorProfileInk.h"
#include "tests/printticket/PrintTicketFixture.h"
#include "tests/printticket/SamplePrinters.h"
#include "tests/support/ColorProfileBuilder.h"

using namespace PTProvider;
using zq::ComPtr;
using zq::test::DriverLine;

namespace {

// Byte offsets into the DEVMODE record. The job flags are 32 bits wide; the profile flags and the
// profile id are adjacent 16-bit words, 3892 + 2 = 3894.
constexpr std::size_t kJobFlagsOffset = 1504;
constexpr std::size_t kProfileFlagsOffset = 3892;
constexpr std::size_t kProfileIdOffset = 3894;

// Uses memcpy because a byte vector promises no alignment for a wider type at this offset. The
// range is not checked: offset plus value size must lie within the record, here and in the helpers
// below.
std::uint32_t U32At(const std::vector<BYTE>& record, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof(value));
    return value;
}
std::uint16_t U16At(const std::vector<BYTE>& record, std::size_t offset)
{
    std::uint16_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof(value));
    return value;
}
void PutU16(std::vector<BYTE>& record, std::size_t offset, std::uint16_t value)
{
    std::memcpy(record.data() + offset, &value, sizeof(value));
}
void PutU32(std::vector<BYTE>& record, std::size_t offset, std::uint32_t value)
{
    std::memcpy(record.data() + offset, &value, sizeof(value));
}

// Builds the two linked halves of the setting: the option refers to a parameter by name, and the
// ParameterInit of that name carries the URI. Both arguments go into the XML unescaped, so they
// must be free of characters such as & and <.
std::u16string DestinationProfileDevModeProfileTicket(const std::u16string& option, const std::u16string& uri)
{
    return zq::test::Ticket(
        u"<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"" + option +
        u"\"><psf:ScoredProperty name=\"psk:DestinationColorProfileURI\">"
        u"<psf:ParameterRef name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty>"
        u"</psf:Option></psf:Feature><psf:ParameterInit name=\"psk:PageDestinationColorProfileURI\">"
        u"<psf:Value xsi:type=\"xsd:string\">" +
        uri + u"</psf:Value></psf:ParameterInit>");
}

// The rig's line converter, with the ink converter's own destination-profile
// words (the rig's test converter is of the common class).
class InkWordsConverter : public IPTConvDev {
public:
    explicit InkWordsConverter(IPTConvDev& line) : line_(line) {}
    int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions, int listMode,
                           int skipValidation) override
    {
        return line_.SetDEVMODEtoUICore(record, size, functions, listMode, skipValidation);
    }
    int GetDEVMODE(DEVMODEW* record, DWORD size) override { return line_.GetDEVMODE(record, size); }
    int GetPrivateFlags(const DEVMODEW* record, DWORD size, DWORD* flags) override
    {
        return line_.GetPrivateFlags(record, size, flags);
    }
    int SetPrivateFlags(DEVMODEW* record, DWORD size, DWORD flags) override
    {
        return line_.SetPrivateFlags(record, size, flags);
    }
    // The two word methods answer from the ink adapter, while the methods above forward to the
    // wrapped converter. Both work on the record that the caller passes in.
    int GetColorProfileWords(const DEVMODEW* record, DWORD size, WORD* flags, WORD* id) override
    {
        return inkAdapter_.GetColorProfileWords(record, size, flags, id);
    }
    int SetColorProfileWords(DEVMODEW* record, DWORD size, WORD flags, WORD id) override
    {
        return inkAdapter_.SetColorProfileWords(record, size, flags, id);
    }

private:
    IPTConvDev& line_;
    // Must stay above inkAdapter_: members are constructed in declaration order, and the adapter's
    // initialiser uses ink_.
    ConvDev::CConvDevInk ink_;
    CPTConvDevAdapter inkAdapter_{ink_};
};

// A sample printer's converter rig with the profile keyword's mapping table
// (the rig has no UI resources of its own) and, on the ink line, the ink
// converter's profile words.
class ProfileDataManager : public IPTDataManagerAccess {
public:
    // The parameter is already moved from when the body runs, so the body goes through rig_. Off
    // the ink line, or when the rig has no converter, inkConverter_ stays null and GetConvDev
    // gives the rig's own answer.
    ProfileDataManager(std::unique_ptr<zq::test::RigDataManager> rig, IUIResource* resources, bool ink)
        : rig_(std::move(rig)), resources_(resources)
    {
        if (ink && rig_->GetConvDev())
            inkConverter_ = std::make_unique<InkWordsConverter>(*rig_->GetConvDev());
    }
    HANDLE GetPrinterHandle() override { return rig_->GetPrinterHandle(); }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return rig_->GetPrinterInfo2(); }
    IAUDFCtrl* GetAUDFController() override { return rig_->GetAUDFController(); }
    UICore::CUICore* GetUICore() override { return rig_->GetUICore(); }
    IUIResource* GetLightUIResource() override { return resources_; }
    IPTConvDev* GetConvDev() override { return inkConverter_ ? inkConverter_.get() : rig_->GetConvDev(); }
    DWORD GetUIInfoFirstValue() override { return rig_->GetUIInfoFirstValue(); }
    BOOL IsPTUserNameEnabled() override { return rig_->IsPTUserNameEnabled(); }
    LONG GetItemValue(DWORD functionId) override { return rig_->GetItemValue(functionId); }

private:
    // Declared before inkConverter_ so that it is destroyed after it, because the wrapper refers
    // to a converter obtained from the rig. resources_ is borrowed and must outlive this object.
    std::unique_ptr<zq::test::RigDataManager> rig_;
    IUIResource* resources_;
    std::unique_ptr<InkWordsConverter> inkConverter_;
};

// The keyword tests share one path: ReadTicket loads a ticket, initialises a holder through
// Maker() and lets the keyword read; UpdateDevMode then changes a default record, whose bytes are
// checked. The last test takes the same maker through a whole provider.
class DestinationProfileDevModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_TRUE(printers.Ready());
        // Each table row links an element to a public and a private option name by string id:
        // element 1 to 370 and 380, element 2 to 371 and 381.
        resources.ptStrings = {
            {370, u"DriverConfiguration"}, {371, u"Application"}, {380, u"ZQProfDriver"}, {381, u"ZQProfApp"}};
        resources.SetTable(19010, {{1, 370, 380, 0}, {2, 371, 381, 0}});
    }
    PTDataManagerMaker Maker()
    {
        // Ignores the product line it is given and recognises the ink printer by its handle. The
        // lambda captures this, so whatever keeps it must not be used after the fixture is gone.
        return [this](HANDLE printer, int) -> std::unique_ptr<IPTDataManagerAccess> {
            auto rig = printers.Open(printer);
            if (!rig)
                return nullptr;
            const bool ink = printer == printers.Printer(DriverLine::Ink);
            return std::make_unique<ProfileDataManager>(std::move(rig), &resources, ink);
        };
    }
    void TearDown() override
    {
        holder.reset();
        CoUninitialize();
    }

    std::vector<BYTE> Defaults(DriverLine line)
    {
        auto manager = printers.Open(printers.Printer(line));
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. If the
        // printer cannot be opened, the test is marked as failed and the caller gets a record of
        // zeros.
        EXPECT_TRUE(manager);
        std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
        if (manager)
            manager->Converter().GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize,
                                                   0);
        return record;
    }

    // The keyword of the line after it read the ticket.
    template <class Keyword>
    std::unique_ptr<Keyword> ReadTicket(DriverLine line, const std::u16string& text)
    {
        // Ticket and holder live in the fixture because the returned keyword was built on the
        // holder and is used after this call. The next call replaces both, so finish with one
        // keyword before reading another.
        ticket = zq::test::LoadDocument(text);
        holder = std::make_unique<CPTDataManagerUniv>(Maker());
        EXPECT_TRUE(holder->Initialize(printers.Printer(line), ticket.get(), 0, nullptr, PresetNamespaceTable,
                                       kPresetNamespaceCount));
        auto keyword = std::make_unique<Keyword>(holder.get());
        EXPECT_EQ(keyword->ReadFromTicket(), S_OK);
        return keyword;
    }

    // The ink record after a ticket naming the profile file of the colour
    // folder, the profile words first set to the given ones.
    std::vector<BYTE> InkRecordFor(const std::u16string& uri, std::uint16_t flags = 0, std::uint16_t id = 0x1234)
    {
        auto keyword = ReadTicket<CPageDestinationColorProfileInk>(
            DriverLine::Ink, DestinationProfileDevModeProfileTicket(u"psk:Application", uri));
        std::vector<BYTE> record = Defaults(DriverLine::Ink);
        // Seeding both words lets a test tell a written value from an untouched one. The default
        // id 0x1234 differs from each id the lookup-table test expects.
        PutU16(record, kProfileFlagsOffset, flags);
        PutU16(record, kProfileIdOffset, id);
        EXPECT_EQ(keyword->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), static_cast<DWORD>(record.size())),
                  S_OK);
        return record;
    }

    zq::test::SamplePrinters printers;
    zq::test::TestUIResource resources;
    ComPtr<IXMLDOMDocument2> ticket;
    std::unique_ptr<CPTDataManagerUniv> holder;
};

TEST_F(DestinationProfileDevModeTest, TheApplicationOptionSetsTheJobFlagAndAnotherClearsIt)
{
    for (DriverLine line : {DriverLine::Page, DriverLine::Ink}) {
        auto application = ReadTicket<CPageDestinationColorProfileCommon>(
            line, DestinationProfileDevModeProfileTicket(u"psk:Application", u"file:///C:/Colors/photo.icm"));
        EXPECT_EQ(application->ProfileName(), u"photo.icm");
        std::vector<BYTE> record = Defaults(line);
        // 0x11 stands for other job flags that must survive: setting 0x4 gives 0x11 | 0x4 = 0x15,
        // and clearing it gives 0x11 again.
        PutU32(record, kJobFlagsOffset, 0x11);
        ASSERT_EQ(application->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize), S_OK);
        EXPECT_EQ(U32At(record, kJobFlagsOffset), 0x15u);

        // The record is carried over from the first keyword, so it starts at 0x15 and this option
        // has a bit to clear.
        auto driver = ReadTicket<CPageDestinationColorProfileCommon>(
            line, DestinationProfileDevModeProfileTicket(u"psk:DriverConfiguration", u"file:///C:/Colors/photo.icm"));
        ASSERT_EQ(driver->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize), S_OK);
        EXPECT_EQ(U32At(record, kJobFlagsOffset), 0x11u);
    }
}

TEST_F(DestinationProfileDevModeTest, TheInkLineWritesTheProfilesLookupTableId)
{
    using zq::test::BuildColorProfile;
    using zq::test::ProfileTag;
    // An explicit lookup-table tag gives its own number, and a driver name tag alone gives 99. A
    // driver name tag together with a media adjust tag gives 0xFFFF, and so does a profile without
    // tags.
    zq::test::WriteColorProfile(u"lut.icm", BuildColorProfile({zq::test::LookupTableIdTag(5)}));
    zq::test::WriteColorProfile(u"drvn.icm", BuildColorProfile({{zq::test::kTagDriverName, {1}}}));
    zq::test::WriteColorProfile(u"mdea.icm",
                                BuildColorProfile({{zq::test::kTagDriverName, {1}}, {zq::test::kTagMediaAdjust, {2}}}));
    zq::test::WriteColorProfile(u"plain.icm", BuildColorProfile({}));
    // Bit 0x1 of the flags word is set along with the ids 5 and 99 and cleared along with 0xFFFF,
    // while 0x10 is kept: 0x10 becomes 0x11 for lut.icm, and 0x11 becomes 0x10 for mdea.icm. The
    // drvn.icm row names a different directory, which shows that the file name is what counts.
    struct Case {
        const char16_t* uri;
        std::uint16_t flagsBefore;
        std::uint16_t flags;
        std::uint16_t id;
    } cases[] = {
        {u"file:///C:/Colors/lut.icm", 0x10, 0x11, 5},
        {u"file:///C:/Somewhere/else/drvn.icm", 0x0, 0x1, 99},
        {u"file:///C:/Colors/mdea.icm", 0x11, 0x10, 0xFFFF},
        {u"file:///C:/Colors/plain.icm", 0x1, 0x0, 0xFFFF},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> record = InkRecordFor(c.uri, c.flagsBefore);
        EXPECT_EQ(U16At(record, kProfileFlagsOffset), c.flags) << zq::WideToUtf8(c.uri);
        EXPECT_EQ(U16At(record, kProfileIdOffset), c.id) << zq::WideToUtf8(c.uri);
        EXPECT_EQ(U32At(record, kJobFlagsOffset) & 0x4u, 0x4u);
    }
}

TEST_F(DestinationProfileDevModeTest, ProfilesThatGiveNoIdLeaveTheWordsAlone)
{
    using zq::test::BuildColorProfile;
    std::vector<std::uint8_t> damaged = BuildColorProfile({zq::test::LookupTableIdTag(5)});
    // Byte 36 begins the acsp signature in the header of an ICC profile. Spoiling it invalidates
    // the file although its tag is intact.
    damaged[36] = 'X';
    zq::test::WriteColorProfile(u"damaged.icm", damaged);
    std::vector<std::uint8_t> wrapping = BuildColorProfile({zq::test::LookupTableIdTag(5)});
    // Offset 136 holds the data offset of the first tag, after 128 header bytes, a 4-byte tag
    // count and the 4-byte tag signature. In 32 bits, 0xFFFFFFFA plus a size of 6 or more wraps
    // round to a small number (plus 6 gives 0), so a bounds check on that sum would accept the
    // tag.
    zq::test::PutU32(wrapping, 136, 0xFFFFFFFA);
    zq::test::WriteColorProfile(u"wrapping.icm", wrapping);
    // Nine bytes of tag data, eight zeros and a 5, are too short to yield an id.
    zq::test::WriteColorProfile(u"short.icm",
                                BuildColorProfile({{zq::test::kTagLookupTableId, {0, 0, 0, 0, 0, 0, 0, 0, 5}}}));
    // This profile is valid and would give id 7. If the share path below were cut down to its file
    // name, the words would change.
    zq::test::WriteColorProfile(u"secret.icm", BuildColorProfile({zq::test::LookupTableIdTag(7)}));
    // ".." names no file of the colour folder; a share path names no profile.
    const char16_t* uris[] = {
        u"file:///C:/Colors/missing.icm", u"file:///C:/Colors/damaged.icm", u"file:///C:/Colors/wrapping.icm",
        u"file:///C:/Colors/short.icm",   u"file:///C:/Colors/..",          u"file://server/share/secret.icm",
    };
    for (const char16_t* uri : uris) {
        // An unusable profile touches neither word, unlike plain.icm above, which is readable and
        // gets 0xFFFF written. The job flag is set all the same, because it follows the option and
        // not the profile's content.
        const std::vector<BYTE> record = InkRecordFor(uri, 0x10, 0x1234);
        EXPECT_EQ(U16At(record, kProfileFlagsOffset), 0x10) << zq::WideToUtf8(uri);
        EXPECT_EQ(U16At(record, kProfileIdOffset), 0x1234) << zq::WideToUtf8(uri);
        EXPECT_EQ(U32At(record, kJobFlagsOffset) & 0x4u, 0x4u) << zq::WideToUtf8(uri);
    }
}

TEST_F(DestinationProfileDevModeTest, ThePageLineHasNoProfileWords)
{
    // This profile gives id 5 on the ink line, so unchanged words here are due to the printer line
    // and not to the file.
    zq::test::WriteColorProfile(u"lut.icm", zq::test::BuildColorProfile({zq::test::LookupTableIdTag(5)}));
    auto keyword = ReadTicket<CPageDestinationColorProfileInk>(
        DriverLine::Page, DestinationProfileDevModeProfileTicket(u"psk:Application", u"file:///C:/Colors/lut.icm"));
    std::vector<BYTE> record = Defaults(DriverLine::Page);
    const std::vector<BYTE> before = record;
    ASSERT_EQ(keyword->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize), S_OK);
    EXPECT_EQ(U32At(record, kJobFlagsOffset), U32At(before, kJobFlagsOffset) | 0x4u);
    // With the job flags put back, comparing whole records shows that no other byte was changed.
    PutU32(record, kJobFlagsOffset, U32At(before, kJobFlagsOffset));
    EXPECT_EQ(record, before);
}

TEST_F(DestinationProfileDevModeTest, TheProviderCarriesTheTicketsProfileIntoTheDevMode)
{
    for (DriverLine line : {DriverLine::Page, DriverLine::Ink}) {
        // Reference counted: the test owns the first reference and gives it up with Release at the
        // end, where 0 shows that binding and converting left none behind.
        IPTProviderUniv* provider = new IPTProviderUniv(Maker());
        SHIMOPTS options = PTSHIM_NOSNAPSHOT;
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        ASSERT_EQ(provider->BindPrinter(printers.Printer(line), 1, &options, &flags, &count, &namespaces), S_OK);
        // The caller owns the namespace list, first each string and then the array that holds
        // them.
        for (INT i = 0; namespaces && i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        for (auto [option, expected] : {std::pair<const char16_t*, std::uint32_t>{u"psk:Application", 0x4u},
                                        {u"psk:DriverConfiguration", 0x0u}}) {
            ComPtr<IXMLDOMDocument2> document = zq::test::LoadDocument(
                DestinationProfileDevModeProfileTicket(option, u"file:///C:/Colors/photo.icm"));
            std::vector<BYTE> input = Defaults(line);
            // 0x4 ^ expected is 0 for Application and 0x4 for DriverConfiguration, so in the
            // second case the bit starts set and the conversion has to clear it.
            PutU32(input, kJobFlagsOffset, U32At(input, kJobFlagsOffset) | (0x4u ^ expected));
            ULONG size = 0;
            DEVMODEW* output = nullptr;
            ASSERT_EQ(provider->ConvertPrintTicketToDevMode(document.get(), static_cast<ULONG>(input.size()),
                                                            reinterpret_cast<DEVMODEW*>(input.data()), &size, &output),
                      S_OK);
            ASSERT_NE(output, nullptr);
            std::vector<BYTE> record(reinterpret_cast<const BYTE*>(output),
                                     reinterpret_cast<const BYTE*>(output) + size);
            CoTaskMemFree(output);
            // U32At does not check its range, so the output must have at least 1504 + 4 = 1508
            // bytes.
            ASSERT_GE(record.size(), kJobFlagsOffset + 4);
            EXPECT_EQ(U32At(record, kJobFlagsOffset) & 0x4u, expected) << zq::WideToUtf8(option);
        }
        EXPECT_EQ(provider->Release(), 0u);
    }
}

} // namespace
