#pragma once
// Finds barcode-like areas (groups of parallel dark bars) in a rendered page
// and marks their pixels in the attribute byte, so that the receiver of the
// page can treat them apart from the rest.

#include "platform/WinTypes.h"
#include "pngout/BarcodeDiagnostics.h"
#include "pngout/BarcodeRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct BarcodeControl {
    LPCWSTR printerName;
    BYTE normalAttribute;
    BYTE barcodeAttribute;
    UINT mode;
};

constexpr UINT kBarcodeModeDetectAndFill = 1;

constexpr INT kBarcodeOk = 0;
constexpr INT kBarcodeBadArguments = -1;
constexpr INT kBarcodeNotPrepared = -2;
constexpr INT kBarcodeNoMemory = -4;
constexpr INT kBarcodeInvalidParameters = -10;
constexpr INT kBarcodeLineLimit = -101;
constexpr INT kBarcodeRectLimit = -102;

struct BarcodeParameters {
    DWORD baseResolution = 300;
    DWORD thresh = 38;
    DWORD lineLengthMin = 35;
    DWORD lineLengthMax = 1182;
    DWORD vertexDistance = 30;
    DWORD linesDensity = 60;
    DWORD linesNum = 12;
    DWORD detectLinesLimit = 32768;
    DWORD detectRectsLimit = 256;
    DWORD threshEdge = 0;

    // Values of the printer's detector key that can be read and are not 0
    // replace the defaults.
    static BarcodeParameters ReadFor(LPCWSTR printerName);
    bool Valid() const;
};

class BarcodeDetector {
public:
    BarcodeDetector(const BarcodeImage& image, const BarcodeParameters& parameters);

    // Runs the detection in the given mode and fills the attribute bytes;
    // one of the kBarcode* results.
    // With diagnostics, each stage is timed and the outputs they ask for are
    // written at the end.
    INT Run(BYTE normalAttribute, BYTE barcodeAttribute, BarcodeDiagnostics* diagnostics = nullptr);

    const std::vector<BarcodeLine>& HorizontalLines() const { return lines_[0]; }
    const std::vector<BarcodeLine>& VerticalLines() const { return lines_[1]; }
    const std::vector<BarcodeRect>& Rects() const { return rects_; }

private:
    struct Axis;
    struct Run1D {
        int32_t start;
        int32_t end;
    };

    Axis MakeAxis(int direction) const;
    void Threshold(BYTE normalAttribute);
    INT DetectLines(int direction);
    INT DetectRects(int direction);
    bool Light(int32_t x, int32_t y) const;
    int PatternAt(const Axis& axis, int32_t u, int32_t v) const;
    bool DarkRun(const Axis& axis, int32_t u, int32_t v, bool along, Run1D* run) const;
    bool RunAlong(const Axis& axis, int32_t u, int32_t v, Run1D* run) const;
    bool RunAcross(const Axis& axis, int32_t u, int32_t v, Run1D* run) const;
    BarcodeRect Refine(const Axis& axis, const BarcodeLine& first, const BarcodeRect& candidate) const;
    INT Record(const BarcodeRect& rect);
    void Fill(BYTE barcodeAttribute);

    BarcodeImage image_;
    BarcodeParameters parameters_;
    std::vector<BYTE> lightMap_;
    std::vector<BYTE> rowHasDark_;
    std::vector<BarcodeLine> lines_[2];
    std::vector<BarcodeRect> rects_;
};

// The module's entry to the detector: reads the parameters of the printer and
// runs the detection in the control's mode.
INT DetectBarcodes(const BarcodeImage& image, const BarcodeControl& control);
