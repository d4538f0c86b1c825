// The user's printing preferences are the user's: what a print asks of the
// driver (the document's DEVMODE without a sheet, merged with what the
// command line changes; the device context's document events; the DEVMODE
// conversions) and a document sheet opened and closed leave the stored record
// as it is, not even written again with the same settings. Only the caller
// that confirmed a sheet stores the sheet's DEVMODE as the preferences.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datamgr/DataManagerFactories.h"
#include "ddi/ZQUnivDDI.h"
#include "platform/Registry.h"
#include "platform/WinSpoolDriver.h"
#include "tests/ddi/SheetFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DriverInstallation;
using zq::test::DriverLine;

constexpr DWORD kPrivateSize = 4080;
// Where the spooler keeps each user's printing preferences, one value a
// printer, sealed: every write seals anew, so a write of the same settings
// changes the stored bytes too.
constexpr char16_t kPreferencesKey[] = u"Printers\\DevModePerUser";

class PreferencesUntouchedTest : public zq::test::SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The printers' own product-line data managers, as the module makes them.
        DDI::SetLineDataManagerMaker([](int line) { return DataMgr::MakeDataManager(line); });
    }

    // The stored preferences of the printer as the registry holds them.
    std::vector<BYTE> StoredBytes(DriverLine line)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreferencesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        DWORD type = 0;
        DWORD size = 0;
        const LPCWSTR name = DriverInstallation::PrinterName(line);
        std::vector<BYTE> bytes;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            bytes.resize(size);
            if (RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
                bytes.clear();
        }
        RegCloseKey(key);
        return bytes;
    }

    // DrvDocumentPropertySheets without a sheet, as DocumentPropertiesW calls
    // it: the document's DEVMODE made from `in` (none: the size query).
    LONG Document(DriverLine line, DEVMODEW* in, std::vector<BYTE>& out, DWORD mode)
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = Printer(line);
        header.pszPrinterName = const_cast<LPWSTR>(DriverInstallation::PrinterName(line));
        header.pdmIn = in;
        header.pdmOut = out.empty() ? nullptr : AsDevMode(out);
        header.cbOut = static_cast<DWORD>(out.size());
        header.fMode = mode;
        DDI::CZQUnivDDI entry;
        return entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
    }

    // The printer's DEVMODE with the copies given, stored as the user's
    // printing preferences; the stored bytes.
    std::vector<BYTE> StorePreferences(DriverLine line, SHORT copies)
    {
        std::vector<BYTE> record(kPrivateSize);
        EXPECT_EQ(Document(line, nullptr, record, DM_OUT_BUFFER), 1);
        AsDevMode(record)->dmCopies = copies;
        AsDevMode(record)->dmFields |= DM_COPIES;
        std::vector<BYTE> merged(kPrivateSize);
        EXPECT_EQ(Document(line, AsDevMode(record), merged, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
        PRINTER_INFO_9W preferences{AsDevMode(merged)};
        EXPECT_TRUE(SetPrinterW(Printer(line), 9, reinterpret_cast<LPBYTE>(&preferences), 0));
        return StoredBytes(line);
    }

    // The user's preferences as GetPrinter level 9 hands them out.
    std::vector<BYTE> Preferences(DriverLine line)
    {
        DWORD needed = 0;
        GetPrinterW(Printer(line), 9, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed == 0 || !GetPrinterW(Printer(line), 9, info.data(), needed, &needed))
            return {};
        const DEVMODEW* devMode = reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
        if (!devMode)
            return {};
        const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
        return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
    }

    // The document sheet over a copy of `preferences`, ended by `end`; its
    // DEVMODE goes to `out`.
    void ShowDocumentSheet(DriverLine line, const std::vector<BYTE>& preferences, std::vector<BYTE>& out,
                           void (*end)(HWND))
    {
        std::vector<BYTE> in = preferences;
        DOCUMENTPROPERTYHEADER document{};
        document.cbSize = sizeof(document);
        document.hPrinter = Printer(line);
        document.pszPrinterName = const_cast<LPWSTR>(DriverInstallation::PrinterName(line));
        document.pdmIn = AsDevMode(in);
        document.pdmOut = AsDevMode(out);
        document.cbOut = static_cast<DWORD>(out.size());
        document.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE;
        zq::test::SSheetRun run;
        run.sheet = [](PPROPSHEETUI_INFO info, LPARAM lParam) {
            DDI::CZQUnivDDI entry;
            return entry.DocumentPropertySheets(info, lParam);
        };
        zq::test::ShowSheet(run, reinterpret_cast<LPARAM>(&document), end);
        EXPECT_GT(run.pagesAdded, 0) << "the sheet opened";
    }
};

TEST_F(PreferencesUntouchedTest, WhatAPrintAsksOfTheDriverAndASheetOpenedLeaveThemUnwritten)
{
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Page, 2)) << driver_.Error();
    for (const DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        SCOPED_TRACE(line == DriverLine::Ink ? "ink" : "page");
        const std::vector<BYTE> stored = StorePreferences(line, 3);
        ASSERT_FALSE(stored.empty()) << "the preferences were stored";
        const std::vector<BYTE> preferences = Preferences(line);
        ASSERT_GE(preferences.size(), sizeof(DEVMODEW));
        ASSERT_EQ(reinterpret_cast<const DEVMODEW*>(preferences.data())->dmCopies, 3);

        struct Step {
            const char* what;
            std::function<void()> run;
        };
        const Step steps[] = {
            {"the size query",
             [&] {
                 std::vector<BYTE> none;
                 EXPECT_EQ(Document(line, nullptr, none, 0), static_cast<LONG>(kPrivateSize));
             }},
            {"the document's DEVMODE from the preferences",
             [&] {
                 std::vector<BYTE> in = preferences;
                 std::vector<BYTE> out(kPrivateSize);
                 EXPECT_EQ(Document(line, AsDevMode(in), out, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
                 EXPECT_EQ(AsDevMode(out)->dmCopies, 3);
             }},
            {"the command line's copies merged",
             [&] {
                 std::vector<BYTE> in = preferences;
                 AsDevMode(in)->dmCopies = 9;
                 std::vector<BYTE> out(kPrivateSize);
                 EXPECT_EQ(Document(line, AsDevMode(in), out, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
                 EXPECT_EQ(AsDevMode(out)->dmCopies, 9);
             }},
            {"the device context's document events",
             [&] {
                 std::vector<BYTE> in = preferences;
                 AsDevMode(in)->dmCopies = 9;
                 DOCEVENT_CREATEDCPRE create{nullptr, nullptr, AsDevMode(in), FALSE};
                 DEVMODEW* made = nullptr;
                 DDI::CZQUnivDDI entry;
                 ASSERT_EQ(entry.DocumentEvent(Printer(line), nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(create),
                                               &create, sizeof(made), &made),
                           DOCUMENTEVENT_SUCCESS);
                 ASSERT_NE(made, nullptr);
                 EXPECT_EQ(made->dmCopies, 9);
                 EXPECT_EQ(entry.DocumentEvent(Printer(line), nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(made), &made,
                                               0, nullptr),
                           DOCUMENTEVENT_SUCCESS);
             }},
            {"the DEVMODE conversions",
             [&] {
                 std::u16string name = DriverInstallation::PrinterName(line);
                 std::vector<BYTE> in = preferences;
                 std::vector<BYTE> out(kPrivateSize);
                 LONG needed = kPrivateSize;
                 DDI::CZQUnivDDI entry;
                 EXPECT_TRUE(entry.ConvertDevMode(name.data(), nullptr, AsDevMode(out), &needed, CDM_DRIVER_DEFAULT));
                 needed = kPrivateSize;
                 EXPECT_TRUE(entry.ConvertDevMode(name.data(), AsDevMode(in), AsDevMode(out), &needed, CDM_CONVERT));
             }},
            {"the document sheet opened and cancelled",
             [&] {
                 std::vector<BYTE> out(kPrivateSize);
                 ShowDocumentSheet(line, preferences, out, zq::test::PressCancel);
             }},
            {"the document sheet opened and confirmed without a change",
             [&] {
                 std::vector<BYTE> out(kPrivateSize);
                 ShowDocumentSheet(line, preferences, out, zq::test::PressOk);
                 EXPECT_EQ(AsDevMode(out)->dmCopies, 3) << "the sheet hands its DEVMODE to its caller";
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.run();
            EXPECT_TRUE(StoredBytes(line) == stored) << "the stored preferences were written";
            EXPECT_TRUE(Preferences(line) == preferences) << "the preferences changed";
        }
    }
}

} // namespace
