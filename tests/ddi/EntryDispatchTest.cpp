// The entry operations with recording implementation objects in place of the
// product-line ones: which method each code reaches, with which arguments,
// what the entry answers and which performance lines it writes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "platform/DebugOutput.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace DDI;
using zq::test::ScopedSystemRoot;

// Set as the last error before a call. If it is still there afterwards, the entry left the error
// alone; any other value was written during the call.
constexpr DWORD kSentinel = 0x4321;

// What the recording objects saw; reset by each test.
struct CallLog {
    // Holds the "create N" entries of CTestDDI::CreateImplementObject and the entries of Record in
    // the order they happened, so one comparison checks both the type that was asked for and the
    // method that ran after it.
    std::vector<std::string> calls;
    // Kept by AliveCounter. It is back at 0 once the entry has deleted what the factory handed
    // out.
    int objectsAlive = 0;
    bool throwInMethod = false;
    // Runs inside the method, so after the entry's start line and before its end line. A test uses
    // it to change something in the middle of a call.
    std::function<void()> onCall;
};
// Global because the recording objects are made and deleted inside the entry, where a test has no
// chance to hand them a log of its own.
CallLog g_log;

// The order matters: the call is logged before the hook runs and before the throw, so a method
// that fails still shows up in the log.
void Record(const std::string& call)
{
    g_log.calls.push_back(call);
    if (g_log.onCall)
        g_log.onCall();
    if (g_log.throwInMethod)
        throw std::runtime_error("method failed");
}

// Private base of the recording classes. The count goes down only when the whole object is
// destroyed, so a delete through an interface pointer has to reach the derived destructor. A copy
// would upset the count, since the implicit copy constructor does not increment it; the objects
// are only made with new.
struct AliveCounter {
    AliveCounter() { ++g_log.objectsAlive; }
    ~AliveCounter() { --g_log.objectsAlive; }
};

class CRecConvert : public IDrvConvertDevModeImp, AliveCounter {
public:
    BOOL CDMConvert(LPWSTR, DEVMODEW*, DEVMODEW*, LONG* needed) override
    {
        // Reads through the pointer without a check. The entry has to refuse a null one before it
        // gets here, and ConvertDevModeDispatchesByMode relies on that in its rows without a
        // buffer.
        Record("CDMConvert " + std::to_string(*needed));
        return TRUE;
    }
    BOOL CDMDriverDefault(LPWSTR, DEVMODEW*, DEVMODEW*, LONG* needed) override
    {
        Record("CDMDriverDefault " + std::to_string(*needed));
        return TRUE;
    }
};

