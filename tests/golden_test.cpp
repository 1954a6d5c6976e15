// Golden digests: a fixed, deterministic set of calls per export, every
// call's status and output hashed, one SHA-256 per export and class compared
// with tests/golden_digests.txt. The file is the record of what every class
// produces; the same digests must come out on every machine and build.
//
//   tzm_golden_test            checks the classes this processor can run
//   tzm_golden_test --update   rewrites the file for those classes and
//                              prints what changed
//
// python/tests/golden_calls.py makes the same calls through the Python
// package and checks the same file: a change of the calls here is made there
// too.
//
// The call parameters come from the call's index alone, so a failing call
// is described again from its number. Nothing here does floating-point
// arithmetic: factors are exact binary values or literals, so the calls are
// the same whatever the compiler and processor.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fp_settings.h"
#include "sha256.h"
#include "test_support.h"
#include "tzm/tzm.h"

// The exports the call sets go through and the binding of one class: the
// linked library's, unless the build names a header that provides both
// (tests/win32/dll_golden.h: ZandorexTZM.dll loaded at run time).
#if defined(TZM_GOLDEN_EXPORTS)
#include TZM_GOLDEN_EXPORTS
#else
namespace golden_exports {
// These are constant expressions because DctFwd and DctInv are passed to RunDct as template
// arguments; a header that replaces this block has to keep them usable that way.
constexpr auto DctFwd = &tzmiDCT8x8Fwd_16s_C1I;
constexpr auto DctInv = &tzmiDCT8x8Inv_16s_C1I;
constexpr auto Resize = &tzmiResize_8u_C3R;
constexpr auto Yuv420ToRgb = &tzmiYUV420ToRGB_8u_P3C3;
using ScopedClass = tzm_test::ScopedClass;
}  // namespace golden_exports
#endif

