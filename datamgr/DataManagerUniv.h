// The data manager whose product line is chosen at run time by its creator
// (1 ink, 2 page, 3 the third line; any other value works as the page line)
// and can be switched while it lives. It loads only compiled models of its
// own line, computes the silent mode for the ink line only and answers the
// common INI gates.
#pragma once

#include "datamgr/DataManagerLine.h"

namespace DataMgr {

class CDataManagerUniv : public CDataManagerLine {
public:
    explicit CDataManagerUniv(int productLine) : CDataManagerLine(productLine) {}

    using CDataManagerCommon::Initialize;
    // Adds the line's model-load bit, runs the common Initialize and, for the
    // ink line, reads the silent mode; answers the common result.
    int Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                   int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags,
                   int locationMode) override;

    // Moves the data manager to another line: the companions of the old line
    // are released (those that held them too), the compiled caches deleted
    // (and, unless keepConfiguration, the cached configuration files and the
    // stored configuration and style-template data), and the engine and
    // converter of the new line built. 0 without a printer handle or when
    // no path manager can be made for the new line; 1 otherwise, also when
    // the engine or converter could not be built (the next getter retries).
    virtual int SwitchProductLine(int productLine, int keepConfiguration);

    int GetSilentMode() const { return silentMode_; }
    // The page's quiet-mode choice until OK; a reset to defaults sets it.
    void SetSilentMode(int element) { silentMode_ = element; }

private:
    void ReleaseLineCompanions();
    void DeleteLineCaches(IFilePath& paths, int keepConfiguration);
    void ResetStoredConfiguration();
    void RebindStyleTemplates();

    int silentMode_ = 0;
};

} // namespace DataMgr
