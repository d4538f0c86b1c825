// Every control of the sample printers' printing preferences that the style
// template binds to a setting, tried as a user tries it: each of its choices
// (list entry, radio, button, check state, a number or text typed with and
// without the focus leaving the field, a slider moved, a list box item) is
// made on its page, in its dialog or in a dialog of that dialog, the sheet
// ends with OK, and the DEVMODE it gives back is opened again. The stored
// setting must be the one the control's binding names, the control's text
// must name it, every control bound to the same setting on every page must
// show it, every control whose condition greys it must be greyed, and every
// other setting must be as it was unless a row of the consequences says why
// it follows. Opening any page or dialog and pressing OK changes nothing,
// byte for byte. All of it from the printer's defaults and from the start
// states below. The controls come from the live pages and dialogs the
// template makes, so a control added to the template is tried too; the
// device sheet is tried the same way, reopened on what it stored with the
// printer. A control greyed at first is made usable by the choices its
// greying condition names. The choices not made, the entries that stand for
// several settings and the texts that name an element by another word are
// the tables below, each row with why. ZQ_TEST_LIST_CHOICES=1 lists every
// choice made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "datamgr/MessageConditions.h"
#include "platform/Module.h"
#include "platform/WinSpoolDriver.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "tests/support/DocumentSheet.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/ListViewItems.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CancelButton.h"
#include "ui/pages/CurrentSettingsList.h"
#include "ui/pages/CurrentSettingsSource.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

using namespace zq::test;