// clang-format off
// Each capability method answers 1000 + its position in the interface.
#define REC_DC(name, value)                                                    \
    DWORD name(HANDLE, LPWSTR, WORD index, void*, DEVMODEW*) override          \
    {                                                                          \
        Record(std::string(#name) + " " + std::to_string(index));              \
        return value;                                                          \
    }

// Each value occurs once, so a switch case that leads to the wrong method shows in the result as
// well as in the name. The index is logged too, which proves that it is passed on: index 2 must
// give "DCPapers 2" and 1021.
class CRecCaps : public IDrvDeviceCapabilitiesImp, AliveCounter {
public:
    REC_DC(DCBinAdjust, 1000) REC_DC(DCBinNames, 1001) REC_DC(DCBins, 1002) REC_DC(DCCollate, 1003)
    REC_DC(DCColorDevice, 1004) REC_DC(DCCopies, 1005) REC_DC(DCDriver, 1006) REC_DC(DCDuplex, 1007)
    REC_DC(DCEnumResolutions, 1008) REC_DC(DCExtra, 1009) REC_DC(DCFields, 1010)
    REC_DC(DCFileDependencies, 1011) REC_DC(DCMaxExtent, 1012) REC_DC(DCMediaReady, 1013)
    REC_DC(DCMediaTypeNames, 1014) REC_DC(DCMediaTypes, 1015) REC_DC(DCMinExtent, 1016) REC_DC(DCNup, 1017)
    REC_DC(DCOrientation, 1018) REC_DC(DCPaperNames, 1019) REC_DC(DCPaperSize, 1020) REC_DC(DCPapers, 1021)
    REC_DC(DCPersonality, 1022) REC_DC(DCPrintRate, 1023) REC_DC(DCPrintRatePPM, 1024)
    REC_DC(DCPrintRateUnit, 1025) REC_DC(DCPrinterMem, 1026) REC_DC(DCSize, 1027) REC_DC(DCStaple, 1028)
    REC_DC(DCTrueType, 1029) REC_DC(DCVersion, 1030)
};

// Two names also exist in CRecCaps. The 2000 range tells which of the two interfaces answered.
class CRecSplCaps : public IDrvSplDeviceCapsImp, AliveCounter {
public:
    REC_DC(DCMediaReady, 2000) REC_DC(DCPaperNames, 2001)
};

// Header is looked up in the class that uses the macro, so the class must declare that alias
// before its first REC_SHEET. The logged lParam is the one given to the entry: 9 gives "GetIcon
// 9".
#define REC_SHEET(name, value)                                                            \
    LONG name(PPROPSHEETUI_INFO, Header*, LPARAM lParam) override                         \
    {                                                                                     \
        Record(std::string(#name) + " " + std::to_string(lParam));                        \
        return value;                                                                     \
    }

// The answers are 40 to 45 here and 51 to 55 in CRecDeviceSheets, with the same last digit for the
// same method. A mix-up of the two sheet kinds changes the tens, a mix-up of reasons the units.
class CRecDocumentSheets : public IDrvDocumentPropertySheetsImp, AliveCounter {
    using Header = DOCUMENTPROPERTYHEADER;

public:
    LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) override
    {
        // Reads the header, so the entry must not come here without one. cbSize serves as the mark
        // by which a test recognises the header it passed.
        Record("SimpleDocumentProperties " + std::to_string(header->cbSize));
        return 40;
    }
    LONG Init(PPROPSHEETUI_INFO, PDOCUMENTPROPERTYHEADER) override
    {
        Record("Init");
        return 41;
    }
    REC_SHEET(GetInfoHeader, 42) REC_SHEET(SetResult, 43) REC_SHEET(Destroy, 44) REC_SHEET(GetIcon, 45)
};

class CRecDeviceSheets : public IDrvDevicePropertySheetsImp, AliveCounter {
    using Header = DEVICEPROPERTYHEADER;

public:
    LONG Init(PPROPSHEETUI_INFO, PDEVICEPROPERTYHEADER) override
    {
        Record("Init");
        return 51;
    }
    REC_SHEET(GetInfoHeader, 52) REC_SHEET(SetResult, 53) REC_SHEET(Destroy, 54) REC_SHEET(GetIcon, 55)
};

// Answers 5 and not TRUE, so a test can tell a method's answer that was passed on unchanged from
// the TRUE the entry itself gives for an unknown event.
#define REC_PRINTER_EVENT(name)                                                 \
    BOOL name(LPWSTR, DWORD flags) override                                     \
    {                                                                           \
        Record(std::string(#name) + " " + std::to_string(flags));               \
        return 5;                                                               \
    }

class CRecPrinterEvent : public IDrvPrinterEventImp, AliveCounter {
public:
    REC_PRINTER_EVENT(Initialize) REC_PRINTER_EVENT(Delete) REC_PRINTER_EVENT(AddConnection)
    REC_PRINTER_EVENT(DeleteConnection) REC_PRINTER_EVENT(CacheDelete) REC_PRINTER_EVENT(CacheRefresh)
    REC_PRINTER_EVENT(ConfigurationChange) REC_PRINTER_EVENT(ConfigurationUpdate)
    BOOL AttributesChanged(LPWSTR, DWORD flags, LPARAM lParam) override
    {
        // The one printer event method that receives the LPARAM, hence two numbers in its entry:
        // flags 2 and lParam 77 give "AttributesChanged 2 77".
        Record("AttributesChanged " + std::to_string(flags) + " " + std::to_string(lParam));
        return 5;
    }
};

// These methods get nothing but the handle, so the bare name is all there is to log.
#define REC_DOC_PLAIN(name)                                                     \
    INT name(HANDLE) override                                                   \
    {                                                                           \
        Record(#name);                                                          \
        return 1;                                                               \
    }

class CRecDocumentEvent : public IDrvDocumentEventImp, AliveCounter {
public:
    REC_DOC_PLAIN(AbortDoc) REC_DOC_PLAIN(DeleteDC) REC_DOC_PLAIN(EndDocPost) REC_DOC_PLAIN(EndDocPre)
    REC_DOC_PLAIN(EndPage) REC_DOC_PLAIN(StartPage)
    INT CreateDCPost(HANDLE, ULONG inSize, void*) override { return Sized("CreateDCPost", inSize); }
    INT CreateDCPre(HANDLE, ULONG inSize, void*, void*) override { return Sized("CreateDCPre", inSize); }
    INT ResetDCPost(HANDLE, ULONG inSize, void*) override { return Sized("ResetDCPost", inSize); }
    INT ResetDCPre(HANDLE, ULONG inSize, void*, void*) override { return Sized("ResetDCPre", inSize); }
    INT StartDocPre(HANDLE, ULONG inSize, void*) override { return Sized("StartDocPre", inSize); }
    INT Escape(HANDLE, ULONG inSize, void*, ULONG outSize, void*) override
    {
        // Packs both sizes into one number so that swapped arguments are noticed: 8 in and 3 out
        // give 8 + 300 = 308, the other way round it would be 803.
        return Sized("Escape", inSize + 100 * outSize);
    }
    INT QueryFilter(HANDLE, ULONG inSize, void*, ULONG outSize, void*) override
    {
        return Sized("QueryFilter", inSize + 100 * outSize);
    }
    INT StartDocPost(HANDLE, ULONG inSize, DWORD jobId) override
    {
        // The job id arrives as a value, already read from the caller's buffer by the entry. An id
        // of 4242 in four bytes gives "StartDocPost job 4242 4".
        return Sized("StartDocPost job " + std::to_string(jobId), inSize);
    }

private:
    INT Sized(const std::string& name, ULONG size)
    {
        Record(name + " " + std::to_string(size));
        return 1;
    }
};
// clang-format on

class CRecDriverEvent : public IDrvDriverEventImp, AliveCounter {
public:
    BOOL Initialize(DWORD level, LPBYTE) override
    {
        Record("Initialize " + std::to_string(level));
        return TRUE;
    }
    // The last parameter is a DWORD while the entry takes an LPARAM, so the entry narrows it; the
    // logged number shows what is left.
    BOOL Delete(DWORD level, LPBYTE, DWORD lParam) override
    {
        Record("Delete " + std::to_string(level) + " " + std::to_string(lParam));
        return TRUE;
    }
};

class CRecQueries : public IDevQueryPrintExImp, AliveCounter {
public:
    BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) override
    {
        Record("DevQueryPrintEx " + std::to_string(info->cchErrorStr));
        // Neither TRUE nor FALSE, so the test sees whether the entry hands the value back as it
        // is.
        return 3;
    }
};

class CRecColorProfile : public IDrvQueryColorProfileImp, AliveCounter {
public:
    BOOL DrvQueryColorProfile(HANDLE, DEVMODEW*, ULONG queryMode, void*, ULONG* size, ULONG*) override
    {
        // Reads the size through the pointer, so a test that gets this far has to supply one.
        Record("DrvQueryColorProfile " + std::to_string(queryMode) + " " + std::to_string(*size));
        return FALSE;
    }
};

class CRecJobAttributes : public IDrvQueryJobAttributesImp, AliveCounter {
public:
    BOOL DrvQueryJobAttributes(HANDLE, DEVMODEW*, DWORD level, LPBYTE) override
    {
        Record("DrvQueryJobAttributes " + std::to_string(level));
        return FALSE;
    }
};

class CRecUpgrade : public IDrvUpgradePrinterImp, AliveCounter {
public:
    BOOL DrvUpgradePrinter(DWORD level, LPBYTE) override
    {
        Record("DrvUpgradePrinter " + std::to_string(level));
        return FALSE;
    }
};

// The entry object with the recording objects in place of the product lines.
class CTestDDI : public CZQUnivDDI {
public:
    // Stands in for the factory that the entries call, so the dispatch code under test is the
    // inherited one and only the objects behind it are replaced. The caller owns the object it
    // gets.
    HRESULT CreateImplementObject(int type, IImplementObject** object) override
    {
        HRESULT checked = CZQUnivDDI::CreateImplementObject(type, object);
        // The base class's check of the type and the out pointer stays in force. A refusal goes
        // back before anything is logged, so it leaves no "create" entry.
        if (checked == E_INVALIDARG)
            return checked;
        // Logged before the object exists, so in the log a creation always precedes the method
        // call it serves. The numbers in the tests are these type values: "create 2" is the
        // capabilities object, "create 11" the document events.
        g_log.calls.push_back("create " + std::to_string(type));
        switch (type) {
        case kImplConvertDevMode: *object = new CRecConvert; break;
        case kImplDeviceCapabilities: *object = new CRecCaps; break;
        case kImplDevicePropertySheets: *object = new CRecDeviceSheets; break;
        case kImplDocumentPropertySheets: *object = new CRecDocumentSheets; break;
        case kImplPrinterEvent: *object = new CRecPrinterEvent; break;
        case kImplSplDeviceCaps: *object = new CRecSplCaps; break;
        case kImplDocumentEvent: *object = new CRecDocumentEvent; break;
        case kImplDriverEvent: *object = new CRecDriverEvent; break;
        case kImplDevQueryPrintEx: *object = new CRecQueries; break;
        case kImplQueryColorProfile: *object = new CRecColorProfile; break;
        case kImplQueryJobAttributes: *object = new CRecJobAttributes; break;
        case kImplUpgradePrinter: *object = new CRecUpgrade; break;
        default: return E_NOTIMPL;
        }
        return S_OK;
    }
};

class EntryDispatchTest : public ::testing::Test {
protected:
    // The log outlives a test, so entries, hook and throw flag all start afresh here.
    void SetUp() override { g_log = CallLog{}; }
    void TearDown() override
    {
        // Has to come before the reset below, which would set the count to 0 and hide an object
        // that was left behind.
        EXPECT_EQ(g_log.objectsAlive, 0) << "an implementation object was not deleted";
        // Also drops onCall, which may hold a pointer to this fixture.
        g_log = CallLog{};
        if (printer)
            ClosePrinter(printer);
    }
    // For tests that look at performance lines. It has to run before the call under test, because
    // the entry reads the switch when it writes its start line.
    void OpenPrinterWithLog()
    {
        printer = zq::test::AddDdiTestPrinter();
        ASSERT_NE(printer, nullptr);
        zq::test::SetPerformanceLog(printer, 1);
    }

    // Declared first, so it is set up before the entry and destroyed after it, and after TearDown
    // has closed the printer.
    ScopedSystemRoot root;
    HANDLE printer = nullptr;
    CTestDDI entry;
};

TEST(UnivDDITest, CreateImplementObjectRefusesUnknownTypesAndNullOut)
{
    CZQUnivDDI entry;
    // A pointer that is never followed. It only shows that a refused call leaves the caller's
    // variable as it was, rather than setting it to null.
    auto* marker = reinterpret_cast<IImplementObject*>(0x10);
    // Covers both ends and the gap of the valid range: 0 and -1 below it, 8 to 10 inside it, 16
    // just above the last type and 100 far beyond.
    for (int type : {0, 8, 9, 10, 16, -1, 100}) {
        IImplementObject* object = marker;
        EXPECT_EQ(entry.CreateImplementObject(type, &object), E_INVALIDARG) << type;
        EXPECT_EQ(object, marker) << type;
    }
    // The type is valid here, so the null out pointer alone must cause the refusal.
    EXPECT_EQ(entry.CreateImplementObject(kImplConvertDevMode, nullptr), E_INVALIDARG);
    // The sheets and the events are served too.
    for (int type : {3, 4, 5, 11, 12}) {
        IImplementObject* object = nullptr;
        EXPECT_EQ(entry.CreateImplementObject(type, &object), S_OK) << type;
        EXPECT_NE(object, nullptr) << type;
        // The caller owns what the factory returns; the unique_ptr deletes it through the common
        // interface.
        std::unique_ptr<IImplementObject> made(object);
    }
    IImplementObject* events = nullptr;
    ASSERT_EQ(entry.CreateImplementObject(kImplPrinterEvent, &events), S_OK);
    std::unique_ptr<IImplementObject> owned(events);
    // Not null is not enough: the cast proves that type 5 delivers the printer event interface and
    // no other.
    EXPECT_NE(dynamic_cast<IDrvPrinterEventImp*>(events), nullptr);
}

// The size comes back through the pointer, the HRESULT only says whether it is there. The same
// 4080 is the answer of the old-style calls in OldStyleDocumentPropertiesSizeAndSimplePath.
TEST(UnivDDITest, PrivateDevModeSizeIs4080)
{
    CZQUnivDDI entry;
    DWORD size = 0;
    EXPECT_EQ(entry.GetPrivateDevModeSize(&size), S_OK);
    EXPECT_EQ(size, 4080u);
}

TEST_F(EntryDispatchTest, ConvertDevModeDispatchesByMode)
{
    struct Row {
        DWORD mode;
        bool passNeeded;
        BOOL result;
        DWORD error;
        std::vector<std::string> calls;
    };
    // Every row starts with "create 1", the refused ones too: the object is made before the mode
    // and the needed pointer are judged. A refusal then sets ERROR_INVALID_PARAMETER, while a
    // successful call must leave the sentinel in place.
    const Row rows[] = {
        {CDM_CONVERT, true, TRUE, kSentinel, {"create 1", "CDMConvert 33"}},
        {CDM_DRIVER_DEFAULT, true, TRUE, kSentinel, {"create 1", "CDMDriverDefault 33"}},
        {CDM_CONVERT351, true, FALSE, ERROR_INVALID_PARAMETER, {"create 1"}},
        {0, true, FALSE, ERROR_INVALID_PARAMETER, {"create 1"}},
        {CDM_CONVERT, false, FALSE, ERROR_INVALID_PARAMETER, {"create 1"}},
        {CDM_DRIVER_DEFAULT, false, FALSE, ERROR_INVALID_PARAMETER, {"create 1"}},
    };
    for (const auto& row : rows) {
        g_log.calls.clear();
        // The method logs this value, so "CDMConvert 33" proves that the caller's own pointer was
        // passed through.
        LONG needed = 33;
        SetLastError(kSentinel);
        EXPECT_EQ(entry.ConvertDevMode(nullptr, nullptr, nullptr, row.passNeeded ? &needed : nullptr, row.mode),
                  row.result)
            << row.mode;
        EXPECT_EQ(GetLastError(), row.error) << row.mode;
        EXPECT_EQ(g_log.calls, row.calls) << row.mode;
        // Counted after each row, so a leak is tied to the row that caused it. The refused rows
        // matter most, since there the object was made but no method was called.
        EXPECT_EQ(g_log.objectsAlive, 0);
    }
}

TEST_F(EntryDispatchTest, DeviceCapabilitiesMapsEveryIndex)
{
    struct Row {
        WORD index;
        const char* method;
        DWORD result;
    };
    // Listed by index, while the results follow the order of the interface, so the two columns do
    // not rise together: index 1 answers 1010 and index 19 answers 1000. The indexes missing from
    // the list (20, 21, 23, 24) are covered by the next test.
    const Row rows[] = {
        {1, "DCFields", 1010},
        {2, "DCPapers", 1021},
        {3, "DCPaperSize", 1020},
        {4, "DCMinExtent", 1016},
        {5, "DCMaxExtent", 1012},
        {6, "DCBins", 1002},
        {7, "DCDuplex", 1007},
        {8, "DCSize", 1027},
        {9, "DCExtra", 1009},
        {10, "DCVersion", 1030},
        {11, "DCDriver", 1006},
        {12, "DCBinNames", 1001},
        {13, "DCEnumResolutions", 1008},
        {14, "DCFileDependencies", 1011},
        {15, "DCTrueType", 1029},
        {16, "DCPaperNames", 1019},
        {17, "DCOrientation", 1018},
        {18, "DCCopies", 1005},
        {19, "DCBinAdjust", 1000},
        {22, "DCCollate", 1003},
        {25, "DCPersonality", 1022},
        {26, "DCPrintRate", 1023},
        {27, "DCPrintRateUnit", 1025},
        {28, "DCPrinterMem", 1026},
        {29, "DCMediaReady", 1013},
        {30, "DCStaple", 1028},
        {31, "DCPrintRatePPM", 1024},
        {32, "DCColorDevice", 1004},
        {33, "DCNup", 1017},
        {34, "DCMediaTypeNames", 1014},
        {35, "DCMediaTypes", 1015},
    };
    for (const auto& row : rows) {
        g_log.calls.clear();
        EXPECT_EQ(entry.DeviceCapabilities(nullptr, nullptr, row.index, nullptr, nullptr), row.result) << row.index;
        // Exactly two entries: one creation and one method. An extra call, such as a case that
        // falls through into the next, would make the log longer.
        EXPECT_EQ(g_log.calls,
                  (std::vector<std::string>{"create 2", std::string(row.method) + " " + std::to_string(row.index)}));
    }
}

TEST_F(EntryDispatchTest, CapabilityIndexesWithoutMethodAnswerMinusOneWithLinesAndNoError)
{
    OpenPrinterWithLog();
    // Zero, the holes in the numbering, the first index past the last known one, and a large one.
    for (WORD index : {0, 20, 21, 23, 24, 36, 1000}) {
        g_log.calls.clear();
        // A new entry for each index, so no switch state from an earlier round plays a part.
        CTestDDI fresh;
        zq::CaptureDebugOutput capture;
        SetLastError(kSentinel);
        EXPECT_EQ(fresh.DeviceCapabilities(printer, nullptr, index, nullptr, nullptr), static_cast<DWORD>(-1));
        // Differs from ConvertDevMode: an unknown index is answered with -1 only, and the last
        // error is not touched.
        EXPECT_EQ(GetLastError(), kSentinel) << index;
        EXPECT_EQ(g_log.calls, std::vector<std::string>{"create 2"}) << index;
        // An index without a method still gets both lines. The start line carries the index, the
        // end line does not.
        EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
                  (std::vector<std::string>{"DrvDeviceCapabilities_Start(" + std::to_string(index) + ")",
                                            "DrvDeviceCapabilities_End"}));
    }
}

TEST_F(EntryDispatchTest, DocumentEventMapsEveryEscapeCode)
{
    // Non-null and large enough for each row. The recording methods never look into it, only its
    // size is logged.
    char in[8] = {};
    struct Row {
        INT escape;
        ULONG inSize;
        std::string call;
        INT result;
    };
    // Code 13 is left out because it is the start-doc-post event, which reads its buffer and has
    // the next test to itself. Codes 0 and 15 lie just outside the known range and are answered
    // with 0, not with the failure value.
    const Row rows[] = {
        {1, 8, "CreateDCPre 8", 1},
        {2, 8, "CreateDCPost 8", 1},
        {3, 8, "ResetDCPre 8", 1},
        {4, 8, "ResetDCPost 8", 1},
        {5, 8, "StartDocPre 8", 1},
        {6, 8, "StartPage", 1},
        {7, 8, "EndPage", 1},
        {8, 8, "EndDocPre", 1},
        {9, 8, "AbortDoc", 1},
        {10, 8, "DeleteDC", 1},
        {11, 8, "Escape 308", 1},
        {12, 8, "EndDocPost", 1},
        {14, 8, "QueryFilter 308", 1},
        {0, 8, "", 0},
        {15, 8, "", 0},
    };
    for (const auto& row : rows) {
        g_log.calls.clear();
        EXPECT_EQ(entry.DocumentEvent(nullptr, nullptr, row.escape, row.inSize, in, 3, nullptr), row.result)
            << row.escape;
        // An unknown code still costs an object: the creation comes first, then the code is looked
        // at.
        std::vector<std::string> expected{"create 11"};
        if (!row.call.empty())
            expected.push_back(row.call);
        EXPECT_EQ(g_log.calls, expected) << row.escape;
    }
}

TEST_F(EntryDispatchTest, StartDocPostReceivesTheJobIdNotTheBuffer)
{
    DWORD jobId = 4242;
    // The entry reads the DWORD out of the buffer and passes it by value together with the size,
    // here 4.
    EXPECT_EQ(entry.DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof(jobId), &jobId, 0, nullptr), 1);
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"create 11", "StartDocPost job 4242 4"}));

    // A buffer that cannot hold a job id is refused like a missing one.
    auto shortBuffer = std::make_unique<unsigned char[]>(3);
    struct Refused {
        const char* label;
        ULONG inSize;
        void* in;
    };
    // Each row has one thing wrong. The first has the right size but no buffer; the other two have
    // a buffer, so only the size can be the cause.
    const Refused refused[] = {
        {"no buffer", 4, nullptr},
        {"three bytes", 3, shortBuffer.get()},
        {"empty buffer", 0, shortBuffer.get()},
    };
    for (const Refused& r : refused) {
        g_log.calls.clear();
        SetLastError(kSentinel);
        EXPECT_EQ(entry.DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOCPOST, r.inSize, r.in, 0, nullptr),
                  DOCUMENTEVENT_FAILURE)
            << r.label;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << r.label;
        // The refusal comes after the object was made but before StartDocPost is called, so no
        // method entry follows.
        EXPECT_EQ(g_log.calls, std::vector<std::string>{"create 11"}) << r.label;
    }
}

