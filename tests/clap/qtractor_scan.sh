#!/usr/bin/env bash
# A real CLAP client's view of the built plug-in: qtractor's scanner loads it, creates and
# initialises the plug-in by its id and lists it: one line per plug-in found, in the form
# CLAP|name|audio in:out|midi in:out|control in:out|flags|path|index|unique id (the last is the
# scanner's own hash, which changes from run to run).
set -euo pipefail
plugin=$(realpath "$1")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "qtractor is not installed: run tools/setup.sh"; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$(echo "CLAP:$plugin" | HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 120 "$scanner" 2>&1)
echo "$out"

lines=$(grep -c '^CLAP|' <<<"$out" || true)
[ "$lines" = 1 ] || { echo "expected one plug-in, found $lines"; exit 1; }
IFS='|' read -r kind name audio midi controls flags path index id <<<"$(grep '^CLAP|' <<<"$out")"
[ "$name" = Soothgage ] || { echo "name: $name"; exit 1; }
[ "$controls" = 13:0 ] || { echo "controls: $controls"; exit 1; }
[ "$path" = "$plugin" ] && [ "$index" = 0 ] || { echo "path and index: $path $index"; exit 1; }
[[ "$id" =~ ^0x[0-9a-f]+$ ]] || { echo "id: $id"; exit 1; }
