// The stamps of a job, as the core puts them on every page: each stamp record
// of the job's DEVMODE is drawn by the driver's own stamp bitmap export
// (CreateStampBitmap of the printer's driver module, bound by name), clipped
// to the stamp's box on the page, and laid over the page's content where the
// export places it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "standins/rendercore/RgbImage.h"

namespace zq::rendercore {

// A stamp record as the driver's private DEVMODE carries it.
inline constexpr std::size_t kStampRecordBytes = 736;

// What the export's job information tells the stamp's security strings.
struct StampJob {
    std::u16string user;
    std::u16string printer;
    std::u16string document;
    std::uint32_t copies = 0;
};

// One stamp drawn for a page: its pixels and where its top-left corner lies
// on the page.
struct DrawnStamp {
    std::int32_t left = 0;
    std::int32_t top = 0;
    RgbImage image;
};

// The stamp records of a driver DEVMODE (its whole bytes) that name a stamp;
// none for another record or a job without a stamp.
std::vector<std::vector<BYTE>> StampRecordsOf(const std::vector<BYTE>& devMode);

class PageStamps {
public:
    PageStamps() = default;
    ~PageStamps();
    PageStamps(const PageStamps&) = delete;
    PageStamps& operator=(const PageStamps&) = delete;

    // Draws each record for a page of width x height dots through the
    // driver module of the printer. ERROR_SUCCESS, or why a stamp the job
    // asks for cannot be drawn (the module or its export is missing, or the
    // export refuses the stamp). A stamp that draws nothing adds no entry.
    DWORD Draw(HANDLE printer, const std::vector<std::vector<BYTE>>& records, const StampJob& job, std::int32_t width,
               std::int32_t height);

    const std::vector<DrawnStamp>& Stamps() const { return stamps_; }

private:
    DWORD BindExport(HANDLE printer);

    HMODULE module_ = nullptr;
    void* create_ = nullptr;
    void* release_ = nullptr;
    std::vector<DrawnStamp> stamps_;
};

} // namespace zq::rendercore
