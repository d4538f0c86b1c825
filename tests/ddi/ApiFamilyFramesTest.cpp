// The entry frames of the exported API families, called in-process over back
// ends of the test's own: argument checks, mode translation, missing back
// ends and exceptions thrown behind the frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/ConfigCustomAPICommon.h"
#include "api/cfgx/ConfigHandleTable.h"
#include "api/devmode/ZQDI2Handle.h"
#include "api/devmode/ZQDI2WrapperPage.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "api/uiexp/PasswordDialogCommon.h"
#include "ddi/ApiBackEnds.h"
#include "platform/spooler/Printers.h"
#include "tests/api_cfgx/CfgXTestHandle.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Puts the test's rows in place for one test and the module's back again.
class ScopedBackEnds {
public:
    // ApiBackEnds() gives access to the one table the exports look in, so the current rows are
    // copied before they are overwritten. Scopes may nest: each one remembers the rows it found,
    // and destruction in reverse order brings them back step by step.
    explicit ScopedBackEnds(const DDI::SApiBackEnds& rows) : previous_(DDI::ApiBackEnds())
    {
        DDI::ApiBackEnds() = rows;
    }
    // Runs when a failed ASSERT leaves the test early as well, so the next test does not meet
    // these rows.
    ~ScopedBackEnds() { DDI::ApiBackEnds() = previous_; }
    // A copy would write the remembered rows back a second time, possibly over those of a later
    // scope.
    ScopedBackEnds(const ScopedBackEnds&) = delete;
    ScopedBackEnds& operator=(const ScopedBackEnds&) = delete;

private:
    DDI::SApiBackEnds previous_;
};

// ---- ZQDI2 ----

// What the test wrapper saw, and how it answers.
struct Zqdi2Seen {
    std::vector<std::string> calls;
    // Neither -1 here nor 99 below is a value that a test expects, so a field that was not written
    // shows up in the comparison.
    LONG openMode = -1;
    DWORD wrapperLine = 99;
    bool throwInOperation = false;
    // The storage whose address OpenW hands out as the handle. Assigning a fresh Zqdi2Seen clears
    // it but leaves its address the same.
    DevmodeAPI::ZQDI2Handle record{};
};
// Shared between the test bodies and the wrappers, because the exports create and drop those
// wrappers themselves and a test has no other way to reach them.
Zqdi2Seen g_zqdi2;

// Takes the wrapper's place behind the ZQDI2 exports. Close and GetData answer with numbers of
// their own, 7 and 5, so a call forwarded to the wrong operation is seen by its answer.
class TestZqdi2Wrapper : public DevmodeAPI::CZQDI2WrapperPage {
public:
    using CZQDI2WrapperPage::CZQDI2WrapperPage;
    // Leaves the record's productLine at 0. The tests look for the line there after the open, so
    // it has to be written behind ZQDI2_OpenW once this call has succeeded.
    LONG OpenW(LPCWSTR, LPCWSTR, LONG mode, ZQDI2HANDLE* out) override
    {
        g_zqdi2.calls.push_back("OpenW");
        g_zqdi2.openMode = mode;
        *out = &g_zqdi2.record;
        return ZQDI2_OK;
    }
    LONG Close() override { return Answer("Close", 7); }
    LONG GetData(DWORD, void*, DWORD*, DWORD) override { return Answer("GetData", 5); }

private:
    LONG Answer(const char* call, LONG value)
    {
        // Recorded before the throw, so a test can tell a call that failed inside the wrapper from
        // one that did not get there.
        g_zqdi2.calls.push_back(call);
        if (g_zqdi2.throwInOperation)
            throw std::runtime_error("back end failed");
        return value;
    }
};

// Serves two cases. With a handle it wraps an open record and leaves the line alone. Without one
// it prepares an open, where *line is both input and output: 0 asks for the printer's own line,
// and another value is kept.
std::unique_ptr<DevmodeAPI::CZQDI2WrapperCommon> MakeTestZqdi2Wrapper(ZQDI2HANDLE handle, LPCWSTR, DWORD* line)
{
    if (handle != nullptr)
        return std::make_unique<TestZqdi2Wrapper>(static_cast<DevmodeAPI::ZQDI2Handle*>(handle));
    // Noted before the 0 is replaced, so the tests see what the frame passed in and not the
    // answer.
    g_zqdi2.wrapperLine = *line;
    if (*line == 0)
        *line = 1; // the printer's own line, as read from it
    return std::make_unique<TestZqdi2Wrapper>(nullptr);
}

// A factory that is present but makes nothing, as distinct from an empty row in the table.
std::unique_ptr<DevmodeAPI::CZQDI2WrapperCommon> MakeNoZqdi2Wrapper(ZQDI2HANDLE, LPCWSTR, DWORD*) { return nullptr; }

class Zqdi2FrameTest : public ::testing::Test {
protected:
    void SetUp() override { g_zqdi2 = Zqdi2Seen{}; }

    static DDI::SApiBackEnds Rows(decltype(DDI::SApiBackEnds::createZQDI2Wrapper) create)
    {
        // The other rows stay empty, so an export that used the wrong one would find no back end.
        DDI::SApiBackEnds rows{};
        rows.createZQDI2Wrapper = create;
        return rows;
    }
};

