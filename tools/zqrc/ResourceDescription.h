// A module's resources as written in its description file, and their binary
// forms (string-table blocks, extended dialog templates).
//
// The description is line based; '#' starts a comment outside quotes:
//
//   language 0x0409                 entries below carry this language (0 = neutral)
//   string 402 "Server URL"
//   dialog 300 10 25 221 194 "Caption"
//     style WS_POPUP|WS_CAPTION|DS_MODALFRAME|DS_SHELLFONT
//     exstyle 0
//     font 8 "MS Shell Dlg"
//     control 1003 ComboBox "" 11 26 47 29 CBS_DROPDOWNLIST|WS_TABSTOP [exstyle]
//   end
//     (controls are visible unless their style includes the word HIDDEN; a
//     text "#n" names icon or bitmap n for a static control)
//   bitmap 100 "picture.bmp"        a BMP (stored as its DIB) or PNG file
//   icon 101 "symbol.png"           a PNG file
//   binary 10 102 "table.bin"       type, id and any file beside the description
//
// Texts are UTF-8 in double quotes with the escapes \" \\ \n and \t.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zq::rc {

struct Resource {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// Parses the description and builds every resource. Throws std::runtime_error
// with "file:line: message" for a line it cannot read.
std::vector<Resource> CompileDescription(const std::filesystem::path& description);

// The C++ source that defines the module's table zq_resource_table.
std::string EmitTableSource(const std::vector<Resource>& resources);

} // namespace zq::rc
