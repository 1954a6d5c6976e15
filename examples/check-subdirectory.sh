#!/usr/bin/env bash
# Builds the C example with tzm as a subdirectory of its project
# (add_subdirectory, the ZandorexTZM:: alias targets), runs it, and checks
# that tzm left the host's settings alone: no build type written into the
# host's cache, and none of tzm's tests or tools built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$root/examples" -B "$work/build" -DTZM_SOURCE_DIR="$root" >/dev/null
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$work/build/CMakeCache.txt")"
[ -z "$build_type" ] || { echo "the host's build type became '$build_type'"; exit 1; }
cmake --build "$work/build" >/dev/null
"$work/build/yuv_pixel"
"$work/build/yuv_pixel_static"
if find "$work/build" -name 'tzm_*_test' -o -name tzm -type f | grep -q .; then
  echo "tests or tools were built inside the host project"
  exit 1
fi
echo "subdirectory check passed"
