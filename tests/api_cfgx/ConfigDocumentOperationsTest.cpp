/*
 * Drives CConfigDocumentOperations over settings documents and style templates and checks both the
 * returned code and what the documents hold afterwards. A test opens documents through the
 * fixture's Open and then calls `ops`, which works on whatever the fixture's handle holds at that
 * moment. Results are read back through the getters of `ops`, or through SavedNode where the exact
 * XML matters. Steps within a test build on each other: a later expectation often depends on an
 * earlier write, so their order cannot be changed freely.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/cfgx/ConfigDocumentOperations.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "tests/api_cfgx/CfgXTestHandle.h"
#include "tests/support/DriverInstallation.h"

namespace zq::test {
namespace {

using CFGXAPI::CConfigDocumentOperations;

// The ink model with nodes the model does not know: function 1200 and UI
// item 600 (never checked against the model) and function 300 (checked).
std::string InkModelWithExtras()
{
    // The driver file has to contain a bare <u> and a bare <f>. The 3 added to each position is
    // the length of that tag, so the new nodes become the first children.
    std::string text = DriverDataFile("ZQCFGXI.XML");
    text.insert(text.find("<u>") + 3, "<J i=\"600\" E=\"f\"/>");
    // The number 600 is used twice. The UI item above, disabled by E="f", is what GetStatus(600)
    // reports, while this function of the same number gives AddCustomElement a base element 0 to
    // copy.
    text.insert(text.find("<f>") + 3, "<F f=\"1200\" t=\"0\" S=\"f\"><E e=\"0\" D=\"t\"/></F>"
                                      "<F f=\"300\" t=\"0\"><E e=\"0\" D=\"t\"/></F>"
                                      "<F f=\"600\" t=\"0\"><E e=\"0\" D=\"t\"/></F>");
    return text;
}

std::string StyleTemplate(const std::string& sections) { return ConfigDocument(sections, "s"); }

class ConfigDocumentOperationsTest : public CfgXHandleFixture {
protected:
    // The ink model and style template of the driver.
    void OpenSamples() { Open(); }
    // The extras in the documents, the model from the plain ink model.
    void OpenWithExtras(const std::string& ustx = {})
    {
        // The third argument asks for a settings model and the fourth is the XML it is built from.
        // With the plain ink model there, functions 300, 600 and 1200 exist in the document but
        // not in the model, which is what the id checks are tested with.
        Open(InkModelWithExtras(), ustx, true, DriverDataFile("ZQCFGXI.XML"));
    }

    // Built once per test, before any document is open. The tests depend on it noticing later
    // changes of the handle, such as another Open or dataManager set to false, without being built
    // again.
    CConfigDocumentOperations ops{handle};
};

TEST_F(ConfigDocumentOperationsTest, NotReadyWithoutDocumentsOrDataManager)
{
    // No Open has run yet, so these calls show which check comes first. A null out pointer is
    // reported even without documents, whereas SetVersionString reports the missing documents
    // before it looks at its text.
    LONG value = 0;
    EXPECT_EQ(ops.GetAttribute(1, -1, 27, nullptr), ZQ_CFGX_ERR_ARGUMENT) << "the out pointer is checked first";
    EXPECT_EQ(ops.GetControlState(101, 0), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(ops.SetVersionString(nullptr), ZQ_CFGX_ERR_NOT_READY) << "readiness before the text";
    EXPECT_EQ(ops.GetAttribute(1, -1, 27, &value), ZQ_CFGX_ERR_NOT_READY);

    // Documents are open from here on, but without a model. Clearing the data manager alone is
    // enough to bring back ERR_NOT_READY, for a setter as well as for a getter.
    Open({}, {}, false);
    handle.dataManager = false;
    EXPECT_EQ(ops.SetControlStateOnly(101, 0, 1), ZQ_CFGX_ERR_NOT_READY);
    EXPECT_EQ(ops.GetCustomVersion(reinterpret_cast<DWORD*>(&value)), ZQ_CFGX_ERR_NOT_READY);
    handle.dataManager = true;
    // Readiness means documents and data manager, not the model. Function 1 has to be looked up in
    // the model, so a missing model shows as ERR_FAILED here and not as ERR_NOT_READY.
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_ERR_FAILED) << "no settings model";
    EXPECT_EQ(ops.GetControlState(101, 0), ZQ_CFGX_STATE_SHOWN) << "the style template needs no model";
}

TEST_F(ConfigDocumentOperationsTest, ControlStateFromDocumentPageElseDevicePageElseDialog)
{
    struct Case {
        const char* sections;
        LONG state;
    };
    // Id 7 is looked for in DO, then DE, then DI, and the first node found decides alone. In the
    // first row the document page's S="f" gives hidden although the device page says E="f"; in the
    // second the document page is 8, so the device page's E="f" gives disabled. A node with
    // neither attribute is shown, and an id found nowhere fails.
    const Case cases[] = {
        {"<DO><PS DI=\"7\" S=\"f\"/></DO><DE><PS DI=\"7\" E=\"f\"/></DE><DI><DG DI=\"7\"/></DI>", ZQ_CFGX_STATE_HIDDEN},
        {"<DO><PS DI=\"8\"/></DO><DE><PS DI=\"7\" E=\"f\"/></DE><DI><DG DI=\"7\"/></DI>", ZQ_CFGX_STATE_DISABLED},
        {"<DO/><DE><PS DI=\"8\"/></DE><DI><DG DI=\"7\" S=\"f\"/></DI>", ZQ_CFGX_STATE_HIDDEN},
        {"<DO/><DE/><DI><DG DI=\"7\"/></DI>", ZQ_CFGX_STATE_SHOWN},
        {"<DO/><DE/><DI><DG DI=\"9\"/></DI>", ZQ_CFGX_ERR_FAILED},
    };
    for (const Case& c : cases) {
        Open({}, StyleTemplate(c.sections), false);
        EXPECT_EQ(ops.GetControlState(7, 0), c.state) << c.sections;
    }
    // A control answers with its own state, not with that of its dialog: dialog 7 is hidden, yet
    // control 5 reads as disabled from its own E="f".
    Open({}, StyleTemplate("<DI><DG DI=\"7\" S=\"f\"><CL CL=\"5\" E=\"f\"/><CL CL=\"6\" S=\"x\"/></DG></DI>"), false);
    EXPECT_EQ(ops.GetControlState(7, 5), ZQ_CFGX_STATE_DISABLED);
    EXPECT_EQ(ops.GetControlState(7, 6), ZQ_CFGX_ERR_FAILED) << "a show that is no keyword cannot be read";
    EXPECT_EQ(ops.GetControlState(7, 4), ZQ_CFGX_ERR_FAILED);
}

TEST_F(ConfigDocumentOperationsTest, ControlStateArgumentsAndPages)
{
    Open({}, StyleTemplate("<DO><PS DI=\"7\"/></DO><DE><PS DI=\"8\"/></DE><DI><DG DI=\"7\"><CL CL=\"5\"/></DG></DI>"),
         false);
    // Control 0 addresses the page or dialog itself, which can be shown or hidden but not
    // disabled. That refusal has its own code, so a caller can tell it from a state value outside
    // the range, such as 0 or 4, which is ERR_ARGUMENT.
    EXPECT_EQ(ops.SetControlStateOnly(7, 0, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_ERR_STATE_TARGET);
    EXPECT_EQ(ops.SetControlStateOnly(7, 0, 4), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetControlStateOnly(0, 5, 1), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetControlStateOnly(7, -1, 1), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetControlStateOnly(7, 5, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetControlStateOnly(7, 4, 1), ZQ_CFGX_ERR_FAILED) << "no control 4";

    ASSERT_EQ(ops.SetControlStateOnly(7, 5, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetControlState(7, 5), ZQ_CFGX_STATE_DISABLED);
    // A page: the document page, else the device page; the dialog is never written.
    ASSERT_EQ(ops.SetControlStateOnly(7, 0, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    // Id 8 exists only as a device page, so this write has to fall through from the document pages
    // to the device pages.
    ASSERT_EQ(ops.SetControlStateOnly(8, 0, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    CFGXAPI::CCfgXUstXDataHandler& documents = Documents();
    DWORD state = 0;
    // Document page 7 and dialog 7 share an id, and GetControlState would report only the page.
    // The nodes are therefore read directly: the third argument picks pages over dialogs and the
    // fourth picks the device page over the document page.
    ASSERT_TRUE(documents.GetNodeState(documents.SelectUiNode(7, 0, true, false), &state));
    EXPECT_EQ(state, CFGXAPI::DocumentState::Hidden);
    ASSERT_TRUE(documents.GetNodeState(documents.SelectUiNode(8, 0, true, true), &state));
    EXPECT_EQ(state, CFGXAPI::DocumentState::Hidden);
    ASSERT_TRUE(documents.GetNodeState(documents.SelectUiNode(7, 0, false, false), &state));
    EXPECT_EQ(state, CFGXAPI::DocumentState::Shown);
    EXPECT_EQ(ops.SetControlStateOnly(9, 0, ZQ_CFGX_STATE_SHOWN), ZQ_CFGX_ERR_FAILED) << "no page 9";
}

TEST_F(ConfigDocumentOperationsTest, FunctionStateFollowsTheDialogsControlsOpen)
{
    OpenSamples();
    // Dialog 102: stamp controls of function 40; control 1103 opens dialog 300
    // with the stamp text of function 41.
    ASSERT_EQ(ops.SetFunctionState(102, 0, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    // Both functions change through one call: 40 is bound in dialog 102 itself, and 41 is reached
    // by following control 1103 into dialog 300.
    EXPECT_EQ(ops.GetStatus(40, -1), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(ops.GetStatus(41, -1), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_STATE_SHOWN) << "a control of another dialog";
    // SetFunctionState writes to the functions in the settings document only. The control bound to
    // function 40 therefore still reads as shown, since GetControlState looks at the style
    // template.
    EXPECT_EQ(ops.GetControlState(102, 1101), ZQ_CFGX_STATE_SHOWN) << "the style template is not touched";

    ASSERT_EQ(ops.SetFunctionState(101, 1001, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_STATE_DISABLED);
    // An unknown control is no error here, unlike in SetControlStateOnly, which returns ERR_FAILED
    // for a control it cannot find.
    EXPECT_EQ(ops.SetFunctionState(101, 4711, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK) << "no such control: no change";
    EXPECT_EQ(ops.SetFunctionState(101, 0, 4), ZQ_CFGX_ERR_ARGUMENT);
    // The ban on disabling a dialog does not apply, because the state lands on the functions bound
    // in it and not on the dialog node.
    EXPECT_EQ(ops.SetFunctionState(101, 0, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_OK) << "dialogs may be disabled";
}

TEST_F(ConfigDocumentOperationsTest, DialogsThatOpenEachOtherEnd)
{
    // 400 opens 401 and 401 opens 400 again; 401 binds an element.
    Open({}, StyleTemplate("<DI><DG DI=\"400\"><CL f=\"1\" CL=\"1\" OI=\"401\"/></DG>"
                           "<DG DI=\"401\"><CL f=\"2\" e=\"1\" CL=\"1\" OI=\"400\"/><CL f=\"6\" CL=\"2\"/>"
                           "<CL CL=\"3\" OI=\"401\"/></DG></DI>"));
    // The walk hides function 1 in dialog 400, follows OI to 401 and hides element 1 of function 2
    // and then function 6. Dialog 401 points back to 400 and, by control 3, to itself, so a dialog
    // already walked must not be entered again or the call would not end.
    ASSERT_EQ(ops.SetFunctionState(400, 0, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(ops.GetStatus(2, 1), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(ops.GetStatus(2, -1), ZQ_CFGX_STATE_SHOWN) << "the element, not its function";
    EXPECT_EQ(ops.GetStatus(6, -1), ZQ_CFGX_STATE_HIDDEN);
    // Starting from one control still reaches function 6, which is bound to another control of the
    // same dialog: control 1 opens 400, and 400 opens 401, which is then walked whole. Marking 401
    // as walked at the start would lose that.
    ASSERT_EQ(ops.SetFunctionState(401, 1, ZQ_CFGX_STATE_SHOWN), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_STATE_SHOWN);
    EXPECT_EQ(ops.GetStatus(6, -1), ZQ_CFGX_STATE_SHOWN);
}

TEST_F(ConfigDocumentOperationsTest, ControlStateKeepsItsFirstHalfWhenTheSecondFails)
{
    Open({}, StyleTemplate("<DI><DG DI=\"7\"><CL f=\"1\" CL=\"5\"/><CL f=\"777\" CL=\"6\"/></DG></DI>"));
    // One call changes both sides: the control in the style template and the function bound to it
    // in the settings document.
    EXPECT_EQ(ops.SetControlState(7, 5, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetStatus(1, -1), ZQ_CFGX_STATE_DISABLED);
    EXPECT_EQ(ops.SetControlState(7, 6, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_ERR_FAILED) << "no function 777";
    // The control is written before its function is looked up, and it is not put back when
    // function 777 turns out to be missing. After an error a caller may therefore find the
    // template changed.
    EXPECT_EQ(ops.GetControlState(7, 6), ZQ_CFGX_STATE_HIDDEN);
    // The template half refuses this, and its code is returned, although SetFunctionState on its
    // own accepts a disabled dialog.
    EXPECT_EQ(ops.SetControlState(7, 0, ZQ_CFGX_STATE_DISABLED), ZQ_CFGX_ERR_STATE_TARGET);
}

TEST_F(ConfigDocumentOperationsTest, StatusChecksOnlyModelFunctionIds)
{
    OpenWithExtras();
    // Id 1200 is not looked up in the model, so the S="f" of its document node is read directly.
    // Id 300 is looked up first and stops there with ERR_NO_FUNCTION, although the document has a
    // node for it. Id 1201 passes the check but has no node, hence ERR_FAILED.
    EXPECT_EQ(ops.GetStatus(1200, -1), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(ops.GetStatus(600, -1), ZQ_CFGX_STATE_DISABLED) << "the UI item";
    EXPECT_EQ(ops.GetStatus(300, -1), ZQ_CFGX_ERR_NO_FUNCTION) << "in the document, not in the model";
    EXPECT_EQ(ops.GetStatus(1201, -1), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(ops.GetStatus(1, 3), ZQ_CFGX_STATE_SHOWN);
    EXPECT_EQ(ops.GetStatus(1, 4), ZQ_CFGX_ERR_FAILED);

    ASSERT_EQ(ops.SetStatus(1, 3, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    ASSERT_EQ(ops.SetStatus(600, -1, ZQ_CFGX_STATE_SHOWN), ZQ_CFGX_OK);
    EXPECT_EQ(ops.SetStatus(1, 3, 4), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetStatus(300, -1, ZQ_CFGX_STATE_SHOWN), ZQ_CFGX_ERR_NO_FUNCTION);
    // Hiding adds S="f" to the element, while showing removes the E="f" of the UI item and writes
    // no attribute in its place. A shown node is thus saved in its shortest form.
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='3']"), "<E e=\"3\" r=\"3\" S=\"f\"/>");
    EXPECT_EQ(SavedNode(u"./i/u/J[@i='600']"), "<J i=\"600\"/>");
}

TEST_F(ConfigDocumentOperationsTest, AttributesByElementConvention)
{
    OpenSamples();
    // The value is set to 5 before a read so that a result of 0 or 1 must have been written by the
    // call. An attribute the node lacks counts as NOTHING_TO_DO and still sets the value to 0.
    LONG value = 5;
    EXPECT_EQ(ops.GetAttribute(7, -1, 130, &value), ZQ_CFGX_OK) << "customize_flag of function 7";
    EXPECT_EQ(value, 1);
    value = 5;
    EXPECT_EQ(ops.GetAttribute(7, -1, 59, &value), ZQ_CFGX_NOTHING_TO_DO) << "the node lacks level";
    EXPECT_EQ(value, 0);
    // The element number chooses the node: -1 is the function, ZQ_CFGX_ELEMENT_VALUE the V node
    // below its element, and 0 or more the element with that id.
    EXPECT_EQ(ops.GetAttribute(14, ZQ_CFGX_ELEMENT_VALUE, 32, &value), ZQ_CFGX_OK) << "max of the copies";
    EXPECT_EQ(value, 999);
    EXPECT_EQ(ops.GetAttribute(9, 256, 48, &value), ZQ_CFGX_OK);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(ops.GetAttribute(14, 0, 20, &value), ZQ_CFGX_OK) << "element of an integer function";
    EXPECT_EQ(value, 1);

    struct Case {
        LONG element;
        LONG attribute;
        LONG get;
        LONG set;
    };
    // Getter and setter disagree only for the boolean attribute at elements -3 and -2, where the
    // getter rejects the argument and the setter just fails. 65563 is 65536 + 27: cut to 16 bits
    // it would become 27 and be accepted, so the id has to be compared in full width.
    const Case cases[] = {
        {-3, 27, ZQ_CFGX_ERR_ARGUMENT, ZQ_CFGX_ERR_ARGUMENT}, // integer, neither function nor value
        {-3, 20, ZQ_CFGX_ERR_ARGUMENT, ZQ_CFGX_ERR_FAILED},   // boolean
        {-2, 20, ZQ_CFGX_ERR_ARGUMENT, ZQ_CFGX_ERR_FAILED},   // booleans have no value node
        {-1, 136, ZQ_CFGX_ERR_FAILED, ZQ_CFGX_ERR_FAILED},    // str_data is a text
        {-1, 9999, ZQ_CFGX_ERR_FAILED, ZQ_CFGX_ERR_FAILED},   // not in the vocabulary
        {-1, 65563, ZQ_CFGX_ERR_FAILED, ZQ_CFGX_ERR_FAILED},  // 27 beyond 16 bits is no vocabulary id
        {8, 27, ZQ_CFGX_ERR_FAILED, ZQ_CFGX_ERR_FAILED},      // no element 8
    };
    // No row succeeds, so the setter calls leave the document as it was for the saved nodes
    // checked below.
    for (const Case& c : cases) {
        EXPECT_EQ(ops.GetAttribute(1, c.element, c.attribute, &value), c.get) << c.element << "/" << c.attribute;
        EXPECT_EQ(ops.SetAttribute(1, c.element, c.attribute, 1), c.set) << c.element << "/" << c.attribute;
    }
    EXPECT_EQ(ops.GetAttribute(300, -1, 27, &value), ZQ_CFGX_ERR_NO_FUNCTION);

    ASSERT_EQ(ops.SetAttribute(1, 1, 20, 1), ZQ_CFGX_OK);
    // A refused boolean leaves the earlier value in place, as the D="t" in the saved element
    // shows.
    EXPECT_EQ(ops.SetAttribute(1, 1, 20, 4), ZQ_CFGX_ERR_FAILED) << "4 is no keyword value";
    ASSERT_EQ(ops.SetAttribute(14, ZQ_CFGX_ELEMENT_VALUE, 32, 99), ZQ_CFGX_OK);
    ASSERT_EQ(ops.SetAttribute(1, -1, 27, 0x400), ZQ_CFGX_OK);
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='1']"), "<E e=\"1\" F=\"0x08010200\" r=\"1\" D=\"t\"/>");
    EXPECT_EQ(SavedNode(u"./f/F[@f='14']/E/V"), "<V n=\"1\" x=\"99\">1</V>");
    // Read back as a number, so the check does not depend on how the flags are spelled in the
    // document.
    EXPECT_EQ(ops.GetAttribute(1, -1, 27, &value), ZQ_CFGX_OK);
    EXPECT_EQ(value, 0x400);
}

TEST_F(ConfigDocumentOperationsTest, VersionString)
{
    OpenSamples();
    WCHAR buffer[64] = {};
    // The result is the length without a terminator, and a buffer size of exactly that length is
    // accepted. The buffer starts out zeroed, so the text read from it ends properly in any case.
    EXPECT_EQ(ops.GetVersionString(nullptr, 0), 4) << "\"1.50\" needs four characters";
    EXPECT_EQ(ops.GetVersionString(buffer, 3), 4);
    EXPECT_EQ(buffer[0], 0) << "nothing written to a buffer that is too small";
    EXPECT_EQ(ops.GetVersionString(buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer), u"1.50");

    // 30 characters is the longest version accepted: this text passes, and one character more is
    // ERR_TEXT_TOO_LONG. The failed calls that follow leave it stored.
    const std::u16string thirty(30, u'v');
    ASSERT_EQ(ops.SetVersionString(thirty.c_str()), ZQ_CFGX_OK);
    EXPECT_EQ(ops.GetVersionString(nullptr, 0), 30);
    EXPECT_EQ(ops.SetVersionString((thirty + u"w").c_str()), ZQ_CFGX_ERR_TEXT_TOO_LONG);
    EXPECT_EQ(ops.SetVersionString(u""), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetVersionString(nullptr), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.GetVersionString(buffer, 63), 30);
    EXPECT_EQ(std::u16string(buffer), thirty);

    Open(ConfigDocument("<i><u><X g=\"20\">1.0</X></u></i><f/>"), {}, false);
    // For an item this short the size query returns max_length - 1, here 20 - 1 = 19, and not the
    // 3 characters of "1.0". Writing is refused even for a short text, because the item must have
    // room for 30 characters and one more.
    EXPECT_EQ(ops.GetVersionString(nullptr, 0), 19) << "max_length 20";
    EXPECT_EQ(ops.SetVersionString(u"2.0"), ZQ_CFGX_ERR_FAILED) << "max_length below 31";
    Open(ConfigDocument("<i><u/></i><f/>"), {}, false);
    EXPECT_EQ(ops.GetVersionString(buffer, 63), ZQ_CFGX_ERR_FAILED) << "no version item";
}

TEST_F(ConfigDocumentOperationsTest, CustomVersionAutoCountsFromThePrinterData)
{
    // The counter is kept in the printer's data, so this test needs an installed driver. The
    // printer handle comes from this object, which has to stay in scope until the last call that
    // uses the handle.
    DriverInstallation driver(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR));
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    HANDLE printer = driver.Printer(DriverLine::Ink);
    OpenSamples();
    DWORD version = 0;
    ASSERT_EQ(ops.GetCustomVersion(&version), ZQ_CFGX_OK);
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(ops.GetCustomVersion(nullptr), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetCustomVersionAuto(nullptr), ZQ_CFGX_ERR_ARGUMENT);

    // Without a stored counter: one above the documents' own.
    ASSERT_EQ(ops.SetCustomVersionAuto(printer), ZQ_CFGX_OK);
    ASSERT_EQ(ops.GetCustomVersion(&version), ZQ_CFGX_OK);
    EXPECT_EQ(version, 2u);

    // With ZQCFGXFileInfo 5 both documents get 6: below the 50 they held.
    ASSERT_EQ(ops.SetCustomVersion(50), ZQ_CFGX_OK);
    DWORD stored = 5;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&stored), sizeof(stored)),
              ERROR_SUCCESS);
    ASSERT_EQ(ops.SetCustomVersionAuto(printer), ZQ_CFGX_OK);
    ASSERT_EQ(ops.GetCustomVersion(&version), ZQ_CFGX_OK);
    EXPECT_EQ(version, 6u);
    EXPECT_NE(SavedNode(u".").find("ctmver=\"6\""), std::string::npos);

    // A counter of another size is not the counter.
    const WORD shortValue = 40;
    // This overwrites the counter with two bytes under the same name. The value is ignored and
    // counting goes on from the documents' own 6, which gives 7; taking the 40 would have given
    // 41.
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<WORD*>(&shortValue)), sizeof(shortValue)),
              ERROR_SUCCESS);
    ASSERT_EQ(ops.SetCustomVersionAuto(printer), ZQ_CFGX_OK);
    ASSERT_EQ(ops.GetCustomVersion(&version), ZQ_CFGX_OK);
    EXPECT_EQ(version, 7u);
}

TEST_F(ConfigDocumentOperationsTest, CustomElementsAndNames)
{
    OpenWithExtras();
    // The arguments are the function, the new element id and the base element. The base is
    // recorded in the copy as be="5".
    ASSERT_EQ(ops.AddCustomElement(9, 400, 5), ZQ_CFGX_OK);
    // The copy of element 5 carries its name until it is given its own.
    EXPECT_EQ(SavedNode(u"./f/F[@f='9']/E[@e='400']"),
              "<E e=\"400\" w=\"2159\" l=\"3556\" be=\"5\"><N li=\"1033\">Legal</N></E>");
    EXPECT_EQ(ops.AddCustomElement(300, 1, 0), ZQ_CFGX_ERR_NO_FUNCTION);
    EXPECT_EQ(ops.AddCustomElement(600, 1, 0), ZQ_CFGX_OK) << "600 is not checked against the model";
    EXPECT_EQ(ops.AddCustomElement(9, 401, 7), ZQ_CFGX_ERR_FAILED) << "no base element 7";

    // A name replaces the one of the same language, so the copied "Legal" goes. Language 0 writes
    // a name without li, which is added next to the existing ones, and element -1 names the
    // function itself.
    ASSERT_EQ(ops.SetNameString(9, 400, u"Postcard (custom)", 1033), ZQ_CFGX_OK);
    ASSERT_EQ(ops.SetNameString(9, -1, u"Paper", 0), ZQ_CFGX_OK);
    EXPECT_EQ(ops.SetNameString(9, -1, nullptr, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.SetNameString(300, -1, u"x", 0), ZQ_CFGX_ERR_NO_FUNCTION);
    EXPECT_EQ(ops.SetNameString(9, 7, u"x", 0), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(SavedNode(u"./f/F[@f='9']/E[@e='400']/N"), "<N li=\"1033\">Postcard (custom)</N>");
    // The name without a language beside the model's English one.
    EXPECT_NE(SavedNode(u"./f/F[@f='9']").find("<N>Paper</N>"), std::string::npos);
}

TEST_F(ConfigDocumentOperationsTest, LogPrinterData)
{
    OpenSamples();
    LONG value = 0;
    ASSERT_EQ(ops.GetLogPrinterData(64, &value), ZQ_CFGX_OK);
    EXPECT_EQ(value, 0x04000900);
    ASSERT_EQ(ops.SetLogPrinterData(65, 3), ZQ_CFGX_OK);
    ASSERT_EQ(ops.GetLogPrinterData(65, &value), ZQ_CFGX_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(ops.GetLogPrinterData(64, nullptr), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.GetLogPrinterData(305, &value), ZQ_CFGX_ERR_FAILED) << "no PrinterPanel item";
    EXPECT_EQ(ops.SetLogPrinterData(305, 1), ZQ_CFGX_ERR_FAILED) << "items are not created";
    EXPECT_EQ(ops.GetLogPrinterData(9999, &value), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(ops.SetLogPrinterData(-1, 1), ZQ_CFGX_ERR_FAILED);
    // SavedNode returns an empty string when the path finds nothing, so this shows that the failed
    // write to 305 left no empty item behind.
    EXPECT_EQ(SavedNode(u"./i/l/PP"), "");
}

TEST_F(ConfigDocumentOperationsTest, ProhibitionWithRepeatedEntriesWrittenOnce)
{
    OpenSamples();
    // The first two fields are function and element, as the saved E nodes show.
    const SCfgXProhibitEntry a{6, 1, 0, 0};
    const SCfgXProhibitEntry b{16, 2, 0, 0};
    const SCfgXProhibitEntry entries[] = {a, a, b, b};
    ASSERT_EQ(ops.AddProhibitData(entries, 4, 130), ZQ_CFGX_OK);
    EXPECT_EQ(SavedNode(u"./p/P[@m='130']"), "<P F=\"1\" m=\"130\"><E f=\"6\" e=\"1\"/><E f=\"16\" e=\"2\"/></P>");
    EXPECT_EQ(ops.AddProhibitData(entries, 4, 130), ZQ_CFGX_NOTHING_TO_DO);
    // Two prohibitions are the same when they hold the same entries. Neither the order nor the
    // third argument counts: {b, a} with 0 matches the {a, b} stored with 130, so nothing is
    // added.
    const SCfgXProhibitEntry reversed[] = {b, a};
    EXPECT_EQ(ops.AddProhibitData(reversed, 2, 0), ZQ_CFGX_NOTHING_TO_DO);

    EXPECT_EQ(ops.AddProhibitData(nullptr, 1, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.AddProhibitData(entries, 0, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.DeleteProhibitData(entries, -1), ZQ_CFGX_ERR_ARGUMENT);

    // Deleting compares in the same way, so the reversed list finds the stored one. The driver's
    // own prohibition 120 must survive it.
    ASSERT_EQ(ops.DeleteProhibitData(reversed, 2), ZQ_CFGX_OK);
    EXPECT_EQ(ops.DeleteProhibitData(reversed, 2), ZQ_CFGX_NOTHING_TO_DO);
    EXPECT_EQ(SavedNode(u"./p/P[@m='130']"), "");
    EXPECT_EQ(SavedNode(u"./p/P[@m='120']"), "<P F=\"0x0\" m=\"120\"><E f=\"1\" e=\"3\"/><E f=\"26\" e=\"1\"/></P>");
}

TEST_F(ConfigDocumentOperationsTest, Recommendations)
{
    OpenSamples();
    // How an entry is written depends on its function: for 5 the second field becomes the element
    // id e="4", while for the integer function 14 it becomes the value <V>2</V>.
    const SCfgXRecommendEntry entries[] = {{5, 4, 0, 0}, {14, 2, 0, 0}};
    const SCfgXConditionEntry conditions[] = {{6, 1, 0, 0}};
    // The new recommendation is added after the one the driver already has for element 9, and its
    // conditions go into a C node inside it.
    ASSERT_EQ(ops.AddRecommendData(3, 9, entries, 2, conditions, 1), ZQ_CFGX_OK);
    EXPECT_EQ(SavedNode(u"./f/F[@f='3']/E[@e='9']"),
              "<E e=\"9\" r=\"9\"><R><E f=\"5\" e=\"3\"/></R><R><E f=\"5\" e=\"4\"/><E f=\"14\"><V>2</V></E>"
              "<C><E f=\"6\" e=\"1\"/></C></R></E>");
    EXPECT_EQ(ops.AddRecommendData(3, 9, nullptr, 1, nullptr, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.AddRecommendData(3, 9, entries, 0, nullptr, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(ops.AddRecommendData(300, 0, entries, 1, nullptr, 0), ZQ_CFGX_ERR_NO_FUNCTION);
    EXPECT_EQ(ops.AddRecommendData(3, 7, entries, 1, nullptr, 0), ZQ_CFGX_ERR_FAILED) << "no element 7";
    // The count decides, not the pointer: conditions is not null here. The entries, by contrast,
    // must number at least one.
    ASSERT_EQ(ops.AddRecommendData(3, 1, entries, 1, conditions, 0), ZQ_CFGX_OK) << "a count of 0: no condition";
    EXPECT_EQ(SavedNode(u"./f/F[@f='3']/E[@e='1']/R/C"), "");

    // This removes all recommendations of the element, the driver's own as well as the one added
    // above, and keeps the element with its attributes.
    ASSERT_EQ(ops.DeleteRecommendData(3, 9), ZQ_CFGX_OK);
    EXPECT_EQ(SavedNode(u"./f/F[@f='3']/E[@e='9']"), "<E e=\"9\" r=\"9\"/>");
    EXPECT_EQ(ops.DeleteRecommendData(3, 9), ZQ_CFGX_NOTHING_TO_DO) << "no child left";
    // An unknown element is nothing to do when deleting, while AddRecommendData reports it as
    // ERR_FAILED.
    EXPECT_EQ(ops.DeleteRecommendData(3, 7), ZQ_CFGX_NOTHING_TO_DO) << "no such element";
    EXPECT_EQ(ops.DeleteRecommendData(300, 0), ZQ_CFGX_ERR_NO_FUNCTION);
}

} // namespace
} // namespace zq::test
