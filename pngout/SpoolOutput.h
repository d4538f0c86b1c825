// Buffered writer over the rendering core's spool output object: every byte
// of the job record stream leaves the module through here.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace zq::pngout {

// 1 on success; 0 when the object is missing, not open, has no buffer, or a
// write failed (the open flag is then cleared).
INT SpoolOutputWrite(void* out, const void* bytes, DWORD length);
INT SpoolOutputFlush(void* out);
// One block down the output paths; *consumed tells how much was taken.
INT SpoolOutputSend(void* out, const BYTE* bytes, DWORD length, DWORD* consumed);
// The temporary-file chain: files of under 64 MiB, each header naming the next.
INT WriteTempFile(void* out, const BYTE* bytes, DWORD length, DWORD* written);

// The progress parameters of the spool output (offsets 1992-2040).
struct ProgressParameters {
    std::int32_t a, b, c, d0, e, f, g, h, i, j, k, l;
};
// The progress byte for p pages printed of t; false when there is none.
bool ProgressByteOf(const ProgressParameters& q, std::int64_t p, std::int64_t t, BYTE* byte);
// Reads the job's page counts (under the guard's lock) and computes the byte.
INT ComputeProgressByte(void* out, BYTE* byte);

} // namespace zq::pngout
