// Settings of the sample printers survive the trip through their DEVMODE: for
// every function of each sample model, a value other than the model's default
// is set in one data manager, its DEVMODE goes through the driver module's
// own DrvConvertDevMode (loaded with dlopen as the spooler loads it), and a
// fresh data manager that loads the converted DEVMODE holds the value first
// set. The comparison is between the settings a user chose and the settings
// read back, so a function the converter never carries is found.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineSectionMap.h"
#include "ddi/LineDataManager.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "tests/ddi/DdiLineFixture.h"

namespace {

using zq::test::AsDevMode;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::StoreProperty;

constexpr char kLibraryPath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;
constexpr DWORD kDevModeSize = 4080;

// One setting as the engine holds it, in a form that compares.
struct Setting {
    DWORD type = 0;
    DWORD element = 0;
    LONG integer = 0;
    double real = 0;
    std::u16string text;

    bool operator==(const Setting& other) const
    {
        return type == other.type && element == other.element && integer == other.integer && real == other.real &&
               text == other.text;
    }
};

std::ostream& operator<<(std::ostream& out, const Setting& setting)
{
    out << "type " << setting.type << " element " << setting.element << " integer " << setting.integer << " real "
        << setting.real << " text '";
    for (char16_t c : setting.text)
        out << static_cast<char>(c < 128 ? c : '?');
    return out << "'";
}

Setting Read(UICore::CUICore& engine, DWORD id)
{
    using namespace UICore::FunctionValueType;
    Setting setting;
    setting.type = engine.GetFunctionType(id);
    switch (setting.type) {
    case List: engine.GetCurrentElementId(id, &setting.element, 0); break;
    case Integer: engine.GetIntValue(id, &setting.integer, nullptr, nullptr, 0); break;
    case Double: engine.GetDoubleValue(id, &setting.real, nullptr, nullptr, 0); break;
    case String: {
        WCHAR buffer[512] = {};
        engine.GetStringValue(id, buffer, 512, nullptr, 0);
        setting.text = buffer;
        break;
    }
    default: break;
    }
    return setting;
}

// Whether the DEVMODE of the line has a place for the function: the stamps
// (carried by the stamp records of the DEVMODE) and every function with a
// field in the DEVMODE's item map or the line's section. Functions without a
// field (the sample models hold some to show how they load) are carried by
// no DEVMODE.
bool CarriedByTheDevMode(DriverLine line, DWORD id)
{
    using namespace ConvDev;
    if ((id >= 40 && id <= 72) || (id >= 411 && id <= 440))
        return true;
    const SItemRow* row = nullptr;
    if (id >= kFirstLineId && id <= kLastLineId) {
        if (line == DriverLine::Ink)
            row = FindInkLineRow(id);
        else if (line == DriverLine::UnivLIJ && (row = FindLIJLineRow(id)) == nullptr)
            row = FindPageLineRow(id);
        else if (line == DriverLine::Page)
            row = FindPageLineRow(id);
    } else {
        row = FindDevmodeItemRow(id);
    }
    return row != nullptr && row->HasField();
}

// Per line: functions whose place in the DEVMODE another function of the same
// model also writes, later in the priority order, so that a value set alone
// is overwritten by the other function's value (lost in-process as well).
// Where the other function has a value that keeps the shared place as the
// first one left it, the trip is made with the other function on that value
// and the first must come back.
struct SharedPlace {
    const char* reason;
    DWORD partner = 0;
    DWORD partnerElement = 0;
};

const SharedPlace kDmColor = {"writes dmColor only while function 155 is on 2, 4, 6 or 8, function 179 on 1, or "
                              "function 6 on 1 with its element 2 hidden; otherwise dmColor is function 6's",
                              155, 2};
const SharedPlace kBit18Of2308 = {"bit 18 of the word at 2308, which function 317 writes after it", 317, 1};
const SharedPlace kBit25Of2308 = {"bit 25 of the word at 2308, which function 303 writes after it", 303, 1};
const SharedPlace kBit24Of2308 = {"bit 24 of the word at 2308, which function 316 writes after it", 316, 1};

const std::map<DriverLine, std::map<DWORD, SharedPlace>> kWrittenWithOthers = {
    {DriverLine::Ink,
     {
         {253, {"bit 17 of flag word B, which function 255 writes after it", 255, 1}},
         {460, {"bit 29 of the word at 2308, which the final pass of every DEVMODE clears"}},
     }},
    {DriverLine::Page,
     {
         {78, kDmColor},
         {79, kBit18Of2308},
         {147, kBit25Of2308},
         {148, kBit24Of2308},
     }},
    {DriverLine::UnivLIJ,
     {
         {78, kDmColor},
         {79, kBit18Of2308},
         {147, kBit25Of2308},
         {148, kBit24Of2308},
     }},
};

// Functions of every line that the DEVMODE carries only together with other
// settings, or which another part of the system decides, each with the reason
// (no function to try them with where the reason leaves none).
const std::map<DWORD, SharedPlace> kCarriedWithOthers = {
    {24, {"kept only while poster printing (function 23) is on", 23, 1}},
    {25, {"kept only while poster printing (function 23) is on", 23, 1}},
    {28, {"the binding margins are kept only while printing two-sided (function 26)", 26, 1}},
    {29, {"the binding margins are kept only while printing two-sided (function 26)", 26, 1}},
    {36, {"the scale in percent is kept only while scaling (function 34) is manual", 34, 2}},
    {117,
     {"the edge the sheet is turned over on is the engine's: one-sided while two-sided printing is off, else the "
      "kind of edge the binding lies on"}},
    {150, {"the one-sided binding is the engine's: restored whenever a two-sided setting changes one-sided"}},
    {42, {"the picture file is kept only for an image stamp (function 43 on 3)", 43, 3}},
    {170, {"the lock: on 1 the DEVMODE keeps its private values, which the reload honours"}},
    {216, {"read back only under bit 0 of flag word E, which no conversion sets"}},
    {217, {"read back only under bit 0 of flag word E, which no conversion sets"}},
    {222, {"read back from the status monitor's flags, whatever was written"}},
};

// The entry of the function in either list, or null.
const SharedPlace* CarriedWithOthers(DriverLine line, DWORD id)
{
    const auto common = kCarriedWithOthers.find(id);
    if (common != kCarriedWithOthers.end())
        return &common->second;
    const auto own = kWrittenWithOthers.at(line).find(id);
    return own != kWrittenWithOthers.at(line).end() ? &own->second : nullptr;
}

class SampleRoundTrip : public zq::test::HubFixture, public testing::WithParamInterface<DriverLine> {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        library_ = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        convert_ = reinterpret_cast<decltype(convert_)>(dlsym(library_, "DrvConvertDevMode"));
        ASSERT_NE(convert_, nullptr);
    }
    void TearDown() override
    {
        if (library_)
            dlclose(library_);
    }

