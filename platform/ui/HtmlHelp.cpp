// The HTML Help recorder: help windows are headless top-level windows of the
// class "HH Parent", one per window type while it exists.
#include "platform/ui/HtmlHelp.h"

#include "platform/WideString.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace zq::ui {
namespace {

constexpr char16_t kHelpWindowClass[] = u"HH Parent";
// Tells an unknown window type from a known one without a window, which is answered with null.
const HWND kNoWindowType = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// A window type a test gave a help file, in the record form HH_GET_WIN_TYPE
// hands out; the strings live beside it.
struct StoredType {
    HelpWindowType type;
    // The record's pointers lead into these strings or those of type, so a StoredType must not be
    // copied or moved once filled.
    std::string narrow[6];
    HH_WINTYPEW record{};
};

// The lock guards all the members. The two type maps are separate: fileTypes answers
// HH_GET_WIN_TYPE, while setTypes shapes the windows that HelpWindow makes.
struct HelpState {
    std::mutex lock;
    std::vector<HtmlHelpCall> calls;
    std::map<std::u16string, std::unique_ptr<StoredType>> fileTypes; // by lower-case "file>name"
    std::map<std::u16string, HelpWindowType> setTypes;               // by lower-case name
    std::map<std::u16string, HWND> windows;                          // by lower-case name
};

HelpState& State()
{
    static HelpState* state = new HelpState;
    return *state;
}

// The fields are declared wide, but hold char text when fUniCodeStrings is false, so the flag must
// be checked before the pointer is read as either.
std::u16string Text(const HH_WINTYPEW& record, LPCWSTR field)
{
    if (!field)
        return {};
    if (record.fUniCodeStrings)
        return detail::TextFrom(field);
    return zq::AnsiToWide(reinterpret_cast<const char*>(field));
}

// Copies the strings too, so the caller's record need not outlive the call.
HelpWindowType Copy(const HH_WINTYPEW& record)
{
    HelpWindowType type;
    type.name = Text(record, record.pszType);
    type.caption = Text(record, record.pszCaption);
    type.toc = Text(record, record.pszToc);
    type.index = Text(record, record.pszIndex);
    type.file = Text(record, record.pszFile);
    type.home = Text(record, record.pszHome);
    type.unicode = record.fUniCodeStrings != FALSE;
    type.structSize = record.cbStruct;
    type.validMembers = record.fsValidMembers;
    type.properties = record.fsWinProperties;
    type.exStyles = record.dwExStyles;
    type.showState = record.nShowState;
    type.position = record.rcWindowPos;
    type.toolBarFlags = record.fsToolBarFlags;
    type.notExpanded = record.fNotExpanded;
    type.navType = record.curNavType;
    std::copy(std::begin(record.tabOrder), std::end(record.tabOrder), type.tabOrder.begin());
    return type;
}

// Under the lock: the help window of the type, made when it has none.
HWND HelpWindow(const std::u16string& typeName)
{
    HelpState& s = State();
    const std::u16string key = zq::WideLower(typeName);
    auto it = s.windows.find(key);
    // The map keeps the handle of a destroyed window, so IsWindow decides whether it can be
    // reused. Names differing only in case share one window.
    if (it != s.windows.end() && IsWindow(it->second))
        return it->second;
    WNDCLASSEXW existing{};
    // The class is registered the first time a window is needed; later calls find it.
    if (!GetClassInfoExW(nullptr, kHelpWindowClass, &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kHelpWindowClass;
        RegisterClassExW(&wc);
    }
    const auto set = s.setTypes.find(key);
    // A type that was never set gives an empty caption and an empty rectangle. Setting a type
    // later leaves an existing window as it is.
    const HelpWindowType type = set != s.setTypes.end() ? set->second : HelpWindowType{};
    const RECT& r = type.position;
    // The position holds edges, while the window wants a size: left 100 and right 500 give a width
    // of 400.
    HWND window = CreateWindowExW(type.exStyles, kHelpWindowClass, type.caption.c_str(), WS_POPUP | WS_VISIBLE, r.left,
                                  r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    s.windows[key] = window;
    return window;
}

// The window type named after the last '>' of a topic text.
std::u16string TypeOfTopic(std::u16string_view topic)
{
    // "a.chm::/b.htm>main" gives "main". Without the mark the name is empty, so all such topics
    // share one window.
    const std::size_t mark = topic.rfind(u'>');
    return mark == std::u16string_view::npos ? std::u16string() : std::u16string(topic.substr(mark + 1));
}

} // namespace

void SetHelpFileWindowType(const std::u16string& file, const HelpWindowType& type, bool narrow)
{
    // Built on the heap, so moving the unique_ptr into the map leaves the addresses in the record
    // valid.
    auto stored = std::make_unique<StoredType>();
    stored->type = type;
    HH_WINTYPEW& r = stored->record;
    r.cbStruct = sizeof(HH_WINTYPEW);
    r.fUniCodeStrings = narrow ? FALSE : TRUE;
    r.fsValidMembers = type.validMembers;
    r.fsWinProperties = type.properties;
    r.dwExStyles = type.exStyles;
    r.nShowState = type.showState;
    r.rcWindowPos = type.position;
    r.fsToolBarFlags = type.toolBarFlags;
    r.fNotExpanded = type.notExpanded;
    r.curNavType = type.navType;
    std::copy(type.tabOrder.begin(), type.tabOrder.end(), r.tabOrder);
    // Points at the stored copy, not at the parameter, whose strings may be gone by the time the
    // record is read. The order must match that of fields below.
    const std::u16string* texts[6] = {&stored->type.name,  &stored->type.caption, &stored->type.toc,
                                      &stored->type.index, &stored->type.file,    &stored->type.home};
    LPCWSTR* fields[6] = {&r.pszType, &r.pszCaption, &r.pszToc, &r.pszIndex, &r.pszFile, &r.pszHome};
    for (int i = 0; i < 6; ++i) {
        if (narrow) {
            // The string must be in its final place before its address is taken.
            stored->narrow[i] = zq::WideToAnsi(*texts[i]);
            *fields[i] = reinterpret_cast<LPCWSTR>(stored->narrow[i].c_str());
        } else {
            *fields[i] = texts[i]->c_str();
        }
    }
    std::lock_guard guard(State().lock);
    // Setting the same file and name again frees the old record, and with it the pointer
    // HH_GET_WIN_TYPE handed out.
    State().fileTypes[zq::WideLower(file + u">" + type.name)] = std::move(stored);
}

// Refers to the live list: later calls add to it and ClearHtmlHelp empties it.
const std::vector<HtmlHelpCall>& HtmlHelpCalls() { return State().calls; }

void ClearHtmlHelp()
{
    HelpState& s = State();
    std::lock_guard guard(s.lock);
    s.calls.clear();
    s.fileTypes.clear();
    s.setTypes.clear();
    // The windows are forgotten, not destroyed, so the next topic makes a new one even if the old
    // one still exists.
    s.windows.clear();
}

} // namespace zq::ui

// Every call is recorded along with its answer, including commands it does not handle, which
// answer null.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    using namespace zq::ui;
    HelpState& s = State();
    std::lock_guard guard(s.lock);
    const std::u16string text = file ? detail::TextFrom(file) : std::u16string();
    HtmlHelpCall call{caller, text, command, {}, nullptr};
    switch (command) {
    case HH_DISPLAY_TOPIC: call.answer = HelpWindow(TypeOfTopic(text)); break;
    case HH_GET_WIN_TYPE: {
        // The text is the whole "file>name", the same key SetHelpFileWindowType stores under.
        const auto found = s.fileTypes.find(zq::WideLower(text));
        auto** out = reinterpret_cast<HH_WINTYPEW**>(data);
        if (found == s.fileTypes.end() || !out) {
            call.answer = kNoWindowType;
            break;
        }
        *out = &found->second->record;
        // Windows are kept by type name alone, so this may be a window that a topic of another
        // file opened.
        const auto window = s.windows.find(zq::WideLower(found->second->type.name));
        call.answer = window != s.windows.end() && IsWindow(window->second) ? window->second : nullptr;
        break;
    }
    case HH_SET_WIN_TYPE:
        // A null record changes no type, but the call is still recorded.
        if (const auto* record = reinterpret_cast<const HH_WINTYPEW*>(data)) {
            call.type = Copy(*record);
            s.setTypes[zq::WideLower(call.type.name)] = call.type;
        }
        break;
    default: break;
    }
    s.calls.push_back(call);
    return call.answer;
}
