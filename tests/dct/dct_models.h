// Scalar models for the DCT suites: the exact transforms in double precision,
// a 64-bit model of the generic class's integer kernels (masked to 32 bits,
// so the two's-complement wrap-around is stated independently of the code
// under test), and models of the vector classes' 16-bit and table arithmetic.
#ifndef TZM_TESTS_DCT_MODELS_H
#define TZM_TESTS_DCT_MODELS_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <array>
#include <cmath>
#include <random>

#include "dct/dct.h"
#include "dispatch/implementations.h"
#include "test_support.h"

namespace dct_test {

using Block = std::array<int16_t, 64>;
using Real = std::array<double, 64>;
using CoreFn = void (*)(const int16_t*, int16_t*);

// The exported entry and the transforms of one class.
struct ClassFns {
  // The cores read one block and write another, while the entries work on a single block in place
  // and return a status.
  CoreFn fwdCore, invCore;
  tzm::DctFn fwd, inv;
};

// `cls` indexes both arrays, so their order has to follow the numeric values of `CpuClass`:
// generic, mmx, sse, sse2.
inline ClassFns Fns(tzm::CpuClass cls) {
  const tzm::DctFn fwd[4] = {tzm::generic::Dct8x8Fwd, TZM_VECTOR_FN(tzm::mmx::Dct8x8Fwd),
                             TZM_VECTOR_FN(tzm::sse::Dct8x8Fwd),
                             TZM_VECTOR_FN(tzm::sse2::Dct8x8Fwd)};
  const tzm::DctFn inv[4] = {tzm::generic::Dct8x8Inv, TZM_VECTOR_FN(tzm::mmx::Dct8x8Inv),
                             TZM_VECTOR_FN(tzm::sse::Dct8x8Inv),
                             TZM_VECTOR_FN(tzm::sse2::Dct8x8Inv)};
  return {tzm::DctCoresOf(cls).fwd, tzm::DctCoresOf(cls).inv, fwd[cls], inv[cls]};
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a void SetUp or
// test body. In a helper it would end only the helper.
#define DCT_SKIP_UNLESS_RUNNABLE(cls) \
  if (!tzm_test::ClassRunsHere(cls)) GTEST_SKIP() << "processor lacks the class's instructions"

// `out` starts uninitialised, so the comparison in the caller also depends on the core writing all
// 64 values.
inline Block Apply(CoreFn core, const Block& in) {
  Block out;
  core(in.data(), out.data());
  return out;
}

inline Block Filled(int16_t v) {
  Block b;
  b.fill(v);
  return b;
}

// Both bounds are inclusive and must fit in 16 bits. The distribution's mapping is left to the
// standard library, so one seed may give other blocks on another platform.
inline Block RandomBlock(std::mt19937& rng, int lo, int hi) {
  std::uniform_int_distribution<int> dist(lo, hi);
  Block b;
  for (auto& v : b) v = static_cast<int16_t>(dist(rng));
  return b;
}

// Values piled at the edges of the 16-bit range and around zero.
inline Block ExtremeBlock(std::mt19937& rng) {
  static const int16_t kValues[] = {-32768, -32767, -16384, -1024, -257,  -1,
                                    0,      1,      255,    1023,  16383, 32767};
  // The distribution includes its upper bound, hence the last index and not the count.
  std::uniform_int_distribution<int> pick(0, sizeof(kValues) / sizeof(kValues[0]) - 1);
  Block b;
  for (auto& v : b) v = kValues[pick(rng)];
  return b;
}

// Mixes of the generators above: full 16-bit range, extremes, small ranges.
inline Block AnyBlock(std::mt19937& rng, int i) {
  // The kinds take turns by index, so a loop over `i` gives each kind a quarter of its blocks, and
  // a failing index tells which kind it was.
  switch (i % 4) {
    case 0:
      return RandomBlock(rng, -32768, 32767);
    case 1:
      return ExtremeBlock(rng);
    case 2:
      return RandomBlock(rng, -2048, 2047);
    default:
      return RandomBlock(rng, -256, 255);
  }
}

// ---------------------------------------------------------------------------
// Exact orthonormal 2-D DCT-II and its inverse.

inline double Lambda(int k) { return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0; }

// The halving and Lambda make the 1-D transform orthonormal, so the inverse uses the same table
// with the roles of the indices swapped. A flat block of s gains a factor of 2 * sqrt(2) in each
// pass and ends as 8 * s at DC.
inline double Basis(int pos, int freq) {
  return Lambda(freq) * std::cos((2 * pos + 1) * freq * M_PI / 16.0) / 2.0;
}

// Separable: rows go into `tmp`, then its columns are transformed. The result is indexed by
// vertical frequency u, then horizontal frequency v.
inline Real ExactFwd(const Block& f) {
  Real tmp{}, out{};
  for (int y = 0; y < 8; ++y)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += f[8 * y + x] * Basis(x, v);
      tmp[8 * y + v] = s;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += tmp[8 * y + v] * Basis(y, u);
      out[8 * u + v] = s;
    }
  return out;
}

// Sums over frequencies where ExactFwd sums over positions, with the same Basis values.
inline Real ExactInv(const Block& c) {
  Real tmp{}, out{};
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += c[8 * u + v] * Basis(x, v);
      tmp[8 * u + x] = s;
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += tmp[8 * u + x] * Basis(y, u);
      out[8 * y + x] = s;
    }
  return out;
}

