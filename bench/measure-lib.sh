# Shared by the benchmark scripts, which set $work, $runs and $usage (the
# child_usage program) before they call these.

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure NAME OUTPUT COMMAND...: sets $NAME_wall, $NAME_cpu (seconds), $NAME_mem (KiB).
measure() {
  local name=$1 output=$2
  shift 2
  : >"$work/walls"
  : >"$work/cpus"
  : >"$work/mems"
  for ((i = 0; i < runs; i++)); do
    "$usage" "$output" "$@" >"$work/usage"
    awk '{ print $1 }' "$work/usage" >>"$work/walls"
    awk '{ print $2 }' "$work/usage" >>"$work/cpus"
    awk '{ print $3 }' "$work/usage" >>"$work/mems"
  done
  printf -v "${name}_wall" '%s' "$(median <"$work/walls")"
  printf -v "${name}_cpu" '%s' "$(median <"$work/cpus")"
  printf -v "${name}_mem" '%s' "$(median <"$work/mems")"
}

# measure_pair RUNS NAME1 OUTPUT1 NAME2 OUTPUT2 -- COMMAND1... -- COMMAND2...:
# the two commands in turn, RUNS times, so that a slow minute of the machine
# falls on both; sets the same medians as measure for each name.
measure_pair() {
  local pairs=$1 first=$2 firstOut=$3 second=$4 secondOut=$5
  shift 5
  [[ $1 == -- ]] || { echo "measure_pair: -- expected" >&2; return 2; }
  shift
  local -a one=() two=()
  while [[ $1 != -- ]]; do one+=("$1"); shift; done
  shift
  two=("$@")
  local name
  for name in "$first" "$second"; do : >"$work/$name.walls"; : >"$work/$name.cpus"; : >"$work/$name.mems"; done
  for ((i = 0; i < pairs; i++)); do
    "$usage" "$firstOut" "${one[@]}" >"$work/usage"
    awk -v w="$work/$first" '{ print $1 >> (w ".walls"); print $2 >> (w ".cpus"); print $3 >> (w ".mems") }' "$work/usage"
    "$usage" "$secondOut" "${two[@]}" >"$work/usage"
    awk -v w="$work/$second" '{ print $1 >> (w ".walls"); print $2 >> (w ".cpus"); print $3 >> (w ".mems") }' "$work/usage"
  done
  for name in "$first" "$second"; do
    printf -v "${name}_wall" '%s' "$(median <"$work/$name.walls")"
    printf -v "${name}_cpu" '%s' "$(median <"$work/$name.cpus")"
    printf -v "${name}_mem" '%s' "$(median <"$work/$name.mems")"
    rm -f "$work/$name.walls" "$work/$name.cpus" "$work/$name.mems"
  done
}

# row LABEL QUENDREL FLOOR TARGET UNIT [DIGITS]: one table row with its ratio,
# given to DIGITS decimals (2 unless told).
row() {
  awk -v label="$1" -v q="$2" -v r="$3" -v target="$4" -v unit="$5" -v digits="${6:-2}" 'BEGIN {
    ratio = r > 0 ? q / r : 0
    verdict = target == "" ? "" : sprintf("≤ %.1f×: %s", target, ratio <= target ? "met" : "MISSED")
    if (unit == "MiB") printf "| %s | %.1f MiB | %.1f MiB | %.2f× | %s |\n", label, q / 1024, r / 1024, ratio, verdict
    else printf "| %s | %.1f ms | %.1f ms | %.*f× | %s |\n", label, q * 1000, r * 1000, digits, ratio, verdict
  }'
}
