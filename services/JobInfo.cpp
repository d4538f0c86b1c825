/*
 * Fetches a print job's level 2 record into one heap block, which the caller releases with
 * FreeJobInfo2.
 */
#include "services/JobInfo.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <new>

HRESULT GetJobInfo2(HANDLE printer, DWORD jobId, JOB_INFO_2W** record)
{
    try {
        if (printer == nullptr || record == nullptr || *record != nullptr)
            return E_INVALIDARG;
        DWORD needed = 0;
        // The call without a buffer must fail with ERROR_INSUFFICIENT_BUFFER; only then is needed
        // the size to allocate.
        if (GetJobW(printer, jobId, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return E_FAIL;
        if (needed < sizeof(JOB_INFO_2W))
            return E_FAIL;
        BYTE* buffer = new (std::nothrow) BYTE[needed]();
        if (buffer == nullptr)
            return E_OUTOFMEMORY;
        if (!GetJobW(printer, jobId, 2, buffer, needed, &needed)) {
            delete[] buffer;
            return E_FAIL;
        }
        *record = reinterpret_cast<JOB_INFO_2W*>(buffer);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Deletes as BYTE[] because the block was allocated that way; null is allowed.
void FreeJobInfo2(JOB_INFO_2W* record) { delete[] reinterpret_cast<BYTE*>(record); }
