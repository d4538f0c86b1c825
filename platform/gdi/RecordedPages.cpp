#include "platform/gdi/RecordedPages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/spooler/Printers.h"

namespace zq::gdi {
namespace {

// The page is cut across into strips of this many rows, and each strip
// keeps only the columns that hold ink: a page of text keeps its lines and
// leaves its margins and the space below its last line out.
constexpr int kStripRows = 256;
constexpr BYTE kWhiteByte = 0xFF;

constexpr std::uint64_t kWhiteWord = ~std::uint64_t{0};

std::uint64_t WordAt(const BYTE* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// How many bytes of the row from its start are white, looking at no more
// than `limit` of them.
std::size_t WhiteLead(const BYTE* row, std::size_t limit)
{
    std::size_t x = 0;
    while (x + sizeof(kWhiteWord) <= limit && WordAt(row + x) == kWhiteWord)
        x += sizeof(kWhiteWord);
    while (x < limit && row[x] == kWhiteByte)
        ++x;
    return x;
}

// Where the row's last byte that is not white ends, looking no lower than `floor`.
std::size_t InkEnd(const BYTE* row, std::size_t size, std::size_t floor)
{
    std::size_t end = size;
    while (end >= floor + sizeof(kWhiteWord) && WordAt(row + end - sizeof(kWhiteWord)) == kWhiteWord)
        end -= sizeof(kWhiteWord);
    while (end > floor && row[end - 1] == kWhiteByte)
        --end;
    return end;
}

// The columns [left, right) of the rows [top, bottom) that are not white; an
// empty range when all of them are.
std::pair<LONG, LONG> InkColumns(const Bitmap& page, int top, int bottom)
{
    const std::size_t rowBytes = static_cast<std::size_t>(page.width) * 3;
    std::size_t first = rowBytes;
    std::size_t last = 0;
    for (int y = top; y < bottom; ++y) {
        const BYTE* row = page.row(y);
        first = std::min(first, WhiteLead(row, first));
        last = std::max(last, InkEnd(row, rowBytes, last));
    }
    if (first >= last)
        return {0, 0};
    return {static_cast<LONG>(first / 3), static_cast<LONG>((last + 2) / 3)};
}

DWORD WriteError() { return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT; }

// The whole of a transfer at an offset of the file, however the kernel cuts
// it: `step` is pread or pwrite.
template <typename Buffer, typename Step>
bool WholeAt(Step step, int fd, Buffer* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = step(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAllAt(int fd, const BYTE* data, std::size_t size, off_t offset)
{
    return WholeAt(::pwrite, fd, data, size, offset);
}

bool ReadAllAt(int fd, BYTE* data, std::size_t size, off_t offset) { return WholeAt(::pread, fd, data, size, offset); }

} // namespace

std::unique_ptr<RecordedPages> RecordedPages::Open(const std::u16string& printer)
{
    const int fd = zq::OpenSpoolScratchFile(printer);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RecordedPages>(new RecordedPages(fd));
}

RecordedPages::~RecordedPages()
{
    if (fd_ >= 0)
        ::close(fd_);
}

DWORD RecordedPages::Add(const Bitmap& page, std::string& failure)
{
    Page recorded{page.width, page.height, {}};
    std::vector<BYTE> png;
    for (int top = 0; top < page.height; top += kStripRows) {
        const int bottom = std::min(top + kStripRows, page.height);
        const auto [left, right] = InkColumns(page, top, bottom);
        if (left >= right)
            continue;
        const RECT area{left, top, right, bottom};
        if (!EncodeAreaPng(page, area, png, failure))
            return ERROR_INVALID_DATA;
        if (!WriteAllAt(fd_, png.data(), png.size(), end_)) {
            const DWORD code = WriteError();
            failure = code == ERROR_DISK_FULL ? "the disk is full (no room is left for the document's pages)"
                                              : "the document's pages cannot be written to the spool folder";
            return code;
        }
        recorded.parts.push_back({area, end_, static_cast<DWORD>(png.size())});
        end_ += static_cast<off_t>(png.size());
    }
    pages_.push_back(std::move(recorded));
    return ERROR_SUCCESS;
}

ZQ_RECORDED_DOCUMENT RecordedPages::Document(DWORD jobId)
{
    return {sizeof(ZQ_RECORDED_DOCUMENT), jobId, static_cast<DWORD>(pages_.size()), this, GetPage, ReadPart};
}

BOOL RecordedPages::GetPage(void* context, DWORD page, ZQ_RECORDED_PAGE* info)
{
    const auto* self = static_cast<const RecordedPages*>(context);
    if (!self || !info || page >= self->pages_.size())
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const Page& p = self->pages_[page];
    *info = {sizeof(ZQ_RECORDED_PAGE), p.width, p.height, static_cast<DWORD>(p.parts.size())};
    return TRUE;
}

BOOL RecordedPages::ReadPart(void* context, DWORD page, DWORD part, RECT* area, LPBYTE buffer, DWORD size,
                             LPDWORD needed)
{
    const auto* self = static_cast<const RecordedPages*>(context);
    if (!self || !needed || page >= self->pages_.size() || part >= self->pages_[page].parts.size())
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const Part& p = self->pages_[page].parts[part];
    *needed = p.size;
    if (area)
        *area = p.area;
    if (!buffer || size < p.size)
        return zq::platform::FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    if (!ReadAllAt(self->fd_, buffer, p.size, p.offset))
        return zq::platform::FailWith(ERROR_READ_FAULT, FALSE);
    return TRUE;
}

} // namespace zq::gdi
