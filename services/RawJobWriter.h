// Buffered writer of one RAW print job, and the two service sheets of the ink
// printers (printer ID and status) built on it.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <vector>

inline constexpr DWORD kRawJobBufferBytes = 2048;

// Bits of the logical printer's command flags that shape the sheets.
inline constexpr DWORD kCommandFlagJobHeader = 0x8;

class CRawJobWriter {
public:
    CRawJobWriter();
    ~CRawJobWriter();
    CRawJobWriter(const CRawJobWriter&) = delete;
    CRawJobWriter& operator=(const CRawJobWriter&) = delete;

    BOOL SendJob(LPCWSTR printerName, const BYTE* bytes, DWORD count);
    BOOL Write(const BYTE* bytes, DWORD count);
    // The data manager's printer name and command flags select printer and parts.
    BOOL PrintPrinterIdSheet(LPCWSTR printerName, DWORD commandFlags);
    BOOL PrintStatusSheet(LPCWSTR printerName, DWORD commandFlags);

private:
    BOOL StartJob(LPCWSTR printerName, const BYTE* bytes, DWORD count, bool& docStarted, bool& pageStarted);
    BOOL FinishJob(bool docStarted, bool pageStarted);
    BOOL WriteRaw(const BYTE* bytes, DWORD count);
    BOOL Flush();
    BOOL SendSheet(LPCWSTR printerName, DWORD commandFlags, std::vector<BYTE> (*build)(DWORD));

    HANDLE printer_ = nullptr;
    std::unique_ptr<BYTE[]> buffer_;
    DWORD used_ = 0;
};
