#!/usr/bin/env bash
# Installs what is missing, builds the release program, refreshes the sample
# data in the program folder and starts the program there with the given
# start options.
#
# The program folder holds cfg.txt, deb.log, the player's profiles and the
# data folder. It lies outside the build tree, so a rebuild (even
# `rm -rf build`) keeps the player's settings: ${XDG_DATA_HOME:-~/.local/share}/qov,
# or the folder QOV_FOLDER names. The content builder rewrites the sample
# files there and leaves every other file alone.
#
# Without start options and without a display, the program runs as a
# dedicated host without a window (the game needs a display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# QOV_JOBS caps the build parallelism (default: every core).
cmake --build "$build" -j "${QOV_JOBS:-$(nproc)}" --target qov qov-content qov-listen qov-karvo
folder="${QOV_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}/qov}"
mkdir -p "$folder"
"$build/qov-content" "$folder"
export QOV_FOLDER="$folder"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "run.sh: no display, so starting a dedicated host without a window (/host=QOV Host /dedicated=invisible /usemaster=no) in $folder; Ctrl+C stops it" >&2
  exec "$build/qov" "/host=QOV Host" /dedicated=invisible /usemaster=no
fi
exec "$build/qov" "$@"
