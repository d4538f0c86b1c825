/*
 * Fetches a monitor record from the information library, moves it into memory of its own, reads
 * its entries, and writes argument files for the monitor. MonitorInfoLibraryPath finds the
 * library, QueryMonitorInfo fills a block, and CopyMonitorRecord makes the copy that
 * MonitorRecordText and MonitorRecordDword read. The pointers in the block refer to the block
 * itself, so it has to stay alive until the copy is made.
 */
#include "services/STMMonitorRecord.h"

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "services/DllModule.h"
#include "services/FilePath.h"

#include <cstring>
#include <new>
#include <string_view>

namespace CommuUtil {

namespace {

constexpr size_t kPtr = sizeof(void*);
constexpr FileUtil::FilePathId kMonitorInfoLibraryId = FilePathIds::MonitorInfoLibrary;

using QueryInfoFn = int (*)(LPCWSTR printer, LPCWSTR driver, DWORD kind, BYTE* buffer, DWORD size, DWORD* needed);

struct FileCloser {
    HANDLE file;
    ~FileCloser() { CloseHandle(file); }
};

bool WriteAll(HANDLE file, const void* data, DWORD bytes)
{
    DWORD written = 0;
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

} // namespace

std::unique_ptr<BYTE[]> CopyMonitorRecord(const BYTE* block, DWORD size, const size_t* offsets, size_t count)
{
    if (block == nullptr)
        return nullptr;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
    if (!copy)
        return nullptr;
    std::memcpy(copy.get(), block, size);
    const auto source = reinterpret_cast<uintptr_t>(block);
    const auto target = reinterpret_cast<uintptr_t>(copy.get());
    for (size_t i = 0; i < count; ++i) {
        if (offsets[i] + kPtr > size)
            return nullptr;
        uintptr_t pointer = 0;
        std::memcpy(&pointer, copy.get() + offsets[i], kPtr);
        if (pointer == 0)
            continue;
        if (pointer < source || pointer >= source + size || (pointer - source) % sizeof(WCHAR) != 0)
            return nullptr;
        // The distance is kept and the base changes: with the block at 0x1000 and the copy at
        // 0x5000, pointer 0x1048 has offset 0x48 and becomes 0x5048.
        const size_t offset = pointer - source;
        const auto* text = reinterpret_cast<const WCHAR*>(copy.get() + offset);
        // The search covers the whole characters left up to the end of the block, so a text
        // without a NUL is refused before a reader could run past the end.
        if (std::u16string_view(text, (size - offset) / sizeof(WCHAR)).find(u'\0') == std::u16string_view::npos)
            return nullptr;
        pointer = target + offset;
        std::memcpy(copy.get() + offsets[i], &pointer, kPtr);
    }
    return copy;
}

bool CopyOut(const std::u16string& text, LPWSTR buffer, DWORD capacity)
{
    if (buffer == nullptr)
        return true;
    // Equal is already too long, because the NUL needs a place: a capacity of 384 takes 383
    // characters.
    if (text.size() >= capacity)
        return false;
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return true;
}

// There is no length here to check against, so the caller keeps the offset inside the record.
LPCWSTR MonitorRecordText(const BYTE* record, size_t offset)
{
    LPCWSTR text = nullptr;
    if (record != nullptr)
        std::memcpy(&text, record + offset, kPtr);
    return text;
}

DWORD MonitorRecordDword(const BYTE* record, size_t offset)
{
    DWORD value = 0;
    if (record != nullptr)
        std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

bool MonitorInfoLibraryPath(FileUtil::CFilePathManager& paths, LPCWSTR dataFile, LPWSTR path, DWORD capacity)
{
    return paths.Initialize(nullptr, dataFile, nullptr, 0) &&
           paths.GetPath(kMonitorInfoLibraryId, path, capacity, nullptr) && path[0] != u'\0';
}

// Asks twice: a call without a buffer gives the needed size, a second one fills the block. A null
// block tells the caller that there is no record; result then repeats the first answer, or is 0
// when the library or its function could not be reached.
MonitorInfoAnswer QueryMonitorInfo(LPCWSTR libraryPath, LPCWSTR printerName, LPCWSTR driverName, DWORD kind,
                                   DWORD minimumSize)
{
    MonitorInfoAnswer answer;
    FileUtil::CDllModule library;
    if (!library.Load(libraryPath, false))
        return answer;
    QueryInfoFn query = nullptr;
    if (!zq::BindProc(library.GetHandle(), "QLV_GetInfoW", query))
        return answer;
    DWORD needed = 0;
    answer.firstResult = query(printerName, driverName, kind, nullptr, 0, &needed);
    answer.result = answer.firstResult;
    if (needed < minimumSize || needed == 0)
        return answer;
    answer.block.reset(new (std::nothrow) BYTE[needed]());
    if (!answer.block)
        return answer;
    DWORD filled = needed;
    answer.result = query(printerName, driverName, kind, answer.block.get(), needed, &filled);
    // This is the allocated length, not the count in filled; bytes the library leaves alone stay
    // zero.
    answer.size = needed;
    return answer;
}

std::u16string WriteArgumentFile(const std::u16string& text, const ArgumentFileKind& kind)
{
    std::u16string folder(kind.folderChars + 1, u'\0');
    const DWORD length = GetTempPathW(kind.folderChars, folder.data());
    if (length == 0 || length > kind.folderChars)
        return {};
    WCHAR path[MAX_PATH + 1] = {};
    if (GetTempFileNameW(folder.c_str(), kind.prefix, 0, path) == 0)
        return {};
    const DWORD access = kind.shared ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_WRITE;
    const DWORD share = kind.shared ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : 0;
    // GetTempFileNameW with 0 has already created the file, so CREATE_ALWAYS opens it again and
    // empties it.
    HANDLE file = CreateFileW(path, access, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    FileCloser closer{file};
    constexpr WCHAR kByteOrderMark = 0xFEFF;
    if (kind.byteOrderMark && !WriteAll(file, &kByteOrderMark, sizeof(kByteOrderMark)))
        return {};
    // A short file would hand the monitor a cut argument list.
    if (!WriteAll(file, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR))))
        return {};
    return path;
}

} // namespace CommuUtil
