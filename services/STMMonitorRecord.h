// Pieces the ink and page status-monitor controls share: the monitor record
// of the information library, its query, and the temporary argument files.
#pragma once

#include "platform/Module.h"
#include "platform/WinTypes.h"
#include "services/FilePathManager.h"

#include <cstddef>
#include <memory>
#include <string>

namespace CommuUtil {

// Copies a record whose pointer entries (at the given byte offsets) point
// into `block`, and moves those pointers into the copy. Null when a pointer
// leaves the block or its string has no terminating NUL inside it.
std::unique_ptr<BYTE[]> CopyMonitorRecord(const BYTE* block, DWORD size, const size_t* offsets, size_t count);
// The text a relocated pointer entry names; null for a null entry.
LPCWSTR MonitorRecordText(const BYTE* record, size_t offset);
DWORD MonitorRecordDword(const BYTE* record, size_t offset);

// The monitor-information library named by the driver INI file, read
// through the product line's path manager; false when it names none.
bool MonitorInfoLibraryPath(FileUtil::CFilePathManager& paths, LPCWSTR dataFile, LPWSTR path, DWORD capacity);

struct MonitorInfoAnswer {
    int firstResult = 0; // the answer of the size query
    int result = 0;      // the answer of the call with a buffer
    DWORD size = 0;
    std::unique_ptr<BYTE[]> block; // as the library filled it, not yet relocated
};

// Loads the information library for this call only and asks it for the
// record of `kind`; a needed size under `minimumSize` skips the second call.
MonitorInfoAnswer QueryMonitorInfo(LPCWSTR libraryPath, LPCWSTR printerName, LPCWSTR driverName, DWORD kind,
                                   DWORD minimumSize);

struct ArgumentFileKind {
    const WCHAR* prefix;
    DWORD folderChars;
    bool shared; // read-write and shared, else write-only and exclusive
    bool byteOrderMark;
};

// Writes the text (UTF-16, no NUL) to a new unique file in the temporary
// folder; answers its path, empty when any step failed.
std::u16string WriteArgumentFile(const std::u16string& text, const ArgumentFileKind& kind);

// A name that goes between quotation marks must not be able to close them.
inline bool Quotable(std::u16string_view text) { return text.find(u'"') == std::u16string_view::npos; }
// Copies the text into a caller's buffer (a null buffer takes nothing); false
// when it does not fit, as a cut path or line would name something else.
bool CopyOut(const std::u16string& text, LPWSTR buffer, DWORD capacity);

inline std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

} // namespace CommuUtil
