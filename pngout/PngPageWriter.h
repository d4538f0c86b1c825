#pragma once
// Turns the 32-bit rows of a rendered page (red, green, blue, attribute) into
// one PNG image per page, cropping the render margin, converting to the page's
// colour type and watching whether the page stays entirely white.

#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

struct png_struct_def;
struct png_info_def;

// Receives every piece of PNG data libpng produces; answers FALSE when the
// piece could not be taken.
using PngOutputCallback = BOOL (*)(void* user, const BYTE* data, size_t size);

struct PngBandRect {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

class PngPageWriter {
public:
    static constexpr UINT kRowsHeld = 64;

    PngPageWriter(PngOutputCallback output, void* user);
    ~PngPageWriter();
    PngPageWriter(const PngPageWriter&) = delete;
    PngPageWriter& operator=(const PngPageWriter&) = delete;

    // Output bound to the page file: user is the address of a HANDLE that may
    // change between pages (the page file is reopened per page).
    static BOOL WriteToFileHandle(void* user, const BYTE* data, size_t size);

    INT BeginPngPage(BOOL grey, UINT width, UINT height, UINT cropOffset, BOOL blankCheck, BOOL alpha);
    INT WriteBand(const BYTE* rows, size_t rowStride, const PngBandRect& band);
    INT EndPngPage();

    unsigned long long PngDataSize() const { return pngBytes_; }
    BOOL IsPageBlank() const { return blank_; }
    bool PageOpen() const { return png_ != nullptr; }

private:
    struct RowSpan {
        const BYTE* rows;
        size_t stride;
        UINT first; // rendered index of rows[0]
        UINT begin; // rendered rows [begin, end) to write
        UINT end;
    };

    bool CreatePngState();
    void DestroyPngState();
    void FreeRowBuffers();
    bool WriteWhiteRowsUpTo(UINT renderedRow);
    bool WriteConvertedRows(const RowSpan& span);
    bool WriteEngineRows(const RowSpan& span);
    void ConvertRow(const BYTE* source, BYTE* target);
    void WatchWhite(const BYTE* pixel);
    bool WriteHeldRows(UINT count);
    bool WriteRows(BYTE** rows, UINT count);
    bool EnsureRowBuffer();
    bool FlushOutput();
    bool FinishPng();
    UINT ImageEnd() const { return cropOffset_ + height_; }

    static void OnPngData(png_struct_def* png, unsigned char* data, size_t size);

    PngOutputCallback output_;
    void* user_;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    std::vector<BYTE> rowBuffer_;
    std::vector<BYTE*> rowPointers_;
    // Rows handed to libpng where they lie in the engine's band.
    std::vector<BYTE*> engineRows_;
    // The PNG's bytes on their way to the output, passed on in large pieces
    // rather than libpng's chunk by chunk (three pieces for each chunk).
    std::vector<BYTE> pending_;
    size_t rowBytes_ = 0;
    bool grey_ = false;
    bool alpha_ = false;
    UINT width_ = 0;
    UINT height_ = 0;
    UINT cropOffset_ = 0;
    UINT rowsDone_ = 0;
    unsigned long long pngBytes_ = 0;
    BOOL blank_ = FALSE;
    bool outputFailed_ = false;
};
