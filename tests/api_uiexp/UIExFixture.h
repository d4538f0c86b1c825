// The sample driver installed on a private system root with an ink model the
// test may patch, and the extended UI object asked as the export asks it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "datamgr/DataManagerInk.h"
#include "platform/Bitness.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

namespace fs = std::filesystem;

struct ModelPatch {
    std::string from;
    std::string to;
};

// The ink model's flag words: the first (F) and second (G) flag words of the
// logical printer.
inline ModelPatch FirstFlagWord(const char* value)
{
    return {"<C1 v=\"0x10000000\"/>", std::string("<C1 v=\"") + value + "\"/>"};
}
inline ModelPatch SecondFlagWord(const char* value)
{
    return {"<C2 v=\"0x80003\"/>", std::string("<C2 v=\"") + value + "\"/>"};
}

// A status reply as the printer frames it: a header line ending in "ST2",
// CR LF, the u16 total and the fields {type, length, data}.
inline std::string StatusReply(const std::vector<std::pair<int, std::string>>& fields)
{
    std::string binary;
    for (const auto& [type, data] : fields)
        binary += std::string{static_cast<char>(type), static_cast<char>(data.size())} + data;
    const size_t total = binary.size() + 2;
    return "ST2\r\n" + std::string{static_cast<char>(total & 0xFF), static_cast<char>(total >> 8)} + binary;
}

class UIExFixture : public ::testing::Test {
protected:
    void Install(const std::vector<ModelPatch>& patches = {}, const std::vector<ModelPatch>& iniPatches = {})
    {
        // The driver's files, patched, outside the system root they are installed into.
        std::string folder = (fs::temp_directory_path() / "zquiexdata.XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(folder.data()));
        dataDir_ = folder;
        const fs::path data = dataDir_;
        fs::copy(fs::path(ZQ_SAMPLE_DRIVER_DIR), data,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string model = ReadFileBytes(data / "ZQCFGXI.XML");
        for (const ModelPatch& patch : patches) {
            const size_t at = model.find(patch.from);
            ASSERT_NE(std::string::npos, at) << patch.from;
            model.replace(at, patch.from.size(), patch.to);
        }
        WriteFileBytes(data / "ZQCFGXI.XML", model);
        std::string ini = ReadFileBytes(data / "ZQDRV.INI");
        for (const ModelPatch& patch : iniPatches) {
            const size_t at = ini.find(patch.from);
            ASSERT_NE(std::string::npos, at) << patch.from;
            ini.replace(at, patch.from.size(), patch.to);
        }
        WriteFileBytes(data / "ZQDRV.INI", ini);
        driver_ = std::make_unique<DriverInstallation>(data);
        ASSERT_TRUE(driver_->Ready()) << driver_->Error();
        ASSERT_TRUE(driver_->InstallDataManagerModules()) << driver_->Error();
        ASSERT_TRUE(driver_->StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_->Error();
    }

    HANDLE Printer() const { return driver_->Printer(DriverLine::Ink); }

    // The printer's DEVMODE after `change` set the settings it wants.
    std::vector<BYTE> DevMode(const std::function<void(DataMgr::CDataManagerInk&)>& change = {})
    {
        DataMgr::CDataManagerInk manager;
        EXPECT_NE(0, manager.Initialize(Printer(), DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, 12, 0));
        // The converter applies the stored settings when it is made: before the change.
        ConvDev::IConvDev* converter = manager.GetConvDev();
        if (change)
            change(manager);
        std::vector<BYTE> devmode(4080);
        EXPECT_NE(nullptr, converter);
        if (converter != nullptr) {
            EXPECT_NE(0, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(devmode.data()), 4080));
        }
        return devmode;
    }

    static LONG Call(LONG code, LONG subCode, void* input, void* output)
    {
        return UIExpFunc::CreateDRVUIExFuncInk()->Dispatch(code, subCode, input, output);
    }

    DWORD StartJob(const char16_t* document)
    {
        DOC_INFO_1W doc{};
        doc.pDocName = const_cast<LPWSTR>(document);
        const DWORD id = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(0u, id);
        EXPECT_TRUE(EndDocPrinter(Printer()));
        return id;
    }

    void SetPrinterDword(const char16_t* name, DWORD value)
    {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetPrinterDataW(Printer(), const_cast<LPWSTR>(name), REG_DWORD,
                                                                     reinterpret_cast<LPBYTE>(&value), sizeof(value)));
    }

    // The status monitor of the printer: its information library, a record of
    // kind 3 naming the communication library, which answers `reply`.
    void InstallStatusMonitor(const std::string& reply)
    {
        const fs::path folder = DriverInstallation::DriverFolder();
        const fs::path lib(ZQ_BUILD_LIB_DIR);
        fs::copy_file(lib / "libzqstminfo.so", folder / ForBuild<std::string>("libZQSTM32.so", "libZQSTM64.so"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(lib / "libzqstmstatus.so", folder / "libZQSTMCOM.so", fs::copy_options::overwrite_existing);
        for (const char* program : {"ZQSTMMAIN", "ZQSTMSET", "ZQSTMMON", "ZQSTMID"})
            fs::copy_file("/bin/true", folder / program, fs::copy_options::overwrite_existing);
        WriteFileBytes(SystemRoot() / "stminfo" / "kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\n"
                                                           "ZQSTMID.EXE\nunused\n1\nunused\nZQSTMCOM.DLL\n");
        WriteFileBytes(SystemRoot() / "stmstatus" / "reply", reply);
    }

    void TearDown() override
    {
        driver_.reset();
        if (!dataDir_.empty())
            fs::remove_all(dataDir_);
    }

    ScopedSystemRoot root_;
    fs::path dataDir_;
    std::unique_ptr<DriverInstallation> driver_;
};

} // namespace zq::test
