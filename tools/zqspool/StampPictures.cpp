/*
 * Finds the picture stamps in a job's DEVMODE whose image does not load and makes one sentence for
 * the user out of each. A DEVMODE without stamp records ends the work at once. Otherwise a private
 * copy is unscrambled, both stamp slots are read from it and each picture is tested. The printer's
 * data manager is opened just for a stamp that failed, to look up its name, so a job whose
 * pictures load never pays for it.
 */
#include "tools/zqspool/StampPictures.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "datamgr/PrivateRecords.h"
#include "datamgr/PrivateStrings.h"
#include "datamgr/StoredProductLine.h"
#include "platform/WideString.h"
#include "settings/ModelInfo.h"
#include "stamp/StampImage.h"
#include "stamp/StampSet.h"
#include "stamp/StampWrapper.h"
#include "standins/rendercore/PageStamps.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/ReadOnlyDataManager.h"
#include "ui/dialogs/StampTables.h"
#include "uires/UIResource.h"

namespace zq::spool {
namespace {

// Indexed by the slot number, so the order here decides which slot a message names.
constexpr std::size_t kSlotOffsets[] = {ConvDev::DevOffset::kStampSlot0, ConvDev::DevOffset::kStampSlot1};

// A picture stamp of the job whose picture does not load.
struct UnloadedPicture {
    int slot = 0;
    LONG id = 0;
    std::u16string path;
};

// Works on a copy because the unscrambling rewrites the bytes in place and the job's own DEVMODE
// must stay as it is.
std::vector<UnloadedPicture> UnloadedPictures(const std::vector<BYTE>& jobDevMode)
{
    std::vector<UnloadedPicture> found;
    // The stamp texts travel scrambled; the picture paths are read in clear.
    std::vector<BYTE> image(ConvDev::kDevModeSize, 0);
    // A shorter DEVMODE leaves zeros at the end of the image and a longer one is cut, so the slot
    // reads do not depend on the size of the job's bytes.
    std::copy_n(jobDevMode.begin(), std::min<std::size_t>(jobDevMode.size(), image.size()), image.begin());
    ConvDev::UnscramblePrivateStrings(image.data());
    for (int slot = 0; slot < 2; ++slot) {
        Stamp::SStampSet record{};
        Stamp::StoreStampSet(&record, image.data() + kSlotOffsets[slot], Stamp::kStampSetSize);
        const Stamp::CStampWrapper stamp(&record, sizeof(record));
        // An id of 0 means the slot holds no stamp, and a stamp of another type has no picture
        // file to miss.
        if (stamp.GetInt(Stamp::Id) == 0 || stamp.GetInt(Stamp::Type) != Stamp::kTypeImage)
            continue;
        const std::u16string path = stamp.GetItem(Stamp::ImagePath).GetText();
        if (!Stamp::CStampImage::IsReadablePicture(path))
            found.push_back({slot, stamp.GetInt(Stamp::Id), path});
    }
    return found;
}

// The stamp as the printer's stamp list names it; empty when it has no name.
std::u16string StampName(HANDLE printer, const UnloadedPicture& stamp)
{
    // Opened read-only and without cache writes, since looking up a name must not change the
    // printer's settings. Each failing stamp opens its own manager.
    auto manager = std::make_unique<CReadOnlyDataManager>(DataMgr::StoredProductLine(printer));
    if (manager->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                            UICore::ModelLoadFlags::NoCacheWrite, 0) == 0 ||
        manager->GetUICore() == nullptr)
        return {};
    IUIResource* names = manager->GetLightUIResource();
    std::u16string name;
    // The slot decides which function's element list the id is looked up in.
    const DWORD choice = UIProc::StampFunctions(stamp.slot).choice;
    if (names == nullptr || !names->GetElementName(choice, static_cast<DWORD>(stamp.id), name))
        return {};
    return name;
}

std::string WhyNotLoaded(const std::u16string& path)
{
    if (path.empty())
        return "it names no picture file";
    // With an error code exists() does not throw: a path that cannot be examined gives false and
    // is reported like a missing file.
    std::error_code ec;
    const std::string file = Narrow(path);
    if (!std::filesystem::exists(Stamp::CStampImage::PictureFile(path), ec))
        return "its picture file " + file + " does not exist";
    return "its picture file " + file + " is not a picture the driver can read";
}

} // namespace

std::vector<std::string> StampsWithoutPicture(HANDLE printer, const std::vector<BYTE>& jobDevMode)
{
    std::vector<std::string> lines;
    // Only the driver's own DEVMODE holds stamp records.
    if (zq::rendercore::StampRecordsOf(jobDevMode).empty())
        return lines;
    for (const UnloadedPicture& stamp : UnloadedPictures(jobDevMode)) {
        const std::u16string name = StampName(printer, stamp);
        // Without a name the slot identifies the stamp, counted from 1 for the user: slot 0 reads
        // "stamp slot 1".
        const std::string named = name.empty() ? "the picture stamp of stamp slot " + std::to_string(stamp.slot + 1)
                                               : "the stamp \"" + Narrow(name) + "\"";
        lines.push_back(named + " prints without its picture: " + WhyNotLoaded(stamp.path));
    }
    return lines;
}

} // namespace zq::spool