    // The module's own data manager of the printer's line, initialised for it.
    std::unique_ptr<DataMgr::CDataManagerCommon> OpenLine(DriverLine line)
    {
        const int code = line == DriverLine::Page ? 2 : line == DriverLine::UnivLIJ ? 3 : 1;
        std::unique_ptr<DataMgr::CDataManagerCommon> manager = DDI::CreateLineDataManager(code);
        EXPECT_NE(manager, nullptr);
        if (manager) {
            EXPECT_EQ(1, manager->Initialize(driver_.Printer(line), DataMgr::kCallerOther, nullptr, nullptr, 0, 0,
                                             nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
        }
        return manager;
    }

    // The values of the function other than its current one, each set as a
    // user or an application sets it, one after the other: `tried` is called
    // after every value the engine took and says whether to go on.
    template <class Tried>
    static int SetOtherValues(DataMgr::CDataManagerCommon& hub, DWORD id, Tried tried)
    {
        using namespace UICore::FunctionValueType;
        UICore::CUICore& engine = *hub.GetUICore();
        const Setting now = Read(engine, id);
        int taken = 0;
        auto take = [&](bool accepted) {
            if (!accepted)
                return true;
            ++taken;
            return tried();
        };
        switch (now.type) {
        case List: {
            UICore::AccessorList elements;
            if (engine.GetElementList(id, &elements, 0) != S_OK)
                return 0;
            for (const UICore::CNodeDataAccessor& element : elements) {
                if (element.id2 == now.element)
                    continue;
                if (!take(hub.SetItemValue(id, element.id2) == 1 && Read(engine, id).element == element.id2))
                    break;
                hub.SetItemValue(id, now.element);
            }
            break;
        }
        case Integer: {
            LONG low = 0, high = 0;
            if (engine.GetIntValue(id, nullptr, &low, &high, 0) != S_OK || low == high)
                return 0;
            // A third of the way into the range, or its other end.
            LONG value = low + (high - low) / 3;
            if (value == now.integer)
                value = now.integer == high ? low : high;
            take(hub.SetItemValue(id, static_cast<DWORD>(value)) == 1 && Read(engine, id).integer == value);
            break;
        }
        case Double: {
            double low = 0, high = 0;
            if (engine.GetDoubleValue(id, nullptr, &low, &high, 0) != S_OK || low == high)
                return 0;
            const double value = now.real == high ? low : high;
            take(engine.SetDoubleValue(id, value, nullptr, 0) == S_OK && Read(engine, id).real == value);
            break;
        }
        case String: {
            DWORD most = 0;
            engine.GetStringValue(id, nullptr, 0, &most, 0);
            std::u16string text = u"Zq7";
            if (most != 0 && text.size() >= most)
                text.resize(most - 1);
            if (text.empty() || text == now.text)
                return 0;
            take(engine.SetStringValue(id, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0) == S_OK &&
                 Read(engine, id).text == text);
            break;
        }
        default: break;
        }
        return taken;
    }

    void* library_ = nullptr;
    BOOL (*convert_)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) = nullptr;
};

std::string LineName(const testing::TestParamInfo<DriverLine>& info)
{
    switch (info.param) {
    case DriverLine::Ink: return "Ink";
    case DriverLine::Page: return "Page";
    default: return "UnivLIJ";
    }
}

TEST_P(SampleRoundTrip, EveryFunctionSetComesBackThroughTheDriversConversion)
{
    const DriverLine line = GetParam();
    StoreProperty(driver_.Printer(line), line == DriverLine::Page ? 2 : line == DriverLine::UnivLIJ ? 3 : 1);
    std::u16string name = DriverInstallation::PrinterName(line);
    // The queue's settings as the driver makes them: the converted DEVMODE is
    // merged into this one, as an application's DEVMODE is.
    std::vector<BYTE> queue(kDevModeSize);
    LONG needed = kDevModeSize;
    ASSERT_TRUE(convert_(name.data(), nullptr, AsDevMode(queue), &needed, CDM_DRIVER_DEFAULT));

    auto writer = OpenLine(line);
    auto reader = OpenLine(line);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer->GetUICore(), nullptr);
    ASSERT_NE(reader->GetUICore(), nullptr);
    std::vector<DWORD> functions;
    ASSERT_EQ(S_OK, writer->GetUICore()->GetFunctionIdList(&functions, 0, 0));
    ASSERT_FALSE(functions.empty());