namespace {

namespace fs = std::filesystem;

// The kinds of control whose choices are tried; others (static texts,
// pictures, plain buttons) make no choice.
enum class Kind { None, Check, Radio, Combo, Edit, Slider, List };

// Settings a choice stands for: each function with the elements it may hold.
using Expected = std::map<DWORD, std::set<DWORD>>;

// The functions of the settings the two-sided lists merge.
constexpr DWORD kTwoSided = 26, kBooklet = 30, kSecondDuplexUnit = 202, kBindingEdge = 27, kTurnedOver = 117;
constexpr DWORD kOrientation = 16, kPagesPerSheet = 20, kPoster = 23;
constexpr DWORD kPortrait = 1;

// List entries that stand for several settings at once, with why.
struct EntryMeaning {
    const char16_t* text;
    Expected stores;
    const char* why;
};
const EntryMeaning kEntryMeanings[] = {
    {u"Off",
     {{kTwoSided, {0}}, {kSecondDuplexUnit, {0}}},
     "the two-sided lists merge two-sided printing and the second duplex unit: off switches both off"},
    {u"Long edge",
     {{kTwoSided, {1}}, {kTurnedOver, {2}}, {kBooklet, {0}}},
     "plain two-sided printing, turned over on the long edge: no booklet"},
    {u"Short edge",
     {{kTwoSided, {1}}, {kTurnedOver, {3}}, {kBooklet, {0}}},
     "plain two-sided printing, turned over on the short edge: no booklet"},
    {u"Booklet, long edge",
     {{kTwoSided, {2}}, {kTurnedOver, {2}}, {kBooklet, {1}}},
     "the booklet entries print a booklet, turned over on the edge they name"},
    {u"Booklet, short edge",
     {{kTwoSided, {2}}, {kTurnedOver, {3}}, {kBooklet, {1}}},
     "the booklet entries print a booklet, turned over on the edge they name"},
    {u"Second duplex unit",
     {{kSecondDuplexUnit, {1}}, {kTwoSided, {0}}},
     "the second duplex unit prints both sides instead of automatic two-sided printing"},
    {u"Poster 1 x 2", {{kPoster, {1}}, {kPagesPerSheet, {0}}}, "the pages-per-sheet lists offer the posters too"},
    {u"Poster 2 x 2", {{kPoster, {2}}, {kPagesPerSheet, {0}}}, "the pages-per-sheet lists offer the posters too"},
    {u"Poster 3 x 3", {{kPoster, {3}}, {kPagesPerSheet, {0}}}, "the pages-per-sheet lists offer the posters too"},
    {u"Poster 4 x 4", {{kPoster, {4}}, {kPagesPerSheet, {0}}}, "the pages-per-sheet lists offer the posters too"},
};

// List entries that make one setting follow another, with why.
struct Follows {
    DWORD fid;
    const char16_t* text;
    DWORD leader;
    const char* why;
};
const Follows kFollows[] = {
    {35, u"Off", 9, "no output paper size of its own: the sheet is printed on the paper size"},
};

// Settings a choice changes beside the one it names, each with why. A
// setting that changes beside the choice and has no row here is a fault.
struct Consequence {
    DWORD leader;   // the function the choice names (or one that followed it)
    DWORD follower; // the function that follows it
    const char* why;
};
const Consequence kConsequences[] = {
    {1, 2, "a media type brings the media handling it needs"},
    {3, 5, "a print quality prints at the resolution it recommends"},
    {111, 3, "a preset sets the print quality it holds"},
    {1, 111, "a media type other than the chosen preset's leaves the preset: the presets name no preset then"},
    {3, 111, "a print quality other than the chosen preset's leaves the preset: the presets name no preset then"},
    {6, 78, "the colour mode is the colour the application is told of"},
    {9, 35, "while fit to page is off the output size is the paper size"},
    {9, 34, "a paper the printer cannot print on (its logical rule holds) is fitted onto the output paper"},
    {35, 34, "an output size chosen turns fit to page on"},
    {34, 36, "fit to page takes the scale from the paper and the output paper"},
    {10, 9, "the user paper size dialog's OK chooses the size it shows"},
    {11, 9, "the user paper size dialog's OK chooses the size it shows"},
    {10, 12, "the custom width in inches follows the width in millimetres"},
    {11, 13, "the custom length in inches follows the length in millimetres"},
    {20, 21, "several pages per sheet take the page arrangement of the layout"},
    {26, 117, "two-sided printing takes the application duplex of its edge (long 2, short 3)"},
    {44, 45, "a stamp position places the stamp: its horizontal offset"},
    {44, 46, "a stamp position places the stamp: its vertical offset"},
    {82, 100, "the colour management method sets the ICM method"},
    {82, 102, "the colour management method sets the ICM intent"},
    {88, 92, "the colour balance and the colour circle are one adjustment: moving one moves the other"},
    {88, 93, "the colour balance and the colour circle are one adjustment"},
    {88, 94, "the colour balance and the colour circle are one adjustment"},
    {89, 92, "the colour balance and the colour circle are one adjustment"},
    {89, 93, "the colour balance and the colour circle are one adjustment"},
    {89, 94, "the colour balance and the colour circle are one adjustment"},
    {90, 92, "the colour balance and the colour circle are one adjustment"},
    {90, 93, "the colour balance and the colour circle are one adjustment"},
    {90, 94, "the colour balance and the colour circle are one adjustment"},
    {94, 88, "the colour balance and the colour circle are one adjustment"},
    {94, 89, "the colour balance and the colour circle are one adjustment"},
    {94, 90, "the colour balance and the colour circle are one adjustment"},
    {92, 88, "the colour balance and the colour circle are one adjustment"},
    {92, 89, "the colour balance and the colour circle are one adjustment"},
    {92, 90, "the colour balance and the colour circle are one adjustment"},
    {92, 94, "the colour balance and the colour circle are one adjustment"},
    {93, 88, "the colour balance and the colour circle are one adjustment"},
    {93, 89, "the colour balance and the colour circle are one adjustment"},
    {93, 90, "the colour balance and the colour circle are one adjustment"},
    {93, 94, "the colour balance and the colour circle are one adjustment"},
    {208, 207, "a density set by the slider makes the density setting the slider's own (Custom, element 3)"},
    {210, 119,
     "a quiet mode chosen marks its change in the change-flag item 119 (the sample model calls it "
     "Job Number)"},
    {466, 443, "the job type Confidential Print is a confidential job"},
    {466, 444, "a job kept in the printer carries its user's name: the login name while none is typed"},
    {9, 36, "with fit to page on, the scale follows the paper and the output paper"},
    {35, 36, "with fit to page on, the scale follows the paper and the output paper"},
    {34, 35, "fit to page fits the page onto a paper the printer prints on"},
    {7, 9, "a paper source that cannot feed the paper takes a paper it feeds"},
    {7, 35, "... and the output size follows the paper size"},
    {1, 26, "envelopes are not printed two-sided: an envelope turns two-sided printing off"},
    {16, 21, "the page arrangement of several pages per sheet follows the orientation"},
    {9, 21,
     "the page arrangement of several pages per sheet follows the paper's orientation (a banner lies "
     "landscape)"},
    {35, 21, "... and the output paper's"},
    {35, 3, "the ink model's banner, 4,000 mm across, prints in Draft quality only (its prohibitions)"},
    {35, 5, "... at 300 x 300 dpi, the resolution of Draft quality"},
    {41, 40, "a text typed over a stamp's own makes it a text stamp of the user's"},
    {40, 43, "a built-in stamp is a stamp of its own kind (1), a stamp of the user's text of kind 2"},
    {26, 27,
     "a two-sided entry refits the binding edge to the edge it turns the sheet over on (the binding-edge rule)"},
    {27, 117, "the engine turns the sheet over on the kind of edge the binding lies on"},
    {117, 27, "... and fits the binding edge to the edge the sheet is turned over on"},
    {16, 27, "while printing two-sided the binding edge follows the page's layout (the binding-edge rule)"},
    {20, 27, "while printing two-sided the binding edge follows the page's layout (the binding-edge rule)"},
    {30, 26, "the booklet is two-sided printing's booklet element: the booklet box chooses it or plain two-sided"},
    {26, 30, "switching two-sided printing off takes the booklet with it"},
    {202, 30, "the second duplex unit prints no booklet: choosing it takes the booklet off"},
    {23, 26, "a poster is printed on one side of each sheet: a poster turns two-sided printing off"},
    {20, 30, "a booklet lays two pages on each side itself: several pages per sheet turn the booklet off"},
    {40, 41, "a stamp brings its text: a built-in stamp its own, a user stamp the text saved with it"},
    {411, 412, "a stamp brings its text: a built-in stamp its own, a user stamp the text saved with it"},
    {44, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
    {52, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
    {53, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
    {54, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
    {55, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
    {56, 40, "a built-in stamp whose look is changed becomes the edited stamp (9999)"},
};

// Choices refused in a start state ("": the printer's defaults), with why:
// the control is greyed there and stays greyed whatever else is chosen first.
struct GreyedInState {
    const char* state;
    DWORD fid;
    const char* why;
};
const GreyedInState kGreyedInStates[] = {
    {"", 41, "a stamp's own text is typed only for a stamp of the user's text: greyed for None and the built-in ones"},
    {"", 43, "the Text kind belongs to a stamp of the user's text: greyed for None and the built-in ones"},
    {"a stamp chosen", 41, "a built-in stamp's text is its own: greyed"},
    {"a stamp chosen", 43, "the Text kind belongs to a stamp of the user's text: greyed for a built-in stamp"},
    {"Envelope", 26, "envelopes are not printed two-sided: every two-sided control is greyed"},
    {"Envelope", 27, "... and with it the binding edge"},
    {"Envelope", 30, "... and the booklet"},
    {"2 pages per sheet, landscape", 21,
     "the two pages of a landscape 2-up sheet lie one above the other: only Down names an order of theirs, Across "
     "and Reverse are greyed"},
};

const char* GreyedWhy(const char* state, DWORD fid)
{
    for (const GreyedInState& row : kGreyedInStates)
        if (std::string(state ? state : "") == row.state && row.fid == fid)
            return row.why;
    return nullptr;
}

const Follows* FollowsOf(const std::u16string& text, DWORD fid)
{
    for (const Follows& row : kFollows)
        if (row.fid == fid && text == row.text)
            return &row;
    return nullptr;
}

// When a text names an element by another word than the model's name.
enum class Layout { Any, Upright, Turned };
struct Synonym {
    DWORD fid;
    DWORD eid;
    const char16_t* text;
    Layout layout;
    const char* why;
};
constexpr DWORD kAnyElement = 0xFFFFFFFF;
const Synonym kSynonyms[] = {
    {26, kAnyElement, u"Print on both sides", Layout::Any, "a box of two-sided printing says what it does"},
    {34, 2, u"Scale", Layout::Any, "the box of manual scaling is named by the scale it takes"},
    {34, 1, u"Fit to paper", Layout::Any, "the page is fitted to the paper it prints on"},
    {52, 0, u"Regular", Layout::Any, "the stamp's text in regular weight: bold off"},
    {52, 1, u"Bold", Layout::Any, "the stamp's text in bold"},
    {448, 0, u"Login name", Layout::Any, "the confidential job's user is the login name while no name is typed"},
    {448, 1, u"User name", Layout::Any, "... or the user name typed"},
    {801, 0, u"Login name", Layout::Any, "the job's user is the login name while no name is typed"},
    {801, 1, u"User name", Layout::Any, "... or the user name typed"},
    {56, 1, u"Frame around the stamp", Layout::Any, "the box frame drawn around the stamp"},
    {441, 1, u"Store the job on this computer", Layout::Any, "the job is stored where it is printed"},
    {820, 1, u"Show the job status while printing", Layout::Any, "the job status shown"},
    {192, 1, u"Send the job user's name with each job", Layout::Any,
     "print-time authentication: each job carries its user's name for the printer to check"},
    {43, 2, u"Text", Layout::Any, "a stamp of the user's own text"},
    {43, 3, u"Picture", Layout::Any, "a stamp of a picture: the image stamp"},
    {439, 2, u"Text", Layout::Any, "a stamp of the user's own text"},
    {439, 3, u"Picture", Layout::Any, "a stamp of a picture: the image stamp"},
    {21, 0, u"Across", Layout::Any, "the page-order buttons name the way the pages run: across is left to right"},
    {21, 1, u"Down", Layout::Any, "down is top to bottom"},
    {21, 2, u"Reverse", Layout::Any, "reverse runs across the other way, right to left"},
    {kBindingEdge, 0, u"Left (long)", Layout::Upright,
     "the binding radios name the edge of the sheet as it is read and say whether it is a long or a short one: "
     "upright, the left edge is a long one"},
    {kBindingEdge, 1, u"Right (long)", Layout::Upright, "... and so is the right edge"},
    {kBindingEdge, 2, u"Top (short)", Layout::Upright, "... and the top a short one"},
    {kBindingEdge, 0, u"Left (short)", Layout::Turned,
     "a turned page (landscape, or portrait with 2 or 6 pages per sheet) is read wider than long: its left edge is "
     "a short one"},
    {kBindingEdge, 1, u"Right (short)", Layout::Turned, "... and so is its right edge"},
    {kBindingEdge, 2, u"Top (long)", Layout::Turned, "... and its top a long one"},
};

// Choices the test does not make, with why: each is tried where it is
// completed.
struct NotTriedRow {
    DWORD fid;
    const char16_t* entry; // null: the whole control
    const char* why;
};
const NotTriedRow kNotTried[] = {
    {9, u"Custom Paper Size",
     "opens the user paper size dialog, which stores the size it is given (UserPaperSampleTest)"},
    {50, nullptr, "the stamp's font list offers the host's fonts, stored as the font's name, not as an element"},
    {813, nullptr, "the header and footer font list offers the host's fonts, stored as the font's name"},
    {443, nullptr,
     "ticking the confidential job asks for the job's password (dialog 5560), which this test does not type; "
     "ZqspoolPasswordDialogTest types it"},
    {222, nullptr,
     "the status monitor switch is the printer's own setting (its STMSetting value), not a setting of the "
     "DEVMODE"},
    {114, nullptr,
     "the language list names the languages of the language data (ZQLMW.DAT) and stores their ids, which the "
     "model's elements do not name"},
    {65, nullptr, "enabled only while the stamp's text has more than one line, and the test types no text"},
    {43, u"Picture", "a picture stamp needs its picture file before OK (ZqspoolStampDialogTest chooses one)"},
    {439, u"Picture", "a picture stamp needs its picture file before OK (ZqspoolStampDialogTest chooses one)"},
    {466, u"Confidential Print",
     "a confidential print is a confidential job, which asks for the job's password (dialog 5560) that this test "
     "does not type"},
    {186, nullptr,
     "the administrator's stamp is kept by the device settings: the printing preferences grey its list "
     "(ControlsThatMeanNothingWithoutTheirSettingAreGreyed)"},
};

// Lists that show, in place of one element of their function, the
// elements of another function, with why.
struct MergedList {
    DWORD fid;
    DWORD placeOf; // the element the other function's entries stand in for
    DWORD other;
    const char* why;
};
const MergedList kMergedLists[] = {
    {82, 0, 83, "colour management off lists the rendering intents of function 83 in its place"},
};

// Dialogs whose button stays greyed in a start state, with why.
struct DialogGreyedInState {
    const char* state;
    WORD dialog;
    const char* why;
};
const DialogGreyedInState kDialogsGreyedInStates[] = {
    {"fit to page on", 301,
     "a poster is not scaled: while fit to page is on no poster is offered, and the poster dialog's button is greyed"},
};

const char* DialogGreyedWhy(const char* state, WORD dialog)
{
    for (const DialogGreyedInState& row : kDialogsGreyedInStates)
        if (std::string(state ? state : "") == row.state && row.dialog == dialog)
            return row.why;
    return nullptr;
}

// Dialogs whose choices the test does not make, with why.
struct DialogNotTried {
    WORD dialog;
    const char* why;
};
const DialogNotTried kDialogsNotTried[] = {
    {5560, "stores nothing until the job's password is typed (ZqspoolPasswordDialogTest)"},
};

// What is typed into the fields of each function, and the value the
// settings then hold (as the settings list it: a number, or a text in
// quotes). Each field is typed twice: once the focus leaves it before OK,
// once OK is pressed with the focus still in it.
struct Typed {
    DWORD fid;
    const char16_t* text;
    const char* stored;
};
const Typed kTyped[] = {
    {14, u"7", "7"},                    // copies
    {36, u"150", "150"},                // the scale in percent
    {28, u"2.5", "25"},                 // the binding margin in millimetres, kept in tenths
    {29, u"3.5", "35"},                 // the second binding margin
    {10, u"150.0", "1500"},             // the custom width in millimetres, kept in tenths
    {11, u"250.0", "2500"},             // the custom length
    {313, u"Report", "\"Report\""},     // the job name
    {475, u"123", "123"},               // the cost center
    {477, u"3", "3"},                   // the job class, as the slider's number
    {459, u"30", "30"},                 // the retention days
    {814, u"14", "14"},                 // the header and footer font size
    {811, u"Page one", "\"Page one\""}, // the header and footer text
    {41, u"MY TEXT", "\"MY TEXT\""},    // a stamp's own text (ink)
    {412, u"MY TEXT", "\"MY TEXT\""},   // a stamp's own text (page)
    {451, u"Box1", "\"Box1\""},         // the mailbox folder's name
    {92, u"10", "10"},                  // the colour circle, across
    {93, u"10", "10"},                  // the colour circle, up
};

// Typed fields the test does not type, with why.
struct UntypedRow {
    DWORD fid;
    const char* why;
};
const UntypedRow kUntyped[] = {
    {480, "at most one slip sheet per copy but the last: with one copy, the default, there is none to type"},
    {452, "the folder's password is typed with its folder name and kept hidden; the settings list shows only "
          "whether one is set"},
    {42, "a picture stamp's file is chosen with Browse, which checks the file"},
};

const char* UntypedWhy(DWORD fid)
{
    for (const UntypedRow& row : kUntyped)
        if (row.fid == fid)
            return row.why;
    return nullptr;
}

const Typed* TypedFor(DWORD fid)
{
    for (const Typed& row : kTyped)
        if (row.fid == fid)
            return &row;
    return nullptr;
}

// Dialogs whose OK does not end them, with why: a visit presses OK, then
// closes them, and the settings must still be as they were.
struct OkKeepsOpen {
    WORD dialog;
    const char* why;
};
const OkKeepsOpen kOkKeepsOpen[] = {
    {1900, "the user stamp dialog saves a stamp of the user's: its OK asks for the stamp's name first"},
    {1901, "the user stamp dialog saves a stamp of the user's: its OK asks for the stamp's name first"},
    {2310, "its OK prints the status sheet and keeps the dialog open"},
    {2360, "the printer and option information has only Close"},
    {1902, "the security strings have no OK: each string's button puts it into the stamp's text"},
};

// Dialogs whose choices the test does not make but which it visits, with
// why: a visit ends them with Cancel as well as with OK, and Cancel must
// keep every byte too.
struct VisitedOnly {
    WORD dialog;
    const char* why;
};
const VisitedOnly kVisitedOnly[] = {
    {6260, "the confidential print's names and password are typed by ZqspoolPasswordDialogTest and "
           "ZqspoolJobUserDialogsTest; it shows the login name, which its OK makes the job's user, and while the job "
           "is confidential its OK waits for the password: Cancel is the way out"},
    {57811, "the user's name and the authentication mode are chosen by ZqspoolPrintAuthTest and "
            "ZqspoolJobUserDialogsTest; it shows the login name, which its OK makes the job's user"},
    {2450, "sets the printer's product line and model, which the printer information tests set "
           "(ZqspoolManualPrinterInfoTest, ZqspoolPrinterInfoPreferencesTest)"},
    {8420, "sets the printer's product line and model of the region's series (ZqspoolManualPrinterInfoTest, "
           "ZqspoolPrinterInfoPreferencesTest)"},
};

const char* VisitedOnlyWhy(WORD dialog)
{
    for (const VisitedOnly& row : kVisitedOnly)
        if (row.dialog == dialog)
            return row.why;
    return nullptr;
}

// Dialogs whose OK chooses what they show, with the functions it may set:
// a visit may change those and nothing else.
struct OkChooses {
    WORD dialog;
    std::set<DWORD> functions;
    const char* why;
};
const OkChooses kOkChooses[] = {
    {292,
     {9, 35, 36, 10, 11, 12, 13},
     "the user paper size dialog opens on the custom size, and its OK chooses the size it shows (the output size "
     "follows the paper size, or with fit to page on the scale)"},
    {8460, {9, 35, 36, 10, 11, 12, 13}, "the ink line's user paper size dialog, the same"},
    {8470, {9, 35, 36, 10, 11, 12, 13}, "the page line's user paper size dialog, the same"},
};

const OkChooses* OkChoosesOf(WORD dialog)
{
    for (const OkChooses& row : kOkChooses)
        if (row.dialog == dialog)
            return &row;
    return nullptr;
}

// Buttons of dialogs the test does not press, with why.
struct OpenerNotTried {
    DWORD control;
    WORD dialog;
    const char* why;
};
const OpenerNotTried kOpenersNotTried[] = {
    {8122, 1900,
     "the administrator's stamp lock: greyed in the printing preferences, the administrator's stamp is kept by the "
     "device settings"},
};

// Faults the test finds that are not mended yet, each with the fault: the
// choice is not made (from the named start state only, when one is named)
// until the fault is mended and the row removed. None at present.
struct KnownFault {
    const char* state; // null: from every state
    DWORD fid;
    const char16_t* text; // null: every choice of the function
    const char* fault;
    WORD dialog = 0; // a dialog not opened (fid 0)
};
const std::vector<KnownFault> kKnownFaults;

const KnownFault* KnownDialogFault(const char* state, WORD dialog)
{
    for (const KnownFault& row : kKnownFaults)
        if (row.dialog != 0 && row.dialog == dialog && (!row.state || (state && std::string(state) == row.state)))
            return &row;
    return nullptr;
}

const KnownFault* KnownFaultOf(const char* state, DWORD fid, const std::u16string& text)
{
    for (const KnownFault& row : kKnownFaults)
        if (row.fid == fid && (!row.state || (state && std::string(state) == row.state)) &&
            (!row.text || text.rfind(row.text, 0) == 0))
            return &row;
    return nullptr;
}

bool OkKeepsItOpen(WORD dialog)
{
    return std::any_of(std::begin(kOkKeepsOpen), std::end(kOkKeepsOpen),
                       [dialog](const OkKeepsOpen& row) { return row.dialog == dialog; });
}

const char* DialogNotTriedWhy(WORD dialog)
{
    for (const DialogNotTried& row : kDialogsNotTried)
        if (row.dialog == dialog)
            return row.why;
    return nullptr;
}

const char* NotTried(DWORD fid, const char16_t* entry)
{
    for (const NotTriedRow& row : kNotTried)
        if (row.fid == fid && ((!row.entry && !entry) || (row.entry && entry && std::u16string(row.entry) == entry)))
            return row.why;
    return nullptr;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Lower case, without accelerator marks, dots and colons, punctuation as
// spaces, single spaces.
std::string Normal(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c == u'&')
            continue;
        char n = c < 0x80 ? static_cast<char>(c) : '?';
        if (n == '.' || n == ':')
            continue;
        n = std::isalnum(static_cast<unsigned char>(n)) ? static_cast<char>(std::tolower(n)) : ' ';
        if (n == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += n;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // British and American spelling name the same thing.
    for (std::size_t at = out.find("colour"); at != std::string::npos; at = out.find("colour", at))
        out.erase(at + 4, 1);
    return out;
}

bool Names(const std::u16string& text, const std::u16string& name)
{
    const std::string t = Normal(text);
    return !t.empty() && t == Normal(name);
}

// Whether a check box's text names its function: the function's name, or
// the name within the text or the text within the name as whole words.
bool NamesFunction(const std::u16string& text, const std::u16string& name)
{
    const std::string t = " " + Normal(text) + " ";
    const std::string n = " " + Normal(name) + " ";
    return t.size() > 2 && n.size() > 2 && (t.find(n) != std::string::npos || n.find(t) != std::string::npos);
}

std::u16string ClassOf(HWND window)
{
    char16_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

Kind KindOf(HWND window)
{
    const std::u16string cls = ClassOf(window);
    if (cls == u"Edit")
        return (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) ? Kind::None : Kind::Edit;
    if (cls == TRACKBAR_CLASSW)
        return Kind::Slider;
    if (cls == u"ListBox")
        return Kind::List;
    if (cls == u"ComboBox" || cls == WC_COMBOBOXEXW) {
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        return (style & 0x3) == CBS_SIMPLE ? Kind::None : Kind::Combo;
    }
    if (cls != u"Button")
        return Kind::None;
    switch (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Kind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    default: return Kind::None;
    }
}

int ComboCount(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); }
int ComboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// The text and item data of a combo's entry.
std::pair<std::u16string, DWORD> ComboEntry(HWND combo, int index)
{
    if (ClassOf(combo) == WC_COMBOBOXEXW) {
        char16_t text[260] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM;
        item.iItem = index;
        item.pszText = text;
        item.cchTextMax = 260;
        SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return {text, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0))};
    }
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return {text.c_str(), static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0))};
}

const EntryMeaning* MeaningOf(const std::u16string& text, DWORD fid)
{
    for (const EntryMeaning& meaning : kEntryMeanings)
        if (text == meaning.text && meaning.stores.count(fid))
            return &meaning;
    return nullptr;
}

DWORD Attribute(UIProc::CComCtrl* control, SHORT attribute)
{
    DWORD value = 0;
    if (control->GetNode())
        control->GetNode()->GetAttribute(attribute, &value);
    return value;
}

// Whether a choice that stores one of `elements` makes the condition false.
bool LiftsBy(const std::set<DWORD>& elements, const UIRes::SUSTConditionEntry& condition)
{
    if (condition.inversion != 0)
        return elements.size() == 1 && elements.count(condition.eid) != 0;
    return !elements.empty() && elements.count(condition.eid) == 0;
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A condition list of the node (On, Off or Disable); entries without a
// function test the control's own.
UIRes::USTConditionList Conditions(UIRes::CUSTControlInfo* node, SHORT kind, DWORD fid)
{
    UIRes::USTConditionList list;
    if (!node || !node->GetConditionList(kind, &list))
        return {};
    for (UIRes::SUSTCondition& condition : list) {
        if (condition.fid == 0 && condition.entries.empty())
            condition.fid = fid;
        for (UIRes::SUSTConditionEntry& entry : condition.entries)
            if (entry.fid == 0)
                entry.fid = fid;
    }
    return list;
}

// The elements of the control's own function that a plain list of On (or
// Off) entries names; none when the list tests anything else.
std::optional<std::set<DWORD>> OwnElements(const UIRes::USTConditionList& list, DWORD fid)
{
    std::set<DWORD> elements;
    for (const UIRes::SUSTCondition& condition : list) {
        if (!condition.entries.empty() || condition.fid != fid || condition.inversion != 0 ||
            condition.whetherExist != UIRes::kNoExistenceTest)
            return std::nullopt;
        elements.insert(condition.eid);
    }
    return elements;
}

// Where a bound control lives: a page of the sheet (dialog 0), or a dialog
// opened by a button of a page.
struct Place {
    int page = 0;
    WORD dialog = 0;
    DWORD opener = 0;
    // A dialog opened from a dialog: the buttons and dialogs on the way,
    // from the page on; `opener` lies in the last of them.
    std::vector<std::pair<DWORD, WORD>> outer;

    bool operator<(const Place& other) const
    {
        return std::tie(page, outer, dialog, opener) < std::tie(other.page, other.outer, other.dialog, other.opener);
    }
    // The button of the page that opens the first dialog on the way.
    DWORD PageOpener() const { return outer.empty() ? opener : outer.front().first; }
    // Whether the dialog is on the way to this place already.
    bool Passes(WORD did) const
    {
        return dialog == did ||
               std::any_of(outer.begin(), outer.end(), [did](const auto& step) { return step.second == did; });
    }
};

std::string Describe(const Place& place)
{
    std::string text = "page " + std::to_string(place.page + 1);
    for (const auto& [opener, did] : place.outer)
        text += " dialog " + std::to_string(did) + " (from " + std::to_string(opener) + ")";
    if (place.dialog)
        text += " dialog " + std::to_string(place.dialog) + " (from " + std::to_string(place.opener) + ")";
    return text;
}

// One choice of one control.
struct Choice {
    Place place;
    DWORD control = 0;
    DWORD fid = 0;
    Kind kind = Kind::None;
    int index = 0;     // the entry of a list
    bool check = true; // the state a check box is put in
    std::u16string text;
    // The settings it stands for; a list entry of neither table stands for
    // the element of its function that its text names.
    Expected expected;
    // A sheet opened on the printer's defaults: every bound control shows
    // its function.
    bool everyFunction = false;
    // A typed field: whether the focus leaves it before OK; a typed field
    // or a slider: the value the settings must then hold.
    bool leaveField = false;
    std::string stored;
    LONG position = 0; // a slider's
};

std::string Describe(const Choice& choice)
{
    if (choice.everyFunction)
        return "the settings the sheet opens on";
    std::string text = Describe(choice.place) + " control " + std::to_string(choice.control) + " (function " +
                       std::to_string(choice.fid) + ")";
    if (choice.kind == Kind::Combo)
        text += " entry " + std::to_string(choice.index);
    if (choice.kind == Kind::Check)
        text += choice.check ? " ticked" : " cleared";
    if (choice.kind == Kind::Edit)
        text += choice.leaveField ? " typed, the focus leaving it" : " typed, OK with the focus in it";
    if (choice.kind == Kind::Slider)
        text += " moved to " + std::to_string(choice.position);
    if (choice.kind == Kind::List)
        text += " item " + std::to_string(choice.index);
    return text + " \"" + Narrow(choice.text) + "\"";
}

// The states the choices start from besides the printer's defaults, each
// made by a few choices in a sheet ended with OK: a step picks a list entry
// (of a combo or a list box) by its text, or clicks a button (no entry). A
// state made for one line only names it; a state of the line that cannot be
// made fails the test.
struct Step {
    WORD page; // the dialog id of the page (of the dialog, for a step in one)
    DWORD control;
    const char16_t* entry;
    const char16_t* typed = nullptr; // a text typed into the field instead
    // A button that opens the dialog of this id: the steps below are made in
    // it, and it ends with its OK unless one of them ended it.
    WORD opens = 0;
    std::vector<Step> inDialog = {};
};
struct StartState {
    const char* name;
    std::vector<Step> steps;
    // From the state the choices of the controls of these functions are made
    // (from the defaults, all of them), which keeps the run short: the
    // functions the state sets and those that follow them or depend on them.
    std::set<DWORD> functions;
    // A stamp of the user's, "Mine" with the text "MY TEXT", is saved first
    // in the stamp dialog's user stamp dialog.
    bool savesUserStamp = false;
    // The one line that offers the state (both when none is named).
    std::optional<DriverLine> line = std::nullopt;
    // Steps made on the device sheet, ended with OK, after the steps above:
    // what it keeps with the printer holds for every sheet from then on.
    std::vector<Step> deviceSteps = {};
    // Entries that no control of the function may offer or show in the
    // state, by their text: elements the printer does not have.
    std::map<DWORD, std::set<std::u16string>> notOffered = {};
};
const StartState kStartStates[] = {
    {"two-sided on", {{101, 1402, nullptr}}, {1, 16, 20, 26, 27, 28, 30, 202}},
    {"2 pages per sheet, landscape",
     {{101, 1040, u"2 pages per sheet"}, {101, 1013, nullptr}},
     {9, 16, 20, 21, 23, 26, 27}},
    {"Envelope", {{101, 1001, u"Envelope"}}, {1, 7, 9, 26, 27, 30, 202}},
    {"A3", {{101, 1006, u"A3"}}, {1, 7, 9, 34, 35, 36}, false, DriverLine::Page},
    {"fit to page on", {{103, 1204, nullptr}}, {9, 34, 35, 36}},
    {"booklet on", {{103, 1203, u"Booklet, long edge"}}, {1, 16, 20, 26, 27, 28, 30, 202}},
    {"a user stamp chosen", {{102, 1101, u"Mine"}}, {40, 41, 43, 44, 56}, true, DriverLine::Ink},
    {"a user stamp chosen", {{104, 1101, u"Mine"}}, {411, 412, 439}, true, DriverLine::Page},
    {"a stamp chosen", {{102, 1101, u"CONFIDENTIAL"}}, {40, 41, 43, 44, 56}, false, DriverLine::Ink},
    {"a stamp chosen", {{104, 1101, u"On"}}, {411, 412, 439}, false, DriverLine::Page},
    // Tray 2 is chosen while it is installed, then the device sheet's
    // printer information says it is not (its installed paper sources:
    // none): the sheet opened on the stored choice shows the source that
    // prints instead, and no list offers Tray 2.
    {"Tray 2 chosen, then not installed",
     {{101, 1005, u"Tray 2"}},
     {7, 9, 35},
     false,
     std::nullopt,
     {{201, 2241, nullptr, nullptr, 2450, {{2450, 2454, u"None"}, {2450, 2456, nullptr}}}},
     {{7, {u"Tray 2"}}}},
};

// Every function of the settings as the sheet's engine holds them: the
// element of a list function, the value of the others.
using Values = std::map<DWORD, std::string>;

Values Snapshot(UIProc::IUIDataManager* data)
{
    Values values;
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine)
        return values;
    std::vector<DWORD> functions;
    engine->GetFunctionIdList(&functions, 0, 0);
    for (DWORD fid : functions) {
        std::string& value = values[fid];
        switch (engine->GetFunctionType(fid)) {
        case UICore::FunctionValueType::List: {
            DWORD eid = 0;
            value = engine->GetCurrentElementId(fid, &eid, 0) == S_OK ? "element " + std::to_string(eid) : "-";
            break;
        }
        case UICore::FunctionValueType::Integer: {
            LONG number = 0;
            value = engine->GetIntValue(fid, &number, nullptr, nullptr, 0) == S_OK ? std::to_string(number) : "-";
            break;
        }
        case UICore::FunctionValueType::Double: {
            double number = 0;
            value = engine->GetDoubleValue(fid, &number, nullptr, nullptr, 0) == S_OK ? std::to_string(number) : "-";
            break;
        }
        default: {
            std::vector<WCHAR> text(1024, 0);
            value = engine->GetStringValue(fid, text.data(), 1024, nullptr, 0) == S_OK
                        ? "\"" + Narrow(text.data()) + "\""
                        : "-";
        }
        }
    }
    return values;
}

class SampleSheetBindingsTest : public testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override
    {
        InstallBothSamplePrinters();
        ASSERT_FALSE(HasFatalFailure());
        name_ = GetParam() == DriverLine::Ink ? u"Ink" : u"Page";
        // With the rights the device settings need to store what their sheet
        // gives, as the spooler opens the printer for its administrator.
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, &rights)) << "the sample printer " << Narrow(name_);
        ASSERT_TRUE(LoadDriver());
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        sheets_.reset();
        if (printer_)
            ClosePrinter(printer_);
    }

