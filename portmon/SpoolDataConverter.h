// Reads the job record stream: checks a record header, decides whether the
// record is complete, and gives typed views of record payloads.
#pragma once

#include <stdexcept>
#include <string>

#include "formats/JobRecords.h"
#include "platform/WinTypes.h"
#include "portmon/PrintDataBuffer.h"

namespace Zqcp {

enum SPOOL_DATA_CONVERT_RESULT : int {
    SPOOL_DATA_CONVERT_SUCCEEDED = 0,
    SPOOL_DATA_CONVERT_INVALID = 1,
    SPOOL_DATA_CONVERT_MORE_DATA = 2,
};

class ZQ_EXPORT CIncompleteException : public std::runtime_error {
public:
    explicit CIncompleteException(const std::string& message) : std::runtime_error(message) {}
    explicit CIncompleteException(const char* message) : std::runtime_error(message) {}
};

class ZQ_EXPORT CInvalidException : public std::runtime_error {
public:
    explicit CInvalidException(const std::string& message) : std::runtime_error(message) {}
    explicit CInvalidException(const char* message) : std::runtime_error(message) {}
};

class ZQ_EXPORT CSpoolDataConverter {
public:
    CSpoolDataConverter();
    ~CSpoolDataConverter();

    SPOOL_DATA_CONVERT_RESULT GetDataHeader(const BYTE* data, DWORD count, const _SDataHeader*& header,
                                            CPrintDataBuffer& carry);
    bool CheckSpoolDataSize(DWORD count, const _SDataHeader* header);

    // Each view needs the record's full fixed size in the bytes available.
    BOOL GetStartJob(const BYTE* data, DWORD available, int payloadSize, const _SStartJob*& view);
    BOOL GetStartPage(const BYTE* data, DWORD available, int payloadSize, const _SStartPage*& view);
    BOOL GetEndPage(const BYTE* data, DWORD available, int payloadSize, const _SEndJob*& view);
    BOOL GetResetJob(const BYTE* data, DWORD available, int payloadSize, const _SResetJob*& view);
    BOOL GetEndJob(const BYTE* data, DWORD available, int payloadSize, const _SEndJob*& view);
};

} // namespace Zqcp
