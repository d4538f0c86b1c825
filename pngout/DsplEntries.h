// The module's entry points as the rendering core calls them: DsplStartDoc is
// the library's export, the others reach the core through the entry table.
#pragma once

#include "platform/WinTypes.h"

namespace zq::pngout {

// A nonzero result leaves a table and a processor behind ctx, and a DsplEndDoc or DsplAbortDoc
// call has to release them. After 0 neither is left allocated.
INT DsplStartDocument(void* ctx);

} // namespace zq::pngout

extern "C" {
// Releases the processor and table even when the result is 0; a following DsplAbortDoc on the same
// context then just returns 0.
INT DsplEndDoc(void* ctx);
INT DsplAbortDoc(void* ctx);
// Both outputs stay unwritten when ctx has no started document.
INT DsplStartPage(void* ctx, INT* bandHeight, INT* bandsPerStrip);
INT DsplEndPage(void* ctx, INT value);
INT DsplNextBand(void* ctx, void* bandRect, INT bands);
INT DsplBeginPath(void* ctx, const void* flags);
INT DsplEndPath(void* ctx, const void* flags);
INT DsplTextOut16(void* ctx, const void* text, INT a, const void* rect, INT b);
INT DsplTextOut32(void* ctx, const void* text, INT a, const void* rect, INT b);
INT DsplDrawGlyphBmp16(void* ctx, const void* position, const void* glyph);
INT DsplDrawGlyphBmp32(void* ctx, const void* position, const void* glyph);
INT DsplClearGlyphBmp(void* ctx, WORD value);
INT DsplOutput(void* ctx, const void* command, const void* points);
INT DsplBitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b);
INT DsplBitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b);
INT DsplSetOrigin(void* ctx, const void* record);
INT DsplSetClip(void* ctx, const void* record);
INT DsplSetPen(void* ctx, const void* record);
INT DsplSetBrush(void* ctx, const void* record);
INT DsplSetTextColor(void* ctx, const void* record);
INT DsplSetRop2Mix(void* ctx, const void* record);
// Both contexts must be non-null; afterwards newCtx refers to the table of oldCtx, not to a copy.
INT DsplResetDevice(void* newCtx, void* oldCtx);
}
