// The options of the scripted dialog runs (dialog and properties): the
// actions on controls, the answers to message boxes and file dialogs, the
// screenshot and OK. The property sheet adds its own.
#pragma once

#include <vector>

#include "tools/zqspool/Command.h"

namespace zq::spool {

inline std::vector<OptionSpec> ScriptOptions(bool sheet)
{
    std::vector<OptionSpec> options = {
        {"--click", "CTRLID", true},
        {"--select", "CTRLID=INDEX", true},
        {"--text", "CTRLID=TEXT", true},
        {"--type", "CTRLID=TEXT", true},
        {"--spin", "CTRLID=up|down", true},
        {"--slide", "CTRLID=POS", true},
        {"--key", "esc|enter|tab|f1|CHORD", true},
        {"--menu", "CTRLID=INDEX", true},
        {"--chord-click", "CTRLID=CHORD", true},
        {"--click-at", "CTRLID=X,Y", true},
        {"--drag", "CTRLID=X1,Y1:X2,Y2", true},
        {"--wait", "MS", true},
        {"--wait-idle", "MS", true},
        {"--show-text", "CTRLID", true},
        {"--show-controls", nullptr, true},
        {"--answer", "ok|cancel|yes|no|ok+suppress", true},
        {"--file-answer", "FILE|cancel", true},
        {"--save-answer", "FILE|cancel", true},
        {"--folder-answer", "DIR|cancel", true},
        {"--print-answer", "PRINTER|cancel", true},
        {"--screenshot", "FILE"},
        {"--ok"},
    };
    if (sheet) {
        options.insert(
            options.end(),
            {{"--device"}, {"--page", "N"}, {"--press", "ok|apply|cancel", true}, {"--popup-screenshot", "FILE"}});
    }
    return options;
}

} // namespace zq::spool
