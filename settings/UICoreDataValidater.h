// The settings engine the data manager makes for a printer: the engine plus
// the product's correction rules. After every accepted change of a list
// function it runs that function's rules (chosen by a built-in table indexed
// by function id), it refuses changes to locked functions, narrows the ranges
// and defaults of some integer functions, filters one element list and adds
// state rules for a few functions.
//
// The rule routines live in UICoreDataValidaterRules.cpp; they read the
// presence flags and the capability word kept here, so they are members of
// the validator rather than of the plain engine.
#pragma once

#include "platform/WinTypes.h"
#include "settings/UICore.h"

namespace UICore {

// Bits of the rule table; each enables one routine for a function.
namespace ValidatorRule {
constexpr DWORD Function21 = 0x1;
constexpr DWORD DuplexGroup = 0x2;
constexpr DWORD OutputPaperAndZoom = 0x4;
constexpr DWORD Function27 = 0x8;
constexpr DWORD Functions100And102 = 0x10;
constexpr DWORD Functions20And23 = 0x20;
constexpr DWORD Functions26And202 = 0x40;
constexpr DWORD Function112Group = 0x80;
constexpr DWORD ClampBy142 = 0x1000;
constexpr DWORD OptionalElement = 0x2000;
constexpr DWORD UserPaperSize = 0x8000;
constexpr DWORD Switch185 = 0x10000;
constexpr DWORD Switch171 = 0x20000;
constexpr DWORD Switch183 = 0x40000;
constexpr DWORD Switch181 = 0x80000;
constexpr DWORD Switch179 = 0x100000;
constexpr DWORD Switch187 = 0x200000;
constexpr DWORD Switch189 = 0x1000000;
constexpr DWORD Finishing = 0x2000000;
} // namespace ValidatorRule

// The rule word of a function id (0 for every id the table does not cover).
DWORD ValidatorRuleWord(DWORD functionId);

// Message ids the finishing corrections report.
constexpr DWORD kMessageStapleReset = 172;
constexpr DWORD kMessagePunchReset = 196;

// How many validations may run nested inside one another (a stamp binding
// or a caller's callback that sets again from inside a correction). Deeper
// ones leave their change as made and correct nothing, so that rules which
// trigger each other always come to an end.
constexpr int kMaxValidationDepth = 3;

class CUICoreDataValidater : public CUICore {
public:
    CUICoreDataValidater() = default;

    // Virtual slots replaced, in slot order.
    ~CUICoreDataValidater() override;
    HRESULT Initialize(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles,
                       const std::vector<DWORD>* functionIds, DWORD consoleUser, WCHAR region,
                       DWORD openFlags) override;
    HRESULT GetElementList(DWORD functionId, AccessorList* out, DWORD mode) override;
    LONG GetElementState(const CNodeDataAccessor& accessor, DWORD ignoreHidden, DWORD* soft) override;
    // The getters and setters take the ignore-lock flag last; the engine's
    // forms (reached through a plain engine pointer) pass 0.
    HRESULT GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength, DWORD defaults) override;
    HRESULT GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength, DWORD defaults,
                           DWORD ignoreLock);
    HRESULT GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum, DWORD defaults) override;
    HRESULT GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum, DWORD defaults,
                           DWORD ignoreLock);
    HRESULT GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults) override;
    HRESULT GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults, DWORD ignoreLock);
    HRESULT GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults) override;
    HRESULT GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults, DWORD ignoreLock);
    HRESULT SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages,
                           DWORD restore) override;
    HRESULT SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages, DWORD restore,
                           DWORD ignoreLock);
    HRESULT SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore) override;
    HRESULT SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore, DWORD ignoreLock);
    HRESULT SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore) override;
    HRESULT SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore, DWORD ignoreLock);
    // The engine's reserved argument is the ignore-lock flag.
    HRESULT SetCurrentElement(DWORD functionId, DWORD eid, MessageList* messages, DWORD restore, DWORD dependency,
                              DWORD front, DWORD resolve, DWORD* allApplied, DWORD ignoreLock,
                              DWORD lockBypass) override;
    HRESULT ResolveProhibitions() override;

    // Runs the function's rule routines; the first negative result of a
    // routine, else 0.
    HRESULT ValidateFunction(DWORD functionId, MessageList* messages);

    DWORD CapabilityWord() const { return capabilities_; }
    DWORD SecondListMode() const { return secondListMode_; }
    DWORD FinishingChecks() const { return finishingChecks_; }

    // Rule routines (UICoreDataValidaterRules.cpp). Each takes the function
    // being validated; 0 done, 1 a value it needs cannot be read, negative
    // when an attribute or range read failed.
    HRESULT CorrectFunction21(DWORD a);
    HRESULT CorrectDuplexGroup(DWORD a);
    HRESULT CorrectOutputPaperAndZoom(DWORD a);
    HRESULT CorrectFunctions100And102(DWORD a);
    HRESULT ResolveFunctions20And23(DWORD a);
    HRESULT ResolveFunctions26And202(DWORD a);
    HRESULT CorrectFunction112Group(DWORD a);
    HRESULT ClampByFunction142(DWORD a);
    HRESULT CorrectOptionalElement(DWORD a);
    HRESULT ClampUserPaperSize(DWORD a);
    HRESULT ApplySwitch179(DWORD a);
    HRESULT ApplySwitch181(DWORD a);
    HRESULT ApplySwitch183(DWORD a);
    HRESULT ApplySwitch187(DWORD a);
    HRESULT ApplySwitch171(DWORD a);
    HRESULT ApplySwitch185(DWORD a);
    HRESULT ApplySwitch189(DWORD a);
    HRESULT CorrectStapleFunction(DWORD a, MessageList* messages);
    HRESULT CorrectPunchFunction(DWORD a, MessageList* messages);

