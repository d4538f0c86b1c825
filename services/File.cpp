/*
 * Translates the flag word of IFile::Open into the values CreateFileW takes. Access, sharing and
 * attributes are gathered from three tables, each with a default for an empty group. The
 * disposition is chosen by priority because only one can apply, and truncation comes last because
 * it overrides that choice and adds to the access and sharing already gathered.
 */
#include "services/File.h"

#include "platform/FileApi.h"

namespace {

struct FlagRow {
    DWORD flag;
    DWORD value;
};

constexpr FlagRow kAccessRows[] = {
    {FileOpenFlags::Read, GENERIC_READ},
    {FileOpenFlags::Write, GENERIC_WRITE},
    {FileOpenFlags::Execute, GENERIC_EXECUTE},
    {FileOpenFlags::AllAccess, GENERIC_ALL},
};

constexpr FlagRow kShareRows[] = {
    {FileOpenFlags::ShareRead, FILE_SHARE_READ},
    {FileOpenFlags::ShareWrite, FILE_SHARE_WRITE},
    {FileOpenFlags::ShareDelete, FILE_SHARE_DELETE},
};

constexpr FlagRow kAttributeRows[] = {
    {FileOpenFlags::AttrReadOnly, FILE_ATTRIBUTE_READONLY},
    {FileOpenFlags::AttrHidden, FILE_ATTRIBUTE_HIDDEN},
    {FileOpenFlags::AttrSystem, FILE_ATTRIBUTE_SYSTEM},
    {FileOpenFlags::AttrDirectory, FILE_ATTRIBUTE_DIRECTORY},
    {FileOpenFlags::AttrArchive, FILE_ATTRIBUTE_ARCHIVE},
    {FileOpenFlags::AttrNormal, FILE_ATTRIBUTE_NORMAL},
    {FileOpenFlags::AttrCompressed, FILE_ATTRIBUTE_COMPRESSED},
};

// Bits of other groups match no row, so the whole flag word can be passed in. The default replaces
// an empty result and is never added to another: 0x2 gives GENERIC_WRITE without read access.
template <size_t N>
DWORD Collect(DWORD flags, const FlagRow (&rows)[N], DWORD whenNone)
{
    DWORD value = 0;
    for (const auto& row : rows)
        if (flags & row.flag)
            value |= row.value;
    return value ? value : whenNone;
}

} // namespace

FileOpenParameters MapFileOpenFlags(DWORD flags, bool honourTruncate)
{
    FileOpenParameters p{};
    p.access = Collect(flags, kAccessRows, GENERIC_READ);
    p.share = Collect(flags, kShareRows, FILE_SHARE_READ);
    p.attributes = Collect(flags, kAttributeRows, FILE_ATTRIBUTE_NORMAL);
    constexpr DWORD kDispositionBits = FileOpenFlags::CreateNew | FileOpenFlags::CreateAlways |
                                       FileOpenFlags::OpenExisting;
    if (flags & FileOpenFlags::CreateNew)
        p.disposition = CREATE_NEW;
    else if (flags & FileOpenFlags::CreateAlways)
        p.disposition = CREATE_ALWAYS;
    else if (flags & FileOpenFlags::OpenExisting)
        p.disposition = OPEN_EXISTING;
    else
        p.disposition = OPEN_ALWAYS;
    bool truncate = (flags & FileOpenFlags::Truncate) && !(flags & FileOpenFlags::KeepContents);
    // TRUNCATE_EXISTING requires write access, so it is added even to a read-only request:
    // 0x100001 ends with read and write access. In 0x120001 the create-always bit wins and nothing
    // is changed here.
    if (honourTruncate && truncate && !(flags & kDispositionBits)) {
        p.disposition = TRUNCATE_EXISTING;
        p.access |= GENERIC_WRITE;
        p.share |= FILE_SHARE_WRITE;
    }
    return p;
}