namespace {

using tzm_test::Digest;
using tzm_test::Hex;
using tzm_test::Sha256;
using tzm_test::Sha256Of;

// The digests as they stood at build time. The tests compare with this copy, so a file rewritten
// by --update counts for them only after a rebuild.
const char kGoldenText[] =
#include "golden_digests.inc"
    ;

// SplitMix64: the same sequence on every platform and standard library.
class Rng {
 public:
  // The seed is the whole state, so two generators with the same seed give the same sequence, and
  // a copy continues on its own.
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // Unsigned arithmetic wraps modulo 2^64, which the additions and multiplications here rely on.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1.
  int32_t Below(int32_t n) { return static_cast<int32_t>((Next() >> 16) % static_cast<uint64_t>(n)); }
  // Both ends are included, so hi - lo + 1 must be positive and fit in 32 bits: Range(-3, 3) is -3
  // + Below(7), and the widest use here, -32768 to 32767, asks for Below(65536).
  int32_t Range(int32_t lo, int32_t hi) { return lo + Below(hi - lo + 1); }
  uint8_t Byte() { return static_cast<uint8_t>(Next() >> 40); }
  // Uses up one draw whatever the answer, so an added or removed Chance shifts the draws that
  // follow it.
  bool Chance(int32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// Gives each pair of tag and call index its own sequence. The tag sits above bit 40, clear of the
// index, and one mixing step turns the pair into the seed. Tags 1 and 2 are the two DCT
// directions, 3 and 4 the resize parameters and pixels, 5 and 6 the YUV ones; a new call set needs
// unused tags.
Rng CallRng(uint32_t exportTag, size_t call) {
  Rng mix((uint64_t{exportTag} << 40) ^ call);
  return Rng(mix.Next());
}

// While set, every export call is checked for leaving the floating-point
// state (controls and flags) as it found it; the first change is kept.
bool g_watchFp = false;
// Setting this to zero is enough to start a new watch: the next change finds a zero count and
// overwrites g_firstFpChange.
size_t g_fpChanges = 0;
std::string g_firstFpChange;

// Runs one export call and hands back its status. The snapshots sit directly around the call, so
// filling the buffers and hashing the output are not blamed on the library.
template <class Call>
Status Watched(const Call& call) {
  if (!g_watchFp) return call();
  const tzm_test::FpSnapshot before = tzm_test::ReadFpSnapshot();
  const Status s = call();
  const tzm_test::FpSnapshot after = tzm_test::ReadFpSnapshot();
  // The count goes up only when the states differ, since && stops early. The old count is what is
  // compared with zero, so the first change stores its text and later ones are just counted.
  if (!(after == before) && g_fpChanges++ == 0) {
    g_firstFpChange = tzm_test::Describe(before) + " became " + tzm_test::Describe(after);
  }
  return s;
}

// A call's record: its status, little-endian, then the bytes it leaves behind.
Digest HashCall(Status status, const uint8_t* bytes, size_t size) {
  Sha256 h;
  // The conversion is modulo 2^32, so a negative status has a fixed byte pattern too: -6 becomes
  // 0xFFFFFFFA and is hashed as FA FF FF FF.
  const uint32_t s = static_cast<uint32_t>(status);
  const uint8_t le[4] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                         static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 24)};
  h.Update(le, 4);
  // A call without output, such as the DCT on a null block, passes a null pointer with size 0 and
  // is recorded by its status alone.
  if (size > 0) h.Update(bytes, size);
  return h.Finish();
}

// ---------------------------------------------------------------------------
// DCT blocks (the same kinds of block for both directions).

constexpr size_t kDctCalls = 4096;

struct DctParams {
  int kind;
  bool null;
};

// The order is that of the cases in FillDctBlock: DescribeDct indexes this table with the same
// first draw that picks the case there.
const char* const kDctKindNames[] = {"uniform[-256,255]", "uniform[-1024,1023]", "uniform int16",
                                     "small[-3,3]",       "sparse",              "constant",
                                     "extremes",          "checker",             "ramp",
                                     "uniform[-2048,2047]"};

DctParams MakeDctParams(size_t call) {
  Rng rng = CallRng(1, call);
  return {rng.Below(10), call == 0};
}

int16_t Clip16(int64_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Fills b with the 64 coefficients of one call. The first draw picks the kind and must stay first,
// because DescribeDct repeats only that draw to name the block.
void FillDctBlock(uint32_t tag, size_t call, int16_t* b) {
  Rng rng = CallRng(tag, call);
  const int kind = rng.Below(10);
  // The sparse kind writes just a few positions and needs the rest to be zero.
  for (int i = 0; i < 64; ++i) b[i] = 0;
  switch (kind) {
    case 0:
      for (int i = 0; i < 64; ++i) b[i] = static_cast<int16_t>(rng.Range(-256, 255));
      break;
    case 1:
      for (int i = 0; i < 64; ++i) b[i] = static_cast<int16_t>(rng.Range(-1024, 1023));
      break;
    case 2:
      for (int i = 0; i < 64; ++i) b[i] = static_cast<int16_t>(rng.Range(-32768, 32767));
      break;
    case 3:
      for (int i = 0; i < 64; ++i) b[i] = static_cast<int16_t>(rng.Range(-3, 3));
      break;
    case 4: {
      const int n = rng.Range(1, 4);
      // Since C++17 the right side of an assignment is evaluated first, so the value is drawn
      // before its position; the other order would give other blocks. A position can come up
      // twice, and then the later value stays, so n is an upper limit for the non-zero
      // coefficients.
      for (int k = 0; k < n; ++k) b[rng.Below(64)] = static_cast<int16_t>(rng.Range(-2048, 2047));
      break;
    }
    case 5: {
      const int16_t v = static_cast<int16_t>(rng.Range(-2048, 2047));
      for (int i = 0; i < 64; ++i) b[i] = v;
      break;
    }
    case 6: {
      static const int16_t kEdges[] = {-32768, 32767, -1024, 1023, 0, -1, 1, 255, -256, -2048, 2047};
      // The bound 11 is the number of entries in kEdges and has to follow it.
      for (int i = 0; i < 64; ++i) b[i] = kEdges[rng.Below(11)];
      break;
    }
    case 7: {
      const int16_t a = static_cast<int16_t>(rng.Range(0, 2047));
      const int pattern = rng.Below(3);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          // Pattern 0 alternates the sign like a chessboard, 1 from column to column, 2 from row
          // to row. With a = 0 the block is all zero.
          const int odd = pattern == 0 ? (x + y) & 1 : pattern == 1 ? x & 1 : y & 1;
          b[8 * y + x] = static_cast<int16_t>(odd ? -a : a);
        }
      break;
    }
    case 8: {
      // The ramp ends at most at 1023 + 300 * 7 + 300 * 7 = 5223 and at least at -5224, so with
      // these ranges Clip16 passes the values through unchanged.
      const int base = rng.Range(-1024, 1023), dx = rng.Range(-300, 300), dy = rng.Range(-300, 300);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b[8 * y + x] = Clip16(base + dx * x + dy * y);
      break;
    }
    default:
      for (int i = 0; i < 64; ++i) b[i] = static_cast<int16_t>(rng.Range(-2048, 2047));
      break;
  }
}

// Needs the same kTag as the RunDct beside it in kExports; with another tag it would name the kind
// of a different block.
template <uint32_t kTag>
std::string DescribeDct(size_t call) {
  if (call == 0) return "null block";
  Rng rng = CallRng(kTag, call);
  return std::string("block ") + kDctKindNames[rng.Below(10)];
}

// Makes one in-place DCT call and hashes the status with the block as the call leaves it. Call 0
// is the null pointer check and has no block to hash.
template <uint32_t kTag, Status(TZM_CALL* kFn)(int16_t*)>
Digest RunDct(size_t call) {
  if (call == 0) return HashCall(Watched([] { return kFn(nullptr); }), nullptr, 0);
  int16_t block[64];
  FillDctBlock(kTag, call, block);
  const Status s = Watched([&] { return kFn(block); });
  uint8_t le[128];
  // Writes each coefficient low byte first, so the digest does not depend on the byte order of the
  // machine: -2 becomes FE FF.
  for (int i = 0; i < 64; ++i) {
    const uint16_t v = static_cast<uint16_t>(block[i]);
    le[2 * i] = static_cast<uint8_t>(v);
    le[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return HashCall(s, le, sizeof le);
}

// ---------------------------------------------------------------------------
// Resize.

constexpr size_t kResizeCalls = 16384;

// A factor and its value in 1/1024 units, for sizing the destination with
// integers only.
struct Factor {
  double value;
  // Approximate, 1024 standing for 1.0: 0.9 is held as 922. It only sizes the destination, so its
  // rounding does not touch the factor the library receives.
  int64_t q10;
  const char* kind;
};

// Draws a factor of one of four kinds. With below1 set the value stays under 1 in each of them: at
// most 0.5 for a reciprocal, 0.999 for a literal, 4095/4096 for the fractions, and a mantissa
// under 2 halved at least once.
Factor RandomFactor(Rng& rng, bool below1) {
  static const double kReciprocals[] = {0.5,
                                        0.3333333333333333,
                                        0.25,
                                        0.2,
                                        0.16666666666666666,
                                        0.14285714285714285,
                                        0.125};
  static const struct {
    double value;
    int64_t q10;
  } kLiterals[] = {{0.37, 379},  {0.75, 768},   {0.9, 922},   {0.66, 676},   {0.123, 126},
                   {0.999, 1023}, {0.6, 614},   {0.45, 461},  {0.05, 51},    {0.7, 717},
                   {1.6, 1638},  {1.25, 1280},  {1.5, 1536},  {2.5, 2560},   {1.001, 1025},
                   {1.0, 1024},  {2.0, 2048},   {3.0, 3072},  {1.37, 1403},  {0.97, 993}};
  // The first ten literals are the ones below1 may pick, so they must all be under 1. The 0.97 at
  // the end of the table is reached only without below1.
  const int literalsBelow1 = 10;
  switch (rng.Below(4)) {
    case 0: {
      const int k = rng.Below(7);
      // Entry k is 1 / (k + 2): k = 1 gives 0.333 with 1024 / 3 = 341, and k = 6 gives 0.125 with
      // 128.
      return {kReciprocals[k], 1024 / (k + 2), "reciprocal"};
    }
    case 1: {
      const int k = rng.Below(below1 ? literalsBelow1 : 20);
      return {kLiterals[k].value, kLiterals[k].q10, "literal"};
    }
    case 2: {
      // m / 4096, exact.
      const int32_t m = below1 ? rng.Range(100, 4095) : rng.Range(100, 3 * 4096);
      // The integer part is cut off: m = 100 gives the factor 0.0244140625 and 25 units.
      return {m * (1.0 / 4096), m / 4, "m/4096"};
    }
    default: {
      // A full 53-bit mantissa scaled by a power of two, exact.
      const uint64_t mant = rng.Next() >> 12;  // 52 bits
      // The exponent is drawn after the mantissa. The factor then lies in 0.125 up to 1 with
      // below1, and in 0.125 up to 4 without, the upper ends excluded.
      const int e = below1 ? rng.Range(-3, -1) : rng.Range(-3, 1);
      // The integer is below 2^53 and the divisor is 2^52, so both steps are exact and v lies in 1
      // up to 2. With mant = 2^51, v is 1.5 and q is 1024 + 512 = 1536; e = -1 then makes them
      // 0.75 and 768.
      double v = static_cast<double>((uint64_t{1} << 52) | mant) * (1.0 / 4503599627370496.0);
      int64_t q = 1024 + static_cast<int64_t>(mant >> 42);
      // At most one of these two loops runs, depending on the sign of e; for e = 0 neither does.
      for (int i = 0; i < e; ++i) v *= 2.0, q *= 2;
      for (int i = 0; i > e; --i) v *= 0.5, q /= 2;
      return {v, q, "mantissa"};
    }
  }
}

// Indexed by the picture kind, in the order of the cases in FillPicture, where kind 0 is the
// default branch.
const char* const kPictureNames[] = {"random", "constant", "gradient", "checker",
                                     "binary noise", "blocky", "channel extremes"};
constexpr int kPictureKinds = 7;

// Invalid arguments, applied to an otherwise valid call.
const char* const kFaultNames[] = {"null src",        "null dst",         "src width 0",
                                   "src height -3",   "src step 0",       "dst step -1",
                                   "roi x -1",        "roi y -1",         "roi width 0",
                                   "roi height -1",   "dst width 0",      "dst height -2",
                                   "roi x = width",   "roi y = height",   "x factor 0",
                                   "y factor -0.5",   "x factor NaN",     "y factor NaN",
                                   "interpolation 0", "interpolation 3",  "interpolation 16",
                                   "super upscaling", "super factor 1e-8"};
// Must equal both the number of names above and the number of cases in ApplyFault. It also bounds
// the draw of a fault, so a new fault changes which faults existing calls get, and with them the
// resize digests.
constexpr int kFaultKinds = 23;

// The arguments of one resize call before any fault. Buffers are sized from these values, and the
// faults are applied later to a ResizeCall, so an invalid argument never reaches an allocation.
struct ResizeParams {
  int32_t srcW, srcH, srcStep;
  ImageRect roi;
  int32_t dstW, dstH, dstStep;
  Factor xf, yf;
  int32_t interp;
  int picture;
  int fault[2];  // -1: none
};

// Gives 1 to 4 in 20 of 100 cases, 5 to 48 in 65 and 49 to 160 in the remaining 15.
int32_t PickSize(Rng& rng) {
  const int r = rng.Below(100);
  if (r < 20) return rng.Range(1, 4);
  if (r < 85) return rng.Range(5, 48);
  return rng.Range(49, 160);
}

// Derives the parameters from the call's index alone, so RunResize and DescribeResize agree on
// them without passing anything on. The order and number of the draws are part of the golden
// record: a draw added in the middle changes the parameters after it.
ResizeParams MakeResizeParams(size_t call) {
  Rng rng = CallRng(3, call);
  ResizeParams p;
  static const int32_t kMethods[] = {InterpNearest, InterpLinear, InterpCubic, InterpSuper};
  p.interp = kMethods[rng.Below(4)];
  p.srcW = PickSize(rng);
  p.srcH = PickSize(rng);
  // Limits the picture area: a source wider than 48 has at most 160 x 24 = 3840 pixels, a narrower
  // one at most 48 x 160 = 7680.
  if (p.srcW > 48 && p.srcH > 24) p.srcH = rng.Range(1, 24);
  p.srcStep = 3 * p.srcW + (rng.Chance(50) ? 0 : rng.Range(1, 9));
  // The corner lies inside the source, at most srcW - 1, which leaves at least one pixel of the
  // region there. Corners outside come only from the faults.
  p.roi.x = rng.Chance(40) ? 0 : rng.Below(p.srcW);
  p.roi.y = rng.Chance(40) ? 0 : rng.Below(p.srcH);
  // Width and height up to a few pixels past the edge (cropped by the call).
  p.roi.width = rng.Chance(40) ? p.srcW - p.roi.x : rng.Range(1, p.srcW - p.roi.x + 3);
  p.roi.height = rng.Chance(40) ? p.srcH - p.roi.y : rng.Range(1, p.srcH - p.roi.y + 3);
  // Without a fault InterpSuper gets only factors below 1; fault 21 makes the upscaling case.
  const bool below1 = p.interp == InterpSuper;
  p.xf = RandomFactor(rng, below1);
  p.yf = rng.Chance(30) ? p.xf : RandomFactor(rng, below1);
  // The region after cropping at the source's edge, at least 1 x 1, since the computed destination
  // size follows from the cropped part.
  const int64_t w = p.roi.width < p.srcW - p.roi.x ? p.roi.width : p.srcW - p.roi.x;
  const int64_t h = p.roi.height < p.srcH - p.roi.y ? p.roi.height : p.srcH - p.roi.y;
  // Turns an extent and a factor into a destination extent: 10 pixels at 341 units give 3410 /
  // 1024 = 3, moved by up to 2 either way and kept at 1 or more. The upper limit just bites at the
  // largest input: 160 pixels at 4094 units give 639, and 2 more would be 641. The second Chance
  // is drawn whatever the first one gave.
  auto dstExtent = [&rng](int64_t extent, int64_t q10) {
    int64_t d = extent * q10 / 1024;
    if (rng.Chance(60)) d += rng.Range(-2, 2);  // around the computed size, either side
    if (rng.Chance(5)) d = rng.Range(1, 8);     // much smaller than the ROI's image
    return static_cast<int32_t>(d < 1 ? 1 : d > 640 ? 640 : d);
  };
  p.dstW = dstExtent(w, p.xf.q10);
  p.dstH = dstExtent(h, p.yf.q10);
  p.dstStep = 3 * p.dstW + (rng.Chance(50) ? 0 : rng.Range(1, 9));
  p.picture = rng.Below(kPictureKinds);
  p.fault[0] = p.fault[1] = -1;
  if (rng.Chance(6)) {
    // About 6 calls in 100 are faulty, a quarter of those with a second draw, which may repeat the
    // first. With two different faults the status depends on which check the library makes first,
    // so that order enters the digest.
    p.fault[0] = rng.Below(kFaultKinds);
    if (rng.Chance(25)) p.fault[1] = rng.Below(kFaultKinds);
  }
  return p;
}

// Fills h rows of step bytes each. The colour, the cell size and the 12288 coarse bytes are drawn
// for every kind, also where unused, so pixel draws start at the same place in the sequence
// whatever the kind.
void FillPicture(Rng& rng, int kind, uint8_t* px, int32_t w, int32_t h, int32_t step) {
  // A braced list is evaluated from left to right, so the three bytes are drawn in a fixed order.
  const uint8_t c[3] = {rng.Byte(), rng.Byte(), rng.Byte()};
  const int cell = rng.Range(1, 4);
  std::vector<uint8_t> coarse(3 * 64 * 64);
  for (uint8_t& v : coarse) v = rng.Byte();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = px + static_cast<size_t>(y) * step;
    for (int32_t x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        uint8_t v;
        switch (kind) {
          case 1:
            v = c[ch];
            break;
          case 2:
            // Wraps modulo 256, which puts sharp jumps into the gradient: 250 at x = 0 is followed
            // by 1 at x = 1. The vertical slope differs per channel: 3, 6 and 9 a row.
            v = static_cast<uint8_t>(c[ch] + 7 * x + 3 * y * (ch + 1));
            break;
          case 3:
            v = ((x / cell + y / cell) & 1) ? 255 : 0;
            break;
          case 4:
            // One draw per channel, so a pixel can have any mix of 0 and 255.
            v = (rng.Next() >> 63) ? 255 : 0;
            break;
          case 5:
            // Each coarse entry covers 4 x 4 pixels: x = 9, y = 4 reads entry 64 * 1 + 2 = 66,
            // bytes 198 to 200. The remainders repeat the pattern after 256 pixels, more than
            // PickSize gives.
            v = coarse[3 * (64 * ((y / 4) % 64) + (x / 4) % 64) + ch];
            break;
          case 6:
            v = ch == 0 ? 0 : ch == 1 ? 255 : rng.Byte();
            break;
          default:
            v = rng.Byte();
            break;
        }
        row[3 * x + ch] = v;
      }
    // These draws fall between the rows, so for the kinds that draw per pixel the step also
    // changes the content of the rows below.
    for (int32_t i = 3 * w; i < step; ++i) row[i] = rng.Byte();  // padding, never used
  }
}

// The arguments as they are handed to the library, kept apart so that faults can change them. The
// pointers are borrowed from vectors that must outlive the call.
struct ResizeCall {
  const uint8_t* src;
  ImageSize srcSize;
  int32_t srcStep;
  ImageRect roi;
  uint8_t* dst;
  int32_t dstStep;
  ImageSize dstSize;
  double xf, yf;
  int32_t interp;
};

// The case numbers are the indexes of kFaultNames. The -1 of an unused slot falls to the default,
// so callers pass both slots untested. Faults apply in order on top of each other: 21 followed by
// 22 leaves the x factor at 1e-8, and 12 after 2 takes the width already set to 0.
void ApplyFault(int fault, ResizeCall& c) {
  switch (fault) {
    case 0: c.src = nullptr; break;
    case 1: c.dst = nullptr; break;
    case 2: c.srcSize.width = 0; break;
    case 3: c.srcSize.height = -3; break;
    case 4: c.srcStep = 0; break;
    case 5: c.dstStep = -1; break;
    case 6: c.roi.x = -1; break;
    case 7: c.roi.y = -1; break;
    case 8: c.roi.width = 0; break;
    case 9: c.roi.height = -1; break;
    case 10: c.dstSize.width = 0; break;
    case 11: c.dstSize.height = -2; break;
    case 12: c.roi.x = c.srcSize.width; break;
    case 13: c.roi.y = c.srcSize.height; break;
    case 14: c.xf = 0.0; break;
    case 15: c.yf = -0.5; break;
    case 16: c.xf = std::numeric_limits<double>::quiet_NaN(); break;
    case 17: c.yf = std::numeric_limits<double>::quiet_NaN(); break;
    case 18: c.interp = 0; break;
    case 19: c.interp = 3; break;
    case 20: c.interp = 16; break;
    case 21: c.interp = InterpSuper; c.xf = 1.5; break;
    // Sets the y factor to a plain 0.5 as well, so that the tiny x factor is the only unusual one.
    case 22: c.interp = InterpSuper; c.xf = 1e-8; c.yf = 0.5; break;
    default: break;
  }
}

// Describes the call from its index, using the same MakeResizeParams as RunResize. The text shows
// the arguments before the faults and lists the faults after them.
std::string DescribeResize(size_t call) {
  const ResizeParams p = MakeResizeParams(call);
  char text[400];
  // Seventeen significant digits are enough to get the same double back from the text.
  snprintf(text, sizeof text,
           "src %dx%d step %d, roi (%d,%d %dx%d), dst %dx%d step %d, factors %.17g (%s) x "
           "%.17g (%s), interpolation %d, picture %s",
           p.srcW, p.srcH, p.srcStep, p.roi.x, p.roi.y, p.roi.width, p.roi.height, p.dstW, p.dstH,
           p.dstStep, p.xf.value, p.xf.kind, p.yf.value, p.yf.kind, p.interp,
           kPictureNames[p.picture]);
  std::string s = text;
  for (int f : p.fault)
    if (f >= 0) s += std::string(", fault: ") + kFaultNames[f];
  return s;
}

// Makes one resize call and hashes its status and the whole destination. The pixels come from a
// sequence of their own, tag 4, so a change in how pictures are drawn leaves the parameters alone.
Digest RunResize(size_t call) {
  const ResizeParams p = MakeResizeParams(call);
  Rng rng = CallRng(4, call);
  std::vector<uint8_t> src(static_cast<size_t>(p.srcH) * p.srcStep);
  FillPicture(rng, p.picture, src.data(), p.srcW, p.srcH, p.srcStep);
  // Bytes the call does not write stay 0xCD and are hashed as well, including row padding and rows
  // beyond the output, so a stray write there changes the digest.
  std::vector<uint8_t> dst(static_cast<size_t>(p.dstH) * p.dstStep, 0xCD);
  ResizeCall c = {src.data(), {p.srcW, p.srcH}, p.srcStep,   p.roi,       dst.data(),
                  p.dstStep,  {p.dstW, p.dstH}, p.xf.value, p.yf.value, p.interp};
  for (int f : p.fault) ApplyFault(f, c);
  const Status s = Watched([&] {
    return golden_exports::Resize(c.src, c.srcSize, c.srcStep, c.roi, c.dst, c.dstStep,
                                  c.dstSize, c.xf, c.yf, c.interp);
  });
  // Hashes the buffer itself, not c.dst, which a fault may have set to null; the digest then
  // covers the untouched fill.
  return HashCall(s, dst.data(), dst.size());
}

// ---------------------------------------------------------------------------
// YUV 4:2:0 to RGB.

constexpr size_t kYuvCalls = 2048;

const char* const kYuvPictureNames[] = {"random", "constant", "extremes", "gradient",
                                        "random luma, extreme chroma", "chroma near 128"};
// The order is that of the cases in RunYuv, and the 7 drawn in MakeYuvParams is the number of
// entries.
const char* const kYuvFaultNames[] = {"null planes", "null dst", "width 0", "height -1",
                                      "null Y",      "null U",   "null V"};

struct YuvParams {
  int32_t w, h;
  int picture;
  int fault[2];
};

// Draws the size, picture and faults of a YUV call from its index. Odd widths and heights come up
// as well as even ones, so chroma samples that serve a partial pair at the edge are covered.
YuvParams MakeYuvParams(size_t call) {
  Rng rng = CallRng(5, call);
  YuvParams p;
  p.w = rng.Chance(85) ? rng.Range(1, 40) : rng.Range(41, 140);
  p.h = rng.Chance(85) ? rng.Range(1, 24) : rng.Range(25, 70);
  p.picture = rng.Below(6);
  p.fault[0] = p.fault[1] = -1;
  if (rng.Chance(4)) {
    p.fault[0] = rng.Below(7);
    if (rng.Chance(30)) p.fault[1] = rng.Below(7);
  }
  return p;
}

// Fills one plane whose rows follow each other without padding. The constant c is drawn for every
// kind, and chroma matters only for kinds 4 and 5, where luma stays random.
void FillPlane(Rng& rng, int kind, bool chroma, uint8_t* p, int32_t w, int32_t h) {
  const uint8_t c = rng.Byte();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v;
      switch (kind) {
        case 1: v = c; break;
        case 2: v = (rng.Next() >> 63) ? 255 : 0; break;
        case 3: v = static_cast<uint8_t>(c + 5 * x + 9 * y); break;
        case 4: v = chroma ? ((rng.Next() >> 63) ? 255 : 0) : rng.Byte(); break;
        case 5: v = chroma ? static_cast<uint8_t>(rng.Range(120, 136)) : rng.Byte(); break;
        default: v = rng.Byte(); break;
      }
      p[static_cast<size_t>(y) * w + x] = v;
    }
}

std::string DescribeYuv(size_t call) {
  const YuvParams p = MakeYuvParams(call);
  std::string s = std::to_string(p.w) + "x" + std::to_string(p.h) + ", picture " +
                  kYuvPictureNames[p.picture];
  for (int f : p.fault)
    if (f >= 0) s += std::string(", fault: ") + kYuvFaultNames[f];
  return s;
}

// Makes one YUV call and hashes its status and destination. The three planes are filled from one
// sequence, so the order Y, U, V is part of the record.
Digest RunYuv(size_t call) {
  const YuvParams p = MakeYuvParams(call);
  Rng rng = CallRng(6, call);
  // Chroma extents round up: a 5 x 3 picture has 3 x 2 samples in each chroma plane.
  const int32_t cw = (p.w + 1) / 2, ch = (p.h + 1) / 2;
  std::vector<uint8_t> y(static_cast<size_t>(p.w) * p.h), u(static_cast<size_t>(cw) * ch),
      v(u.size());
  FillPlane(rng, p.picture, false, y.data(), p.w, p.h);
  FillPlane(rng, p.picture, true, u.data(), cw, ch);
  FillPlane(rng, p.picture, true, v.data(), cw, ch);
  // Guard bytes after the picture are hashed too: a write past the end shows.
  std::vector<uint8_t> dst(3 * y.size() + 16, 0xCD);
  const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  // Kept apart from the array so that fault 0 can pass a null array while faults 4 to 6 null a
  // single plane in it.
  const uint8_t* const* planesArg = planes;
  uint8_t* dstArg = dst.data();
  ImageSize size = {p.w, p.h};
  // The faults change arguments only. The buffers keep the sizes drawn at first, and an unused
  // slot of -1 does nothing.
  for (int f : p.fault) {
    switch (f) {
      case 0: planesArg = nullptr; break;
      case 1: dstArg = nullptr; break;
      case 2: size.width = 0; break;
      case 3: size.height = -1; break;
      case 4: planes[0] = nullptr; break;
      case 5: planes[1] = nullptr; break;
      case 6: planes[2] = nullptr; break;
      default: break;
    }
  }
  const Status s = Watched([&] { return golden_exports::Yuv420ToRgb(planesArg, dstArg, size); });
  return HashCall(s, dst.data(), dst.size());
}

// ---------------------------------------------------------------------------
// Digests of whole call sets.

struct ExportCalls {
  // First half of the golden key. It must not contain a space, since ParseGolden splits lines at
  // white space.
  const char* name;
  size_t count;
  // Both functions must depend on the index alone: describe is run after the fact, for a call that
  // run has already made.
  Digest (*run)(size_t call);
  std::string (*describe)(size_t call);
};

const ExportCalls kExports[] = {
    {"dct_fwd", kDctCalls, RunDct<1, golden_exports::DctFwd>, DescribeDct<1>},
    {"dct_inv", kDctCalls, RunDct<2, golden_exports::DctInv>, DescribeDct<2>},
    {"resize", kResizeCalls, RunResize, DescribeResize},
    {"yuv420_to_rgb", kYuvCalls, RunYuv, DescribeYuv},
};

// The export digest is the SHA-256 of the calls' digests in order; the first
// byte of each call's digest is kept to find the first call that differs.
struct Result {
  std::string digest;
  std::string fingerprints;  // two hex digits per call
};

// Makes all calls of one export in order. With 4096 calls the digest covers 4096 * 32 bytes of
// call digests, and the fingerprints are 8192 hex digits.
Result RunExport(const ExportCalls& e) {
  Sha256 all;
  std::vector<uint8_t> firstBytes(e.count);
  for (size_t i = 0; i < e.count; ++i) {
    const Digest d = e.run(i);
    all.Update(d.data(), d.size());
    firstBytes[i] = d[0];
  }
  const Digest d = all.Finish();
  return {Hex(d.data(), d.size()), Hex(firstBytes.data(), firstBytes.size())};
}

// key: "<export> <class>"
using Golden = std::map<std::string, Result>;

// Shapes the written file only. Each line carries the index of its first call, so ParseGolden
// reads files with another line length too.
constexpr size_t kCallsPerLine = 64;

// Reads the text FormatGolden writes; the lines for one key may be spread over the file. Fields
// that are absent stay empty.
Golden ParseGolden(const std::string& text) {
  Golden g;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what, exportName, className, hex;
    size_t number = 0;
    // This also skips the header lines, whose fourth word is not a number. New header text has to
    // keep to that, or it would add an entry of its own.
    if (!(words >> what >> exportName >> className >> number >> hex)) continue;
    Result& r = g[exportName + " " + className];
    if (what == "digest") {
      r.digest = hex;
    } else if (what == "calls") {
      // Call 64 starts at character 128. A gap before it is filled with question marks, which
      // match no hex digit, so those calls count as different. The replacement cuts off whatever
      // followed, so the lines of one key must come in rising order.
      if (r.fingerprints.size() < 2 * number) r.fingerprints.resize(2 * number, '?');
      r.fingerprints.replace(2 * number, std::string::npos, hex);
    }
  }
  return g;
}

