#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the standalone app.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Marovel Reverb needs a graphical display: no X display is set (DISPLAY is empty), so the app was built but not started." >&2
    exit 1
fi
exec "${MAROVEL_BUILD_DIR:-$root/build}/MarovelReverb_artefacts/Release/Standalone/Marovel Reverb" "$@"
