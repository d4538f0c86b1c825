// Draws one stamp record into a packed DIB for an outside program: the job
// information supplies the security strings, the request the page and bitmap
// geometry. A stack object of one call.
#pragma once

#include <memory>

#include "platform/gdi/WinGdi.h"
#include "stamp/StampImage.h"

namespace StampExport {

// The least sizes of the caller's records.
inline constexpr std::size_t kJobInfoSize = 1636;
inline constexpr std::size_t kBitmapRequestSize = 40;

class CDrawStamp {
public:
    CDrawStamp() = default;
    CDrawStamp(const CDrawStamp&) = delete;
    CDrawStamp& operator=(const CDrawStamp&) = delete;
    virtual ~CDrawStamp() = default;

    // A print-mode image over a copy of the record with the request's bit
    // count; null when the record or request is missing or the image cannot
    // be made.
    virtual std::unique_ptr<Stamp::CStampImage> CreateStampImage(const Stamp::SStampSet* record, std::size_t size,
                                                                 const BYTE* jobInfo, const BYTE* request);
    virtual void ReleaseStampImage(std::unique_ptr<Stamp::CStampImage>& image);

    // 1 with both outs set (both null when the stamp draws nothing), else 0
    // with both null.
    int Draw(BITMAPINFO** info, void** bits, const Stamp::SStampSet* record, const BYTE* jobInfo,
             std::size_t jobInfoSize, BYTE* request, std::size_t requestSize);

private:
    int SetSecurityStrings(Stamp::CStampImage& image, const BYTE* jobInfo);
    int RenderToDib(BITMAPINFO** info, void** bits, Stamp::CStampImage& image, BYTE* request);
};

// DrawStampToBitmap: every argument present and every size non-zero, then Draw.
int DrawStampToBitmap(BITMAPINFO** info, void** bits, const Stamp::SStampSet* record, std::size_t recordSize,
                      const BYTE* jobInfo, std::size_t jobInfoSize, BYTE* request, std::size_t requestSize);

} // namespace StampExport