// Halves go up for both signs: 2.5 gives 3 and -2.5 gives -2. There is no clamping, so the value
// must fit in 16 bits.
inline int16_t RoundHalfUp(double v) { return static_cast<int16_t>(std::floor(v + 0.5)); }

inline Block Rounded(const Real& r) {
  Block b;
  for (int i = 0; i < 64; ++i) b[i] = RoundHalfUp(r[i]);
  return b;
}

// ---------------------------------------------------------------------------
// Generic class: every operation in 64 bits, then reduced to 32 (W) or 16
// (Low16) bits two's complement.

inline int64_t W(int64_t v) {
  // The mask runs on an unsigned value and the upper half is then moved down by 2^32, so no signed
  // overflow takes part. 2147483648 becomes -2147483648.
  const uint64_t u = static_cast<uint64_t>(v) & 0xFFFFFFFFu;
  return u >= 0x80000000u ? static_cast<int64_t>(u) - (int64_t{1} << 32) : static_cast<int64_t>(u);
}

// Wraps where Sat16 clamps: 40000 becomes -25536.
inline int16_t Low16(int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v) & 0xFFFFu;
  return static_cast<int16_t>(u >= 0x8000u ? static_cast<int64_t>(u) - 0x10000 : u);
}

// Arithmetic shift of a 32-bit value held in 64 bits (floor division).
inline int64_t Sar(int64_t v, int s) { return W(v) >> s; }

