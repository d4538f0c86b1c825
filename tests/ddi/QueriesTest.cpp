// The colour-profile, job-attribute, print-query, upgrade and spooler
// capability calls over the sample driver.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/ddi/DdiLineFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DevModeBytes;
using zq::test::DriverLine;
using zq::test::StoreProperty;

constexpr char16_t kSrgb[] = u"sRGB Color Space Profile.icm";

// Wraps the calls under test so that a test names only the arguments it varies. The color profile
// wrapper leaves the size and flags in members, where a test can see what the call did to them.
class Queries : public zq::test::DdiLineFixture {
protected:
    BOOL ColorProfile(DEVMODEW* devMode, std::u16string* name, ULONG mode = QCP_DEVICEPROFILE, ULONG size = 520)
    {
        // The size is in bytes: 520 bytes are 260 characters, and the buffer has 261. The fill
        // character makes text that was not written by the call stand out.
        std::vector<WCHAR> buffer(size / 2 + 1, u'#');
        profileSize = size;
        profileFlags = 0;
        DDI::CZQUnivDDI entry;
        const BOOL answer = entry.QueryColorProfile(Printer(DriverLine::Ink), devMode, mode, buffer.data(),
                                                    &profileSize, &profileFlags);
        // The name is read only after success, because a refused call leaves the buffer filled
        // with '#' and without a terminator.
        if (name)
            *name = answer ? std::u16string(buffer.data()) : std::u16string();
        return answer;
    }
    BOOL JobAttributes(DEVMODEW* devMode, DWORD level, ATTRIBUTE_INFO_4& info)
    {
        DDI::CZQUnivDDI entry;
        // The level 4 structure is passed for every level, so there is room for whichever level
        // the call accepts.
        return entry.QueryJobAttributes(Printer(DriverLine::Ink), devMode, level, reinterpret_cast<LPBYTE>(&info));
    }
    DWORD StateWord(std::vector<BYTE>& record)
    {
        auto hub = Open(DriverLine::Ink);
        DWORD state = 0;
        // A failed read is reported as a test failure and leaves the state at 0.
        EXPECT_EQ(hub->GetConvDev()->GetDEVMODEStateFlags(AsDevMode(record), 4080, &state), 1);
        return state;
    }
    ULONG profileSize = 0;
    ULONG profileFlags = 0;
};

TEST_F(Queries, ColorProfileBufferAndMode)
{
    auto record = DevModeWith(DriverLine::Ink, 14, 1);
    SetLastError(0);
    // One byte short of the 520 needed: the call refuses, sets the error and puts the needed size
    // into profileSize.
    EXPECT_FALSE(ColorProfile(AsDevMode(record), nullptr, QCP_DEVICEPROFILE, 519));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(profileSize, 520u);
    EXPECT_TRUE(lines.empty()) << "refused before any data manager";
    // These modes are refused without an error code, so the last error must still be the 0 set
    // just before the call.
    for (ULONG mode : {1u, 2u}) {
        SetLastError(0);
        EXPECT_FALSE(ColorProfile(AsDevMode(record), nullptr, mode)) << mode;
        EXPECT_EQ(GetLastError(), 0u) << mode;
    }
    EXPECT_FALSE(ColorProfile(nullptr, nullptr));
}

TEST_F(Queries, ColorProfileNames)
{
    // The value of function 82 selects the profile: 1 and 3 give the sRGB file, 2 gives the name
    // from the driver's INI, and 4 gives no profile. The last row sets function 6 instead and also
    // gets FALSE.
    const struct {
        DWORD functionId;
        DWORD value;
        BOOL answer;
        std::u16string name;
    } rows[] = {
        {82, 1, TRUE, kSrgb},
        {82, 3, TRUE, kSrgb},
        {82, 2, TRUE, u"ZQSTD.ICM"},
        {82, 4, FALSE, std::u16string()},
        {6, 1, FALSE, std::u16string()},
    };
    for (const auto& row : rows) {
        auto record = DevModeWith(DriverLine::Ink, row.functionId, row.value);
        std::u16string name;
        EXPECT_EQ(ColorProfile(AsDevMode(record), &name), row.answer) << row.functionId << "=" << row.value;
        EXPECT_EQ(name, row.name) << row.functionId << "=" << row.value;
        if (row.answer) {
            EXPECT_EQ(profileFlags, static_cast<ULONG>(QCP_PROFILEDISK));
            EXPECT_EQ(profileSize, 520u) << "the size is left as it was";
        }
    }
}