    bool LoadDriver()
    {
        sheets_ = std::make_unique<DriverSheets>(printer_, name_);
        return sheets_->Loaded();
    }

    // Opens the printing preferences with the DEVMODE given (the printer's
    // defaults without one), runs the script on the sheet and ends it with OK
    // or Cancel; the DEVMODE given back after OK.
    std::vector<BYTE> RunSheet(std::vector<BYTE> in, const std::function<void(HWND sheet)>& script, bool ok)
    {
        if (device_)
            return RunDeviceSheet(script, ok);
        return sheets_->RunDocumentSheet(std::move(in), script, ok);
    }

    // The device sheet, which keeps what it stores with the printer: after
    // OK a marker of one byte stands for a DEVMODE, and a sheet opened again
    // reads the printer's settings.
    std::vector<BYTE> RunDeviceSheet(const std::function<void(HWND sheet)>& script, bool ok)
    {
        DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer_, name_.data()};
        bool ran = false;
        zq::ui::QueuePropertySheetScript([&](HWND sheet) {
            ran = true;
            script(sheet);
            SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
        });
        DWORD result = 0;
        const LONG shown = CommonPropertySheetUIW(nullptr, sheets_->Device(), reinterpret_cast<LPARAM>(&header),
                                                  &result);
        EXPECT_TRUE(ran) << "the device sheet was not shown";
        zq::ui::ClearScripts();
        return ok && shown == CPSUI_OK ? std::vector<BYTE>{1} : std::vector<BYTE>{};
    }

    // The DEVMODE of the printer's defaults, as an application gets it
    // without showing the sheet.
    std::vector<BYTE> DefaultDevMode()
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer_;
        header.pszPrinterName = name_.data();
        const LONG size = sheets_->Document()(nullptr, reinterpret_cast<LPARAM>(&header));
        if (size <= 0)
            return {};
        std::vector<BYTE> out(static_cast<std::size_t>(size));
        header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
        header.cbOut = static_cast<DWORD>(out.size());
        header.fMode = DM_OUT_BUFFER;
        if (sheets_->Document()(nullptr, reinterpret_cast<LPARAM>(&header)) <= 0)
            return {};
        return out;
    }

    // What the device sheet keeps with the printer: every value of the
    // printer's data, and the DEVMODEs of the printer's defaults and of the
    // user's own printing preferences (its dialogs may write those too).
    std::map<std::u16string, std::vector<BYTE>> PrinterData()
    {
        std::map<std::u16string, std::vector<BYTE>> values;
        for (const auto& [level, name] :
             {std::pair{8u, u"(the printer's default DEVMODE)"}, std::pair{9u, u"(the user's printing preferences)"}}) {
            DWORD needed = 0;
            GetPrinterW(printer_, level, nullptr, 0, &needed);
            std::vector<BYTE> record(needed);
            const DEVMODEW* devMode = nullptr;
            if (needed >= sizeof(PRINTER_INFO_8W) && GetPrinterW(printer_, level, record.data(), needed, &needed))
                devMode = reinterpret_cast<const PRINTER_INFO_8W*>(record.data())->pDevMode;
            const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
            values[name] = devMode ? std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra)
                                   : std::vector<BYTE>{};
        }
        for (DWORD index = 0;; ++index) {
            WCHAR name[256] = {};
            std::vector<BYTE> data(1 << 16);
            DWORD nameNeeded = 0, type = 0, dataNeeded = 0;
            if (EnumPrinterDataW(printer_, index, name, 256, &nameNeeded, &type, data.data(),
                                 static_cast<DWORD>(data.size()), &dataNeeded) != ERROR_SUCCESS)
                break;
            data.resize(dataNeeded);
            values[name] = data;
        }
        return values;
    }

    // The settings the sheet holds when it opens on the DEVMODE (the device
    // sheet: on what the printer keeps).
    Values ReadSettings(const std::vector<BYTE>& devMode)
    {
        Values values;
        RunSheet(
            devMode,
            [&](HWND sheet) {
                UIProc::CDialogCommon* object = DialogObject(ShowPage(sheet, 0));
                ASSERT_NE(object, nullptr);
                values = Snapshot(object->GetPackage()->GetDataManager());
            },
            false);
        return values;
    }

    static int PageCount(HWND sheet)
    {
        int count = 0;
        while (SendMessageW(sheet, PSM_INDEXTOPAGE, static_cast<WPARAM>(count), 0) != 0)
            ++count;
        return count;
    }
    static HWND ShowPage(HWND sheet, int page)
    {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page), 0);
        return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }

    // The bound controls of a page or dialog that show (a hidden control
    // offers nothing), with their live objects.
    static std::vector<std::pair<UIProc::CComCtrl*, Kind>> BoundControls(HWND dialog)
    {
        std::vector<std::pair<UIProc::CComCtrl*, Kind>> found;
        UIProc::CDialogCommon* object = DialogObject(dialog);
        if (!object)
            return found;
        for (const auto& [id, control] : object->Controls()) {
            HWND window = control->GetHwnd();
            if (!window || !IsWindowVisible(window) || control->GetFid() == 0)
                continue;
            found.emplace_back(control.get(), KindOf(window));
        }
        return found;
    }

    // The buttons of a page that open a dialog of the template.
    static std::vector<std::pair<DWORD, WORD>> Openers(HWND dialog)
    {
        std::vector<std::pair<DWORD, WORD>> found;
        UIProc::CDialogCommon* object = DialogObject(dialog);
        if (!object)
            return found;
        for (const auto& [id, control] : object->Controls()) {
            HWND window = control->GetHwnd();
            const DWORD did = Attribute(control.get(), UIRes::USTAttr::OpenDid);
            if (window && IsWindowVisible(window) && did != 0 && ClassOf(window) == u"Button" &&
                KindOf(window) == Kind::None)
                found.emplace_back(static_cast<DWORD>(GetDlgCtrlID(window)), static_cast<WORD>(did));
        }
        return found;
    }

    // What the controls of one page or dialog offer, as choices.
    void SurveyDialog(HWND dialog, const Place& place)
    {
        if (const char* why = VisitedOnlyWhy(place.dialog)) {
            skipped_.push_back(Describe(place) + ": no choice made, only visited: " + why);
            return;
        }
        if (place.dialog != 0 && OkKeepsItOpen(place.dialog)) {
            skipped_.push_back(Describe(place) + ": no choice made, its OK does not end it");
            return;
        }
        for (const auto& [control, kind] : BoundControls(dialog)) {
            if (kind == Kind::None)
                continue;
            HWND window = control->GetHwnd();
            const DWORD id = static_cast<DWORD>(GetDlgCtrlID(window));
            const DWORD fid = control->GetFid();
            if (kind != Kind::Combo) {
                const std::u16string text = zq::ui::WindowText(window);
                const char* why = NotTried(fid, nullptr) ? NotTried(fid, nullptr) : NotTried(fid, text.c_str());
                if (why) {
                    skipped_.push_back(Describe(place) + " control " + std::to_string(id) + ": " + why);
                    continue;
                }
            }
            if (kind == Kind::Edit || kind == Kind::Slider || kind == Kind::List) {
                SurveyValueControl(control, kind, place);
                continue;
            }
            UIRes::CUSTControlInfo* node = control->GetNode();
            if (kind == Kind::Combo) {
                if (const char* why = NotTried(fid, nullptr)) {
                    skipped_.push_back(Describe(place) + " control " + std::to_string(id) + ": " + why);
                    continue;
                }
                for (int i = 0, count = ComboCount(window); i < count; ++i) {
                    const std::u16string text = ComboEntry(window, i).first;
                    if (const char* why = NotTried(fid, text.c_str())) {
                        skipped_.push_back(Describe(place) + " control " + std::to_string(id) + " entry \"" +
                                           Narrow(text) + "\": " + why);
                        continue;
                    }
                    const EntryMeaning* meaning = MeaningOf(text, fid);
                    choices_.push_back({place, id, fid, kind, i, true, text, meaning ? meaning->stores : Expected{}});
                }
                continue;
            }
            const std::u16string text = zq::ui::WindowText(window);
            const auto on = OwnElements(Conditions(node, UIRes::USTKind::On, fid), fid);
            if (!on) {
                skipped_.push_back(Describe(place) + " control " + std::to_string(id) +
                                   ": its checked state tests other settings");
                continue;
            }
            std::set<DWORD> onElements = on->empty() ? std::set<DWORD>{1} : *on;
            choices_.push_back({place, id, fid, kind, 0, true, text, {{fid, onElements}}});
            if (kind == Kind::Check) {
                const auto off = OwnElements(Conditions(node, UIRes::USTKind::Off, fid), fid);
                std::set<DWORD> offElements = !off || off->empty() ? std::set<DWORD>{0} : *off;
                choices_.push_back({place, id, fid, kind, 0, false, text, {{fid, offElements}}});
            }
        }
    }

    // The choices of a typed field (typed, the focus leaving it or not), a
    // slider (moved to its other end) and a list box (each item).
    void SurveyValueControl(UIProc::CComCtrl* control, Kind kind, const Place& place)
    {
        HWND window = control->GetHwnd();
        const DWORD id = static_cast<DWORD>(GetDlgCtrlID(window));
        const DWORD fid = control->GetFid();
        UICore::CUICore* engine = control->GetDataManager() ? control->GetDataManager()->GetUICore() : nullptr;
        if (!engine)
            return;
        const bool list = engine->GetFunctionType(fid) == UICore::FunctionValueType::List;
        Choice choice{place, id, fid, kind, 0, true, zq::ui::WindowText(window), {}};
        if (kind == Kind::Edit) {
            const Typed* row = TypedFor(fid);
            if (const char* why = UntypedWhy(fid)) {
                skipped_.push_back(Describe(place) + " control " + std::to_string(id) + ": " + why);
                return;
            }
            if (!row) {
                untyped_.push_back(Describe(place) + " control " + std::to_string(id) + " (function " +
                                   std::to_string(fid) + ")");
                return;
            }
            choice.text = row->text;
            choice.stored = row->stored;
            for (bool leave : {true, false}) {
                choice.leaveField = leave;
                choices_.push_back(choice);
            }
            return;
        }
        if (kind == Kind::Slider) {
            const auto low = static_cast<LONG>(SendMessageW(window, TBM_GETRANGEMIN, 0, 0));
            const auto high = static_cast<LONG>(SendMessageW(window, TBM_GETRANGEMAX, 0, 0));
            const auto now = static_cast<LONG>(SendMessageW(window, TBM_GETPOS, 0, 0));
            choice.position = now == high ? low : high;
            choices_.push_back(choice);
            return;
        }
        // A list of several selections: each item is a switch of its own
        // function (the item's data), turned over by a click.
        const bool switches = (GetWindowLongW(window, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        for (int i = 0, count = static_cast<int>(SendMessageW(window, LB_GETCOUNT, 0, 0)); i < count; ++i) {
            choice.index = i;
            const auto data = static_cast<DWORD>(SendMessageW(window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            std::u16string text(static_cast<std::size_t>(SendMessageW(window, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
            SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            choice.text = text.c_str();
            if (switches) {
                const bool selected = SendMessageW(window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
                choice.fid = data;
                choice.stored = selected ? "element 0" : "element 1";
            } else {
                choice.stored = list ? "element " + std::to_string(data) : std::to_string(data);
            }
            choices_.push_back(choice);
        }
    }

    // Finds every bound control of the pages, of the dialogs their buttons
    // open and of the dialogs those open in turn.
    void Survey()
    {
        std::vector<Place> dialogs;
        const auto noteOpeners = [&](HWND window, const Place& from) {
            for (const auto& [opener, did] : Openers(window)) {
                if (const char* why = DialogNotTriedWhy(did)) {
                    skipped_.push_back("dialog " + std::to_string(did) + ": " + why);
                    continue;
                }
                if (from.Passes(did))
                    continue;
                if (std::any_of(
                        std::begin(kOpenersNotTried), std::end(kOpenersNotTried),
                        [&](const OpenerNotTried& row) { return row.control == opener && row.dialog == did; })) {
                    skipped_.push_back("control " + std::to_string(opener) + " (dialog " + std::to_string(did) +
                                       "): not pressed");
                    continue;
                }
                Place place = from;
                if (from.dialog != 0)
                    place.outer.emplace_back(from.opener, from.dialog);
                place.dialog = did;
                place.opener = opener;
                dialogs.push_back(place);
            }
        };
        RunSheet(
            start_,
            [&](HWND sheet) {
                const int pages = PageCount(sheet);
                pages_ = pages;
                for (int page = 0; page < pages; ++page) {
                    HWND window = ShowPage(sheet, page);
                    SurveyDialog(window, {page, 0, 0, {}});
                    noteOpeners(window, {page, 0, 0, {}});
                }
            },
            false);
        const std::size_t pageChoices = choices_.size();
        for (std::size_t i = 0; i < dialogs.size(); ++i) {
            const Place place = dialogs[i];
            if (const KnownFault* fault = KnownDialogFault(state_, place.dialog)) {
                skipped_.push_back(Describe(place) + ": known fault: " + fault->fault);
                continue;
            }
            if (const char* why = DialogGreyedWhy(state_, place.dialog)) {
                skipped_.push_back(Describe(place) + ": greyed in this state: " + why);
                continue;
            }
            dialogs_.push_back(place);
            bool opened = false;
            RunSheet(
                start_,
                [&](HWND sheet) {
                    HWND page = ShowPage(sheet, place.page);
                    HWND button = GetDlgItem(page, static_cast<int>(place.PageOpener()));
                    if (!IsWindowEnabled(button) && !Prepare(sheet, place.page, button, pageChoices))
                        return;
                    OpenPlace(ShowPage(sheet, place.page), place, false, [&](HWND dialog) {
                        opened = true;
                        SurveyDialog(dialog, place);
                        noteOpeners(dialog, place);
                        EndDialog(dialog, IDCANCEL);
                    });
                },
                false);
            if (!opened)
                unopened_.push_back(Describe(place));
        }
    }

    // Opens the place's dialog from its page through the dialogs on the way
    // and runs `inner` in it (which ends it); the dialogs on the way end with
    // OK when `ok` is given (false when one refuses it), else with Cancel.
    bool OpenPlace(HWND page, const Place& place, bool ok, const std::function<void(HWND dialog)>& inner)
    {
        std::vector<std::pair<DWORD, WORD>> chain = place.outer;
        chain.emplace_back(place.opener, place.dialog);
        return OpenChain(page, chain, 0, ok, inner);
    }
    bool OpenChain(HWND parent, const std::vector<std::pair<DWORD, WORD>>& chain, std::size_t at, bool ok,
                   const std::function<void(HWND dialog)>& inner)
    {
        HWND button = GetDlgItem(parent, static_cast<int>(chain[at].first));
        if (at > 0 && !IsWindowEnabled(button))
            PrepareInDialog(parent, button);
        bool accepted = true;
        zq::ui::SetDialogScript(chain[at].second, [&](HWND dialog) {
            if (at + 1 == chain.size()) {
                inner(dialog);
                return;
            }
            accepted = OpenChain(dialog, chain, at + 1, ok, inner);
            if (!ok)
                EndDialog(dialog, IDCANCEL);
            else if (!PressOk(dialog) && !OkKeepsItOpen(chain[at].second))
                accepted = false;
        });
        zq::ui::ClickButton(button);
        return accepted;
    }

    // Makes the choices that lift the greying of a control: for each
    // function its Disable conditions test, a choice on a page that gives
    // the function an element the condition does not name. Where such a
    // choice leaves the control greyed by a rule of its own (Down on an
    // upright 2-up sheet, whose two pages lie side by side), the next one
    // is made (4 pages per sheet). The page is shown again afterwards;
    // whether the control can now be used.
    bool Prepare(HWND sheet, int page, HWND control, std::size_t pageChoices)
    {
        UIProc::CDialogCommon* object = DialogObject(GetParent(control));
        UIProc::CComCtrl* live = object ? object->FindControl(static_cast<DWORD>(GetDlgCtrlID(control))) : nullptr;
        if (!live)
            return false;
        const int id = GetDlgCtrlID(control);
        const auto usable = [&] { return IsWindowEnabled(GetDlgItem(ShowPage(sheet, page), id)) != FALSE; };
        const UIRes::USTConditionList disable = Conditions(live->GetNode(), UIRes::USTKind::Disable, live->GetFid());
        for (const UIRes::SUSTCondition& condition : disable) {
            if (!condition.entries.empty() || condition.fid == 0)
                continue;
            for (std::size_t i = 0; i < pageChoices; ++i) {
                const Choice& other = choices_[i];
                if (other.place.dialog != 0 || !Lifts(other, condition, live->GetDataManager()))
                    continue;
                // (Its question, if it asks one, is confirmed as the
                // choice's own is.)
                zq::ui::QueueMessageBoxAnswer(IDOK);
                if (Perform(ShowPage(sheet, other.place.page), other))
                    prepared_.push_back(&other);
                zq::ui::ClearMessageBoxes();
                // (Under several conditions the others may be what greys it.)
                if (usable() || disable.size() > 1)
                    break;
            }
        }
        return usable();
    }

    // Whether the choice makes the condition false: it stores one element
    // of the function the condition tests, or a list entry names one.
    static bool Lifts(const Choice& choice, const UIRes::SUSTConditionEntry& condition, UIProc::IUIDataManager* data)
    {
        const auto stores = choice.expected.find(condition.fid);
        if (stores != choice.expected.end())
            return LiftsBy(stores->second, condition);
        if (choice.kind != Kind::Combo || choice.fid != condition.fid || !choice.expected.empty() || !data)
            return false;
        const bool names = Names(choice.text, ElementName(data, condition.fid, condition.eid));
        return names == (condition.inversion != 0);
    }

    // Makes the choice in the page or dialog; false when the control
    // refuses it.
    static bool Perform(HWND dialog, const Choice& choice)
    {
        HWND window = GetDlgItem(dialog, static_cast<int>(choice.control));
        if (!window || !IsWindowEnabled(window))
            return false;
        switch (choice.kind) {
        case Kind::Edit:
            if (!zq::ui::ReplaceText(window, choice.text))
                return false;
            if (choice.leaveField)
                SetFocus(GetParent(window));
            return true;
        case Kind::Slider: return zq::ui::MoveTrackbar(window, choice.position);
        case Kind::List: return zq::ui::SelectListItem(window, choice.index);
        case Kind::Combo: {
            // By its text: a choice made first to lift a greying may have
            // built the list anew.
            int index = choice.index;
            for (int i = 0, count = ComboCount(window); i < count; ++i) {
                if (ComboEntry(window, i).first == choice.text) {
                    index = i;
                    break;
                }
            }
            return zq::ui::SelectComboItem(window, index);
        }
        case Kind::Radio: return zq::ui::ClickButton(window);
        case Kind::Check:
            if (Checked(window) != choice.check)
                zq::ui::ClickButton(window);
            return Checked(window) == choice.check;
        default: return false;
        }
    }

    // Ends a dialog with its OK button (the default button of its
    // template); false when the dialog stays open.
    static bool PressOk(HWND dialog)
    {
        const auto defaultId = static_cast<DWORD_PTR>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
        const int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
        HWND button = GetDlgItem(dialog, id);
        if (button)
            zq::ui::ClickButton(button);
        else
            SendMessageW(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
        if (!IsWindowVisible(dialog))
            return true;
        EndDialog(dialog, IDCANCEL);
        return false;
    }

    // Ends a dialog with its Cancel button; false when it has none or stays
    // open (it is ended all the same).
    static bool PressCancel(HWND dialog)
    {
        HWND button = nullptr;
        if (UIProc::CDialogCommon* object = DialogObject(dialog)) {
            for (const auto& [type, control] : object->Controls()) {
                if (dynamic_cast<UIProc::CCancelButton*>(control.get()))
                    button = control->GetHwnd();
            }
        }
        if (button)
            zq::ui::ClickButton(button);
        if (button && !IsWindowVisible(dialog))
            return true;
        EndDialog(dialog, IDCANCEL);
        return false;
    }

    // Makes one choice from the defaults and ends with OK: the DEVMODE, or
    // empty with the reason when the choice could not be made.
    std::vector<BYTE> Choose(const Choice& choice, std::size_t pageChoices, std::string& refused)
    {
        // The device sheet keeps its settings with the printer: each choice
        // starts from the model's defaults again, not from the last one.
        if (device_)
            DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZQDeviceProperty"));
        bool made = false;
        unchanged_ = false;
        prepared_.clear();
        std::string refusal = "the control refuses the choice";
        std::vector<BYTE> devMode = RunSheet(
            start_,
            [&](HWND sheet) {
                // What the settings held before: some are kept outside the
                // DEVMODE, and an earlier choice may have changed them.
                if (UIProc::CDialogCommon* first = DialogObject(ShowPage(sheet, 0)))
                    before_ = Snapshot(first->GetPackage()->GetDataManager());
                HWND page = ShowPage(sheet, choice.place.page);
                if (choice.place.dialog == 0) {
                    HWND window = GetDlgItem(page, static_cast<int>(choice.control));
                    if (!IsWindowEnabled(window))
                        Prepare(sheet, choice.place.page, window, pageChoices);
                    window = GetDlgItem(ShowPage(sheet, choice.place.page), static_cast<int>(choice.control));
                    unchanged_ = choice.kind == Kind::Check && Checked(window) == choice.check;
                    // A user who makes a choice confirms the question it
                    // asks (envelopes print on one side only: OK).
                    zq::ui::QueueMessageBoxAnswer(IDOK);
                    made = Perform(ShowPage(sheet, choice.place.page), choice);
                    zq::ui::ClearMessageBoxes();
                    return;
                }
                HWND button = GetDlgItem(page, static_cast<int>(choice.place.PageOpener()));
                if (!IsWindowEnabled(button) && !Prepare(sheet, choice.place.page, button, pageChoices))
                    return;
                const bool accepted = OpenPlace(ShowPage(sheet, choice.place.page), choice.place, true,
                                                [&](HWND dialog) {
                                                    HWND window = GetDlgItem(dialog, static_cast<int>(choice.control));
                                                    if (!IsWindowEnabled(window))
                                                        PrepareInDialog(dialog, window);
                                                    zq::ui::QueueMessageBoxAnswer(IDOK);
                                                    made = Perform(dialog, choice);
                                                    zq::ui::ClearMessageBoxes();
                                                    if (!PressOk(dialog) && made) {
                                                        made = false;
                                                        refusal = "the dialog refuses OK";
                                                    }
                                                });
                if (!accepted && made) {
                    made = false;
                    refusal = "a dialog on the way refuses OK";
                }
            },
            true);
        if (!made) {
            refused = refusal;
            devMode.clear();
        }
        return devMode;
    }

    // The greying of a control of a dialog lifted by a choice in the same
    // dialog.
    void PrepareInDialog(HWND dialog, HWND control)
    {
        UIProc::CDialogCommon* object = DialogObject(dialog);
        UIProc::CComCtrl* live = object ? object->FindControl(static_cast<DWORD>(GetDlgCtrlID(control))) : nullptr;
        if (!live)
            return;
        const WORD did = object->GetDialogId();
        for (const UIRes::SUSTCondition& condition :
             Conditions(live->GetNode(), UIRes::USTKind::Disable, live->GetFid())) {
            if (!condition.entries.empty())
                continue;
            for (const Choice& other : choices_) {
                if (other.place.dialog != did)
                    continue;
                if (Lifts(other, condition, live->GetDataManager())) {
                    if (Perform(dialog, other))
                        prepared_.push_back(&other);
                    break;
                }
            }
        }
    }

    // The checks on the sheet opened again with the DEVMODE a choice gave.
    void Verify(const Choice& choice, const std::vector<BYTE>& devMode)
    {
        SCOPED_TRACE(Describe(choice));
        RunSheet(
            devMode,
            [&](HWND sheet) {
                HWND first = ShowPage(sheet, 0);
                UIProc::CDialogCommon* object = DialogObject(first);
                ASSERT_NE(object, nullptr);
                UIProc::IUIDataManager* data = object->GetPackage()->GetDataManager();
                ASSERT_NE(data, nullptr);
                auto value = [&](DWORD fid) { return data->GetItemValue(fid, 0); };
                // (1) the stored settings are the ones the binding names,
                // and (2) the control's text names them.
                // A box already in the state asked for is left alone: it
                // stores nothing, which the comparison below checks.
                for (const auto& [fid, elements] : unchanged_ ? Expected{} : choice.expected)
                    EXPECT_TRUE(elements.count(value(fid))) << "stored: function " << fid << " holds " << value(fid)
                                                            << ", the control stands for " << Join(elements);
                if (choice.kind == Kind::Slider) {
                    // A slider stores what its position stands for: the sheet
                    // opened again shows the same position, and its setting
                    // changed.
                    const Values now = Snapshot(data);
                    EXPECT_NE(now.at(choice.fid), before_.at(choice.fid))
                        << "stored: function " << choice.fid << " did not change";
                    if (choice.place.dialog == 0) {
                        HWND slider = GetDlgItem(ShowPage(sheet, choice.place.page), static_cast<int>(choice.control));
                        EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), choice.position)
                            << "the slider shows another position";
                    }
                } else if (!choice.stored.empty()) {
                    const Values now = Snapshot(data);
                    const auto held = now.find(choice.fid);
                    EXPECT_TRUE(held != now.end() && held->second == choice.stored)
                        << "stored: function " << choice.fid << " holds "
                        << (held == now.end() ? "nothing" : held->second) << ", the control was given "
                        << choice.stored;
                } else if (choice.kind == Kind::Combo && choice.expected.empty()) {
                    if (const Follows* follows = FollowsOf(choice.text, choice.fid))
                        EXPECT_EQ(value(choice.fid), value(follows->leader)) << follows->why;
                    else
                        EXPECT_TRUE(EntryNames(choice.text, choice.fid, value(choice.fid), data))
                            << "stored: function " << choice.fid << " holds " << value(choice.fid) << " \""
                            << Narrow(ElementName(data, choice.fid, value(choice.fid)))
                            << "\", which the entry does not name";
                } else if (!unchanged_) {
                    CheckText(choice, data, value);
                }
                // (5) nothing else changed but what follows from it.
                CheckNothingElseChanged(choice, Snapshot(data));
                // (3) every control bound to those settings shows them, and
                // (4) every control whose condition greys it is greyed.
                const int pages = PageCount(sheet);
                for (int page = 0; page < pages; ++page)
                    CheckShown(ShowPage(sheet, page), data, choice);
            },
            false);
    }

    // The functions the choice names: its own, the ones its entry stands
    // for, and those of the choices made first to make its control usable.
    std::set<DWORD> Named(const Choice& choice) const
    {
        std::set<DWORD> named = {choice.fid};
        for (const Choice* made : prepared_) {
            named.insert(made->fid);
            for (const auto& [fid, elements] : made->expected)
                named.insert(fid);
        }
        for (const auto& [fid, elements] : choice.expected)
            named.insert(fid);
        for (const MergedList& merged : kMergedLists)
            if (named.count(merged.fid))
                named.insert(merged.other);
        return named;
    }

    void CheckNothingElseChanged(const Choice& choice, const Values& after)
    {
        std::set<DWORD> changed;
        for (const auto& [fid, value] : after) {
            const auto was = before_.find(fid);
            if (was == before_.end() || was->second != value)
                changed.insert(fid);
        }
        // What the choice names, and what follows from what changed.
        std::set<DWORD> allowed = Named(choice);
        for (bool grew = true; grew;) {
            grew = false;
            for (const Consequence& row : kConsequences) {
                if (row.why && allowed.count(row.leader) && changed.count(row.follower) &&
                    allowed.insert(row.follower).second)
                    grew = true;
            }
        }
        for (DWORD fid : changed) {
            if (allowed.count(fid))
                continue;
            const auto was = before_.find(fid);
            ADD_FAILURE() << "function " << fid << " changed from " << (was == before_.end() ? "-" : was->second)
                          << " to " << after.at(fid) << " beside the choice, and no row of the consequences says why";
        }
    }

    static std::string Join(const std::set<DWORD>& elements)
    {
        std::string text;
        for (DWORD e : elements)
            text += (text.empty() ? "" : ",") + std::to_string(e);
        return text;
    }

    static std::u16string ElementName(UIProc::IUIDataManager* data, DWORD fid, DWORD eid)
    {
        std::u16string name;
        if (IUIResource* resources = data->GetUIResource())
            resources->GetElementName(fid, eid, name);
        return name;
    }

    // Whether a list entry's text names the element (or a synonym row does).
    static bool EntryNames(const std::u16string& text, DWORD fid, DWORD eid, UIProc::IUIDataManager* data)
    {
        for (const Synonym& synonym : kSynonyms)
            if (synonym.fid == fid && (synonym.eid == eid || synonym.eid == kAnyElement) &&
                Normal(synonym.text) == Normal(text))
                return true;
        for (const MergedList& merged : kMergedLists)
            if (merged.fid == fid && merged.placeOf == eid &&
                Names(text, ElementName(data, merged.other, data->GetItemValue(merged.other, 0))))
                return true;
        // While fit to page is on the main paper list decorates its current
        // entry: the paper, a separator, the output paper.
        if (fid == 9 && data->GetItemValue(34, 0) == 1) {
            const std::string t = Normal(text), paper = Normal(ElementName(data, fid, eid)),
                              output = Normal(ElementName(data, 35, data->GetItemValue(35, 0)));
            if (!paper.empty() && !output.empty() && t.size() >= paper.size() + output.size() &&
                t.compare(0, paper.size(), paper) == 0 &&
                t.compare(t.size() - output.size(), output.size(), output) == 0)
                return true;
        }
        return Names(text, ElementName(data, fid, eid));
    }

    template <typename Value>
    void CheckText(const Choice& choice, UIProc::IUIDataManager* data, Value value)
    {
        if (choice.kind == Kind::Check && !choice.check)
            return; // a cleared box names what it is ticked for
        if (choice.kind == Kind::Combo && MeaningOf(choice.text, choice.fid))
            return; // the row of the table says what the entry means
        if (choice.text.empty())
            return; // a picture button: its picture names the choice
        IUIResource* resources = data->GetUIResource();
        ASSERT_NE(resources, nullptr);
        const auto own = choice.expected.find(choice.fid);
        ASSERT_NE(own, choice.expected.end());
        const bool portrait = value(kOrientation) == kPortrait;
        const DWORD layout = value(kPagesPerSheet);
        const bool turnsPage = layout == 1 || layout == 3 || layout == 4;
        const Layout shown = portrait == turnsPage ? Layout::Turned : Layout::Upright;
        for (const Synonym& synonym : kSynonyms) {
            if (synonym.fid == choice.fid && (own->second.count(synonym.eid) || synonym.eid == kAnyElement) &&
                Normal(synonym.text) == Normal(choice.text) &&
                (synonym.layout == Layout::Any || synonym.layout == shown))
                return;
        }
        const bool layoutTexts = std::any_of(std::begin(kSynonyms), std::end(kSynonyms), [&](const Synonym& s) {
            return s.fid == choice.fid && s.layout != Layout::Any;
        });
        std::u16string element;
        if (!layoutTexts || shown == Layout::Upright) {
            for (DWORD eid : own->second) {
                element = ElementName(data, choice.fid, eid);
                if (Names(choice.text, element))
                    return;
            }
            std::u16string function;
            resources->GetFunctionName(choice.fid, function);
            if (choice.kind == Kind::Check && NamesFunction(choice.text, function))
                return;
        }
        std::u16string function;
        resources->GetFunctionName(choice.fid, function);
        ADD_FAILURE() << "the text \"" << Narrow(choice.text) << "\" does not name element " << Join(own->second)
                      << " \"" << Narrow(element) << "\" of function " << choice.fid << " \"" << Narrow(function)
                      << "\" that it stands for";
    }

    static bool NamesItsFunction(UIProc::CComCtrl* control, UIProc::IUIDataManager* data)
    {
        const std::u16string text = zq::ui::WindowText(control->GetHwnd());
        const DWORD fid = control->GetFid();
        for (const Synonym& synonym : kSynonyms)
            if (synonym.fid == fid && synonym.eid == kAnyElement && Normal(synonym.text) == Normal(text))
                return true;
        std::u16string function;
        if (IUIResource* resources = data->GetUIResource())
            resources->GetFunctionName(fid, function);
        return NamesFunction(text, function);
    }

    template <typename Value>
    void CheckShownControl(UIProc::CComCtrl* control, Kind kind, UIProc::IUIDataManager* data, Value value,
                           const Choice& choice, const std::string& where)
    {
        HWND window = control->GetHwnd();
        const DWORD fid = control->GetFid();
        // (4)
        const UIRes::USTConditionList disable = Conditions(control->GetNode(), UIRes::USTKind::Disable, fid);
        if (!disable.empty() && DataMgr::EvaluateMessageConditions(data, disable) != 0) {
            EXPECT_FALSE(IsWindowEnabled(window)) << where << ": its condition greys it";
        }
        if ((!choice.everyFunction && !choice.expected.count(fid)) || kind == Kind::None || kind == Kind::Edit ||
            kind == Kind::Slider || kind == Kind::List)
            return;
        // (3)
        const DWORD stored = value(fid);
        if (kind == Kind::Combo) {
            const int selected = ComboSelection(window);
            const std::u16string text = ComboEntry(window, selected).first;
            if (const EntryMeaning* meaning = MeaningOf(text, fid)) {
                for (const auto& [other, elements] : meaning->stores)
                    EXPECT_TRUE(elements.count(value(other)))
                        << where << " shows \"" << Narrow(text) << "\" while function " << other << " holds "
                        << value(other);
            } else if (const Follows* follows = FollowsOf(text, fid)) {
                EXPECT_EQ(stored, value(follows->leader)) << where << " shows \"" << Narrow(text) << "\"";
            } else if (!NotTried(fid, nullptr)) {
                EXPECT_TRUE(EntryNames(text, fid, stored, data))
                    << where << " shows \"" << Narrow(text) << "\" while function " << fid << " holds " << stored
                    << " \"" << Narrow(ElementName(data, fid, stored)) << "\"";
            }
            return;
        }
        const auto on = OwnElements(Conditions(control->GetNode(), UIRes::USTKind::On, fid), fid);
        if (!on)
            return;
        // A check box that names its function (two-sided printing, poster)
        // is ticked for every element but its off element; a radio, or a
        // box that names an element, for its own elements.
        const auto off = kind == Kind::Check && NamesItsFunction(control, data)
                             ? OwnElements(Conditions(control->GetNode(), UIRes::USTKind::Off, fid), fid)
                             : std::nullopt;
        const bool expectChecked = off && !off->empty() ? off->count(stored) == 0
                                   : on->empty()        ? stored == 1
                                                        : on->count(stored) != 0;
        EXPECT_EQ(Checked(window), expectChecked) << where << " while function " << fid << " holds " << stored;
    }

    void CheckShown(HWND page, UIProc::IUIDataManager* data, const Choice& choice)
    {
        auto value = [&](DWORD fid) { return data->GetItemValue(fid, 0); };
        const std::string dialog = std::to_string(DialogObject(page)->GetDialogId());
        // The radios of each function: whether one of them is pressed.
        std::map<DWORD, bool> pressed;
        for (const auto& [control, kind] : BoundControls(page)) {
            const std::string where = "control " + std::to_string(GetDlgCtrlID(control->GetHwnd())) + " of page " +
                                      dialog;
            CheckShownControl(control, kind, data, value, choice, where);
            if (kind == Kind::Radio)
                pressed[control->GetFid()] = pressed[control->GetFid()] || Checked(control->GetHwnd());
        }
        // A user sees the current choice: a function offered as radios has
        // one pressed.
        for (const auto& [fid, any] : pressed) {
            if (KnownFaultOf(state_, fid, u""))
                continue;
            if (choice.everyFunction || choice.expected.count(fid)) {
                EXPECT_TRUE(any) << "no radio of function " << fid << " on page " << dialog
                                 << " is pressed while it holds " << value(fid);
            }
        }
    }

    // No control of the page offers or shows an entry the start state takes
    // away (notOffered of the state).
    void CheckNotOffered(HWND page)
    {
        if (!notOffered_)
            return;
        const std::string dialog = std::to_string(DialogObject(page)->GetDialogId());
        for (const auto& [control, kind] : BoundControls(page)) {
            const auto taken = notOffered_->find(control->GetFid());
            if (taken == notOffered_->end())
                continue;
            HWND window = control->GetHwnd();
            std::vector<std::u16string> entries{zq::ui::WindowText(window)};
            if (kind == Kind::Combo) {
                for (int i = 0, count = ComboCount(window); i < count; ++i)
                    entries.push_back(ComboEntry(window, i).first);
                entries.push_back(ComboEntry(window, ComboSelection(window)).first);
            }
            for (int i = 0, count = kind == Kind::List ? static_cast<int>(SendMessageW(window, LB_GETCOUNT, 0, 0)) : 0;
                 i < count; ++i) {
                std::u16string text(static_cast<std::size_t>(SendMessageW(window, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
                SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
                entries.emplace_back(text.c_str());
            }
            for (const std::u16string& entry : entries)
                EXPECT_FALSE(taken->second.count(entry))
                    << "control " << GetDlgCtrlID(window) << " of page " << dialog << " offers or shows \""
                    << Narrow(entry) << "\", which the printer does not have in this state";
        }
    }

    // A new sheet shows the settings it opens on (the printer's defaults, or
    // the start state) on every page.
    void VerifyShown()
    {
        Choice defaults;
        defaults.everyFunction = true;
        SCOPED_TRACE(Describe(defaults));
        RunSheet(
            start_,
            [&](HWND sheet) {
                UIProc::CDialogCommon* object = DialogObject(ShowPage(sheet, 0));
                ASSERT_NE(object, nullptr);
                UIProc::IUIDataManager* data = object->GetPackage()->GetDataManager();
                for (int page = 0, pages = PageCount(sheet); page < pages; ++page) {
                    CheckShown(ShowPage(sheet, page), data, defaults);
                    CheckNotOffered(ShowPage(sheet, page));
                }
            },
            false);
    }

    void RunEveryChoice()
    {
        VerifyShown();
        Survey();
        for (const Choice& choice : choices_) {
            if (notOffered_ && notOffered_->count(choice.fid)) {
                EXPECT_FALSE(notOffered_->at(choice.fid).count(choice.text))
                    << Describe(choice) << " offers \"" << Narrow(choice.text)
                    << "\", which the printer does not have in this state";
            }
        }
        choices_.erase(std::remove_if(choices_.begin(), choices_.end(),
                                      [&](const Choice& c) {
                                          const KnownFault* fault = KnownFaultOf(state_, c.fid, c.text);
                                          if (fault)
                                              skipped_.push_back(Describe(c) + ": known fault: " + fault->fault);
                                          return fault != nullptr;
                                      }),
                       choices_.end());
        if (stateFunctions_) {
            choices_.erase(std::remove_if(choices_.begin(), choices_.end(),
                                          [&](const Choice& c) { return !stateFunctions_->count(c.fid); }),
                           choices_.end());
        }
        // The device sheet's lists are all in the tables above for now; the
        // document sheet always has choices to make.
        ASSERT_TRUE(device_ || !choices_.empty());
        if (device_)
            DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"ZQDeviceProperty"));
        before_ = ReadSettings(start_);
        ASSERT_FALSE(before_.empty());
        const std::size_t pageChoices = static_cast<std::size_t>(
            std::count_if(choices_.begin(), choices_.end(), [](const Choice& c) { return c.place.dialog == 0; }));
        // Page choices were surveyed first.
        std::stable_partition(choices_.begin(), choices_.end(), [](const Choice& c) { return c.place.dialog == 0; });
        std::set<std::pair<Place, DWORD>> controls;
        for (const Choice& choice : choices_) {
            controls.insert({choice.place, choice.control});
            std::string refused;
            const std::vector<BYTE> devMode = Choose(choice, pageChoices, refused);
            if (devMode.empty()) {
                if (const char* why = GreyedWhy(state_, choice.fid))
                    skipped_.push_back(Describe(choice) + ": greyed in this state: " + why);
                else
                    ADD_FAILURE() << Describe(choice) << ": " << refused;
                continue;
            }
            Verify(choice, devMode);
        }
        for (const std::string& place : unopened_)
            ADD_FAILURE() << place << " does not open";
        for (const std::string& field : untyped_)
            ADD_FAILURE() << field << " is a typed field without a row of kTyped";
        std::cout << "[ bindings ] " << choices_.size() << " choices of " << controls.size() << " controls"
                  << std::endl;
        if (std::getenv("ZQ_TEST_LIST_CHOICES"))
            for (const Choice& choice : choices_)
                std::cout << "[ bindings ] " << Describe(choice) << std::endl;
        for (const std::string& skipped : skipped_)
            std::cout << "[ bindings ] not tried: " << skipped << std::endl;
    }

    // Saves the user stamp "Mine" as a user does: a stamp chosen on the stamp
    // page (the page of this dialog id), its dialog, the user stamp dialog,
    // Text, the name and the text, Save and OK. False when the line has no
    // such page.
    bool SaveUserStamp(WORD stampPage)
    {
        const bool ink = stampPage == 102;
        bool saved = false;
        RunSheet(
            {},
            [&](HWND sheet) {
                HWND page = nullptr;
                for (int i = 0, count = PageCount(sheet); i < count && !page; ++i) {
                    HWND window = ShowPage(sheet, i);
                    if (DialogObject(window) && DialogObject(window)->GetDialogId() == stampPage)
                        page = window;
                }
                if (!page || !zq::ui::SelectComboItem(GetDlgItem(page, 1101), 1))
                    return;
                zq::ui::SetDialogScript(ink ? 300 : 302, [&](HWND dialog) {
                    zq::ui::SetDialogScript(ink ? 1900 : 1901, [&](HWND users) {
                        zq::ui::ClickButton(GetDlgItem(users, 1912));
                        zq::ui::ReplaceText(GetDlgItem(users, 1911), u"Mine");
                        zq::ui::ReplaceText(GetDlgItem(users, ink ? 4373 : 6184), u"MY TEXT");
                        zq::ui::ClickButton(GetDlgItem(users, 1918));
                        saved = IsWindowVisible(users) != FALSE;
                        zq::ui::ClickButton(GetDlgItem(users, ink ? 4289 : 6151));
                        if (IsWindowVisible(users)) {
                            saved = false;
                            EndDialog(users, IDCANCEL);
                        }
                    });
                    zq::ui::ClickButton(GetDlgItem(dialog, 3006));
                    if (!PressOk(dialog))
                        saved = false;
                });
                zq::ui::ClickButton(GetDlgItem(page, 1103));
            },
            true);
        return saved;
    }

    // Makes the steps on the pages of a sheet, or in a dialog (`dialog`);
    // false with the step that could not be made.
    bool MakeSteps(HWND window, bool dialog, const std::vector<Step>& steps, std::string& missing)
    {
        for (const Step& step : steps) {
            HWND page = dialog ? window : nullptr;
            for (int i = 0, count = dialog ? 0 : PageCount(window); i < count && !page; ++i) {
                HWND shown = ShowPage(window, i);
                UIProc::CDialogCommon* object = DialogObject(shown);
                if (object && object->GetDialogId() == step.page)
                    page = shown;
            }
            HWND control = page ? GetDlgItem(page, static_cast<int>(step.control)) : nullptr;
            const bool list = control && KindOf(control) == Kind::List;
            const auto count = [&] {
                return static_cast<int>(!control ? 0
                                        : list   ? SendMessageW(control, LB_GETCOUNT, 0, 0)
                                                 : ComboCount(control));
            };
            const auto entry = [&](int i) {
                if (!list)
                    return ComboEntry(control, i).first;
                std::u16string text(static_cast<std::size_t>(SendMessageW(control, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
                SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
                return std::u16string(text.c_str());
            };
            bool done = false;
            std::string inner;
            if (control && step.typed) {
                done = zq::ui::ReplaceText(control, step.typed);
                SetFocus(page);
            } else if (control && step.entry) {
                for (int i = 0; i < count() && !done; ++i)
                    if (entry(i) == step.entry)
                        done = list ? zq::ui::SelectListItem(control, i) : zq::ui::SelectComboItem(control, i);
            } else if (control && step.opens != 0) {
                bool opened = false;
                zq::ui::SetDialogScript(step.opens, [&](HWND opensDialog) {
                    opened = true;
                    if (!MakeSteps(opensDialog, true, step.inDialog, inner)) {
                        EndDialog(opensDialog, IDCANCEL);
                        opened = false;
                    } else if (IsWindowVisible(opensDialog) && !PressOk(opensDialog)) {
                        inner = "the OK of dialog " + std::to_string(step.opens);
                        opened = false;
                    }
                });
                done = zq::ui::ClickButton(control) && opened;
            } else if (control) {
                done = zq::ui::ClickButton(control);
            }
            if (!done) {
                missing = (dialog ? "dialog " : "page ") + std::to_string(step.page) + " control " +
                          std::to_string(step.control) +
                          (step.entry ? " entry \"" + Narrow(step.entry) + "\"" : std::string());
                for (int i = 0, n = count(); i < n; ++i)
                    missing += (i ? ", " : " (it offers ") + Narrow(entry(i)) + (i + 1 == n ? ")" : "");
                if (!inner.empty())
                    missing += ": " + inner;
                return false;
            }
        }
        return true;
    }

    // Makes the start state in a sheet on the printer's defaults ended with
    // OK, then on the device sheet: its DEVMODE (the printer's defaults then
    // when the state makes no choice in the printing preferences), empty when
    // a step cannot be made.
    std::vector<BYTE> MakeState(const StartState& state, std::string& missing)
    {
        if (state.savesUserStamp && !SaveUserStamp(state.steps.front().page)) {
            missing = "the user stamp dialog of page " + std::to_string(state.steps.front().page);
            return {};
        }
        bool made = true;
        std::vector<BYTE> devMode;
        if (!state.steps.empty())
            devMode = RunSheet(
                {}, [&](HWND sheet) { made = MakeSteps(sheet, false, state.steps, missing); }, true);
        if (made && !state.deviceSteps.empty()) {
            bool device = false;
            RunDeviceSheet([&](HWND sheet) { device = MakeSteps(sheet, false, state.deviceSteps, missing); }, true);
            made = device;
        }
        if (made && devMode.empty())
            devMode = DefaultDevMode();
        return made ? devMode : std::vector<BYTE>{};
    }

    // The first difference of two records, or of two sets of the printer's
    // data, in words.
    static std::string Difference(const std::vector<BYTE>& before, const std::vector<BYTE>& after)
    {
        if (before.size() != after.size())
            return "its size " + std::to_string(before.size()) + " became " + std::to_string(after.size());
        std::size_t count = 0, first = before.size();
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                first = std::min(first, i);
                ++count;
            }
        }
        std::string bytes;
        for (std::size_t i = first; i < std::min(before.size(), first + 8); ++i)
            bytes += " " + std::to_string(before[i]) + ">" + std::to_string(after[i]);
        return count == 0 ? "none"
                          : std::to_string(count) + " bytes differ, from offset " + std::to_string(first) + ":" + bytes;
    }
    static std::string Difference(const std::map<std::u16string, std::vector<BYTE>>& before,
                                  const std::map<std::u16string, std::vector<BYTE>>& after)
    {
        std::string text;
        for (const auto& [name, value] : after) {
            const auto was = before.find(name);
            if (was == before.end())
                text += " value " + Narrow(name) + " added;";
            else if (was->second != value)
                text += " value " + Narrow(name) + ": " + Difference(was->second, value) + ";";
        }
        for (const auto& [name, value] : before)
            if (!after.count(name))
                text += " value " + Narrow(name) + " removed;";
        return text;
    }
    // The functions whose values differ, in words.
    static std::string Difference(const Values& before, const Values& after)
    {
        std::string text;
        for (const auto& [fid, value] : after) {
            const auto was = before.find(fid);
            if (was == before.end() || was->second != value)
                text += " function " + std::to_string(fid) + ": " + (was == before.end() ? "-" : was->second) + " -> " +
                        value + ";";
        }
        return text;
    }

    // Opens the place (a page, or a dialog through the buttons on its way)
    // in a sheet on `start` and ends everything with OK without a change (the
    // place's dialog with Cancel when `cancel` is given): the DEVMODE given
    // back (a marker for the device sheet), empty when the place could not be
    // shown, with the reason.
    std::vector<BYTE> Visit(const Place& place, const std::vector<BYTE>& start, std::string& failure,
                            bool cancel = false)
    {
        bool shown = false;
        std::vector<BYTE> out = RunSheet(
            start,
            [&](HWND sheet) {
                HWND page = ShowPage(sheet, place.page);
                if (place.dialog == 0) {
                    shown = true;
                    return;
                }
                const bool accepted = OpenPlace(page, place, true, [&](HWND dialog) {
                    shown = true;
                    zq::ui::ClearMessageBoxes();
                    if (cancel) {
                        if (!PressCancel(dialog))
                            failure = "its Cancel does not end it";
                    } else if (!PressOk(dialog) && !OkKeepsItOpen(place.dialog)) {
                        failure = "it refuses OK";
                    }
                });
                if (!accepted)
                    failure = "a dialog on the way refuses OK";
            },
            true);
        if (!shown && failure.empty())
            failure = "it does not open";
        return shown ? out : std::vector<BYTE>{};
    }

    // Every page and every dialog of the sheet, each opened in a sheet of
    // its own and ended with OK without a change, stores exactly what was
    // stored before: the DEVMODE byte for byte, and on the device sheet the
    // printer's data. A dialog whose button is greyed is visited from the
    // settings that make the button usable.
    void VisitEverything()
    {
        Survey();
        ASSERT_GT(pages_, 0);
        if (!device_ && start_.empty())
            start_ = DefaultDevMode();
        ASSERT_TRUE(device_ || !start_.empty()) << "the printer's default DEVMODE";
        if (device_)
            RunSheet(
                {}, [](HWND) {}, true); // the device settings kept with the printer from now on
        std::vector<Place> places;
        for (int page = 0; page < pages_; ++page)
            places.push_back({page, 0, 0, {}});
        places.insert(places.end(), dialogs_.begin(), dialogs_.end());
        const std::size_t pageChoices = static_cast<std::size_t>(
            std::count_if(choices_.begin(), choices_.end(), [](const Choice& c) { return c.place.dialog == 0; }));
        std::size_t visited = 0;
        for (const Place& place : places) {
            SCOPED_TRACE(Describe(place));
            std::vector<BYTE> start = start_;
            if (place.dialog != 0 && !device_) {
                // The settings in which its button can be used.
                bool usable = true;
                std::vector<BYTE> prepared = RunSheet(
                    start_,
                    [&](HWND sheet) {
                        HWND button = GetDlgItem(ShowPage(sheet, place.page), static_cast<int>(place.PageOpener()));
                        usable = IsWindowEnabled(button) || Prepare(sheet, place.page, button, pageChoices);
                    },
                    true);
                if (!usable) {
                    ADD_FAILURE() << "its button stays greyed";
                    continue;
                }
                start = prepared;
            }
            const auto data = device_ ? PrinterData() : std::map<std::u16string, std::vector<BYTE>>{};
            std::string failure;
            if (VisitedOnlyWhy(place.dialog)) {
                const std::vector<BYTE> cancelled = Visit(place, start, failure, true);
                if (!failure.empty()) {
                    ADD_FAILURE() << failure;
                    continue;
                }
                if (device_) {
                    const auto after = PrinterData();
                    EXPECT_TRUE(after == data) << "Cancel stored other device settings:" << Difference(data, after);
                } else {
                    EXPECT_TRUE(cancelled == start) << "Cancel stored another DEVMODE (" << Difference(start, cancelled)
                                                    << "):" << Difference(ReadSettings(start), ReadSettings(cancelled));
                }
            }
            const std::vector<BYTE> out = Visit(place, start, failure);
            if (!failure.empty()) {
                ADD_FAILURE() << failure;
                continue;
            }
            ++visited;
            if (device_) {
                const auto after = PrinterData();
                EXPECT_TRUE(after == data)
                    << "OK without a change stored other device settings:" << Difference(data, after);
                continue;
            }
            if (const OkChooses* chooses = OkChoosesOf(place.dialog)) {
                const Values before = ReadSettings(start), after = ReadSettings(out);
                for (const auto& [fid, value] : after)
                    if (before.at(fid) != value && !chooses->functions.count(fid))
                        ADD_FAILURE() << "function " << fid << " changed from " << before.at(fid) << " to " << value
                                      << ", which its OK does not choose";
                continue;
            }
            EXPECT_TRUE(out == start) << "OK without a change stored another DEVMODE (" << Difference(start, out)
                                      << "):" << Difference(ReadSettings(start), ReadSettings(out));
        }
        std::cout << "[ bindings ] " << visited << " pages and dialogs visited" << std::endl;
    }

    // Every choice (of the functions tried from every state) and every
    // visit, from each of the named start states that the line offers.
    void RunFromStartStates(const std::set<std::string>& names)
    {
        std::set<std::string> known;
        for (const StartState& state : kStartStates) {
            if (!names.count(state.name))
                continue;
            known.insert(state.name);
            if (state.line && *state.line != GetParam())
                continue;
            SCOPED_TRACE(std::string("from the state \"") + state.name + "\"");
            std::string missing;
            const std::vector<BYTE> devMode = MakeState(state, missing);
            if (devMode.empty()) {
                ADD_FAILURE() << "the start state \"" << state.name << "\" cannot be made: " << missing;
                continue;
            }
            state_ = state.name;
            stateFunctions_ = &state.functions;
            notOffered_ = &state.notOffered;
            for (bool visits : {true, false}) {
                choices_.clear();
                skipped_.clear();
                unopened_.clear();
                untyped_.clear();
                dialogs_.clear();
                start_ = devMode;
                // A sheet opened on a choice the device sheet has since
                // taken away shows (and so gives back) what prints instead:
                // looking starts from what it gives back.
                if (visits && !state.notOffered.empty())
                    start_ = RunSheet(
                        devMode, [](HWND) {}, true);
                if (visits)
                    VisitEverything();
                else
                    RunEveryChoice();
            }
            notOffered_ = nullptr;
        }
        for (const std::string& name : names)
            EXPECT_TRUE(known.count(name)) << "no start state is called \"" << name << "\"";
    }

    ScopedSystemRoot root;

    std::vector<Choice> choices_;
    // Whether the choice's box was already in the state asked for.
    bool unchanged_ = false;
    // The start state's name (null: the printer's defaults) and the
    // functions whose choices are made from it.
    const char* state_ = nullptr;
    const std::set<DWORD>* stateFunctions_ = nullptr;
    // The entries no control may offer or show in the start state.
    const std::map<DWORD, std::set<std::u16string>>* notOffered_ = nullptr;
    // The choices made to make a choice's control usable.
    std::vector<const Choice*> prepared_;
    // The DEVMODE the sheet opens on (empty: the printer's defaults) and the
    // settings it holds.
    std::vector<BYTE> start_;
    Values before_;
    // The pages and the dialogs the survey found.
    int pages_ = 0;
    std::vector<Place> dialogs_;
    std::vector<std::string> skipped_;
    std::vector<std::string> unopened_;
    // Typed fields without a row of kTyped.
    std::vector<std::string> untyped_;
    bool device_ = false;

private:
    std::u16string name_;
    HANDLE printer_ = nullptr;
    std::unique_ptr<DriverSheets> sheets_;
};

} // namespace

TEST_P(SampleSheetBindingsTest, EveryChoiceStoresWhatItNamesAndIsShownEverywhere) { RunEveryChoice(); }

// Looking changes nothing: every page and every dialog a page's button opens
// (and the dialogs those open), opened and ended with OK, store exactly what
// was stored before.
TEST_P(SampleSheetBindingsTest, VisitingAPageOrADialogChangesNothing) { VisitEverything(); }

// The same from other states: each choice stores what it names and only
// what follows from it, and looking still changes nothing. The states are
// tried in three groups, which run side by side.
TEST_P(SampleSheetBindingsTest, ChoicesAndVisitsFromTwoSidedAndSeveralPagesPerSheet)
{
    RunFromStartStates({"two-sided on", "booklet on", "2 pages per sheet, landscape"});
}

TEST_P(SampleSheetBindingsTest, ChoicesAndVisitsFromOtherPapers)
{
    RunFromStartStates({"Envelope", "A3", "fit to page on"});
}

TEST_P(SampleSheetBindingsTest, ChoicesAndVisitsFromAStamp)
{
    RunFromStartStates({"a user stamp chosen", "a stamp chosen"});
}

// An optional paper source that the device sheet says is not installed is
// offered nowhere, also when the user's stored choice names it.
TEST_P(SampleSheetBindingsTest, ChoicesAndVisitsWithAnOptionalTrayNotInstalled)
{
    RunFromStartStates({"Tray 2 chosen, then not installed"});
}

TEST_P(SampleSheetBindingsTest, VisitingAPageOrADialogOfTheDeviceSheetChangesNothing)
{
    device_ = true;
    VisitEverything();
}

// The same on the device sheet, which stores its settings with the printer.
TEST_P(SampleSheetBindingsTest, EveryChoiceOfTheDeviceSheetStoresWhatItNamesAndIsShownEverywhere)
{
    device_ = true;
    RunEveryChoice();
}

INSTANTIATE_TEST_SUITE_P(BothLines, SampleSheetBindingsTest, testing::Values(DriverLine::Ink, DriverLine::Page),
                         [](const testing::TestParamInfo<DriverLine>& info) {
                             return info.param == DriverLine::Ink ? std::string("Ink") : std::string("Page");
                         });

namespace {

// The controls of the dialog (by id) that are not enabled, or that are
// (enabled = true).
std::vector<int> InState(HWND dialog, const std::vector<int>& ids, bool enabled)
{
    std::vector<int> found;
    for (int id : ids)
        if ((IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE) == enabled)
            found.push_back(id);
    return found;
}

// Chooses the list's entry of that text; false when it offers none.
bool SelectComboByText(HWND combo, const char16_t* text)
{
    for (int i = 0, count = ComboCount(combo); i < count; ++i)
        if (ComboEntry(combo, i).first == text)
            return zq::ui::SelectComboItem(combo, i);
    return false;
}

} // namespace

// The controls that mean nothing without another setting are greyed while it
// is off and usable once it is on: the page order at one page per sheet, the
// binding edge, margin and booklet without two-sided printing, a stamp's
// attributes without a stamp, the confidential job's settings without a
// confidential job.
TEST_P(SampleSheetBindingsTest, ControlsThatMeanNothingWithoutTheirSettingAreGreyed)
{
    const bool ink = GetParam() == DriverLine::Ink;
    bool bindingDialog = false;
    bool stampDialog = false;
    bool passwordDialog = false;
    RunSheet(
        {},
        [&](HWND sheet) {
            HWND main = PageOf(sheet, 101);
            ASSERT_NE(main, nullptr);
            // The page order means nothing on a sheet of one page.
            const std::vector<int> order = {1409, 1410, 1411};
            EXPECT_EQ(InState(main, order, true), std::vector<int>{}) << "enabled at 1 page per sheet";
            ASSERT_TRUE(SelectComboByText(GetDlgItem(main, 1040), u"4 pages per sheet"));
            EXPECT_EQ(InState(main, order, false), std::vector<int>{}) << "greyed at 4 pages per sheet";
            ASSERT_TRUE(SelectComboByText(GetDlgItem(main, 1040), u"1 page per sheet"));
            EXPECT_EQ(InState(main, order, true), std::vector<int>{}) << "enabled at 1 page per sheet again";

            const std::vector<int> binding = {1403, 1404, 1405, 1406, 1408};
            EXPECT_EQ(InState(main, binding, true), std::vector<int>{}) << "enabled while one-sided";
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(main, 1402)));
            EXPECT_EQ(InState(main, binding, false), std::vector<int>{}) << "greyed while two-sided";

            if (ink) {
                HWND options = PageOf(sheet, 105);
                ASSERT_NE(options, nullptr);
                zq::ui::SetDialogScript(8150, [&](HWND dialog) {
                    bindingDialog = true;
                    const std::vector<int> controls = {8162, 8163, 8164, 3975, 3979, 8167, 8169};
                    EXPECT_EQ(InState(dialog, controls, false), std::vector<int>{}) << "greyed while two-sided";
                    zq::ui::ClickButton(GetDlgItem(dialog, 8161));
                    EXPECT_EQ(InState(dialog, controls, true), std::vector<int>{}) << "enabled while one-sided";
                    EndDialog(dialog, IDCANCEL);
                });
                zq::ui::ClickButton(GetDlgItem(options, 8160));
            }

            HWND stamps = PageOf(sheet, ink ? 102 : 104);
            ASSERT_NE(stamps, nullptr);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(stamps, 1101), 1)) << "a stamp chosen";
            zq::ui::SetDialogScript(ink ? 300 : 302, [&](HWND dialog) {
                stampDialog = true;
                // (The ink line's Text kind, 3007, belongs to a stamp of the
                // user's text: a built-in stamp such as DRAFT greys it.)
                const std::vector<int> attributes = ink ? std::vector<int>{3008, 8107, 8108, 8112, 8114, 37500, 37501}
                                                        : std::vector<int>{3007, 3008};
                EXPECT_EQ(InState(dialog, attributes, false), std::vector<int>{}) << "greyed with a stamp";
                if (ink) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 8121)))
                        << "the administrator's stamp, which the printing preferences do not keep, is not offered";
                }
                EXPECT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, 3001), 0)) << "the stamp None";
                EXPECT_EQ(InState(dialog, attributes, true), std::vector<int>{}) << "enabled with the stamp None";
                EndDialog(dialog, IDCANCEL);
            });
            zq::ui::ClickButton(GetDlgItem(stamps, 1103));

            HWND layout = PageOf(sheet, 103);
            ASSERT_NE(layout, nullptr);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(layout, 1206))) << "settings of no confidential job";
            zq::ui::SetDialogScript(5560, [&](HWND dialog) {
                passwordDialog = true;
                EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 5561), u"1234"));
                PressOk(dialog);
            });
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(layout, 1205)));
            EXPECT_TRUE(Checked(GetDlgItem(layout, 1205)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(layout, 1206))) << "the confidential job's settings";
        },
        false);
    EXPECT_EQ(bindingDialog, ink) << "the two-sided dialog of the ink line opened";
    EXPECT_TRUE(stampDialog);
    EXPECT_TRUE(passwordDialog);
}

