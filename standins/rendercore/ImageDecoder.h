// Decodes the image files the rendering core prints: PNG (any colour type,
// transparency flattened onto white paper) and JPEG (grey, RGB or CMYK),
// both into 8-bit red, green, blue pixels.
#pragma once

#include <string>
#include <string_view>

#include "standins/rendercore/RenderCore.h"

namespace zq::rendercore {

// Larger images are refused instead of exhausting memory.
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

bool IsPngData(std::string_view bytes);
bool IsJpegData(std::string_view bytes);

// False with `error` set when the bytes are no decodable image of either kind.
// A picture that decodes only in part (a JPEG file cut short or with damaged
// data, whose missing rows libjpeg fills in) decodes, and `warning`, when
// given, says what is wrong with it.
bool DecodeImage(std::string_view bytes, RgbImage& image, std::string& error, std::string* warning = nullptr);

} // namespace zq::rendercore
