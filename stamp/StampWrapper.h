// Item access over a stamp record that the wrapper does not own.
#pragma once

#include <cstddef>
#include <string>

#include "stamp/StampData.h"
#include "stamp/StampSet.h"

namespace Stamp {

// 1 ids 0, 9999 and -9999..-1; 2 ids 1..9998; 3 when |id| >= 10000.
int GetStampKind(LONG id);
// Folds tenths of a degree into -1800..1800, keeping the input's sign.
LONG NormalizeStampAngle(LONG angle);
// Removes every occurrence of the pattern, searching again from the start
// after each removal; false and nothing changed when either is empty.
bool EraseAllOccurrences(std::u16string& text, const std::u16string& pattern);

class CStampWrapper : public IStampData {
public:
    CStampWrapper(SStampSet* record, std::size_t size) : record_(record), size_(size) {}

    CStampDataValue GetItem(int item) const override;
    int SetItem(const CStampDataValue& value, int item) override;

    // The integer view of an item (0 when it does not read).
    LONG GetInt(int item) const { return GetItem(item).GetInt(); }
    // The stored Offset (x low, y high); 0 when it does not read.
    LONGLONG GetOffset() const { return GetItem(Offset).GetInt64(); }
    bool IsTextStamp() const;
    bool IsImageStamp() const;
    bool IsTextStyle2Or3() const;
    bool IsInvisible() const;
    LONG GetTextAngle() const;

protected:
    void Rebind(SStampSet* record, std::size_t size)
    {
        record_ = record;
        size_ = size;
    }
    bool HasRecord() const { return record_ && size_ >= kStampSetSize; }

private:
    SStampSet* record_;
    std::size_t size_;
};

} // namespace Stamp
