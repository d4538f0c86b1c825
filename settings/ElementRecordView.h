// A user-made element (a user preset) as a record of settings: the entries of
// its first recommendation, one a function. A function without an entry is
// one the record holds no value for; a value set for it gets an entry.
#pragma once

#include <string>

#include "settings/IRecordView.h"

namespace UICore {

class CCoreBaseInfo;
class CUICore;

class CElementRecordView : public IRecordView {
public:
    // The element must have a Recommend child.
    CElementRecordView(CUICore& engine, CCoreBaseInfo& element);

    bool Get(DWORD functionId, LONG* value) const override;
    void Set(DWORD functionId, LONG value) override;
    // An element keeps no capability word.
    bool Capabilities(DWORD*) const override { return false; }

private:
    CCoreBaseInfo* Entry(DWORD functionId) const;
    std::u16string EntryName() const;
    bool IsInteger(DWORD functionId) const;

    CUICore& engine_;
    CCoreBaseInfo* recommend_ = nullptr;
};

} // namespace UICore