// One 1-D pass on eight values. The row pass scales its results up by 16 * sqrt(2) and the column
// pass scales down by as much, so the two together are orthonormal. Both use the same multipliers;
// the 512-fold difference lies in the shifts, 12 against 21.
inline void GenericFwd1(const int64_t* x, int64_t* y, bool column) {
  // R is half of 2^S, so the shift rounds to nearest with halves going up.
  const int64_t R = column ? (1 << 20) : 2048;
  const int S = column ? 21 : 12;
  const int64_t s07 = W(x[0] + x[7]), s16 = W(x[1] + x[6]), s25 = W(x[2] + x[5]);
  const int64_t s34 = W(x[3] + x[4]);
  const int64_t d07 = W(x[0] - x[7]), d16 = W(x[1] - x[6]), d25 = W(x[2] - x[5]);
  const int64_t d34 = W(x[3] - x[4]);
  const int64_t a0 = W(s07 + s34), a1 = W(s16 + s25), a2 = W(s16 - s25), a3 = W(s07 - s34);
  // These two outputs need no multiplier. For a flat block of 100 the row pass gives 8 * 800 =
  // 6400, and the column pass (51200 + 32) >> 6 = 800, which is 8 * 100.
  if (column) {
    y[0] = Sar(a0 + a1 + 32, 6);
    y[4] = Sar(a0 - a1 + 32, 6);
  } else {
    y[0] = W(8 * W(a0 + a1));
    y[4] = W(8 * W(a0 - a1));
  }
  // A rotation with three products in place of four: y[2] is a3 * 42814 + a2 * 17734 and y[6] is
  // a3 * 17734 - a2 * 42813. The sums passed to Sar may exceed 32 bits, because Sar reduces them
  // before it shifts.
  const int64_t t = W(W(a2 + a3) * 17734);
  y[2] = Sar(W(a3 * 25080) + t + R, S);
  y[6] = Sar(t - W(a2 * 60547) + R, S);
  // 46341 / 4096 is 8 * sqrt(2), which brings d07 and d34 to the scale of p and q. This rounding
  // happens before the rotations, so it shows in the final values and cannot be folded into the
  // later shift.
  const int64_t r07 = Sar(W(d07 * 46341) + 2048, 12), r34 = Sar(W(d34 * 46341) + 2048, 12);
  const int64_t p = W(8 * W(d16 + d25)), q = W(8 * W(d16 - d25));
  const int64_t B = W(r07 + p), D = W(r34 + q), Bp = W(r07 - p), Dp = W(r34 - q);
  // Again three products per rotation: y[1] is B * 4017 + D * 799 and y[7] is B * 799 - D * 4017.
  // The second pair works likewise on Bp and Dp.
  const int64_t e1 = W(W(B + D) * 799);
  y[1] = Sar(e1 + W(B * 3218) + R, S);
  y[7] = Sar(e1 - W(D * 4816) + R, S);
  const int64_t e3 = W(W(Bp + Dp) * 3406);
  y[3] = Sar(e3 - W(Dp * 5681) + R, S);
  y[5] = Sar(e3 - W(Bp * 1130) + R, S);
}

// Rows first, then columns. The intermediate rounding makes this order visible in the results, so
// it has to match the kernel's.
inline Block GenericFwdModel(const Block& in) {
  Block mid, out;
  int64_t x[8], y[8];
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) x[k] = in[8 * r + k];
    GenericFwd1(x, y, false);
    // Stored coefficients wrap to 16 bits. A flat block of s stores 64 * s here, which fits for s
    // from -512 to 511; 512 would give 32768 and wrap to -32768.
    for (int k = 0; k < 8; ++k) mid[8 * r + k] = Low16(y[k]);
  }
  for (int c = 0; c < 8; ++c) {
    for (int k = 0; k < 8; ++k) x[k] = mid[8 * k + c];
    GenericFwd1(x, y, true);
    for (int k = 0; k < 8; ++k) out[8 * k + c] = Low16(y[k]);
  }
  return out;
}

