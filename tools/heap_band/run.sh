#!/usr/bin/env bash
# Runs the capacity-band game (game.kvj.in) headless for each kept-object count and
# prints the last line of its log: "every value intact", or the error that stopped it.
# Usage: tools/heap_band/run.sh HALVORINE FROM TO STEP [extra env, e.g. HALVORINE_GC_STRESS=1]
# FRAMES in the environment sets the frames (80; half the owners are made again at
# frames 45 and 70 of 80, scaled).
set -eu
program=$(realpath "$1"); from=$2; to=$3; step=$4; shift 4
frames=${FRAMES:-80}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((n = from; n <= to; n += step)); do
  mkdir -p "$work/$n"
  sed -e "s/@KEPT@/$n/" -e "s/@FRAMES@/$frames/" -e "s/@REMAKE1@/$((frames * 45 / 80))/" \
    -e "s/@REMAKE2@/$((frames * 70 / 80))/" "$here/game.kvj.in" > "$work/$n/main.kvj"
  (cd "$work/$n" && env HALVORINE_HEADLESS=1 HALVORINE_FRAMES=$((frames + 100)) "$@" "$program" >/dev/null 2>&1 || true)
  result=$(grep -E "kept [0-9]+ after|ERROR" "$work/$n/kvlog.txt" | head -1)
  echo "$n: ${result:-no result}"
done
