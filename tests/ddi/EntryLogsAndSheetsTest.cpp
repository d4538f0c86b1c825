// The trace entries of the entry operations and the old-style operations that
// go through the common property sheet UI.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ddi/ZQUnivDDI.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudStoreData.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/services/TraceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace DDI;

using zq::test::SetTraceMode;
using zq::test::TraceFolder;
using zq::test::TraceText;

// The same conversion runs twice, first with trace off and then with trace on, so the empty log
// after the first call shows that the setting decides and not the operation. Results of the calls
// are not checked here; only the log text matters.
TEST(EntryTraceTest, EntryOperationsWriteTheirLabelsOnlyWhenTraceIsOn)
{
    zq::test::ScopedSystemRoot root;
    CZQUnivDDI entry;
    LONG needed = 0;
    entry.ConvertDevMode(nullptr, nullptr, nullptr, &needed, CDM_CONVERT);
    EXPECT_EQ(TraceText(), "");

    SetTraceMode(1);
    entry.ConvertDevMode(nullptr, nullptr, nullptr, &needed, CDM_CONVERT);
    entry.UpgradePrinter(1, nullptr);
    const std::string text = TraceText();
    // The trailing space ends the label, so a longer operation name with the same beginning does
    // not match.
    auto convert = text.find("DDI::CZQCommonDDI::ConvertDevMode ");
    auto upgrade = text.find("DDI::CZQCommonDDI::UpgradePrinter ");
    EXPECT_NE(convert, std::string::npos) << text;
    EXPECT_NE(upgrade, std::string::npos) << text;
    EXPECT_LT(convert, upgrade);
}

// What the sheet function saw at its first call.
struct SheetSeen {
    int calls = 0;
    WORD cbSize = 0;
    WORD flags = 0;
    HANDLE printer = nullptr;
    DWORD mode = 0;
    DWORD cbOut = 0;
};
// The sheet functions share this global because they are plain functions. Each test resets it
// before a call; with an old count the header of the new call would not be recorded.
SheetSeen g_seen;

LONG RefusingDeviceSheet(PPROPSHEETUI_INFO info, LPARAM)
{
    // Later calls are counted but leave the values of the first header in place.
    if (++g_seen.calls == 1) {
        auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
        g_seen.cbSize = header->cbSize;
        g_seen.flags = header->Flags;
        g_seen.printer = header->hPrinter;
    }
    // A negative answer refuses the sheet, so no dialog opens and the test needs no user.
    return -1;
}

LONG RefusingDocumentSheet(PPROPSHEETUI_INFO info, LPARAM)
{
    if (++g_seen.calls == 1) {
        auto* header = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(info->lParamInit);
        g_seen.cbSize = header->cbSize;
        g_seen.printer = header->hPrinter;
        g_seen.mode = header->fMode;
        g_seen.cbOut = header->cbOut;
    }
    return -1;
}

TEST(OldStyleSheetTest, PrinterPropertiesGrantsPermissionAndPassesTheHeader)
{
    zq::test::ScopedSystemRoot root;
    HANDLE printer = zq::test::AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);
    CZQUnivDDI entry;
    g_seen = {};
    // The answer is TRUE although the sheet function refused.
    EXPECT_EQ(entry.PrinterProperties(nullptr, printer, RefusingDeviceSheet), TRUE);
    EXPECT_GE(g_seen.calls, 1);
    // With 8-byte pointers the header is two WORDs, 4 bytes of padding, a handle and a name
    // pointer: 4 + 4 + 8 + 8 = 24.
    EXPECT_EQ(g_seen.cbSize, 24);
    EXPECT_EQ(g_seen.flags, 0);
    EXPECT_EQ(g_seen.printer, printer);
    // Starts at 0, so the 1 expected below can only come from the stored printer data.
    DWORD permission = 0;
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPermission"), &type,
                              reinterpret_cast<LPBYTE>(&permission), sizeof(permission), &size),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(permission, 1u);
    ClosePrinter(printer);
}

TEST(OldStyleSheetTest, PrinterPropertiesWithoutWriteAccessMarksNoPermission)
{
    zq::test::ScopedSystemRoot root;
    CZQUnivDDI entry;
    g_seen = {};
    // With a null printer the sheet is still called, and the call still answers TRUE; only the
    // header's flag tells the difference.
    EXPECT_EQ(entry.PrinterProperties(nullptr, nullptr, RefusingDeviceSheet), TRUE);
    EXPECT_EQ(g_seen.flags, DPS_NOPERMISSION);
}

TEST(OldStyleSheetTest, PromptedDocumentPropertiesGoThroughTheSheet)
{
    zq::test::ScopedSystemRoot root;
    CZQUnivDDI entry;
    DEVMODEW out{};
    // Not an opened printer, just a recognisable value to find again in the header.
    auto* printer = reinterpret_cast<HANDLE>(0x77);
    g_seen = {};
    // The sheet refuses to open: nothing was done, which answers IDCANCEL.
    EXPECT_EQ(entry.DocumentProperties(nullptr, printer, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER,
                                       RefusingDocumentSheet),
              2);
    EXPECT_EQ(g_seen.cbSize, 48);
    EXPECT_EQ(g_seen.printer, printer);
    EXPECT_EQ(g_seen.mode, static_cast<DWORD>(DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(g_seen.cbOut, 4080u) << "the size the caller's buffer has by the size query";

    // Without this reset the second call would not count as the first, and the mode checked below
    // would be the earlier one.
    g_seen = {};
    // The caller passes no mode here: the operation supplies all three flags itself, and a refused
    // sheet gives 0 instead of 2.
    EXPECT_EQ(entry.AdvancedDocumentProperties(nullptr, printer, nullptr, &out, nullptr, RefusingDocumentSheet), 0);
    EXPECT_EQ(g_seen.mode, static_cast<DWORD>(DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER));
}

} // namespace