// The map gives its keys in sorted order, so equal content gives equal text; Update relies on this
// to tell whether the file needs writing.
std::string FormatGolden(const Golden& g) {
  std::ostringstream out;
  out << "# Golden digests of the four exports, one per export and processor class.\n"
         "# Each is the SHA-256 of the SHA-256s of a fixed set of calls (status and\n"
         "# output bytes); the calls are made by tests/golden_test.cpp. Regenerate\n"
         "# with `build/tests/tzm_golden_test --update`: a change here is a change of\n"
         "# the library's output.\n"
         "#\n"
         "# digest <export> <class> <calls> <sha-256>\n";
  for (const auto& [key, r] : g)
    out << "digest " << key << " " << r.fingerprints.size() / 2 << " " << r.digest << "\n";
  out << "#\n"
         "# The first byte of each call's digest, "
      << kCallsPerLine << " calls a line, to name the first call that differs.\n"
         "# calls <export> <class> <first call> <hex>\n";
  // Here i counts calls, so the character offset is 2 * i. substr stops at the end of the string,
  // which allows a shorter last line.
  for (const auto& [key, r] : g)
    for (size_t i = 0; 2 * i < r.fingerprints.size(); i += kCallsPerLine)
      out << "calls " << key << " " << i << " " << r.fingerprints.substr(2 * i, 2 * kCallsPerLine)
          << "\n";
  return out.str();
}

