#!/bin/sh
# Builds Quillon (set-up included) and starts it.
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
exec build/app/quillon "$@"