TEST_F(EntryDispatchTest, DocumentEventReadsTheSwitchOnceAndWritesTwoLines)
{
    OpenPrinterWithLog();
    // Switching the log off during the call must not stop the end line: the
    // switch was read on the first line.
    g_log.onCall = [this] { zq::test::SetPerformanceLog(printer, 0); };
    zq::CaptureDebugOutput capture;
    // The hook fires inside StartPage, which is between the two lines.
    EXPECT_EQ(entry.DocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{"DrvDocumentEvent_Start(6)", "DrvDocumentEvent_End"}));
    // Still 1 although the switch on the printer is now 0: the entry keeps the state it has read
    // and does not look again for the end line.
    EXPECT_EQ(entry.PerformanceLogState(), 1);
}

TEST_F(EntryDispatchTest, SwitchOffWritesNoLine)
{
    // Set up by hand instead of with OpenPrinterWithLog, as the switch must stay as
    // AddDdiTestPrinter leaves it.
    printer = zq::test::AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);
    zq::CaptureDebugOutput capture;
    entry.DocumentEvent(printer, nullptr, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
    // Looks at the raw output and not just the performance lines, so no debug text of another kind
    // may appear either.
    EXPECT_TRUE(capture.Texts().empty());
    EXPECT_EQ(entry.PerformanceLogState(), 0);
}