// The first call whose fingerprint differs, or -1.
long FirstDifferingCall(const Result& a, const Result& b) {
  const size_t n = a.fingerprints.size() < b.fingerprints.size() ? a.fingerprints.size()
                                                                 : b.fingerprints.size();
  for (size_t i = 0; i + 1 < n; i += 2)
    if (a.fingerprints.compare(i, 2, b.fingerprints, i, 2) != 0) return static_cast<long>(i / 2);
  // When the common part agrees but the lengths differ, the first call that only one side has is
  // the answer: 4096 characters against 8192 give call 2048.
  if (a.fingerprints.size() != b.fingerprints.size()) return static_cast<long>(n / 2);
  return -1;
}

// Counts over the calls both sides have. Only one byte per call is compared, so a changed call
// whose first byte happens to stay the same is not counted; the number is a lower limit.
size_t DifferingCalls(const Result& a, const Result& b) {
  size_t count = 0;
  for (size_t i = 0; i + 1 < a.fingerprints.size() && i + 1 < b.fingerprints.size(); i += 2)
    count += a.fingerprints.compare(i, 2, b.fingerprints, i, 2) != 0;
  return count;
}

// Explains a mismatch between two results of one export, for failure messages and for the list
// --update prints.
std::string Difference(const ExportCalls& e, const Result& want, const Result& got) {
  std::ostringstream s;
  if (want.fingerprints.size() != got.fingerprints.size())
    s << "calls " << want.fingerprints.size() / 2 << " -> " << got.fingerprints.size() / 2 << "; ";
  const long first = FirstDifferingCall(want, got);
  if (first < 0) {
    s << "the digest differs, the per-call fingerprints do not (a collision of one byte)";
  } else {
    s << DifferingCalls(want, got) << " of " << e.count << " calls differ; first: call " << first;
    // With more calls in the golden record than in the set, the first difference can be call
    // e.count itself, which has no parameters to describe.
    if (first < static_cast<long>(e.count)) s << " (" << e.describe(first) << ")";
  }
  return s.str();
}