TEST_F(Queries, StandardProfileWithoutItsIniValue)
{
    // Leaves the key in place with nothing after the equals sign. Value 2 takes its name from this
    // key, so the query must answer FALSE and not hand out an empty name.
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "StandardICCProfile=ZQSTD.ICM", "StandardICCProfile="));
    auto record = DevModeWith(DriverLine::Ink, 82, 2);
    EXPECT_FALSE(ColorProfile(AsDevMode(record), nullptr));
}

// A line whose converter reads the job settings from a table, so that the
// rows below name the settings the query sees.
class ScriptedLine : public zq::test::TestDataManagerLine {
public:
    using Items = std::map<DWORD, DWORD>;
    // Keeps a pointer and makes no copy, so the table must outlive the line and the converters
    // made from it.
    ScriptedLine(const Items* items) : TestDataManagerLine(DriverLine::Ink), items_(items) { builtInStore = true; }
    class Converter : public zq::test::TestConvDevLine {
    public:
        explicit Converter(const Items* items) : TestConvDevLine(ConvDev::ProductLine::Ink), items_(items) {}
        // Looks at the table alone and ignores the DEVMODE. For a setting without an entry it
        // answers FALSE and leaves the value untouched, which lets a row leave settings out.
        BOOL GetDEVMODEItem(const DEVMODEW*, DWORD, DWORD functionId, DWORD* value) override
        {
            const auto found = items_->find(functionId);
            if (found == items_->end())
                return FALSE;
            *value = found->second;
            return TRUE;
        }
        // Unlike a missing setting, missing flags still count as a successful read, with the value
        // 0.
        int GetDEVMODEPrinterFlags(const DEVMODEW*, DWORD, DWORD* flags) override
        {
            const auto found = items_->find(kPrinterFlags);
            *flags = found == items_->end() ? 0 : found->second;
            return 1;
        }

    private:
        const Items* items_;
    };
    std::unique_ptr<ConvDev::CConvDevCommon> CreateConvDev() override { return std::make_unique<Converter>(items_); }
    // The key of the printer-flags word in the table.
    static constexpr DWORD kPrinterFlags = 0xFFFF;

private:
    const Items* items_;
};

TEST_F(Queries, JobAttributesReverseOrderAndNup)
{
    const DWORD byPrinter = ScriptedLine::kPrinterFlags;
    // State is 1 in just those rows where the job is reversed but the driver does not do it
    // (jobOrder 1, drvOrder 0), which leaves the work to the print processor. In the second row
    // that also raises the pages per side to 2. The last row has the same function 31 but no
    // reversal, so it stays at 1 page.
    const struct {
        ScriptedLine::Items items;
        DWORD pages, jobOrder, drvOrder, copies, state;
    } rows[] = {
        {{{17, 1}, {20, 2}}, 1, 1, 1, 1, 0},          // the driver reverses its own N-up
        {{{17, 1}, {20, 0}, {31, 1}}, 2, 1, 0, 1, 1}, // the print processor reverses two pages a side
        {{{17, 1}}, 1, 1, 0, 1, 1},
        {{{17, 1}, {26, 1}}, 1, 1, 1, 1, 0}, // two-sided, booklet, preview, arranger or the printer:
        {{{17, 1}, {28, 3}}, 1, 1, 1, 1, 0}, // the driver reverses
        {{{17, 1}, {113, 1}}, 1, 1, 1, 1, 0},
        {{{17, 1}, {112, 2}}, 1, 1, 1, 1, 0},
        {{{17, 1}, {112, 1}}, 1, 1, 0, 1, 1},
        {{{17, 1}, {byPrinter, 0x100000}}, 1, 1, 1, 1, 0},
        {{{17, 0}, {20, 3}, {14, 5}}, 1, 0, 0, 5, 0}, // no reverse order: the driver does the N-up
        {{{17, 2}, {31, 1}}, 1, 0, 0, 1, 0},
    };
    for (const auto& row : rows) {
        // Installed anew for each row, before the query makes its data manager. The captured row
        // is an element of the array, so the table pointer stays valid for the whole pass.
        DDI::SetLineDataManagerMaker([&row](int) -> std::unique_ptr<DataMgr::CDataManagerCommon> {
            return std::make_unique<ScriptedLine>(&row.items);
        });
        // The record is needed for its size and its state word; the settings the query sees come
        // from the row's table.
        auto record = DevModeWith(DriverLine::Ink, 14, 1);
        ATTRIBUTE_INFO_4 info{};
        ASSERT_TRUE(JobAttributes(AsDevMode(record), 1, info));
        const std::string label = "row with " + std::to_string(row.items.size()) + " settings, pages " +
                                  std::to_string(row.pages) + ", copies " + std::to_string(row.copies);
        EXPECT_EQ(info.dwJobNumberOfPagesPerSide, row.pages) << label;
        EXPECT_EQ(info.dwDrvNumberOfPagesPerSide, row.pages) << label;
        EXPECT_EQ(info.dwJobPageOrderFlags, row.jobOrder) << label;
        EXPECT_EQ(info.dwDrvPageOrderFlags, row.drvOrder) << label;
        EXPECT_EQ(info.dwJobNumberOfCopies, row.copies) << label;
        EXPECT_EQ(info.dwDrvNumberOfCopies, row.copies) << label;
        EXPECT_EQ(info.dwNupBorderFlags, 1u) << label;
        // Only bit 0 is compared, because the other bits of the state word say nothing about the
        // page order.
        EXPECT_EQ(StateWord(record) & 1u, row.state) << "the caller's DEVMODE tells who reverses; " << label;
    }
}