TEST_F(Zqdi2FrameTest, LineModesOpenTheApiModesOnTheirLineAndTheHandleKeepsTheLine)
{
    ScopedBackEnds backEnds(Rows(&MakeTestZqdi2Wrapper));
    struct Case {
        int32_t given, mode;
        DWORD line;
    };
    for (const Case& c : {Case{1511, 1001, 2}, Case{1510, 1000, 2}, Case{1500, 1000, 1}, Case{1501, 1001, 1},
                          Case{1520, 1000, 3}, Case{1521, 1001, 3}}) {
        // Cleared for each case, or a value left by the case before could satisfy the checks.
        g_zqdi2 = Zqdi2Seen{};
        ZQDI2HANDLE handle = nullptr;
        ASSERT_EQ(ZQDI2_OpenW(u"P", u"", c.given, &handle), ZQDI2_OK) << c.given;
        EXPECT_EQ(g_zqdi2.openMode, c.mode) << c.given;
        EXPECT_EQ(g_zqdi2.wrapperLine, c.line) << c.given;
        EXPECT_EQ(handle, &g_zqdi2.record);
        // Read from the bytes behind the returned handle, as code that holds nothing but the
        // handle and the field's position would do.
        DWORD stored = 0;
        // Byte 656 with 8-byte pointers, 644 with 4-byte ones.
        std::memcpy(&stored, reinterpret_cast<const BYTE*>(handle) + offsetof(DevmodeAPI::ZQDI2Handle, productLine),
                    sizeof(stored));
        EXPECT_EQ(stored, c.line) << "the line field of the handle record, mode " << c.given;
    }
}

TEST_F(Zqdi2FrameTest, OtherModesKeepTheirValueAndTheLineIsThePrintersOwn)
{
    ScopedBackEnds backEnds(Rows(&MakeTestZqdi2Wrapper));
    for (int32_t mode : {0, 1, 1000, 1101, 1512, 2001}) {
        g_zqdi2 = Zqdi2Seen{};
        ZQDI2HANDLE handle = nullptr;
        ASSERT_EQ(ZQDI2_OpenW(u"P", nullptr, mode, &handle), ZQDI2_OK);
        EXPECT_EQ(g_zqdi2.openMode, mode);
        EXPECT_EQ(g_zqdi2.wrapperLine, 0u) << "not given: read from the printer";
        EXPECT_EQ(g_zqdi2.record.productLine, 1u) << "the line read from the printer";
    }
}

TEST_F(Zqdi2FrameTest, WithoutAWrapperEveryExportAnswersNoWrapper)
{
    ScopedBackEnds backEnds(Rows(&MakeNoZqdi2Wrapper));
    ZQDI2HANDLE handle = nullptr;
    // 1511 is a mode that opens with the test wrapper, so the refusal comes from the missing
    // wrapper and not from the mode.
    EXPECT_EQ(ZQDI2_OpenW(u"P", nullptr, 1511, &handle), ZQDI2_ERR_NO_WRAPPER);
    EXPECT_EQ(handle, nullptr);
    DevmodeAPI::ZQDI2Handle record{};
    EXPECT_EQ(ZQDI2_Close(&record), ZQDI2_ERR_NO_WRAPPER);
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_GetData(&record, 1, nullptr, &size, 0), ZQDI2_ERR_NO_WRAPPER);

    // The second way to have no wrapper: the row itself is empty. This scope ends before the outer
    // one, so the rows go back in the right order.
    ScopedBackEnds none(DDI::SApiBackEnds{});
    EXPECT_EQ(ZQDI2_OpenW(u"P", nullptr, 1511, &handle), ZQDI2_ERR_NO_WRAPPER);
}

TEST_F(Zqdi2FrameTest, ANullHandleReachesNoWrapper)
{
    // The test factory takes a null handle as a request to open and would make a wrapper for it,
    // so the refusal has to come before the factory is used.
    ScopedBackEnds backEnds(Rows(&MakeTestZqdi2Wrapper));
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_Close(nullptr), ZQDI2_ERR_NO_WRAPPER);
    EXPECT_EQ(ZQDI2_GetDevModeW(nullptr, nullptr, &size), ZQDI2_ERR_NO_WRAPPER);
    EXPECT_EQ(ZQDI2_GetRscStringW(nullptr, 0, 0, 0, nullptr, &size), ZQDI2_ERR_NO_WRAPPER);
    EXPECT_TRUE(g_zqdi2.calls.empty());
}

TEST_F(Zqdi2FrameTest, OperationsAnswerTheBackEndAndAnExceptionAnswersFour)
{
    ScopedBackEnds backEnds(Rows(&MakeTestZqdi2Wrapper));
    DevmodeAPI::ZQDI2Handle record{};
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_Close(&record), 7);
    EXPECT_EQ(ZQDI2_GetData(&record, 1, nullptr, &size, 0), 5);
    // The flag stays on for both following calls, which must now answer the exception code instead
    // of 7 and 5.
    g_zqdi2.throwInOperation = true;
    EXPECT_EQ(ZQDI2_Close(&record), ZQDI2_ERR_EXCEPTION);
    EXPECT_EQ(ZQDI2_GetData(&record, 1, nullptr, &size, 0), ZQDI2_ERR_EXCEPTION);
    // The last two entries show that the failing calls did reach the wrapper, so their answer
    // stands for the exception and not for a missing wrapper.
    EXPECT_EQ(g_zqdi2.calls, (std::vector<std::string>{"Close", "GetData", "Close", "GetData"}));
}

// No ScopedBackEnds is used here, so the call runs through the module's own row. A zeroed record
// that ZQDI2_OpenW did not hand out is refused, even though its address is valid memory.
TEST_F(Zqdi2FrameTest, TheModulesRowRefusesAValueThatIsNoOpenHandle)
{
    DevmodeAPI::ZQDI2Handle forged{};
    EXPECT_EQ(ZQDI2_Close(&forged), ZQDI2_ERR_NO_WRAPPER);
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_GetDevModeW(&forged, nullptr, &size), ZQDI2_ERR_NO_WRAPPER);
}

