#!/usr/bin/env bash
# Starts the standalone app in a virtual display (Xvfb) under a small window manager (twm) and
# takes a screenshot of its window, so that a person can look at the panel as it shows on screen.
# Installs what it needs first through tools/setup.sh: the build's packages and its own few (the
# window manager and the capture tools), which the test command does not carry.
# Usage: tools/screenshot.sh [output.png]   (default: docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshot.png}

# twm: the window manager; x11-apps: xwd, the capture; x11-utils: xwininfo, to wait for the
# window; netpbm: xwdtopnm and pnmtopng, the conversion.
tools/setup.sh twm x11-apps x11-utils netpbm

export CCACHE_SLOPPINESS=time_macros
build=build/release
app=$build/Soothgage_artefacts/Release/Standalone/Soothgage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Soothgage_Standalone -j "${JOBS:-$(nproc)}"

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, whatever else is running.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "error: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# twm places new windows itself instead of asking for a click.
cat >"$work/twmrc" <<'EOF'
RandomPlacement
NoGrabServer
EOF
twm -f "$work/twmrc" >/dev/null 2>&1 &
pids+=($!)

# A home of its own, so the app starts as on a first run and leaves no settings behind.
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$app" >"$work/app.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Soothgage"/ { print $1; exit }') || true
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "error: the Soothgage window did not appear; the app said:" >&2
    cat "$work/app.log" >&2
    exit 1
fi

# Let the panel settle: the first paints and a few ticks of its timer.
sleep 2

mkdir -p "$(dirname "$out")"
xwd -id "$window" -frame -silent >"$work/window.xwd"
xwdtopnm "$work/window.xwd" 2>/dev/null | pnmtopng >"$out"
echo "Wrote $out"
