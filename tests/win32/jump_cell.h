// The cell an indirect jump through memory goes through: the exports of the
// DLL and the import thunks of its hosts are each one such jump.
#ifndef TZM_TESTS_WIN32_JUMP_CELL_H
#define TZM_TESTS_WIN32_JUMP_CELL_H

#include <stdint.h>
#include <string.h>

namespace tzm_test {

// The address of the cell read by `jmp [cell]` (FF 25 and a 32-bit operand)
// at `code`, or null for any other instruction. On 32-bit x86 the operand is
// the cell's address; on x86-64 it is the cell's distance from the end of
// the six-byte instruction.
inline void** JumpCell(const void* code) {
  const auto* bytes = static_cast<const uint8_t*>(code);
  if (bytes == nullptr || bytes[0] != 0xFF || bytes[1] != 0x25) return nullptr;
#if defined(_WIN64)
  int32_t distance;
  memcpy(&distance, bytes + 2, sizeof(distance));
  return reinterpret_cast<void**>(const_cast<uint8_t*>(bytes) + 6 + distance);
#else
  void** cell;
  memcpy(&cell, bytes + 2, sizeof(cell));
  return cell;
#endif
}

}  // namespace tzm_test

#endif  // TZM_TESTS_WIN32_JUMP_CELL_H
