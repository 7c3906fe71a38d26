#!/usr/bin/env bash
# tesvirk-tool against Debian's Unifont tools on the same input, side by side in one run:
#   sheet   all of plane 0 (65,536 glyphs 16x16, raw) to PNG  vs  unifontpic < unifont.hex > chart.bmp
#   convert unifont.hex to BDF                                 vs  hex2bdf < unifont.hex > peer.bdf
# Whole processes, taken in turns, RUNS times each after one warm-up; prints the median wall and
# CPU (user + system) seconds of each and the ratios tool / peer.
#
#   bench/compare_peers.sh [TOOL]    TOOL defaults to build/tesvirk-tool
#
# Needs the Debian packages unifont (the .hex) and unifont-bin (unifontpic, hex2bdf).
set -euo pipefail
tool=$(realpath "${1:-build/tesvirk-tool}")
hex=$(realpath "${UNIFONT_HEX:-/usr/share/unifont/unifont.hex}")
runs=${RUNS:-7}
for peer in unifontpic hex2bdf; do
  command -v "$peer" >/dev/null || { echo "needs $peer (Debian package unifont-bin)" >&2; exit 1; }
done
[ -r "$hex" ] || { echo "needs $hex (Debian package unifont)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The raw plane is made with the tool's own convert: cell n holds U+n, missing ones blank.
"$tool" convert -k 16x16 --first 0 --count 65536 "$hex" plane0.Fnt 2>/dev/null

sheet_tool() { "$tool" sheet -k 16x16 plane0.Fnt sheet.png; }
sheet_peer() { unifontpic <"$hex" >chart.bmp; }
bdf_tool() { "$tool" convert "$hex" tool.bdf; }
bdf_peer() { hex2bdf <"$hex" >peer.bdf; }

TIMEFORMAT='%R %U %S'
# "wall cpu" seconds of one run of the function named $1.
measure() {
  local times
  times=$({ time "$1" 2>/dev/null; } 2>&1)
  awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' <<<"$times"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A wall cpu
names=(sheet_tool sheet_peer bdf_tool bdf_peer)
for name in "${names[@]}"; do "$name" 2>/dev/null; done  # warm the page cache
for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    read -r w c < <(measure "$name")
    wall[$name]+="$w"$'\n'
    cpu[$name]+="$c"$'\n'
  done
done

report() {  # label tool peer target
  local tw pw tc pc
  tw=$(printf '%s' "${wall[$2]}" | median)
  pw=$(printf '%s' "${wall[$3]}" | median)
  tc=$(printf '%s' "${cpu[$2]}" | median)
  pc=$(printf '%s' "${cpu[$3]}" | median)
  awk -v l="$1" -v tw="$tw" -v pw="$pw" -v tc="$tc" -v pc="$pc" -v t="$4" 'BEGIN {
    r = tw / pw
    printf "%-8s tool %.3f s (cpu %.3f)  peer %.3f s (cpu %.3f)  ratio %.2f (cpu %.2f)  target <= %.2f: %s\n",
      l, tw, tc, pw, pc, r, tc / pc, t, (r <= t ? "met" : "NOT met")
  }'
}
echo "median of $runs runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
report sheet sheet_tool sheet_peer 0.50
report convert bdf_tool bdf_peer 0.25
printf 'sizes: sheet.png %s bytes, chart.bmp %s bytes, tool.bdf %s bytes, peer.bdf %s bytes\n' \
  "$(stat -c %s sheet.png)" "$(stat -c %s chart.bmp)" "$(stat -c %s tool.bdf)" \
  "$(stat -c %s peer.bdf)"
