#!/usr/bin/env bash
# A release build laid out by how the race runs (profile-guided): builds the
# benchmarks instrumented, runs the AI race benchmark on one and on four
# physics threads to record which code runs how often, then builds the
# targets again with that profile. The results are the program's usual
# bits; only the code's layout and inlining follow the profile.
# Usage: scripts/profiled-build.sh [BUILD_DIR [TARGET...]]
#   (default build/release-profiled, targets qov and qov_bench; QOV_JOBS
#   caps the build jobs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/release-profiled}")"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(qov qov_bench); fi
jobs="${QOV_JOBS:-$(nproc)}"
profile="$build/profile"
# A profile of older code would mislead the compiler.
rm -rf "$profile"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOV_PROFILE=generate \
  -DQOV_PROFILE_DIR="$profile" >/dev/null
cmake --build "$build" -j "$jobs" --target qov_bench
# The benchmark writes its sample data where it runs.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$build/qov_bench" --benchmark_filter='BM_AiRace/24/(1|4)/' >/dev/null)
cmake -S "$root" -B "$build" -DQOV_PROFILE=use >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
