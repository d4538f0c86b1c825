// The model information of one printer: the model source and the optional
// user and administrator sources, and the layering of their elements.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/ElementLoader.h"
#include "settings/IModelInfoHandler.h"

class IFilePath;

namespace FileUtil {
class CUCFileManager;
}

namespace UICore {

class CModelInfo : public IElementLoader {
public:
    CModelInfo();
    ~CModelInfo() override;
    CModelInfo(const CModelInfo&) = delete;
    CModelInfo& operator=(const CModelInfo&) = delete;

    // Picks the compiled cache or the model XML by custom version, applies the
    // delta file to the driver's own XML, rewrites the cache after an XML load
    // and opens the user and administrator images. 1 loaded, 0 failed.
    int Load(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles, DWORD flags);
    bool LoadedFromXml() const { return useXml_ != 0; }

    // Takes the sources over, replacing any held before; the model's version,
    // custom version and printer category come from the model source.
    void AdoptSources(std::unique_ptr<IModelInfoHandler> model, std::unique_ptr<IModelInfoHandler> user,
                      std::unique_ptr<IModelInfoHandler> admin);

    int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB, WCHAR region,
                         CCoreDevmode** snapshotHolder);
    // The model's elements of the function, each replaced by the first user or
    // administrator element of the same eid, then the remaining overlay ones.
    int LoadElements(DWORD fid, NodeList* list) override;
    int WriteElements(DWORD fid, const NodeList& list, DWORD adminSwitch);
    // What a user or administrator image holds of the function, each element
    // brought up to date as the engine loads it (see SetOverlayConverter); the
    // handler's answer.
    int OverlayElements(IModelInfoHandler& source, DWORD fid, NodeList* list);
    // Brings an element of an image up to date: (fid, element, version of the
    // image it came from). The engine sets it; without it elements load as
    // their image holds them.
    using OverlayConverter = std::function<void(DWORD, CCoreBaseInfo&, DWORD)>;
    void SetOverlayConverter(OverlayConverter converter) { converter_ = std::move(converter); }
    // Deletes the copy of the user data image that file virtualisation for
    // low-integrity processes may have made; any failing step ends it quietly.
    void RemoveVirtualizedUserData();

    IModelInfoHandler* ModelSource() const { return model_.get(); }
    IModelInfoHandler* UserSource() const { return user_.get(); }
    IModelInfoHandler* AdminSource() const { return admin_.get(); }
    DWORD Version() const { return version_; }
    DWORD CustomVersion() const { return customVersion_; }
    WORD PrinterCategory() const { return printerCategory_; }
    IFilePath* PathManager() const { return paths_; }
    // Where Load put a user image that holds bytes but could not be read (it
    // is renamed so that no save writes over it); empty when none was.
    const std::string& UserImageKeptAside() const { return userImageKeptAs_; }
    // The user image Load found holding bytes it could not read, whether it
    // was kept aside or left; empty when there was none.
    const std::string& UnreadableUserImage() const { return unreadableUserImage_; }
    // A program that only reads (a listing of the user's papers) leaves an
    // unreadable user image where it is, read as holding nothing, so that it
    // changes nothing on disk; every other load keeps such an image aside.
    static void LeaveUnreadableUserImage(bool leave);
    HANDLE Printer() const { return printer_; }

private:
    void TakeHeader();

    std::unique_ptr<IModelInfoHandler> model_;
    std::unique_ptr<IModelInfoHandler> user_;
    std::unique_ptr<IModelInfoHandler> admin_;
    IFilePath* paths_ = nullptr;
    HANDLE printer_ = nullptr;
    DWORD version_ = 0;
    DWORD customVersion_ = 0;
    WORD printerCategory_ = 0;
    DWORD useXml_ = 0;
    std::string userImageKeptAs_;
    std::string unreadableUserImage_;
    OverlayConverter converter_;
};

// Flag bits of CModelInfo::Load besides the image skip bits.
namespace ModelLoadFlags {
constexpr DWORD NoCacheWrite = 0x1;
constexpr DWORD NoUserSources = 0x20;
constexpr DWORD IgnoreDifference = 0x100;
constexpr DWORD CacheCategory1 = 0x10000;
constexpr DWORD CacheCategory2 = 0x20000;
constexpr DWORD CacheCategory3 = 0x40000;
} // namespace ModelLoadFlags

} // namespace UICore