TEST_F(Queries, JobAttributesLevelsAndForeignDevMode)
{
    // Just the 220 public bytes without driver data, so the answers below are defaults and not
    // settings read from a record.
    auto foreign = DevModeBytes(220, 0);
    const auto before = foreign;
    ATTRIBUTE_INFO_4 info{};
    // With this fill, a member that the call leaves alone reads 0xABABABAB, so the zeros expected
    // below must have been written.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_TRUE(JobAttributes(AsDevMode(foreign), 4, info));
    EXPECT_EQ(info.dwJobNumberOfPagesPerSide, 1u);
    EXPECT_EQ(info.dwJobNumberOfCopies, 1u);
    EXPECT_EQ(info.dwJobPageOrderFlags, 0u);
    EXPECT_EQ(info.dwNupBorderFlags, 1u);
    EXPECT_EQ(info.dwColorOptimization, 0u);
    EXPECT_EQ(info.dmPrintQuality, 0);
    EXPECT_EQ(info.dwDuplexFlags, 2u);
    EXPECT_EQ(info.dwNupDirection, 1u);
    EXPECT_EQ(info.dwBookletFlags, 0u);
    EXPECT_EQ(info.dwScalingPercentX, 100u);
    EXPECT_EQ(info.dwScalingPercentY, 100u);
    EXPECT_EQ(foreign, before) << "a public DEVMODE has no state word to write";

    // Filled again, since the level 4 call has written the color member that level 1 must leave
    // alone.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_TRUE(JobAttributes(AsDevMode(foreign), 1, info));
    EXPECT_EQ(info.dwColorOptimization, 0xABABABABu) << "level 1 ends before the colour member";
    // One below and one above the levels 1 to 4 of the structure.
    for (DWORD level : {0u, 5u})
        EXPECT_FALSE(JobAttributes(AsDevMode(foreign), level, info)) << level;
    EXPECT_FALSE(JobAttributes(nullptr, 1, info));
}

TEST_F(Queries, PrintQueryAnswersTrueAndTouchesNothing)
{
    // Text the call must not replace; together with the empty list of lines it shows that the
    // query answers without making a data manager.
    WCHAR error[8] = u"keep";
    DEVQUERYPRINT_INFO info{};
    info.hPrinter = Printer(DriverLine::Ink);
    info.pszErrorStr = error;
    info.cchErrorStr = 8;
    DDI::CZQUnivDDI entry;
    EXPECT_TRUE(entry.DevQueryPrintEx(&info));
    EXPECT_EQ(std::u16string(error), u"keep");
    EXPECT_TRUE(lines.empty());
}

TEST_F(Queries, SpoolerCapabilitiesTakeTheLineFromALargeEnoughDevMode)
{
    StoreProperty(Printer(DriverLine::Ink), 1);
    DDI::CZQUnivDDI entry;
    auto page = DevModeBytes(220, 3704, 12);
    auto small = DevModeBytes(220, 3703, 12);
    entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_PAPERNAMES, nullptr, 0, AsDevMode(page));
    entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_MEDIAREADY, nullptr, 0, AsDevMode(small));
    EXPECT_EQ(lines, (std::vector<int>{2, 1}));
    SetLastError(0);
    // Without a DEVMODE the call fails instead of falling back to the printer's record.
    EXPECT_EQ(entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_PAPERNAMES, nullptr, 0, nullptr),
              static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Queries, SpoolerCapabilitiesAnswerAsTheDeviceCapabilitiesDo)
{
    auto record = DevModeWith(DriverLine::Ink, 14, 1);
    DDI::CZQUnivDDI entry;
    // With a null output buffer the call only answers the number of entries, which is then
    // compared with the answer of DeviceCapabilities.
    const DWORD names = entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_PAPERNAMES, nullptr, 0,
                                            AsDevMode(record));
    EXPECT_EQ(names, entry.DeviceCapabilities(Printer(DriverLine::Ink), nullptr, DC_PAPERNAMES, nullptr, nullptr));
    const DWORD ready = entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_MEDIAREADY, nullptr, 0,
                                            AsDevMode(record));
    EXPECT_EQ(ready, names - 2) << "the user size is never ready, nor the paper only printed fitted (element 300)";
    // Each name takes a slot of 64 characters. The call below passes 0 after the buffer, just as
    // the counting calls do, so the buffer has to be sized from the count received before.
    std::vector<WCHAR> slots(64 * ready);
    EXPECT_EQ(entry.SplDeviceCaps(Printer(DriverLine::Ink), nullptr, DC_MEDIAREADY, slots.data(), 0, AsDevMode(record)),
              ready);
}

