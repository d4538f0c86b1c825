// A page engine that "renders" each page as given bytes written into the page
// file after its marker, so the record side can be checked byte for byte.
#pragma once

#include <deque>
#include <string>

#include "pngout/PageEngine.h"

namespace zq::pngout::test {

struct FakePage {
    std::string png; // empty: a blank page
    INT endPageResult = 1;
    DWORD claimedExtra = 0;  // reported size beyond what was written
    INT startPageResult = 1; // 0: the engine could not be set up for the page
};

struct FakeEngineLog {
    std::deque<FakePage> pages;
    int startDocs = 0;
    int endDocs = 0;
    int aborts = 0;
    INT startDocResult = 1;
    std::u16string pageFileSeen;
    bool pageFileOwnerOnly = false;
};

class FakePageEngine : public PageEngine {
public:
    explicit FakePageEngine(FakeEngineLog* log) : log_(log) {}
    INT StartDoc(void*) override
    {
        ++log_->startDocs;
        return log_->startDocResult;
    }
    INT EndDoc(void*) override
    {
        ++log_->endDocs;
        return 1;
    }
    INT AbortDoc(void*) override
    {
        ++log_->aborts;
        return 1;
    }
    INT StartPage(void*, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip) override;
    INT EndPage(void*, INT) override;
    INT NextBand(void*, void*, INT) override { return 2; }
    INT BeginPath(void*, const void*) override { return 1; }
    INT EndPath(void*, const void*) override { return 1; }
    INT TextOut16(void*, const void*, INT, const void*, INT) override { return 1; }
    INT TextOut32(void*, const void*, INT, const void*, INT) override { return 1; }
    INT DrawGlyphBmp16(void*, const void*, const void*) override { return 1; }
    INT DrawGlyphBmp32(void*, const void*, const void*) override { return 1; }
    INT Output(void*, const void*, const void*) override { return 1; }
    INT BitBlt16(void*, const void*, const void*, const void*, INT, INT) override { return 1; }
    INT BitBlt32(void*, const void*, const void*, const void*, INT, INT) override { return 1; }
    INT SetOrigin(void*, const void*) override { return 1; }
    INT SetClip(void*, const void*) override { return 1; }
    INT SetPen(void*, const void*) override { return 1; }
    INT SetBrush(void*, const void*) override { return 1; }
    INT SetTextColor(void*, const void*) override { return 1; }
    INT SetRop2Mix(void*, const void*) override { return 1; }
    INT ResetDevice(void*, void*) override { return 1; }
    BOOL GetPngDataSize(DWORD* size) const override;
    BOOL IsPageBlank() const override { return current_.png.empty(); }

private:
    FakeEngineLog* log_;
    HANDLE* pageFile_ = nullptr;
    FakePage current_;
};

} // namespace zq::pngout::test
