// The install-time customisation of every product line a queue may serve:
// the page line, the ink line and the third line, in that order. One object
// serves one printer event and is destroyed after it.
#pragma once

#include <array>
#include <memory>

#include "api/cfgx/ConfigCustomAPICommon.h"
#include "ddi/InstallCustomCommon.h"

namespace DDI {

class CInstallCustomUniv : public CInstallCustomCommon {
public:
    CInstallCustomUniv() = default;
    ~CInstallCustomUniv() override;

    // Makes the data manager and the configuration-API object of each line;
    // 1 when all six exist.
    virtual int Prepare(HANDLE printer);
    // Initialises each line and merges the delta into it; with
    // usePerQueueFile the line named by perQueueLine (1 ink, 2 page, 3 the
    // third line) merges a second time into the installer's configuration.
    // 1 when every line could be initialised; a line that cannot be stops the
    // lines after it.
    virtual int ApplyAllLines(int onlyWhenNewer, int usePerQueueFile, int perQueueLine);

private:
    struct Line {
        int productLine = 0;
        // Each API object owns its data manager, which owns the printer handle
        // it was bound to; the handle is opened for the line alone.
        CFGXAPI::ICfgXDataManager* dataManager = nullptr;
        std::unique_ptr<CFGXAPI::CConfigCustomAPICommon> api;
        HANDLE printer = nullptr;
    };

    void ReleaseLines();

    std::array<Line, 3> lines_;
    HANDLE printer_ = nullptr;
    bool ready_ = false;
};

} // namespace DDI
