#!/usr/bin/env bash
# The CLAP plug-in's dynamic symbol table holds exactly one defined symbol, clap_entry: nothing of
# the framework or of ours can collide with another plug-in loaded into the same host.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{ print $NF }')
echo "$symbols"
[ "$symbols" = "clap_entry" ] || { echo "expected clap_entry alone"; exit 1; }
