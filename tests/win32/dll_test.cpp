// ZandorexTZM.dll as a host sees it: loaded with LoadLibraryA, exports looked
// up by name and by ordinal, the export directory, and calls through the
// exported names with each processor class bound in the DLL (dll_support.h).
// The statically linked copy of the library serves as the reference for the
// resize.

#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "dll_support.h"
#include "dispatch/dispatch.h"
#include "test_support.h"
#include "tzm/tzm.h"

namespace {

using tzm_dll::DctFn;
using tzm_dll::Dll;
using tzm_dll::FpState;
using tzm_dll::kExportNames;
using tzm_dll::kFwd;
using tzm_dll::kInv;
using tzm_dll::kResize;
using tzm_dll::kYuv;
using tzm_dll::ReadFpState;
using tzm_dll::ResizeFn;
using tzm_dll::ScopedDllClass;
using tzm_dll::TheDll;
using tzm_dll::YuvFn;

::testing::AssertionResult FpStateIs(const FpState& expected) {
  // Takes the snapshot before any message is built, so the comparison sees the registers as the
  // call under test left them. ReadFpState masks off the sticky MXCSR exception flags, so an
  // inexact result inside a call is not a mismatch.
  const FpState now = ReadFpState();
  if (now == expected) return ::testing::AssertionSuccess();
  char text[128];
  snprintf(text, sizeof(text), "control %04x tags %04x mxcsr %08x, expected %04x %04x %08x",
           now.control, now.tags, static_cast<unsigned>(now.mxcsr), expected.control,
           expected.tags, static_cast<unsigned>(expected.mxcsr));
  return ::testing::AssertionFailure() << text;
}

// Declares `scope` in the enclosing test body, so the class stays bound until that body returns
// and the destructor restores the slot. That is why the macro has no braces of its own, and why it
// cannot be the body of an unbraced `if`. GTEST_SKIP returns from the test, and bindings made
// earlier in the same body are undone on the way out.
#define TZM_DLL_BIND_OR_SKIP(scope, exportIndex, cls)                                        \
  ScopedDllClass scope(exportIndex, cls);                                                  \
  if (!scope.ok())                                                                         \
  GTEST_SKIP() << kExportNames[exportIndex] << ": class " << tzm_test::ClassName(cls)      \
               << " not in the DLL's table or not supported here"

// --- the module and its exports ----------------------------------------------

TEST(DllLoad, LoadsAndLeavesTheFloatingPointStateAlone) {
  const Dll& dll = TheDll();
  ASSERT_NE(dll.module, nullptr) << "LoadLibraryA failed: " << GetLastError();
  // TheDll() took both snapshots around LoadLibraryA, so the check covers the load itself even
  // when another test touched the DLL first.
  EXPECT_TRUE(dll.before == dll.after);
  EXPECT_EQ(dll.before.control, 0x027F) << "host runs with 53-bit precision, rounding to nearest";
}

TEST(DllLoad, ExportDirectoryHasTheFourNamesAndOrdinals) {
  const Dll& dll = TheDll();
  ASSERT_NE(dll.module, nullptr);
  const IMAGE_DATA_DIRECTORY& dir = dll.nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(dll.base + dir.VirtualAddress);
  EXPECT_STREQ(reinterpret_cast<const char*>(dll.base + exp->Name), "ZandorexTZM.dll");
  EXPECT_EQ(exp->Base, 1u);
  // These two counts are fatal checks because the loop below reads four entries from each of the
  // directory's arrays.
  ASSERT_EQ(exp->NumberOfFunctions, 4u);
  ASSERT_EQ(exp->NumberOfNames, 4u);
  const auto* names = reinterpret_cast<const DWORD*>(dll.base + exp->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(dll.base + exp->AddressOfNameOrdinals);
  const auto* functions = reinterpret_cast<const DWORD*>(dll.base + exp->AddressOfFunctions);
  // One index serves the three arrays and kExportNames because ordinal order here is also the
  // alphabetical order in which the name table is kept (DCT Fwd, DCT Inv, Resize, YUV). An export
  // added out of alphabetical order would need the function looked up through ordinals[i] instead.
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(reinterpret_cast<const char*>(dll.base + names[i]), kExportNames[i]);
    EXPECT_EQ(ordinals[i], i);  // biased ordinal: ordinal i + 1
    EXPECT_EQ(reinterpret_cast<FARPROC>(const_cast<uint8_t*>(dll.base) + functions[i]),
              dll.byName[i]);
  }
}

TEST(DllLoad, NamesAndOrdinalsReachTheSameCode) {
  const Dll& dll = TheDll();
  ASSERT_NE(dll.module, nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(dll.byName[i], nullptr) << kExportNames[i];
    EXPECT_EQ(dll.byName[i], dll.byOrdinal[i]) << kExportNames[i];
  }
  // Ordinals run from 1 to 4, so 5 is the first that must not resolve.
  EXPECT_EQ(GetProcAddress(dll.module, MAKEINTRESOURCEA(5)), nullptr);
  // Spellings that could leak into the export table: the 32-bit __stdcall decorations, the entry
  // point and the C++ mangled name of an internal function. The 68 is the argument bytes of the
  // resize on 32-bit Windows: 4 + 8 + 4 + 16 + 4 + 4 + 8 + 8 + 8 + 4.
  for (const char* other : {"_tzmiResize_8u_C3R@68", "tzmiResize_8u_C3R@68", "DllMain",
                            "DllMain@12", "_ZN3tzm13LibraryAttachEv", "LibraryAttach"})
    EXPECT_EQ(GetProcAddress(dll.module, other), nullptr) << other;
}

// Each export is one indirect jump through its slot, and the slot holds the
// implementation of the class the waterfall reaches for this processor.
TEST(DllLoad, ExportsJumpThroughSlotsBoundAtLoad) {
  // Reads the slots as the load left them, so no ScopedDllClass may be alive here; the other tests
  // restore their slots when they end.
  const Dll& dll = TheDll();
  ASSERT_NE(dll.module, nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(dll.slot[i], nullptr) << kExportNames[i] << " does not start with jmp [slot]";
    const IMAGE_SECTION_HEADER* s = dll.Section(dll.slot[i]);
    ASSERT_NE(s, nullptr) << kExportNames[i];
    // ScopedDllClass stores straight through the slot without changing page protection, so the
    // slot has to lie in a writable section.
    EXPECT_NE(s->Characteristics & IMAGE_SCN_MEM_WRITE, 0u) << kExportNames[i];
  }
  // One record stands for the four: TheDll() sets them together when FindTable() succeeds and
  // leaves them null otherwise.
  ASSERT_NE(dll.record[kInv], nullptr) << "no dispatch table found";
  // The waterfall over the table.
  const int32_t found = tzm::NativeClass();
  int32_t bound = -1;
  for (const int32_t candidate : tzm::kWaterfallTable[found]) {
    if (candidate >= tzm::kWaterfallEnd) break;
    bool complete = true;
    // Word 0 of a record is the slot's address, so the implementation of class c sits at word 1 +
    // c.
    for (int i = 0; i < 4; ++i) complete = complete && dll.record[i][1 + candidate] != nullptr;
    if (complete) {
      bound = candidate;
      break;
    }
  }
  ASSERT_GE(bound, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(*dll.slot[i], dll.record[i][1 + bound]) << kExportNames[i] << ", class " << bound;
  }
}

// --- calls through the exports, per class ------------------------------------

class DllCallTest : public ::testing::TestWithParam<tzm::CpuClass> {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies use the module without
  // checking it again.
  void SetUp() override { ASSERT_NE(TheDll().module, nullptr); }
  // The address returned does not depend on the bound class: binding changes the slot behind the
  // export, not the export. A pointer taken before or after a binding therefore reaches the same
  // code.
  static DctFn Dct(int index, bool ordinal) {
    return reinterpret_cast<DctFn>(ordinal ? TheDll().byOrdinal[index] : TheDll().byName[index]);
  }
  static ResizeFn Resize() { return reinterpret_cast<ResizeFn>(TheDll().byName[kResize]); }
  static YuvFn Yuv(bool ordinal) {
    return reinterpret_cast<YuvFn>(ordinal ? TheDll().byOrdinal[kYuv] : TheDll().byName[kYuv]);
  }
  // Taken when the fixture is constructed, before the body binds a class or calls an export. It is
  // the state that later calls have to hand back.
  const FpState host_ = ReadFpState();
};

using Block = std::array<int16_t, 64>;

// Fills in row-major order, y being the row, so the value for (y, x) lands at 8 * y + x, as the
// DCT tests index their coefficients.
Block Fill(int (*f)(int y, int x)) {
  Block b;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b[8 * y + x] = static_cast<int16_t>(f(y, x));
  return b;
}

TEST_P(DllCallTest, ForwardDct) {
  const tzm::CpuClass cls = GetParam();
  TZM_DLL_BIND_OR_SKIP(bound, kFwd, cls);
  // For the DCT, every class but the generic one is expected to share one set of rounding results.
  // The colour test draws this line differently.
  const bool vector = cls != tzm::CpuClassGeneric;
  for (bool ordinal : {false, true}) {
    const DctFn fwd = Dct(kFwd, ordinal);
    EXPECT_EQ(fwd(nullptr), StatusNullPointer);
    EXPECT_TRUE(FpStateIs(host_));

    Block zero{};
    ASSERT_EQ(fwd(zero.data()), StatusOk);
    EXPECT_EQ(zero, Block{});

    // A flat block has only a DC term, 64 * s / 8 = 8 * s: 255 gives 2040 and -256 gives -2048,
    // with the other 63 coefficients zero.
    for (int s : {255, -256}) {
      Block flat;
      flat.fill(static_cast<int16_t>(s));
      ASSERT_EQ(fwd(flat.data()), StatusOk);
      Block expected{};
      expected[0] = static_cast<int16_t>(8 * s);
      EXPECT_EQ(flat, expected) << s;
    }

    // The rows are identical and run from -56 to 56, antisymmetric about the middle, so only the
    // odd horizontal frequencies of the first row survive. The exact first coefficient is about
    // -291.55, and the two arithmetics settle on different neighbours of it, -292 and -291.
    Block ramp = Fill([](int, int x) { return 16 * x - 56; });
    ASSERT_EQ(fwd(ramp.data()), StatusOk);
    Block rampExpected{};
    rampExpected[1] = vector ? -292 : -291;
    rampExpected[3] = -30;
    rampExpected[5] = -9;
    rampExpected[7] = -2;
    EXPECT_EQ(ramp, rampExpected);

    // The sign flips under a mirror in x and under one in y, so only coefficients odd in both
    // directions are nonzero. odd[u][v] holds the one at row 2u + 1, column 2v + 1; odd[3][3] =
    // 657, for example, belongs at index 63.
    Block board = Fill([](int y, int x) { return (x + y) % 2 == 0 ? 100 : -100; });
    ASSERT_EQ(fwd(board.data()), StatusOk);
    const int16_t odd[4][4] = {
        {26, 31, 46, 131}, {31, 36, 54, 154}, {46, 54, 81, 231}, {131, 154, 231, 657}};
    Block boardExpected{};
    for (int u = 0; u < 4; ++u)
      for (int v = 0; v < 4; ++v) boardExpected[8 * (2 * u + 1) + 2 * v + 1] = odd[u][v];
    EXPECT_EQ(board, boardExpected);

    // A single corner sample exposes the rounding. The exact values at [1] and [8] are both about
    // 17.34, yet the vector classes give 17 across and 18 down, so a transposed implementation
    // would fail here. The exact DC is 12.5, which they round to 13.
    Block impulse{};
    impulse[0] = 100;
    ASSERT_EQ(fwd(impulse.data()), StatusOk);
    EXPECT_EQ(impulse[8], vector ? 18 : 17);
    if (vector) {
      EXPECT_EQ(impulse[0], 13);
      EXPECT_EQ(impulse[1], 17);
    }
    EXPECT_TRUE(FpStateIs(host_));
  }
}

TEST_P(DllCallTest, InverseDct) {
  const tzm::CpuClass cls = GetParam();
  TZM_DLL_BIND_OR_SKIP(bound, kInv, cls);
  const bool vector = cls != tzm::CpuClassGeneric;
  for (bool ordinal : {false, true}) {
    const DctFn inv = Dct(kInv, ordinal);
    EXPECT_EQ(inv(nullptr), StatusNullPointer);

    Block zero{};
    ASSERT_EQ(inv(zero.data()), StatusOk);
    EXPECT_EQ(zero, Block{});

    struct DcCase {
      int d;
      std::array<int, 8> rows;  // the value of every sample of each row
    };
    // A lone DC of d decodes to d / 8 everywhere. 2040 gives exactly 255, while 4 and -4 fall on
    // the ties 0.5 and -0.5. The generic class takes both ties upward, to 1 and 0; the vector
    // classes do so except in rows 3 and 4, which go down to 0 and -1.
    const DcCase dcCases[] = {
        {2040, {255, 255, 255, 255, 255, 255, 255, 255}},
        {4, vector ? std::array<int, 8>{1, 1, 1, 0, 0, 1, 1, 1} : std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1}},
        {-4, vector ? std::array<int, 8>{0, 0, 0, -1, -1, 0, 0, 0} : std::array<int, 8>{}},
    };
    for (const DcCase& c : dcCases) {
      Block b{};
      b[0] = static_cast<int16_t>(c.d);
      ASSERT_EQ(inv(b.data()), StatusOk);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(b[8 * y + x], c.rows[y]) << c.d << " at " << y << "," << x;
    }

    Block ac{};
    ac[1] = 100;
    ASSERT_EQ(inv(ac.data()), StatusOk);
    // One horizontal frequency gives identical rows, 100 * cos((2x + 1) * pi / 16) / (4 * sqrt 2),
    // or 17.34, 14.70, 9.82 and 3.45 before rounding. The vector classes differ at a single
    // sample, row 0 column 3, where they give 4.
    const int row[8] = {17, 15, 10, 3, -3, -10, -15, -17};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(ac[8 * y + x], (vector && y == 0 && x == 3) ? 4 : row[x]) << y << "," << x;
    EXPECT_TRUE(FpStateIs(host_));
  }
}

