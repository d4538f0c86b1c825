// Saves a user paper size into a printer's user data through the printer's
// own data manager, as another program than the one under test does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"

namespace zq::test {

// `mode` is the save mode of the settings engine: 0 the user data, 1 the
// administrator's data too.
inline void SaveUserPaperSize(DriverInstallation& driver, DriverLine line, DWORD eid, const std::u16string& name,
                              LONG width, LONG length, DWORD mode = 0)
{
    constexpr DWORD kPaper = 9;
    constexpr SHORT kAttrPaperLength = 40, kAttrPaperWidth = 41;
    auto manager = DataMgr::MakeDataManager(line == DriverLine::Ink ? DataMgr::kProductLineInk
                                                                    : DataMgr::kProductLinePage);
    ASSERT_EQ(1, manager->Initialize(driver.Printer(line), DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                                     UICore::ModelLoadFlags::NoCacheWrite, 0));
    UICore::CUICore* engine = manager->GetUICore();
    ASSERT_NE(engine, nullptr);
    UICore::CNodeDataAccessor size;
    ASSERT_EQ(engine->AddCustomElement(kPaper, eid, &size), S_OK);
    ASSERT_EQ(
        engine->SetElementString(size, UICore::NodeKind::Name, name.c_str(), static_cast<DWORD>(name.size()), nullptr),
        S_OK);
    ASSERT_EQ(engine->SetAttribute(size, kAttrPaperWidth, width), S_OK);
    ASSERT_EQ(engine->SetAttribute(size, kAttrPaperLength, length), S_OK);
    ASSERT_EQ(engine->SaveUserData(kPaper, mode), S_OK);
}

} // namespace zq::test
