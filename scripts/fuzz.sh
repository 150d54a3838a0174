#!/bin/sh
# Builds the fuzz targets (clang, sanitizers) into build-fuzz/ and runs each one for a few seconds over
# its seed inputs in fuzz/corpus/<target>/, which also hold every input that once made a target fail.
# A crash, a leak, a timeout or a broken property fails the script. Without clang it says so and passes.
# QUILLON_FUZZ_SECONDS sets the time per target (3 by default).
set -e
cd "$(dirname "$0")/.."
if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang is not installed, the fuzz targets are skipped"
    exit 0
fi
seconds="${QUILLON_FUZZ_SECONDS:-3}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUILLON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_all

# The seeds stay as they are: what a run finds goes to a scratch folder, removed at the end.
work="$(mktemp -d "${TMPDIR:-/tmp}/quillon-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
failed=""
for seeds in fuzz/corpus/*/; do
    target="$(basename "$seeds")"
    mkdir -p "$work/$target/found" "$work/$target/tmp"
    if TMPDIR="$work/$target/tmp" "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=25 \
        -print_final_stats=1 -artifact_prefix="$work/$target/" "$work/$target/found" "$seeds" \
        >"$work/$target.log" 2>&1; then
        echo "fuzz: $target: $(grep -o 'Done [0-9]* runs' "$work/$target.log" | tail -n 1)"
    else
        echo "fuzz: $target FAILED; its output ends:"
        tail -n 40 "$work/$target.log"
        for input in "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* \
            "$work/$target"/oom-*; do
            [ -f "$input" ] || continue
            echo "fuzz: failing input (base64), to add to $seeds once fixed:"
            base64 "$input"
        done
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed"
    exit 1
fi
echo "fuzz: every target ran clean"
