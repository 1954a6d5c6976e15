// 8x8 DCT: the per-class transform routines, their shared constants, and the
// class table that says which class runs which (dct_classes.cpp). The
// transforms live in dct_fwd_generic.cpp, dct_inv_generic.cpp (generic),
// dct_mmx.cpp and dct_sse.cpp (both over dct_m64.h), dct_fwd_sse2.cpp and
// dct_inv_sse2.cpp.
//
// Block layout: 64 int16 values, row-major. Samples f(y, x) sit at element
// 8y + x; coefficients F(u, v) (u vertical, v horizontal frequency) at 8u + v.
#ifndef TZM_DCT_DCT_H
#define TZM_DCT_DCT_H

#include <stdint.h>

#include "dispatch/schedule.h"
#include "dispatch/types.h"

namespace tzm {

// The constants of the vector classes' table-driven row stages, each once:
// round(2^15 cos(i pi/16) cos(j pi/16)) for 1 <= i <= 4 and i <= j <= 7, read
// through DctCosProduct for any order of i and j. Beside each, the product
// before rounding.
constexpr int16_t kDctCosProduct[4][8] = {
    // i = 1: 31520.84, 29691.98, 26722.08, 22725.26, 17855.12, 12298.82, 6269.89
    {0, 31521, 29692, 26722, 22725, 17855, 12299, 6270},
    // i = 2: 27969.24, 25171.65, 21406.73, 16819.16, 11585.24, 5906.10
    {0, 0, 27969, 25172, 21407, 16819, 11585, 5906},
    // i = 3: 22653.89, 19265.55, 15136.84, 10426.44, 5315.35
    {0, 0, 0, 22654, 19266, 15137, 10426, 5315},
    // i = 4: 16384.00, 12872.83, 8866.96, 4520.34
    {0, 0, 0, 0, 16384, 12873, 8867, 4520},
};

constexpr int16_t DctCosProduct(int32_t i, int32_t j) {
  return i <= j ? kDctCosProduct[i - 1][j] : kDctCosProduct[j - 1][i];
}

// The four 8x4 matrices of the row stages, one per row group:
// M[g][v][n] = round(2^15 kappa_g lambda(v) cos((2n+1) v pi/16)), v the output
// frequency, n the position 0..3, lambda(0) = 1/sqrt(2) = cos(4pi/16),
// lambda(v) = 1 otherwise. The group scales kappa_g are cos(4pi/16),
// cos(pi/16), cos(2pi/16), cos(3pi/16); they undo the scales the 16-bit column
// stages leave on each row. cos((2n+1) v pi/16) is +-cos(j pi/16) for one j
// in 1..7, so every entry is +-DctCosProduct(kappa index, j).
struct DctMatrices {
  int16_t m[4][8][4];
};

constexpr DctMatrices MakeDctGroupMatrix() {
  constexpr int32_t kKappa[4] = {4, 1, 2, 3};
  DctMatrices r{};
  for (int32_t g = 0; g < 4; ++g) {
    for (int32_t v = 0; v < 8; ++v) {
      for (int32_t n = 0; n < 4; ++n) {
        int32_t a = ((2 * n + 1) * v) % 32;  // the angle in units of pi/16
        if (a > 16) a = 32 - a;              // cos(a) = cos(2pi - a)
        int32_t sign = 1;
        if (a > 8) {  // cos(a) = -cos(pi - a)
          a = 16 - a;
          sign = -1;
        }
        const int32_t j = v == 0 ? 4 : a;  // lambda(0) cos(0) = cos(4pi/16)
        r.m[g][v][n] = static_cast<int16_t>(sign * DctCosProduct(kKappa[g], j));
      }
    }
  }
  return r;
}

constexpr DctMatrices kDctGroupMatrix = MakeDctGroupMatrix();

// The same entries reordered for the vector classes' multiply-adds: four
// (64-bit) or eight (128-bit) 16-bit values per row of a table, per group.
struct DctRowTable64 {
  int16_t t[4][8][4];
};
struct DctRowTable128 {
  int16_t t[4][4][8];
};

// Forward, 64-bit: for v = 0, 2, 4, 6 two vectors (M[v][0], M[v][1],
// M[v+1][0], M[v+1][1]) and (M[v][2], M[v][3], M[v+1][2], M[v+1][3]), to be
// multiplied pairwise with (s0, s1, d0, d1) and (s2, s3, d2, d3).
constexpr DctRowTable64 MakeDctFwdRows64() {
  DctRowTable64 r{};
  for (int32_t g = 0; g < 4; ++g) {
    for (int32_t v = 0; v < 8; v += 2) {
      for (int32_t h = 0; h < 2; ++h) {
        int16_t* row = r.t[g][v + h];
        row[0] = kDctGroupMatrix.m[g][v][2 * h];
        row[1] = kDctGroupMatrix.m[g][v][2 * h + 1];
        row[2] = kDctGroupMatrix.m[g][v + 1][2 * h];
        row[3] = kDctGroupMatrix.m[g][v + 1][2 * h + 1];
      }
    }
  }
  return r;
}

// The frequency pairs (a, b) the inverse row stages combine.
constexpr int32_t kDctInvPairs[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};

// Inverse, 64-bit: for n = 0 and 2, four vectors (M[a][n], M[b][n],
// M[a][n+1], M[b][n+1]) for the pairs (a, b), to be multiplied pairwise with
// (Xa, Xb, Xa, Xb).
constexpr DctRowTable64 MakeDctInvRows64() {
  DctRowTable64 r{};
  for (int32_t g = 0; g < 4; ++g) {
    for (int32_t h = 0; h < 2; ++h) {
      for (int32_t p = 0; p < 4; ++p) {
        const int32_t a = kDctInvPairs[p][0], b = kDctInvPairs[p][1], n = 2 * h;
        int16_t* row = r.t[g][4 * h + p];
        row[0] = kDctGroupMatrix.m[g][a][n];
        row[1] = kDctGroupMatrix.m[g][b][n];
        row[2] = kDctGroupMatrix.m[g][a][n + 1];
        row[3] = kDctGroupMatrix.m[g][b][n + 1];
      }
    }
  }
  return r;
}

// Forward, 128-bit: (M[v][n], M[v][n+1]) for v = 0..3 and n = 0, then
// n = 2, then the same for v = 4..7; each vector is multiplied with
// (s_n, s_n+1, d_n, d_n+1) repeated.
constexpr DctRowTable128 MakeDctFwdRows128() {
  DctRowTable128 r{};
  for (int32_t g = 0; g < 4; ++g) {
    for (int32_t q = 0; q < 2; ++q) {
      for (int32_t h = 0; h < 2; ++h) {
        for (int32_t k = 0; k < 4; ++k) {
          r.t[g][2 * q + h][2 * k] = kDctGroupMatrix.m[g][4 * q + k][2 * h];
          r.t[g][2 * q + h][2 * k + 1] = kDctGroupMatrix.m[g][4 * q + k][2 * h + 1];
        }
      }
    }
  }
  return r;
}

// Inverse, 128-bit: (M[a][n], M[b][n]) for n = 0..3, one vector per pair
// (a, b); each is multiplied with the coefficient pair (Xa, Xb) repeated.
constexpr DctRowTable128 MakeDctInvRows128() {
  DctRowTable128 r{};
  for (int32_t g = 0; g < 4; ++g) {
    for (int32_t p = 0; p < 4; ++p) {
      for (int32_t n = 0; n < 4; ++n) {
        r.t[g][p][2 * n] = kDctGroupMatrix.m[g][kDctInvPairs[p][0]][n];
        r.t[g][p][2 * n + 1] = kDctGroupMatrix.m[g][kDctInvPairs[p][1]][n];
      }
    }
  }
  return r;
}

// Inverse row stage: per coefficient row, added before the shift by 12.
// Row 0 carries 16 * 2^12, which adds exactly 16 to every sample before the
// column stage's final shift by 5 (rounding to nearest); the other rows add
// the fractions rho / 4096 = 1.4165, 1.1035, 0.8320, 0.5, 0.2222, 0.25, 0.1821,
// which pass through the column stage's truncating multiply-highs.
constexpr int32_t DctInvRowBias[8] = {65536, 5802, 4520, 3408, 2048, 910, 1024, 746};

// Row group of each row of the intermediate (forward) or coefficient row (inverse).
constexpr int32_t kDctRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Second operands of the vector classes' 16-bit multiply-highs.
constexpr int16_t kDctTan1 = 13036;     // tan(pi/16) * 2^16
constexpr int16_t kDctTan2 = 27146;     // tan(2pi/16) * 2^16
constexpr int16_t kDctTan3m1 = -21746;  // (tan(3pi/16) - 1) * 2^16; m + mulhi(m, .) ~ m tan(3pi/16)
constexpr int16_t kDctCos4 = 23170;     // cos(4pi/16) * 2^15
constexpr int16_t kDctCos4m1 = -19195;  // (cos(4pi/16) - 1) * 2^16; m + mulhi(m, .) ~ m cos(4pi/16)

// Rounding of the forward row stage: half of the final shift by 20.
constexpr int32_t kDctFwdRowRound = 1 << 19;
constexpr int32_t kDctFwdRowShift = 20;
constexpr int32_t kDctInvRowShift = 12;
constexpr int32_t kDctInvColumnShift = 5;

// Transform routines, one per class: read src, write dst. src and dst may be
// the same block; a distinct src is left unchanged.
#define TZM_DECLARE_DCT_CORES(ns)                       \
  namespace ns {                                        \
  void Dct8x8FwdCore(const int16_t* src, int16_t* dst); \
  void Dct8x8InvCore(const int16_t* src, int16_t* dst); \
  }
TZM_DECLARE_DCT_CORES(generic)
TZM_DECLARE_DCT_CORES(mmx)
TZM_DECLARE_DCT_CORES(sse)
TZM_DECLARE_DCT_CORES(sse2)
TZM_DECLARE_DCT_CORES(generic_sse2)
TZM_DECLARE_DCT_CORES(generic_avx2)
TZM_DECLARE_DCT_CORES(generic_neon)
TZM_DECLARE_DCT_CORES(sse2_avx2)
#undef TZM_DECLARE_DCT_CORES

using DctCoreFn = void (*)(const int16_t* src, int16_t* dst);

// The transforms one class runs.
struct DctClassCores {
  DctCoreFn fwd;
  DctCoreFn inv;
};

// Indexed by CpuClass: each class's schedules, best first, with the reasons,
// and the transforms each class's entries run now (dct_classes.cpp).
extern const ScheduleList kDctSchedules[kCpuClassCount];
extern const void* g_dctBound[kCpuClassCount];

static inline const DctClassCores& DctCoresOf(CpuClass cpuClass) {
  return *static_cast<const DctClassCores*>(BoundKernels(&g_dctBound[cpuClass]));
}

}  // namespace tzm

#endif  // TZM_DCT_DCT_H
