#!/bin/bash
# Times whole processes in rounds, each round running every command once in
# turn (A B C, A B C, ...), after one warm-up round that is not counted: on a
# machine shared with other work the load moves between rounds, so what can
# be compared is each command against the first in the same round. Prints
# each run (wall, user, system, processor = user + system, peak memory),
# then per command the medians and the median of the per-round ratios of
# the first command to it (below 1: the first took less). Standard output of the commands is thrown away.
# usage: pairs.sh ROUNDS NAME=COMMAND [NAME=COMMAND]...
#   e.g. pairs.sh 3 "new=build/tools/dorvil --scan M --list" "loop=build/bench/taglib_loop M 1"
set -euo pipefail
rounds=${1:?usage: pairs.sh ROUNDS NAME=COMMAND [NAME=COMMAND]...}
shift
names=()
commands=()
for pair in "$@"; do
  names+=("${pair%%=*}")
  commands+=("${pair#*=}")
done
times=$(mktemp)
results=$(mktemp)
trap 'rm -f "$times" "$results"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| round | run | wall s | user s | system s | processor s | peak MiB |"
echo "|---:|---|---:|---:|---:|---:|---:|"
for ((round = 0; round <= rounds; round++)); do
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S %M' -o "$times" ${commands[i]} >/dev/null 2>&1 || {
      echo "${names[i]} failed" >&2
      exit 1
    }
    read -r wall user system peak <"$times"
    processor=$(echo "$user + $system" | bc)
    label=$([ "$round" -eq 0 ] && echo "warm-up" || echo "$round")
    printf '| %s | %s | %.2f | %.2f | %.2f | %.2f | %.1f |\n' "$label" "${names[i]}" "$wall" "$user" "$system" \
      "$processor" "$(echo "$peak / 1024" | bc -l)"
    [ "$round" -gt 0 ] && echo "$round $i $wall $processor $peak" >>"$results"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | wall s | processor s | peak MiB | ${names[0]} / run, wall | ${names[0]} / run, processor |"
echo "|---|---:|---:|---:|---:|---:|"
for i in "${!commands[@]}"; do
  awk -v i="$i" -v name="${names[i]}" '
    function median(list, n,   sorted, k, j, t) {
      for (k = 1; k <= n; k++) sorted[k] = list[k]
      for (k = 1; k <= n; k++) for (j = k + 1; j <= n; j++) if (sorted[j] < sorted[k]) { t = sorted[k]; sorted[k] = sorted[j]; sorted[j] = t }
      return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    }
    $2 == 0 { firstWall[$1] = $3; firstCpu[$1] = $4 }
    $2 == i { n++; round[n] = $1; wall[n] = $3; cpu[n] = $4; peak[n] = $5 / 1024 }
    END {
      for (k = 1; k <= n; k++) { wallRatio[k] = firstWall[round[k]] / wall[k]; cpuRatio[k] = firstCpu[round[k]] / cpu[k] }
      printf "| %s | %.2f | %.2f | %.1f | %.2f | %.2f |\n", name, median(wall, n), median(cpu, n), median(peak, n),
        median(wallRatio, n), median(cpuRatio, n)
    }' "$results"
done