namespace {

enum class Edge { None, Left, Top, Right, Bottom };

const char* EdgeName(Edge edge)
{
    switch (edge) {
    case Edge::Left: return "left";
    case Edge::Top: return "top";
    case Edge::Right: return "right";
    case Edge::Bottom: return "bottom";
    default: return "none";
    }
}

// Where the binding bar of the preview lies: the box of its colour (the
// overlay's bar, red on the key colour), a thin bar at one side of the
// picture.
Edge BindingBar(HWND preview)
{
    zq::PixelBuffer image;
    if (!zq::ui::RenderWindow(preview, image) || image.width == 0)
        return Edge::None;
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return Edge::None;
    const int width = right - left + 1, height = bottom - top + 1;
    if (width < height) // an upright bar
        return left + right < image.width ? Edge::Left : Edge::Right;
    return top + bottom < image.height ? Edge::Top : Edge::Bottom;
}

} // namespace

// The binding radios name the edge of the sheet as it is read, which is the
// element they store, and say whether it is a long or a short edge; the
// preview draws the bar on that edge, the presets dialog's list names it, and
// the current-settings list names the edge the sheet is turned over on, long
// or short as the radio says: upright the sides are the long edges, turned
// (landscape, or two pages side by side on an upright sheet) the top is.
TEST_P(SampleSheetBindingsTest, TheBindingRadiosNameTheEdgeThePreviewShows)
{
    struct Radio {
        int control;
        DWORD element;
        const char16_t* listed; // in the presets dialog's list
    };
    const Radio radios[] = {{1403, 0, u"Left Edge"}, {1404, 1, u"Right Edge"}, {1405, 2, u"Top Edge"}};
    const struct {
        const char* name;
        bool landscape;
        const char16_t* pagesPerSheet;
        const char16_t* texts[3];
        Edge bars[3];
    } layouts[] = {
        {"portrait",
         false,
         nullptr,
         {u"Left (long)", u"Right (long)", u"Top (short)"},
         {Edge::Left, Edge::Right, Edge::Top}},
        {"landscape",
         true,
         nullptr,
         {u"Left (short)", u"Right (short)", u"Top (long)"},
         {Edge::Left, Edge::Right, Edge::Top}},
        {"2 pages per sheet",
         false,
         u"2 pages per sheet",
         {u"Left (short)", u"Right (short)", u"Top (long)"},
         {Edge::Left, Edge::Right, Edge::Top}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<BYTE> twoSided = RunSheet(
            {},
            [&](HWND sheet) {
                HWND main = PageOf(sheet, 101);
                ASSERT_NE(main, nullptr);
                zq::ui::ClickButton(GetDlgItem(main, 1402));
                if (layout.landscape)
                    zq::ui::ClickButton(GetDlgItem(main, 1013));
                if (layout.pagesPerSheet) {
                    ASSERT_TRUE(SelectComboByText(GetDlgItem(main, 1040), layout.pagesPerSheet));
                }
            },
            true);
        ASSERT_FALSE(twoSided.empty());
        for (std::size_t i = 0; i < std::size(radios); ++i) {
            SCOPED_TRACE(radios[i].control);
            RunSheet(
                twoSided,
                [&](HWND sheet) {
                    HWND main = PageOf(sheet, 101);
                    ASSERT_NE(main, nullptr);
                    HWND radio = GetDlgItem(main, radios[i].control);
                    EXPECT_EQ(Narrow(zq::ui::WindowText(radio)), Narrow(layout.texts[i]));
                    ASSERT_TRUE(zq::ui::ClickButton(radio));
                    UIProc::IUIDataManager* data = DialogObject(main)->GetPackage()->GetDataManager();
                    EXPECT_EQ(data->GetItemValue(kBindingEdge, 0), radios[i].element);
                    EXPECT_STREQ(EdgeName(BindingBar(GetDlgItem(main, 1700))), EdgeName(layout.bars[i]))
                        << "the preview's binding bar";
                    const bool longEdge = std::u16string(layout.texts[i]).find(u"long") != std::u16string::npos;
                    EXPECT_EQ(Narrow(TwoSidedLine(main)),
                              longEdge ? "On (Flip on Long Edge)" : "On (Flip on Short Edge)")
                        << "the current-settings list";
                    EXPECT_EQ(Narrow(PresetListValue(main, u"Binding Position")), Narrow(radios[i].listed))
                        << "the presets dialog's list";
                },
                false);
        }
    }
}

// Turning the page in the open sheet renames the binding radios at once: the
// edges they store keep their names, but which of them are the long ones
// turns with the page.
TEST_P(SampleSheetBindingsTest, TheBindingRadiosAreRenamedWhenThePageTurnsInTheOpenSheet)
{
    const int radios[] = {1403, 1404, 1405};
    const auto texts = [&](HWND main) {
        std::vector<std::string> shown;
        for (int id : radios)
            shown.push_back(Narrow(zq::ui::WindowText(GetDlgItem(main, id))));
        return shown;
    };
    const std::vector<std::string> upright = {"Left (long)", "Right (long)", "Top (short)"};
    const std::vector<std::string> turned = {"Left (short)", "Right (short)", "Top (long)"};
    RunSheet(
        {},
        [&](HWND sheet) {
            HWND main = PageOf(sheet, 101);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(main, 1402)));
            EXPECT_EQ(texts(main), upright);
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(main, 1013)));
            EXPECT_EQ(texts(main), turned) << "landscape";
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(main, 1010)));
            EXPECT_EQ(texts(main), upright) << "portrait again";
        },
        false);
}

