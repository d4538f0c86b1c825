/*
 * Turns raw bytes of the job stream into checked records without copying payloads. GetDataHeader
 * is called first: it joins new bytes to a carried fragment, validates the header and answers
 * whether the record can be used, must wait for more data or is invalid. The typed getters then
 * check a payload's size through MakeView and hand out a pointer into the same bytes. The
 * converter holds no state of its own; what lasts between calls is in the caller's carry.
 */
#include "portmon/SpoolDataConverter.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "portmon/Log.h"

namespace {

constexpr char16_t kLogTag[] = u"SpoolDataConverter";
using namespace zq::jobrecords;

template <typename View>
BOOL MakeView(const BYTE* data, DWORD available, int payloadSize, DWORD minimum, const View*& view)
{
    // The record itself must hold the whole view: a short record must not be
    // read through into the bytes of the records after it.
    if (!data || available < minimum || payloadSize < static_cast<int>(minimum)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    view = reinterpret_cast<const View*>(data);
    return TRUE;
}

} // namespace

namespace Zqcp {

CSpoolDataConverter::CSpoolDataConverter() { ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::CSpoolDataConverter"); }

CSpoolDataConverter::~CSpoolDataConverter() { ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::~CSpoolDataConverter"); }

// Use `header` only after SUCCEEDED; with MORE_DATA it may be unset or point at an incomplete
// record. When a carry was in use the header points into it, so the carry must stay unchanged
// until the record has been handled.
SPOOL_DATA_CONVERT_RESULT CSpoolDataConverter::GetDataHeader(const BYTE* data, DWORD count, const _SDataHeader*& header,
                                                             CPrintDataBuffer& carry)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetDataHeader");
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return SPOOL_DATA_CONVERT_INVALID;
    }
    const bool carryInUse = !carry.IsEmpty();
    const BYTE* bytes = data;
    DWORD available = count;
    if (carryInUse) {
        // Add may take only part of the data, so the caller has to work out from the carry's
        // growth how much of its buffer was used.
        carry.Add(data, count);
        bytes = carry.GetBuffer();
        available = carry.GetBufferSize();
    }
    if (available >= kHeaderSize) {
        header = reinterpret_cast<const _SDataHeader*>(bytes);
        if (header->version != kRecordVersion) {
            header = nullptr;
            SetLastError(ERROR_INVALID_PARAMETER);
            ZQCP_LOG(LOG_ERROR, u"Invalid 'DataHeader.version' value.");
            return SPOOL_DATA_CONVERT_INVALID;
        }
        const auto type = static_cast<std::int32_t>(header->dataType);
        if (type < 0 || type > kLastRecordType) {
            header = nullptr;
            SetLastError(ERROR_INVALID_PARAMETER);
            ZQCP_LOG(LOG_ERROR, u"Invalid 'DataHeader.dataType' value.");
            return SPOOL_DATA_CONVERT_INVALID;
        }
        // A record that the carry could never hold whole would never complete.
        if (type != kPngData && header->size > kPrintDataBufferCapacity - kHeaderSize) {
            header = nullptr;
            SetLastError(ERROR_INVALID_PARAMETER);
            ZQCP_LOG(LOG_ERROR, u"Invalid 'DataHeader.size' value.");
            return SPOOL_DATA_CONVERT_INVALID;
        }
        if (CheckSpoolDataSize(available, header))
            return SPOOL_DATA_CONVERT_SUCCEEDED;
    }
    ZQCP_LOG(LOG_TRACE, u"Buffer shortage.");
    // A carry in use already received these bytes through Add. A fresh fragment always fits, as it
    // is shorter than a record that the size check above has limited to the capacity.
    if (!carryInUse)
        carry.Set(data, count);
    return SPOOL_DATA_CONVERT_MORE_DATA;
}

bool CSpoolDataConverter::CheckSpoolDataSize(DWORD count, const _SDataHeader* header)
{
    if (!header)
        return false;
    // PNG data can be passed on in pieces, so its header alone is enough; other records must be
    // whole.
    if (header->dataType == kPngData)
        return true;
    // Added in 64 bits, since a size near 4294967295 plus the header would wrap to a small number
    // in 32.
    return static_cast<std::uint64_t>(count) >= kHeaderSize + static_cast<std::uint64_t>(header->size);
}

BOOL CSpoolDataConverter::GetStartJob(const BYTE* data, DWORD available, int payloadSize, const _SStartJob*& view)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetStartJob");
    return MakeView(data, available, payloadSize, kStartJobSize, view);
}

BOOL CSpoolDataConverter::GetStartPage(const BYTE* data, DWORD available, int payloadSize, const _SStartPage*& view)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetStartPage");
    return MakeView(data, available, payloadSize, kStartPageSize, view);
}

BOOL CSpoolDataConverter::GetEndPage(const BYTE* data, DWORD available, int payloadSize, const _SEndJob*& view)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetEndPage");
    return MakeView(data, available, payloadSize, kEndPageSize, view);
}

BOOL CSpoolDataConverter::GetResetJob(const BYTE* data, DWORD available, int payloadSize, const _SResetJob*& view)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetResetJob");
    return MakeView(data, available, payloadSize, kResetJobSize, view);
}

BOOL CSpoolDataConverter::GetEndJob(const BYTE* data, DWORD available, int payloadSize, const _SEndJob*& view)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CSpoolDataConverter::GetEndJob");
    return MakeView(data, available, payloadSize, kEndJobSize, view);
}

} // namespace Zqcp
