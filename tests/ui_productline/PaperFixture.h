// The ink line over a model with the paper functions: media, paper sources
// with the flags a test chooses, paper sizes with two user sizes, the
// user-defined size in both units; and a settings store in which the test
// leaves the status reply the status monitor would have stored.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/AUDFController.h"
#include "services/STMWrapper.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/productline/UIProcPaperInfo.h"

namespace zq::test {

inline constexpr char16_t kPaperPrinter[] = u"Office";
// The paper source information dialog and the paper mismatch alert of the
// tests' style template, and the alert's do-not-show value.
inline constexpr WORD kPaperInfoDialog = 7700;
inline constexpr WORD kPaperAlert = 7850;
inline constexpr DWORD kPaperAlertMid = 2190;
inline constexpr char16_t kPaperDriver[] = u"ORVIX Universal Driver";

// Paper sources of the model.
namespace Tray {
inline constexpr DWORD Rear = 1, Cassette = 2, Auto = 3, MediaOnly = 4, All = 5, Unchecked = 6, Upper = 7;
} // namespace Tray
// Media and sizes of the model.
namespace Paper {
inline constexpr DWORD Plain = 1, Photo = 2, Matte = 3;
inline constexpr DWORD A4 = 1, A5 = 2, Letter = 3, UserA = 10000, UserB = 10001, UserC = 10002;
} // namespace Paper

// One reported paper source as the printer's 9-byte entry carries it.
struct ReportedTray {
    DWORD source;
    DWORD media;
    DWORD size;
    DWORD unit;
    DWORD width;
    DWORD length;
};

// A status reply with the paper field of the entries.
inline std::string PaperReply(const std::vector<ReportedTray>& trays)
{
    std::string entries;
    const auto little = [&entries](DWORD v) {
        entries += static_cast<char>(v & 0xFF);
        entries += static_cast<char>((v >> 8) & 0xFF);
    };
    for (const auto& t : trays) {
        entries += static_cast<char>((t.source >> 8) & 0xFF);
        entries += static_cast<char>(t.source & 0xFF);
        entries += static_cast<char>(t.media);
        entries += static_cast<char>(t.size);
        entries += static_cast<char>(t.unit);
        little(t.width);
        little(t.length);
    }
    std::string field{0x3F, static_cast<char>(entries.size() + 1), 0x01};
    field += entries;
    std::string reply = "@BDC ST2\r\n";
    reply += static_cast<char>(field.size() & 0xFF);
    reply += static_cast<char>(field.size() >> 8);
    return reply + field;
}

inline std::string Element(DWORD eid, DWORD flag, const std::string& more = "", bool isDefault = false)
{
    std::string text = "<E e=\"" + std::to_string(eid) + "\"" + (isDefault ? " D=\"t\"" : "");
    if (flag)
        text += " F=\"" + std::to_string(flag) + "\"";
    return text + more + "/>";
}

inline std::string IntItem(DWORD functionId, LONG maximum, LONG value)
{
    return "<F f=\"" + std::to_string(functionId) + "\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0\" x=\"" +
           std::to_string(maximum) + "\">" + std::to_string(value) + "</V></E></F>";
}

inline std::string ListItem(DWORD functionId, const std::string& elements)
{
    return "<F f=\"" + std::to_string(functionId) + "\" t=\"0\">" + elements + "</F>";
}

// The default flags of the sources; a test overrides some.
inline std::map<DWORD, DWORD> DefaultTrayFlags()
{
    using namespace UIProc::SourceFlag;
    return {{Tray::Rear, Checked | ReportsPaper | UIProc::SourceFlag::Tray},
            {Tray::Cassette, Checked | ReportsPaper | UIProc::SourceFlag::Tray},
            {Tray::Auto, Checked | Automatic},
            {Tray::MediaOnly, Checked | MediaOnly},
            {Tray::All, Checked | AllSources},
            {Tray::Unchecked, 0},
            {Tray::Upper, Checked | ReportsPaper | UIProc::SourceFlag::Tray | OwnPaper}};
}

inline std::string PaperFunctions(const std::map<DWORD, DWORD>& trayFlags, DWORD a5Flag)
{
    // Names of the sources, media and sizes in the dialog tests' resources.
    const std::map<DWORD, std::string> sourceNames = {{Tray::Rear, " r=\"2170\""},
                                                      {Tray::Cassette, " r=\"2171\""},
                                                      {Tray::Upper, " r=\"2172\""},
                                                      {Tray::Auto, " r=\"2178\""}};
    std::string sources;
    for (const auto& [eid, flag] : trayFlags) {
        const auto name = sourceNames.find(eid);
        sources += Element(eid, flag, name != sourceNames.end() ? name->second : "", eid == Tray::Rear);
    }
    std::string f;
    f += ListItem(158, Element(1, 0, "", true) + Element(2, 0) + Element(3, 0));
    f += ListItem(1, Element(Paper::Plain, 0, " r=\"2173\"", true) + Element(Paper::Photo, 0, " r=\"2174\"") +
                         Element(Paper::Matte, 0));
    f += ListItem(7, sources);
    const std::string userSizes = Element(Paper::UserA, 0, " w=\"2100\" l=\"2970\"") +
                                  Element(Paper::UserB, 0, " w=\"1000\" l=\"1480\" SC=\"0\"") +
                                  Element(Paper::UserC, 0, " w=\"1000\" l=\"1480\" SC=\"512\"");
    f += ListItem(9, Element(Paper::A4, 0, " r=\"2175\"", true) + Element(Paper::A5, a5Flag, " r=\"2176\"") +
                         Element(Paper::Letter, 0) + Element(256, 0, " r=\"2177\"") + userSizes);
    f += ListItem(35, Element(Paper::A4, 0, "", true) + Element(Paper::A5, a5Flag) + Element(Paper::Letter, 0) +
                          Element(256, 0) + userSizes);
    f += IntItem(10, 20000, 2100);
    f += IntItem(11, 20000, 2970);
    f += IntItem(12, 20000, 850);
    f += IntItem(13, 20000, 1100);
    f += ListItem(34, Element(0, 0, "", true) + Element(1, 0) + Element(2, 0));
    f += ListItem(109, Element(0, 0, "", true) + Element(1, 0));
    f += IntItem(118, 5, 0);
    return f;
}

// The dialog tests' style template with the paper source information dialog
// (7700) and the paper mismatch alert (7850, do-not-show value `alertMid`,
// none for 0) of the ink line; their templates are in uidialog.zqrc.
inline std::string PaperStyleTemplate(DWORD alertMid = kPaperAlertMid)
{
    const std::string mid = alertMid ? " m=\"" + std::to_string(alertMid) + "\"" : "";
    const std::string dialogs = "<DG DI=\"7700\" T=\"441\">"
                                "<CL CL=\"2151\" T=\"13\" f=\"7\" e=\"1\" F=\"0x40\"/>"
                                "<CL CL=\"2152\" T=\"13\" f=\"1\" e=\"1\" F=\"0x40\"/>"
                                "<CL CL=\"2153\" T=\"13\" f=\"9\" e=\"1\" F=\"0x40\"/>"
                                "<CL CL=\"2154\" T=\"13\" f=\"7\" e=\"2\" F=\"0x40\"/>"
                                "<CL CL=\"2155\" T=\"13\" f=\"1\" e=\"2\" F=\"0x40\"/>"
                                "<CL CL=\"2156\" T=\"13\" f=\"9\" e=\"2\" F=\"0x40\"/>"
                                "<CL CL=\"2157\" T=\"13\" f=\"9\" e=\"7\" F=\"0x40\"/>"
                                "<CL CL=\"1\" T=\"17\"/></DG>"
                                "<DG DI=\"7850\" T=\"446\"" +
                                mid +
                                ">"
                                "<CL CL=\"2161\" T=\"13\" f=\"1\" e=\"1\" F=\"0x40\"/>"
                                "<CL CL=\"2162\" T=\"13\" f=\"9\" e=\"1\" F=\"0x40\"/>"
                                "<CL CL=\"2163\" T=\"442\"/>"
                                "<CL CL=\"2164\" T=\"444\"/>"
                                "<CL CL=\"2165\" T=\"445\" e=\"1\"/>"
                                "<CL CL=\"2166\" T=\"445\" e=\"2\"/>"
                                "<CL CL=\"2158\" T=\"445\" e=\"7\"/>"
                                "<CL CL=\"2167\" T=\"447\"/>"
                                "<CL CL=\"2168\" T=\"510\" e=\"1\"/>"
                                "<CL CL=\"2169\" T=\"511\"/>"
                                "<CL CL=\"2159\" T=\"512\"/>"
                                "<CL CL=\"1\" T=\"17\"/></DG>";
    std::string xml = DialogStyleTemplate();
    xml.insert(xml.find("</DI>"), dialogs);
    // The document sheet's page is an ink page.
    const std::string page = "<PS DI=\"600\"/>";
    xml.replace(xml.find(page), page.size(), "<PS DI=\"600\" T=\"301\"/>");
    return xml;
}

// A launcher that launches nothing: the paper dialogs never start the monitor.
class IdleLauncher : public IExtModuleCtrl {
public:
    INT Query(int) override { return 0; }
    INT Run(int) override { return 0; }
};

// The fixture's data manager that hands out a status-monitor wrapper.
class PaperData : public ProductLineData, public UIProc::IPaperStatusSource {
public:
    CommuUtil::CSTMWrapper* GetSTMWrapper() override { return wrapper; }
    CommuUtil::CSTMWrapper* wrapper = nullptr;
};

class PaperFixture : public ProductLineFixture {
protected:
    std::unique_ptr<TestUIDataManager> MakeDataManager() override { return std::make_unique<PaperData>(); }

