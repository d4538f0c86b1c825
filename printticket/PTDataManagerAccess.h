// What the PrintTicket data holder uses of a printer's data manager (the
// per-printer hub DataMgr::CDataManagerUniv) and of its DEVMODE converter.
// The hub implements it; the holder owns one per provider operation, and
// the users receive plain pointers and never free what the getters return.
// A getter answers null (or 0) when its member cannot be made.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "uires/UIResource.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {
class CLogPrinterCommon;
}

namespace PTProvider {

// The converter operations the provider calls (ConvDev::IConvDev).
class IPTConvDev {
public:
    virtual ~IPTConvDev() = default;
    // Loads a DEVMODE (the default one when it is missing or not a valid
    // private record) into the settings engine and, unless skipValidation is
    // set, resolves prohibitions; nonzero on success.
    virtual int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions,
                                   int listMode, int skipValidation) = 0;
    // Writes the engine's current settings as a complete private DEVMODE;
    // nonzero on success.
    virtual int GetDEVMODE(DEVMODEW* record, DWORD size) = 0;
    // The 32-bit job flag word of a private DEVMODE (bit 2: the application
    // names the destination colour profile); nonzero on success, 0 for a
    // record too small or a converter without the word.
    virtual int GetPrivateFlags(const DEVMODEW* record, DWORD size, DWORD* flags) { return 0; }
    virtual int SetPrivateFlags(DEVMODEW* record, DWORD size, DWORD flags) { return 0; }
    // The ink line's destination-profile words: the profile flags (bit 0 a
    // custom profile) and the lookup-table id; 0 on the other lines.
    virtual int GetColorProfileWords(const DEVMODEW* record, DWORD size, WORD* flags, WORD* id) { return 0; }
    virtual int SetColorProfileWords(DEVMODEW* record, DWORD size, WORD flags, WORD id) { return 0; }
};

class IPTDataManagerAccess {
public:
    virtual ~IPTDataManagerAccess() = default;
    virtual HANDLE GetPrinterHandle() = 0;
    // Fetched once and kept.
    virtual const PRINTER_INFO_2W* GetPrinterInfo2() = 0;
    virtual IAUDFCtrl* GetAUDFController() = 0;
    // The validating settings engine, loaded on first use.
    virtual UICore::CUICore* GetUICore() = 0;
    virtual IUIResource* GetLightUIResource() = 0;
    virtual IPTConvDev* GetConvDev() = 0;
    // The first value of the model's UI information: the integer attribute
    // 21 of the UIInfoData item of kind 70; 0 without.
    virtual DWORD GetUIInfoFirstValue() = 0;
    // The driver INI value PTUserName of section OpenPlatform; 1 when absent.
    virtual BOOL IsPTUserNameEnabled() = 0;
    // The current integer value (a list function's current element id).
    virtual LONG GetItemValue(DWORD functionId) = 0;
    // The logical-printer summary of the model (the ink form on the ink line
    // and the third line); null when it cannot be made.
    virtual DataMgr::CLogPrinterCommon* GetLogPrinter() { return nullptr; }
};

// Makes and initialises the data manager of a printer for a product line
// (1 ink, 2 page, 3 the third line) with the flag word 4; null when that
// fails.
using PTDataManagerMaker = std::function<std::unique_ptr<IPTDataManagerAccess>(HANDLE printer, int productLine)>;

} // namespace PTProvider
