#!/usr/bin/env bash
# Installs tzm from an existing build tree into a temporary prefix and builds
# the example against it with CMake (shared and static library) and with
# pkg-config (shared library), then runs the three programs.
# Usage: examples/check-install.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "-- example through find_package(ZandorexTZM)"
cmake -S "$root/examples" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/yuv_pixel"
"$work/cmake-build/yuv_pixel_static"
"$work/cmake-build/resize_half"

echo "-- example with cc and pkg-config zandorextzm: shared, static archive, fully static"
pcdir="$(dirname "$(find "$prefix" -name zandorextzm.pc | head -n 1)")"
export PKG_CONFIG_PATH="$pcdir${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir="$(pkg-config --variable=libdir zandorextzm)"
example="$root/examples/yuv_pixel.c"
# shellcheck disable=SC2046  # the flags are meant to split into words
cc -o "$work/yuv_pixel_pc" "$example" $(pkg-config --cflags --libs zandorextzm)
LD_LIBRARY_PATH="$libdir" "$work/yuv_pixel_pc"
readelf -d "$work/yuv_pixel_pc" | grep -q 'NEEDED.*\[libZandorexTZM\.so\.' ||
  { echo "the shared example does not load libZandorexTZM.so"; exit 1; }
# With an rpath, as the README builds it, the program runs as it is.
# shellcheck disable=SC2046
cc -o "$work/resize_half_pc" "$root/examples/resize_half.c" $(pkg-config --cflags --libs zandorextzm) \
  -Wl,-rpath,"$(pkg-config --variable=libdir zandorextzm)"
env -u LD_LIBRARY_PATH "$work/resize_half_pc"
# The archive into a dynamic program: only -lZandorexTZM is taken statically.
static_libs="$(pkg-config --libs --static zandorextzm)"
static_libs="${static_libs/-lZandorexTZM/-Wl,-Bstatic -lZandorexTZM -Wl,-Bdynamic}"
# shellcheck disable=SC2046,SC2086
cc -o "$work/yuv_pixel_pc_static" "$example" $(pkg-config --cflags zandorextzm) $static_libs
"$work/yuv_pixel_pc_static"
if readelf -d "$work/yuv_pixel_pc_static" | grep -q 'NEEDED.*libZandorexTZM'; then
  echo "the static example loads libZandorexTZM.so"
  exit 1
fi
# shellcheck disable=SC2046
cc -static -o "$work/yuv_pixel_pc_full_static" "$example" \
  $(pkg-config --cflags --libs --static zandorextzm)
"$work/yuv_pixel_pc_full_static"
if readelf -d "$work/yuv_pixel_pc_full_static" | grep -q NEEDED; then
  echo "the fully static example loads shared libraries"
  exit 1
fi

echo "-- versions: installed header, CMake package, pkg-config file, soname"
pc_version="$(pkg-config --modversion zandorextzm)"
cmake_version="$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$(find "$prefix" -name ZandorexTZMConfigVersion.cmake | head -n 1)")"
IFS=. read -r major minor patch <<<"$pc_version"
cat >"$work/version.c" <<END
#include <string.h>
#include <tzm/tzm.h>
#if TZM_VERSION != $major * 10000 + $minor * 100 + $patch || TZM_VERSION_MAJOR != $major
#error "the version macros differ from the package version $pc_version"
#endif
int main(void) { return strcmp(TZM_VERSION_STRING, "$pc_version") != 0; }
END
# shellcheck disable=SC2046
cc -o "$work/version" "$work/version.c" $(pkg-config --cflags zandorextzm)
"$work/version" || { echo "TZM_VERSION_STRING differs from $pc_version"; exit 1; }
[ "$cmake_version" = "$pc_version" ] ||
  { echo "CMake package $cmake_version, pkg-config file $pc_version"; exit 1; }
soname="$(readelf -d "$libdir/libZandorexTZM.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$soname" = "libZandorexTZM.so.$major" ] ||
  { echo "soname '$soname', expected libZandorexTZM.so.$major"; exit 1; }
echo "version $pc_version everywhere"
echo "install check passed"
