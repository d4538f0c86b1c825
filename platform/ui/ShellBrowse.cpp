// The folder browser: a hidden window stands for the browser so that the
// caller's callback can select its starting folder (BFFM_SETSELECTIONW) as
// it does with the real one; the queued folder then stands for the choice.
#include "platform/ui/ShellBrowse.h"
#include "platform/ui/UiDriver.h"

#include "platform/ui/AnswerQueue.h"

#include "platform/Com.h"
#include "platform/FileApi.h"

#include <cstring>
#include <string>
#include <vector>

// The item list this shell hands out: a mark and the folder's path.
struct ITEMIDLIST {
    DWORD mark;
    WCHAR path[MAX_PATH];
};

namespace zq::ui {
namespace {

constexpr DWORD kItemListMark = 0x4C444946; // "FIDL"
constexpr char16_t kBrowserClass[] = u"ZqFolderBrowser";

detail::AnswerQueue<FolderDialogRecord>& TheFolderDialogs()
{
    static auto* d = new detail::AnswerQueue<FolderDialogRecord>;
    return *d;
}

// The folder the callback selected, kept per browser window while it lives.
thread_local std::u16string* tSelection = nullptr;

LRESULT CALLBACK BrowserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONW && tSelection) {
        // wParam TRUE: a path; FALSE: an item list.
        if (wParam && lParam)
            *tSelection = reinterpret_cast<LPCWSTR>(lParam);
        else if (!wParam && lParam)
            *tSelection = reinterpret_cast<const ITEMIDLIST*>(lParam)->path;
        return TRUE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterBrowserClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = BrowserProc;
        wc.lpszClassName = kBrowserClass;
        return RegisterClassExW(&wc) != 0;
    }();
    return registered;
}

bool IsFolder(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What the callback selects at the browser's start.
std::u16string RunCallback(const BROWSEINFOW& info)
{
    std::u16string selection;
    if (!info.lpfn || !RegisterBrowserClass())
        return selection;
    HWND browser = CreateWindowExW(0, kBrowserClass, info.lpszTitle ? info.lpszTitle : u"", WS_POPUP, 0, 0, 300, 300,
                                   info.hwndOwner, nullptr, nullptr, nullptr);
    if (!browser)
        return selection;
    tSelection = &selection;
    info.lpfn(browser, BFFM_INITIALIZED, 0, info.lParam);
    tSelection = nullptr;
    DestroyWindow(browser);
    return selection;
}

PIDLIST_ABSOLUTE MakeItemList(const std::u16string& path)
{
    auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST)));
    if (!list)
        return nullptr;
    std::memset(list, 0, sizeof(ITEMIDLIST));
    list->mark = kItemListMark;
    path.copy(list->path, path.size());
    return list;
}

} // namespace

void QueueFolderAnswer(std::u16string folder) { TheFolderDialogs().Queue(std::move(folder)); }

const std::vector<FolderDialogRecord>& ShownFolderDialogs() { return TheFolderDialogs().Shown(); }

void ClearFolderDialogs() { TheFolderDialogs().Clear(); }

} // namespace zq::ui

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info)
{
    using namespace zq::ui;
    if (!info)
        return nullptr;
    FolderDialogRecord record{info->hwndOwner, info->lpszTitle ? info->lpszTitle : u"", info->ulFlags,
                              RunCallback(*info), TheFolderDialogs().Take()};
    if (record.answer.size() >= MAX_PATH || !IsFolder(record.answer))
        record.answer.clear();
    PIDLIST_ABSOLUTE list = record.answer.empty() ? nullptr : MakeItemList(record.answer);
    if (list && info->pszDisplayName) {
        const std::size_t slash = record.answer.find_last_of(u"\\/");
        const std::u16string name = record.answer.substr(slash == std::u16string::npos ? 0 : slash + 1);
        const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
        name.copy(info->pszDisplayName, n);
        info->pszDisplayName[n] = 0;
    }
    TheFolderDialogs().Keep(std::move(record));
    return list;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path)
{
    if (!list || !path || list->mark != zq::ui::kItemListMark)
        return FALSE;
    std::memcpy(path, list->path, sizeof(list->path));
    path[MAX_PATH - 1] = 0;
    return TRUE;
}
