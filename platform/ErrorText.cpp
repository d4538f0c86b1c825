/*
 * Answers FormatMessageW from a built-in table of English texts, and gives other code the same
 * texts as plain words. A request passes the flag check, then the table lookup, then gains its
 * line end, and one of two delivery helpers hands it over: into a fresh LocalAlloc'd block or into
 * the caller's own buffer. A code the table lacks travels as an empty text, which each caller
 * turns into its own answer: an error for FormatMessageW, "error N" for ErrorWords. The table is
 * constant and nothing is cached, so the lookups need no lock.
 */
#include "platform/ErrorText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace zq {
namespace {

// One row pairs a code with its text. The text is stored without a line end, because ErrorWords
// needs it bare and FormatMessageW adds the line end itself.
struct ErrorTextRow {
    DWORD code;
    // Points at a string literal, so SystemErrorText can return it as it is and nobody has to free
    // it.
    const char16_t* text;
};

// The codes a user of the printing tools can meet, with the system's wording.
constexpr ErrorTextRow kErrorTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     u"The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_BAD_NETPATH, u"The network path was not found."},
    {ERROR_PRINT_CANCELLED, u"Your file waiting to be printed was deleted."},
    {ERROR_NETWORK_ACCESS_DENIED, u"Network access is denied."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, u"The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, u"The system call level is not correct."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, u"The image file is not a valid application."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED,
     u"The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, u"Invalid flags."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, u"The configuration registry database is corrupt."},
    {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_SERVICE_DOES_NOT_EXIST, u"The specified service does not exist as an installed service."},
    {ERROR_DLL_INIT_FAILED, u"A dynamic link library (DLL) initialization routine failed."},
    {ERROR_NO_UNICODE_TRANSLATION, u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_BAD_DEVICE, u"The specified device name is invalid."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_CONNECTION_REFUSED, u"The remote computer refused the network connection."},
    {ERROR_CONNECTION_ABORTED, u"The network connection was aborted by the local system."},
    {ERROR_NO_SUCH_USER, u"The specified account does not exist."},
    {ERROR_PRIVILEGE_NOT_HELD, u"A required privilege is not held by the client."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_UNKNOWN_PORT, u"The specified port is unknown."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown."},
    {ERROR_UNKNOWN_PRINTPROCESSOR, u"The print processor is unknown."},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists."},
    {ERROR_INVALID_PRINTER_COMMAND, u"The printer command is invalid."},
    {ERROR_INVALID_DATATYPE, u"The specified datatype is invalid."},
    {ERROR_INVALID_ENVIRONMENT, u"The environment specified is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
    {ERROR_PRINTER_DELETED, u"The specified printer has been deleted."},
    {ERROR_INVALID_PRINTER_STATE, u"The state of the printer is invalid."},
    {ERROR_UNKNOWN_PRINT_MONITOR, u"The specified print monitor is unknown."},
    {ERROR_PRINTER_DRIVER_IN_USE, u"The specified printer driver is currently in use."},
    {ERROR_INSTALL_FAILURE, u"The printer driver refused to install the printer."},
    {ERROR_INSTALL_SUSPEND, u"The printer's installation did not finish."},
    {ERROR_INSTALL_ALREADY_RUNNING, u"Another installation is already in progress."},
    {ERROR_PRINT_MONITOR_ALREADY_INSTALLED, u"The specified print monitor has already been installed."},
    {ERROR_INVALID_PRINT_MONITOR, u"The specified print monitor does not have the required functions."},
    {ERROR_PRINT_MONITOR_IN_USE, u"The specified print monitor is currently in use."},
    {ERROR_PRINTER_HAS_JOBS_QUEUED,
     u"The requested operation is not allowed when there are jobs queued to the printer."},
};

// Added after the lookup and counted in the length FormatMessageW returns: "Access is denied." has
// 17 units, so the answer for it is 19.
constexpr char16_t kLineEnd[] = u"\r\n";
// The flags FormatMessageW accepts; one bit outside this set makes the call fail. The two flags
// about inserts are accepted without any effect, since no text in the table has an insert to fill.
constexpr DWORD kServedFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY;

// Serves FORMAT_MESSAGE_ALLOCATE_BUFFER. The caller owns the block it gets; on failure after the
// null check its pointer is left null, so it never holds a stale address.
DWORD DeliverAllocated(const std::u16string& text, LPWSTR buffer, DWORD size)
{
    // With this flag the caller passes the address of its pointer in the place of the buffer, so
    // the argument has to be read as a pointer to a pointer before anything is written.
    auto* target = reinterpret_cast<LPWSTR*>(buffer);
    if (!target)
        return zq::platform::FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
    *target = nullptr;
    // Here `size` is a minimum and not a limit. The 19 units of "Access is denied." with its line
    // end get a block of 20 when `size` is 0, and a block of 64 when `size` is 64.
    const std::size_t units = std::max<std::size_t>(text.size() + 1, size);
    // LPTR zeroes the block, which supplies the terminator: the copy below moves just the text,
    // and the units after it stay zero.
    auto* block = static_cast<LPWSTR>(LocalAlloc(LPTR, units * sizeof(WCHAR)));
    if (!block)
        return zq::platform::FailWith<DWORD>(ERROR_NOT_ENOUGH_MEMORY, 0);
    std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
    *target = block;
    // Counts the text with its line end but without the terminator, and not the size of the block,
    // which can be larger.
    return static_cast<DWORD>(text.size());
}

// Serves a buffer of the caller's own. It either writes the whole text with its terminator or
// writes nothing; a text is never cut short to fit.
DWORD DeliverInPlace(const std::u16string& text, LPWSTR buffer, DWORD size)
{
    if (!buffer)
        return zq::platform::FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
    // The terminator needs a unit too: a text of 19 units fails with `size` 19 and fits with
    // `size` 20.
    if (size < text.size() + 1)
        return zq::platform::FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    // Unlike the allocated block, the caller's buffer may hold anything, so the terminator is
    // written by hand.
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

} // namespace

// Searches the rows from the top, so the first row of a code wins. The result is never null, which
// lets callers build a string from it without a check.
const char16_t* SystemErrorText(DWORD code)
{
    for (const ErrorTextRow& row : kErrorTexts) {
        if (row.code == code)
            return row.text;
    }
    // The empty text is the sign for "no row"; a row with an empty text would therefore be taken
    // for a missing one.
    return u"";
}

// Meant for messages that need some words whatever the code is, so it does not fail on an unknown
// one and does not set the last error itself.
std::string ErrorWords(DWORD code)
{
    const std::string words = WideToUtf8(SystemErrorText(code));
    // A code without a row still tells the reader something: 99999 becomes "error 99999".
    return words.empty() ? "error " + std::to_string(code) : words;
}

} // namespace zq

// The source, language and argument parameters are left unnamed because the answer does not depend
// on them: there is one table, in one language, without inserts.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*)
{
    // FROM_SYSTEM must be present and no unserved bit may be set. FROM_SYSTEM together with
    // FROM_STRING or FROM_HMODULE fails here as well, instead of falling back to the table.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & ~zq::kServedFlags) != 0)
        return zq::platform::FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
    const std::u16string text = zq::SystemErrorText(messageId);
    // Tested before the line end is added; afterwards the text would hold at least "\r\n" and an
    // unknown code could no longer be told from a known one.
    if (text.empty())
        return zq::platform::FailWith<DWORD>(ERROR_MR_MID_NOT_FOUND, 0);
    // Both ways of delivery get the finished line, so the sizes they check and the length they
    // return include the line end.
    const std::u16string line = text + zq::kLineEnd;
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
        return zq::DeliverAllocated(line, buffer, size);
    return zq::DeliverInPlace(line, buffer, size);
}
