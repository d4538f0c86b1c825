// The manual printer-information dialogs of the device sheet (Printer
// Information, and the ink printer's Model and Region) and what a user
// stored as printing preferences: an OK that changed nothing in the dialog
// writes nothing at all, a change of the installed options rewrites the
// printer's records but leaves the user's own preferences as they are, and a
// new category asks before it returns them to the new defaults. Each run is
// a zqspool process on the sample printers; `stored:` must name what was
// written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

// A dialog of the device sheet: the printer, the button that opens it on the
// device sheet's first page, its OK button and its installed-sources list.
struct Route {
    const char* printer;
    const char* opener;
    const char* ok;
    const char* sources;
};
const Route kRoutes[] = {
    {"Ink", "2241", "2456", "2454"},
    {"Ink", "8428", "8426", "8424"},
    {"Page", "2241", "2456", "2454"},
};

// The title of the dialog a button of the device sheet opens.
const char* DialogTitle(const std::string& opener)
{
    return opener == "8428" ? "Model and Region" : "Printer Information";
}

std::size_t MessageCount(const std::string& out)
{
    std::size_t count = 0;
    for (std::size_t at = out.find("message: "); at != std::string::npos; at = out.find("message: ", at + 1))
        ++count;
    return count;
}

std::string Describe(const Route& route) { return std::string(route.printer) + " through button " + route.opener; }

// Everything a run may write for the printer: each value of its data, its
// default DEVMODE and the user's printing preferences.
struct Stored {
    std::map<std::u16string, std::vector<BYTE>> data;
    std::vector<BYTE> printerDefaults;
    std::vector<BYTE> preferences;
};

std::vector<BYTE> DefaultDevMode(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed < sizeof(PRINTER_INFO_8W) || !GetPrinterW(printer, 8, record.data(), needed, &needed))
        return {};
    const DEVMODEW* devMode = reinterpret_cast<const PRINTER_INFO_8W*>(record.data())->pDevMode;
    if (!devMode)
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
    return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
}