// The classes this processor can bind, each with its results.
std::map<std::string, Result> RunAll(const std::vector<tzm::CpuClass>& classes,
                                     std::vector<std::string>* skipped) {
  std::map<std::string, Result> out;
  for (tzm::CpuClass cls : classes) {
    // Holds the class for one turn of the loop; the exports are run while it is in scope.
    golden_exports::ScopedClass bound(cls);
    if (!bound.ok()) {
      // The list is optional: a null pointer drops the names, and the class is passed over either
      // way.
      if (skipped) skipped->push_back(tzm_test::ClassName(cls));
      continue;
    }
    for (const ExportCalls& e : kExports)
      out[std::string(e.name) + " " + tzm_test::ClassName(cls)] = RunExport(e);
  }
  return out;
}

// Checks the hash itself against known answers, so that a golden mismatch can be put down to the
// calls and not to the digest code.
TEST(GoldenDigests, HashIsSha256) {
  const struct {
    std::string message;
    const char* digest;
  } kKnown[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& k : kKnown) {
    const Digest d = Sha256Of(k.message.data(), k.message.size());
    EXPECT_EQ(Hex(d.data(), d.size()), k.digest) << "message of " << k.message.size() << " bytes";
  }
  // Fed in pieces of every size, the same digest.
  const std::string m(300, 'x');
  const Digest whole = Sha256Of(m.data(), m.size());
  // The sizes run 1, 8, 15 and so on up to 127, with 57, 64 and 71 among them: pieces shorter
  // than, equal to and longer than SHA-256's 64-byte block.
  for (size_t piece = 1; piece < 130; piece += 7) {
    Sha256 h;
    for (size_t i = 0; i < m.size(); i += piece) h.Update(m.data() + i, std::min(piece, m.size() - i));
    EXPECT_EQ(h.Finish(), whole) << "pieces of " << piece;
  }
}

