// Reading of extended dialog templates (DLGTEMPLATEEX) into a plain form.
#pragma once

#include "platform/ui/WinUser.h"

#include <optional>
#include <string>
#include <vector>

namespace zq::ui::detail {

// A class or title of a template: a text, or an ordinal (0xFFFF form).
struct NameOrOrdinal {
    std::u16string text;
    WORD ordinal = 0;
    bool isOrdinal = false;
};

struct DialogItem {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal className;
    NameOrOrdinal title;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::u16string title;
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    std::u16string typeface;
    std::vector<DialogItem> items;
};

// Parses an extended template of at most `size` bytes (0: size unknown, the
// template is trusted to be whole). Nothing for a template that is cut short
// or is not the extended form.
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, std::size_t size);

// The fixed dialog base units of this window system (the 8-point shell font).
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

// Dialog units to pixels, as the dialog manager places templates.
constexpr int ToPixelsX(int units) { return (units * kDialogBaseUnitX + 2) / 4; }
constexpr int ToPixelsY(int units) { return (units * kDialogBaseUnitY + 4) / 8; }

} // namespace zq::ui::detail