// Runs the upgrade call on a printer name and then reads the printer's data directly, so the
// checks do not rely on what the call answers.
class Upgrade : public zq::test::DdiLineFixture {
protected:
    BOOL Run(const std::u16string& name, DWORD level = 1)
    {
        // The structure borrows the name's characters, which stay valid because the caller's
        // string outlives the call.
        DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(name.c_str()), nullptr};
        DDI::CZQUnivDDI entry;
        return entry.UpgradePrinter(level, reinterpret_cast<LPBYTE>(&info));
    }
    std::vector<BYTE> Record(HANDLE printer)
    {
        // Larger than the 1616 bytes expected, so a record of a wrong, longer size would be
        // returned with that size and fail the check on it.
        std::vector<BYTE> record(2000);
        DWORD type = 0;
        DWORD read = 0;
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), &type, record.data(), 2000, &read) !=
            ERROR_SUCCESS)
            return {};
        record.resize(read);
        return record;
    }
    bool HasValue(HANDLE printer, const char16_t* name)
    {
        BYTE data[64];
        DWORD type = 0;
        DWORD read = 0;
        // Unlike a mere presence check, this needs the whole value to fit into the 64 bytes, which
        // is enough for the short probe value.
        return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data, sizeof(data), &read) == ERROR_SUCCESS;
    }
};

TEST_F(Upgrade, RebuildsAMissingRecordOnThePrinterBeforeTheComma)
{
    // Adds a section with a probe value in front of an existing one, whose header is put back. The
    // probe can reach the printer only if the upgrade copies the INI's printer data.
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "[PrnterInfo]", "[PrinterDriverData]\nUpgradeProbe=1\n\n[PrnterInfo]"));
    HANDLE printer = Printer(DriverLine::Ink);
    const std::u16string name = std::u16string(zq::test::DriverInstallation::PrinterName(DriverLine::Ink));
    // Opening the printer works only if the name is cut at the comma; with the suffix left on, no
    // record would be stored.
    EXPECT_TRUE(Run(name + u",LocalsplOnly"));
    const auto record = Record(printer);
    ASSERT_EQ(record.size(), 1616u);
    auto hub = Open(DriverLine::Ink);
    EXPECT_EQ(hub->GetConvProp()->CheckPROPERTY(record.data(), 1616), 3);
    EXPECT_TRUE(HasValue(printer, u"UpgradeProbe")) << "the driver's printer data follow the new record";
}

TEST_F(Upgrade, ValidRecordChangesNothing)
{
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "[PrnterInfo]", "[PrinterDriverData]\nUpgradeProbe=1\n\n[PrnterInfo]"));
    HANDLE printer = Printer(DriverLine::Ink);
    const std::u16string name = std::u16string(zq::test::DriverInstallation::PrinterName(DriverLine::Ink));
    // The first run finds no record, so it builds one and copies the probe value; that is the
    // starting point for the second run.
    ASSERT_TRUE(Run(name));
    ASSERT_TRUE(HasValue(printer, u"UpgradeProbe"));
    // Removed so that a second copy of the INI would be noticed: the value could come back only
    // through the next run.
    ASSERT_EQ(DeletePrinterDataW(printer, const_cast<LPWSTR>(u"UpgradeProbe")), static_cast<DWORD>(ERROR_SUCCESS));
    const auto stored = Record(printer);
    EXPECT_TRUE(Run(name));
    EXPECT_EQ(Record(printer), stored);
    EXPECT_FALSE(HasValue(printer, u"UpgradeProbe")) << "no copy of the driver INI";
}

TEST_F(Upgrade, NeverFails)
{
    // An unknown printer, a different level and a missing structure must all be answered with
    // TRUE, and the empty list at the end shows that none of them got as far as making a data
    // manager.
    EXPECT_TRUE(Run(u"No Such Printer"));
    EXPECT_TRUE(Run(u"No Such Printer,Either"));
    EXPECT_TRUE(Run(u"Ink Printer", 3));
    DDI::CZQUnivDDI entry;
    EXPECT_TRUE(entry.UpgradePrinter(1, nullptr));
    EXPECT_TRUE(lines.empty());
}

} // namespace
