// Draws a window and its children into pixels in a plain classic look, so a
// person can look at a dialog. Every window is painted through its own
// WM_PAINT (controls that paint themselves, subclasses and owner-drawn
// buttons take part as on the real platform).
#pragma once

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"

#include <filesystem>
#include <string>

namespace zq::ui {

// Height of the title bar drawn above a window that has a caption; the
// image is the window's size plus this bar.
constexpr int kCaptionBarHeight = 20;

bool RenderWindow(HWND hwnd, zq::PixelBuffer& image);
bool SaveWindowPng(HWND hwnd, const std::filesystem::path& path, std::string* error = nullptr);

} // namespace zq::ui
