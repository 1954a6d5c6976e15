// Per-call scratch blocks aligned to 32 bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "resize/resize.h"

namespace tzm {

namespace {
constexpr uintptr_t kScratchAlignment = 32;
// Room below the aligned address for the raw pointer, plus the slack to align.
constexpr size_t kScratchOverhead = sizeof(void*) + kScratchAlignment;
}  // namespace

void* ScratchAlloc(int32_t count, int32_t elementSize) {
  if (count <= 0 || elementSize <= 0) return nullptr;
  // The byte size in 64 bits: on a 32-bit platform count x size can exceed
  // the address space, and such a request must fail, not wrap.
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize);
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX) - kScratchOverhead) return nullptr;
  void* raw = malloc(static_cast<size_t>(bytes) + kScratchOverhead);
  if (raw == nullptr) return nullptr;
  const uintptr_t aligned =
      (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kScratchAlignment - 1) &
      ~(kScratchAlignment - 1);
  memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &raw, sizeof(void*));
  return reinterpret_cast<void*>(aligned);
}

void ScratchFree(void* block) {
  if (block == nullptr) return;
  void* raw = nullptr;
  memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
  free(raw);
}

}  // namespace tzm
