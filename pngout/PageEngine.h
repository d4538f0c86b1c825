// The seam between the document/record side of the module and the
// rendering side (rasterising engine binding, drawing primitives, PNG page
// writer, page buffer). The processor owns one PageEngine per document and
// forwards the core's page, band and drawing calls to it; the engine writes the
// page's PNG into the page file after its 32-byte marker.
// Every operation returns nonzero for success, 0 for failure.
#pragma once

#include <functional>
#include <memory>

#include "platform/WinTypes.h"

namespace zq::pngout {

class PageEngine {
public:
    virtual ~PageEngine() = default;
    virtual INT StartDoc(void* ctx) = 0;
    virtual INT EndDoc(void* ctx) = 0;
    virtual INT AbortDoc(void* ctx) = 0;
    // pageFile: address of the processor's page file handle (open at page start).
    virtual INT StartPage(void* ctx, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip) = 0;
    virtual INT EndPage(void* ctx, INT value) = 0;
    virtual INT NextBand(void* ctx, void* bandRect, INT bands) = 0;
    virtual INT BeginPath(void* ctx, const void* flags) = 0;
    virtual INT EndPath(void* ctx, const void* flags) = 0;
    virtual INT TextOut16(void* ctx, const void* text, INT a, const void* rect, INT b) = 0;
    virtual INT TextOut32(void* ctx, const void* text, INT a, const void* rect, INT b) = 0;
    virtual INT DrawGlyphBmp16(void* ctx, const void* position, const void* glyph) = 0;
    virtual INT DrawGlyphBmp32(void* ctx, const void* position, const void* glyph) = 0;
    virtual INT Output(void* ctx, const void* command, const void* points) = 0;
    virtual INT BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) = 0;
    virtual INT BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) = 0;
    virtual INT SetOrigin(void* ctx, const void* record) = 0;
    virtual INT SetClip(void* ctx, const void* record) = 0;
    virtual INT SetPen(void* ctx, const void* record) = 0;
    virtual INT SetBrush(void* ctx, const void* record) = 0;
    virtual INT SetTextColor(void* ctx, const void* record) = 0;
    virtual INT SetRop2Mix(void* ctx, const void* record) = 0;
    virtual INT ResetDevice(void* newCtx, void* oldCtx) = 0;
    // PNG bytes written for the current page; false without a page writer.
    virtual BOOL GetPngDataSize(DWORD* size) const = 0;
    virtual BOOL IsPageBlank() const = 0;
};

// Builds the engine for a document; the rendering side installs the real one. Without a
// factory (or when it returns null) the document cannot start.
using PageEngineFactory = std::function<std::unique_ptr<PageEngine>()>;
void SetPageEngineFactory(PageEngineFactory factory);
std::unique_ptr<PageEngine> CreatePageEngine();

} // namespace zq::pngout
