#!/bin/sh
# Builds and runs every test (set-up included). A test that skipped fails the run, since this set-up
# can run them all; QUILLON_ALLOW_SKIPS=1 lets skips through on a machine that lacks part of it.
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure -j "$(nproc)" --output-log "$log"
# Skipped tests, named by ctest's log. The cases that permissions must stop run as an ordinary user
# even when this runs as root (the *_unprivileged tests), so no skip is expected.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | tr '\n' ' ')
if [ -n "$skipped" ]; then
    echo "Tests skipped: $skipped" >&2
    if [ "${QUILLON_ALLOW_SKIPS:-0}" != 1 ]; then
        echo "They can run here: install what they need, or set QUILLON_ALLOW_SKIPS=1." >&2
        exit 1
    fi
fi
# The fuzz targets over their seeds and past findings (skipped without clang).
sh scripts/fuzz.sh