// Forward then inverse in the same class returns flat blocks and the
// checkerboard unchanged.
TEST_P(DllCallTest, DctRoundTrip) {
  const tzm::CpuClass cls = GetParam();
  // Both bindings must be alive together, since either direction left at the load-time class would
  // mix two roundings in one round trip.
  TZM_DLL_BIND_OR_SKIP(boundFwd, kFwd, cls);
  TZM_DLL_BIND_OR_SKIP(boundInv, kInv, cls);
  std::vector<Block> blocks;
  for (int s : {-256, -1, 0, 7, 255}) {
    Block b;
    b.fill(static_cast<int16_t>(s));
    blocks.push_back(b);
  }
  blocks.push_back(Fill([](int y, int x) { return (x + y) % 2 == 0 ? 100 : -100; }));
  for (const Block& original : blocks) {
    Block b = original;
    // Forward goes through the name and inverse through the ordinal, so the round trip also
    // crosses both lookups.
    ASSERT_EQ(Dct(kFwd, false)(b.data()), StatusOk);
    ASSERT_EQ(Dct(kInv, true)(b.data()), StatusOk);
    EXPECT_EQ(b, original) << original[0] << "," << original[1];
  }
  EXPECT_TRUE(FpStateIs(host_));
}

// The generic pixel arithmetic and the 16-bit vector arithmetic of the SSE
// and SSE2 classes.
std::array<uint8_t, 3> YuvGeneric(int y, int u, int v) {
  // 16.16 fixed point, floored by the shift and then clamped to 0..255. For y 100, u 0, v 78 the
  // red sum is 6553600 - 74711 * 50 = 2818050, just above 43 * 65536, so red is 43; the blue sum
  // is negative and becomes 0.
  auto sat = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  const int du = u - 128, dv = v - 128;
  return {sat((y * 65536 + 74711 * dv) >> 16), sat((y * 65536 - 38076 * dv - 25821 * du) >> 16),
          sat((y * 65536 + 133169 * du) >> 16)};
}

