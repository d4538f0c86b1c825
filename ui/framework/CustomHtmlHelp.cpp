/*
 * Binds an outside help module at run time and sends it topic requests. InitializeHelpDll looks up
 * the exports and opens a session, and ShowHelp and CloseHelp then work through the handle it
 * filled in. The function pointers double as the ready state: while they are null, both calls do
 * nothing.
 */
#include "ui/framework/CustomHtmlHelp.h"

namespace UIProc {
namespace {

// The kind of request the module's ShowHelp is given: a topic.
constexpr DWORD kShowTopic = 1;
constexpr WORD kModeMainWindow = 0;
constexpr WORD kModeOther = 1;
constexpr int kInitialized = 1;

} // namespace

CCustomHtmlHelp::~CCustomHtmlHelp()
{
    // CloseHelp leaves the session handle valid, so the release happens only here; both calls must
    // come before the module is freed.
    if (releaseHelp_ && handle_ != 0) {
        if (closeHelp_)
            closeHelp_(handle_);
        releaseHelp_(handle_);
    }
    Unbind();
    module_.Free();
}

void CCustomHtmlHelp::Unbind()
{
    handle_ = 0;
    initializeHelp_ = nullptr;
    showHelp_ = nullptr;
    closeHelp_ = nullptr;
    releaseHelp_ = nullptr;
}

int CCustomHtmlHelp::InitializeHelpDll(LPCWSTR resourcePath, DWORD helpType)
{
    initializeHelp_ = module_.Export<InitializeHelpFn>("InitializeHelp");
    showHelp_ = module_.Export<ShowHelpFn>("ShowHelp");
    closeHelp_ = module_.Export<HandleFn>("CloseHelp");
    releaseHelp_ = module_.Export<HandleFn>("ReleaseHelp");
    // The tests stop at the first missing export, so InitializeHelp is called only when all four
    // are bound.
    if (initializeHelp_ && showHelp_ && closeHelp_ && releaseHelp_ &&
        initializeHelp_(&handle_, resourcePath) == kInitialized) {
        helpType_ = helpType;
        return 1;
    }
    Unbind();
    module_.Free();
    return 0;
}

void CCustomHtmlHelp::ShowHelp(HWND owner, DWORD requestType, DWORD topicId)
{
    if (!showHelp_)
        return;
    // A zero answer from the menu ends the request before the module is called.
    if (requestType == HelpRequest::AfterMenu && !ShowHelpMenu(owner))
        return;
    SHelpRequest request{};
    request.size = sizeof(SHelpRequest);
    request.topicId = topicId;
    request.helpType = helpType_;
    request.mode = requestType == HelpRequest::MainWindow ? kModeMainWindow : kModeOther;
    showHelp_(handle_, kShowTopic, reinterpret_cast<const BYTE*>(&request));
}

void CCustomHtmlHelp::CloseHelp()
{
    if (closeHelp_)
        closeHelp_(handle_);
}

} // namespace UIProc
