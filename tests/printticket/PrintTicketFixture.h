// The PrintTicket tests' machine: a validating settings engine over a small
// model, a data manager that lends the engine, UI resources the test fills
// (PrintTicket strings and type-1000 tables), a converter that writes the
// copy count into a private DEVMODE of the driver's layout, the settings
// store stand-in and a printer, behind the data holder of one operation.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/BstrString.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/FileApi.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/xml/MsXml.h"
#include "printticket/PTDataManagerUniv.h"
#include "printticket/PTNamespaces.h"
#include "services/AUDFController.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/ValidatorFixture.h"

namespace zq::test {

// The function id that carries the copy count throughout these tests: the model text declares it,
// the converter writes and reads it, and the provider tests name it.
inline constexpr DWORD kCopiesFunction = 14;
// The same id stands as plain text (f="468") in PrintTicketModelSections, so a change here has to
// be made there as well.
inline constexpr DWORD kUserNameFunction = 468;
// The test record's confidential-job password (UTF-16 at byte 3196).
inline constexpr char16_t kTestPassword[] = u"s3cr3t!";
// Counted in bytes from the start of the record, not in characters. TestRecord copies 14 bytes to
// this place, so the offset plus 14 must stay within kDevModeSize.
inline constexpr std::size_t kPasswordOffset = 3196;

// PrintTicket strings, type-1000 tables and setting names the test sets.
class TestUIResource : public IUIResource {
public:
    // Answers GetPTString only; LoadString looks in the map below it, so a text put into the wrong
    // map is reported as missing.
    std::map<UINT, std::u16string> ptStrings;
    std::map<UINT, std::u16string> strings;
    // Owns the table bytes. The resource handles given out are addresses of these vectors; a
    // std::map keeps them in place when other ids are added, but setting the same id again can
    // move the bytes a caller already holds.
    std::map<WORD, std::vector<BYTE>> tables;
    std::map<DWORD, std::u16string> functionNames;
    // Keyed by function id first, then element id.
    std::map<std::pair<DWORD, DWORD>, std::u16string> elementNames;

    HMODULE GetStringModule() override { return nullptr; }
    HMODULE GetImageModule() override { return nullptr; }
    BOOL GetString(UINT, LPWSTR, DWORD) override { return FALSE; }
    BOOL LoadString(UINT id, std::u16string& text) override { return Find(strings, id, text); }
    BOOL GetFunctionName(DWORD functionId, std::u16string& text) override
    {
        return Find(functionNames, functionId, text);
    }
    BOOL GetElementName(DWORD functionId, DWORD eid, std::u16string& text) override
    {
        return Find(elementNames, std::pair(functionId, eid), text);
    }
    BOOL GetElementSubText(DWORD, DWORD, std::u16string&) override { return FALSE; }
    BOOL GetPTString(UINT id, std::u16string& text) override { return Find(ptStrings, id, text); }
    HBITMAP GetBitmap(UINT) override { return nullptr; }
    HANDLE GetImage(UINT, UINT, int, int, UINT) override { return nullptr; }
    BOOL GetColor(UINT, COLORREF*) override { return FALSE; }
    HFONT CreateDefaultUIFont(HDC, LONG, BYTE) override { return nullptr; }
    HFONT CreateUIFont(HDC, UINT, UINT, LONG, BYTE) override { return nullptr; }
    // Name and type are integer ids carried in the pointer value, as MAKEINTRESOURCE makes them,
    // and are never read as text. Only type 1000 exists here.
    HRSRC FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD) override
    {
        const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        if (reinterpret_cast<ULONG_PTR>(type) != 1000 || !tables.count(id))
            return nullptr;
        // The handle is the address of the map's own vector. The count check above keeps
        // operator[] from adding an empty table for an unknown id.
        return reinterpret_cast<HRSRC>(&tables[id]);
    }
    HGLOBAL LoadResourceItem(HRSRC resource, LPCWSTR) override
    {
        // Undoes the cast of FindResourceItem, so only handles from that method may be passed in.
        // The pointer returned is borrowed from the map.
        return resource ? reinterpret_cast<std::vector<BYTE>*>(resource)->data() : nullptr;
    }
    HGLOBAL FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type) override
    {
        // A table that is not there travels through as a null handle and comes out as a null
        // pointer.
        return LoadResourceItem(FindResourceItem(name, type, 0), type);
    }
    DWORD GetResourceItemSize(HRSRC resource, LPCWSTR) override
    {
        // The size is in bytes, not entries: a table of three entries has 3 * 4 words, which makes
        // 24.
        return resource ? static_cast<DWORD>(reinterpret_cast<std::vector<BYTE>*>(resource)->size()) : 0;
    }
    BOOL GetSeparator(std::u16string&) override { return FALSE; }
    BOOL ReloadLanguageModule(IFilePath*) override { return FALSE; }
    BOOL GetElementUnitName(DWORD, DWORD, std::u16string&) override { return FALSE; }

    // A table of entries {value, public id, private id, display id}.
    void SetTable(WORD id, const std::vector<std::array<WORD, 4>>& entries)
    {
        // Creates the table on first use; clearing it makes a second call replace the entries
        // instead of appending to them.
        std::vector<BYTE>& bytes = tables[id];
        bytes.clear();
        for (const auto& entry : entries) {
            for (WORD word : entry) {
                // Each word is stored low byte first, so 0x0102 becomes the bytes 02 01.
                bytes.push_back(static_cast<BYTE>(word & 0xFF));
                bytes.push_back(static_cast<BYTE>(word >> 8));
            }
        }
    }