namespace {

// A choice of a pair: a list entry, or a click on a box (no entry).
struct PairChoice {
    WORD page;
    int control;
    const char16_t* entry;
    const char* name;
};
const PairChoice kPoster2x2{101, 1040, u"Poster 2 x 2", "Poster 2 x 2"};
const PairChoice kFourPages{101, 1040, u"4 pages per sheet", "4 pages per sheet"};
const PairChoice kTwoPages{101, 1040, u"2 pages per sheet", "2 pages per sheet"};
const PairChoice kBookletEntry{103, 1203, u"Booklet, long edge", "Booklet, long edge"};
const PairChoice kTwoSidedBox{101, 1402, nullptr, "two-sided box"};
const PairChoice kSecondUnit{103, 1203, u"Second duplex unit", "Second duplex unit"};
const PairChoice kFitToPage{103, 1204, nullptr, "fit to page"};
const PairChoice kManualScaling{103, 1213, nullptr, "manual scaling"};

// The words of the sheet's questions when a choice turns an earlier one off.
constexpr char16_t kPosterOneSided[] =
    u"A poster is printed on one side of each sheet, not on both sides or as a booklet. Print the poster on one side "
    u"only?";
constexpr char16_t kPosterUnscaled[] =
    u"A poster is enlarged to the size of its sheets and cannot be scaled as well. Print without the poster?";
constexpr char16_t kBookletPages[] =
    u"A booklet already prints two pages on each side of a sheet. Print without the booklet?";

constexpr DWORD kScaling = 34;

// Two choices that cannot be printed together, made one after the other:
// the later one is not offered (greyed), or it turns the earlier one off
// with the sheet's question (none where no row names one), as the model's
// priority list says. `stores` is what the DEVMODE given back holds.
struct ContradictingPair {
    PairChoice first, second;
    bool greyed;
    const char16_t* words;
    std::vector<std::pair<DWORD, DWORD>> stores;
    bool inkOnly = false;
};
const ContradictingPair kContradictingPairs[] = {
    {kPoster2x2, kBookletEntry, true, nullptr, {{kPoster, 2}, {kTwoSided, 0}, {kBooklet, 0}}},
    {kBookletEntry, kPoster2x2, false, kPosterOneSided, {{kPoster, 2}, {kTwoSided, 0}, {kBooklet, 0}}},
    {kPoster2x2, kTwoSidedBox, true, nullptr, {{kPoster, 2}, {kTwoSided, 0}}},
    {kTwoSidedBox, kPoster2x2, false, kPosterOneSided, {{kPoster, 2}, {kTwoSided, 0}}},
    {kPoster2x2, kSecondUnit, true, nullptr, {{kPoster, 2}, {kSecondDuplexUnit, 0}}, true},
    {kSecondUnit, kPoster2x2, false, kPosterOneSided, {{kPoster, 2}, {kSecondDuplexUnit, 0}}, true},
    // Scaling stands before the poster in the models' priority lists.
    {kPoster2x2, kFitToPage, false, kPosterUnscaled, {{kPoster, 0}, {kScaling, 1}}},
    {kFitToPage, kPoster2x2, true, nullptr, {{kPoster, 0}, {kScaling, 1}}},
    {kPoster2x2, kManualScaling, false, kPosterUnscaled, {{kPoster, 0}, {kScaling, 2}}},
    {kManualScaling, kPoster2x2, true, nullptr, {{kPoster, 0}, {kScaling, 2}}},
    // Pages per sheet stand before the booklet.
    {kFourPages, kBookletEntry, true, nullptr, {{kPagesPerSheet, 2}, {kBooklet, 0}}},
    {kBookletEntry, kFourPages, false, kBookletPages, {{kPagesPerSheet, 2}, {kBooklet, 0}, {kTwoSided, 1}}},
    // A poster entry sets one page per sheet, a pages-per-sheet entry turns
    // the poster off, without a question.
    {kTwoPages, kPoster2x2, false, nullptr, {{kPoster, 2}, {kPagesPerSheet, 0}}},
    {kPoster2x2, kFourPages, false, nullptr, {{kPoster, 0}, {kPagesPerSheet, 2}}},
};

// The pairs of settings that cannot be printed together, held at once.
std::vector<std::string> ContradictionsIn(const Values& values)
{
    const auto on = [&](DWORD fid) {
        const auto it = values.find(fid);
        return it != values.end() && it->second != "element 0" && it->second != "-";
    };
    const std::pair<DWORD, DWORD> pairs[] = {{kPoster, kTwoSided},      {kPoster, kBooklet},
                                             {kPoster, kScaling},       {kPoster, kSecondDuplexUnit},
                                             {kPoster, kPagesPerSheet}, {kPagesPerSheet, kBooklet}};
    std::vector<std::string> found;
    for (const auto& [a, b] : pairs)
        if (on(a) && on(b))
            found.push_back(std::to_string(a) + " with " + std::to_string(b));
    return found;
}

// Whether the sheet offers the choice: its control usable and, for a list,
// the entry among its items.
bool Offers(HWND sheet, const PairChoice& choice)
{
    HWND control = GetDlgItem(PageOf(sheet, choice.page), choice.control);
    if (!control || !IsWindowEnabled(control))
        return false;
    if (!choice.entry)
        return true;
    for (int i = 0, count = ComboCount(control); i < count; ++i)
        if (ComboEntry(control, i).first == choice.entry)
            return true;
    return false;
}

bool Make(HWND sheet, const PairChoice& choice)
{
    HWND control = GetDlgItem(PageOf(sheet, choice.page), choice.control);
    if (!control)
        return false;
    return choice.entry ? SelectComboByText(control, choice.entry) : zq::ui::ClickButton(control);
}

} // namespace