// ---- ZQDD ----

struct ZqddSeen {
    std::vector<std::string> calls;
    // Filled by the factory, since the forwarder's methods are not given the context.
    void* context = nullptr;
    DWORD value = 0;
    void* pointer = nullptr;
    bool throwInOperation = false;
};
ZqddSeen g_zqdd;

// Each operation answers a different number, 11 to 18, and reports its argument and pointer
// through Seen, so one table of cases can check all eight exports.
class TestForwarder : public DevmodeAPI::CZQDIWrapperByZQDI2 {
public:
    LONG Open() override { return Seen("Open", 0, nullptr, 11); }
    LONG Close() override { return Seen("Close", 0, nullptr, 12); }
    LONG GetOrgDevMode(void* devmode) override { return Seen("GetOrgDevMode", 0, devmode, 13); }
    LONG GetDrivInfo(void* info) override { return Seen("GetDrivInfo", 0, info, 14); }
    LONG GetCmdLevel(DWORD level) override { return Seen("GetCmdLevel", level, nullptr, 15); }
    LONG GetData(DWORD id, void* data) override { return Seen("GetData", id, data, 16); }
    LONG SetData(DWORD id, void* data) override { return Seen("SetData", id, data, 17); }
    LONG GetRange(DWORD id, void* range) override { return Seen("GetRange", id, range, 18); }

private:
    // Operations without a value or a pointer pass 0 or nullptr. The fields are written before the
    // throw, so the call counts even when it fails.
    static LONG Seen(const char* call, DWORD value, void* pointer, LONG answer)
    {
        g_zqdd.calls.push_back(call);
        g_zqdd.value = value;
        g_zqdd.pointer = pointer;
        if (g_zqdd.throwInOperation)
            throw std::runtime_error("outside module failed");
        return answer;
    }
};

// Keeps the pointer exactly as the frame passed it, which lets the test compare it with the
// caller's own address.
std::unique_ptr<DevmodeAPI::CZQDIWrapperByZQDI2> MakeTestForwarder(void* context)
{
    g_zqdd.context = context;
    return std::make_unique<TestForwarder>();
}

// One export with the answers expected of it: forwarded when the forwarder is reached, noForwarder
// when there is none or when it throws. A new export needs one more row, and both tests below then
// cover it.
struct ZqddCase {
    const char* name;
    std::function<int32_t(ZQDDCONTEXT)> call;
    int32_t forwarded;
    int32_t noForwarder;
    DWORD value;        // the 32-bit argument the forwarder sees
    bool passesPointer; // the pointer argument reaches it
};

constexpr DWORD kValue = 42;

// The lambdas capture p by value, so what it points to must live as long as the cases are used.
// The fourth column differs by export: -5 for Open, GetData, SetData and GetRange, -1 for
// GetCmdLevel, and 0 for Close, GetOrgDevMode and GetDrivInfo.
std::vector<ZqddCase> ZqddCases(void* p)
{
    return {
        {"Open", [](ZQDDCONTEXT c) { return ZQDD_Open(c); }, 11, -5, 0, false},
        {"Close", [](ZQDDCONTEXT c) { return ZQDD_Close(c); }, 12, 0, 0, false},
        {"GetOrgDevMode", [=](ZQDDCONTEXT c) { return ZQDD_GetOrgDevMode(c, p); }, 13, 0, 0, true},
        {"GetDrivInfo", [=](ZQDDCONTEXT c) { return ZQDD_GetDrivInfo(c, p); }, 14, 0, 0, true},
        {"GetCmdLevel", [](ZQDDCONTEXT c) { return ZQDD_GetCmdLevel(c, kValue); }, 15, -1, kValue, false},
        {"GetData", [=](ZQDDCONTEXT c) { return ZQDD_GetData(c, kValue, p); }, 16, -5, kValue, true},
        {"SetData", [=](ZQDDCONTEXT c) { return ZQDD_SetData(c, kValue, p); }, 17, -5, kValue, true},
        {"GetRange", [=](ZQDDCONTEXT c) { return ZQDD_GetRange(c, kValue, p); }, 18, -5, kValue, true},
    };
}

TEST(ZqddFrameTest, EachExportForwardsTheCallersOwnContextAndArguments)
{
    DDI::SApiBackEnds rows{};
    rows.createZQDIWrapperByZQDI2 = &MakeTestForwarder;
    ScopedBackEnds backEnds(rows);
    // Plain zeroed memory is enough, because the test forwarder keeps the address and does not
    // read from it.
    char context[2048] = {};
    int data = 0;
    for (const ZqddCase& c : ZqddCases(&data)) {
        g_zqdd = ZqddSeen{};
        EXPECT_EQ(c.call(context), c.forwarded) << c.name;
        // Comparing the whole list also rules out a second call made along the way.
        EXPECT_EQ(g_zqdd.calls, std::vector<std::string>{c.name});
        EXPECT_EQ(g_zqdd.context, context) << c.name << ": the caller's pointer, not a copy";
        EXPECT_EQ(g_zqdd.value, c.value) << c.name;
        // An export without a pointer argument must leave nullptr here, as Seen received it.
        EXPECT_EQ(g_zqdd.pointer, c.passesPointer ? static_cast<void*>(&data) : nullptr) << c.name;
    }
}

