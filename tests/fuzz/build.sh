#!/bin/sh
# Builds the reader's fuzz target with clang's libFuzzer and the address and
# undefined-behaviour sanitizers.  Usage: tests/fuzz/build.sh [builddir]
# The grammar and scanner are generated into <builddir>/gen by the normal
# CMake build (ninja -C <builddir> velmor_language) before this runs.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-language}
out=$build/fuzz
mkdir -p "$out"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src -I$build/gen"
srcs="$root/src/core/*.cpp $root/src/database/*.cpp $root/src/language/*.cpp \
      $build/gen/language/grammar.tab.cpp $build/gen/language/scanner.lex.cpp"
clang++ $flags -Wno-everything $srcs "$here/fuzz_reader.cpp" -Wl,--wrap=exit -lodbc -o "$out/fuzz_reader"
echo "$out/fuzz_reader"
