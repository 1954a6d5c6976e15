// ZandorexTZM.dll loaded at run time, for the host programs that test it:
// its exports looked up by name and by ordinal, each export's slot (the cell
// its indirect jump goes through), the dispatch table, and the binding of
// one class in the DLL for a scope.
//
// The DLL binds its classes itself; to call it with another class a host
// does what the load-time binding does: it finds each export's slot and the
// dispatch record naming that slot, and writes the class's implementation
// into the slot.
#ifndef TZM_TESTS_WIN32_DLL_SUPPORT_H
#define TZM_TESTS_WIN32_DLL_SUPPORT_H

#include <windows.h>
#include <xmmintrin.h>

#include <stddef.h>
#include <stdint.h>

#include "dispatch/dispatch.h"
#include "dispatch/inspect.h"
#include "jump_cell.h"
#include "tzm/tzm.h"

namespace tzm_dll {

using DctFn = Status(TZM_CALL*)(int16_t*);
using ResizeFn = Status(TZM_CALL*)(const uint8_t*, ImageSize, int32_t, ImageRect, uint8_t*,
                                   int32_t, ImageSize, double, double, int32_t);
using YuvFn = Status(TZM_CALL*)(const uint8_t* const*, uint8_t*, ImageSize);

// Exports in ordinal order.
const char* const kExportNames[4] = {"tzmiDCT8x8Fwd_16s_C1I", "tzmiDCT8x8Inv_16s_C1I",
                                     "tzmiResize_8u_C3R", "tzmiYUV420ToRGB_8u_P3C3"};
enum { kFwd = 0, kInv = 1, kResize = 2, kYuv = 3 };

// Floating-point and MMX state a call must leave as it found it.
struct FpState {
  uint16_t control;  // x87 control word
  uint16_t tags;     // x87 tag word: 0xFFFF when no register (and no MMX state) is in use
  uint32_t mxcsr;    // without the sticky exception flags
};

inline FpState ReadFpState() {
  uint16_t env[14];  // the 28-byte protected-mode environment
  __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
  return {env[0], env[4], _mm_getcsr() & ~0x3Fu};
}

inline bool operator==(const FpState& a, const FpState& b) {
  return a.control == b.control && a.tags == b.tags && a.mxcsr == b.mxcsr;
}

// The loaded DLL and what the tests find in it.
struct Dll {
  HMODULE module = nullptr;
  FpState before{}, after{};
  const uint8_t* base = nullptr;
  const IMAGE_NT_HEADERS* nt = nullptr;  // 32-bit or 64-bit headers, as this program has
  FARPROC byName[4] = {};
  FARPROC byOrdinal[4] = {};
  void** slot[4] = {};
  const void* const* record[4] = {};  // slot address, then one implementation per class

  const IMAGE_SECTION_HEADER* Section(const void* p) const {
    const auto* s = IMAGE_FIRST_SECTION(nt);
    const uintptr_t rva = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
      const uintptr_t size = s->Misc.VirtualSize > s->SizeOfRawData ? s->Misc.VirtualSize
                                                                    : s->SizeOfRawData;
      if (rva >= s->VirtualAddress && rva < s->VirtualAddress + size) return s;
    }
    return nullptr;
  }
  bool IsCode(const void* p) const {
    const auto* s = Section(p);
    return s != nullptr && (s->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
  }

  // The dispatch table: four records in the order inverse DCT, forward DCT,
  // resize, colour, each the address of its export's slot followed by four
  // words, each null or an address in the DLL's code. (A slot's address
  // alone is not enough: the 64-bit DLL keeps single pointers to data and
  // code beside each other in its read-only data too.)
  const void* const* FindTable() const {
    void** const order[4] = {slot[kInv], slot[kFwd], slot[kResize], slot[kYuv]};
    const void* const* found = nullptr;
    const auto* s = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
      if ((s->Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_WRITE)) != 0) continue;
      const auto* words = reinterpret_cast<const void* const*>(base + s->VirtualAddress);
      const size_t count = s->Misc.VirtualSize / sizeof(void*);
      for (size_t w = 0; w + 20 <= count; ++w) {
        bool ok = true;
        for (int r = 0; r < 4 && ok; ++r) {
          ok = order[r] != nullptr && words[w + 5 * r] == order[r];
          for (int c = 1; c <= 4 && ok; ++c)
            ok = words[w + 5 * r + c] == nullptr || IsCode(words[w + 5 * r + c]);
        }
        if (ok && found == nullptr) found = words + w;
        else if (ok) return nullptr;  // ambiguous
      }
    }
    return found;
  }
};

inline Dll& TheDll() {
  static Dll dll = [] {
    Dll d;
    d.before = ReadFpState();
    d.module = LoadLibraryA("ZandorexTZM.dll");
    d.after = ReadFpState();
    if (d.module == nullptr) return d;
    d.base = reinterpret_cast<const uint8_t*>(d.module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(d.base);
    d.nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(d.base + dos->e_lfanew);
    for (int i = 0; i < 4; ++i) {
      d.byName[i] = GetProcAddress(d.module, kExportNames[i]);
      d.byOrdinal[i] = GetProcAddress(d.module, MAKEINTRESOURCEA(i + 1));
      d.slot[i] = tzm_test::JumpCell(reinterpret_cast<const void*>(d.byName[i]));
    }
    if (const void* const* table = d.FindTable()) {
      d.record[kInv] = table;
      d.record[kFwd] = table + 5;
      d.record[kResize] = table + 10;
      d.record[kYuv] = table + 15;
    }
    return d;
  }();
  return dll;
}

// Binds one class in the DLL for one export, and restores the slot after.
// ok() is false when the DLL has no such implementation or this processor
// cannot run the class.
class ScopedDllClass {
 public:
  ScopedDllClass(int exportIndex, tzm::CpuClass cpuClass) : slot_(TheDll().slot[exportIndex]) {
    const void* const* record = TheDll().record[exportIndex];
    if (slot_ == nullptr || record == nullptr || record[1 + cpuClass] == nullptr ||
        !tzm::ProcessorHasClass(cpuClass))
      return;
    saved_ = *slot_;
    *slot_ = const_cast<void*>(record[1 + cpuClass]);
    ok_ = true;
  }
  ~ScopedDllClass() {
    if (ok_) *slot_ = saved_;
  }
  bool ok() const { return ok_; }

 private:
  void** slot_;
  void* saved_ = nullptr;
  bool ok_ = false;
};

}  // namespace tzm_dll

#endif  // TZM_TESTS_WIN32_DLL_SUPPORT_H