private:
    // Shared lookup behind the string getters. On a miss the caller's text stays as it was, so
    // FALSE is the only sign that nothing was found.
    template <typename Key, typename Map>
    static BOOL Find(const Map& map, const Key& key, std::u16string& text)
    {
        auto it = map.find(key);
        if (it == map.end())
            return FALSE;
        text = it->second;
        return TRUE;
    }
};

// A private DEVMODE of the driver's layout: frame, copy count, a password.
inline std::vector<BYTE> TestRecord(LONG copies)
{
    // Bytes that neither the header build nor the two writes after it touch stay zero.
    std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
    ConvDev::SHeaderBuildInput input;
    input.driverName = kTestDriverName;
    ConvDev::BuildDEVMODEHeader(record.data(), ConvDev::kBuildFresh, ConvDev::ProductLine::Page, input);
    // Set after the header build, so that the build cannot overwrite it. dmCopies is a SHORT,
    // which holds the model's counts but would not hold a LONG above 32767.
    reinterpret_cast<DEVMODEW*>(record.data())->dmCopies = static_cast<SHORT>(copies);
    // Copies the characters without their terminator: 8 units take 16 bytes, less 2 leaves 14.
    std::memcpy(record.data() + kPasswordOffset, kTestPassword, sizeof(kTestPassword) - sizeof(char16_t));
    return record;
}

// Writes the copy count into a test record and reads dmCopies back.
class TestConverter : public PTProvider::IPTConvDev {
public:
    // Takes a reference to the engine pointer, not its value, because the fixture makes the
    // converter before any model is open. An engine that OpenModel sets later is then seen here
    // without telling the converter.
    explicit TestConverter(UICore::CUICore*& engine) : engine_(engine) {}

    int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>*, int, int) override
    {
        // Noted before the success switch is read, so failing loads are counted too. A null record
        // is kept as an empty vector, which is how a test recognises a request for the converter's
        // default record.
        loads.push_back(record ? std::vector<BYTE>(reinterpret_cast<const BYTE*>(record),
                                                   reinterpret_cast<const BYTE*>(record) + size)
                               : std::vector<BYTE>());
        if (!loadSucceeds)
            return 0;
        // A null or short record leaves the engine's copy count alone, yet the call still reports
        // success.
        if (record && size >= ConvDev::kPublicDevModeSize && engine_)
            engine_->SetIntValue(kCopiesFunction, record->dmCopies, nullptr, 0);
        return 1;
    }
    int GetDEVMODE(DEVMODEW* record, DWORD size) override
    {
        // The whole image is copied below, so a buffer smaller than kDevModeSize has to be refused
        // before that.
        if (!writeSucceeds || size < ConvDev::kDevModeSize || !engine_)
            return 0;
        LONG copies = 0;
        engine_->GetIntValue(kCopiesFunction, &copies, nullptr, nullptr, 0);
        // The output is built afresh from the engine's count. Nothing that was in the caller's
        // buffer survives, so a copy count found in the result has passed through the engine.
        const std::vector<BYTE> image = TestRecord(copies);
        std::memcpy(record, image.data(), image.size());
        return 1;
    }

    // One entry for each call, in call order; tests clear it to count only the loads of the step
    // they look at.
    std::vector<std::vector<BYTE>> loads;
    bool loadSucceeds = true;
    bool writeSucceeds = true;