private:
    // The optional-element rule run on every function that has it but the
    // one just chosen (which its own rules corrected).
    void CorrectBroughtOptionalElements(DWORD chosen);
    // Sets shared by the routines: through the engine's own setter, without
    // a message list.
    HRESULT PlainSet(DWORD functionId, DWORD eid);
    HRESULT PinnedSet(DWORD functionId, DWORD eid);
    // The function's default through the engine, told to the stamp binding;
    // S_OK only when both took it.
    HRESULT RestoreDefault(DWORD functionId);
    // The engine's current element id; false when it cannot be read.
    bool ReadEid(DWORD functionId, DWORD* eid);
    DWORD EidOr(DWORD functionId, DWORD fallback);
    bool IsOn(DWORD functionId, DWORD eid);
    // The engine's current integer value of an integer function.
    bool ReadIntValue(DWORD functionId, LONG* value);
    // 111 when the preset function is present, else 112.
    DWORD PriorityAnchor() const;
    void MoveAfterAnchor(DWORD functionId);
    // 1 when the element's logical rule excludes it.
    bool IsExcludedByLogical(DWORD functionId, DWORD eid);
    // True when the switch routines stand down (112 on its first element).
    bool SwitchesSuspended();
    // True when the switch is on 1 and the switches are not suspended;
    // otherwise *idle is the routine's result (1 when the switch cannot be
    // read, else 0).
    bool SwitchActive(DWORD switchFid, HRESULT* idle);
    HRESULT ApplyPlainSwitch(DWORD a, DWORD switchFid, DWORD sourceFid, DWORD targetFid);
    HRESULT ZoomStep(DWORD mode, DWORD documentEid, DWORD outputEid);
    HRESULT RunRules(DWORD functionId, DWORD word, MessageList* messages);
    // The engine's correction of function 27, unless the capability word
    // keeps the layout by side.
    HRESULT RunCorrectFunction27(DWORD a);
    // Of two functions, sets the one that stands later in the priority list
    // to 0 (second when neither is listed).
    void ResolvePair(DWORD first, DWORD second);
    // True when x is met before y scanning the priority list from the front.
    bool MetBefore(DWORD x, DWORD y) const;
    void SwitchTwoSidedDependents(DWORD before, DWORD after);
    bool LockRefuses(DWORD functionId, DWORD ignoreLock) const;
    void ClearAddedFields();

    // Added fields, in order; all 0 outside an initialised validator.
    DWORD present23_ = 0;
    DWORD present202_ = 0;
    DWORD present187_ = 0;
    DWORD present185_ = 0;
    DWORD present171_ = 0;
    DWORD present189Or400_ = 0;
    DWORD present183_ = 0;
    DWORD present181_ = 0;
    DWORD present179_ = 0;
    DWORD present142_ = 0;
    DWORD present111_ = 0;
    DWORD present166_ = 0;
    DWORD secondListMode_ = 0;
    DWORD present463_ = 0;
    DWORD present473_ = 0;
    DWORD finishingChecks_ = 0;
    DWORD capabilities_ = 0;

    // Nesting of ValidateFunction (see kMaxValidationDepth).
    int validationDepth_ = 0;
};

} // namespace UICore
