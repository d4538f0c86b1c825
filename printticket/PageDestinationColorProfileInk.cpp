/*
 * Extends the DEVMODE update of the base class with facts read from the profile file itself. After
 * the base has set its flag, the stored file name is joined to the colour folder, the profile is
 * opened read-only, and its tags decide the id and the custom flag to write. A profile that cannot
 * be found, opened or understood leaves these two words untouched and the call still succeeds.
 */
#include "printticket/PageDestinationColorProfileInk.h"

#include <optional>
#include <string>

#include "platform/ColorProfile.h"
#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "printticket/PTDataManagerCommon.h"

namespace PTProvider {

namespace {

constexpr TAGTYPE kTagLookupTableId = 0x4C555449; // 'LUTI'
constexpr TAGTYPE kTagDriverName = 0x6472766E;    // 'drvn'
constexpr TAGTYPE kTagMediaAdjust = 0x6D646561;   // 'mdea'
// The id is read after the first eight bytes of the tag's data.
constexpr DWORD kLookupTableIdOffset = 8;
constexpr WORD kDriverProfileId = 99;
constexpr WORD kNoLookupTableId = 0xFFFF;
constexpr WORD kProfileFlagCustom = 0x1;

struct ProfileLookup {
    WORD id;
    bool custom;
};

// The name comes from a ticket: only a plain file name of the colour folder
// is opened, never a path that leads out of it.
bool IsPlainFileName(const std::u16string& name)
{
    // Barring the colon also refuses drive-relative names such as "C:x.icm".
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string::npos;
}

// Owns the handle for the length of a scope. Copying is disabled because two owners would close
// the same handle twice; a failed open leaves a null handle, which callers must test through
// Get().
class OpenProfile {
public:
    explicit OpenProfile(const std::u16string& path)
    {
        // The size counts bytes and includes the terminator: a path of 7 characters gives 16.
        PROFILE profile{PROFILE_FILENAME, const_cast<WCHAR*>(path.c_str()),
                        static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR))};
        handle_ = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    }
    ~OpenProfile()
    {
        if (handle_)
            CloseColorProfile(handle_);
    }
    OpenProfile(const OpenProfile&) = delete;
    OpenProfile& operator=(const OpenProfile&) = delete;

    HPROFILE Get() const { return handle_; }

private:
    HPROFILE handle_ = nullptr;
};

bool HasTag(HPROFILE profile, TAGTYPE tag)
{
    BOOL present = FALSE;
    // The call must succeed and also report the tag; a failed query counts as absent.
    return IsColorProfileTagPresent(profile, tag, &present) && present;
}

// The lookup-table id of a valid profile; null when the profile is not valid
// or its id cannot be read.
std::optional<ProfileLookup> LookUp(HPROFILE profile)
{
    BOOL valid = FALSE;
    // Success of the call only means that the check ran; the verdict is in valid.
    if (!IsColorProfileValid(profile, &valid) || !valid)
        return std::nullopt;
    // The tags are tried in order, and an explicit lookup-table id wins over the driver tag.
    if (HasTag(profile, kTagLookupTableId)) {
        BYTE id[2] = {};
        DWORD size = sizeof(id);
        // On return, size holds the bytes delivered, so a tag too short for a whole id is refused.
        if (!GetColorProfileElement(profile, kTagLookupTableId, kLookupTableIdOffset, &size, id, nullptr) ||
            size != sizeof(id))
            return std::nullopt;
        // The id is stored high byte first: the bytes 0x01 0x2C give 300.
        return ProfileLookup{static_cast<WORD>((id[0] << 8) | id[1]), true};
    }
    if (HasTag(profile, kTagDriverName) && !HasTag(profile, kTagMediaAdjust))
        return ProfileLookup{kDriverProfileId, true};
    // A valid profile without these tags still gives a result, and 0xFFFF is written to the
    // DEVMODE; an empty result writes nothing.
    return ProfileLookup{kNoLookupTableId, false};
}

std::optional<std::u16string> ColorFolder()
{
    WCHAR folder[MAX_PATH] = {};
    // This size is in bytes, not characters.
    DWORD size = sizeof(folder);
    if (!GetColorDirectoryW(nullptr, folder, &size))
        return std::nullopt;
    return std::u16string(folder);
}

} // namespace

CPageDestinationColorProfileInk::CPageDestinationColorProfileInk(CPTDataManagerCommon* holder)
    : CPageDestinationColorProfileCommon(holder)
{
}

HRESULT CPageDestinationColorProfileInk::UpdateDevMode(DEVMODEW* devMode, DWORD size)
{
    HRESULT result = CPageDestinationColorProfileCommon::UpdateDevMode(devMode, size);
    // The name is empty when no ticket has given a usable one, and the plain-name test stops here
    // in that case too.
    if (FAILED(result) || !ApplicationProfile() || !IsPlainFileName(ProfileName()))
        return result;
    std::optional<std::u16string> folder = ColorFolder();
    if (!folder)
        return S_OK;
    OpenProfile profile(*folder + u"\\" + ProfileName());
    if (!profile.Get())
        return S_OK;
    std::optional<ProfileLookup> lookup = LookUp(profile.Get());
    // No null checks are needed: the base call returns E_FAIL when the holder, its data manager or
    // the converter is absent, and that has already led to a return.
    IPTConvDev* converter = holder_->DataManager()->GetConvDev();
    WORD flags = 0;
    WORD id = 0;
    // The current words are read to keep the other flag bits; the id read along with them is
    // replaced.
    if (!lookup || !converter->GetColorProfileWords(devMode, size, &flags, &id))
        return S_OK;
    flags = static_cast<WORD>(lookup->custom ? flags | kProfileFlagCustom : flags & ~kProfileFlagCustom);
    converter->SetColorProfileWords(devMode, size, flags, lookup->id);
    return S_OK;
}

} // namespace PTProvider
