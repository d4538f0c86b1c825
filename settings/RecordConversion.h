// What a record written under an earlier version of the model reads as now.
//
// A model that renumbers its functions or elements says, in its own data, how
// a record of an earlier version reads: below its ModelInfo section, one step
// (a Target node with attribute `z`) per version whose records need it. A
// step takes the records of its version and earlier ones; its Condition
// children, when it has any, narrow that to the records one of them holds for.
// Each of its Recommend children is a rule: when it has no Condition, or one
// of its Conditions holds for the record as it came to the step, the rule's
// Element entries set their function to their element. A record goes through
// every step of its version and later ones, in the order of their versions.
//
// A Condition holds when every entry in it holds:
// - an Element entry with `f` and `e`: the record holds that element (with
//   `I` true, another one); with `f` alone: the record holds a value for f;
// - a PrinterCapsCommon entry with `v`: the record was written with a model
//   capability word holding every bit of v (a record that keeps none: never);
// and, with the attribute layout="upright" or layout="turned", when the page
// of the record is read upright on its sheet or turned on it (the sheet, the
// orientation and the pages per sheet the record holds: the frame in which a
// binding edge is named as the page is read).
#pragma once

#include <optional>

#include "platform/WinTypes.h"

namespace UICore {

class CCoreBaseInfo;
class CUICore;
class IRecordView;

class CRecordConversion {
public:
    CRecordConversion(CUICore& engine, IRecordView& record) : engine_(engine), record_(record) {}

    // Runs the steps of the item root for a record of the version; the
    // number of steps that took the record.
    int Run(const CCoreBaseInfo& itemRoot, DWORD recordVersion);

private:
    bool RunStep(const CCoreBaseInfo& step);
    bool AnyConditionHolds(const CCoreBaseInfo& node, bool noneHolds);
    bool ConditionHolds(const CCoreBaseInfo& condition);
    bool EntryHolds(const CCoreBaseInfo& entry) const;
    bool PageUpright();

    CUICore& engine_;
    IRecordView& record_;
    // The reading frame of the record as it came to the running step.
    std::optional<bool> upright_;
};

} // namespace UICore
