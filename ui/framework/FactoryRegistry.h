// The common tables of the control and dialog factories: which class a
// style-template `type` value makes. The UI manager asks its product-line
// sub-managers first and this registry after them; a control type without a
// row makes no control, a dialog type without a row makes a plain dialog.
// RegisterFrameworkFactories fills a registry with the framework's rows.
#pragma once

#include <map>
#include <memory>
#include <span>

#include "platform/WinTypes.h"

namespace UIRes {
class CUSTControlInfo;
class CUSTDialogInfo;
} // namespace UIRes

namespace UIProc {

class CComCtrl;
class CDialogCommon;
class CMessageDlg;
class CUIDataPackageCommon;

// The integers a row hands its class beyond the node's ids: selectors,
// modes, integer pairs, page multipliers and codes. What they mean belongs
// to the class; the factory only passes them.
struct SRowArguments {
    int first = 0;
    int second = 0;
};

// What the control factory reads from every node before it chooses, and the
// arguments of the row it chose.
struct SControlNodeValues {
    DWORD type = 0;
    WORD buddyId = 0;       // low 16 bits of buddy_ctrlid
    WORD integrationId = 0; // low 16 bits of integration_ctrlid
    DWORD ctrlId = 0;
    SRowArguments arguments;
};

using ControlMaker = std::unique_ptr<CComCtrl> (*)(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                   CUIDataPackageCommon* package, const SControlNodeValues& values);

// A row of the control table. A row with an extended maker makes that class
// when the dialog item is a "ComboBoxEx32" window, the plain one otherwise.
// Either maker may be null: a row with only an extended maker makes no
// control on any other item, one with only a plain maker makes the plain
// class everywhere.
struct SControlRow {
    ControlMaker make = nullptr;
    ControlMaker makeExtended = nullptr;
};

// What a dialog row is made from. A registered class gets no node: it finds
// the first dialog node of its id itself, whatever the opener's fid chose.
struct SDialogRequest {
    WORD dialogId = 0;
    CUIDataPackageCommon* package = nullptr;
    CDialogCommon* parent = nullptr;
    DWORD type = 0;
    SRowArguments arguments;
};

using DialogMaker = std::unique_ptr<CDialogCommon> (*)(const SDialogRequest& request);

// Makes the custom message dialog of a message being shown; the feature
// dialogs register it.
using CustomMessageMaker = std::unique_ptr<CDialogCommon> (*)(WORD dialogId, CMessageDlg* message,
                                                              CUIDataPackageCommon* package);

class CFactoryRegistry {
public:
    void AddControl(DWORD type, SControlRow row) { controls_[type] = row; }
    void AddDialog(DWORD type, DialogMaker maker) { dialogs_[type] = maker; }
    // Null for a type without a row.
    const SControlRow* FindControl(DWORD type) const;
    DialogMaker FindDialog(DWORD type) const;
    bool Empty() const { return controls_.empty() && dialogs_.empty(); }
    void SetCustomMessageMaker(CustomMessageMaker maker) { customMessage_ = maker; }
    CustomMessageMaker GetCustomMessageMaker() const { return customMessage_; }

private:
    std::map<DWORD, SControlRow> controls_;
    std::map<DWORD, DialogMaker> dialogs_;
    CustomMessageMaker customMessage_ = nullptr;
};

// Rows of the subsystems built above the framework, which it cannot name:
// each adds its rows through an extension that the program installs once
// (the module's entry, a tool, a test); every registry filled afterwards
// gets them after the framework's own rows.
using FactoryExtension = void (*)(CFactoryRegistry& registry);
void AddFactoryExtension(FactoryExtension extension);

// The maker of a control class built from its dialog, node and package alone.
template <typename Control>
std::unique_ptr<CComCtrl> MakeControl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                      CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

// A row of a subsystem's control table, added with AddControlRows.
struct SControlTableRow {
    DWORD type;
    ControlMaker make;
    ControlMaker makeExtended = nullptr;
};
void AddControlRows(CFactoryRegistry& registry, std::span<const SControlTableRow> rows);

// The maker of a dialog class built from its id and package alone.
template <typename Dialog>
std::unique_ptr<CDialogCommon> MakeDialog(const SDialogRequest& request)
{
    return std::make_unique<Dialog>(request.dialogId, request.package);
}

// A row of a subsystem's dialog table, added with AddDialogRows.
struct SDialogTableRow {
    DWORD type;
    DialogMaker make;
};
void AddDialogRows(CFactoryRegistry& registry, std::span<const SDialogTableRow> rows);

// The rows of the framework's own controls and dialogs.
void RegisterFrameworkFactories(CFactoryRegistry& registry);

// The arguments of a control row whose class a later subsystem registers;
// zeros for every other type.
SRowArguments ControlRowArguments(DWORD type);

// What the factory does to a control of the type right after making it.
enum class ControlFinish { None, CaptionIds, Checked };
ControlFinish ControlRowFinish(DWORD type);

// The arguments of a dialog row: the stamp dialogs' pair (the first 1 only
// with a parent while the caller kind is non-zero; the second the stamp
// slot), the modes of the password dialogs and the parent stamp dialog's
// slot for the security-string dialog.
SRowArguments DialogRowArguments(DWORD type, CDialogCommon* parent, DWORD callerKind);

} // namespace UIProc
