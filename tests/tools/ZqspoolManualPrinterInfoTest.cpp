// zqspool dialog on the manual printer-information dialog of the sample ink
// printer: its picture with every control, and the update from the printer
// through the installed core module stand-in, confirmed with OK; as for
// every dialog run, what the dialog wrote into the printer's data is put
// back when the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "standins/StandinFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
namespace module = zq::standin::extmodule;

using zq::test::Zqspool;

constexpr char kDialog[] = "2450";
constexpr char kUpdate[] = "2451";
// 240 dialog units at 1.5 pixels each.
constexpr unsigned kDialogWidth = 360;

std::vector<BYTE> PrinterData(const char16_t* printerName, const char16_t* name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr))
        return {};
    DWORD type = 0;
    DWORD needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (needed == 0 ||
        GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data.data(), needed, &needed) != ERROR_SUCCESS)
        data.clear();
    ClosePrinter(printer);
    return data;
}

class ZqspoolManualPrinterInfoTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink Printer", "ink"); }
    std::string Picture() const { return (root.path() / "printerinfo.png").string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

TEST_F(ZqspoolManualPrinterInfoTest, TheDialogIsWrittenWithItsControls)
{
    const ProcessResult r = Zqspool({"dialog", "Ink Printer", kDialog, "--screenshot", Picture()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zq::test::PngSize(Picture()).first, kDialogWidth);
}

TEST_F(ZqspoolManualPrinterInfoTest, UpdateFromThePrinterThenOK)
{
    // An ink printer (A bit 3) named ZQ-7000 that reports another model.
    std::string record(module::kPrinterRecordSize, '\0');
    record[152] = 0x08;
    const std::u16string name = u"ZQ-7000";
    for (std::size_t i = 0; i < name.size(); ++i)
        record[24 + i * 2] = static_cast<char>(name[i]);
    const fs::path folder = zq::SystemRoot() / module::kFolder;
    fs::create_directories(folder);
    zq::test::WriteFileBytes(folder / module::kRecord, record);
    zq::test::WriteFileBytes(folder / module::kModelChanged, "1");

    const ProcessResult r = Zqspool(
        {"dialog", "Ink Printer", kDialog, "--click", kUpdate, "--screenshot", Picture(), "--ok"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("message: Printer Information: The printer's model and options were taken over. -> ok\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("result: 1\n"), std::string::npos) << r.out;
    std::string calls;
    ASSERT_TRUE(zq::standin::ReadAll(module::kFolder, module::kCalls, calls));
    EXPECT_NE(calls.find("init Ink Printer 2\ncheck\nupdateinfo ffffffffffffffff\n"), std::string::npos) << calls;
    EXPECT_TRUE(PrinterData(u"Ink Printer", u"ZQMDLNAME").empty()) << "the run leaves the printer as it was";
    EXPECT_EQ(zq::test::PngSize(Picture()).first, kDialogWidth);
}

// The files of the driver's data folder (the printer's own copies of the
// models and the style template, their compiled forms), path by path.
std::map<std::string, std::string> DriverDataFiles()
{
    std::map<std::string, std::string> files;
    const fs::path folder = zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver");
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files[fs::relative(it->path(), folder).string()] = zq::test::ReadFileBytes(it->path());
    }
    return files;
}

// OK on another category changes the printer's model, which deletes the
// printer's own copies of the driver's files; a dialog run stores nothing, so
// they are there again as they were once it ends.
TEST_F(ZqspoolManualPrinterInfoTest, AModelChangedInADialogRunLeavesThePrintersCopies)
{
    // The compiled copies are made by the first opening of the printer's UI.
    ASSERT_EQ(Zqspool({"dialog", "Ink Printer", kDialog}).exitCode, 0);
    const std::map<std::string, std::string> before = DriverDataFiles();
    std::size_t modelCopies = 0;
    for (const auto& [path, bytes] : before)
        modelCopies += path.find('{') == 0 && path.size() > 12 &&
                       path.compare(path.size() - 12, 12, "/ZQCFGXI.XML") == 0;
    ASSERT_EQ(modelCopies, 1u) << "the printer's own copy of the ink model";

    const ProcessResult r = Zqspool(
        {"dialog", "Ink Printer", kDialog, "--select", "2452=1", "--answer", "yes", "--click", "2456"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(r.out.find("The settings were rebuilt for the chosen model."), std::string::npos)
        << "the model was changed\n"
        << r.out;
    const std::map<std::string, std::string> after = DriverDataFiles();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, bytes] : before) {
        const auto kept = after.find(path);
        EXPECT_TRUE(kept != after.end() && kept->second == bytes) << path;
    }
}

} // namespace