TEST_F(EntryDispatchTest, DocumentPropertySheetsWithoutInfoRunsSimpleDocumentProperties)
{
    OpenPrinterWithLog();
    // Without an info structure the LPARAM itself is the header, and the header is also where the
    // entry finds the printer whose switch it reads. The 48 is repeated in the log by the method.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = 48;
    header.hPrinter = printer;
    zq::CaptureDebugOutput capture;
    EXPECT_EQ(entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 40);
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"create 4", "SimpleDocumentProperties 48"}));
    // The end line names the path taken, which tells it apart from the plain end line of a call
    // with an info structure.
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{"DrvDocumentPropertySheets_Start",
                                        "DrvDocumentPropertySheets_End(SimpleDocumentProperties)"}));
}

TEST_F(EntryDispatchTest, DevicePropertySheetsReadTheSwitchOfTheHeaderPrinter)
{
    OpenPrinterWithLog();
    // This entry has no handle parameter. It gets to the switch through lParamInit, which leads to
    // the header and from there to the printer.
    DEVICEPROPERTYHEADER header{24, 0, printer, nullptr};
    PROPSHEETUI_INFO info{};
    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    zq::CaptureDebugOutput capture;
    // The 3 is the LPARAM meant for the method; it has no part in finding the header, and the 55
    // shows that GetIcon answered.
    EXPECT_EQ(entry.DevicePropertySheets(&info, 3), 55);
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{"DrvDevicePropertySheets_Start", "DrvDevicePropertySheets_End"}));
}

