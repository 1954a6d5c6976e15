// Nearest-neighbour rows: every destination pixel is a copy of the source
// pixel its two table offsets name. The same code serves every class.
#include <string.h>

#include "resize/resize.h"

namespace tzm {

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// One destination row. Pixels 0 .. wide - 1 are copied as four bytes: their
// source pixel lies below the greatest offset (so the fourth byte is still
// inside the row) and the fourth byte written is the first byte of the next
// destination pixel, which is written afterwards. The other pixels copy
// exactly their three bytes.
void CopyRow(const uint8_t* srcRow, uint8_t* out, int32_t dstWidth, int32_t wide,
             const ResizeOffset* colOffsets) {
  int32_t k = 0;
  for (; k + 4 <= wide; k += 4) {
    const uint32_t p0 = Load32(srcRow + colOffsets[k]);
    const uint32_t p1 = Load32(srcRow + colOffsets[k + 1]);
    const uint32_t p2 = Load32(srcRow + colOffsets[k + 2]);
    const uint32_t p3 = Load32(srcRow + colOffsets[k + 3]);
    Store32(out, p0);
    Store32(out + 3, p1);
    Store32(out + 6, p2);
    Store32(out + 9, p3);
    out += 12;
  }
  for (; k < wide; ++k) {
    Store32(out, Load32(srcRow + colOffsets[k]));
    out += 3;
  }
  for (; k < dstWidth; ++k) {
    const uint8_t* p = srcRow + colOffsets[k];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out += 3;
  }
}

}  // namespace

void ResizeNearestRows(const NearestRowsArgs& a) {
  const uint8_t* const srcRoiOrigin = a.srcRoiOrigin;
  uint8_t* const dst = a.dst;
  const int32_t dstStep = a.dstStep;
  const int32_t dstWidth = a.dstWidth;
  const int32_t dstHeight = a.dstHeight;
  const ResizeOffset* const rowOffsets = a.rowOffsets;
  const ResizeOffset* const colOffsets = a.colOffsets;
  const int32_t wide = ResizeWideColumns(colOffsets, dstWidth);
  const size_t rowBytes = 3 * static_cast<size_t>(dstWidth);
  for (int32_t i = 0; i < dstHeight; ++i) {
    uint8_t* out = dst + static_cast<intptr_t>(i) * dstStep;
    if (i > 0 && rowOffsets[i] == rowOffsets[i - 1]) {
      // The same source row as the row above: the same bytes. The row above
      // is the last one written, so it holds exactly those bytes even where
      // a step shorter than a row makes the two overlap (hence memmove).
      memmove(out, out - dstStep, rowBytes);
    } else {
      CopyRow(srcRoiOrigin + rowOffsets[i], out, dstWidth, wide, colOffsets);
    }
  }
}

}  // namespace tzm
