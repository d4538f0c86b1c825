/*
 * Opening a profile resolves its name, opens the file, reads it whole and parses the bytes; the
 * parsed reader and the open file then live together in one object behind a kernel handle. The
 * query functions turn the handle back into that object and answer from the parsed bytes, without
 * touching the file again. Closing goes through the general CloseHandle once the handle is known
 * to be a profile.
 */
#include "platform/ColorProfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/IccProfileReader.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

// The profile keeps its file open so that the share mode it was opened with
// holds until it is closed.
class ColorProfileObject : public zq::KernelObject {
public:
    // Takes over the file handle, which the destructor closes; the caller must not close it after
    // this.
    ColorProfileObject(HANDLE file, zq::IccProfileReader reader) : file_(file), reader_(std::move(reader)) {}
    ~ColorProfileObject() override { CloseHandle(file_); }
    const zq::IccProfileReader& Reader() const { return reader_; }

private:
    HANDLE file_;
    zq::IccProfileReader reader_;
};

// A colon counts too, so a drive-relative name such as C:a.icc is taken as given and not put under
// the colour folder.
bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// A name without folder is a file of the colour folder; "." and ".." would
// name the folder or its parent.
std::optional<std::u16string> ProfilePath(const WCHAR* name)
{
    std::u16string_view text(name);
    if (HasFolder(text))
        return std::u16string(text);
    if (text.empty() || text == u"." || text == u"..")
        return std::nullopt;
    WCHAR folder[MAX_PATH];
    // The size is passed in bytes, not characters.
    DWORD size = sizeof(folder);
    if (!GetColorDirectoryW(nullptr, folder, &size))
        return std::nullopt;
    return std::u16string(folder) + u"\\" + std::u16string(text);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(HANDLE file)
{
    LARGE_INTEGER size{};
    // ReadFile takes a 32-bit count, so a larger file could not be read in one call.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > static_cast<LONGLONG>(0xFFFFFFFFu))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and gives an empty vector, which is left to the parser to
    // refuse. A read that delivers fewer bytes than the size promised counts as a failure.
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        return std::nullopt;
    return bytes;
}

// The shared pointer keeps the profile and its bytes alive for the length of a call, even if the
// handle is closed meanwhile.
std::shared_ptr<ColorProfileObject> Lookup(HPROFILE profile) { return zq::LookupHandleAs<ColorProfileObject>(profile); }

} // namespace

HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD shareMode, DWORD creationMode)
{
    if (!profile || profile->dwType != PROFILE_FILENAME || !profile->pProfileData)
        return FailWith(ERROR_INVALID_PARAMETER, HPROFILE{});
    if (desiredAccess != PROFILE_READ)
        return FailWith(ERROR_NOT_SUPPORTED, HPROFILE{});
    std::optional<std::u16string> path = ProfilePath(static_cast<const WCHAR*>(profile->pProfileData));
    if (!path)
        return FailWith(ERROR_INVALID_PARAMETER, HPROFILE{});
    HANDLE file = CreateFileW(path->c_str(), GENERIC_READ, shareMode, nullptr, creationMode, 0, nullptr);
    // The last error stays as CreateFileW left it.
    if (file == INVALID_HANDLE_VALUE)
        return HPROFILE{};
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(file);
    std::optional<zq::IccProfileReader> reader;
    if (bytes)
        reader = zq::IccProfileReader::Parse(std::move(*bytes));
    if (!reader) {
        // No object owns the file yet, so it is closed here, and before the error is set so that
        // the close cannot replace it.
        CloseHandle(file);
        return FailWith(ERROR_INVALID_PROFILE, HPROFILE{});
    }
    return zq::RegisterHandle(std::make_shared<ColorProfileObject>(file, std::move(*reader)));
}

BOOL CloseColorProfile(HPROFILE profile)
{
    // The check keeps a handle of another kind from being closed through this function.
    if (!Lookup(profile))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return CloseHandle(profile);
}

BOOL IsColorProfileValid(HPROFILE profile, PBOOL valid)
{
    auto object = Lookup(profile);
    if (!object || !valid)
        return FailWith(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, FALSE);
    *valid = object->Reader().IsValid() ? TRUE : FALSE;
    return TRUE;
}

BOOL IsColorProfileTagPresent(HPROFILE profile, TAGTYPE tag, PBOOL present)
{
    auto object = Lookup(profile);
    if (!object || !present)
        return FailWith(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, FALSE);
    *present = object->Reader().FindTag(tag) ? TRUE : FALSE;
    return TRUE;
}

BOOL GetColorProfileElement(HPROFILE profile, TAGTYPE tag, DWORD offset, PDWORD size, PVOID buffer, PBOOL reference)
{
    auto object = Lookup(profile);
    if (!object || !size)
        return FailWith(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, FALSE);
    const zq::IccProfileReader& reader = object->Reader();
    const zq::IccProfileReader::Tag* entry = reader.FindTag(tag);
    if (!entry)
        return FailWith(ERROR_TAG_NOT_FOUND, FALSE);
    const std::uint8_t* data = reader.TagData(*entry);
    if (!data)
        return FailWith(ERROR_INVALID_PROFILE, FALSE);
    // Set before the size query returns, so a call without a buffer learns this as well.
    if (reference)
        *reference = reader.IsShared(*entry) ? TRUE : FALSE;
    if (!buffer) {
        *size = entry->size;
        return TRUE;
    }
    if (offset > entry->size)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // The check above keeps the subtraction from wrapping. With a 100-byte tag, offset 90 and room
    // for 50, 10 bytes are copied and *size becomes 10; offset 100 is allowed and copies none.
    DWORD copied = std::min<DWORD>(*size, entry->size - offset);
    std::memcpy(buffer, data + offset, copied);
    *size = copied;
    return TRUE;
}