Stored ReadStored(const std::string& printerName)
{
    Stored stored;
    stored.preferences = zq::test::UserPreferences(printerName);
    std::u16string name(printerName.begin(), printerName.end());
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return stored;
    stored.printerDefaults = DefaultDevMode(printer);
    for (DWORD index = 0;; ++index) {
        DWORD nameNeeded = 0, type = 0, dataNeeded = 0;
        const DWORD sized = EnumPrinterDataW(printer, index, nullptr, 0, &nameNeeded, &type, nullptr, 0, &dataNeeded);
        if (sized != ERROR_MORE_DATA && sized != ERROR_SUCCESS)
            break;
        std::vector<WCHAR> value(nameNeeded / sizeof(WCHAR) + 1);
        std::vector<BYTE> data(dataNeeded);
        if (EnumPrinterDataW(printer, index, value.data(), static_cast<DWORD>(value.size() * sizeof(WCHAR)),
                             &nameNeeded, &type, data.data(), dataNeeded, &dataNeeded) != ERROR_SUCCESS)
            break;
        stored.data[std::u16string(value.data())] = data;
    }
    ClosePrinter(printer);
    return stored;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Every stored record the same, byte for byte.
void ExpectSame(const Stored& before, const Stored& after)
{
    EXPECT_TRUE(zq::test::SameBytes(before.preferences, after.preferences)) << "the user's printing preferences";
    EXPECT_TRUE(zq::test::SameBytes(before.printerDefaults, after.printerDefaults)) << "the printer's default DEVMODE";
    for (const auto& [name, value] : after.data) {
        const auto was = before.data.find(name);
        if (was == before.data.end())
            ADD_FAILURE() << "printer data " << Narrow(name) << " was added";
        else
            EXPECT_TRUE(zq::test::SameBytes(was->second, value)) << "printer data " << Narrow(name);
    }
    for (const auto& [name, value] : before.data)
        EXPECT_TRUE(after.data.count(name)) << "printer data " << Narrow(name) << " was deleted";
}

class ZqspoolPrinterInfoPreferencesTest : public zq::test::SamplePrintersTest {
protected:
    // The user's choices: Photo Paper and 5 copies, stored with OK; then
    // the device sheet once confirmed as it is, so that what its own OK
    // keeps with the printer (its job user record) is there before a run
    // is measured.
    static void StoreChoices(const std::string& printer)
    {
        const ProcessResult r = Zqspool({"properties", printer, "--text", "1007=5", "--select", "1001=1", "--ok"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("stored: printing preferences"), std::string::npos) << r.out;
        const ProcessResult device = Zqspool({"properties", printer, "--device", "--ok"});
        ASSERT_EQ(device.exitCode, 0) << device.err;
    }

    // The settings a new document of the user's starts from, as listed.
    std::string DocumentSettings(const std::string& printer)
    {
        const std::string file = (dir.path() / (printer + ".dev")).string();
        const ProcessResult document = Zqspool({"devmode", "document", printer, "--out", file});
        EXPECT_EQ(document.exitCode, 0) << document.err;
        const ProcessResult listed = Zqspool({"settings", printer, "--devmode", file});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        return listed.out;
    }

    // The user's choices are what a new document starts from.
    void ExpectChoicesKept(const std::string& printer)
    {
        const std::string settings = DocumentSettings(printer);
        EXPECT_NE(settings.find("function 14 \"Copies\": value 5 "), std::string::npos) << settings;
        EXPECT_NE(settings.find(kPhotoPaper), std::string::npos) << settings;
    }

    static constexpr const char* kPhotoPaper = "\"Photo Paper\"";
};

// Opening the dialog and pressing its OK without a change, then cancelling
// or confirming the device sheet, writes nothing: every record of the
// printer and the user's preferences stay byte for byte, the tool says
// nothing was stored, and a new document still starts from 5 copies on
// Photo Paper.
TEST_F(ZqspoolPrinterInfoPreferencesTest, OkWithoutAChangeStoresNothing)
{
    for (const char* printer : {"Ink", "Page"})
        StoreChoices(printer);
    for (const Route& route : kRoutes) {
        for (const char* sheetEnd : {"cancel", "ok"}) {
            SCOPED_TRACE(Describe(route) + ", the device sheet ended with " + sheetEnd);
            const Stored before = ReadStored(route.printer);
            ASSERT_FALSE(before.preferences.empty());
            const ProcessResult r = Zqspool({"properties", route.printer, "--device", "--click", route.opener,
                                             "--click", route.ok, "--press", sheetEnd});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("stored: nothing\n"), std::string::npos) << r.out;
            ExpectSame(before, ReadStored(route.printer));
            ExpectChoicesKept(route.printer);
        }
    }
}

// A real change of the installed options (a paper source no longer fitted)
// rewrites the printer's device properties, and the tool says so; the
// user's own preferences stay byte for byte and a new document still starts
// from them.
TEST_F(ZqspoolPrinterInfoPreferencesTest, ChangedOptionsKeepTheUsersPreferences)
{
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(Describe(route));
        StoreChoices(route.printer);
        const Stored before = ReadStored(route.printer);
        // The first option item is "None": every optional source removed,
        // or, where none was fitted, the first one fitted.
        const ProcessResult r = Zqspool({"properties", route.printer, "--device", "--click", route.opener, "--select",
                                         std::string(route.sources) + "=1", "--click", route.ok, "--press", "cancel"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Stored after = ReadStored(route.printer);
        EXPECT_TRUE(zq::test::DifferentBytes(before.data.at(u"ZQDeviceProperty"), after.data.at(u"ZQDeviceProperty")))
            << "the change reached the printer's device properties";
        EXPECT_NE(r.out.find("stored: device properties"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("printing preferences"), std::string::npos) << r.out;
        EXPECT_TRUE(zq::test::SameBytes(before.preferences, after.preferences)) << "the user's printing preferences";
        ExpectChoicesKept(route.printer);
    }
}

// A new category rebuilds the printer's settings for another model and
// returns the user's own preferences to its defaults: the dialog asks first.
// Cancel on the question keeps every record byte for byte and the user's
// choices; OK goes on, and the tool names the preferences it rewrote.
TEST_F(ZqspoolPrinterInfoPreferencesTest, ANewCategoryAsksBeforeThePreferencesGo)
{
    // A category change leaves its printer on the other line: each route a
    // printer of its own.
    const ProcessResult added = zq::test::AddSamplePrinter("Ink 2", "ink");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    // The dialog's opener, its Cancel button, its category list, the entry
    // chosen in it and that entry's text.
    struct CategoryRoute {
        const char* printer;
        const char* opener;
        const char* cancel;
        const char* combo;
        const char* entry;
        const char* category;
    };
    const CategoryRoute routes[] = {
        {"Ink", "2241", "2457", "2452", "1", "Page"},
        {"Ink 2", "8428", "8427", "8422", "1", "Page"},
        {"Page", "2241", "2457", "2452", "0", "Ink"},
    };
    for (const CategoryRoute& route : routes) {
        SCOPED_TRACE(std::string(route.printer) + " through button " + route.opener);
        const std::string question = std::string("message: ") + DialogTitle(route.opener) +
                                     ": Your printing preferences for this printer go back to the defaults of the "
                                     "new model.";
        StoreChoices(route.printer);
        const Stored before = ReadStored(route.printer);
        const std::string choice = std::string(route.combo) + "=" + route.entry;
        const ProcessResult kept = Zqspool({"properties", route.printer, "--device", "--click", route.opener,
                                            "--select", choice, "--answer", "cancel", "--click", route.cancel,
                                            "--press", "cancel"});
        ASSERT_EQ(kept.exitCode, 0) << kept.err;
        EXPECT_NE(kept.out.find(question), std::string::npos) << kept.out;
        EXPECT_NE(kept.out.find("stored: nothing\n"), std::string::npos) << kept.out;
        ExpectSame(before, ReadStored(route.printer));
        ExpectChoicesKept(route.printer);

        const ProcessResult changed = Zqspool({"properties", route.printer, "--device", "--click", route.opener,
                                               "--select", choice, "--answer", "ok", "--show-text", route.combo,
                                               "--click", route.cancel, "--press", "cancel"});
        ASSERT_EQ(changed.exitCode, 0) << changed.err;
        EXPECT_NE(changed.out.find(question), std::string::npos) << changed.out;
        EXPECT_EQ(MessageCount(changed.out), 1u) << "the question alone: " << changed.out;
        EXPECT_NE(changed.out.find(std::string("text ") + route.combo + ": " + route.category + "\n"),
                  std::string::npos)
            << changed.out;
        EXPECT_NE(changed.out.find("stored: printing preferences, "), std::string::npos) << changed.out;
        EXPECT_TRUE(zq::test::DifferentBytes(before.preferences, zq::test::UserPreferences(route.printer)))
            << "the user's preferences follow the new category";
    }
}

// A new model answers with one box, titled as the dialog the user is in:
// the question when the user keeps printing preferences that the new model
// returns to its defaults (it already says that the printer keeps the change
// at once), else the word that the settings were rebuilt. The box that
// followed the question, saying nearly the same, is gone.
TEST_F(ZqspoolPrinterInfoPreferencesTest, ANewModelAnswersWithOneBoxTitledAsItsDialog)
{
    // The printer, the dialog's opener, its model list and Cancel button.
    struct ModelRoute {
        const char* printer;
        const char* opener;
        const char* models;
        const char* cancel;
    };
    const ModelRoute routes[] = {
        {"Model 1", "8428", "8423", "8427"},
        {"Model 2", "2241", "2453", "2457"},
    };
    for (const ModelRoute& route : routes) {
        for (const bool keepsPreferences : {false, true}) {
            SCOPED_TRACE(std::string(route.printer) + " through button " + route.opener +
                         (keepsPreferences ? " with printing preferences" : " without printing preferences"));
            const std::string printer = std::string(route.printer) + (keepsPreferences ? " kept" : "");
            const ProcessResult added = zq::test::AddSamplePrinter(printer, "ink");
            ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
            if (keepsPreferences)
                StoreChoices(printer);
            // The model not chosen: the generic model (0) is the first entry.
            const ProcessResult changed = Zqspool({"properties", printer, "--device", "--click", route.opener,
                                                   "--select", std::string(route.models) + "=1", "--answer", "ok",
                                                   "--show-text", route.models, "--click", route.cancel, "--press",
                                                   "cancel"});
            ASSERT_EQ(changed.exitCode, 0) << changed.err;
            const std::string box =
                std::string("message: ") + DialogTitle(route.opener) + ": " +
                (keepsPreferences ? "Your printing preferences for this printer go back to the defaults of the new "
                                    "model."
                                  : "The settings were rebuilt for the chosen model.");
            EXPECT_NE(changed.out.find(box), std::string::npos) << changed.out;
            EXPECT_EQ(MessageCount(changed.out), 1u) << changed.out;
            EXPECT_NE(changed.out.find("ZQMDLNAME"), std::string::npos) << "the model was taken: " << changed.out;
            EXPECT_EQ(changed.out.find("text " + std::string(route.models) + ": Generic"), std::string::npos)
                << changed.out;
        }
    }
}

} // namespace
