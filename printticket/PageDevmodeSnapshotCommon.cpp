/*
 * Carries a complete DEVMODE through a ticket as Base64 text. GetValue asks the holder for the
 * current settings and encodes them; SetValue decodes a text, checks the record's size against its
 * own fields and loads it through the holder. Running out of memory while encoding or decoding is
 * turned into E_OUTOFMEMORY, so that exception does not leave these methods.
 */
#include "printticket/PageDevmodeSnapshotCommon.h"

#include <new>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/Heap.h"
#include "printticket/Base64.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PrintTicketLog.h"

namespace PTProvider {

namespace {

constexpr WCHAR kSnapshotDumpName[] = u"DevModeSnapshot.dev";

// A record is applied only when it holds a public DEVMODE and all the bytes
// its own size fields claim.
bool IsWholeRecord(const std::vector<BYTE>& record)
{
    // This test must come first, because the size fields read next lie inside the public part.
    if (record.size() < ConvDev::kPublicDevModeSize)
        return false;
    // A record that claims 220 and 1000 bytes needs at least 1220; a longer one is accepted. Two
    // 16-bit fields can claim at most 131070 bytes, which is 174760 Base64 characters, the
    // announced maximum.
    const DWORD claimed = static_cast<DWORD>(ConvDev::ReadRecordU16(record.data(), ConvDev::DevOffset::kSize)) +
                          ConvDev::ReadRecordU16(record.data(), ConvDev::DevOffset::kDriverExtra);
    return record.size() >= claimed;
}

} // namespace

CPageDevmodeSnapshotCommon::CPageDevmodeSnapshotCommon(CPTDataManagerCommon* holder)
    : CParameterKeywordBase(u"PageDevmodeSnapshot", kPrivateNamespace, 0, kDataTypeString, u"base64", u"Optional")
{
    Initialize(holder, 0);
}

HRESULT CPageDevmodeSnapshotCommon::BuildOptions()
{
    // A parameter has no options to list, but it still has to be marked as built.
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CPageDevmodeSnapshotCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    if (!holder_)
        return E_FAIL;
    if (!extra)
        return E_INVALIDARG;
    // The result is the text; the number is optional and set to 0.
    if (value)
        *value = 0;
    std::vector<BYTE> record;
    try {
        // The buffer takes its size from the holder, and the same size is passed to GetDevMode
        // below.
        record.assign(holder_->GetDevModeSize(), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = holder_->GetDevMode(static_cast<DWORD>(record.size()),
                                               reinterpret_cast<DEVMODEW*>(record.data()));
    if (FAILED(result))
        return result;
    try {
        extra->text = Base64Encode(record.data(), record.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CPageDevmodeSnapshotCommon::SetValue(LONG, const KeywordExtra* extra)
{
    // Rejects missing or empty text, and text too short to decode to anything, before memory is
    // spent on it.
    if (!holder_ || !extra || extra->text.empty() || Base64DecodedCapacity(extra->text.size()) == 0)
        return E_FAIL;
    std::vector<BYTE> record;
    try {
        // The text is xsd:base64Binary in the ticket: white space (a text
        // wrapped over lines) is part of its form, not of the record.
        if (!Base64Decode(extra->text, record, true))
            return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The dump comes before the size check, so a record that is about to be refused can still be
    // examined.
    if (holder_->GetPrintTicketLogLevel() > kDumpDevModeAbove && !record.empty())
        holder_->DumpDevMode(reinterpret_cast<const DEVMODEW*>(record.data()), static_cast<DWORD>(record.size()),
                             kSnapshotDumpName);
    // SetDevMode receives no length, so the record's own size fields have to be proven against the
    // buffer first.
    if (!IsWholeRecord(record))
        return E_FAIL;
    return FAILED(holder_->SetDevMode(reinterpret_cast<const DEVMODEW*>(record.data()))) ? E_FAIL : S_OK;
}

// Offers the printer's DEVMODE, encoded, as the default text.
HRESULT CPageDevmodeSnapshotCommon::GetStringLimits(StringLimits* record)
{
    if (!holder_)
        return E_FAIL;
    if (!record)
        return E_INVALIDARG;
    DWORD size = 0;
    DEVMODEW* copy = nullptr;
    const HRESULT result = holder_->CopyPrinterDevMode(&size, &copy);
    if (FAILED(result))
        return result;
    if (!copy)
        return E_FAIL;
    HRESULT answer = S_OK;
    try {
        *record = StringLimits{0, kSnapshotMaxLength, Base64Encode(reinterpret_cast<const BYTE*>(copy), size)};
    } catch (const std::bad_alloc&) {
        answer = E_OUTOFMEMORY;
    }
    // The copy belongs to this method; catching bad_alloc above makes sure this line is reached on
    // both outcomes.
    HeapFree(GetProcessHeap(), 0, copy);
    return answer;
}

} // namespace PTProvider
