// The pages a printer context recorded (PrinterDc.h): of each page, the
// parts that hold what was drawn (the page is white but for them), each a
// PNG image, kept in an unnamed file of the printer's spool folder, so that
// a document of many pages holds none of them in memory once drawn.
// Internal to platform/gdi.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/spooler/PrintProcessor.h"

namespace zq::gdi {

class Bitmap;

class RecordedPages {
public:
    // The recording of a document of the printer, whose job has started;
    // null with the last error set when its file cannot be made.
    static std::unique_ptr<RecordedPages> Open(const std::u16string& printer);
    ~RecordedPages();
    RecordedPages(const RecordedPages&) = delete;
    RecordedPages& operator=(const RecordedPages&) = delete;

    // Appends a page (a 24-bit bitmap): ERROR_SUCCESS or the cause's code,
    // with `failure` in words.
    DWORD Add(const Bitmap& page, std::string& failure);
    // The document as the print processor reads it: valid while this lives.
    ZQ_RECORDED_DOCUMENT Document(DWORD jobId);

private:
    explicit RecordedPages(int fd) : fd_(fd) {}

    struct Part {
        RECT area{};
        off_t offset = 0;
        DWORD size = 0;
    };
    struct Page {
        LONG width = 0;
        LONG height = 0;
        std::vector<Part> parts;
    };

    static BOOL GetPage(void* context, DWORD page, ZQ_RECORDED_PAGE* info);
    static BOOL ReadPart(void* context, DWORD page, DWORD part, RECT* area, LPBYTE buffer, DWORD size, LPDWORD needed);

    int fd_ = -1;
    off_t end_ = 0;
    std::vector<Page> pages_;
};

} // namespace zq::gdi