    std::vector<DWORD> tried;
    for (DWORD id : functions) {
        const SharedPlace* shared = CarriedWithOthers(line, id);
        const DWORD partner = shared ? shared->partner : 0;
        if (!CarriedByTheDevMode(line, id) || (shared && partner == 0))
            continue;
        UICore::CUICore& engine = *writer->GetUICore();
        // The function that shares the place goes on the value that keeps it.
        DWORD partnerBefore = 0;
        if (partner != 0) {
            ASSERT_EQ(S_OK, engine.GetCurrentElementId(partner, &partnerBefore, 0)) << "function " << partner;
            ASSERT_EQ(1, writer->SetItemValue(partner, shared->partnerElement)) << "function " << partner;
        }
        const Setting before = Read(engine, id);
        // Each value the engine takes goes through the conversion; the
        // function passes when one of them comes back (some elements stand
        // for others in a job, and an element may need settings of others).
        std::vector<Setting> lost;
        bool back = false;
        const int taken = SetOtherValues(*writer, id, [&] {
            const Setting chosen = Read(engine, id);
            std::vector<BYTE> written(kDevModeSize);
            std::vector<BYTE> converted = queue;
            LONG size = kDevModeSize;
            if (writer->GetConvDev()->GetDEVMODE(AsDevMode(written), kDevModeSize) != 1 ||
                !convert_(name.data(), AsDevMode(written), AsDevMode(converted), &size, CDM_CONVERT) ||
                reader->GetConvDev()->SetDEVMODEtoUICore(AsDevMode(converted), kDevModeSize, nullptr, 0, 0) != 1) {
                ADD_FAILURE() << "function " << id << ": the DEVMODE of " << chosen << " was not converted";
                return false;
            }
            back = Read(*reader->GetUICore(), id) == chosen;
            if (!back)
                lost.push_back(chosen);
            return !back;
        });
        if (taken > 0) {
            tried.push_back(id);
            EXPECT_TRUE(back) << "function " << id << " lost every value set, the first " << lost.front()
                              << (partner != 0 ? " (with function " + std::to_string(partner) + " on " +
                                                     std::to_string(shared->partnerElement) + ")"
                                               : std::string());
        }
        // Back to where it was, so that the next function starts from the
        // model's settings rather than from this one's consequences.
        if (before.type == UICore::FunctionValueType::List)
            writer->SetItemValue(id, before.element);
        else
            engine.ResetFunction(id);
        if (partner != 0)
            writer->SetItemValue(partner, partnerBefore);
        engine.ResolveProhibitions();
    }
    // The stamps of the line are among the settings tried.
    const std::vector<DWORD> stamps = line == DriverLine::Ink
                                          ? std::vector<DWORD>{40, 44, 45, 46, 47, 48, 49, 50, 68}
                                          : (line == DriverLine::Page ? std::vector<DWORD>{411, 414, 415, 416, 417}
                                                                      : std::vector<DWORD>{411, 439});
    for (DWORD id : stamps)
        EXPECT_NE(std::find(tried.begin(), tried.end(), id), tried.end()) << "function " << id << " was not tried";
    // So are the stored jobs, which share the job bit with the confidential
    // job of their line.
    const std::vector<DWORD> storedJobs = line == DriverLine::Ink ? std::vector<DWORD>{441}
                                                                  : std::vector<DWORD>{441, 309};
    for (DWORD id : storedJobs)
        EXPECT_NE(std::find(tried.begin(), tried.end(), id), tried.end()) << "function " << id << " was not tried";
    // So are the functions tried together with the one that shares their place.
    std::map<DWORD, SharedPlace> withOthers = kWrittenWithOthers.at(line);
    withOthers.insert(kCarriedWithOthers.begin(), kCarriedWithOthers.end());
    for (const auto& [id, place] : withOthers) {
        if (place.partner == 0 || !writer->GetUICore()->HasFunction(id))
            continue;
        EXPECT_NE(std::find(tried.begin(), tried.end(), id), tried.end()) << "function " << id << " was not tried";
    }
    EXPECT_GT(tried.size(), functions.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Lines, SampleRoundTrip,
                         testing::Values(DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ), LineName);

} // namespace
