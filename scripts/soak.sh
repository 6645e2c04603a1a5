#!/usr/bin/env bash
# scripts/soak.sh [minutes] [guests] [drop percent]
#
# A long multiplayer run over loopback, not part of the test run: a
# dedicated host and its guests (22 by default, the most a host takes),
# each a process of the program in its network test mode, joining one at a
# time through the handshake, race for `minutes` (10) of game time
# with `drop` percent (5) of every UDP datagram dropped by the test build's
# drop hook. Each guest's driver keeps its car sending position packets at
# the game's full rate. The run is bounded: every process is stopped
# 5 minutes after the race should have ended. It reports whether every
# computer computed the same sync replies, how many users the host kept,
# the host's processor time per frame and the bytes a second it sent to
# each guest. Builds build/soak (optimised, with the test hooks).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
guests="${2:-22}"
drop="${3:-5}"
jobs="${QOV_JOBS:-$(nproc)}"
bash "$root/scripts/install-deps.sh"
build="$root/build/soak"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target qov qov-content

run="$build/run"
rm -rf "$run"
mkdir -p "$run"
"$build/qov-content" "$run/base" >/dev/null
frames=$((minutes * 6000))
port=$((40000 + RANDOM % 20000))
limit=$((minutes * 60 + 300))
plan="frames=$frames,speed=1,race=1,drop=$drop"

start_one() {  # folder, options...
  local folder="$1"
  shift
  cp -r "$run/base" "$run/$folder"
  (cd "$run/$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LC_ALL=C SDL_AUDIODRIVER=dummy \
     QOV_FOLDER="$run/$folder" QOV_NET_TEST="$plan$NAME" timeout "$limit" "$build/qov" "$@" \
     >"$run/$folder/stdout.txt" 2>"$run/$folder/stderr.txt") &
}

NAME=",guests=$guests" start_one host /host=Soak /dedicated=invisible /ip=127.0.0.1 "/port=$port" /usemaster=no
pids=("$!")
for g in $(seq 1 "$guests"); do
  NAME=",name=Guest$g" start_one "guest$g" /join=127.0.0.1 "/port=$port" /dedicated=invisible
  pids+=("$!")
done
echo "soak: host and $guests guests on port $port, $minutes minutes of race, $drop% of UDP dropped"
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

# The host's sync replies, and every guest's against them.
host_sync="$run/host.sync"
grep '^nettest sync' "$run/host/stdout.txt" | sort >"$host_sync" || true
checks=$(wc -l <"$host_sync")
mismatched=0
for g in $(seq 1 "$guests"); do
  if ! diff -q "$host_sync" <(grep '^nettest sync' "$run/guest$g/stdout.txt" | sort) >/dev/null; then
    mismatched=$((mismatched + 1))
    echo "soak: guest $g's sync replies differ from the host's"
  fi
  grep -q '^nettest end' "$run/guest$g/stdout.txt" || { echo "soak: guest $g did not end cleanly"; status=1; }
done
grep -h '^nettest \(summary\|positions\|load\)' "$run/host/stdout.txt" || true
echo "soak: $checks sync checks, $mismatched guests out of step with the host, exit status of all: $status"
[ "$mismatched" -eq 0 ] && [ "$status" -eq 0 ] && [ "$checks" -gt 0 ]
