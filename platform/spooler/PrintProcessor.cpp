// Plays recorded documents through the printer's print processor (see
// PrintProcessor.h).
#include "platform/spooler/PrintProcessor.h"

#include <array>
#include <mutex>
#include <vector>

#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/SizeQuery.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace zq {
namespace {

constexpr char kPrintProcessorLibrary[] = "libzqwinprint.so";
// Counted in UTF-16 units with the terminator included, so the entry may give at most 1023 units
// of text.
constexpr std::size_t kFailureChars = 1024;

// The print processor's entry, loaded once: the spooler keeps its print
// processors loaded while it runs, so a rendering's libraries are not
// unloaded and loaded again for every document.
struct LoadedProcessor {
    std::mutex mutex;
    // Set before the first load attempt, so a load that failed is not tried again: the kept
    // failure is answered to later documents until the process ends.
    bool tried = false;
    ZqPrintRecordedDocumentFn entry = nullptr;
    DWORD failure = ERROR_SUCCESS;
};

LoadedProcessor& Processor()
{
    static auto* processor = new LoadedProcessor; // lives until process exit
    return *processor;
}

std::string LibraryPath() { return (PlatformLibraryPath().parent_path() / kPrintProcessorLibrary).string(); }

// The lock is held over the whole load, so of two threads printing their first document one loads
// and the other waits for its result. `entry` and `failure` are both answered from the kept state,
// on the first call as on later ones.
ZqPrintRecordedDocumentFn LoadEntry(DWORD& failure)
{
    LoadedProcessor& processor = Processor();
    std::lock_guard lock(processor.mutex);
    if (!processor.tried) {
        processor.tried = true;
        HMODULE module = LoadLibraryW(Utf8ToWide(LibraryPath()).c_str());
        if (!module)
            processor.failure = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_MOD_NOT_FOUND);
        else if (!BindProc(module, kPrintRecordedDocumentEntry, processor.entry))
            processor.failure = ERROR_PROC_NOT_FOUND;
    }
    failure = processor.failure;
    return processor.entry;
}

// The print processor the printer names; empty when it cannot be read.
std::u16string PrintProcessorOf(HANDLE printer)
{
    std::vector<BYTE> buffer;
    if (!QueryBuffer([printer](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); },
                     sizeof(PRINTER_INFO_2W), buffer))
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // A printer that names no print processor counts as naming the default one. An empty answer
    // therefore means just one thing to PrintRecordedDocument: the printer could not be read.
    return info->pPrintProcessor && *info->pPrintProcessor ? info->pPrintProcessor : kDefaultPrintProcessor;
}

} // namespace

DWORD PrintRecordedDocument(HANDLE printer, const ZQ_RECORDED_DOCUMENT& document, std::string& failure)
{
    const std::u16string name = PrintProcessorOf(printer);
    if (!WideEqualsNoCase(name, kDefaultPrintProcessor)) {
        failure = name.empty() ? "the printer's print processor cannot be read: " + ErrorWords(GetLastError())
                               : "the printer names the print processor " + WideToUtf8(name) +
                                     ", which this machine does not have (its print processor is " +
                                     WideToUtf8(kDefaultPrintProcessor) + ")";
        return name.empty() && GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_UNKNOWN_PRINTPROCESSOR);
    }
    DWORD loadFailure = ERROR_SUCCESS;
    const ZqPrintRecordedDocumentFn entry = LoadEntry(loadFailure);
    if (!entry) {
        failure = "the print processor " + LibraryPath() + " cannot be loaded: " + ErrorWords(loadFailure);
        return loadFailure;
    }
    std::array<char16_t, kFailureChars> words{};
    // Cleared so that an entry that answers FALSE without setting an error is reported as
    // ERROR_GEN_FAILURE and not with the code of some earlier call.
    SetLastError(ERROR_SUCCESS);
    if (entry(printer, &document, words.data(), static_cast<DWORD>(words.size())))
        return ERROR_SUCCESS;
    const DWORD code = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_GEN_FAILURE);
    // Ends the text inside the array even if the entry filled all 1024 units without a terminator;
    // the conversion on the next line reads up to the first 0.
    words.back() = 0;
    failure = WideToUtf8(words.data());
    // An entry may fail without words; the code then supplies them, so `failure` says something
    // about the cause.
    if (failure.empty())
        failure = ErrorWords(code);
    return code;
}

} // namespace zq