// One 1-D inverse pass. `row` marks the second pass, which takes back the scale added by the
// first. A lone DC of 100 becomes 800 after the first pass, then (800 * 32768 + 2^20) >> 21 = 13.
inline void GenericInv1(const int64_t* c, int64_t* o, bool row) {
  const int64_t R = row ? (1 << 20) : 2048;
  const int S = row ? 21 : 12;
  // Odd inputs are rotated in pairs, 3 with 5 and 1 with 7, with three products each: t5 is c[3] *
  // 27246 + c[5] * 18205, and t1 is c[1] * 32139 + c[7] * 6393.
  const int64_t t = W(W(c[3] + c[5]) * 27246);
  const int64_t t5 = W(t - W(c[5] * 9041)), t3 = W(t - W(c[3] * 45451));
  const int64_t q = W(W(c[1] + c[7]) * 6393);
  const int64_t t1 = W(q + W(c[1] * 25746)), t7 = W(q - W(c[7] * 38531));
  // 5793 / 4096 is sqrt(2). The sum is shifted down before the product, so its low 12 bits are
  // lost, and the model has to lose them at the same point.
  const int64_t A = W(Sar(t1 + t5 + 2048, 12) * 5793), H = W(Sar(t3 + t7 + 2048, 12) * 5793);
  const int64_t P = W(W(t1 - t5) + W(t7 - t3)), Q = W(W(t1 - t5) - W(t7 - t3));
  const int64_t e = W(W(c[2] + c[6]) * 17734);
  const int64_t e2 = W(W(c[2] * 25080) + e), e6 = W(e - W(c[6] * 60547));
  const int64_t S0 = W(W(c[0] + c[4]) * 32768), D0 = W(W(c[0] - c[4]) * 32768);
  const int64_t E0 = W(S0 + e2), E3 = W(S0 - e2), E1 = W(D0 + e6), E2 = W(D0 - e6);
  // Outputs k and 7 - k share an even part and take the odd part with opposite signs.
  o[0] = Sar(E0 + A + R, S);
  o[7] = Sar(E0 - A + R, S);
  o[1] = Sar(E1 + P + R, S);
  o[6] = Sar(E1 - P + R, S);
  o[2] = Sar(E2 + Q + R, S);
  o[5] = Sar(E2 - Q + R, S);
  o[3] = Sar(E3 + H + R, S);
  o[4] = Sar(E3 - H + R, S);
}

