#!/usr/bin/env bash
# Installs what is missing, builds, and runs every unit and end-to-end test.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
