// The keyboard a user holds: the key state the UI driver sets, and keys
// pressed with modifiers as a real keyboard sends them.
#include "platform/ui/UiDriver.h"

#include <array>
#include <atomic>

namespace zq::ui {
namespace {

// The sign bit of a SHORT, so a held key reads as a negative value. The toggle bit is not
// reported.
constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);
// Bit 29 of a key message's lParam, the context code that says Alt is held.
constexpr LPARAM kAltContext = 0x20000000;
// Bits 31 and 30, the key going up and having been down before.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000000U);

// One flag for each virtual key, all up at first. The flags are atomic, so one thread may set keys
// while another reads them.
std::array<std::atomic<bool>, 256>& Keys()
{
    static auto* keys = new std::array<std::atomic<bool>, 256>();
    return *keys;
}

// The left-hand twin a modifier key also sets, as the keyboard does.
WORD LeftTwin(WORD key)
{
    switch (key) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return 0;
    }
}

struct ModifierKey {
    UINT flag;
    WORD key;
};
// PressKey presses the modifiers in this order and releases them in reverse.
constexpr ModifierKey kModifiers[] = {{KeyCtrl, VK_CONTROL}, {KeyShift, VK_SHIFT}, {KeyAlt, VK_MENU}};

bool IsLetter(WORD key) { return key >= 'A' && key <= 'Z'; }
bool IsDigit(WORD key) { return key >= '0' && key <= '9'; }

// The character a letter or digit types under the modifiers; 0 for none
// (Ctrl with a digit types nothing, Ctrl with a letter its control code).
WPARAM CharacterOf(WORD key, UINT modifiers)
{
    if (!IsLetter(key) && !IsDigit(key))
        return 0;
    // Ctrl with C gives 'C' - 'A' + 1 = 3. Ctrl and Alt together skip this branch and type the
    // plain character.
    if ((modifiers & KeyCtrl) && !(modifiers & KeyAlt))
        return IsLetter(key) ? static_cast<WPARAM>(key - 'A' + 1) : 0;
    if (IsLetter(key) && !(modifiers & KeyShift))
        return static_cast<WPARAM>(key - 'A' + 'a');
    return key;
}

void Send(HWND dialog, HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog gets the message first, for its navigation keys; what it does not take goes to
    // the target window.
    MSG msg{target, message, wParam, lParam, 0, POINT{0, 0}};
    if (!IsDialogMessageW(dialog, &msg))
        DispatchMessageW(&msg);
}

} // namespace

void SetKeyDown(WORD virtualKey, bool down)
{
    // The mask keeps the index within the 256 flags.
    Keys()[virtualKey & 0xFF] = down;
    if (WORD twin = LeftTwin(virtualKey))
        Keys()[twin] = down;
}

void ReleaseAllKeys()
{
    for (std::atomic<bool>& key : Keys())
        key = false;
}

bool ClickButtonWithKeys(HWND button, WORD virtualKey, UINT modifiers)
{
    // The keys are held during the click so that its handlers find them through GetKeyState, and
    // are released even if the click fails.
    for (const ModifierKey& m : kModifiers) {
        if (modifiers & m.flag)
            SetKeyDown(m.key, true);
    }
    SetKeyDown(virtualKey, true);
    const bool clicked = ClickButton(button);
    SetKeyDown(virtualKey, false);
    for (const ModifierKey& m : kModifiers) {
        if (modifiers & m.flag)
            SetKeyDown(m.key, false);
    }
    return clicked;
}

bool PressKey(HWND dialog, WORD virtualKey, UINT modifiers)
{
    if (!IsWindow(dialog))
        return false;
    HWND focus = GetFocus();
    // Keys go to the focused control inside the dialog, or to the dialog itself when the focus is
    // elsewhere.
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    const bool alt = (modifiers & KeyAlt) != 0;
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    const LPARAM context = alt ? kAltContext : 0;
    for (const ModifierKey& m : kModifiers) {
        if (modifiers & m.flag) {
            // The state changes before the message goes out, so a handler that calls GetKeyState
            // sees the key as its message describes it.
            SetKeyDown(m.key, true);
            Send(dialog, target, m.key == VK_MENU ? WM_SYSKEYDOWN : down, m.key, 1 | context);
        }
    }
    SetKeyDown(virtualKey, true);
    Send(dialog, target, down, virtualKey, 1 | context);
    if (WPARAM character = CharacterOf(virtualKey, modifiers))
        Send(dialog, target, alt ? WM_SYSCHAR : WM_CHAR, character, 1 | context);
    SetKeyDown(virtualKey, false);
    Send(dialog, target, up, virtualKey, kKeyUpBits | 1 | context);
    for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it) {
        if (modifiers & it->flag) {
            SetKeyDown(it->key, false);
            Send(dialog, target, it->key == VK_MENU ? WM_SYSKEYUP : up, it->key, kKeyUpBits | 1 | context);
        }
    }
    return true;
}

} // namespace zq::ui

SHORT GetKeyState(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < 256 && zq::ui::Keys()[static_cast<std::size_t>(virtualKey)]
               ? zq::ui::kKeyDown
               : SHORT{0};
}

// There is one key table, so both calls give the same answer.
SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }
