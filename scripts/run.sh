#!/usr/bin/env bash
# Installs what is missing, builds the release program, writes the sample
# data folder next to it and starts it with the given start options.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qov qov-content
"$build/qov-content" "$build"
exec "$build/qov" "$@"
