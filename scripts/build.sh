#!/usr/bin/env bash
# Configures and builds build/velmor and the tests (release build).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
