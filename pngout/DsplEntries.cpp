/*
 * Builds the entry table through which a document's calls arrive and passes each call on to the
 * processor stored in that table. Starting a document allocates the table, hangs it on the context
 * and adds the processor only once its start has succeeded; page, band and drawing calls then go
 * from context to table to processor through Forward. Ending or aborting goes through
 * FinishDocument, which releases both. The context carries all the state, so a call without a
 * started document finds no processor and returns 0, and exceptions from processor calls are
 * turned into 0 before they reach the caller.
 */
#include "pngout/DsplEntries.h"

#include <new>

#include "platform/Memory.h"
#include "pngout/DsplContext.h"
#include "pngout/UMRProcPNGDatZQAManager.h"
#include "services/TraceLog.h"

using namespace zq::dspl;

namespace {

constexpr std::uint32_t kCapability0 = 500;
constexpr std::uint32_t kCapability1 = 0x500000;
constexpr std::uint32_t kCapability2 = 248;
constexpr std::uint32_t kCapability3 = 248;

// Entries trace before they look for the table or processor, so a call on a context without a
// document still shows up in the log.
void TraceEntry(const void* ctx, const char* label)
{
    if (IsTraceOn(ctx))
        WriteTraceLog(label, static_cast<const char*>(nullptr));
}

// Null has two meanings here: the context has no table, or the table exists but its processor
// field is still zero because the start has not finished. Callers treat both as no document.
CUMRProcPNGDatZQAManager* ProcessorOf(const void* ctx)
{
    void* table = ContextEntryTable(ctx);
    return table ? ReadPointerAt<CUMRProcPNGDatZQAManager>(table, kTableProcessor) : nullptr;
}

// The entry's type is lost once its address is stored as a 64-bit integer, so the compiler cannot
// catch a function placed in a slot whose caller expects other parameters.
template <class F>
void Install(void* table, std::size_t slot, F* entry)
{
    WriteAt<std::uint64_t>(table, slot, reinterpret_cast<std::uintptr_t>(entry));
}

void FillTable(void* table)
{
    Install(table, kSlotStartDoc, &zq::pngout::DsplStartDocument);
    Install(table, kSlotEndDoc, &DsplEndDoc);
    Install(table, kSlotAbortDoc, &DsplAbortDoc);
    Install(table, kSlotStartPage, &DsplStartPage);
    Install(table, kSlotEndPage, &DsplEndPage);
    Install(table, kSlotNextBand, &DsplNextBand);
    Install(table, kSlotBeginPath, &DsplBeginPath);
    Install(table, kSlotEndPath, &DsplEndPath);
    Install(table, kSlotTextOut16, &DsplTextOut16);
    Install(table, kSlotTextOut32, &DsplTextOut32);
    Install(table, kSlotDrawGlyphBmp16, &DsplDrawGlyphBmp16);
    Install(table, kSlotDrawGlyphBmp32, &DsplDrawGlyphBmp32);
    Install(table, kSlotClearGlyphBmp, &DsplClearGlyphBmp);
    Install(table, kSlotOutput, &DsplOutput);
    Install(table, kSlotBitBlt16, &DsplBitBlt16);
    Install(table, kSlotBitBlt32, &DsplBitBlt32);
    Install(table, kSlotSetOrigin, &DsplSetOrigin);
    Install(table, kSlotSetClip, &DsplSetClip);
    Install(table, kSlotSetPen, &DsplSetPen);
    Install(table, kSlotSetBrush, &DsplSetBrush);
    Install(table, kSlotSetTextColor, &DsplSetTextColor);
    Install(table, kSlotSetRop2Mix, &DsplSetRop2Mix);
    Install(table, kSlotResetDevice, &DsplResetDevice);
    WriteAt<std::uint32_t>(table, kTableCapability0, kCapability0);
    WriteAt<std::uint32_t>(table, kTableCapability1, kCapability1);
    WriteAt<std::uint32_t>(table, kTableCapability2, kCapability2);
    WriteAt<std::uint32_t>(table, kTableCapability3, kCapability3);
}

// End and abort free the processor and the table whatever the operation says.
template <class Op>
INT FinishDocument(void* ctx, const char* label, Op op)
{
    if (ctx == nullptr)
        return 0;
    TraceEntry(ctx, label);
    void* table = ContextEntryTable(ctx);
    if (table == nullptr)
        return 0;
    INT result = 0;
    if (auto* processor = ReadPointerAt<CUMRProcPNGDatZQAManager>(table, kTableProcessor)) {
        // The exception has to stop here, or the frees below would be skipped and it would run on
        // into the C caller.
        try {
            result = op(*processor);
        } catch (...) {
            result = 0;
        }
        // The processor goes first because the pointer to it lies in the table; clearing the
        // context's pointer last makes a second end or abort on this context return 0 instead of
        // reaching freed memory.
        delete processor;
        WritePointerAt<void>(table, kTableProcessor, nullptr);
    }
    GlobalFree(table);
    WritePointerAt<void>(ctx, kCtxEntryTable, nullptr);
    return result;
}

// Runs op on the context's processor and hands back its result. A 0 may also mean a null context,
// no started document or an exception, so the caller cannot tell these apart. op runs before
// Forward returns, which is why the entries may capture their arguments by reference.
template <class Op>
INT Forward(void* ctx, const char* label, Op op)
{
    if (ctx == nullptr)
        return 0;
    TraceEntry(ctx, label);
    auto* processor = ProcessorOf(ctx);
    if (processor == nullptr)
        return 0;
    try {
        return op(*processor);
    } catch (...) {
        return 0;
    }
}

} // namespace

