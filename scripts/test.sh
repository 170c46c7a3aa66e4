#!/usr/bin/env bash
# Installs what is missing, builds, and runs every unit and end-to-end test;
# then the hardened pass (sanitizer build and fuzz runs).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

# --- hardened pass: sanitizer build and fuzz targets (scripts/test-hardened.sh)
scripts/test-hardened.sh
