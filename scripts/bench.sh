#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, on the display or a virtual one; extra arguments go to Google
# Benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIREFALL_TESTS=OFF
cmake --build "$root/build/release" --target mirefall_bench
# The game's window benchmarks need an X server: without a display, a virtual one runs the whole suite, wide
# enough for the cube benchmark's two 1024 x 768 windows side by side.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 2048x1024x24" "$root/build/release/bin/mirefall_bench" "$@"
fi
exec "$root/build/release/bin/mirefall_bench" "$@"