namespace zq::pngout {

INT DsplStartDocument(void* ctx)
{
    if (ctx == nullptr)
        return 0;
    TraceEntry(ctx, "PRN:DsplStartDoc");
    // Zeroed memory matters: FillTable leaves the processor field alone, so entries called before
    // the start succeeds read null there and return 0.
    void* table = GlobalAlloc(GMEM_ZEROINIT, kEntryTableSize);
    if (table == nullptr)
        return 0;
    WritePointerAt(ctx, kCtxEntryTable, table);
    FillTable(table);
    INT result = 0;
    CUMRProcPNGDatZQAManager* processor = nullptr;
    try {
        // If building the engine or the processor throws, the pointer is still null and the delete
        // on the failure path does nothing.
        processor = new CUMRProcPNGDatZQAManager(CreatePageEngine());
        // Init must return exactly 1, while any nonzero value from StartDoc counts as success and
        // is returned unchanged.
        if (processor->Init(ctx) == 1)
            result = processor->StartDoc(ctx);
    } catch (...) {
        result = 0;
    }
    if (result != 0) {
        WritePointerAt(table, kTableProcessor, processor);
        return result;
    }
    delete processor;
    GlobalFree(table);
    WritePointerAt<void>(ctx, kCtxEntryTable, nullptr);
    return 0;
}

} // namespace zq::pngout

using P = CUMRProcPNGDatZQAManager;