// Settings that cannot be printed together (a poster with two-sided
// printing, a booklet or scaling; several pages per sheet with a booklet or
// a poster) are kept apart from either order: the later choice is not
// offered, or it turns the earlier one off with the sheet's question, as the
// model's priority list says; the DEVMODE given back never holds both.
TEST_P(SampleSheetBindingsTest, ChoicesThatCannotBePrintedTogetherAreKeptApartFromEitherOrder)
{
    const bool ink = GetParam() == DriverLine::Ink;
    for (const ContradictingPair& pair : kContradictingPairs) {
        if (pair.inkOnly && !ink)
            continue;
        SCOPED_TRACE(std::string(pair.first.name) + ", then " + pair.second.name);
        zq::ui::ClearMessageBoxes();
        const std::vector<BYTE> devMode = RunSheet(
            {},
            [&](HWND sheet) {
                zq::ui::QueueMessageBoxAnswer(IDOK);
                ASSERT_TRUE(Make(sheet, pair.first)) << "the first choice";
                ASSERT_TRUE(zq::ui::ShownMessageBoxes().empty()) << "a question at the first choice";
                zq::ui::ClearMessageBoxes();
                if (pair.greyed) {
                    EXPECT_FALSE(Offers(sheet, pair.second)) << "the later choice is offered";
                    return;
                }
                ASSERT_TRUE(Offers(sheet, pair.second)) << "the later choice is not offered";
                zq::ui::QueueMessageBoxAnswer(IDOK);
                ASSERT_TRUE(Make(sheet, pair.second));
                const auto& boxes = zq::ui::ShownMessageBoxes();
                if (pair.words) {
                    ASSERT_EQ(boxes.size(), 1u) << "the sheet's question";
                    EXPECT_EQ(Narrow(boxes[0].text), Narrow(pair.words));
                } else {
                    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? u"" : boxes[0].text);
                }
                zq::ui::ClearMessageBoxes();
            },
            true);
        ASSERT_FALSE(devMode.empty());
        const Values stored = ReadSettings(devMode);
        EXPECT_EQ(ContradictionsIn(stored), std::vector<std::string>{});
        for (const auto& [fid, eid] : pair.stores)
            EXPECT_EQ(stored.at(fid), "element " + std::to_string(eid)) << "function " << fid;
    }
}