std::array<uint8_t, 3> YuvVector(tzm::CpuClass cls, int y, int u, int v) {
  // The two classes differ by one unit in the multipliers, which is enough to move a pixel. For y
  // 100, v 78 the red term is -800 * 9339 >> 16 = -115 with SSE and -800 * 9338 >> 16 = -114 with
  // SSE2, so (200 - 115) >> 1 = 42 against (200 - 114) >> 1 = 43.
  const bool sse = cls == tzm::CpuClassSse;
  const int kU[3] = {0, sse ? -3228 : -3227, sse ? 16646 : 16645};
  const int kV[3] = {sse ? 9339 : 9338, sse ? -4760 : -4759, 0};
  auto mulhi = [](int a, int k) { return (a * k) >> 16; };
  std::array<uint8_t, 3> rgb;
  for (int c = 0; c < 3; ++c) {
    // 16 * u - 2048 is 16 * (u - 128), and the sum is kept at twice the pixel scale until the
    // final shift. Each product is floored before the addition, so folding the two into one
    // multiply would change some green values.
    const int s = (2 * y + mulhi(16 * u - 2048, kU[c]) + mulhi(16 * v - 2048, kV[c])) >> 1;
    rgb[c] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
  }
  return rgb;
}

TEST_P(DllCallTest, Yuv420ToRgb) {
  const tzm::CpuClass cls = GetParam();
  TZM_DLL_BIND_OR_SKIP(bound, kYuv, cls);
  // Only these two classes use the 16-bit arithmetic for colour; any other class, vector or not,
  // is held to the generic formula.
  const bool vector = cls == tzm::CpuClassSse || cls == tzm::CpuClassSse2;
  for (bool ordinal : {false, true}) {
    const YuvFn yuv = Yuv(ordinal);
    uint8_t planeY[4] = {}, planeU[1] = {}, planeV[1] = {};
    const uint8_t* planes[3] = {planeY, planeU, planeV};
    uint8_t out[12];
    EXPECT_EQ(yuv(nullptr, out, ImageSize{2, 2}), StatusNullPointer);
    EXPECT_EQ(yuv(planes, nullptr, ImageSize{2, 2}), StatusNullPointer);
    // With a null Y plane the zero width still has to win: the size is judged before the plane
    // pointers. The same planes with a valid size then give the null-pointer status.
    const uint8_t* noY[3] = {nullptr, planeU, planeV};
    EXPECT_EQ(yuv(noY, out, ImageSize{0, 2}), StatusBadSize);
    EXPECT_EQ(yuv(noY, out, ImageSize{2, 2}), StatusNullPointer);
  }
  // Pictures of odd and even sizes with every pixel checked against the
  // model of the class (odd last column and row: generic arithmetic).
  std::mt19937 rng(7);
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {5, 3}, {17, 4}, {40, 5}, {33, 6}}) {
    // Chroma planes round up, so a 5 x 3 picture has 3 x 2 chroma samples and its last column and
    // row have a sample to read.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> py(static_cast<size_t>(w) * h), pu(static_cast<size_t>(cw) * ch),
        pv(pu.size());
    for (auto* p : {&py, &pu, &pv})
      for (auto& s : *p) s = static_cast<uint8_t>(rng());
    tzm_test::GuardedBuffer out(static_cast<size_t>(3) * w * h);
    const uint8_t* planes[3] = {py.data(), pu.data(), pv.data()};
    ASSERT_EQ(Yuv(w % 2 == 0)(planes, out.data(), ImageSize{w, h}), StatusOk);
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_TRUE(FpStateIs(host_)) << w << "x" << h;
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const size_t ci = static_cast<size_t>(r / 2) * cw + c / 2;
        const int y = py[static_cast<size_t>(r) * w + c], u = pu[ci], v = pv[ci];
        // Applies only where the dimension is odd. In 5 x 3 it covers column 4 and row 2, in 1 x 1
        // the sole pixel, and in 2 x 2 nothing.
        const bool edge = ((w & 1) && c == w - 1) || ((h & 1) && r == h - 1);
        const auto expected = vector && !edge ? YuvVector(cls, y, u, v) : YuvGeneric(y, u, v);
        const uint8_t* p = out.data() + 3 * (static_cast<size_t>(r) * w + c);
        ASSERT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), expected)
            << w << "x" << h << " at " << r << "," << c << " yuv " << y << "," << u << "," << v;
      }
    }
  }
  // Values of the document's tables, in a 2 x 2 picture.
  struct PixelCase {
    int y, u, v;
    std::array<uint8_t, 3> generic, sse, sse2;
  };
  // The first three rows sit where the arithmetics part by one step; in the third, blue is (32 +
  // 382) >> 1 = 207 with SSE and (32 + 381) >> 1 = 206 with SSE2. In the last, chroma 128 is
  // neutral and y comes back unchanged.
  const PixelCase cases[] = {
      {100, 0, 78, {43, 179, 0}, {42, 179, 0}, {43, 179, 0}},
      {100, 0, 233, {219, 89, 0}, {219, 88, 0}, {219, 89, 0}},
      {16, 222, 0, {0, 53, 207}, {0, 52, 207}, {0, 52, 206}},
      {255, 128, 128, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
  };
  for (const PixelCase& c : cases) {
    uint8_t py[4], pu[1] = {static_cast<uint8_t>(c.u)}, pv[1] = {static_cast<uint8_t>(c.v)};
    memset(py, c.y, sizeof(py));
    const uint8_t* planes[3] = {py, pu, pv};
    uint8_t out[12];
    ASSERT_EQ(Yuv(false)(planes, out, ImageSize{2, 2}), StatusOk);
    // A 2 x 2 picture has no odd edge, so the four pixels share one chroma pair and one expected
    // colour.
    const auto& expected = cls == tzm::CpuClassSse ? c.sse : cls == tzm::CpuClassSse2 ? c.sse2 : c.generic;
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ((std::array<uint8_t, 3>{out[3 * p], out[3 * p + 1], out[3 * p + 2]}), expected)
          << c.y << "," << c.u << "," << c.v;
  }
}

