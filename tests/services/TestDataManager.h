// A data manager for the printer-communication tests: printer records read
// from the spooler, the settings-store stand-in, a path table the test fills,
// and DEVMODE items, launch flags, model inks and a language the test sets.
#pragma once

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/DataManagerAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

// Looks a path id up in a map the test fills. The folder, ini and location mode queries give fixed
// answers.
class MapFilePath : public IFilePath {
public:
    std::map<FileUtil::FilePathId, std::u16string> paths;

    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        const auto found = paths.find(id);
        // size() leaves out the terminator, so a path as long as the capacity is refused too: 9
        // characters need a capacity of 10. On refusal the buffer is left as it was.
        if (found == paths.end() || buffer == nullptr || found->second.size() >= capacity)
            return 0;
        lstrcpynW(buffer, found->second.c_str(), static_cast<int>(capacity));
        return 1;
    }
    int GetFolder(FileUtil::FilePathId, LPWSTR, DWORD, LPCWSTR) override { return 0; }
    int GetIniString(FileUtil::FilePathId, LPWSTR, DWORD) override { return 0; }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 1; }
    int IsLocationMode2() override { return 0; }
};

class FakeDevmodeItems : public DataMgr::IDevmodeItemReader {
public:
    int layout = DataMgr::kDevmodeLayoutCurrent;
    std::map<DWORD, DWORD> items;
    // Item ids in call order. An id is noted before the lookup, so requests that end in FALSE are
    // listed as well.
    std::vector<DWORD> asked;

    // The DEVMODE's contents are not looked at. Any non-null pointer gets the layout the test set,
    // null gets 0.
    int CheckDEVMODE(const DEVMODEW* devmode, DWORD) override { return devmode != nullptr ? layout : 0; }
    // Values come from the items map, not from the DEVMODE, which only has to be non-null. On
    // FALSE the output value is left untouched.
    BOOL GetDEVMODEItem(const DEVMODEW* devmode, DWORD, DWORD item, DWORD* value) override
    {
        asked.push_back(item);
        const auto found = items.find(item);
        if (devmode == nullptr || found == items.end())
            return FALSE;
        *value = found->second;
        return TRUE;
    }
};

class FakeLogPrinter : public DataMgr::ILogPrinterSummary {
public:
    // Answers both GetLaunchFlags and GetPrinterCapsCommon, so a test can't set the two apart.
    DWORD launchFlags = 0;
    std::vector<DWORD> inkIds; // model ink list: id per slot

    DWORD GetLaunchFlags() override { return launchFlags; }
    DWORD GetPrinterType() const override { return 0; }
    DWORD GetPrinterCapsCommon() const override { return launchFlags; }
    DWORD GetLineCaps1() const override { return 0; }
    DWORD GetLineCaps2() const override { return 0; }
    // The reported value is the slot number itself. With inkIds {7, 9}, slot 1 gives id 9 and
    // value 1, and slot 2 returns FALSE because it is past the end.
    BOOL GetInkEntry(DWORD slot, DWORD* id, DWORD* value, LPWSTR name, DWORD nameChars) override
    {
        if (slot >= inkIds.size() || id == nullptr || value == nullptr)
            return FALSE;
        *id = inkIds[slot];
        *value = slot;
        if (name != nullptr && nameChars != 0)
            name[0] = u'\0';
        return TRUE;
    }
};

// Hands out pointers to its own members and caches, so it must outlive the code under test.
// Printer records, driver record and settings store are made at the first request that finds a
// printer handle or succeeds, then kept; a later change of handle does not refresh them.
class TestDataManager : public DataMgr::IDataManagerAccess {
public:
    // Filled by the test before use.
    MapFilePath paths;
    FakeDevmodeItems convDev;
    FakeLogPrinter logPrinter;
    bool hasLogPrinter = true;
    bool hasUICore = true;
    bool initializeSucceeds = true;
    // While this is empty, GetLanguageId fails with E_FAIL and leaves its output alone.
    std::optional<WORD> language;
    // A printer name as another spooler might hand it over.
    std::optional<std::u16string> printerName;
    // Set by Initialize or directly by the test. It is not closed here, so closing it stays with
    // the test.
    HANDLE printer = nullptr;
    int initializeCalls = 0;

    // The call is counted and the handle stored even when the test has asked for a failure.
    BOOL Initialize(HANDLE handle) override
    {
        ++initializeCalls;
        printer = handle;
        return initializeSucceeds ? TRUE : FALSE;
    }
    HANDLE GetPrinterHandle() override { return printer; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override
    {
        auto* info = const_cast<PRINTER_INFO_2W*>(Info<PRINTER_INFO_2W>(2, printerInfo2_));
        // The override is written into the cached record, which then points into printerName. The
        // string must therefore stay unchanged while the record is in use.
        if (info != nullptr && printerName)
            info->pPrinterName = printerName->data();
        return info;
    }
    const PRINTER_INFO_4W* GetPrinterInfo4() override { return Info<PRINTER_INFO_4W>(4, printerInfo4_); }
    const DRIVER_INFO_2W* GetDriverInfo2() override
    {
        if (driverInfo2_.empty() && printer != nullptr) {
            DWORD needed = 0;
            // The first call passes no buffer and only learns the size; the second one fills the
            // record.
            GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
            driverInfo2_.resize(needed);
            // A failed fill empties the cache, so the caller gets null and the next request tries
            // again.
            if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, driverInfo2_.data(), needed, &needed))
                driverInfo2_.clear();
        }
        return driverInfo2_.empty() ? nullptr : reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo2_.data());
    }
    IAUDFCtrl* GetAUDFController() override
    {
        if (!store_) {
            // The store is kept only after Initialize succeeds. After a failure store_ stays null,
            // the caller gets null and the next call starts over.
            auto store = std::make_unique<AUDF::CAUDFController>();
            const auto library = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
            if (store->Initialize(kAUDFModeLibrary, printer, library.c_str()) == S_OK)
                store_ = std::move(store);
        }
        return store_.get();
    }
    IFilePath* GetFilePathManager() override { return &paths; }
    BOOL HasUICore() override { return hasUICore ? TRUE : FALSE; }
    DataMgr::IDevmodeItemReader* GetConvDev() override { return &convDev; }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return hasLogPrinter ? &logPrinter : nullptr; }
    HRESULT GetLanguageId(WORD* languageId) override
    {
        if (!language)
            return E_FAIL;
        *languageId = *language;
        return S_OK;
    }

private:
    // Fetches a printer record by the same two calls as GetDriverInfo2. Record must be the
    // structure that belongs to level, and each level needs a cache of its own, since a filled
    // cache is returned without a look at the level.
    template <typename Record>
    const Record* Info(DWORD level, std::vector<BYTE>& cache)
    {
        if (cache.empty() && printer != nullptr) {
            DWORD needed = 0;
            GetPrinterW(printer, level, nullptr, 0, &needed);
            cache.resize(needed);
            if (needed == 0 || !GetPrinterW(printer, level, cache.data(), needed, &needed))
                cache.clear();
        }
        return cache.empty() ? nullptr : reinterpret_cast<const Record*>(cache.data());
    }

    std::vector<BYTE> printerInfo2_;
    std::vector<BYTE> printerInfo4_;
    std::vector<BYTE> driverInfo2_;
    std::unique_ptr<AUDF::CAUDFController> store_;
};

} // namespace zq::test
