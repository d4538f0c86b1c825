/*
 * Turns a numeric type into the function that makes its control or dialog, and into the extra
 * integers and finishing step that go with it. Static tables hold the framework's own control
 * rows; filling a registry copies them into its maps and then runs the installed extensions, which
 * may add or replace rows. The argument and finish lookups read their tables directly and need no
 * registry. The extension list is shared by the whole process, so an extension must be installed
 * before the registries that should have its rows are filled.
 */
#include "ui/framework/FactoryRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/StampSlotOwner.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CancelButton.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/CloseButton.h"
#include "ui/framework/controls/CollateIcon.h"
#include "ui/framework/controls/ColorIcon.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/DirectionIcon.h"
#include "ui/framework/controls/HelpButton.h"
#include "ui/framework/controls/IconButton.h"
#include "ui/framework/controls/IconComboEx.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/NotShowDialogCheckBox.h"
#include "ui/framework/controls/NumericText.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/OrvixColorIcon.h"
#include "ui/framework/controls/PageOrderIcon.h"
#include "ui/framework/controls/PushLikeRadio.h"
#include "ui/framework/controls/QualityIcon.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/ResetDialogButton.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SliderText.h"
#include "ui/framework/controls/SortIcon.h"
#include "ui/framework/controls/SpinText.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/StaticBitmap.h"
#include "ui/framework/controls/StaticFontWeight.h"
#include "ui/framework/controls/StaticIcon.h"
#include "ui/framework/controls/StaticRange.h"
#include "ui/framework/controls/StaticValueCurrent.h"
#include "ui/framework/controls/StaticValueLimit.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {
namespace {

// A row that makes the class with the three common arguments.
template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    // The node values go unused, but the parameter stays so that the function converts to
    // ControlMaker and fits the tables.
    return std::make_unique<Control>(dialog, node, package);
}

// Page multipliers of the two sliders and the direct-write mode of the
// plain numeric text.
constexpr int kSliderPages = 5;
constexpr int kLevelSliderPages = 1;
constexpr int kDirectWrite = 1;

template <typename Slider, int Pages>
std::unique_ptr<CComCtrl> MakeSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     const SControlNodeValues&)
{
    // The page count is a template argument because a ControlMaker is a bare function pointer and
    // can carry no data: type 4 gets an instance that passes 5, type 25 one that passes 1.
    return std::make_unique<Slider>(dialog, node, package, Pages);
}

std::unique_ptr<CComCtrl> MakeNumericText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CNumericText>(dialog, node, package, kDirectWrite);
}

std::unique_ptr<CComCtrl> MakeSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CSpinText>(dialog, node, values.buddyId, package);
}

std::unique_ptr<CComCtrl> MakeSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CSliderText>(dialog, node, values.integrationId, package);
}

template <int Selector>
std::unique_ptr<CComCtrl> MakeValueLimit(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CStaticValueLimit>(dialog, node, Selector, package);
}

struct SPlainRow {
    DWORD type;
    ControlMaker make;
};

// The extended-combo rows: the first class for a "ComboBoxEx32" item.
struct SExtendedRow {
    DWORD type;
    ControlMaker extended;
    ControlMaker plain;
};

// The generic controls and the framework's setting indicators; the setting
// pages, the feature dialogs and the product lines add their rows as they
// are built.
// clang-format off
const SPlainRow kGenericControls[] = {
    {1, Make<CCombo>},
    {2, Make<CButton>},
    {3, Make<CIconButton>},
    {4, MakeSlider<CSlider, kSliderPages>},
    {5, Make<CCheckBox>},
    {6, Make<CText>},
    {7, MakeNumericText},
    {8, MakeSpinText},
    {9, MakeSliderText},
    {10, Make<CRadio>},
    {11, Make<CPushLikeRadio>},
    {12, Make<CListBox>},
    {13, Make<CStatic>},
    {14, Make<CStaticIcon>},
    {15, Make<CStaticBitmap>},
    {16, Make<CStatic>},
    {17, Make<COKButton>},
    {18, Make<CCancelButton>},
    {19, Make<CHelpButton>},
    {20, Make<CResetDialogButton>},
    {21, Make<CStaticRange>},
    {22, MakeValueLimit<LimitSelector::Maximum>},
    {23, MakeValueLimit<LimitSelector::Minimum>},
    {24, Make<CStaticFontWeight>},
    {25, MakeSlider<CLevelSlider, kLevelSliderPages>},
    {26, Make<CCloseButton>},
    {27, Make<CStaticValueCurrent>},
    {448, Make<CNotShowDialogCheckBox>},
    {450, Make<CCollateIcon>},
    {453, Make<CQualityIcon>},
    {455, Make<CDirectionIcon>},
    {468, Make<CColorIcon>},
    {472, Make<COrvixColorIcon>},
    {496, Make<CPageOrderIcon>},
    {497, Make<CSortIcon>},
};