// Resize through the DLL: the statuses of the entry, the nearest-neighbour
// mappings, and every method on random images against the statically linked
// library bound to the same class.
TEST_P(DllCallTest, Resize) {
  const tzm::CpuClass cls = GetParam();
  TZM_DLL_BIND_OR_SKIP(bound, kResize, cls);
  // The linked library has its own slots, so it needs its own binding to the same class; otherwise
  // the byte comparison below could set two classes' arithmetic against each other.
  TZM_BIND_OR_SKIP(staticBound, cls);
  const ResizeFn resize = Resize();
  const ResizeFn byOrdinal = reinterpret_cast<ResizeFn>(TheDll().byOrdinal[kResize]);

  std::vector<uint8_t> src(3 * 10 * 6);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  const ImageSize size{10, 6};
  const int32_t step = 30;
  struct StatusCase {
    const char* name;
    ImageRect roi;
    double xf, yf;
    int32_t interp;
    Status expected;
  };
  const double nan = __builtin_nan("");
  // An origin equal to the width or height is the first position outside the source, while a
  // negative one counts as a bad size. Super sampling with factors 0.5 and 1.0 is refused as a bad
  // interpolation, not as a bad factor.
  const StatusCase statusCases[] = {
      {"roi_x_outside", {10, 0, 4, 4}, 1.0, 1.0, InterpNearest, StatusRoiOutsideSource},
      {"roi_y_outside", {0, 6, 4, 4}, 1.0, 1.0, InterpNearest, StatusRoiOutsideSource},
      {"negative_x", {-1, 0, 4, 4}, 1.0, 1.0, InterpNearest, StatusBadSize},
      {"x_factor_zero", {0, 0, 4, 4}, 0.0, 1.0, InterpLinear, StatusBadFactor},
      {"y_factor_nan", {0, 0, 4, 4}, 1.0, nan, InterpCubic, StatusBadFactor},
      {"super_factor_one", {0, 0, 4, 4}, 0.5, 1.0, InterpSuper, StatusBadInterpolation},
      {"bad_code", {0, 0, 4, 4}, 1.0, 1.0, 3, StatusBadInterpolation},
  };
  for (const StatusCase& c : statusCases) {
    tzm_test::GuardedBuffer dst(3 * 8 * 8);
    EXPECT_EQ(resize(src.data(), size, step, c.roi, dst.data(), 24, ImageSize{8, 8}, c.xf, c.yf,
                     c.interp),
              c.expected)
        << c.name;
    // A refused call must leave the destination alone, so its first byte still holds the buffer's
    // fill value.
    EXPECT_EQ(dst.data()[0], 0xA5) << c.name;
    EXPECT_TRUE(dst.GuardsIntact()) << c.name;
  }
  // The source vector doubles as the destination in this call and the next; both must be refused
  // before anything is written.
  EXPECT_EQ(resize(nullptr, size, step, ImageRect{0, 0, 4, 4}, src.data(), 24, ImageSize{8, 8},
                   1.0, 1.0, InterpNearest),
            StatusNullPointer);
  EXPECT_EQ(byOrdinal(src.data(), size, 0, ImageRect{0, 0, 4, 4}, src.data(), 24, ImageSize{8, 8},
                      1.0, 1.0, InterpNearest),
            StatusBadStep);

  // Nearest-neighbour column mappings, one source row.
  struct MapCase {
    int width;
    double xf;
    std::vector<int> columns;
  };
  // The length of each list is also the width that gets written: 10 * 0.5 = 5, 9 / 3 = 3, 4 * 1.5
  // = 6. With 1.5, columns 1 and 2 appear twice and columns 0 and 3 once.
  const MapCase maps[] = {
      {10, 2.0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
      {10, 0.5, {0, 2, 4, 6, 8}},
      {9, 1.0 / 3.0, {0, 3, 6}},
      {4, 1.5, {0, 1, 1, 2, 2, 3}},
  };
  for (const MapCase& m : maps) {
    // Two source rows of at most 60 bytes, so the values do not wrap and each names its own place:
    // column 4, channel 2 holds 14. A read from the second row would show as a value of at least 3
    // * width.
    std::vector<uint8_t> row(3 * m.width * 2);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i);
    tzm_test::GuardedBuffer dst(3 * 100);
    ASSERT_EQ(resize(row.data(), ImageSize{m.width, 2}, 3 * m.width, ImageRect{0, 0, m.width, 1},
                     dst.data(), 300, ImageSize{100, 1}, m.xf, 1.0, InterpNearest),
              StatusOk);
    for (size_t k = 0; k < m.columns.size(); ++k)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.data()[3 * k + c], 3 * m.columns[k] + c) << m.xf << " column " << k;
    // The destination is 100 pixels wide, so this is the first byte past the scaled row, and it
    // must not be touched.
    EXPECT_EQ(dst.data()[3 * m.columns.size()], 0xA5) << m.xf;
    EXPECT_TRUE(dst.GuardsIntact());
  }
  EXPECT_TRUE(FpStateIs(host_));

  // Every method through the DLL equals the static library's result.
  std::mt19937 rng(11 + cls);
  struct Case {
    int w, h;
    ImageRect roi;
    double xf, yf;
    int32_t interp;
  };
  const Case cases[] = {
      {23, 17, {0, 0, 23, 17}, 1.7, 0.6, InterpLinear},
      {23, 17, {3, 2, 15, 12}, 0.45, 2.25, InterpLinear},
      {23, 17, {0, 0, 23, 17}, 1.3, 1.9, InterpCubic},
      {23, 17, {5, 4, 18, 13}, 0.7, 0.55, InterpCubic},
      {31, 19, {0, 0, 31, 19}, 0.5, 0.25, InterpSuper},
      {31, 19, {1, 2, 29, 16}, 0.37, 0.61, InterpSuper},
      {31, 19, {0, 0, 31, 19}, 1.0 / 3.0, 0.7, InterpSuper},
      {12, 9, {2, 1, 9, 7}, 3.0, 1.5, InterpNearest},
  };
  for (const Case& c : cases) {
    // Source and destination rows carry 5 and 7 bytes of padding, so code that takes the step to
    // be 3 * width would drift from row to row.
    const int32_t srcStep = 3 * c.w + 5;
    std::vector<uint8_t> image(static_cast<size_t>(srcStep) * c.h);
    for (auto& b : image) b = static_cast<uint8_t>(rng());
    const int dw = 80, dh = 60;
    const int32_t dstStep = 3 * dw + 7;
    tzm_test::GuardedBuffer viaDll(static_cast<size_t>(dstStep) * dh);
    tzm_test::GuardedBuffer viaStatic(static_cast<size_t>(dstStep) * dh);
    const Status a = resize(image.data(), ImageSize{c.w, c.h}, srcStep, c.roi, viaDll.data(),
                            dstStep, ImageSize{dw, dh}, c.xf, c.yf, c.interp);
    // Checked before the static library runs, so a changed state can only come from the DLL call.
    EXPECT_TRUE(FpStateIs(host_));
    const Status b = tzmiResize_8u_C3R(image.data(), ImageSize{c.w, c.h}, srcStep, c.roi,
                                       viaStatic.data(), dstStep, ImageSize{dw, dh}, c.xf, c.yf,
                                       c.interp);
    ASSERT_EQ(a, StatusOk) << c.interp << " " << c.xf << "x" << c.yf;
    ASSERT_EQ(b, StatusOk);
    EXPECT_TRUE(viaDll.GuardsIntact());
    // Compares the whole buffers, including row padding and the area beyond the scaled image, so a
    // stray write by one side alone also shows.
    EXPECT_EQ(memcmp(viaDll.data(), viaStatic.data(), viaDll.size()), 0)
        << c.interp << " " << c.xf << "x" << c.yf;
  }
}

