// Arbitrary bytes as the per-user records of a printer: the confidential-job
// record Data001 (as stored, or protected so that its content is arbitrary),
// the job user records Data002 (per user and printer-wide) and Data003. They
// are loaded into the settings of the ink driver model, reconciled, and
// copied into a DEVMODE with the next job's record kept in step. Whatever the
// records hold, nothing is read or written outside them or the DEVMODE, and
// the DEVMODE's credential texts stay terminated within their fields.
//
// The first byte chooses: bit 0 Data001 protected, bits 1 to 3 which of the
// other values are stored, bit 4 values one byte short, bit 5 the DEVMODE's
// strings kept in clear, bit 6 the confidential job on, bit 7 a password job.
// The records follow, 96 bytes each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datamgr/StoredUserData.h"
#include "datamgr/UserRecords.h"
#include "platform/Registry.h"
#include "services/ZQRegCtrl.h"
#include "tests/datamgr/LineRig.h"

namespace {

using zq::test::DriverLine;
using zq::test::LineRig;

class Host : public DataMgr::IStoredUserDataHost {
public:
    explicit Host(LineRig& rig) : rig_(rig) {}
    HANDLE GetPrinterHandle() override { return rig_.base.Printer(); }
    UICore::CUICore* FindUICore() override { return rig_.base.engine.get(); }
    DataMgr::CLogPrinterCommon* FindLogPrinter() override { return rig_.base.summary.get(); }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return rig_.base.PrinterInfo(); }
    DataMgr::CLogPrinterCommon* GetLogPrinter() override { return FindLogPrinter(); }

private:
    LineRig& rig_;
};

struct Machine {
    zq::test::ScopedSystemRoot root;
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    LineRig rig{driver, DriverLine::Ink};
    Host host{rig};
    std::u16string userKey;

    Machine()
    {
        if (!driver.Ready() || !rig.Open() ||
            !DataMgr::BuildUserKeyPath(rig.base.Printer(), rig.base.PrinterInfo(), userKey)) {
            std::abort();
        }
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool WideTerminated(const BYTE* image, std::size_t offset, std::size_t chars)
{
    for (std::size_t i = 0; i < chars; ++i) {
        if (image[offset + 2 * i] == 0 && image[offset + 2 * i + 1] == 0) {
            return true;
        }
    }
    return false;
}

void StoreValues(Machine& machine, std::uint8_t control, const std::vector<std::vector<BYTE>>& records)
{
    HANDLE printer = machine.rig.base.Printer();
    CZQRegCtrl().DeleteRegistryKeyTree(HKEY_CURRENT_USER, machine.userKey.c_str());
    DeletePrinterDataW(printer, const_cast<LPWSTR>(DataMgr::kUserAuthValue));
    CZQRegCtrl key;
    Require(key.Create(HKEY_CURRENT_USER, machine.userKey.c_str(), nullptr));
    std::vector<BYTE> first = records[0];
    if ((control & 0x1) != 0 && first.size() == DataMgr::kUserRecordSize) {
        DataMgr::SUserRecord record{};
        std::memcpy(record.data(), first.data(), first.size());
        DataMgr::ProtectUserRecord(record, first);
    }
    key.SetBinary(DataMgr::kConfidentialJobValue, first.data(), static_cast<DWORD>(first.size()));
    if ((control & 0x2) != 0) {
        key.SetBinary(DataMgr::kUserAuthValue, records[1].data(), static_cast<DWORD>(records[1].size()));
    }
    if ((control & 0x4) != 0) {
        key.SetBinary(DataMgr::kNextJobUserValue, records[2].data(), static_cast<DWORD>(records[2].size()));
    }
    if ((control & 0x8) != 0) {
        std::vector<BYTE> printerWide = records[3];
        SetPrinterDataW(printer, const_cast<LPWSTR>(DataMgr::kUserAuthValue), REG_BINARY, printerWide.data(),
                        static_cast<DWORD>(printerWide.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    Machine& machine = TheMachine();
    const std::uint8_t control = data[0];
    const std::size_t recordBytes = (control & 0x10) != 0 ? DataMgr::kUserRecordSize - 1 : DataMgr::kUserRecordSize;
    std::vector<std::vector<BYTE>> records;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t from = std::min(size, 1 + i * DataMgr::kUserRecordSize);
        const std::size_t to = std::min(size, from + recordBytes);
        records.emplace_back(data + from, data + to);
    }
    StoreValues(machine, control, records);

    DataMgr::CStoredUserData stored(machine.host);
    stored.LoadStoredUserData();
    stored.ReconcileJobTypeAfterLoad(DataMgr::kReconcileAfterLoad);

    ConvDev::CConvDevCommon& converter = *machine.rig.converter;
    std::vector<BYTE> image(converter.CachedDefaultDEVMODE(), converter.CachedDefaultDEVMODE() + ConvDev::kDevModeSize);
    BYTE* bytes = image.data();
    ConvDev::SetBits(bytes, 2316, ConvDev::kStateStringsScrambled, (control & 0x20) == 0);
    ConvDev::SetBits(bytes, 2448, ConvDev::Bit(8), (control & 0x40) != 0);
    ConvDev::WriteRecordU32(bytes, 3188, (control & 0x80) != 0 ? 3 : 1);
    Require(converter.WriteJobCredentials(bytes) == 1);
    Require(converter.UpdateNextJobUserRecord(bytes) == 1);
    Require(WideTerminated(bytes, 3196, 8) && WideTerminated(bytes, 3212, 16) && WideTerminated(bytes, 3244, 16));
    Require(std::memchr(bytes + 3536, 0, 84) != nullptr);
    return 0;
}