TEST_F(EntryDispatchTest, PropertySheetReasonsReachTheirMethods)
{
    DOCUMENTPROPERTYHEADER documentHeader{};
    DEVICEPROPERTYHEADER deviceHeader{};
    struct Row {
        WORD reason;
        std::string call;
        LONG documentResult;
        LONG deviceResult;
    };
    // "Init" stands without a number because its method receives the header instead of the LPARAM.
    // Reason 5 belongs to no method: the object is made, nothing is called and the answer is -1.
    const Row rows[] = {
        {PROPSHEETUI_REASON_INIT, "Init", 41, 51},
        {PROPSHEETUI_REASON_GET_INFO_HEADER, "GetInfoHeader 9", 42, 52},
        {PROPSHEETUI_REASON_DESTROY, "Destroy 9", 44, 54},
        {PROPSHEETUI_REASON_SET_RESULT, "SetResult 9", 43, 53},
        {PROPSHEETUI_REASON_GET_ICON, "GetIcon 9", 45, 55},
        {5, "", -1, -1},
    };
    for (const auto& row : rows) {
        PROPSHEETUI_INFO info{};
        info.Reason = row.reason;
        info.lParamInit = reinterpret_cast<LPARAM>(&documentHeader);
        g_log.calls.clear();
        EXPECT_EQ(entry.DocumentPropertySheets(&info, 9), row.documentResult) << row.reason;
        std::vector<std::string> expected{"create 4"};
        if (!row.call.empty())
            expected.push_back(row.call);
        EXPECT_EQ(g_log.calls, expected);

        // The same info serves both entries, but each takes lParamInit for its own header type, so
        // it has to be pointed at the other header before the second call.
        info.lParamInit = reinterpret_cast<LPARAM>(&deviceHeader);
        g_log.calls.clear();
        EXPECT_EQ(entry.DevicePropertySheets(&info, 9), row.deviceResult) << row.reason;
        // The two logs differ only in the type that was created; the method entry must be the
        // same.
        expected[0] = "create 3";
        EXPECT_EQ(g_log.calls, expected);
    }
}

