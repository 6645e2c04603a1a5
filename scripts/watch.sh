#!/usr/bin/env bash
# Watches a race: installs what is missing, builds and starts the program
# as scripts/run.sh does, and has its first screen start a single-player
# race of AI cars on the sample track (N cars, default 8) and show it.
# V and Shift+V change the view, Tab the car followed, N the name tags,
# Escape ends the race; Escape again ends the program.
#
#   scripts/watch.sh [cars]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "watch.sh: a race is shown in a window: run it where there is a display" >&2
  exit 1
fi
export QOV_WATCH="${1:-8}"
exec bash "$root/scripts/run.sh"
