#!/bin/sh
# Builds and runs every test (set-up included).
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The fuzz targets over their seeds and past findings (skipped without clang).
sh scripts/fuzz.sh