TEST_F(EntryDispatchTest, PropertySheetsWithoutHeaderAreRefusedBeforeAnyObject)
{
    // lParamInit is 0 here, so the first check of each pair has an info without a header and the
    // second has neither.
    PROPSHEETUI_INFO info{};
    EXPECT_EQ(entry.DevicePropertySheets(&info, 0), -1);
    EXPECT_EQ(entry.DevicePropertySheets(nullptr, 0), -1);
    EXPECT_EQ(entry.DocumentPropertySheets(&info, 0), -1);
    EXPECT_EQ(entry.DocumentPropertySheets(nullptr, 0), -1);
    // A missing header is found before the factory is asked. An unknown reason, in contrast, is
    // found only after the object was made.
    EXPECT_TRUE(g_log.calls.empty());
}

TEST_F(EntryDispatchTest, PrinterEventsMapEveryCode)
{
    struct Row {
        INT event;
        std::string call;
        BOOL result;
    };
    // Flags 2 reach each method; the 77 must appear only with AttributesChanged. Codes 9 and -1
    // reach no method, and their TRUE is the entry's own answer, as the methods answer 5.
    const Row rows[] = {
        {0, "ConfigurationChange 2", 5},
        {1, "AddConnection 2", 5},
        {2, "DeleteConnection 2", 5},
        {3, "Initialize 2", 5},
        {4, "Delete 2", 5},
        {5, "CacheRefresh 2", 5},
        {6, "CacheDelete 2", 5},
        {7, "AttributesChanged 2 77", 5},
        {8, "ConfigurationUpdate 2", 5},
        {9, "", TRUE},
        {-1, "", TRUE},
    };
    for (const auto& row : rows) {
        g_log.calls.clear();
        EXPECT_EQ(entry.PrinterEvent(nullptr, row.event, 2, 77), row.result) << row.event;
        std::vector<std::string> expected{"create 5"};
        if (!row.call.empty())
            expected.push_back(row.call);
        EXPECT_EQ(g_log.calls, expected) << row.event;
    }
}

