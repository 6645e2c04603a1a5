#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then builds the fuzz
# targets and runs each over its seeds and regression inputs and for a
# fixed count of inputs from a fixed seed (scripts/fuzz.sh --ci): the same
# lines on every run of one commit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOV_SANITIZE=ON >/dev/null
# QOV_JOBS caps the build and test parallelism (default: every core).
jobs="${QOV_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy
cd "$build"
# The long forms of some tests carry the label "slow": QOV_SLOW_TESTS=1 runs
# them too.
slow=(-LE slow)
if [ "${QOV_SLOW_TESTS:-0}" = 1 ]; then slow=(); fi
ctest --output-on-failure -j "$jobs" "${slow[@]}"
cd "$root"
# The physics threads under ThreadSanitizer: the worker pool, races of
# cars and cones on four threads beside one, the golden field on two, and
# the AI drivers of a race sharing three threads.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOV_TSAN=ON >/dev/null
cmake --build "$tsan" -j "$jobs" --target qov_tests_core qov_tests_car qov_tests_session
(
  cd "$tsan/tests"
  export TSAN_OPTIONS="halt_on_error=1"
  QOV_BUILD_DIR="$tsan" "$tsan/qov_tests_core" --gtest_filter='WorkerPoolTest.*' --gtest_brief=1
  QOV_BUILD_DIR="$tsan" "$tsan/qov_tests_car" --gtest_brief=1 \
    --gtest_filter='Threads/ThreadedRaceTest.*/2:Threads/CarFieldThreadsTest.*/1'
  QOV_BUILD_DIR="$tsan" "$tsan/qov_tests_session" --gtest_brief=1 --gtest_filter='Threads/AiRaceThreadsTest.*/2'
)
bash "$root/scripts/fuzz.sh" --ci
