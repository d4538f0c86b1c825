// The page processor interface: one operation per entry of the core's table.
#pragma once

#include "platform/WinTypes.h"

// Abstract set of operations through which a document is driven: document and page starts and
// ends, bands, paths, text, glyphs, blits and drawing state. Each operation takes the caller's
// context as an untyped pointer and answers with an INT, so an implementation keeps its own state
// and reads the rest from that context. CUMRProcPNGDatZQAManager implements it and answers 0 to
// every call until its Init has succeeded.
class IUMRProc {
public:
    // Virtual so that deleting through this interface runs the implementation's clean-up, such as
    // closing and deleting the page file.
    virtual ~IUMRProc() = default;
    virtual INT StartDoc(void* ctx) = 0;
    virtual INT EndDoc(void* ctx) = 0;
    virtual INT AbortDoc(void* ctx) = 0;
    virtual INT StartPage(void* ctx, INT* bandHeight, INT* bandsPerStrip) = 0;
    virtual INT EndPage(void* ctx, INT value) = 0;
    virtual INT NextBand(void* ctx, void* bandRect, INT bands) = 0;
    virtual INT BeginPath(void* ctx, const void* flags) = 0;
    virtual INT EndPath(void* ctx, const void* flags) = 0;
    virtual INT TextOut16(void* ctx, const void* text, INT a, const void* rect, INT b) = 0;
    virtual INT TextOut32(void* ctx, const void* text, INT a, const void* rect, INT b) = 0;
    virtual INT DrawGlyphBmp16(void* ctx, const void* position, const void* glyph) = 0;
    virtual INT DrawGlyphBmp32(void* ctx, const void* position, const void* glyph) = 0;
    virtual INT ClearGlyphBmp(void* ctx, WORD value) = 0;
    virtual INT Output(void* ctx, const void* command, const void* points) = 0;
    virtual INT BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) = 0;
    virtual INT BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) = 0;
    virtual INT SetOrigin(void* ctx, const void* record) = 0;
    virtual INT SetClip(void* ctx, const void* record) = 0;
    virtual INT SetPen(void* ctx, const void* record) = 0;
    virtual INT SetBrush(void* ctx, const void* record) = 0;
    virtual INT SetTextColor(void* ctx, const void* record) = 0;
    virtual INT SetRop2Mix(void* ctx, const void* record) = 0;
    // The only operation with two contexts: the new one comes first, the old one second.
    virtual INT ResetDevice(void* newCtx, void* oldCtx) = 0;
};
