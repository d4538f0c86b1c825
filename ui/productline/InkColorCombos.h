// The ink line's colour combos.
//
// The colour-management method combo is one list over two functions: the
// methods of function 82, where method 0 stands, for a colour mode other
// than 1, for the choices of function 83 that method 0 offers. Item data is
// the function id times 65536 plus the element id.
//
// The tonality combo offers element 0 only while the current element's
// recommended settings are not all in force (the combo then falls back to
// element 0) or element 0 is current.
#pragma once

#include "settings/NodeDataAccessor.h"
#include "ui/framework/controls/Combo.h"

namespace UIProc {

inline constexpr DWORD kColorMethodFunction = 82;
inline constexpr DWORD kColorMethodChoiceFunction = 83;

// The combo item data of an element of function 82 or 83.
constexpr DWORD ColorMethodItem(DWORD functionId, DWORD eid) { return functionId * 65536 + eid; }

class CColorManagementMethodCombo : public CCombo {
public:
    using CCombo::CCombo;

    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

private:
    // The choices of function 83 while function 82 is at method 0, tried in
    // an edit level that is rolled back.
    UICore::AccessorList ChoicesOfMethodZero();
};

class CTonalityTypeCombo : public CCombo {
public:
    using CCombo::CCombo;

    void LoadValue() override;

private:
    // Whether element 0 is offered; sets the function to 0 when the current
    // element's recommendations are not all in force.
    bool KeepsElementZero();
};

} // namespace UIProc
