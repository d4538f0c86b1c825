#pragma once
// Optional record of a barcode detection run (timings, lines, rectangles and
// pictures of the stages), switched on per printer for tuning the detector.

#include "platform/WinTypes.h"
#include "pngout/BarcodeRecords.h"

#include <string>
#include <vector>

constexpr DWORD kBarcodeDiagTimings = 0x01;
constexpr DWORD kBarcodeDiagLines = 0x02;
constexpr DWORD kBarcodeDiagRects = 0x04;
constexpr DWORD kBarcodeDiagBinary = 0x10;
constexpr DWORD kBarcodeDiagLinePictures = 0x20;
constexpr DWORD kBarcodeDiagRectPicture = 0x40;
constexpr DWORD kBarcodeDiagResult = 0x80;

class BarcodeDiagnostics {
public:
    // Reads the printer's diagnostic settings; disabled when there are none.
    static BarcodeDiagnostics ReadFor(LPCWSTR printerName);
    BarcodeDiagnostics() = default;
    BarcodeDiagnostics(DWORD bits, std::u16string folder) : bits_(bits), folder_(std::move(folder)) {}

    bool Enabled() const { return bits_ != 0 && !folder_.empty(); }
    const std::u16string& Folder() const { return folder_; }

    void StartTiming();
    void StepDone(const char16_t* label);

    // Writes every output the settings ask for into the output folder,
    // creating it when missing.
    void WriteOutputs(const BarcodeImage& image, const std::vector<BYTE>& lightMap,
                      const std::vector<BarcodeLine>& horizontal, const std::vector<BarcodeLine>& vertical,
                      const std::vector<BarcodeRect>& rects, BYTE barcodeAttribute) const;

    // Uncompressed top-down BMP of width x height at 24 or 32 bits per pixel;
    // pixels are given as blue, green, red (and a fourth byte at 32 bits),
    // rows packed. Rows are padded to 4 bytes in the file as BMP readers need.
    static std::vector<BYTE> EncodeBmp(UINT width, UINT height, UINT bitsPerPixel, const std::vector<BYTE>& pixels);

private:
    bool WriteFileBytes(const char16_t* name, const void* data, size_t size) const;
    bool WriteText(const char16_t* name, const std::u16string& text) const;
    bool WriteBmp(const char16_t* name, UINT width, UINT height, UINT bitsPerPixel,
                  const std::vector<BYTE>& pixels) const;

    DWORD bits_ = 0;
    std::u16string folder_;
    std::u16string timings_;
    DWORD startTick_ = 0;
    DWORD lastTick_ = 0;
};
