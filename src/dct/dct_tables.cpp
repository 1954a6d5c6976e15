// Constant tables of the vector classes' DCT row stages.
#include "dct/dct.h"

namespace tzm {

// Group g, output frequency v, position n: round(2^15 * kappa_g * lambda(v) * cos((2n+1) v pi /
// 16)). Group 0: kappa = cos(4pi/16) = 0.7071068 (rows 0 and 4) Group 1: kappa = cos(pi/16)  =
// 0.9807853 (rows 1 and 7) Group 2: kappa = cos(2pi/16) = 0.9238795 (rows 2 and 6) Group 3: kappa =
// cos(3pi/16) = 0.8314696 (rows 3 and 5)
// clang-format off
const int16_t DctGroupMatrix[4][8][4] = {
  {  // group 0
   { 16384,  16384,  16384,  16384},  // v=0
   { 22725,  19266,  12873,   4520},  // v=1
   { 21407,   8867,  -8867, -21407},  // v=2
   { 19266,  -4520, -22725, -12873},  // v=3
   { 16384, -16384, -16384,  16384},  // v=4
   { 12873, -22725,   4520,  19266},  // v=5
   {  8867, -21407,  21407,  -8867},  // v=6
   {  4520, -12873,  19266, -22725},  // v=7
  },
  {  // group 1
   { 22725,  22725,  22725,  22725},  // v=0
   { 31521,  26722,  17855,   6270},  // v=1
   { 29692,  12299, -12299, -29692},  // v=2
   { 26722,  -6270, -31521, -17855},  // v=3
   { 22725, -22725, -22725,  22725},  // v=4
   { 17855, -31521,   6270,  26722},  // v=5
   { 12299, -29692,  29692, -12299},  // v=6
   {  6270, -17855,  26722, -31521},  // v=7
  },
  {  // group 2
   { 21407,  21407,  21407,  21407},  // v=0
   { 29692,  25172,  16819,   5906},  // v=1
   { 27969,  11585, -11585, -27969},  // v=2
   { 25172,  -5906, -29692, -16819},  // v=3
   { 21407, -21407, -21407,  21407},  // v=4
   { 16819, -29692,   5906,  25172},  // v=5
   { 11585, -27969,  27969, -11585},  // v=6
   {  5906, -16819,  25172, -29692},  // v=7
  },
  {  // group 3
   { 19266,  19266,  19266,  19266},  // v=0
   { 26722,  22654,  15137,   5315},  // v=1
   { 25172,  10426, -10426, -25172},  // v=2
   { 22654,  -5315, -26722, -15137},  // v=3
   { 19266, -19266, -19266,  19266},  // v=4
   { 15137, -26722,   5315,  22654},  // v=5
   { 10426, -25172,  25172, -10426},  // v=6
   {  5315, -15137,  22654, -26722},  // v=7
  },
};
// clang-format on

// Inverse row stage: per coefficient row, added before the shift by 12.
// Row 0 carries 16 * 2^12, which adds exactly 16 to every sample before the
// column stage's final shift by 5 (rounding to nearest); the other rows add
// the fractions rho / 4096 = 1.4165, 1.1035, 0.8320, 0.5, 0.2222, 0.25, 0.1821,
// which pass through the column stage's truncating multiply-highs.
const int32_t DctInvRowBias[8] = {65536, 5802, 4520, 3408, 2048, 910, 1024, 746};

}  // namespace tzm
