// The help object the UI manager holds: every topic goes to the outside help
// module (INI key HelpModule) through its four exports, as a 32-byte request
// record.
#pragma once

#include "services/DllModule.h"
#include "ui/framework/Help.h"

namespace UIProc {

#pragma pack(push, 1)
// What the help module's ShowHelp is handed, little-endian.
struct SHelpRequest {
    DWORD size; // 32
    DWORD topicId;
    DWORD helpType; // given at initialisation
    WORD mode;      // 0 for request type 1, 1 for the others
    BYTE reserved[18];
};
#pragma pack(pop)
static_assert(sizeof(SHelpRequest) == 32);
static_assert(offsetof(SHelpRequest, mode) == 12);

class CCustomHtmlHelp : public CHelp {
public:
    CCustomHtmlHelp() = default;
    // Closes and releases the module's help session when it has one, then
    // frees the module.
    ~CCustomHtmlHelp() override;

    // The help module, which the UI manager loads before InitializeHelpDll.
    FileUtil::CDllModule& HelpModule() { return module_; }
    // Binds the four exports and starts a session for the resource file
    // (INI key HelpResModule); 1 when InitializeHelp answered 1. Otherwise 0,
    // with the module freed and nothing bound.
    int InitializeHelpDll(LPCWSTR resourcePath, DWORD helpType);
    // The owner window serves only the context menu of request type 2.
    void ShowHelp(HWND owner, DWORD requestType, DWORD topicId) override;
    void CloseHelp() override;

private:
    using InitializeHelpFn = int (*)(ULONG_PTR* handle, LPCWSTR resourcePath);
    using ShowHelpFn = int (*)(ULONG_PTR handle, DWORD kind, const BYTE* request);
    using HandleFn = int (*)(ULONG_PTR handle);

    void Unbind();

    FileUtil::CDllModule module_;
    ULONG_PTR handle_ = 0;
    DWORD helpType_ = 0;
    InitializeHelpFn initializeHelp_ = nullptr;
    ShowHelpFn showHelp_ = nullptr;
    HandleFn closeHelp_ = nullptr;
    HandleFn releaseHelp_ = nullptr;
};

} // namespace UIProc