// The call set reaches every status the resize entry can give.
TEST(GoldenDigests, ResizeCallsReachEveryStatus) {
  // The checks come before any schedule's kernels run.
  if (tzm_test::ScheduleUnderTest() != nullptr) GTEST_SKIP() << "the same for every schedule";
  golden_exports::ScopedClass bound(tzm::CpuClassGeneric);
  ASSERT_TRUE(bound.ok());
  std::map<Status, int> seen;
  for (size_t i = 0; i < kResizeCalls; ++i) {
    const ResizeParams p = MakeResizeParams(i);
    // Calls without a fault are counted as StatusOk without being made; only the faulty ones are
    // run.
    if (p.fault[0] < 0 && p.fault[1] < 0) {
      ++seen[StatusOk];
      continue;
    }
    // Only the status matters here, so a constant source does instead of a drawn picture.
    std::vector<uint8_t> src(static_cast<size_t>(p.srcH) * p.srcStep, 1);
    std::vector<uint8_t> dst(static_cast<size_t>(p.dstH) * p.dstStep);
    ResizeCall c = {src.data(), {p.srcW, p.srcH}, p.srcStep,   p.roi,       dst.data(),
                    p.dstStep,  {p.dstW, p.dstH}, p.xf.value, p.yf.value, p.interp};
    for (int f : p.fault) ApplyFault(f, c);
    ++seen[golden_exports::Resize(c.src, c.srcSize, c.srcStep, c.roi, c.dst, c.dstStep,
                                  c.dstSize, c.xf, c.yf, c.interp)];
  }
  for (Status s : {StatusOk, StatusRoiOutsideSource, StatusBadSize, StatusNullPointer,
                   StatusBadStep, StatusBadInterpolation, StatusBadFactor})
    EXPECT_GT(seen[s], 0) << "status " << s;
}

