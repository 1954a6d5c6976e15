// A host that links ZandorexTZM.dll through its import library: the names of
// tzm.h as the compiler calls them (on 32-bit Windows the decorated __stdcall
// names) resolve to the DLL's undecorated exports.
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include "jump_cell.h"
#include "tzm/tzm.h"

namespace {

// The target of an indirect jump through memory at `code`, or null.
const void* JumpTarget(const void* code) {
  void* const* cell = tzm_test::JumpCell(code);
  return cell != nullptr ? *cell : nullptr;
}

struct Import {
  const char* name;
  const void* thunk;
};

// Each name of the header, as the compiler calls it, reaches the export of
// the same name (through the import thunk and the import address table).
TEST(ImportLibrary, HeaderNamesReachTheExportsOfTheSameName) {
  const HMODULE dll = GetModuleHandleA("ZandorexTZM.dll");
  ASSERT_NE(dll, nullptr);
  const Import imports[] = {
      {"tzmiDCT8x8Fwd_16s_C1I", reinterpret_cast<const void*>(&tzmiDCT8x8Fwd_16s_C1I)},
      {"tzmiDCT8x8Inv_16s_C1I", reinterpret_cast<const void*>(&tzmiDCT8x8Inv_16s_C1I)},
      {"tzmiResize_8u_C3R", reinterpret_cast<const void*>(&tzmiResize_8u_C3R)},
      {"tzmiYUV420ToRGB_8u_P3C3", reinterpret_cast<const void*>(&tzmiYUV420ToRGB_8u_P3C3)},
  };
  for (const Import& i : imports) {
    const void* exported = reinterpret_cast<const void*>(GetProcAddress(dll, i.name));
    ASSERT_NE(exported, nullptr) << i.name;
    EXPECT_EQ(JumpTarget(i.thunk), exported) << i.name;
  }
}

// The export's slot (the operand of its indirect jump) is bound.
bool Bound(const void* thunk) {
  const void* exported = JumpTarget(thunk);
  return exported != nullptr && JumpTarget(exported) != nullptr;
}

TEST(ImportLibrary, CallsThroughTheImportLibrary) {
  const uint8_t y[1] = {255}, u[1] = {128}, v[1] = {128};
  const uint8_t* planes[3] = {y, u, v};
  uint8_t rgb[3] = {};
  EXPECT_EQ(tzmiYUV420ToRGB_8u_P3C3(planes, rgb, ImageSize{1, 1}), StatusOk);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 255);
  EXPECT_EQ(rgb[2], 255);
  if (Bound(reinterpret_cast<const void*>(&tzmiDCT8x8Fwd_16s_C1I))) {
    int16_t block[64];
    for (int i = 0; i < 64; ++i) block[i] = 255;
    EXPECT_EQ(tzmiDCT8x8Fwd_16s_C1I(block), StatusOk);
    EXPECT_EQ(block[0], 2040);
    EXPECT_EQ(tzmiDCT8x8Fwd_16s_C1I(nullptr), StatusNullPointer);
  }
  if (Bound(reinterpret_cast<const void*>(&tzmiDCT8x8Inv_16s_C1I))) {
    int16_t block[64] = {2040};
    EXPECT_EQ(tzmiDCT8x8Inv_16s_C1I(block), StatusOk);
    EXPECT_EQ(block[63], 255);
  }
  if (Bound(reinterpret_cast<const void*>(&tzmiResize_8u_C3R))) {
    const uint8_t src[3] = {1, 2, 3};
    uint8_t dst[6] = {};
    EXPECT_EQ(tzmiResize_8u_C3R(src, ImageSize{1, 1}, 3, ImageRect{0, 0, 1, 1}, dst, 6,
                                ImageSize{2, 1}, 2.0, 1.0, InterpLinear),
              StatusOk);
    const uint8_t expected[6] = {1, 2, 3, 1, 2, 3};
    EXPECT_EQ(memcmp(dst, expected, 6), 0);
  }
}

}  // namespace
