// The processor the module creates per document: writes the job record
// stream around the pages that its PageEngine renders, and keeps the page file
// each page passes through.
#pragma once

#include <memory>
#include <string>

#include "pngout/PageEngine.h"
#include "pngout/UMRProc.h"

struct _SPrintSettingsBlock;
struct _SJobUserBlock;

namespace zq::pngout {
class ResourceFile;
}

class CUMRProcPNGDatZQAManager : public IUMRProc {
public:
    static constexpr WORD kColourMono = 1;
    static constexpr WORD kColourColour = 2;
    static constexpr DWORD kPageFileMarkerBytes = 32;
    static constexpr DWORD kPngCopyPiece = 32768;

    explicit CUMRProcPNGDatZQAManager(std::unique_ptr<zq::pngout::PageEngine> engine);
    ~CUMRProcPNGDatZQAManager() override;

    INT Init(void* ctx);
    INT StartDoc(void* ctx) override;
    INT EndDoc(void* ctx) override;
    INT AbortDoc(void* ctx) override;
    INT StartPage(void* ctx, INT* bandHeight, INT* bandsPerStrip) override;
    INT EndPage(void* ctx, INT value) override;
    INT NextBand(void* ctx, void* bandRect, INT bands) override;
    INT BeginPath(void* ctx, const void* flags) override;
    INT EndPath(void* ctx, const void* flags) override;
    INT TextOut16(void* ctx, const void* text, INT a, const void* rect, INT b) override;
    INT TextOut32(void* ctx, const void* text, INT a, const void* rect, INT b) override;
    INT DrawGlyphBmp16(void* ctx, const void* position, const void* glyph) override;
    INT DrawGlyphBmp32(void* ctx, const void* position, const void* glyph) override;
    INT ClearGlyphBmp(void* ctx, WORD value) override;
    INT Output(void* ctx, const void* command, const void* points) override;
    INT BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) override;
    INT BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT a, INT b) override;
    INT SetOrigin(void* ctx, const void* record) override;
    INT SetClip(void* ctx, const void* record) override;
    INT SetPen(void* ctx, const void* record) override;
    INT SetBrush(void* ctx, const void* record) override;
    INT SetTextColor(void* ctx, const void* record) override;
    INT SetRop2Mix(void* ctx, const void* record) override;
    INT ResetDevice(void* newCtx, void* oldCtx) override;

    INT OpenPageFile();
    const std::u16string& PageFileName() const { return pageFileName_; }
    const std::u16string& TempFolder() const { return tempFolder_; }

    static INT WriteRecordHeader(void* out, DWORD dataType, DWORD size);
    // The 256-byte print-settings block, built afresh from the context and the
    // driver's resource tables; 0 for a missing argument or a failed write.
    INT WritePrintSettingsBlock(void* ctx, HANDLE printer, void* out);
    // 1 monochrome or 2 colour, as the document is written.
    static WORD ColourStateOf(const void* ctx);

private:
    INT WriteSettingsRecord(void* ctx, DWORD dataType);
    const zq::pngout::ResourceFile* ResourcesFor(const void* ctx, HANDLE printer, void* out);
    INT WriteStartJob(void* ctx);
    bool CopyPageIntoStream(void* out);
    void ClosePageFile();
    void DeletePageFile();

    std::unique_ptr<zq::pngout::PageEngine> engine_;
    bool initialised_ = false;
    bool categoryMode_ = false;
    WORD colourState_ = kColourColour;
    bool resetPending_ = false;
    bool documentFailed_ = false;
    std::u16string tempFolder_;
    std::u16string pageFileName_;
    HANDLE pageFile_ = INVALID_HANDLE_VALUE;
    // Loaded at the first block of the document, again when the context names
    // another resource file.
    std::unique_ptr<zq::pngout::ResourceFile> resources_;
    WORD resourceNumber_ = 0;
    HANDLE resourcePrinter_ = nullptr;
};
