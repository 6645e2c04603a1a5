#!/usr/bin/env bash
# scripts/fuzz.sh [seconds] [target...]
#
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz and
# runs each for `seconds` (default 300), several at once (QOV_JOBS of them,
# default every core). Every target starts from its seed files, the sample
# data named by the "// seeds:" line of its source, and keeps what it
# learns in build/fuzz/corpus/<target>, so later runs go on from there.
# With QOV_FUZZ_FRESH=1 (the test script's short runs) each target starts
# from its seeds alone in build/fuzz/fresh/<target>, so that the run takes
# the same time however long the kept corpus has grown.
# A finding (crash, sanitizer report, failed check, time-out, memory limit)
# fails the run; its input stays in build/fuzz/findings/<target>-* and the
# log in build/fuzz/logs/<target>.log. Replay one with
#   build/fuzz/targets/<target> build/fuzz/findings/<target>-<hash>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
shift || true
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2; exit 2 ;;
esac
jobs="${QOV_JOBS:-$(nproc)}"
bash "$root/scripts/install-deps.sh"

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    [ -e "$source" ] || continue
    name="$(basename "$source" .cpp)"
    targets+=("$name")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in tests/fuzz"; exit 0; }

corpora="$build/corpus"
if [ "${QOV_FUZZ_FRESH:-0}" = 1 ]; then
  corpora="$build/fresh"
  rm -rf "$corpora"
fi
# The targets' working folders; a target that stopped on a finding leaves
# its folder behind.
rm -rf "$build/work"
mkdir -p "$corpora" "$build/findings" "$build/logs" "$build/work"

# The glob of a target's "// seeds:" line, relative to build/fuzz/sample;
# "none" means it starts from nothing, and a target without the line is a
# mistake.
seed_glob() {
  sed -n '1,20{s|^// seeds:[[:space:]]*||p}' "$root/tests/fuzz/$1.cpp" | head -n 1
}

copy_seeds() {
  local name="$1" glob corpus="$corpora/$1"
  mkdir -p "$corpus"
  glob="$(seed_glob "$name")"
  if [ -z "$glob" ]; then
    echo "$name: no \"// seeds:\" line" >&2
    return 1
  fi
  [ "$glob" = "none" ] && return 0
  local found=0 file
  shopt -s nullglob globstar
  # Word splitting is wanted: the line may hold several globs.
  # shellcheck disable=SC2086
  for file in $(cd "$build/sample" && echo $glob); do
    cp "$build/sample/$file" "$corpus/seed-$(basename "$file")"
    found=1
  done
  shopt -u nullglob globstar
  if [ "$found" = 0 ]; then
    echo "$name: no sample file matches \"$glob\"" >&2
    return 1
  fi
}

run_target() {
  local name="$1"
  rm -f "$build/findings/$name"-*
  # Limits: 10 s for one input, 256 MB for one allocation and 2 GB in all;
  # beyond them an input is a finding.
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  SDL_AUDIODRIVER=dummy QOV_FUZZ_WORK="$build/work" \
    "$build/targets/$name" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$corpora/$name" \
      >"$build/logs/$name.log" 2>&1
}

failed=()
for name in "${targets[@]}"; do
  [ -x "$build/targets/$name" ] || { echo "no such fuzz target: $name" >&2; exit 2; }
  copy_seeds "$name" || failed+=("$name")
done
[ ${#failed[@]} -eq 0 ] || exit 1

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at once"
status_dir="$(mktemp -d)"
trap 'rm -rf "$status_dir"' EXIT
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  ( if run_target "$name"; then echo ok >"$status_dir/$name"; else echo failed >"$status_dir/$name"; fi ) &
done
wait

for name in "${targets[@]}"; do
  runs="$(sed -n 's/^stat::number_of_executed_units:[[:space:]]*//p' "$build/logs/$name.log" | tail -n 1)"
  if [ "$(cat "$status_dir/$name" 2>/dev/null)" = ok ]; then
    printf '%-24s ok      %s inputs\n' "$name" "${runs:-?}"
  else
    printf '%-24s FINDING %s inputs\n' "$name" "${runs:-?}"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo
    echo "==== $name: $build/logs/$name.log"
    tail -n 40 "$build/logs/$name.log"
    ls "$build/findings/$name"-* 2>/dev/null | sed 's/^/input kept: /' || true
  done
  exit 1
fi
