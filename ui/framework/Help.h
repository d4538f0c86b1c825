// The help object of the UI manager: shows the help topic of a dialog, page
// or control, optionally after a one-item context menu. This base form shows
// topics of an HTML Help file in two window types of its own: the main help
// window (request type 1) and a small window beside the mouse cursor (the
// other request types). The object initialises OLE for its thread while it
// lives.
#pragma once

#include <string>

#include "platform/WinTypes.h"

struct HH_WINTYPEW;

namespace UIProc {

// Request types of ShowHelp.
namespace HelpRequest {
inline constexpr DWORD Topic = 0;      // the topic, without a menu
inline constexpr DWORD MainWindow = 1; // a help button or a page's help
inline constexpr DWORD AfterMenu = 2;  // after the user picks the context menu's item
} // namespace HelpRequest

class CHelp {
public:
    CHelp();
    virtual ~CHelp();
    CHelp(const CHelp&) = delete;
    CHelp& operator=(const CHelp&) = delete;

    virtual void ShowHelp(HWND owner, DWORD requestType, DWORD topicId);
    // Asks each topic window that still exists to close, and forgets it.
    virtual void CloseHelp();
    // A popup menu with the one item (id 1, the menu text) at the mouse
    // cursor; true when the item was chosen.
    bool ShowHelpMenu(HWND owner);

    void SetHelpFile(std::u16string path) { helpFile_ = std::move(path); }
    const std::u16string& HelpFile() const { return helpFile_; }
    void SetMenuText(std::u16string text) { menuText_ = std::move(text); }
    const std::u16string& MenuText() const { return menuText_; }
    HWND MainTopicWindow() const { return mainWindow_; }
    HWND OtherTopicWindow() const { return otherWindow_; }

private:
    // Shows the topic in the window type; the help window.
    HWND DisplayTopic(HWND owner, DWORD topicId, const char16_t* typeName);
    // Sets the window type on the help file from the file's own type "main";
    // nothing when the file has none.
    void SetWindowType(HWND owner, bool mainType);
    static RECT WindowRect(bool mainType);

    std::u16string helpFile_;
    std::u16string menuText_;
    HWND mainWindow_ = nullptr;
    HWND otherWindow_ = nullptr;
    bool oleInitialized_ = false;
};

} // namespace UIProc
