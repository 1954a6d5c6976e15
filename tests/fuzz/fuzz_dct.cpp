// Fuzzes both DCT exports: any 64 values, any alignment, in place.
#include <stdio.h>

#include "fuzz_input.h"
#include "tzm/tzm.h"

// The first three input bytes choose the class, the flags and the offset, and the rest fill the
// block. Short inputs still work, because missing bytes read as zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tzm_fuzz::FuzzInput in(data, size);
  tzm_fuzz::BindFuzzClass(in.Byte());
  const uint8_t flags = in.Byte();
  const size_t offset = 2 * (in.Byte() % 8);  // int16 alignment, 0..14 bytes past 16
  // The largest offset, 14, plus 128 bytes of block ends at 142, within the 144.
  tzm_fuzz::Guarded buf(128 + 16, 5);
  int16_t* block = reinterpret_cast<int16_t*>(buf.data() + offset);
  for (int i = 0; i < 64; ++i) {
    const int16_t value = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
    memcpy(buf.data() + offset + 2 * i, &value, 2);
  }
  // Taken after the block is filled, so any later difference comes from the call.
  const std::vector<uint8_t> before(buf.data(), buf.data() + buf.size());
  const Status s = (flags & 1) ? tzmiDCT8x8Inv_16s_C1I((flags & 2) ? nullptr : block)
                               : tzmiDCT8x8Fwd_16s_C1I((flags & 2) ? nullptr : block);
  TZM_FUZZ_CHECK(s == ((flags & 2) ? StatusNullPointer : StatusOk));
  TZM_FUZZ_CHECK(buf.GuardsIntact());
  for (size_t i = 0; i < buf.size(); ++i) {
    const bool inBlock = i >= offset && i < offset + 128;
    // A refused call must leave the whole buffer alone, a successful one everything outside the
    // block.
    if (!inBlock || s != StatusOk) TZM_FUZZ_CHECK(buf.data()[i] == before[i]);
  }
  return 0;
}
