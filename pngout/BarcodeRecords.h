#pragma once
// The page a barcode detection runs on and the lines and rectangles it finds:
// what the detector produces and its diagnostics record.

#include "platform/WinTypes.h"

#include <cstdint>

struct BarcodeImage {
    BYTE* pixels; // red, green, blue, attribute
    UINT width;
    UINT height;
    UINT bytesPerPixel;
    UINT xResolution;
    UINT yResolution;
};

struct BarcodeLine {
    int32_t x1, y1, x2, y2;
};

struct BarcodeRect {
    int32_t left, top, right, bottom;
    BYTE direction; // 0 from horizontal lines, 1 from vertical ones
};
