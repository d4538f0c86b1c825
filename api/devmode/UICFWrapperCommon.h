// The object behind one call of the customisation export: it borrows the
// data manager of the caller's customisation handle for the call, runs one
// operation and is deleted. Customize ids stand for settings functions and
// their values for elements through fixed tables, so that a customisation
// program never sees the model's own numbers. The export bodies are common;
// the line operations are those of the product-line classes.
#pragma once

#include <string>
#include <vector>

#include "api/devmode/DevmodeAPI.h"
#include "api/devmode/UICFHandle.h"

namespace DevmodeAPI {

// Results of the customisation export.
namespace UICFResult {
inline constexpr DWORD Ok = 0, Failed = 1, SizeSmall = 2, Unknown = 3, NotSelectable = 4;
} // namespace UICFResult

// Open modes: the first DEVMODE is the rebuilt default, the stored default or
// the caller's own.
namespace UICFOpenMode {
inline constexpr DWORD RebuiltDefault = 0, Default = 1, Callers = 2;
} // namespace UICFOpenMode

// Directions of a value translation.
namespace UICFDirection {
inline constexpr int ToModel = 0, ToCustom = 1;
} // namespace UICFDirection

// Customize ids with their own handling.
namespace UICFId {
inline constexpr DWORD Layout = 4, InterfaceVersion = 100, MediaQuality = 20000, ColorAlias = 20001, Color = 2;
} // namespace UICFId

struct SCustomIdRow {
    DWORD id;
    DWORD functionId;
};

// One row of a value table: a customize value and the model element it
// stands for.
struct SCustomValueRow {
    DWORD id;
    DWORD custom;
    DWORD model;
};

class CUICFWrapperCommon : public CDevmodeAPI {
public:
    explicit CUICFWrapperCommon(UICFHandle* handle) : handle_(handle) {}

    DataMgr::CDataManagerCommon* GetStoredDataManager() override;
    void SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager) override;

    // --- export bodies ---
    // Opens a handle on the printer; on success its pointer is written into
    // the caller's 8-byte buffer.
    virtual DWORD Open(LPCWSTR printerName, DWORD nameBytes, void* out, DWORD mode, const void* data,
                       const INT* dataSize, DWORD productLine);
    virtual DWORD Close();
    virtual DWORD GetDEVMODE(DEVMODEW* buffer, DWORD* size);
    virtual DWORD SetDEVMODE(const DEVMODEW* devmode, DWORD size);
    virtual DWORD GetCustomValue(DWORD id, DWORD* value);
    virtual DWORD GetCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size);
    virtual DWORD SetCustomValue(DWORD id, DWORD value);
    virtual DWORD ListCustomValues(DWORD id, DWORD* values, DWORD* size, DWORD includeAll);

    // --- the tables ---
    virtual const SCustomIdRow* FindCustomId(DWORD id);
    DWORD GetCustomFunctionId(DWORD id);
    // 1 when the value translates; found tells whether a table row did it.
    virtual int TranslateCustomValue(DWORD id, DWORD* out, DWORD in, int direction, int extended, int* found);

    // --- line operations ---
    virtual void ReadCustomValue(DWORD id, DWORD* value) = 0;
    virtual void ReadCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size) = 0;
    virtual void WriteCustomValue(DWORD id, DWORD value) = 0;
    virtual void ReadCustomValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll) = 0;
    virtual DWORD GetInterfaceVersion(DWORD ignored, DWORD* version) = 0;
    virtual void UpdateMonitorFunction() {}

    UICFHandle* Handle() const { return handle_; }

protected:
    // Binds the handle's data manager for one call; a binding made here takes
    // the DEVMODE the handle holds.
    HRESULT BindHandle();
    // The bodies both lines share.
    void ReadCommonValue(DWORD id, DWORD* value);
    void ReadCommonValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size);
    void WriteCommonValue(DWORD id, DWORD value);
    void ReadCommonValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll);
    // Copies a text with its terminator under the size rules of the family.
    DWORD CopyText(const std::u16string& text, WCHAR* buffer, DWORD* size);
    // Copies one u32 per value under the size rules of the family.
    static DWORD CopyValues(const std::vector<DWORD>& values, DWORD* buffer, DWORD* size);

    void SetHandled(DWORD result)
    {
        handled_ = 1;
        callResult_ = result;
    }
    void ClearCall()
    {
        handled_ = 0;
        callResult_ = 0;
    }

private:
    // Runs a line operation between binding and unbinding: 3 when the line
    // left it unhandled.
    template <class Operation>
    DWORD RunLineOperation(Operation&& operation);
    HRESULT OpenBody(DWORD mode, const void* data, const INT* dataSize);
    // The bound converter's check with the tests of its line, on a record
    // that IsCallersDevmodeSound accepted.
    bool IsOfThisLine(const DEVMODEW* devmode);
    int TranslateLayout(DWORD* out, DWORD in, int direction, int extended);
    void FreeHandle();

    DWORD callResult_ = 0;
    int handled_ = 0;
    UICFHandle* handle_ = nullptr;
};

// The check every DEVMODE from a caller passes before its own sizes are
// used: the header lies inside the bytes given, the record with its private
// part too, and the private record is one of ours.
bool IsCallersDevmodeSound(const void* devmode, DWORD size);

} // namespace DevmodeAPI
