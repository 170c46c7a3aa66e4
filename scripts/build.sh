#!/usr/bin/env bash
# Configures and builds build/velmor and the tests (release build).
# VELMOR_WERROR=ON (as scripts/test.sh sets it) makes a warning an error.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_WERROR="${VELMOR_WERROR:-OFF}" >/dev/null
cmake --build build