const SExtendedRow kExtendedCombos[] = {
    {498, Make<CIconComboEx>, Make<CCombo>},
};

// The arguments of the rows whose classes the setting pages, the feature
// dialogs and the product lines register; the buddy and integration ids come
// from the node and are not repeated here.
struct SArgumentRow {
    DWORD type;
    int first;
    int second;
};

// None of these types has a row in the two maker tables above, so a registry knows them only if
// their makers are added from elsewhere. A row of two zeros gives the same result as no row.
const SArgumentRow kLaterControlArguments[] = {
    {229, 0, 0}, // preset list: user flag
    {233, 1, 0},
    {237, 0, 0}, // list-view tips mode
    {243, 1, 2}, // user paper size: integer pairs
    {244, 0, 2},
    {251, kSliderPages, 0},
    {252, kSliderPages, 0},
    {254, 1, 0}, // preview image selectors
    {255, 0, 0},
    {304, 1, 0},
    {305, 0, 0},
    {315, 0, 1},
    {316, 1, 0},
    {317, 0, 0},
    {319, 0, 0}, // paper source selectors
    {322, 1, 0},
    {323, 2, 0},
    {336, kSliderPages, 0},
    {353, 1, 0}, // password strings: kinds
    {354, 2, 0},
    {355, 0, 0},
    {373, 1, 0},
    {374, 0, 0},
    {387, 8, 0}, // security-string codes
    {388, 11, 0},
    {389, 10, 0},
    {390, 14, 0},
    {391, 9, 0},
    {392, 12, 0},
    {393, 13, 0},
    {412, 0, 0},
    {413, 1, 0},
    {414, 2, 0},
    {451, 1, 0}, // picture selectors
    {452, 0, 0},
    {462, 0, 0},
    {463, 1, 1},
    {485, 1, 0},
    {493, 1, 0},
    {494, 0, 0},
    {526, 0, 0},
    {527, 1, 0},
};

struct SFinishRow {
    DWORD type;
    ControlFinish finish;
};

const SFinishRow kControlFinishes[] = {
    {204, ControlFinish::CaptionIds},
    {288, ControlFinish::Checked},
};

// How a dialog row's arguments are found.
enum class DialogArguments { Fixed, Stamp, ParentSlot };

struct SDialogArgumentRow {
    DWORD type;
    DialogArguments kind;
    int value; // the mode, or the stamp slot
};

const SDialogArgumentRow kDialogArguments[] = {
    {294, DialogArguments::Stamp, 0},
    {295, DialogArguments::Stamp, 0},
    {352, DialogArguments::Fixed, 0},
    {370, DialogArguments::Stamp, 1},
    {371, DialogArguments::Stamp, 1},
    {378, DialogArguments::Fixed, 0},
    {386, DialogArguments::ParentSlot, 0},
    {430, DialogArguments::Fixed, 1},
    {432, DialogArguments::Fixed, 1},
};
// clang-format on

// The installed extensions; installed once, read at every registry's filling.
struct Extensions {
    std::mutex lock;
    std::vector<FactoryExtension> list;
};

// The local static is built on the first call, once even if threads race for it, so an extension
// can be installed during static initialisation whatever the order of the source files.
Extensions& InstalledExtensions()
{
    static Extensions extensions;
    return extensions;
}