TEST(ZqddFrameTest, WithoutAForwarderOrWhenItThrowsEachExportAnswersItsOwnValue)
{
    char context[2048] = {};
    int data = 0;
    {
        // The inner block ends this scope before the throwing rows are put in place, so the two
        // cases do not overlap.
        ScopedBackEnds none(DDI::SApiBackEnds{});
        for (const ZqddCase& c : ZqddCases(&data))
            EXPECT_EQ(c.call(context), c.noForwarder) << c.name;
    }
    DDI::SApiBackEnds rows{};
    rows.createZQDIWrapperByZQDI2 = &MakeTestForwarder;
    ScopedBackEnds throwing(rows);
    for (const ZqddCase& c : ZqddCases(&data)) {
        g_zqdd = ZqddSeen{};
        g_zqdd.throwInOperation = true;
        EXPECT_EQ(c.call(context), c.noForwarder) << c.name;
        // The answer is the same as without a forwarder, so this count is what shows that the
        // exception really came from the forwarder.
        EXPECT_EQ(g_zqdd.calls.size(), 1u) << c.name;
    }
}

// The module's own forwarder: a record that names no printer reaches no
// outside module.
TEST(ZqddFrameTest, TheModulesForwarderAnswersNoModuleForARecordNamingNoPrinter)
{
    char context[2048] = {};
    // The zeroed context goes to the module's own forwarder, as no test rows are set. GetCmdLevel
    // answers -1, the same as without a forwarder, while Open below answers -4 instead of -5 and
    // so tells the two cases apart.
    EXPECT_EQ(ZQDD_GetCmdLevel(context, 1), -1);
    EXPECT_EQ(ZQDD_Open(context), -4);
}

// ---- DRVUICustomizeFunc, ShowUIfromCFGX, DRVUIExFunc1 ----

struct CustomizeSeen {
    void* handle = nullptr;
    // valueSize stands before value here, unlike in the call. TestDispatch fills the struct by
    // position, so a change of this order has to be made there too.
    uint32_t type = 0, id = 0, valueSize = 0;
    uintptr_t value = 0;
    void* buffer = nullptr;
    uint32_t* bufferSize = nullptr;
    void* data = nullptr;
    int32_t* dataSize = nullptr;
};
CustomizeSeen g_customize;

uint32_t TestDispatch(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize, void* buffer,
                      uint32_t* bufferSize, void* data, int32_t* dataSize)
{
    // Stored before the throw below, in the order of the struct's fields and not of the
    // parameters.
    g_customize = CustomizeSeen{handle, type, id, valueSize, value, buffer, bufferSize, data, dataSize};
    // Type 99 is this test's signal to fail. Any other type answers 2, which differs from the 1
    // that the frame gives for an exception.
    return type == 99 ? throw std::runtime_error("customisation failed") : 2u;
}

TEST(CustomizeFrameTest, TheNineArgumentsGoThroughUnchangedAndAnExceptionAnswersOne)
{
    DDI::SApiBackEnds rows{};
    rows.dispatchDRVUICustomizeFunc = &TestDispatch;
    ScopedBackEnds backEnds(rows);
    // Separate variables give each pointer an address of its own, so two swapped arguments would
    // be noticed.
    int handle = 0, buffer = 0, data = 0;
    uint32_t bufferSize = 4;
    int32_t dataSize = 8;
    EXPECT_EQ(DRVUICustomizeFunc(&handle, 5, 301, 0x1234, 4, &buffer, &bufferSize, &data, &dataSize), 2u);
    EXPECT_EQ(g_customize.handle, &handle);
    EXPECT_EQ(g_customize.type, 5u);
    EXPECT_EQ(g_customize.id, 301u);
    EXPECT_EQ(g_customize.value, 0x1234u);
    EXPECT_EQ(g_customize.valueSize, 4u);
    EXPECT_EQ(g_customize.buffer, &buffer);
    EXPECT_EQ(g_customize.bufferSize, &bufferSize);
    EXPECT_EQ(g_customize.data, &data);
    EXPECT_EQ(g_customize.dataSize, &dataSize);
    EXPECT_EQ(DRVUICustomizeFunc(&handle, 99, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), 1u);
}

TEST(CustomizeFrameTest, WithoutTheBackEndTheAnswerIsOneAndTheRetiredEntryMinusOne)
{
    ScopedBackEnds none(DDI::SApiBackEnds{});
    uint32_t size = 0;
    // A missing back end gives the same 1 as an exception, so the caller cannot tell the two
    // apart.
    EXPECT_EQ(DRVUICustomizeFunc(nullptr, 0, 0, 0, 0, nullptr, &size, nullptr, nullptr), 1u);
    EXPECT_EQ(ShowUIfromCFGX(nullptr, nullptr), -1);
    int a = 0;
    // Real pointers change nothing: the answer is -1 as it was for nulls.
    EXPECT_EQ(ShowUIfromCFGX(&a, &a), -1);
}

struct ExFuncSeen {
    // Raised in the constructor and the destructor of TestExFunc. Equal counts after a call mean
    // that the export kept no object.
    int made = 0, deleted = 0;
    LONG code = 0, subCode = 0;
    void* input = nullptr;
    void* output = nullptr;
};
ExFuncSeen g_exFunc;

class TestExFunc : public UIExpFunc::IDRVUIExFunc {
public:
    TestExFunc() { ++g_exFunc.made; }
    ~TestExFunc() override { ++g_exFunc.deleted; }
    LONG Dispatch(LONG code, LONG subCode, void* input, void* output) override
    {
        g_exFunc.code = code;
        g_exFunc.subCode = subCode;
        g_exFunc.input = input;
        g_exFunc.output = output;
        // Code 13 is this test's signal to fail. It throws after the arguments have been noted.
        if (code == 13)
            throw std::runtime_error("dispatch failed");
        return 999;
    }
};