extern "C" {
INT DsplEndDoc(void* ctx)
{
    return FinishDocument(ctx, "PRN:DsplEndDoc", [&](P& p) { return p.EndDoc(ctx); });
}
INT DsplAbortDoc(void* ctx)
{
    return FinishDocument(ctx, "PRN:DsplAbortDoc", [&](P& p) { return p.AbortDoc(ctx); });
}
INT DsplStartPage(void* ctx, INT* h, INT* n)
{
    return Forward(ctx, "PRN:DsplStartPage", [&](P& p) { return p.StartPage(ctx, h, n); });
}
INT DsplEndPage(void* ctx, INT v)
{
    return Forward(ctx, "PRN:DsplEndPage", [&](P& p) { return p.EndPage(ctx, v); });
}
INT DsplNextBand(void* ctx, void* r, INT n)
{
    return Forward(ctx, "PRN:DsplNextBand", [&](P& p) { return p.NextBand(ctx, r, n); });
}
INT DsplBeginPath(void* ctx, const void* f)
{
    return Forward(ctx, "PRN:DsplBeginPath", [&](P& p) { return p.BeginPath(ctx, f); });
}
INT DsplEndPath(void* ctx, const void* f)
{
    return Forward(ctx, "PRN:DsplEndPath", [&](P& p) { return p.EndPath(ctx, f); });
}
INT DsplTextOut16(void* ctx, const void* t, INT a, const void* r, INT b)
{
    return Forward(ctx, "PRN:DsplTextOut16", [&](P& p) { return p.TextOut16(ctx, t, a, r, b); });
}
INT DsplTextOut32(void* ctx, const void* t, INT a, const void* r, INT b)
{
    return Forward(ctx, "PRN:DsplTextOut32", [&](P& p) { return p.TextOut32(ctx, t, a, r, b); });
}
INT DsplDrawGlyphBmp16(void* ctx, const void* pos, const void* g)
{
    return Forward(ctx, "PRN:DsplDrawGlyphBmp16", [&](P& p) { return p.DrawGlyphBmp16(ctx, pos, g); });
}
INT DsplDrawGlyphBmp32(void* ctx, const void* pos, const void* g)
{
    return Forward(ctx, "PRN:DsplDrawGlyphBmp32", [&](P& p) { return p.DrawGlyphBmp32(ctx, pos, g); });
}
INT DsplClearGlyphBmp(void* ctx, WORD v)
{
    return Forward(ctx, "PRN:DsplClearGlyphBmp", [&](P& p) { return p.ClearGlyphBmp(ctx, v); });
}
INT DsplOutput(void* ctx, const void* c, const void* pts)
{
    return Forward(ctx, "PRN:DsplOutput", [&](P& p) { return p.Output(ctx, c, pts); });
}
INT DsplBitBlt16(void* ctx, const void* bl, const void* s, const void* r, INT a, INT b)
{
    return Forward(ctx, "PRN:DsplBitBlt16", [&](P& p) { return p.BitBlt16(ctx, bl, s, r, a, b); });
}
INT DsplBitBlt32(void* ctx, const void* bl, const void* s, const void* r, INT a, INT b)
{
    return Forward(ctx, "PRN:DsplBitBlt32", [&](P& p) { return p.BitBlt32(ctx, bl, s, r, a, b); });
}
INT DsplSetOrigin(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetOrigin", [&](P& p) { return p.SetOrigin(ctx, r); });
}
INT DsplSetClip(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetClip", [&](P& p) { return p.SetClip(ctx, r); });
}
INT DsplSetPen(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetPen", [&](P& p) { return p.SetPen(ctx, r); });
}
INT DsplSetBrush(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetBrush", [&](P& p) { return p.SetBrush(ctx, r); });
}
INT DsplSetTextColor(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetTextColor", [&](P& p) { return p.SetTextColor(ctx, r); });
}
INT DsplSetRop2Mix(void* ctx, const void* r)
{
    return Forward(ctx, "PRN:DsplSetRop2Mix", [&](P& p) { return p.SetRop2Mix(ctx, r); });
}
// Carries a running document over to a new context by giving it the old context's table, so later
// calls on newCtx reach the same processor. Without a document in oldCtx, newCtx gets a null table
// and the result is 0.
INT DsplResetDevice(void* newCtx, void* oldCtx)
{
    if (newCtx == nullptr || oldCtx == nullptr)
        return 0;
    TraceEntry(oldCtx, "PRN:DsplResetDevice");
    WritePointerAt(newCtx, kCtxEntryTable, ContextEntryTable(oldCtx));
    auto* processor = ProcessorOf(newCtx);
    if (processor == nullptr)
        return 0;
    try {
        return processor->ResetDevice(newCtx, oldCtx);
    } catch (...) {
        return 0;
    }
}
}