// Returns the first match in table order, so the tables need no sorting, but a second row with the
// same type would never be reached. The pointer stays valid because the tables are static.
template <typename Row, std::size_t N>
const Row* RowOf(const Row (&table)[N], DWORD type)
{
    for (const Row& row : table) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

} // namespace

// The pointer leads into the registry's own map: it stays valid while other types are added, and
// adding the same type again changes the row behind it. A row that is found may still hold a null
// maker.
const SControlRow* CFactoryRegistry::FindControl(DWORD type) const
{
    const auto found = controls_.find(type);
    return found == controls_.end() ? nullptr : &found->second;
}

// Null means either no row or a row added with a null maker; the caller cannot tell them apart.
DialogMaker CFactoryRegistry::FindDialog(DWORD type) const
{
    const auto found = dialogs_.find(type);
    return found == dialogs_.end() ? nullptr : found->second;
}

// Type 243 gives {1, 2} and type 251 gives {5, 0}. Type 4 is not in the table and gives {0, 0}, as
// its page count is already built into its maker.
SRowArguments ControlRowArguments(DWORD type)
{
    const SArgumentRow* row = RowOf(kLaterControlArguments, type);
    return row ? SRowArguments{row->first, row->second} : SRowArguments{};
}

ControlFinish ControlRowFinish(DWORD type)
{
    const SFinishRow* row = RowOf(kControlFinishes, type);
    return row ? row->finish : ControlFinish::None;
}

SRowArguments DialogRowArguments(DWORD type, CDialogCommon* parent, DWORD callerKind)
{
    const SDialogArgumentRow* row = RowOf(kDialogArguments, type);
    if (!row)
        return {};
    switch (row->kind) {
    // With a parent and a non-zero caller kind, type 370 gives {1, 1}; if either is missing it
    // gives {0, 1}, since the slot does not depend on them.
    case DialogArguments::Stamp: return {parent && callerKind != 0 ? 1 : 0, row->value};
    case DialogArguments::ParentSlot: {
        // The cast gives null both for a null parent and for one that does not implement
        // IStampSlotOwner, so both fall back to slot 0.
        const auto* owner = dynamic_cast<const IStampSlotOwner*>(parent);
        return {owner ? owner->GetStampSlot() : 0, 0};
    }
    case DialogArguments::Fixed: break;
    }
    return {row->value, 0};
}

void RegisterFrameworkFactories(CFactoryRegistry& registry)
{
    for (const SPlainRow& row : kGenericControls)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    for (const SExtendedRow& row : kExtendedCombos)
        registry.AddControl(row.type, SControlRow{row.plain, row.extended});
    // Copies the list and releases the lock before calling anything: the mutex is not recursive,
    // so an extension that itself called AddFactoryExtension would otherwise lock it twice. One
    // installed during the loop takes effect at the next filling.
    std::vector<FactoryExtension> extensions;
    {
        std::lock_guard guard(InstalledExtensions().lock);
        extensions = InstalledExtensions().list;
    }
    // Adding a row overwrites, so an extension can replace a framework row, and of two extensions
    // that add the same type the one installed later wins.
    for (FactoryExtension extension : extensions)
        extension(registry);
}

// The rows are copied, so the span needs to last only for the call. If a type is repeated, its
// last row stays.
void AddControlRows(CFactoryRegistry& registry, std::span<const SControlTableRow> rows)
{
    for (const SControlTableRow& row : rows)
        registry.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

void AddDialogRows(CFactoryRegistry& registry, std::span<const SDialogTableRow> rows)
{
    for (const SDialogTableRow& row : rows)
        registry.AddDialog(row.type, row.make);
}

void AddFactoryExtension(FactoryExtension extension)
{
    // The filling loop calls each entry without a test, so a null must not enter the list.
    if (!extension)
        return;
    std::lock_guard guard(InstalledExtensions().lock);
    auto& list = InstalledExtensions().list;
    // A function installed twice keeps its first place in the order and runs once per filling.
    if (std::find(list.begin(), list.end(), extension) == list.end())
        list.push_back(extension);
}

} // namespace UIProc
