#!/usr/bin/env bash
# Builds the Release plug-ins and the standalone app, installs the VST3 bundle into ~/.vst3 and the
# CLAP plug-in into ~/.clap, and starts the standalone app. Installs what it needs first.
# Usage: tools/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
build=build/release
artefacts=$build/Soothgage_artefacts/Release

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF
cmake --build "$build" --target Soothgage_VST3 Soothgage_CLAP Soothgage_Standalone -j "${JOBS:-$(nproc)}"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Soothgage.vst3"
cp -R "$artefacts/VST3/Soothgage.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Soothgage.vst3"

mkdir -p "$HOME/.clap"
cp "$artefacts/CLAP/Soothgage.clap" "$HOME/.clap/"
echo "Installed $HOME/.clap/Soothgage.clap"

# The app draws through X11 (under Wayland, through XWayland, which sets DISPLAY).
if [ -z "${DISPLAY:-}" ]; then
    echo "No X11 display is available (DISPLAY is not set), so the standalone app cannot open its window."
    echo "It is built at $artefacts/Standalone/Soothgage; start it from a desktop session,"
    echo "or under a virtual display: xvfb-run -a $artefacts/Standalone/Soothgage"
    exit 0
fi

exec "$artefacts/Standalone/Soothgage"
