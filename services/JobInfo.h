// The job record of one print job, read with the two-call size protocol.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

// `record` must point at a null pointer; on S_OK it receives a new buffer that
// the caller frees with FreeJobInfo2. E_INVALIDARG for a null handle or
// pointer or a record already present, E_FAIL when the printer does not
// report the job, E_OUTOFMEMORY, E_UNEXPECTED.
HRESULT GetJobInfo2(HANDLE printer, DWORD jobId, JOB_INFO_2W** record);
void FreeJobInfo2(JOB_INFO_2W* record);
