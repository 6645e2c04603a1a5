#!/usr/bin/env bash
# scripts/fuzz.sh [seconds] [target...]      random fuzzing, for finding new faults
# scripts/fuzz.sh --ci [target...]           the test script's run: the same answer every time
#
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz, then
# runs them, several at once (QOV_JOBS of them, default every core), each
# process on one thread.
#
# Every target starts from its seed files (the sample data named by the
# "// seeds:" line of its source) and its regression inputs, the inputs of
# earlier findings kept in tests/fuzz/regressions/<target>/.
#
# --ci: each target runs over its seeds and regression inputs, then fuzzes
# for a fixed number of inputs (QOV_FUZZ_RUNS, default 2000, or the
# target's own "// ci-runs: N" line) from a fixed seed of its own
# (-seed), in a fresh corpus, without corpus reloads or time limits: two
# runs of one commit print the same lines.
#
# [seconds]: each target fuzzes for that long (default 300) from a random
# seed and keeps what it learns in build/fuzz/corpus/<target>, so later
# runs go on from there.
#
# A finding (crash, sanitizer report, failed check, time-out, memory limit)
# fails the run; its input stays in build/fuzz/findings/<target>-* and the
# log in build/fuzz/logs/<target>.log. Replay one with
#   build/fuzz/targets/<target> build/fuzz/findings/<target>-<hash>
# and, once mended, keep it as tests/fuzz/regressions/<target>/<name>.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ci=0
seconds=300
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
elif [ $# -gt 0 ]; then
  seconds="$1"
  shift
fi
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds | --ci] [target...]" >&2; exit 2 ;;
esac
runs_default="${QOV_FUZZ_RUNS:-2000}"
case "$runs_default" in
  ''|*[!0-9]*) echo "QOV_FUZZ_RUNS must be a number" >&2; exit 2 ;;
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
if [ "$ci" = 1 ]; then
  # The seeds are named to libFuzzer in a list sorted by name: a folder's
  # order is the file system's, and the order inputs run in decides what
  # the run keeps. New inputs go to an empty folder.
  corpora="$build/seeds"
  rm -rf "$corpora" "$build/fresh"
  mkdir -p "$build/fresh"
fi
# The targets' working folders; a target that stopped on a finding leaves
# its folder behind.
rm -rf "$build/work"
mkdir -p "$corpora" "$build/findings" "$build/logs" "$build/work"

# A line of the target's first page: "// seeds: <glob>" (relative to
# build/fuzz/sample; "none" means it starts from nothing, and a target
# without the line is a mistake), "// ci-runs: N".
source_line() {
  sed -n "1,20{s|^// $2:[[:space:]]*||p}" "$root/tests/fuzz/$1.cpp" | head -n 1
}

copy_seeds() {
  local name="$1" glob corpus="$corpora/$1" file
  mkdir -p "$corpus"
  glob="$(source_line "$name" seeds)"
  if [ -z "$glob" ]; then
    echo "$name: no \"// seeds:\" line" >&2
    return 1
  fi
  if [ "$glob" != "none" ]; then
    local found=0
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
  fi
  if [ -d "$root/tests/fuzz/regressions/$name" ]; then
    for file in "$root/tests/fuzz/regressions/$name"/*; do
      [ -f "$file" ] && cp "$file" "$corpus/regression-$(basename "$file")"
    done
  fi
  return 0
}

# A target's own seed for --ci: the same number for the same name on every
# machine.
seed_of() { printf '%s' "$1" | cksum | cut -d' ' -f1; }

run_target() {
  local name="$1" limits
  rm -f "$build/findings/$name"-*
  if [ "$ci" = 1 ]; then
    local runs
    runs="$(source_line "$name" ci-runs)"
    runs="${runs:-$runs_default}"
    # A fixed seed and count, no reloads of the corpus folder (which go by
    # the clock): the run does the same work every time. The time-out per
    # input is wide, so that a loaded machine does not make a finding.
    local list="$build/fresh/$name.list"
    mkdir -p "$build/fresh/$name"
    find "$corpora/$name" -type f | LC_ALL=C sort | paste -sd, - | tr -d '\n' >"$list"
    limits=(-seed="$(seed_of "$name")" -runs="$runs" -reload=0 -shuffle=0 -timeout=60)
    [ -s "$list" ] && limits+=(-seed_inputs=@"$list")
    limits+=("$build/fresh/$name")
  else
    limits=(-max_total_time="$seconds" -timeout=10 "$corpora/$name")
  fi
  # Limits: 256 MB for one allocation and 2 GB in all; beyond them an
  # input is a finding.
  # In --ci runs the environment is the same every run too (its size moves
  # the stack).
  local clean=()
  [ "$ci" = 1 ] && clean=(-i PATH=/usr/bin:/bin)
  "${fixed_addresses[@]}" env "${clean[@]}" ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  SDL_AUDIODRIVER=dummy QOV_FUZZ_WORK="$build/work" \
    "$build/targets/$name" -malloc_limit_mb=256 -rss_limit_mb=2048 \
      -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "${limits[@]}" \
      >"$build/logs/$name.log" 2>&1
}

# In --ci runs the addresses are the same every run: some of the program's
# tables are ordered by address (the materials by their textures'), and
# the coverage libFuzzer steers by would differ with them. The program's
# clock is the targets' own (tests/fuzz/fuzz_clock.cpp).
fixed_addresses=()
if [ "$ci" = 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_addresses=(setarch "$(uname -m)" -R)
elif [ "$ci" = 1 ]; then
  echo "setarch cannot turn off address randomisation here: the coverage may differ between runs" >&2
fi

failed=()
for name in "${targets[@]}"; do
  [ -x "$build/targets/$name" ] || { echo "no such fuzz target: $name" >&2; exit 2; }
  copy_seeds "$name" || failed+=("$name")
done
[ ${#failed[@]} -eq 0 ] || exit 1

if [ "$ci" = 1 ]; then
  echo "fuzzing ${#targets[@]} targets over their seeds and regression inputs, then a fixed count of inputs from a fixed seed"
else
  echo "fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at once"
fi
# Each target's result, kept in the build folder: a shared /tmp may be
# swept by others while the targets run.
status_dir="$build/status"
rm -rf "$status_dir"
mkdir -p "$status_dir"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  ( if run_target "$name"; then echo ok >"$status_dir/$name"; else echo failed >"$status_dir/$name"; fi ) &
done
wait

# Per target: inputs run, inputs kept as new, and the coverage (edges and
# features) at the end. In --ci runs these are the same on every run.
for name in "${targets[@]}"; do
  log="$build/logs/$name.log"
  runs="$(sed -n 's/^stat::number_of_executed_units:[[:space:]]*//p' "$log" | tail -n 1)"
  added="$(sed -n 's/^stat::new_units_added:[[:space:]]*//p' "$log" | tail -n 1)"
  cov="$(sed -n 's/^#[0-9]*[[:space:]].* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)"
  summary="$(printf '%s inputs, %s new, cov %s ft %s' "${runs:-?}" "${added:-?}" "${cov% *}" "${cov#* }")"
  if [ "$(cat "$status_dir/$name" 2>/dev/null)" = ok ]; then
    printf '%-26s ok      %s\n' "$name" "$summary"
  else
    printf '%-26s FINDING %s\n' "$name" "$summary"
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
