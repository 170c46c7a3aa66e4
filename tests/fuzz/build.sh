#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer and the address and
# undefined-behaviour sanitizers.
#   Usage: tests/fuzz/build.sh [builddir] [target...]
# Targets: fuzz_reader fuzz_diag fuzz_plan fuzz_sql fuzz_typ (default: all).  The
# grammars and scanners are generated into <builddir>/gen by the normal
# CMake build (ninja -C <builddir>) before this runs.  Every source below
# src/ except the driver is compiled once into <builddir>/fuzz/objects and
# kept in one archive, from which each target links what its harness needs.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_reader fuzz_diag fuzz_plan fuzz_sql fuzz_typ}
out=$build/fuzz
objects=$out/objects
mkdir -p "$objects"
flags="-std=c++17 -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -Wno-everything \
       -I$root/src -I$build/gen"
jobs=${VELMOR_FUZZ_JOBS:-3}

# One object per source, rebuilt when the source is newer; the object's name
# is its path with "/" turned into "_".
find "$root/src" "$build/gen" -name '*.cpp' ! -path "$root/src/driver/*" | while read -r src; do
  obj=$objects/$(echo "${src#"$root"/}" | sed 's|^/||; s|/|_|g').o
  [ "$obj" -nt "$src" ] || echo "$src $obj"
done | xargs -r -n 2 -P "$jobs" sh -c 'clang++ $0 -fsanitize=fuzzer-no-link -c "$1" -o "$2"' "$flags"
rm -f "$out/libvelmor_fuzz.a"
ar qc "$out/libvelmor_fuzz.a" "$objects"/*.o

for target in $targets; do
  clang++ $flags -fsanitize=fuzzer "$here/$target.cpp" "$out/libvelmor_fuzz.a" -Wl,--wrap=exit -lodbc \
    -o "$out/$target"
  echo "$out/$target"
done