TEST_F(EntryDispatchTest, DriverEventsAndSpoolerCapabilities)
{
    EXPECT_EQ(entry.DriverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0), TRUE);
    // Delete takes a DWORD: of a 64-bit LPARAM the high half goes (the x86
    // build's LPARAM has none: there the value is 7 already).
    EXPECT_EQ(entry.DriverEvent(DRIVER_EVENT_DELETE, 3, nullptr, static_cast<LPARAM>(0x100000007LL)), TRUE);
    // Neither of the two known events: the object is made, no method runs and the answer is FALSE,
    // where the printer events answer TRUE.
    EXPECT_EQ(entry.DriverEvent(3, 3, nullptr, 0), FALSE);
    EXPECT_EQ(entry.SplDeviceCaps(nullptr, nullptr, DC_PAPERNAMES, nullptr, 10, nullptr), 2001u);
    EXPECT_EQ(entry.SplDeviceCaps(nullptr, nullptr, DC_MEDIAREADY, nullptr, 10, nullptr), 2000u);
    // A valid index for DeviceCapabilities, but the spooler object has methods for two indexes
    // only, so here it counts as unknown.
    EXPECT_EQ(entry.SplDeviceCaps(nullptr, nullptr, DC_PAPERS, nullptr, 10, nullptr), static_cast<DWORD>(-1));
    // The log is not cleared between the calls, so this is the whole sequence. The two entries
    // without a method after them, the third "create 12" and the last "create 7", are the unknown
    // event and the unknown index.
    EXPECT_EQ(g_log.calls,
              (std::vector<std::string>{"create 12", "Initialize 3", "create 12", "Delete 3 7", "create 12", "create 7",
                                        "DCPaperNames 16", "create 7", "DCMediaReady 29", "create 7"}));
}

