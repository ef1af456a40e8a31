// Limits on the work a picture file may ask of its decoder, beside the device's largest texture
// size (which bounds every picture's width and height).
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3dx9impl {

// cjpeg and jpegtran write 6 (grey) or 10 (colour) scans, at most 100 from any -scans script;
// each scan, repeated or not, is a pass over its blocks (weighed by kMaxJpegWork below).
constexpr int kMaxJpegScans = 100;

// Blocks decoded plus restarts, over all scans: 100 scans each over every block of a 4096 x 4096
// picture of three full-size components (78.6 M; a real progressive file of 100 scans reads one
// component in all but its DC scans, 27 M blocks, and a restart per MCU adds as many again).
constexpr uint64_t kMaxJpegWork = uint64_t(kMaxJpegScans) * 3 * (4096 / 8) * (4096 / 8);

// Restart markers missing where one was due: a whole file has none, each place of damage loses
// one or two; past this the file is gaps, each an interval libjpeg decodes from nothing.
constexpr uint64_t kMaxJpegRestartsMissing = 64;

// Encoders end a PNG's image data within bytes of its last row, past which libpng inflates all
// there is (up to 1,032 bytes a byte): this much of it (IDAT payload, whatever its chunking),
// some 70 MB inflated, 0.15 s.
constexpr size_t kPngDataPastRows = 64 * 1024;

}  // namespace d3dx9impl
