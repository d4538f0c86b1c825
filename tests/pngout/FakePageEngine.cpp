/*
 * Plays back scripted pages: StartPage takes the next one from the shared log, EndPage writes its
 * bytes to the caller's file, and the size query adds any claimed excess.
 */
#include "FakePageEngine.h"

#include <filesystem>

#include "platform/FileApi.h"
#include "platform/SystemRoot.h"

namespace zq::pngout::test {

INT FakePageEngine::StartPage(void*, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip)
{
    // Keeps the address, not the handle; EndPage reads the handle through it, so the caller's
    // variable must still exist then.
    pageFile_ = pageFile;
    // An exhausted queue gives a default page: blank, with both results 1.
    current_ = log_->pages.empty() ? FakePage{} : log_->pages.front();
    if (!log_->pages.empty())
        log_->pages.pop_front();
    if (bandHeight)
        *bandHeight = 64;
    if (bandsPerStrip)
        *bandsPerStrip = 1;
    return current_.startPageResult;
}

INT FakePageEngine::EndPage(void*, INT)
{
    if (pageFile_ == nullptr || *pageFile_ == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    if (!current_.png.empty())
        WriteFile(*pageFile_, current_.png.data(), static_cast<DWORD>(current_.png.size()), &written, nullptr);
    return current_.endPageResult;
}

BOOL FakePageEngine::GetPngDataSize(DWORD* size) const
{
    *size = static_cast<DWORD>(current_.png.size()) + current_.claimedExtra;
    return TRUE;
}

} // namespace zq::pngout::test