TEST(GoldenDigests, EveryClassThisProcessorRuns) {
  const Golden golden = ParseGolden(kGoldenText);
  std::vector<std::string> skipped;
  const auto results = RunAll(tzm_test::AllClasses(), &skipped);
  for (const std::string& name : skipped) std::cout << "class " << name << " not run here\n";
  // An empty result is accepted only when a schedule was asked for that no class here has.
  // Otherwise the assertion below fails, so a run that compared nothing does not pass.
  if (results.empty() && tzm_test::ScheduleUnderTest() != nullptr) {
    GTEST_SKIP() << "no class has schedule " << tzm_test::ScheduleUnderTest() << " here";
  }
  ASSERT_FALSE(results.empty());
  for (const ExportCalls& e : kExports) {
    for (tzm::CpuClass cls : tzm_test::AllClasses()) {
      const std::string key = std::string(e.name) + " " + tzm_test::ClassName(cls);
      const auto got = results.find(key);
      if (got == results.end()) continue;
      const auto want = golden.find(key);
      if (want == golden.end()) {
        // Reported without ending the test, so the remaining classes and exports are still
        // compared.
        ADD_FAILURE() << e.name << ", class " << tzm_test::ClassName(cls)
                      << ": no golden digest; run tzm_golden_test --update";
        continue;
      }
      EXPECT_EQ(got->second.digest, want->second.digest)
          << e.name << ", class " << tzm_test::ClassName(cls) << ": "
          << Difference(e, want->second, got->second);
    }
  }
}

#if defined(TZM_TEST_X87_AT_64_BITS)
// This build of the suite starts as a host built with the compiler's own
// start-up code does: the x87 unit at 64-bit precision. The other tests run
// in that state.
TEST(GoldenDigests, HostStartsWithTheX87At64BitPrecision) {
  // Bits 8 and 9 of the x87 control word hold the precision; both set means a 64-bit significand.
  EXPECT_EQ(tzm_test::X87Control() & 0x300, 0x300);
}
#endif

// A host's own floating-point settings change neither the bytes of any class
// nor the host's state: every call gives the state back as it found it,
// controls and exception flags.
class GoldenUnderFpSetting : public ::testing::TestWithParam<tzm_test::FpSetting> {};

