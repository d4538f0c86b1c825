// A validating settings engine on a small model written by the test, for the
// cases the driver models do not show.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "settings/ModelInfo.h"
#include "settings/UICoreDataValidater.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

class InlineModel {
public:
    // Loads the model's sections (items, functions, priorities) wrapped in the
    // model's root element; false when the engine does not load it.
    bool Load(const std::string& sections, int category = 1)
    {
        std::ofstream(dir_.path() / "model.xml", std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"1\" pc=\""
            << category << "\">\n"
            << sections << "\n</c>\n";
        engine = std::make_unique<UICore::CUICoreDataValidater>();
        return engine->Initialize(nullptr, &paths_, nullptr, nullptr, 0, u'W', UICore::ModelLoadFlags::NoCacheWrite) ==
               S_OK;
    }

    std::unique_ptr<UICore::CUICoreDataValidater> engine;

private:
    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    ScopedTempDir dir_;
    FolderPaths paths_{dir_.path(), {{21, "model.xml"}}};
};

} // namespace zq::test