private:
    UICore::CUICore*& engine_;
};

// The parts of the fixture the data holder borrows.
struct TestDataManagerParts {
    // All pointers in this struct are borrowed. The fixture owns what they point to and fills them
    // in SetUp and OpenModel.
    HANDLE printer = nullptr;
    UICore::CUICore* engine = nullptr;
    IUIResource* resources = nullptr;
    IAUDFCtrl* store = nullptr;
    PTProvider::IPTConvDev* converter = nullptr;
    // Counts as absent while pPrinterName is null: GetPrinterInfo2 then answers null.
    PRINTER_INFO_2W info{};
    DWORD uiInfoFirstValue = 0;
    BOOL userNameEnabled = TRUE;
    DataMgr::CLogPrinterCommon* logPrinter = nullptr;
};

class TestDataManager : public PTProvider::IPTDataManagerAccess {
public:
    // Keeps a reference to the parts, so a value the test changes after the manager was made is
    // seen at the next call. The parts must outlive every manager.
    explicit TestDataManager(const TestDataManagerParts& parts) : parts_(parts) {}

    HANDLE GetPrinterHandle() override { return parts_.printer; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return parts_.info.pPrinterName ? &parts_.info : nullptr; }
    IAUDFCtrl* GetAUDFController() override { return parts_.store; }
    UICore::CUICore* GetUICore() override { return parts_.engine; }
    IUIResource* GetLightUIResource() override { return parts_.resources; }
    PTProvider::IPTConvDev* GetConvDev() override { return parts_.converter; }
    DWORD GetUIInfoFirstValue() override { return parts_.uiInfoFirstValue; }
    BOOL IsPTUserNameEnabled() override { return parts_.userNameEnabled; }
    LONG GetItemValue(DWORD functionId) override
    {
        DWORD eid = 0;
        // Zero stands both for element 0 and for a missing engine or failed query, so a caller
        // cannot tell these apart.
        return parts_.engine && parts_.engine->GetCurrentElementId(functionId, &eid, 0) == S_OK ? static_cast<LONG>(eid)
                                                                                                : 0;
    }
    DataMgr::CLogPrinterCommon* GetLogPrinter() override { return parts_.logPrinter; }

private:
    const TestDataManagerParts& parts_;
};

// The functions of the tests' model: copies and a user name of up to 64
// characters (limits 0 and 24 on element 0), then the test's own.
inline std::string PrintTicketModelSections(const std::string& more = "")
{
    // The extra text lands inside the same f element, after the two built-in functions, so it has
    // to consist of complete function sections.
    return "<f>" + IntFunction(kCopiesFunction, 1, 999, 1) +
           "<F f=\"468\" t=\"4\" F=\"0\"><E e=\"0\" D=\"t\" n=\"0\" x=\"24\"><S g=\"64\">guest</S></E></F>" + more +
           "</f>";
}

// A DOM document of the text; empty when it does not parse.
inline zq::ComPtr<IXMLDOMDocument2> LoadDocument(const std::u16string& xml)
{
    zq::ComPtr<IXMLDOMDocument2> document;
    // Needs COM initialised on the thread, which the fixtures do in SetUp. The checks here only
    // record a failure, as a function that returns a value cannot use the ASSERT macros.
    EXPECT_EQ(
        CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, document.putVoid()),
        S_OK);
    zq::BstrString text(xml);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML answers S_FALSE for text that does not parse, so a malformed ticket fails here with
    // its text in the message.
    EXPECT_EQ(document->loadXML(text.get(), &loaded), S_OK) << WideToUtf8(xml);
    return document;
}
inline std::string DocumentXml(IXMLDOMDocument2* document)
{
    zq::BstrString text;
    EXPECT_EQ(document->get_xml(text.put()), S_OK);
    return WideToUtf8(text.str());
}
// Serialises from the root element down and so leaves out the XML declaration that DocumentXml
// includes.
inline std::string RootXml(IXMLDOMDocument2* document)
{
    zq::ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(root.put()), S_OK);
    zq::BstrString text;
    EXPECT_EQ(root->get_xml(text.put()), S_OK);
    return WideToUtf8(text.str());
}