// Runs the full call sets for each class under one setting and expects the same digests as without
// it, with Watched comparing the state around each call.
TEST_P(GoldenUnderFpSetting, EveryClassGivesItsDigestsAndTheCallersState) {
  const Golden golden = ParseGolden(kGoldenText);
  bool ran = false;
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    golden_exports::ScopedClass bound(cls);
    if (!bound.ok()) continue;
    // Declared outside the inner block, so that the results outlive the setting and are compared
    // after it has ended.
    std::map<std::string, Result> results;
    {
      tzm_test::ScopedFpSetting setting(GetParam());
      // The skip returns from the test here, before g_watchFp is set, so watching is not left on
      // for later tests.
      if (!setting.ok()) GTEST_SKIP() << GetParam().name << ": not available here";
      g_watchFp = true;
      g_fpChanges = 0;
      for (const ExportCalls& e : kExports) results[e.name] = RunExport(e);
      g_watchFp = false;
    }
    ran = true;
    EXPECT_EQ(g_fpChanges, 0u) << tzm_test::ClassName(cls) << ": calls that changed the state; first: "
                               << g_firstFpChange;
    for (const ExportCalls& e : kExports) {
      const std::string key = std::string(e.name) + " " + tzm_test::ClassName(cls);
      const auto want = golden.find(key);
      // Has to be an assertion that ends the test, because want is dereferenced next.
      ASSERT_NE(want, golden.end()) << key;
      EXPECT_EQ(results[e.name].digest, want->second.digest)
          << key << ": " << Difference(e, want->second, results[e.name]);
    }
  }
  if (!ran && tzm_test::ScheduleUnderTest() != nullptr) {
    GTEST_SKIP() << "no class has schedule " << tzm_test::ScheduleUnderTest() << " here";
  }
  EXPECT_TRUE(ran);
}

// Factors that are subnormal doubles, which denormals-are-zero would read as
// zero (a bad factor), give under every setting what they give by default.
TEST_P(GoldenUnderFpSetting, SubnormalFactorsKeepTheirValue) {
  // The smallest positive double; the other tiny factors below, 1e-310 and 2.5e-320, are subnormal
  // as well, being under about 2.2e-308.
  constexpr double kSubnormal = 4.9406564584124654e-324;  // 2^-1074
  static const struct {
    int32_t method;
    double xFactor, yFactor;
  } kCases[] = {{InterpNearest, kSubnormal, 1.5},   {InterpLinear, 1.5, kSubnormal},
                {InterpCubic, kSubnormal, 2.0},     {InterpCubic, 1e-310, 1e-310},
                {InterpSuper, 0.5, 2.5e-320}};
  std::vector<uint8_t> src(3 * 8 * 8);
  Rng rng(9);
  for (uint8_t& b : src) b = rng.Byte();
  for (tzm::CpuClass cls : tzm_test::AllClasses()) {
    golden_exports::ScopedClass bound(cls);
    if (!bound.ok()) continue;
    for (const auto& c : kCases) {
      // One resize of the 8 x 8 source, with rows of 24 bytes, into a 12 x 12 destination with
      // rows of 36. Only the buffer differs between the two runs.
      auto call = [&](std::vector<uint8_t>* dst) {
        return golden_exports::Resize(src.data(), ImageSize{8, 8}, 24, ImageRect{0, 0, 8, 8},
                                      dst->data(), 36, ImageSize{12, 12}, c.xFactor, c.yFactor,
                                      c.method);
      };
      // Both buffers start with the same fill, so bytes the call leaves alone compare equal. The
      // reference is the same class without the setting, not a golden digest.
      std::vector<uint8_t> want(36 * 12, 0xCD), got(want);
      const Status wantStatus = call(&want);
      Status gotStatus;
      {
        tzm_test::ScopedFpSetting setting(GetParam());
        if (!setting.ok()) GTEST_SKIP() << GetParam().name << ": not available here";
        gotStatus = call(&got);
      }
      // Compared after the block, when the setting is no longer in scope.
      EXPECT_EQ(gotStatus, wantStatus) << tzm_test::ClassName(cls) << " method " << c.method;
      EXPECT_EQ(got, want) << tzm_test::ClassName(cls) << " method " << c.method;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, GoldenUnderFpSetting,
                         ::testing::ValuesIn(tzm_test::HostFpSettings()),
                         [](const ::testing::TestParamInfo<tzm_test::FpSetting>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants each name once, so the names of the settings must keep to that.
                           return std::string(info.param.name);
                         });

// Rewrites the golden file with the classes this processor runs (the others
// keep their lines) and prints what changed.
int Update(const char* path) {
  // Used when the file cannot be opened. Otherwise the text on disk takes its place, so a second
  // update builds on the first without a rebuild between them.
  std::string oldText = kGoldenText;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      oldText = s.str();
    }
  }
  const Golden old = ParseGolden(oldText);
  // Starts as a copy, which is how classes that cannot run here keep their entries.
  Golden updated = old;
  std::vector<std::string> skipped;
  const auto results = RunAll(tzm_test::AllClasses(), &skipped);
  int changed = 0;
  for (const ExportCalls& e : kExports) {
    for (tzm::CpuClass cls : tzm_test::AllClasses()) {
      const std::string key = std::string(e.name) + " " + tzm_test::ClassName(cls);
      const auto got = results.find(key);
      if (got == results.end()) continue;
      const auto was = old.find(key);
      if (was == old.end()) {
        printf("%-28s new\n", key.c_str());
        ++changed;
      } else if (was->second.digest != got->second.digest) {
        printf("%-28s changed: %s\n", key.c_str(), Difference(e, was->second, got->second).c_str());
        ++changed;
      } else {
        printf("%-28s unchanged\n", key.c_str());
      }
      // Stored even when the digest is unchanged, which also fills in fingerprints the old file
      // may have lacked.
      updated[key] = got->second;
    }
  }
  for (const std::string& name : skipped) printf("class %s not run here: its digests are kept\n", name.c_str());
  const std::string text = FormatGolden(updated);
  // Compares the text, not the digests, so a change of the header or the line length rewrites the
  // file although no digest changed.
  if (text != oldText) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
      fprintf(stderr, "cannot write %s\n", path);
      return 1;
    }
  }
  // The count includes digests that are new.
  printf("%d digest%s changed; %s %s\n", changed, changed == 1 ? "" : "s", path,
         text != oldText ? "written" : "unchanged");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--update") == 0) {
      // The argument after --update is taken as the path, whatever it is; without one the path set
      // by the build is used. The tests are not run in this mode.
      const char* path = i + 1 < argc ? argv[i + 1] : TZM_GOLDEN_FILE;
      return Update(path);
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
