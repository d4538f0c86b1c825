// The converter's private DEVMODE image as a record of settings for the
// conversion of what an earlier version of the model wrote: the values the
// item map stores for the model's functions, and the model capability word
// the record was written with.
#pragma once

#include "platform/WinTypes.h"
#include "settings/IRecordView.h"

namespace UICore {
class CUICore;
}

namespace ConvDev {

class CDevmodeRecordView : public UICore::IRecordView {
public:
    // A 4080-byte image of this driver's layout.
    CDevmodeRecordView(const UICore::CUICore& engine, BYTE* image) : engine_(engine), image_(image) {}

    // A function the model has and the item map keeps in a field of its own:
    // the value the record is read as (a public field an application changed
    // wins over the private copy, as it does when the record is read). The
    // fields of a function the model lacks hold nothing it can read.
    bool Get(DWORD functionId, LONG* value) const override;
    // Writes the private field and, where a public field mirrored the old
    // value, the public field too; nothing for a function Get answers none.
    void Set(DWORD functionId, LONG value) override;
    bool Capabilities(DWORD* word) const override;

private:
    const UICore::CUICore& engine_;
    BYTE* image_;
};

// The version of the model a record was written under (0: written before
// records carried one), and the writing of it.
DWORD RecordModelVersion(const BYTE* image);
void MarkRecordModelVersion(BYTE* image, DWORD version);

} // namespace ConvDev