// Columns first, then rows, the reverse of the forward model. The first pass stores 8 * d for a
// lone DC of d, so d from -4096 to 4095 fits in 16 bits.
inline Block GenericInvModel(const Block& in) {
  Block mid, out;
  int64_t c[8], o[8];
  for (int v = 0; v < 8; ++v) {
    for (int k = 0; k < 8; ++k) c[k] = in[8 * k + v];
    GenericInv1(c, o, false);
    for (int k = 0; k < 8; ++k) mid[8 * k + v] = Low16(o[k]);
  }
  for (int y = 0; y < 8; ++y) {
    for (int k = 0; k < 8; ++k) c[k] = mid[8 * y + k];
    GenericInv1(c, o, true);
    for (int k = 0; k < 8; ++k) out[8 * y + k] = Low16(o[k]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Vector classes: one lane of the 16-bit stages and the 32-bit row dot products.

inline int32_t Sat16(int64_t v) {
  return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int32_t>(v);
}
// Saturating sums are not associative: 30000 + 10000 - 10000 gives 22767 from left to right, but
// 30000 if the last two are combined first. The nesting of calls in the stages below is therefore
// part of the model.
inline int32_t Adds(int32_t a, int32_t b) { return Sat16(int64_t{a} + b); }
inline int32_t Subs(int32_t a, int32_t b) { return Sat16(int64_t{a} - b); }
// The shift wraps and does not saturate: 4096 shifted by 3 gives -32768.
inline int32_t Shl(int32_t a, int k) { return Low16(int64_t{a} * (1 << k)); }
// The high 16 bits of the signed product. Division truncates towards zero, so negative products
// are rounded away from it by hand: a = -1 with k = 27146 gives -1, not 0.
inline int32_t MulHi(int32_t a, int32_t k) {
  const int64_t p = int64_t{a} * k;
  return static_cast<int32_t>(p >= 0 ? p / 65536 : -((-p + 65535) / 65536));  // floor
}

// Forward column stage of one column; sse2 selects that class's outer sums.
inline void VectorFwdColumn(const int32_t* x, int32_t* u, bool sse2) {
  // Shifting by 3 keeps fraction bits through the 16-bit stage. The rotations multiply by tangents
  // only, so outputs lack a cosine factor, which the row stage's matrix supplies.
  const int32_t s16 = Shl(Adds(x[1], x[6]), 3), s25 = Shl(Adds(x[2], x[5]), 3);
  const int32_t a1 = Adds(s16, s25), a2 = Subs(s16, s25);
  int32_t a0, a3;
  // Here the four samples are added before the shift, in the other classes after it. With all four
  // at 1024, the sum 4096 shifts to -32768 here, while the other branch saturates at 32767. Within
  // [-1024, 1023] both branches agree.
  if (sse2) {
    a0 = Shl(Adds(Adds(x[0], x[7]), Adds(x[3], x[4])), 3);
    a3 = Shl(Subs(Adds(x[0], x[7]), Adds(x[3], x[4])), 3);
  } else {
    const int32_t s07 = Shl(Adds(x[0], x[7]), 3), s34 = Shl(Adds(x[3], x[4]), 3);
    a0 = Adds(s07, s34);
    a3 = Subs(s07, s34);
  }
  u[0] = Adds(a0, a1);
  u[4] = Subs(a0, a1);
  // The forced low bit makes these outputs 1 even for a column of zeros. The row stage's final
  // shift by 20 rounds so small a value away.
  u[2] = Adds(MulHi(a2, 27146), a3) | 1;
  u[6] = Subs(MulHi(a3, 27146), a2) | 1;
  // The inner differences are shifted by 4, not 3, because 23170 / 65536 is only half of the
  // wanted cos(pi/4).
  const int32_t d16 = Shl(Subs(x[1], x[6]), 4), d25 = Shl(Subs(x[2], x[5]), 4);
  const int32_t d34 = Shl(Subs(x[3], x[4]), 3), d07 = Shl(Subs(x[0], x[7]), 3);
  const int32_t p = MulHi(Adds(d16, d25), 23170) | 1, q = MulHi(Subs(d16, d25), 23170);
  const int32_t m1 = Adds(d34, q), m4 = Subs(d34, q), m3 = Adds(d07, p), m7 = Subs(d07, p);
  u[1] = Adds(MulHi(m1, 13036), m3) | 1;
  u[7] = Subs(MulHi(m3, 13036), m1);
  // The factor 43790 / 65536, tan(3 * pi / 16), is too large for a signed 16-bit multiplier. It is
  // written as -21746, which is 43790 - 65536, and the operand is added back.
  u[3] = Subs(m7, Adds(MulHi(m4, -21746), m4));
  u[5] = Adds(Adds(MulHi(m7, -21746), m7), m4);
}

// Columns first, then rows, unlike the generic model. Each row k takes the matrix of its own
// group, since the factor left over by the column stage depends on k.
inline Block VectorFwdModel(const Block& in, bool sse2) {
  int32_t mid[64];
  for (int c = 0; c < 8; ++c) {
    int32_t x[8], u[8];
    for (int k = 0; k < 8; ++k) x[k] = in[8 * k + c];
    VectorFwdColumn(x, u, sse2);
    for (int k = 0; k < 8; ++k) mid[8 * k + c] = u[k];
  }
  Block out;
  for (int k = 0; k < 8; ++k) {
    const int g = tzm::kDctRowGroup[k];
    const int32_t* w = mid + 8 * k;
    int32_t s[4], d[4];
    for (int n = 0; n < 4; ++n) {
      // These sums saturate too. A flat block of s holds 64 * s in row 0 and gives 128 * s here,
      // so s from -256 to 255 is exact and 256 would already clamp.
      s[n] = Adds(w[n], w[7 - n]);
      d[n] = Subs(w[n], w[7 - n]);
    }
    for (int v = 0; v < 8; ++v) {
      // Even frequencies are symmetric about the middle of the row and odd ones antisymmetric, so
      // four matrix columns serve all eight samples.
      const int32_t* z = (v % 2 == 0) ? s : d;
      // Half of 2^20, for rounding. Sar wraps the total to 32 bits before shifting, and only then
      // does Sat16 clamp to 16 bits.
      int64_t acc = 524288;
      for (int n = 0; n < 4; ++n) acc += int64_t{tzm::kDctGroupMatrix.m[g][v][n]} * z[n];
      out[8 * k + v] = static_cast<int16_t>(Sat16(Sar(acc, 20)));
    }
  }
  return out;
}

// Rows first, then columns, the reverse of the vector forward model.
inline Block VectorInvModel(const Block& in) {
  int32_t mid[64];
  for (int r = 0; r < 8; ++r) {
    const int g = tzm::kDctRowGroup[r];
    const int16_t* X = in.data() + 8 * r;
    for (int n = 0; n < 4; ++n) {
      // The bias goes into the even sum only, so it reaches both mirrored outputs, a + b and a -
      // b, with the same sign.
      int64_t a = tzm::DctInvRowBias[r], b = 0;
      for (int v = 0; v < 8; v += 2) a += int64_t{tzm::kDctGroupMatrix.m[g][v][n]} * X[v];
      for (int v = 1; v < 8; v += 2) b += int64_t{tzm::kDctGroupMatrix.m[g][v][n]} * X[v];
      mid[8 * r + n] = Sat16(Sar(W(a) + W(b), 12));
      mid[8 * r + 7 - n] = Sat16(Sar(W(a) - W(b), 12));
    }
  }
  Block out;
  for (int c = 0; c < 8; ++c) {
    int32_t r[8];
    for (int k = 0; k < 8; ++k) r[k] = mid[8 * k + c];
    // The same tangent factors as in the forward column stage, with -21746 again paired with an
    // added operand.
    const int32_t t3 = Adds(MulHi(r[3], -21746), r[3]), t5 = Adds(MulHi(r[5], -21746), r[5]);
    const int32_t P = Adds(t5, r[3]), Q = Subs(r[5], t3);
    const int32_t V = Adds(MulHi(r[7], 13036), r[1]), U = Subs(MulHi(r[1], 13036), r[7]);
    const int32_t b0 = Adds(V, P), b3 = Adds(U, Q), g1 = Subs(V, P), h1 = Subs(U, Q);
    // -19195 is 46341 - 65536, so adding the operand back multiplies by cos(pi/4).
    const int32_t s = Adds(g1, h1), b1 = Adds(s, MulHi(s, -19195));
    const int32_t e = Subs(g1, h1), b2 = Adds(MulHi(e, -19195), e);
    const int32_t E = Adds(MulHi(r[6], 27146), r[2]), G = Subs(MulHi(r[2], 27146), r[6]);
    const int32_t tp = Adds(r[4], r[0]), tm = Subs(r[0], r[4]);
    const int32_t a0 = Adds(tp, E), a3 = Subs(tp, E), a1 = Adds(tm, G), a2 = Subs(tm, G);
    const int32_t o[8] = {Adds(b0, a0), Adds(a1, b1), Adds(a2, b2), Adds(b3, a3),
                          Subs(a3, b3), Subs(a2, b2), Subs(a1, b1), Subs(a0, b0)};
    // No rounding term is added here; it comes from the row biases. With a lone DC of 4, r[0] is
    // 32 and r[1] and r[2] are 1, so o[0] = 34 gives 1 while o[3] = 31 gives 0. The shifted value
    // lies within [-1024, 1023] and needs no clamp.
    for (int y = 0; y < 8; ++y) out[8 * y + c] = static_cast<int16_t>(o[y] >> 5);
  }
  return out;
}

// Model of a class's forward and inverse transforms.
inline Block FwdModel(tzm::CpuClass cls, const Block& in) {
  // The mmx and sse classes share one forward model; only sse2 differs, in its outer sums.
  return cls == tzm::CpuClassGeneric ? GenericFwdModel(in)
                                     : VectorFwdModel(in, cls == tzm::CpuClassSse2);
}

inline Block InvModel(tzm::CpuClass cls, const Block& in) {
  // One inverse model stands for the three vector classes, which therefore have to agree on every
  // block.
  return cls == tzm::CpuClassGeneric ? GenericInvModel(in) : VectorInvModel(in);
}

inline std::string Show(const Block& b) {
  std::string s;
  for (int i = 0; i < 64; ++i) s += std::to_string(b[i]) + (i % 8 == 7 ? "\n" : " ");
  return s;
}

// `core` against `model` (a class's scalar model of its own arithmetic) over
// the whole 16-bit range, extremes and small ranges.
inline void ExpectMatchesModel(CoreFn core, Block (*model)(tzm::CpuClass, const Block&),
                               tzm::CpuClass cls) {
  // The seed depends on the class alone, so a failure comes back with the same blocks on the next
  // run.
  std::mt19937 rng(4 + cls);
  for (int i = 0; i < 40000; ++i) {
    const Block in = AnyBlock(rng, i);
    ASSERT_EQ(Apply(core, in), model(cls, in)) << "input\n" << Show(in);
  }
}

// In place equals out of place for `core`; a distinct source stays unchanged
// and nothing around the destination is written.
inline void ExpectInPlaceEqualsOutOfPlace(CoreFn core) {
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    Block src = AnyBlock(rng, i);
    const Block saved = src;
    // The destination is a guarded buffer of exactly one block, so a write past either end shows
    // in the guards.
    tzm_test::GuardedBuffer dst(sizeof(Block));
    core(src.data(), reinterpret_cast<int16_t*>(dst.data()));
    Block out;
    memcpy(out.data(), dst.data(), sizeof(out));
    ASSERT_TRUE(dst.GuardsIntact());
    ASSERT_EQ(src, saved);
    // The in-place run works on a copy, which leaves `src` intact for the failure message.
    Block copy = src;
    core(copy.data(), copy.data());
    ASSERT_EQ(copy, out) << Show(src);
  }
}

// A class's transform at block addresses 0, 1, 2, 8 and 9 bytes past a
// multiple of 16 (the odd ones included: a block may lie anywhere), for source
// and destination independently and in place through the entry: every
// placement gives `model`'s result, the source stays unchanged and nothing
// around the destination is written.
template <class Model>
inline void ExpectAnyAlignment(CoreFn core, tzm::DctFn entry, Model model, uint32_t seed) {
  std::mt19937 rng(seed);
  // A block starts at most 25 bytes in and takes 128, so at least 16 bytes before it and 103 after
  // it remain to reveal stray writes.
  alignas(16) uint8_t srcArea[256], dstArea[256];
  for (int i = 0; i < 64; ++i) {
    const Block in = AnyBlock(rng, i);
    const Block expected = model(in);
    for (int srcOff : {0, 1, 2, 8, 9}) {
      for (int dstOff : {0, 1, 2, 8, 9}) {
        // Refilled for each placement, since the previous offset left its results in bytes that
        // now count as surroundings.
        memset(dstArea, 0x5A, sizeof(dstArea));
        int16_t* src = reinterpret_cast<int16_t*>(srcArea + 16 + srcOff);
        int16_t* dst = reinterpret_cast<int16_t*>(dstArea + 16 + dstOff);
        memcpy(src, in.data(), sizeof(in));
        core(src, dst);
        Block out;
        // Copied out bytewise, because `dst` may be odd and must not be read directly as int16_t
        // here.
        memcpy(out.data(), dst, sizeof(out));
        ASSERT_EQ(out, expected) << srcOff << " " << dstOff;
        for (int b = 0; b < 16 + dstOff; ++b) ASSERT_EQ(dstArea[b], 0x5A);
        for (int b = 16 + dstOff + 128; b < 256; ++b) ASSERT_EQ(dstArea[b], 0x5A);
        Block src2;
        memcpy(src2.data(), src, sizeof(src2));
        ASSERT_EQ(src2, in);
      }
      // The entry has no separate destination, so it runs once per source offset, on a fresh copy
      // of the input.
      int16_t* block = reinterpret_cast<int16_t*>(srcArea + 16 + srcOff);
      memcpy(block, in.data(), sizeof(in));
      ASSERT_EQ(entry(block), StatusOk);
      Block out;
      memcpy(out.data(), block, sizeof(out));
      ASSERT_EQ(out, expected) << "in place at " << srcOff;
    }
  }
}

}  // namespace dct_test

#endif  // TZM_TESTS_DCT_MODELS_H