std::unique_ptr<UIExpFunc::IDRVUIExFunc> MakeTestExFunc() { return std::make_unique<TestExFunc>(); }

TEST(ExFuncFrameTest, OneObjectPerCallDeletedAfterItAndAnExceptionAnswersZero)
{
    // There is no fixture to clear the counters here, so the test does it before the first object
    // is made.
    g_exFunc = ExFuncSeen{};
    DDI::SApiBackEnds rows{};
    rows.createDRVUIExFunc = &MakeTestExFunc;
    {
        ScopedBackEnds backEnds(rows);
        int input = 0, output = 0;
        EXPECT_EQ(DRVUIExFunc1(8, 2, &input, &output), 999);
        EXPECT_EQ(g_exFunc.code, 8);
        EXPECT_EQ(g_exFunc.subCode, 2);
        EXPECT_EQ(g_exFunc.input, &input);
        EXPECT_EQ(g_exFunc.output, &output);
        EXPECT_EQ(DRVUIExFunc1(13, 0, nullptr, nullptr), 0);
        EXPECT_EQ(g_exFunc.made, 2);
        // Two calls, two objects, both gone. The second was deleted although its Dispatch threw,
        // so the frame releases the object on the way out of an exception too.
        EXPECT_EQ(g_exFunc.deleted, 2);
    }
    ScopedBackEnds none(DDI::SApiBackEnds{});
    // Without a factory the answer is 0, the same as for an exception.
    EXPECT_EQ(DRVUIExFunc1(8, 0, nullptr, nullptr), 0);
}

// ---- DispPasswordDialog ----

struct PasswordSeen {
    int made = 0, deleted = 0, shown = 0;
    HANDLE printer = nullptr;
    // Decides both the answer of Initialize and the ready state of the page. It is 1 by default,
    // so a test changes it only to make the initialisation fail.
    int initialized = 1;
    bool throwInShow = false;
};
PasswordSeen g_password;

class TestPasswordDialog : public UIExpFunc::IPasswordDialog {
public:
    void SetModeFlags(int, int) override {}
    INT_PTR DoModal() override
    {
        // Counted before the throw, so a dialog that fails still counts as shown.
        ++g_password.shown;
        if (g_password.throwInShow)
            throw std::runtime_error("dialog failed");
        // The answer of a dialog closed with IDOK, for which the export reports
        // ZQ_PASSWORD_CONFIRMED.
        return 1;
    }
};

// Keeps the base class's own handling of the dialog and replaces just the steps that would need a
// printer, stored settings or a real window. Its constructor and destructor count, which shows how
// long the export holds the object.
class TestPasswordPage : public UIExpFunc::CPasswordDialogCommon {
public:
    TestPasswordPage() { ++g_password.made; }
    ~TestPasswordPage() override { ++g_password.deleted; }
    int Initialize(HANDLE printer) override
    {
        g_password.printer = printer;
        // The ready state follows the answer, so the base class and the frame see the same
        // outcome.
        SetReady(g_password.initialized != 0);
        return g_password.initialized;
    }
    LONG GetDialogId() const override { return 5550; }

protected:
    bool HasSettings() override { return true; }
    std::unique_ptr<UIExpFunc::IPasswordDialog> CreateDialog(LONG) override
    {
        return std::make_unique<TestPasswordDialog>();
    }
    void SwitchOn(DWORD) override {}
    int SetItemFromAnsi(DWORD, const char*, std::size_t) override { return 1; }
    // Fills the field to its last place, so the length of the text shows the size that was passed:
    // "xxxxxxx" means 8 bytes, 7 letters and the end. The size must be at least 1, since size - 1
    // wraps round for 0.
    int GetItemAsAnsi(DWORD, char* field, std::size_t size) override
    {
        std::memset(field, 'x', size - 1);
        field[size - 1] = '\0';
        return 1;
    }
};

std::unique_ptr<UIExpFunc::CPasswordDialogCommon> MakeTestPasswordPage()
{
    return std::make_unique<TestPasswordPage>();
}

class PasswordFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_password = PasswordSeen{};
        // Only prepared here. Each test decides with its own ScopedBackEnds whether the rows are
        // used.
        rows.createPasswordDialog = &MakeTestPasswordPage;
    }
    DDI::SApiBackEnds rows{};
    // Its address serves as a printer handle. The test page notes the handle but does not use it.
    int printer = 0;
};