    // Opens the ink line on the paper model; false with a failure when
    // something cannot be made.
    bool OpenPaper(const std::map<DWORD, DWORD>& trayFlags = DefaultTrayFlags(), DWORD a5Flag = 0,
                   DWORD alertMid = kPaperAlertMid)
    {
        WriteStyle(PaperStyleTemplate(alertMid));
        std::string sections = DialogModelSections();
        sections.replace(sections.find("<f>"), 3, "<f>" + PaperFunctions(trayFlags, a5Flag));
        if (!Open(sections))
            return false;
        auto inkOwned = std::make_unique<UIProc::CUIProcManagerInk>();
        ink = inkOwned.get();
        manager->AddSubManager(std::move(inkOwned));
        ink->Initialize(data);
        const std::u16string library = zq::Utf8ToWide(BuiltModule("zqaudf").string());
        if (store.Initialize(kAUDFModeLibrary, printer, library.c_str()) != S_OK ||
            !wrapper.Initialize(kPaperPrinter, kPaperDriver, &framePaths, &launcher, &store)) {
            ADD_FAILURE() << "the settings store cannot be bound";
            return false;
        }
        data->store = &store;
        static_cast<PaperData*>(data)->wrapper = &wrapper;
        return true;
    }
    void Report(const std::vector<ReportedTray>& trays)
    {
        const std::string reply = PaperReply(trays);
        ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kPaperDriver, kPaperPrinter, CommuUtil::kStatusReplyValue,
                                         reinterpret_cast<const BYTE*>(reply.data()),
                                         static_cast<DWORD>(reply.size())));
    }
    void Set(DWORD functionId, DWORD value)
    {
        ASSERT_TRUE(data->SetItemValue(functionId, value, 0, nullptr, 0, 0, 0)) << functionId << ":" << value;
    }
    DWORD Value(DWORD functionId) { return data->GetItemValue(functionId, 0); }

    ScopedEnv administrator{"ZQ_USER", "SYSTEM"};
    AUDF::CAUDFController store;
    IdleLauncher launcher;
    CommuUtil::CSTMWrapper wrapper;
};

} // namespace zq::test