TEST_F(EntryDispatchTest, QueriesReturnTheMethodResultBetweenTheirLines)
{
    OpenPrinterWithLog();
    ULONG size = 12;
    ULONG flags = 0;
    DEVQUERYPRINT_INFO info{};
    // A mark for the log that shows the caller's structure reached the method.
    info.cchErrorStr = 64;
    zq::CaptureDebugOutput capture;
    EXPECT_EQ(entry.QueryColorProfile(printer, nullptr, QCP_SOURCEPROFILE, nullptr, &size, &flags), FALSE);
    EXPECT_EQ(entry.QueryJobAttributes(printer, nullptr, 3, nullptr), FALSE);
    EXPECT_EQ(entry.DevQueryPrintEx(&info), 3);
    EXPECT_EQ(entry.UpgradePrinter(2, nullptr), FALSE);
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"create 13", "DrvQueryColorProfile 1 12", "create 14",
                                                     "DrvQueryJobAttributes 3", "create 6", "DevQueryPrintEx 64",
                                                     "create 15", "DrvUpgradePrinter 2"}));
    // Only the two calls that were given the printer handle write lines. The query info has no
    // printer set and UpgradePrinter takes none, so neither adds anything.
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{"DrvQueryColorProfile_Start", "DrvQueryColorProfile_End",
                                        "DrvQueryJobAttributes_Start", "DrvQueryJobAttributes_End"}));
}

TEST_F(EntryDispatchTest, ThrowingMethodStillDeletesTheImplementationObject)
{
    g_log.throwInMethod = true;
    // The exception is not swallowed by the entry. The object therefore has to be freed while the
    // stack unwinds; a delete placed after the method call would never be reached.
    EXPECT_THROW(entry.DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
                 std::runtime_error);
    // Asked before the next call as well as after it, so a leak in the first entry cannot be
    // blamed on the second.
    EXPECT_EQ(g_log.objectsAlive, 0);
    EXPECT_THROW(entry.DeviceCapabilities(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), std::runtime_error);
    EXPECT_EQ(g_log.objectsAlive, 0);
}

TEST_F(EntryDispatchTest, OldStyleDocumentPropertiesSizeAndSimplePath)
{
    DEVMODEW out{};
    // Three ways to ask for the size: mode 0, an output mode without an output buffer, and the
    // advanced call without buffers. All are answered without making an object.
    EXPECT_EQ(entry.DocumentProperties(nullptr, nullptr, nullptr, &out, nullptr, 0, nullptr), 4080);
    EXPECT_EQ(entry.DocumentProperties(nullptr, nullptr, nullptr, nullptr, nullptr, DM_OUT_BUFFER, nullptr), 4080);
    EXPECT_EQ(entry.AdvancedDocumentProperties(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 4080);
    EXPECT_TRUE(g_log.calls.empty());
    // Without DM_PROMPT the header goes to SimpleDocumentProperties (40 > 0: IDOK).
    EXPECT_EQ(entry.DocumentProperties(nullptr, nullptr, nullptr, &out, nullptr, DM_OUT_BUFFER, nullptr), 1);
    // The test passes no header, so the one with size 48 was built by the entry. The method's 40
    // does not go back to the caller, it only counts as positive.
    EXPECT_EQ(g_log.calls, (std::vector<std::string>{"create 4", "SimpleDocumentProperties 48"}));
}

// Uses the real entry object, so the real merge runs instead of the recorded one that answers 40.
TEST(OldStyleEntryTest, DocumentPropertiesWithoutPrinterFailsWithoutWriting)
{
    CZQUnivDDI entry;
    DEVMODEW out{};
    // A mark to show that the output buffer is left untouched when the call fails.
    out.dmSize = 0x77;
    // The merge needs a printer: its failure is passed on unchanged.
    EXPECT_EQ(entry.DocumentProperties(nullptr, nullptr, nullptr, &out, nullptr, DM_OUT_BUFFER, nullptr), -1);
    EXPECT_EQ(out.dmSize, 0x77);
}

} // namespace
