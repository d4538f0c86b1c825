// Capabilities that depend only on the printer model: a settings engine of its
// own loaded without prohibitions, Disable conditions, Recommend entries and
// user or administrator data, asked one question and destroyed.
#pragma once

#include "services/FilePath.h"
#include "settings/UICore.h"

namespace DataMgr {
class CLogPrinterCommon;
}

namespace DDI {

class CLightFunctionCapCommon {
public:
    CLightFunctionCapCommon() = default;
    CLightFunctionCapCommon(const CLightFunctionCapCommon&) = delete;
    CLightFunctionCapCommon& operator=(const CLightFunctionCapCommon&) = delete;
    virtual ~CLightFunctionCapCommon() = default;

    // 1 when the engine loaded the printer's model through the path manager.
    virtual int Initialize(HANDLE printer, DWORD functionId, IFilePath* paths);
    // -1 when not loaded.
    virtual DWORD GetFunctionType();
    virtual int HasFunction();
    virtual int IsFunctionAvailable();
    // The limits of the integer function as the model declares them.
    virtual int GetIntMax(LONG* value);
    virtual int GetIntMin(LONG* value);
    // LogPrinterData items 60, 61 and 62; -1 when the model lacks the item.
    virtual int GetPrintRatePPM(LONG* value);
    virtual int GetPrintRateUnit(LONG* value);
    virtual int GetPrintRate(LONG* value);
    // No list in this class.
    virtual int GetPersonalities(DWORD* count, WCHAR* names, DWORD entryChars);
    // UIInfoData item 70; 0 when the model lacks it.
    virtual int GetInstallDMFields(DWORD* value);
    // 256 when bit 0 of LogPrinterData item 64 is set, else 0.
    virtual int GetBinAdjust(DWORD* value);

protected:
    bool IsLoaded() const { return loaded_ != 0; }
    UICore::CUICore& Engine() { return engine_; }
    DWORD FunctionId() const { return functionId_; }
    // The element is neither hidden nor unknown.
    bool IsElementShown(DWORD eid);

private:
    int GetIntLimit(LONG* minimum, LONG* maximum);
    // A logical-printer summary made on the spot over the engine.
    int ReadSummary(LONG (DataMgr::CLogPrinterCommon::*read)() const, LONG* value);

    UICore::CUICore engine_;
    HANDLE printer_ = nullptr;
    DWORD functionId_ = 0;
    int loaded_ = 0;
};

} // namespace DDI