TEST_F(PasswordFrameTest, ANullPrinterAnswersZeroWithoutMakingTheObject)
{
    ScopedBackEnds backEnds(rows);
    SJobPasswordRecord record{};
    EXPECT_EQ(DispPasswordDialog(nullptr, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
    // The count shows that the null printer is refused before the factory runs.
    EXPECT_EQ(g_password.made, 0);
}

TEST_F(PasswordFrameTest, TheObjectIsInitialisedForThePrinterShownAndDeleted)
{
    ScopedBackEnds backEnds(rows);
    SJobPasswordRecord record{};
    EXPECT_EQ(DispPasswordDialog(&printer, &record, nullptr), ZQ_PASSWORD_CONFIRMED);
    EXPECT_EQ(g_password.printer, static_cast<HANDLE>(&printer));
    EXPECT_EQ(g_password.shown, 1);
    // The text comes from GetItemAsAnsi of the test page, so the confirmed dialog's result did
    // reach the caller's record.
    EXPECT_EQ(std::string(record.jobPassword), "xxxxxxx");
    // Already deleted when the export returns: the object lives for one call.
    EXPECT_EQ(g_password.deleted, 1);
}

TEST_F(PasswordFrameTest, AFailedInitialisationOrAnExceptionAnswersZeroAndDeletesTheObject)
{
    ScopedBackEnds backEnds(rows);
    SJobPasswordRecord record{};
    // First case: the initialisation fails, so the dialog must not be shown at all.
    g_password.initialized = 0;
    EXPECT_EQ(DispPasswordDialog(&printer, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
    EXPECT_EQ(g_password.shown, 0);
    g_password.initialized = 1;
    // Second case: the initialisation succeeds again and the dialog itself throws.
    g_password.throwInShow = true;
    EXPECT_EQ(DispPasswordDialog(&printer, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
    EXPECT_EQ(g_password.made, 2);
    // Both ways of failing delete their object, one for each of the two calls.
    EXPECT_EQ(g_password.deleted, 2);
    EXPECT_EQ(record.jobPassword[0], '\0') << "nothing handed back from an abandoned call";
}

TEST_F(PasswordFrameTest, WithoutTheBackEndTheAnswerIsZero)
{
    ScopedBackEnds none(DDI::SApiBackEnds{});
    SJobPasswordRecord record{};
    EXPECT_EQ(DispPasswordDialog(&printer, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
}

// ---- ZQ_CFGX ----

// A configuration handle over the test's documents and model; the product
// line can be made to throw, as a back end that fails would.
class TestConfigHandle : public CFGXAPI::CConfigCustomAPICommon {
public:
    // Holds a reference to the fixture's documents and does not own them, so this handle has to
    // leave the table before the fixture goes.
    explicit TestConfigHandle(TestHandle& documents) : CConfigCustomAPICommon(nullptr), documents_(documents) {}
    int GetProductLine() const override
    {
        if (throwInLine)
            throw std::runtime_error("line unknown");
        return 1;
    }
    CFGXAPI::CCfgXUstXDataHandler* GetDataHandler() override
    {
        // Separate from throwInLine, so a test can fail the exports that read the documents
        // without touching those that ask for the line first.
        if (throwInDocuments)
            throw std::runtime_error("documents unreadable");
        return documents_.GetDataHandler();
    }
    bool HasDataManager() override { return documents_.HasDataManager(); }
    UICore::CUICore* GetSettingsModel() override { return documents_.GetSettingsModel(); }

    // Public, so a test can switch the failures through the reference from OpenHandle while the
    // table owns the object.
    bool throwInLine = false;
    bool throwInDocuments = false;

private:
    TestHandle& documents_;
};

class CfgXFrameTest : public CfgXHandleFixture {
protected:
    void TearDown() override
    {
        // The table would keep the handle beyond the test, together with its reference to the
        // fixture's documents, so it is taken out here unless the test has already done so.
        if (value != nullptr)
            ZQ_CFGXExit(value);
    }
    // Opens the documents (the samples when empty) and hands a handle over
    // them to the table.
    TestConfigHandle& OpenHandle(const std::string& cfgx = {}, const std::string& model = {})
    {
        Open(cfgx, {}, true, model);
        auto owned = std::make_unique<TestConfigHandle>(handle);
        // Taken before the move, which leaves owned empty. The object itself stays where it is, so
        // the reference holds until ZQ_CFGXExit removes the handle.
        TestConfigHandle& made = *owned;
        value = CFGXAPI::CConfigHandleTable::Add(std::move(owned));
        return made;
    }

    // Null means that there is nothing to release. A test that calls ZQ_CFGXExit itself has to set
    // it back to null.
    ZQCFGXHANDLE value = nullptr;
};

TEST_F(CfgXFrameTest, InitAlwaysRefusesAndStoresNothing)
{
    int sentinel = 0;
    // Starts at a known address, so that even a null written by the export would be noticed.
    ZQCFGXHANDLE out = &sentinel;
    EXPECT_EQ(ZQ_CFGXInit(&out, u"ZQCFGXI.XML", u"C:\\Config"), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(ZQ_CFGXInit(nullptr, nullptr, nullptr), ZQ_CFGX_ERR_ARGUMENT);
}

TEST_F(CfgXFrameTest, InitExWithoutAPrinterNameRefusesWithoutOpeningAnything)
{
    int sentinel = 0;
    ZQCFGXHANDLE out = &sentinel;
    EXPECT_EQ(ZQ_CFGXInitEx(&out, nullptr, nullptr, u"", 1), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ZQ_CFGXInitEx(&out, nullptr, nullptr, nullptr, 1), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(out, &sentinel);
    // With a name the call gets as far as looking for the printer, which gives another error than
    // the empty and null names above.
    EXPECT_EQ(ZQ_CFGXInitEx(&out, nullptr, nullptr, u"No Such Printer", 1), ZQ_CFGX_ERR_PRINTER) << "a name is tried";
}

TEST_F(CfgXFrameTest, EveryHandleExportRefusesANullHandle)
{
    int32_t value32 = 0;
    uint32_t version = 0;
    char16_t text[8] = {};
    SCfgXProhibitEntry entry{};
    // One row for each export. The other arguments are mostly filled in, so the null handle is the
    // reason for the refusal that all rows share. A new export that takes a handle belongs in this
    // table.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"GetControlState", [] { return ZQ_CFGXGetControlState(nullptr, 1, 1); }},
        {"SetControlState", [] { return ZQ_CFGXSetControlState(nullptr, 1, 1, 1); }},
        {"SetControlStateOnly", [] { return ZQ_CFGXSetControlStateOnly(nullptr, 1, 1, 1); }},
        {"SetFunctionState", [] { return ZQ_CFGXSetFunctionState(nullptr, 1, 1, 1); }},
        {"GetFunctionStatus", [] { return ZQ_CFGXGetFunctionStatus(nullptr, 1); }},
        {"GetFunctionElementStatus", [] { return ZQ_CFGXGetFunctionElementStatus(nullptr, 1, 1); }},
        {"SetFunctionStatus", [] { return ZQ_CFGXSetFunctionStatus(nullptr, 1, 1); }},
        {"SetFunctionElementStatus", [] { return ZQ_CFGXSetFunctionElementStatus(nullptr, 1, 1, 1); }},
        {"GetFunctionAttribute", [&] { return ZQ_CFGXGetFunctionAttribute(nullptr, 1, 1, &value32); }},
        {"GetFunctionElementAttribute", [&] { return ZQ_CFGXGetFunctionElementAttribute(nullptr, 1, 1, 1, &value32); }},
        {"GetFunctionValueAttribute", [&] { return ZQ_CFGXGetFunctionValueAttribute(nullptr, 1, 1, &value32); }},
        {"SetFunctionAttribute", [] { return ZQ_CFGXSetFunctionAttribute(nullptr, 1, 1, 1); }},
        {"SetFunctionElementAttribute", [] { return ZQ_CFGXSetFunctionElementAttribute(nullptr, 1, 1, 1, 1); }},
        {"SetFunctionValueAttribute", [] { return ZQ_CFGXSetFunctionValueAttribute(nullptr, 1, 1, 1); }},
        {"GetVersionString", [&] { return ZQ_CFGXGetVersionString(nullptr, text, 7, 0); }},
        {"SetVersionString", [] { return ZQ_CFGXSetVersionString(nullptr, u"1.0", 0); }},
        {"GetCustomVersion", [&] { return ZQ_CFGXGetCustomVersion(nullptr, &version); }},
        {"SetCustomVersion", [] { return ZQ_CFGXSetCustomVersion(nullptr, 2); }},
        {"SetCustomVersionAuto", [&] { return ZQ_CFGXSetCustomVersionAuto(nullptr, &value32); }},
        {"AddCustomElement", [] { return ZQ_CFGXAddCustomElement(nullptr, 9, 400, 5); }},
        {"SetFunctionNameString", [] { return ZQ_CFGXSetFunctionNameString(nullptr, 9, u"x", 0); }},
        {"SetFunctionElementNameString", [] { return ZQ_CFGXSetFunctionElementNameString(nullptr, 9, 1, u"x", 0); }},
        {"GetLogPrinterData", [&] { return ZQ_CFGXGetLogPrinterData(nullptr, 1, &value32); }},
        {"SetLogPrinterData", [] { return ZQ_CFGXSetLogPrinterData(nullptr, 1, 1); }},
        {"AddProhibitData", [&] { return ZQ_CFGXAddProhibitData(nullptr, &entry, 1, 1); }},
        {"DeleteProhibitData", [&] { return ZQ_CFGXDeleteProhibitData(nullptr, &entry, 1); }},
        {"AddRecommendData", [] { return ZQ_CFGXAddRecommendData(nullptr, 1, 1, nullptr, 0, nullptr, 0); }},
        {"DeleteRecommendData", [] { return ZQ_CFGXDeleteRecommendData(nullptr, 1, 1); }},
        {"SetDefault", [] { return ZQ_CFGXSetDefault(nullptr, 1, 1, 1, 0, 0, 0); }},
        {"MergeDeltaCfgXFile", [] { return ZQ_CFGXMergeDeltaCfgXFile(nullptr, u"C:\\Config\\d.xml"); }},
        {"Save", [] { return ZQ_CFGXSave(nullptr, u"C:\\Config"); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), ZQ_CFGX_ERR_ARGUMENT) << name;
    // The refused getters must not have touched their outputs either.
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(text[0], u'\0');
    // Has no answer to check. The call just has to return.
    ZQ_CFGXExit(nullptr);
}

TEST_F(CfgXFrameTest, TheSecondDataManagerOpensFirstAndANullHandleThenRefuses)
{
    // The handle is null as well, yet the answer is the printer error. So the printer is opened
    // before the handle is looked at, and callers see that error first.
    EXPECT_EQ(ZQ_CFGXGetDefaultDevmode(nullptr, u"No Such Printer", nullptr, nullptr), ZQ_CFGX_ERR_PRINTER)
        << "the opening's failure comes back unchanged";
    EXPECT_EQ(ZQ_CFGXSetDefaultByDevmode(nullptr, nullptr, nullptr), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ZQ_CFGXUpdateREGData(nullptr, nullptr, 0, nullptr, 0), ZQ_CFGX_ERR_ARGUMENT);

    // An installed sample driver lets the opening succeed, which leaves the null handle as the
    // only reason to refuse.
    DriverInstallation driver(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR));
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    int32_t size = 0;
    EXPECT_EQ(ZQ_CFGXGetDefaultDevmode(nullptr, DriverInstallation::PrinterName(DriverLine::Ink), nullptr, &size),
              ZQ_CFGX_ERR_ARGUMENT)
        << "opened and closed again for no handle";
    EXPECT_EQ(size, 0);
}

TEST_F(CfgXFrameTest, VersionStringLimitsAndSizesThroughTheExports)
{
    OpenHandle();
    const std::u16string thirty(30, u'v');
    // 31 characters, one above the limit. The same 30 without the last one are accepted below.
    EXPECT_EQ(ZQ_CFGXSetVersionString(value, (thirty + u"w").c_str(), 0), ZQ_CFGX_ERR_TEXT_TOO_LONG);
    char16_t buffer[64] = {};
    // The answer is the length needed, not an error code: 4 for a capacity of 3. A caller can
    // therefore ask once, enlarge the buffer and ask again.
    EXPECT_EQ(ZQ_CFGXGetVersionString(value, buffer, 3, 0), 4) << "\"1.50\" needs four characters";
    EXPECT_EQ(buffer[0], u'\0') << "nothing written to a buffer that is too small";
    // The capacity does not count the terminating zero: 4 is enough for "1.50", and the end goes
    // into a fifth place. That is why the 64-character buffer is passed as 63 below.
    EXPECT_EQ(ZQ_CFGXGetVersionString(value, buffer, 4, 0), 4);
    EXPECT_EQ(std::u16string(buffer), u"1.50");
    ASSERT_EQ(ZQ_CFGXSetVersionString(value, thirty.c_str(), 0), ZQ_CFGX_OK);
    EXPECT_EQ(ZQ_CFGXGetVersionString(value, buffer, 63, 0), 30);
    EXPECT_EQ(std::u16string(buffer), thirty);
    EXPECT_EQ(ZQ_CFGXSetVersionString(value, u"", 0), ZQ_CFGX_ERR_ARGUMENT);
}

TEST_F(CfgXFrameTest, CustomVersionAutoCountsOnFromThePrintersCounter)
{
    OpenHandle();
    HANDLE printer = AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);
    // The counter kept in the printer's data. The automatic version is one more than it, so 7
    // gives 8.
    DWORD stored = 7;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&stored), sizeof(stored)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(ZQ_CFGXSetCustomVersionAuto(value, printer), ZQ_CFGX_OK);
    uint32_t version = 0;
    ASSERT_EQ(ZQ_CFGXGetCustomVersion(value, &version), ZQ_CFGX_OK);
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(ZQ_CFGXSetCustomVersionAuto(value, nullptr), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ZQ_CFGXGetCustomVersion(value, nullptr), ZQ_CFGX_ERR_ARGUMENT);
    ClosePrinter(printer);
}

TEST_F(CfgXFrameTest, CustomElementsOutsideTheModelRangesSkipTheModelCheck)
{
    // The documents hold functions 300 and 600; the model knows neither.
    std::string cfgx = DriverDataFile("ZQCFGXI.XML");
    // Inserted directly after the opening tag, 3 being the length of "<f>", so both functions come
    // first in the list. The sample has to contain that tag.
    cfgx.insert(cfgx.find("<f>") + 3, "<F f=\"300\" t=\"0\"><E e=\"0\" D=\"t\"/></F>"
                                      "<F f=\"600\" t=\"0\"><E e=\"0\" D=\"t\"/></F>");
    // The changed text becomes the documents and the unchanged file the model, so 300 and 600 are
    // present in the first and absent from the second.
    OpenHandle(cfgx, DriverDataFile("ZQCFGXI.XML"));
    EXPECT_EQ(ZQ_CFGXAddCustomElement(value, 300, 1, 0), ZQ_CFGX_ERR_NO_FUNCTION) << "checked against the model";
    EXPECT_EQ(ZQ_CFGXAddCustomElement(value, 600, 1, 0), ZQ_CFGX_OK) << "600 is not checked against the model";
    EXPECT_EQ(ZQ_CFGXAddCustomElement(value, 9, 400, 5), ZQ_CFGX_OK);
}

TEST_F(CfgXFrameTest, AnExceptionBehindTheFrameAnswersNotReady)
{
    TestConfigHandle& made = OpenHandle();
    // The three calls that follow all ask for the product line, and the exception must not leave
    // the export.
    made.throwInLine = true;
    EXPECT_EQ(ZQ_CFGXSetDefaultByDevmode(value, u"P", nullptr), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(ZQ_CFGXGetDefaultDevmode(value, u"P", nullptr, nullptr), ZQ_CFGX_ERR_NOT_READY);
    int printer = 0;
    EXPECT_EQ(ZQ_CFGXUpdateREGData(value, &printer, 0, nullptr, 0), ZQ_CFGX_ERR_NOT_READY);

    // Switched off again, so that the next failures come from the documents alone.
    made.throwInLine = false;
    made.throwInDocuments = true;
    char16_t buffer[8] = {};
    EXPECT_EQ(ZQ_CFGXGetVersionString(value, buffer, 7, 0), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(ZQ_CFGXSetFunctionStatus(value, 9, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(buffer[0], u'\0');
    made.throwInDocuments = false;
    // The same call that failed above now succeeds: an exception neither removes the handle from
    // the table nor marks it as broken.
    EXPECT_EQ(ZQ_CFGXGetVersionString(value, buffer, 7, 0), 4) << "the handle stays usable";
}

TEST_F(CfgXFrameTest, ExitForgetsTheHandle)
{
    OpenHandle();
    ZQ_CFGXExit(value);
    // The old value is used on purpose. The table no longer holds it, so it is refused just as a
    // null handle is.
    EXPECT_EQ(ZQ_CFGXGetFunctionStatus(value, 1), ZQ_CFGX_ERR_ARGUMENT);
    // Keeps TearDown from releasing the handle a second time.
    value = nullptr;
}

} // namespace
} // namespace zq::test
