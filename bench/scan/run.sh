#!/bin/bash
# The scanner's benchmark: makes a collection of N tagged files (once; kept
# in the work folder for later runs) and scans it with `dorvil --scan
# --list`, then renders the HTML example from it, each under
# /usr/bin/time -v: files per second and the peak resident memory.
# The first scan after making the files finds them in the page cache, as
# every later one does; drop the caches first (as root:
# sync; echo 3 >/proc/sys/vm/drop_caches) to see a scan from the disk.
# usage: bench/scan/run.sh N [DORVIL_PROGRAM] [WORK_FOLDER]
#   (defaults: build/tools/dorvil, /tmp/dorvil-scan-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:?usage: run.sh N [DORVIL_PROGRAM] [WORK_FOLDER]}
program=$(realpath "${2:-$root/build/tools/dorvil}")
work=${3:-/tmp/dorvil-scan-bench}
music=$work/music-$count
mkdir -p "$work"

if [ ! -d "$music" ]; then
  started=$(date +%s.%N)
  python3 "$here/make_collection.py" "$count" "$music.partial"
  mv "$music.partial" "$music"
  echo "made $count tracks in $(echo "$(date +%s.%N) - $started" | bc) s ($(du -sh "$music" | cut -f1))"
fi

measure() {  # NAME COMMAND...: wall seconds, files per second, peak memory
  local name=$1
  shift
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  local wall user system rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
  system=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '| %s | %d | %.2f | %.2f | %.2f | %.0f | %.1f |\n' "$name" "$count" "$wall" "$user" "$system" \
    "$(echo "$count / $wall" | bc -l)" "$(echo "$rss / 1024" | bc -l)"
}

# The floor beside it: the same tag reads with TagLib alone (taglib_loop,
# built beside dorvil), on one thread and on every core, and Python with
# mutagen when it is installed.
loop=$(dirname "$program")/../bench/taglib_loop
cores=$(nproc)
echo "| run | tracks | wall s | user s | system s | files/s | peak MiB |"
echo "|---|---:|---:|---:|---:|---:|---:|"
measure "scan, --list" "$program" --scan "$music" --list
measure "scan, --list (again)" "$program" --scan "$music" --list
(cd "$root/examples" && measure "scan and render album-list.utf8.html.kiv" "$program" --scan "$music" \
  album-list.utf8.html.kiv "$work/page.html")
if [ -x "$loop" ]; then
  measure "bare TagLib loop, 1 thread" "$loop" "$music" 1
  measure "bare TagLib loop, $cores threads" "$loop" "$music" "$cores"
else
  echo "(no $loop: build the target taglib_loop for the bare TagLib loop)" >&2
fi
# Debian's python3-mutagen belongs to the system's Python, which another
# python3 earlier on the PATH may not see.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import mutagen' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -n "$python" ]; then
  measure "Python with mutagen" "$python" "$here/mutagen_loop.py" "$music"
else
  echo "(mutagen is not installed: Debian python3-mutagen)" >&2
fi