#if defined(_WIN64)
}  // namespace

// 64-bit Windows makes XMM6 to XMM15 callee-saved. TzmProbeXmm is called in
// place of an export, with the export's arguments: it keeps the caller's
// XMM6 to XMM15, loads a pattern into them, calls g_tzmProbeTarget with the
// arguments as they came, stores what the registers then hold, restores the
// caller's and returns the export's status. Its own return address waits in
// g_tzmProbeReturn meanwhile, so that the export finds its arguments where
// the caller put them.
extern "C" {
// C linkage and external visibility give the assembly below plain symbol names to refer to, hence
// the break in the unnamed namespace. The probe keeps its state in these globals, so one probed
// call has to finish before the next begins.
void* g_tzmProbeTarget;
void* g_tzmProbeReturn;
// Ten registers of 16 bytes each; movdqa faults on an address that is not 16-byte aligned.
alignas(16) uint8_t g_tzmProbeCaller[160];
alignas(16) uint8_t g_tzmProbePattern[160];
alignas(16) uint8_t g_tzmProbeAfter[160];
void TzmProbeXmm();
}

// The offset n * 16 - 96 puts XMM6 at byte 0 and XMM15 at byte 144 of a 160-byte area.
#define TZM_XMM_STORE(n, where) "movdqa %xmm" #n ", " where "+" #n "*16-96(%rip)\n\t"
#define TZM_XMM_LOAD(n, where) "movdqa " where "+" #n "*16-96(%rip), %xmm" #n "\n\t"
#define TZM_XMM_ALL(op, where)                                                          \
  op(6, where) op(7, where) op(8, where) op(9, where) op(10, where) op(11, where)      \
      op(12, where) op(13, where) op(14, where) op(15, where)
