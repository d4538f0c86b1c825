/*
 * Reads and writes single function values in a private DEVMODE image, with the item map giving the
 * field and the engine telling whether the model has the function. Get and Set share one row
 * filter and one test of the public mirror, so both directions agree on which values exist. The
 * view keeps only a pointer to the image and changes it in place.
 */
#include "datamgr/DevmodeRecordView.h"

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateRecords.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

// A row of the item map whose value sits in a field or bits of its own.
const SItemRow* ValueRow(DWORD functionId)
{
    const SItemRow* row = FindDevmodeItemRow(functionId);
    return row != nullptr && row->HasField() && !row->IsText() ? row : nullptr;
}

// The public field of the row while the record declares it and it holds a
// value.
bool PublicValue(const SItemRow& row, const BYTE* image, LONG* value)
{
    // A publicOffset of 0 means the row has no mirror. A declared field holding 0 also fails, so
    // the private copy stands.
    if (row.publicOffset == 0 || (ReadRecordU32(image, PublicField::Fields) & row.publicBit) == 0)
        return false;
    *value = ReadField(image, row.publicOffset, row.publicWidth);
    return *value != 0;
}

} // namespace

bool CDevmodeRecordView::Get(DWORD functionId, LONG* value) const
{
    const SItemRow* row = ValueRow(functionId);
    if (row == nullptr || value == nullptr || engine_.HasFunction(functionId) == 0)
        return false;
    *value = DecodeRow(*row, image_);
    LONG shown = 0;
    if (PublicValue(*row, image_, &shown))
        *value = shown;
    return true;
}

void CDevmodeRecordView::Set(DWORD functionId, LONG value)
{
    const SItemRow* row = ValueRow(functionId);
    if (row == nullptr || engine_.HasFunction(functionId) == 0)
        return;
    // The old value must be decoded before EncodeRow overwrites it. If the private field holds 1
    // and the public one 9, they already differ, so only the private field changes and Get still
    // returns 9.
    const LONG before = DecodeRow(*row, image_);
    LONG shown = 0;
    const bool mirrored = PublicValue(*row, image_, &shown) && shown == before;
    EncodeRow(*row, image_, value);
    if (mirrored)
        WriteField(image_, row->publicOffset, row->publicWidth, value);
}

bool CDevmodeRecordView::Capabilities(DWORD* word) const
{
    if (word == nullptr)
        return false;
    *word = ReadRecordU32(image_, DevOffset::kLogItem64);
    return true;
}

DWORD RecordModelVersion(const BYTE* image) { return ReadRecordU32(image, DevOffset::kModelVersion); }

void MarkRecordModelVersion(BYTE* image, DWORD version) { WriteRecordU32(image, DevOffset::kModelVersion, version); }

} // namespace ConvDev
