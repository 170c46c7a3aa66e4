#!/bin/sh
# Builds the fuzz target of the hypotheses and observations reader (and the
# diagnosis rewriting) with clang's libFuzzer and the address and
# undefined-behaviour sanitizers.  Usage: tests/fuzz/build_diag.sh [builddir]
# The grammars and scanners are generated into <builddir>/gen by the normal
# CMake build (ninja -C <builddir> velmor_frontends) before this runs.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
out=$build/fuzz
mkdir -p "$out"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src -I$build/gen"
diag=$root/src/frontends/diagnosis
srcs="$root/src/core/*.cpp $root/src/database/*.cpp $root/src/language/*.cpp \
      $build/gen/language/grammar.tab.cpp $build/gen/language/scanner.lex.cpp \
      $diag/diag.cpp $diag/diag_reader.cpp $diag/diag_rewrite.cpp $diag/diag_minimal.cpp \
      $build/gen/frontends/diagnosis/diag.tab.cpp $build/gen/frontends/diagnosis/diag_scanner.lex.cpp"
clang++ $flags -Wno-everything $srcs "$here/fuzz_diag.cpp" -Wl,--wrap=exit -lodbc -o "$out/fuzz_diag"
echo "$out/fuzz_diag"