// Popping the return address first lets the inner call push its own into the same stack place, so
// stack arguments, shadow space and alignment are as in a direct call. R11 carries no argument and
// may be overwritten. RAX is not touched after the call, so the export's status passes through.
__asm__(".text\n\t"
        ".globl TzmProbeXmm\n\t.def TzmProbeXmm; .scl 2; .type 32; .endef\n"
        "TzmProbeXmm:\n\t"
        "popq %r11\n\t"
        "movq %r11, g_tzmProbeReturn(%rip)\n\t"
        TZM_XMM_ALL(TZM_XMM_STORE, "g_tzmProbeCaller")
        TZM_XMM_ALL(TZM_XMM_LOAD, "g_tzmProbePattern")
        "call *g_tzmProbeTarget(%rip)\n\t"
        TZM_XMM_ALL(TZM_XMM_STORE, "g_tzmProbeAfter")
        TZM_XMM_ALL(TZM_XMM_LOAD, "g_tzmProbeCaller")
        "pushq g_tzmProbeReturn(%rip)\n\t"
        "ret\n\t");

namespace {

// The export `index` as TzmProbeXmm, with the pattern set and the record
// of the last call cleared.
template <class Fn>
Fn ProbeOf(int index) {
  g_tzmProbeTarget = reinterpret_cast<void*>(TheDll().byName[index]);
  // 37 is odd, so the 160 bytes are all different (11, 48, 85 and so on) and registers that come
  // back swapped are caught as well as overwritten ones.
  for (int i = 0; i < 160; ++i) g_tzmProbePattern[i] = static_cast<uint8_t>(37 * i + 11);
  // Without the clearing, an earlier good result could pass for this call's. Call ProbeOf anew
  // before each probed call, since it also sets the target.
  memset(g_tzmProbeAfter, 0, sizeof g_tzmProbeAfter);
  return reinterpret_cast<Fn>(&TzmProbeXmm);
}

// Judges the most recent probed call only, so it has to be read before the next ProbeOf.
bool XmmKept() { return memcmp(g_tzmProbeAfter, g_tzmProbePattern, 160) == 0; }

TEST_P(DllCallTest, CalleeSavedXmmRegistersSurvive) {
  const tzm::CpuClass cls = GetParam();
  TZM_DLL_BIND_OR_SKIP(boundFwd, kFwd, cls);
  TZM_DLL_BIND_OR_SKIP(boundInv, kInv, cls);
  TZM_DLL_BIND_OR_SKIP(boundResize, kResize, cls);
  TZM_DLL_BIND_OR_SKIP(boundYuv, kYuv, cls);
  std::mt19937 rng(5 + cls);
  for (int index : {kFwd, kInv}) {
    Block b;
    // Samples lie in -256..255, the span whose ends the flat blocks of the DCT tests use.
    for (auto& v : b) v = static_cast<int16_t>(static_cast<int>(rng() % 512) - 256);
    ASSERT_EQ(ProbeOf<DctFn>(index)(b.data()), StatusOk);
    EXPECT_TRUE(XmmKept()) << kExportNames[index];
  }
  std::vector<uint8_t> image(3 * 37 * 23);
  for (auto& v : image) v = static_cast<uint8_t>(rng());
  // The 34 x 20 region scales to at most about 58 x 38 pixels here, which fits the 80 x 60
  // destination.
  const struct {
    double xf, yf;
    int32_t interp;
  } resizes[] = {{1.7, 0.6, InterpNearest}, {1.7, 0.6, InterpLinear}, {1.3, 1.9, InterpCubic},
                 {0.5, 0.25, InterpSuper},  {0.37, 0.61, InterpSuper}};
  for (const auto& r : resizes) {
    std::vector<uint8_t> out(3 * 80 * 60);
    ASSERT_EQ(ProbeOf<ResizeFn>(kResize)(image.data(), ImageSize{37, 23}, 3 * 37,
                                         ImageRect{1, 2, 34, 20}, out.data(), 3 * 80,
                                         ImageSize{80, 60}, r.xf, r.yf, r.interp),
              StatusOk);
    EXPECT_TRUE(XmmKept()) << "resize, interpolation " << r.interp;
  }
  // Both dimensions are even, so no pixel falls on an odd edge, and 38 is not a multiple of 16.
  // The chroma planes hold 19 * 3 = 57 samples.
  const int w = 38, h = 6;
  std::vector<uint8_t> y(w * h, 90), u(w / 2 * h / 2, 30), v(w / 2 * h / 2, 200), rgb(3 * w * h);
  const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  ASSERT_EQ(ProbeOf<YuvFn>(kYuv)(planes, rgb.data(), ImageSize{w, h}), StatusOk);
  EXPECT_TRUE(XmmKept()) << kExportNames[kYuv];
}
#endif

// Runs the suite once per listed class; one that the DLL lacks or this processor cannot run is
// reported as skipped by the binding macro.
INSTANTIATE_TEST_SUITE_P(Classes, DllCallTest, ::testing::ValuesIn(tzm_test::AllClasses()),
                         tzm_test::ClassParamName());

}  // namespace