// SetUp prepares everything but the engine. A test calls OpenModel before it uses a holder or
// provider that needs settings; until then the parts carry a null engine and the converter fails
// its writes.
class PrintTicketFixture : public ValidatorFixture {
protected:
    void SetUp() override
    {
        // Insists on S_OK because S_FALSE would mean that COM was already initialised on this
        // thread, for instance by a test that did not balance its call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        printer = InstallTestPrinter();
        parts.printer = printer;
        parts.resources = &resources;
        parts.converter = &converter;
        // The printer info structure has non-const string members, hence the casts. This name also
        // turns up in the dump file names that ProviderTest expects.
        parts.info.pPrinterName = const_cast<LPWSTR>(u"Office");
        parts.info.pDriverName = const_cast<LPWSTR>(kTestDriverName);
        const auto library = Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        ASSERT_EQ(store.Initialize(kAUDFModeLibrary, printer, library.c_str()), S_OK);
        parts.store = &store;
    }
    void TearDown() override
    {
        // The holder was made with the printer handle and perhaps a ticket document, so it goes
        // before the handle is closed and COM ends.
        holder.reset();
        if (printer)
            ClosePrinter(printer);
        CoUninitialize();
    }

    void OpenModel(const std::string& more = "")
    {
        ASSERT_EQ(OpenSections(PrintTicketModelSections(more)), S_OK);
        // Has to follow every opening, since the parts would otherwise keep the previous engine. A
        // test may call OpenModel again to replace the model.
        parts.engine = engine.get();
    }

    PTProvider::PTDataManagerMaker Maker()
    {
        // Ignores the handle and line it is given; every manager it makes shares the fixture's
        // parts. The lambda captures the fixture, so the maker must not be used after it is gone.
        return [this](HANDLE, int) -> std::unique_ptr<PTProvider::IPTDataManagerAccess> {
            return std::make_unique<TestDataManager>(parts);
        };
    }

    // A data holder bound to the ticket (when given) with the record loaded.
    PTProvider::CPTDataManagerUniv* MakeHolder(IXMLDOMDocument2* ticket = nullptr,
                                               const std::vector<BYTE>* record = nullptr)
    {
        // Replaces the previous holder, which makes a pointer from an earlier call invalid. The
        // fixture keeps ownership of the one returned.
        holder = std::make_unique<PTProvider::CPTDataManagerUniv>(Maker());
        const auto* devMode = record ? reinterpret_cast<const DEVMODEW*>(record->data()) : nullptr;
        EXPECT_TRUE(holder->Initialize(printer, ticket, record ? static_cast<DWORD>(record->size()) : 0, devMode,
                                       PTProvider::PresetNamespaceTable, PTProvider::kPresetNamespaceCount));
        return holder.get();
    }

    void SetStoreValue(const char16_t* name, DWORD value)
    {
        // Writes under the driver's name in the printer root, the same place StoreValue reads, so
        // the two can be used as a pair.
        ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kTestDriverName, nullptr, name, value));
    }
    std::optional<DWORD> StoreValue(const char16_t* name)
    {
        DWORD value = 0;
        // An empty optional means the value is not in the store, which keeps it apart from a
        // stored zero.
        if (!store.QueryDWORDValue(kAUDFPrinterRoot, kTestDriverName, nullptr, name, &value))
            return std::nullopt;
        return value;
    }
    // The user's temporary folder on the host.
    static std::filesystem::path TempFolder()
    {
        WCHAR buffer[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        // The length that GetTempPathW returns leaves out the terminator, so it fits the string
        // constructor as it is.
        return MapWindowsPath(std::u16string(buffer, length));
    }

    HANDLE printer = nullptr;
    TestUIResource resources;
    TestConverter converter{parts.engine};
    AUDF::CAUDFController store;
    TestDataManagerParts parts;
    std::unique_ptr<PTProvider::CPTDataManagerUniv> holder;
};

// Ticket text with the preset declarations on its root.
inline std::u16string Ticket(const std::u16string& children, const std::u16string& extraDeclarations = u"")
{
    // The bpe prefix is left undeclared, so a provider that writes elements of that namespace has
    // to add the declaration itself. Extra declarations must begin with a space, because they
    // follow the closing quote of the last attribute directly.
    return u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(PTProvider::kFrameworkNamespace) + u"\" xmlns:psk=\"" +
           PTProvider::kKeywordsNamespace + u"\" xmlns:ns0000=\"" + PTProvider::kPrivateNamespace + u"\" xmlns:xsi=\"" +
           PTProvider::kXsiNamespace + u"\" xmlns:xsd=\"" + PTProvider::kXsdNamespace + u"\"" + extraDeclarations +
           u" version=\"1\">" + children + u"</psf:PrintTicket>";
}

} // namespace zq::test
